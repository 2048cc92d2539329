// Vorapi32, the driver of the deck-control cable. Channel 0 drives the source deck, channel 1 the
// record deck. Commands and states are the driver's codes 0 to 24.
//
// The driver talks to the cable on the serial port its driver.ini names ([Vornic] Port, 0 for
// COM1) in the line protocol of DeckCableWire.h. Its package folder (the irsrc and drivers
// folders) is the one vr32Configure names, else the "Path" of mertil2.ini's [General] section,
// else "Vornic" beside the driver. drivers\driver.ini keeps:
//   [Vornic]           New Cable (the cable type 0..3), Port
//   [Infrared]         Remote File (the current record-deck profile), Send Bursts, Deck Timeout
//                      (minutes a deck stays in record pause), Rec Hold (ms), Record Sound
//   [Infrared Source]  Remote File (a name of irsrc\irsrc.ini's [IR Files])
//   [Pan5]             Device Type, Timing
// Profiles of the user's own (names beginning with "!") and changes to the built-in code sets are
// kept in drivers\irprofiles.ini, one section per profile: "<driver code>=<infrared code>",
// PlayUnpause and RecUnpause.
#pragma once
#include <cstdint>

#include "windows.h"

#define VR32_API __attribute__((visibility("default")))

extern "C" {

// Called during a seek with the position reached and the state; non-zero cancels the seek.
typedef int(WINAPI* VR32SEEKCALLBACK)(int position, int state);
// Called inside an infrared send, `offset` ms after it began (vr32DoIrCallbackNext).
typedef int(WINAPI* VR32IRCALLBACK)(int channel, int code);

// 0 when opened; 1 no cable answers, 2 no deck of that type on the channel, 3 the deck does not
// answer, 4 a type name or channel the driver does not know.
VR32_API int WINAPI vr32OpenDriver(const char* typeName, int channel, int flags);
VR32_API void WINAPI vr32CloseDriver(int channel);
// Sets the package folder, the cable type (0..3) and the port (0..3, -1 keeps it); 0 when refused.
VR32_API int WINAPI vr32Configure(const char* folder, int cableType, int port);
// 0 nothing answers on the port, 1 a cable of another type, 2 the cable but no deck on the
// protocol (1 LANC, 2 Control-M, 0 infrared), 3 cable and deck, 4 the port cannot be opened.
VR32_API int WINAPI vr32CableDetect(int cableType, int protocol, int port, int extra);
// 0 when the deck took the command.
VR32_API int WINAPI vr32SendCommand(unsigned char code, int channel);
// The state; the position is written only when the deck reports one.
VR32_API int WINAPI vr32GetStatus(int channel, int* position);
VR32_API uint16_t WINAPI vr32GetFacilities(int channel, uint32_t* extendedMask);
VR32_API uint32_t WINAPI vr32GetFlags(int channel);
// Seeks the source deck: 0 reached, 1 cancelled, 2 reached and the caller is to start play,
// 3 failed. Flags: 1 end paused, 2 end paused for the caller's play, 4 wind at search speed.
VR32_API int WINAPI vr32SeekTo(int position, VR32SEEKCALLBACK callback, int flags);
VR32_API int WINAPI vr32SpecialCommand(int channel, int code, uint16_t parameter);
VR32_API void WINAPI vr32OptionDlg(const char* typeName, int channel, HWND window);
// Installs the callback of infrared sends; answers the time of one send in ms.
VR32_API int WINAPI vr32SetIrCallback32(int channel, VR32IRCALLBACK callback);
// Calls the callback `offset` ms into the next send of the driver code; answers the offset taken
// (at least 1), 0 when no callback is installed.
VR32_API int WINAPI vr32DoIrCallbackNext(int channel, int code, int offset);

// The Panasonic 5-pin device type (0..2) and timing.
VR32_API int WINAPI Pan5SetDeviceType(int type);
VR32_API int WINAPI Pan5GetDeviceType();
VR32_API int WINAPI Pan5SetTiming(int timing);

}  // extern "C"

// A command code of the infrared functions: the driver's numbering 0 to 24.
typedef int VTRMode;

// The infrared record deck's profiles: the built-in code sets by brand and the user's own. Every
// object works on the one current profile of the driver.
class VR32_API IRProfile {
public:
    explicit IRProfile(const char* name);
    ~IRProfile();
    IRProfile(const IRProfile&) = delete;
    IRProfile& operator=(const IRProfile&) = delete;

    // Names one by one into a buffer of `size` bytes; 0 after the last.
    int GetFirstProfileName(char* buffer, int size);
    int GetNextProfileName(char* buffer, int size);
    int SetCurrentProfile(const char* name);
    int AddNewProfile(const char* name);
    int DeleteProfile(const char* name);
    int RenameProfile(const char* oldName, const char* newName);

    // Changes go to a working copy of the current profile between these two.
    int OpenCurrentProfile();
    int CloseProfile(int save);
    int TrainCommand(VTRMode code);
    int IsCommandTrained(VTRMode code);
    int EraseCommand(VTRMode code);
    int TestCommand(VTRMode code);
    int SetPlayUnpause(VTRMode code);
    int SetRecUnpause(VTRMode code);
    VTRMode GetPlayUnpause();
    VTRMode GetRecUnpause();
    int SetSendBursts(int bursts);
    int SetDeckTimeout(int minutes);
    int GetSendBursts();
    int GetDeckTimeout();

private:
    size_t cursor_ = 0;
};
