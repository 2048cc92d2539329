// The test doors of the dialog layer: scripted answers, the unanswered policy and the record of
// the modal dialogs that ran.
#include <deque>
#include <mutex>

#include "DialogInternal.h"
#include "plat/Display.h"

namespace plat::dialogs {
namespace {

// Keeps the scripted answers, the policy and grace period for dialogs that get no answer, and the
// record of dialogs, in one process-wide state behind a single mutex. Tests queue answers and set
// the policy through plat::dialogs; the dialog code takes answers, asks for the policy and adds
// records through plat::dlg. The mutex is not recursive, so a function that holds it must not call
// another one here that locks it.
struct AnswerState {
    std::mutex lock;
    std::deque<ScriptedAnswer> answers;
    Unanswered policy = Unanswered::Automatic;
    uint32_t grace = 0;
    std::vector<RecordedDialog> records;
};

AnswerState& TheAnswers() {
    static AnswerState* s = new AnswerState;  // dialogs may run during exit
    return *s;
}

// A queued answer of kind Any fits whichever dialog asks; the test is one-way, so a dialog's own
// kind is never treated as a wildcard.
bool Fits(DialogKind wanted, DialogKind dialog) {
    return wanted == DialogKind::Any || wanted == dialog;
}

}  // namespace

void PushAnswer(const ScriptedAnswer& answer) {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    TheAnswers().answers.push_back(answer);
}

void PushButton(DialogKind kind, int button) {
    ScriptedAnswer a;
    a.kind = kind;
    a.button = button;
    PushAnswer(a);
}

void PushFileAnswer(const std::string& path, int button, int filterIndex) {
    ScriptedAnswer a;
    a.kind = DialogKind::FileDialog;
    a.path = path;
    a.button = button;
    a.filterIndex = filterIndex;
    PushAnswer(a);
}

size_t PendingAnswers() {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    return TheAnswers().answers.size();
}

void ClearAnswers() {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    TheAnswers().answers.clear();
}

void SetUnansweredPolicy(Unanswered policy) {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    TheAnswers().policy = policy;
}

Unanswered UnansweredPolicy() {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    return TheAnswers().policy;
}

void SetUnansweredGrace(uint32_t milliseconds) {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    TheAnswers().grace = milliseconds;
}

// Returns a copy made under the lock, so the caller can walk it while further dialogs are being
// recorded.
std::vector<RecordedDialog> RecordedDialogs() {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    return TheAnswers().records;
}

void ClearRecordedDialogs() {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    TheAnswers().records.clear();
}

// Resets the four values under one lock, so no other thread sees a half-reset state.
void ResetDialogTesting() {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    TheAnswers().answers.clear();
    TheAnswers().policy = Unanswered::Automatic;
    TheAnswers().grace = 0;
    TheAnswers().records.clear();
}

INT_PTR RunModalDialog(HWND dialog, DialogKind kind,
                       const std::function<bool(MSG&)>& preTranslate) {
    return plat::dlg::RunModal(dialog, kind, false, preTranslate);
}

}  // namespace plat::dialogs

namespace plat::dlg {

using namespace plat::dialogs;

// Takes the oldest answer that fits, not simply the front one. With a FileDialog answer queued
// before a ColorDialog answer, a colour dialog gets the second and the first stays queued. When
// nothing fits, out is left untouched.
bool TakeAnswer(DialogKind kind, ScriptedAnswer* out) {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    auto& q = TheAnswers().answers;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (Fits(it->kind, kind)) {
            *out = std::move(*it);
            q.erase(it);
            return true;
        }
    }
    return false;
}

// Turns Automatic into a concrete policy at the time of the call, so the result follows the
// display's current state. UnansweredPolicy has released the lock before IsPresenting runs.
Unanswered EffectivePolicy() {
    Unanswered p = UnansweredPolicy();
    if (p == Unanswered::Automatic)
        return plat::display::IsPresenting() ? Unanswered::Wait : Unanswered::DefaultButton;
    return p;
}

uint32_t UnansweredGrace() {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    return TheAnswers().grace;
}

void Record(const RecordedDialog& record) {
    std::lock_guard<std::mutex> guard(TheAnswers().lock);
    TheAnswers().records.push_back(record);
}

}  // namespace plat::dlg
