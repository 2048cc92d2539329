// The camcorder's capturer. Until capture joins, whoever makes one registers it, and it counts
// the option changes it is asked to re-apply.
#pragma once
#include <afx.h>

class Capturer {
public:
    Capturer();
    ~Capturer();

    // Re-applies the capture options (a running capture restarts).
    void ApplyOptions() { m_nApplies++; }

    // The capturer of an existing capture window, else null; asking never makes the window.
    static Capturer* GetExisting();

    // Frames captured and dropped by the running capture; 0 and 0 without a capture graph.
    void GetDroppedFrames(long* captured, long* dropped) const;

    int m_nApplies = 0;
    // Kept by the running capture's graph.
    BOOL m_bHasGraph = FALSE;
    long m_nCaptured = 0;
    long m_nDropped = 0;
};

// The capturer of the open capture dialog, null without one.
Capturer* GetCapturer();
