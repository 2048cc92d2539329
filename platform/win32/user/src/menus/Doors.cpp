// The test doors of menu and drag loops: scripted menu answers, the unanswered policy and the
// record of the menus that ran.
#include <deque>

#include "MenuInternal.h"
#include "plat/Display.h"

namespace plat::menus {
namespace {

// Holds the scripted answers, the policy and the menu records in one process-wide object, with one
// mutex around all three. Answers leave in the order they were pushed, and records pile up until
// they are cleared. The functions take the lock themselves, so none of them may be called while it
// is held.
struct State {
    std::mutex lock;
    std::deque<UINT> answers;
    Unanswered policy = Unanswered::Automatic;
    std::vector<RecordedMenu> records;
};

State& S() {
    static auto* s = new State;
    return *s;
}

}  // namespace

void PushMenuAnswer(UINT command) {
    std::lock_guard<std::mutex> guard(S().lock);
    S().answers.push_back(command);
}

size_t PendingMenuAnswers() {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().answers.size();
}

void ClearMenuAnswers() {
    std::lock_guard<std::mutex> guard(S().lock);
    S().answers.clear();
}

// An empty queue gives nullopt, which keeps it apart from a scripted answer of 0.
std::optional<UINT> TakeMenuAnswer() {
    std::lock_guard<std::mutex> guard(S().lock);
    if (S().answers.empty())
        return std::nullopt;
    UINT a = S().answers.front();
    S().answers.pop_front();
    return a;
}

void SetUnansweredPolicy(Unanswered policy) {
    std::lock_guard<std::mutex> guard(S().lock);
    S().policy = policy;
}

Unanswered UnansweredPolicy() {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().policy;
}

bool ShouldGiveUp() {
    switch (UnansweredPolicy()) {
    case Unanswered::Wait: return false;
    case Unanswered::GiveUp: return true;
    case Unanswered::Automatic: break;
    }
    // Automatic gives up exactly when nothing is being presented. The policy lock is already
    // released when the display is asked.
    return !plat::display::IsPresenting();
}

void RecordMenu(const RecordedMenu& record) {
    std::lock_guard<std::mutex> guard(S().lock);
    S().records.push_back(record);
}

// Returns a copy, so later menus do not change a list the caller is reading.
std::vector<RecordedMenu> RecordedMenus() {
    std::lock_guard<std::mutex> guard(S().lock);
    return S().records;
}

void ClearRecordedMenus() {
    std::lock_guard<std::mutex> guard(S().lock);
    S().records.clear();
}

void ResetMenuTesting() {
    // Clears all three under one lock, so no other thread sees a half-reset state.
    std::lock_guard<std::mutex> guard(S().lock);
    S().answers.clear();
    S().policy = Unanswered::Automatic;
    S().records.clear();
}

}  // namespace plat::menus
