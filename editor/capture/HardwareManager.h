// The hardware connection manager: the box, the deck manager and the source and record decks.
// Until capture and deck control join, it is empty and counts what it is asked to pass on.
#pragma once
#include <afx.h>

class HardwareManager {
public:
    HardwareManager() = default;
    ~HardwareManager() = default;

    // Pushes the infrared recording values to the deck link when one is open.
    void ApplyIrRecordSettings() { m_nIrApplies++; }

    int m_nIrApplies = 0;
};
