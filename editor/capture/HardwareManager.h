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

    // The box object: until the hardware library joins, only the requests are counted.
    void* GetKestor() {
        m_bKestorOpen = TRUE;
        m_nKestorOpens++;
        return NULL;
    }
    // Makes sure the box object exists; 0.
    int TouchKestor() {
        m_nKestorTouches++;
        return 0;
    }
    int CloseKestor() {
        m_bKestorOpen = FALSE;
        return 0;
    }
    // No decks are connected yet.
    int DisconnectDecks() { return 0; }
    void* GetSourceDeck(int /*create*/, int /*report*/) { return NULL; }

    int m_nIrApplies = 0;
    int m_nKestorOpens = 0;
    int m_nKestorTouches = 0;
    BOOL m_bKestorOpen = FALSE;
};

// The box was set up: the "Mixer" flag of First-Time Setup.
BOOL GetMixerSetupDone();
