#include "output/Deck.h"

#include <afxwin.h>

#include "Vorapi32.h"
#include "model/Timecode.h"
#include "output/DeckHardware.h"
#include "output/IRDeck.h"
#include "shell/StringUtil.h"

namespace {

struct CommandRow {
    int driverCode;
    int facilityBit;  // bit of the facilities word, -1: none
};

// Commands 1 to 24: the driver's code and the facilities bit that offers the command.
const CommandRow kCommands[25] = {
    {0, -1},  {1, 0},   {2, 0},   {3, 0},   {4, 0},   {5, 0},   {7, 0},   {6, 0},   {8, 5},
    {9, 5},   {10, 5},  {11, 5},  {12, 5},  {13, 5},  {23, 14}, {14, 13}, {24, 12}, {15, 13},
    {16, 13}, {17, 13}, {18, 13}, {19, 4},  {20, 0},  {21, 0},  {22, 3},
};
const UINT kUnknownCommandName = 50375;

// The callback of the seek that runs on this thread: a seek's callback belongs to that seek.
thread_local Deck::SeekCallback t_seekCallback = NULL;

int WINAPI SeekProgressCallback(int number, int driverState) {
    return t_seekCallback ? t_seekCallback(number, Deck::FromDriverCode(driverState)) : 0;
}

bool IsInfraredType(const CString& name) { return name == "INFRARED" || name == "IRSRC"; }

}  // namespace

int DeckHardware::SpecialCommand(int code, int parameter) {
    return vr32SpecialCommand(GetChannel(), code, static_cast<uint16_t>(parameter & 0xFFFF));
}

int LancDeckHardware::IsUsingTimecode() { return (vr32GetFlags(0) >> 7) & 1; }

// ---- Deck ----------------------------------------------------------------------------------------------

Deck::Deck(DeckHardware* hardware) : hardware(hardware) {}

Deck::~Deck() { delete hardware; }

int Deck::ToDriverCode(int command) { return command >= 1 && command <= 24 ? kCommands[command].driverCode : 0; }

int Deck::FromDriverCode(int code) {
    for (int command = 1; command <= 24; command++)
        if (kCommands[command].driverCode == code)
            return command;
    return 0;
}

int Deck::GetLastError() const { return hardware->lastResult; }

CString Deck::GetLastErrorText() const { return LoadResString(static_cast<UINT>(hardware->lastResult)).Left(255); }

BOOL Deck::HasCommand(int command) {
    const int word = vr32GetFacilities(hardware->GetChannel(), NULL);
    if (command < 1 || command > 24 || kCommands[command].facilityBit < 0)
        return FALSE;
    return (word >> kCommands[command].facilityBit) & 1 ? TRUE : FALSE;
}

BOOL Deck::SupportsCommand(int command) {
    if (IsInfraredType(hardware->GetTypeName()))
        return TRUE;
    uint32_t mask = 0;
    vr32GetFacilities(hardware->GetChannel(), &mask);
    return (mask >> ToDriverCode(command)) & 1 ? TRUE : FALSE;
}

BOOL Deck::HasFacilityBit1() { return vr32GetFacilities(hardware->GetChannel(), NULL) & 2 ? TRUE : FALSE; }

BOOL Deck::IsUsingTimecode() { return hardware->IsUsingTimecode() ? TRUE : FALSE; }

int Deck::SendCommand(int command) {
    if (vr32SendCommand(static_cast<unsigned char>(ToDriverCode(command)), hardware->GetChannel()) != 0) {
        hardware->lastResult = resultRefused;
        return 0;
    }
    hardware->lastResult = resultOk;
    return 1;
}

int Deck::GetStatus(int* position, int* state) {
    int reported = kNoPosition;
    const int now = FromDriverCode(vr32GetStatus(hardware->GetChannel(), &reported));
    if (position)
        *position = reported;
    if (state)
        *state = now;
    return now;
}

void Deck::GetStatusText(CString* positionText, CString* stateName) {
    int position = kNoPosition, state = 0;
    GetStatus(&position, &state);
    if (positionText)
        *positionText = Timecode(position).FormatShort().Left(12);
    if (stateName)
        *stateName = GetCommandName(state);
}

CString Deck::GetCommandName(int command) {
    const UINT id = command >= 1 && command <= 24 ? kUnknownCommandName + static_cast<UINT>(command) : kUnknownCommandName;
    return LoadResString(id).Left(31);
}

