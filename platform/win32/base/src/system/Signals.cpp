// Beep and WinHelp: the machine has neither a speaker nor a help viewer, so both are recorded for
// tests and answered as a machine that has them would; a help file that is not there is told to
// the user, as the help viewer would.
#include <mutex>
#include <vector>

#include "plat/System.h"
#include "w32file.h"
#include "w32kernel.h"
#include "w32system.h"

namespace {

struct Records {
    std::mutex lock;
    std::vector<plat::RecordedBeep> beeps;
    std::optional<plat::HelpRequest> lastHelp;
    int helpCount = 0;
    void (*missingHelp)(HWND, const std::string&) = nullptr;
};

Records& State() {
    static auto* r = new Records;
    return *r;
}

}  // namespace

namespace plat {

std::vector<RecordedBeep> RecordedBeeps() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().beeps;
}

void ClearRecordedBeeps() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().beeps.clear();
}

std::optional<HelpRequest> LastHelpRequest() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().lastHelp;
}

int HelpRequestCount() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().helpCount;
}

void SetMissingHelpHandler(void (*handler)(HWND window, const std::string& file)) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().missingHelp = handler;
}

void ClearHelpRequests() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().lastHelp.reset();
    State().helpCount = 0;
}

}  // namespace plat

BOOL WINAPI Beep(DWORD dwFreq, DWORD dwDuration) {
    if (dwFreq < 0x25 || dwFreq > 0x7FFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().beeps.size() >= 10000)
        State().beeps.erase(State().beeps.begin());  // a long run keeps only its recent beeps
    State().beeps.push_back({dwFreq, dwDuration});
    return TRUE;
}

BOOL WINAPI WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    plat::HelpRequest request{hWndMain, lpszHelp ? lpszHelp : "", uCommand, dwData, {}};
    if ((uCommand == HELP_KEY || uCommand == HELP_PARTIALKEY || uCommand == HELP_COMMAND) && dwData)
        request.key = reinterpret_cast<const char*>(dwData);
    void (*missing)(HWND, const std::string&) = nullptr;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        State().lastHelp = request;
        ++State().helpCount;
        missing = State().missingHelp;
    }
    if (uCommand == HELP_QUIT)
        return TRUE;
    // "file>window" names a window of the file.
    std::string file = request.file.substr(0, request.file.find('>'));
    if (!file.empty() && GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES)
        return TRUE;
    if (missing)
        missing(hWndMain, file);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}
