#include "plat/Clock.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <thread>

namespace plat {
namespace {

std::atomic<bool> g_virtual{false};
std::atomic<uint64_t> g_skippedUs{0};
std::atomic<Clock::SkipHook> g_skipHook{nullptr};

// The real clock counts from boot, as the platform's tick count does, so that processes agree.
uint64_t RealUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// Paced time: the pacers busy with work that fell due, and those waiting for a moment.
std::atomic<bool> g_paced{false};
std::mutex g_paceLock;
std::condition_variable g_paceMoved, g_paceRested;
int g_busyPacers = 0;
std::vector<Clock::Pacer*> g_waitingPacers;

void WakePacers() {
    { std::lock_guard l(g_paceLock); }
    g_paceMoved.notify_all();
}

// The thread that looked at or moved the clock last. A thread that sleeps in virtual time and finds
// itself still there has no other thread of the process watching the time it moves on.
std::atomic<const void*> g_lastUser{nullptr};

const void* ThisThread() {
    static thread_local const char tag = 0;
    return &tag;
}

void Touch() {
    const void* self = ThisThread();
    if (g_lastUser.load(std::memory_order_relaxed) != self)
        g_lastUser.store(self, std::memory_order_relaxed);
}

std::atomic<bool> g_held{false};
std::atomic<uint64_t> g_heldAtUs{0};
std::atomic<bool> g_waitsMove{true};

// Real time as the clock sees it: standing still while held.
uint64_t BaseUs() {
    return g_held.load(std::memory_order_relaxed) ? g_heldAtUs.load(std::memory_order_relaxed)
                                                  : RealUs();
}

}  // namespace

uint64_t Clock::PeekMs() { return PeekUs() / 1000u; }

uint64_t Clock::NowMs() {
    if (g_virtual.load(std::memory_order_relaxed)) {
        // A read in virtual time is a step of a poll: time moves on by a millisecond.
        uint64_t now = PeekMs();
        Advance(1);
        return now;
    }
    return PeekMs();
}

uint64_t Clock::NowUs() {
    if (g_virtual.load(std::memory_order_relaxed))
        g_skippedUs.fetch_add(1, std::memory_order_relaxed);
    return PeekUs();
}

uint64_t Clock::PeekUs() {
    Touch();
    return BaseUs() + g_skippedUs.load(std::memory_order_relaxed);
}

int64_t Clock::WallUs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000 +
           static_cast<int64_t>(g_skippedUs.load(std::memory_order_relaxed));
}

void Clock::SetVirtual(bool on) { g_virtual.store(on); }
bool Clock::IsVirtual() { return g_virtual.load(); }

void Clock::HoldRealTime(bool on) {
    if (on == g_held.load())
        return;
    if (on)
        g_heldAtUs.store(RealUs());
    g_held.store(on);
    if (SkipHook hook = g_skipHook.load())
        hook();  // timed waits look at the clock again
}
bool Clock::IsRealTimeHeld() { return g_held.load(); }

void Clock::SetWaitsMoveHeldClock(bool on) { g_waitsMove.store(on); }
bool Clock::DoWaitsMoveHeldClock() { return g_waitsMove.load(); }

void Clock::Advance(uint64_t ms) {
    if (ms == 0)
        return;
    Touch();
    g_skippedUs.fetch_add(ms * 1000u, std::memory_order_relaxed);
    if (SkipHook hook = g_skipHook.load())
        hook();
    if (g_paced.load(std::memory_order_relaxed))
        WakePacers();
}

void Clock::SleepMs(uint32_t ms) {
    if (g_virtual.load()) {
        // The yield lets the process's other threads see the time move on. When none of them
        // has looked at the clock since this thread last did, there is nobody to let in: a yield
        // would only hand the processor to other programs, on a busy machine a whole turn of
        // theirs for each sleep of a polling loop (the record-deck calibration's 180 000 sleeps of
        // a millisecond then took longer than five minutes). Sleep(0) always yields.
        const bool alone = ms > 0 && !g_paced.load(std::memory_order_relaxed) &&
                           g_lastUser.load(std::memory_order_relaxed) == ThisThread();
        Advance(ms);
        if (!alone)
            std::this_thread::yield();
        return;
    }
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (g_held.load())
        Advance(ms);
}

void Clock::SetSkipHook(SkipHook hook) { g_skipHook.store(hook); }

void Clock::SetPaced(bool on) {
    g_paced.store(on);
    WakePacers();  // waits on a clock no longer paced move it on themselves
}
bool Clock::IsPaced() { return g_paced.load(); }

bool Clock::WaitForPacers(uint32_t realMs) {
    std::unique_lock l(g_paceLock);
    return g_paceRested.wait_for(l, std::chrono::milliseconds(realMs), [] {
        if (g_busyPacers)
            return false;
        // A pacer whose moment came counts as busy before it has even woken.
        for (const Pacer* p : g_waitingPacers)
            if (p->due_ <= PeekMs())
                return false;
        return true;
    });
}

bool Clock::Pacer::Await(uint64_t dueMs, const std::function<bool()>& stop) {
    std::unique_lock l(g_paceLock);
    if (busy_) {
        busy_ = false;
        --g_busyPacers;
    }
    due_ = dueMs;
    waiting_ = true;
    g_waitingPacers.push_back(this);
    g_paceRested.notify_all();  // done with what fell due, unless the new moment has come already
    auto leave = [&](bool reached) {
        waiting_ = false;
        std::erase(g_waitingPacers, this);
        busy_ = reached;
        g_busyPacers += reached;
        g_paceRested.notify_all();
        return reached;
    };
    for (;;) {
        if (PeekMs() >= due_)
            return leave(true);
        l.unlock();
        const bool stopped = stop();
        l.lock();
        if (stopped)
            return leave(false);
        // Woken by the clock's next move; the stop is looked at every real millisecond.
        g_paceMoved.wait_for(l, std::chrono::milliseconds(1));
    }
}

void Clock::Pacer::Rest() {
    std::lock_guard l(g_paceLock);
    if (!busy_)
        return;
    busy_ = false;
    --g_busyPacers;
    g_paceRested.notify_all();
}

}  // namespace plat