int Deck::SeekTo(int position, int flags, SeekCallback callback) {
    t_seekCallback = callback;
    const int result = vr32SeekTo(position, &SeekProgressCallback, flags & 7);
    hardware->lastResult = result == 0 ? resultOk : result == 1 ? resultSeek1 : result == 2 ? resultSeek2 : resultSeekOther;
    if (result == 2) {
        // The deck stands at the position and waits for play.
        hardware->lastResult =
            vr32SendCommand(static_cast<unsigned char>(ToDriverCode(2)), hardware->GetChannel()) == 0 ? resultOk : resultRefused;
    }
    t_seekCallback = NULL;
    return hardware->lastResult == resultOk ? 1 : 0;
}

int Deck::SeekToTimecodeText(const char* text, int flags, SeekCallback callback) {
    Timecode target;
    target.Parse(text ? text : "");
    return SeekTo(target.GetValue(), flags, callback);
}

void Deck::ShowOptionsDialog(CWnd* parent) {
    vr32OptionDlg(hardware->GetTypeName(), hardware->GetChannel(), parent ? parent->GetSafeHwnd() : NULL);
}

void Deck::PrepareCommand(int command) { hardware->PrepareCommand(command); }

// ---- the wired kinds -----------------------------------------------------------------------------------

LancDeck::LancDeck() : Deck(new LancDeckHardware) {}

LancDeckHardware* LancDeck::Lanc() const { return static_cast<LancDeckHardware*>(hardware); }

int LancDeck::InterpolateTimecode(int* position, int counter, int now) {
    LancDeckHardware* h = Lanc();
    if (counter > h->lastCounter) {
        h->anchorPosition = h->previousPosition;
        // The frames count from where the last position's frame began, not from its last read:
        // a read late in the frame, or one the driver kept stale while it could not read, put
        // each frame counted on as much later, up to past the box's field pulse in that frame,
        // and what waits on that pulse then went a frame late. A position read for longer than a
        // frame stood still; it counts from its last read.
        const int since = h->previousSince;
        h->anchorTime = h->previousTime - since <= Timecode::FramesToMilliseconds(1) ? since : h->previousTime;
        h->windowStart = now;
        h->interpolating = 1;
    }
    int correction = 0;
    if (h->interpolating) {
        const int elapsed = now - h->anchorTime;
        if (elapsed <= 1000) {
            // Milliseconds to frames as the timecode converts them: whole frames gone by.
            const int moved = Timecode::MillisecondsToFrames(elapsed);
            const int corrected = h->anchorPosition + moved;
            correction = corrected - *position;
            *position = corrected;
        }
        if (static_cast<unsigned>(now - h->windowStart) > 1000u)
            h->interpolating = 0;
    }
    if (*position != h->previousPosition || h->previousTime == 0)
        h->previousSince = now;
    h->previousPosition = *position;
    h->previousTime = now;
    h->lastCounter = counter;
    return correction;
}

int LancDeck::GetLancFlag10() { return (vr32GetFlags(0) >> 10) & 1; }

int LancDeck::SendSpecial1() { return vr32SpecialCommand(hardware->GetChannel(), 1, 0); }

ControlMDeck::ControlMDeck() : Deck(new ControlMDeckHardware) {}

int ControlMDeck::SetDeviceType(int type) {
    Pan5SetDeviceType(type == 2 ? 1 : type == 3 ? 2 : 0);
    Pan5SetTiming(0);
    return 1;
}

int ControlMDeck::GetDeviceType() {
    const int type = Pan5GetDeviceType();
    return type == 1 ? 2 : type == 2 ? 3 : 1;
}

int ControlMDeck::SendSpecial13() { return vr32SpecialCommand(hardware->GetChannel(), 13, 0); }

int ControlMDeck::SendSpecial14() { return vr32SpecialCommand(hardware->GetChannel(), 14, 0); }

ControlSDeck::ControlSDeck() : Deck(new ControlSDeckHardware) {}

Deck* CreateDeck(int type) {
    switch (type) {
    case Deck::typeLanc:
        return new LancDeck;
    case Deck::typeControlM:
        return new ControlMDeck;
    case Deck::typeIrSource:
        return new IRSourceDeck;
    case Deck::typeIrRecord:
        return new IRRecordDeck;
    case Deck::typeControlS:
        return new ControlSDeck;
    default:
        return NULL;
    }
}
