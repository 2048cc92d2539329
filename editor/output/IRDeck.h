// The decks reached by infrared: a source deck driven through a remote-control file of the driver
// package, and a record deck whose remote codes live in the driver's profiles, which the record
// deck wizard trains and tests. The profile operations act on the driver's current profile, not on
// a channel: the wizard works on a deck no channel holds.
#pragma once
#include "output/Deck.h"
#include "output/IRDeckHardware.h"

class IRDeck : public Deck {
public:
    CString GetFirstName();
    CString GetNextName();
    int SelectName(const char* name);
    int AddName(const char* name);
    int DeleteName(const char* name);
    int RenameName(const char* oldName, const char* newName);
    int SendIrCommand(int command);

protected:
    explicit IRDeck(IRDeckHardware* hardware) : Deck(hardware) {}
    IRDeckHardware* Ir() const { return static_cast<IRDeckHardware*>(hardware); }
};

class IRSourceDeck : public IRDeck {
public:
    IRSourceDeck();
};

class IRRecordDeck : public IRDeck {
public:
    IRRecordDeck();

    int OpenCurrentProfile();
    int CloseProfile(int save);
    int TrainCommand(int command);
    int IsCommandTrained(int command);
    int EraseCommand(int command);
    int TestCommand(int command);
    int SetPlayUnpause(int command);
    int SetRecUnpause(int command);
    // Command numbers.
    int GetPlayUnpause();
    int GetRecUnpause();
    // True when the driver took exactly the value.
    BOOL SetSendBursts(int bursts);
    BOOL SetDeckTimeout(int timeout);
    int GetSendBursts();
    int GetDeckTimeout();
    int SetRecHold(int milliseconds);
    int GetRecHold();
    int SetRecordSound(int sound);
    int GetRecordSound();
    // The driver calls the callback inside an infrared send; the time of one send in ms.
    int SetSendCallback(int(WINAPI* callback)(int, int));
    // Arms the callback for the next send of pause, `offset` ms into it; the offset taken.
    int DoIrCallbackNext(int offset);
};
