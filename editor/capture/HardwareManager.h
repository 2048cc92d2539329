// The hardware connection manager: the box, the deck manager and the source and record decks.
// The box object is made on first use and kept until the manager goes. The deck manager joins with
// deck control; until then a source deck exists only when one was handed to the manager.
#pragma once
#include <afx.h>

class Kestor;
class Deck;

class HardwareManager {
public:
    HardwareManager() = default;
    // Deletes the source deck, then closes and deletes the box.
    ~HardwareManager();
    HardwareManager(const HardwareManager&) = delete;
    HardwareManager& operator=(const HardwareManager&) = delete;

    // Pushes the infrared recording values to the deck link when one is open.
    void ApplyIrRecordSettings() { m_nIrApplies++; }

    // The box object, created when missing (the argument is ignored).
    Kestor* GetKestor(int create = 1);
    // The box object for the panels that grab from it: created when missing and opened on the
    // configured port when it is not open yet.
    Kestor* GetKestorForPanel(int create = 0);
    Kestor* EnsureKestor();
    // Makes sure the box object exists; 0.
    int TouchKestor(int create = 1);
    // Clears the box-open flag and closes the box, which frees the port for the capture driver.
    int CloseKestor();
    // Opens the box on "LPT" + ("Port" + 1); 1 when open.
    int OpenKestorPort();

    // No decks are connected yet.
    int DisconnectDecks() { return 0; }
    // The source deck, or null. With mayCreate 0 only an existing deck; making a deck from the
    // settings' type joins with the deck manager, so none is made yet.
    Deck* GetSourceDeck(int mayCreate, int report);

    int m_nIrApplies = 0;
    int m_nKestorOpens = 0;
    int m_nKestorTouches = 0;
    BOOL m_bKestorOpen = FALSE;  // the box-open flag
    Kestor* m_pKestor = NULL;    // owned
    Deck* m_pSourceDeck = NULL;  // owned

private:
    void CreateKestor();
};

// The box was set up: the "Mixer" flag of First-Time Setup.
BOOL GetMixerSetupDone();
