// One controlled deck (camcorder or VCR) on a channel of the deck-cable driver: channel 0 is the
// source deck, channel 1 the record deck. Commands and states share one numbering, 1 to 24 (1 stop,
// 2 play, 3 pause, 4 rewind, 5 fast forward, 22 record, 23 record pause ...), mapped onto the
// driver's codes and back. A position is a signed frame count; kNoPosition means the deck reported
// none. Every operation forwards to the deck's hardware object; the deck manager opens and closes
// the channels.
//
// Texts come back by value and a seek's progress callback belongs to that seek (it runs on the
// thread of the seek), so the capture seek thread, the tape maker's worker and the user interface
// may use decks at the same time.
#pragma once
#include <afx.h>

class CWnd;
class DeckHardware;
class LancDeckHardware;

class Deck {
public:
    enum { resultOk = 5300, resultConfigure = 5301, resultNoSourceDeck = 5306, resultNoRecordDeck = 5307,
           resultRefused = 5308, resultSeek1 = 5311, resultSeek2 = 5312, resultSeekOther = 5313 };
    enum { kNoPosition = 0x7FFFFFFF };
    enum { typeLanc = 1, typeControlM = 2, typeIrSource = 3, typeIrRecord = 4, typeControlS = 5 };

    // The caller's seek progress test: a number the driver gives and the state reached (command
    // numbering); non-zero cancels the seek.
    typedef int (*SeekCallback)(int number, int state);

    virtual ~Deck();
    Deck(const Deck&) = delete;
    Deck& operator=(const Deck&) = delete;

    DeckHardware* GetHardware() const { return hardware; }

    int GetLastError() const;
    // The text of the last result's string id, at most 255 characters.
    CString GetLastErrorText() const;
    // The facilities word has the command's bit.
    BOOL HasCommand(int command);
    // The extended mask has the command's bit; every command on an infrared deck.
    BOOL SupportsCommand(int command);
    // The deck reports its state and position.
    BOOL HasFacilityBit1();
    BOOL IsUsingTimecode();
    // 1 when the driver took the command (1 to 24).
    int SendCommand(int command);
    // The state (0 when the driver gives none it knows); position and state are written when asked
    // for, the position kNoPosition when the deck reported none.
    int GetStatus(int* position, int* state);
    // The position as a short timecode (at most 12 characters) and the state's name.
    void GetStatusText(CString* positionText, CString* stateName);
    // The name of a command or state, at most 31 characters (string 50375 for unknown ones).
    static CString GetCommandName(int command);
    // Winds to a position in frames; the callback is polled while winding. 1 when reached.
    int SeekTo(int position, int flags, SeekCallback callback);
    int SeekToTimecodeText(const char* text, int flags, SeekCallback callback);
    void ShowOptionsDialog(CWnd* parent);
    void PrepareCommand(int command);

    // The map between the program's commands and the driver's codes (exact inverse; 0 outside).
    static int ToDriverCode(int command);
    static int FromDriverCode(int code);

protected:
    explicit Deck(DeckHardware* hardware);
    DeckHardware* hardware;  // owned
};

class LancDeck : public Deck {
public:
    LancDeck();
    // Corrects a position read while something kept the driver from updating it: counter grows
    // with each such event, now is the time in ms. The frames added to the position.
    int InterpolateTimecode(int* position, int counter, int now);
    int GetLancFlag10();
    int SendSpecial1();

private:
    LancDeckHardware* Lanc() const;
};

class ControlMDeck : public Deck {
public:
    ControlMDeck();
    // Device types 1 to 3 of the wizards onto the driver's 0 to 2; returns 1.
    int SetDeviceType(int type);
    int GetDeviceType();
    int SendSpecial13();
    int SendSpecial14();
};

class ControlSDeck : public Deck {
public:
    ControlSDeck();
};

// A deck of a type of the "Source" and "Record" settings (1 LANC, 2 Control-M, 3 infrared source,
// 4 infrared record, 5 Control-S), with its hardware; null for any other type. Opens no channel.
Deck* CreateDeck(int type);
