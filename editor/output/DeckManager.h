// The deck manager: the two channels of the deck-cable driver (0 for the source deck, 1 for the
// record deck), the cable detection on a serial port, the video standard's frame rate and the
// folder of the driver package. It never deletes a deck: whoever made one deletes it after closing
// its channel.
#pragma once
#include <afx.h>

class Deck;

class DeckManagerHardware {
public:
    int videoStandard = 0;  // 1 PAL, anything else NTSC
    Deck* sourceDeck = NULL;
    Deck* recordDeck = NULL;
    int lastResult = 5300;
    int unused = 0;
};

class DeckManager {
public:
    // Sets the frame rate of the standard and the driver package's folder.
    DeckManager(int videoStandard, const char* driverFolder);
    // Closes no channel; lets go of the shared infrared profile.
    ~DeckManager();
    DeckManager(const DeckManager&) = delete;
    DeckManager& operator=(const DeckManager&) = delete;

    int GetLastError() const { return body->lastResult; }
    CString GetLastErrorText() const;
    int SetVideoStandard(int standard);
    int GetVideoStandard() const { return body->videoStandard; }
    // The outcome on a serial port: 1 nothing found, 2 to 5 the driver's findings 1 to 4.
    int DetectCable(int port, int cableType, int protocol, int extra);
    // The driver's configuration; a second number of 4 goes as -1.
    int Configure(int first, int second);
    int CloseAll();
    // 1 when the deck is open on the channel; a failed open leaves the result at 5300.
    int OpenSourceDeck(Deck* deck);
    int CloseSourceDeck();
    Deck* GetSourceDeck() const { return body->sourceDeck; }
    int OpenRecordDeck(Deck* deck);
    int CloseRecordDeck();
    Deck* GetRecordDeck() const { return body->recordDeck; }

private:
    int OpenDeck(int channel, Deck* deck, Deck** held, int missingResult);
    int CloseDeck(int channel, Deck** held);
    DeckManagerHardware* body;
};

// The driver package's folder the last deck manager was made with.
CString GetDeckDriverFolder();
