// A probe of a port that may hang: a port can open and then never answer a read. The probe runs on
// a thread of its own and is waited for on the platform clock; one that is still running when its
// time is up is left to finish by itself, its result dropped. While it runs, later probes of the
// same kind are not started (a hung port holds what they need, the driver or the port) and give
// the hung result at once.
#pragma once
#include <afx.h>

#include <functional>
#include <memory>

class TimedProbe {
public:
    explicit TimedProbe(DWORD timeoutMs) : m_timeoutMs(timeoutMs) {}
    TimedProbe(const TimedProbe&) = delete;
    TimedProbe& operator=(const TimedProbe&) = delete;

    // The probe's result, or hung when it did not end in time or one given up on still runs.
    int Run(std::function<int()> probe, int hung);
    // Whether a probe given up on is still running.
    BOOL IsHung() const;
    // Waits up to ms for a probe given up on to end; TRUE when none runs.
    BOOL WaitForHung(DWORD ms);

    DWORD GetTimeout() const { return m_timeoutMs; }

    struct Work;

private:
    DWORD m_timeoutMs;
    std::shared_ptr<Work> m_hung;
};

// The serial ports' cable detection and the printer ports' box probes: five seconds each, where a
// port that answers takes a few milliseconds.
TimedProbe& SerialProbe();
TimedProbe& ParallelProbe();
