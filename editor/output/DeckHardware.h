// What differs between the deck kinds: the protocol's type name given to the driver, the driver
// channel a deck uses on its own, whether it reads timecode, and the command it can keep for later.
// Each Deck owns one; the wired kinds are here, the infrared ones in IRDeckHardware.h.
#pragma once
#include <afx.h>

class DeckHardware {
public:
    enum { resultOk = 5300 };

    DeckHardware() = default;
    virtual ~DeckHardware() = default;
    DeckHardware(const DeckHardware&) = delete;
    DeckHardware& operator=(const DeckHardware&) = delete;

    virtual int IsUsingTimecode() { return 0; }
    virtual void PrepareCommand(int command) {}
    virtual CString GetTypeName() { return "ERROR"; }
    virtual int GetChannel() { return 0; }

    // The driver's special command on this hardware's channel; the driver's value.
    int SpecialCommand(int code, int parameter);

    int lastResult = resultOk;
};

class LancDeckHardware : public DeckHardware {
public:
    // Bit 7 of the driver's flags: the deck reads the tape's timecode.
    int IsUsingTimecode() override;
    CString GetTypeName() override { return "LANC"; }

    // The position interpolation (LancDeck::InterpolateTimecode).
    int lastCounter = 0;
    int anchorTime = 0;
    int anchorPosition = 0;
    int windowStart = 0;
    int interpolating = 0;
    int previousPosition = 0;
    int previousTime = 0;
    // When previousPosition was first read: close to where its frame began.
    int previousSince = 0;
};

class ControlMDeckHardware : public DeckHardware {
public:
    CString GetTypeName() override { return "PAN5"; }
};

class ControlSDeckHardware : public DeckHardware {
public:
    CString GetTypeName() override { return "CtrlS"; }
    int GetChannel() override { return 1; }
};
