// What the system-information functions leave behind for tests, and the settings tests change:
// the beeps that had no speaker, the help requests that had no help viewer, the user locale and
// the version of the emulated system.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "../windef.h"

namespace plat {

struct RecordedBeep {
    DWORD frequency;
    DWORD duration;
};
// Every Beep of the process since the last ClearRecordedBeeps, oldest first.
std::vector<RecordedBeep> RecordedBeeps();
void ClearRecordedBeeps();

struct HelpRequest {
    HWND window;
    std::string file;  // as given; empty for NULL
    UINT command;
    ULONG_PTR data;
    std::string key;  // the text dwData points to for the keyword commands, else empty
};
std::optional<HelpRequest> LastHelpRequest();
int HelpRequestCount();
void ClearHelpRequests();
// Told of a help request whose help file is not there (the window layer shows the user a message),
// on the requesting thread. WinHelp then answers FALSE.
void SetMissingHelpHandler(void (*handler)(HWND window, const std::string& file));

// The user default locale (and every thread's locale that SetThreadLocale did not change).
// Unknown locales are refused with a trace. ResetUserLocale goes back to machine.ini [Machine]
// Locale, or 1033.
void SetUserLocale(LCID locale);
void ResetUserLocale();

// The emulated system's version: Windows NT 4.0 build 1381, Service Pack 6, unless a test says
// otherwise (an NT 3.50 or a Windows 95 machine).
struct OsVersion {
    DWORD platformId = 2;  // VER_PLATFORM_WIN32_NT
    DWORD major = 4;
    DWORD minor = 0;
    DWORD build = 1381;
    std::string servicePack = "Service Pack 6";
    WORD servicePackMajor = 6;
    WORD servicePackMinor = 0;
};
void SetOsVersion(const OsVersion& version);
void ResetOsVersion();
OsVersion CurrentOsVersion();

}  // namespace plat
