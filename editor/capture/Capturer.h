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

    int m_nApplies = 0;
};
