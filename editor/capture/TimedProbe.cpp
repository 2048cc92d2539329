/*
 * Runs a probe on a detached thread and waits for the event that marks its end. Thread and caller
 * share the work, and whichever lets go last frees it and closes the event.
 */
#include "capture/TimedProbe.h"

#include <thread>

struct TimedProbe::Work {
    std::function<int()> probe;
    int result = 0;
    HANDLE done = NULL;
    ~Work() {
        if (done)
            ::CloseHandle(done);
    }
};

int TimedProbe::Run(std::function<int()> probe, int hung) {
    if (IsHung())
        return hung;
    m_hung.reset();
    auto work = std::make_shared<Work>();
    work->probe = std::move(probe);
    // Manual reset, so the event stays set and IsHung and WaitForHung can test it repeatedly.
    work->done = ::CreateEventA(NULL, TRUE, FALSE, NULL);
    // Without an event there is nothing to wait on, so the probe runs on the caller's thread with
    // no time limit.
    if (!work->done)
        return work->probe();
    // The thread keeps the work alive, so a probe given up on finishes on memory of its own.
    std::thread([work] {
        work->result = work->probe();
        ::SetEvent(work->done);
    }).detach();
    if (::WaitForSingleObject(work->done, m_timeoutMs) == WAIT_OBJECT_0)
        return work->result;
    m_hung = work;
    return hung;
}

BOOL TimedProbe::IsHung() const { return m_hung && ::WaitForSingleObject(m_hung->done, 0) != WAIT_OBJECT_0; }

BOOL TimedProbe::WaitForHung(DWORD ms) {
    if (m_hung && ::WaitForSingleObject(m_hung->done, ms) != WAIT_OBJECT_0)
        return FALSE;
    m_hung.reset();
    return TRUE;
}

TimedProbe& SerialProbe() {
    static TimedProbe probe(5000);
    return probe;
}

TimedProbe& ParallelProbe() {
    static TimedProbe probe(5000);
    return probe;
}
