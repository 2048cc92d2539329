// The link back end: the title designer program serves the calls through the shared block of
// VexaLink.h. The library creates the block and the mutex, starts the designer when no designer
// window exists, fills in a request, posts it and reads the designer's answer. Every answer is
// checked against the block before anything of it is used.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "LinkAnswers.h"
#include "VexaLink.h"
#include "VexaUlState.h"

using namespace vexalink;

namespace {

// The block: the header with the title record's head, then the areas.
constexpr size_t kRecordDataCapacity = 4u << 20;
constexpr size_t kTextArea = kHeaderSize + kRecordDataCapacity;
constexpr size_t kTextAreaCapacity = 4096;
constexpr size_t kBackgroundArea = kTextArea + kTextAreaCapacity;
constexpr size_t kBackgroundCapacity = 2u << 20;
constexpr size_t kPictureArea = kBackgroundArea + kBackgroundCapacity;
constexpr size_t kPictureAreaCapacity = PictureByteSize(1024, 1024);
constexpr size_t kBlockBytes = kPictureArea + kPictureAreaCapacity;
constexpr LinkAreas kAreas = {kRecordDataCapacity, kTextArea, kTextAreaCapacity, kPictureArea, kPictureAreaCapacity};

constexpr DWORD kStartWaitMs = 30000;
constexpr DWORD kRenderWaitMs = 20000;
constexpr DWORD kCloseWaitMs = 10000;
constexpr DWORD kPollMs = 100;

// The designer is another program that answers in its own time: the waits for it count real time
// and sleep for real, whatever this process's clock does meanwhile (held, or skipped ahead by the
// reads and sleeps of this process's other threads), so that neither gives up on an answer early.
using RealClock = std::chrono::steady_clock;

RealClock::time_point RealDeadline(DWORD ms) { return RealClock::now() + std::chrono::milliseconds(ms); }

void RealSleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// WaitForSingleObject with its limit in real time: the wait's result.
DWORD WaitReal(HANDLE object, DWORD limitMs) {
    const RealClock::time_point deadline = RealDeadline(limitMs);
    for (;;) {
        const DWORD r = WaitForSingleObject(object, 0);
        if (r != WAIT_TIMEOUT || RealClock::now() >= deadline)
            return r;
        RealSleep(1);
    }
}

// Holds the block's mutex for one copy.
class BlockLock {
public:
    explicit BlockLock(HANDLE mutex) : mutex_(mutex) {
        const DWORD r = mutex ? WaitReal(mutex, kLockWaitMs) : WAIT_FAILED;
        // A designer that died holding it left the block as it was: it is taken all the same.
        held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
    ~BlockLock() {
        if (held_)
            ReleaseMutex(mutex_);
    }
    bool Held() const { return held_; }

private:
    HANDLE mutex_;
    bool held_;
};

class LinkBackEnd : public VexaBackEnd {
public:
    ~LinkBackEnd() override {
        if (designer_ && IsWindow(designer_)) {
            PostMessageA(designer_, kMessage, kRequestDisconnect, 0);
            // A designer this library started goes with it: it is hidden between requests, so
            // nobody works in it, and it asks nothing as it closes. Its end is awaited, so that
            // the caller's exit (and the folders it removes) never cuts a closing designer short.
            if (process_ && PostMessageA(designer_, WM_CLOSE, 0, 0))
                WaitReal(process_, kCloseWaitMs);
            // One the user started is theirs again: the end of an edit minimised it, and with
            // this program gone nothing on the screen would lead back to it.
            if (!process_ && edited_ && IsIconic(designer_)) {
                ShowWindow(designer_, SW_RESTORE);
                SetForegroundWindow(designer_);
            }
        }
        if (process_)
            CloseHandle(process_);
        if (block_)
            UnmapViewOfFile(block_);
        if (mapping_)
            CloseHandle(mapping_);
        if (mutex_)
            CloseHandle(mutex_);
    }

    bool Accept(const uint8_t* data, size_t size, std::string* text, std::string* error) override {
        if (!IsTitleRecord(data, size, kRecordDataCapacity)) {
            *error = "The title data is damaged.";
            return false;
        }
        text->clear();  // the designer tells it with its next answer
        return true;
    }

    int Compose(VexaUlState& state) override {
        if (!EnsureDesigner(state) || !Request(state, kRequestEdit, state.tvWidth, state.tvHeight))
            return 0;
        edited_ = true;
        for (;;) {
            int32_t status = 0;
            if (!WaitForAnswer(state, 0, &status))
                return 0;
            switch (status) {
            case kStatusDone: {
                BlockLock lock(mutex_);
                if (!lock.Held() || !TakeTitle(state)) {
                    state.error = "The title designer returned a damaged title.";
                    return 0;
                }
                return 1;
            }
            case kStatusFailed:
                TakeMessage(state);
                return 0;
            case kStatusOpened:
            case kStatusSaved: {
                std::string path;
                {
                    BlockLock lock(mutex_);
                    if (lock.Held()) {
                        TakeTitle(state);
                        ReadPath(block_, &path);
                    }
                }
                // A file the host could not open leaves the title as the designer sent it; the
                // designer tells the user why, with the edit that goes on.
                std::string refusal;
                if (!path.empty() && state.callback) {
                    if (status == kStatusOpened) {
                        if (!state.callback->OnOpenFile(path.c_str())) {
                            const char* why = state.callback->OnGetOpenError();
                            refusal = why && *why ? why : "The file could not be opened as a title.";
                        }
                    } else {
                        state.callback->OnSaveFile(path.c_str());
                    }
                }
                // The user goes on with the title the editor now holds.
                if (!Request(state, kRequestEdit, state.tvWidth, state.tvHeight, refusal))
                    return 0;
                break;
            }
            case kStatusFileDialog: {
                {
                    BlockLock lock(mutex_);
                    if (lock.Held())
                        TakeTitle(state);
                }
                std::string suggested;
                if (state.callback)
                    if (const char* name = state.callback->OnGetTitleName())
                        suggested = name;
                BlockLock lock(mutex_);
                if (!lock.Held())
                    break;
                WriteDialogFields(state, suggested);
                PutInt32(block_, kStatus, kStatusReady);
                break;
            }
            default: {
                char text[96];
                std::snprintf(text, sizeof text, "The title designer gave an unknown answer (%d).", status);
                state.error = text;
                return 0;
            }
            }
        }
    }

    bool Render(VexaUlState& state, int width, int height, std::vector<uint8_t>& picture) override {
        if (PictureByteSize(width, height) > kPictureAreaCapacity) {
            state.error = "The picture is too large for the title designer.";
            return false;
        }
        if (!EnsureDesigner(state) || !Request(state, kRequestRender, width, height))
            return false;
        int32_t status = 0;
        if (!WaitForAnswer(state, kRenderWaitMs, &status))
            return false;
        if (status == kStatusFailed) {
            TakeMessage(state);
            return false;
        }
        BlockLock lock(mutex_);
        if (status != kStatusDone || !lock.Held() || !TakePicture(width, height, picture)) {
            state.error = "The title designer returned no usable picture.";
            return false;
        }
        TakeText(state);
        return true;
    }

private:
    bool Connect(VexaUlState& state) {
        if (block_)
            return true;
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(kBlockBytes),
                                      kMappingName);
        if (mapping_ && GetLastError() == ERROR_ALREADY_EXISTS) {
            // Another program's block: its size and contents are not this library's.
            CloseHandle(mapping_);
            mapping_ = nullptr;
            state.error = "The title designer's link is in use by another program.";
            return false;
        }
        mutex_ = mapping_ ? CreateMutexA(nullptr, FALSE, kMutexName) : nullptr;
        block_ = mutex_ ? static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
        if (!block_) {
            state.error = "The title designer's link could not be made.";
            return false;
        }
        return true;
    }

    bool DesignerAlive() const {
        return designer_ && IsWindow(designer_) && (!process_ || WaitForSingleObject(process_, 0) == WAIT_TIMEOUT);
    }

    // The designer's main window, started from the program folder when there is none.
    bool EnsureDesigner(VexaUlState& state) {
        if (!Connect(state))
            return false;
        if (DesignerAlive())
            return true;
        designer_ = FindWindowA(kMainWindowClass, nullptr);
        if (designer_)
            return true;
        if (process_) {
            CloseHandle(process_);
            process_ = nullptr;
        }
        char self[MAX_PATH] = {};
        std::string program(self, GetModuleFileNameA(nullptr, self, sizeof self));
        program = program.substr(0, program.find_last_of('\\') + 1) + "TitleVexa.exe";
        std::string commandLine = "\"" + program + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION started{};
        if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &started)) {
            state.error = "The title designer could not be started.";
            return false;
        }
        CloseHandle(started.hThread);
        process_ = started.hProcess;
        const DWORD deadline = GetTickCount() + kStartWaitMs;
        for (;;) {
            designer_ = FindWindowA(kMainWindowClass, nullptr);
            if (designer_)
                return true;
            if (WaitForSingleObject(process_, 0) != WAIT_TIMEOUT) {
                state.error = "The title designer ended as it started.";
                return false;
            }
            if (static_cast<int32_t>(GetTickCount() - deadline) >= 0) {
                // A designer that never shows its window is of no use, and must not linger hidden.
                TerminateProcess(process_, 1);
                CloseHandle(process_);
                process_ = nullptr;
                state.error = "The title designer did not start in time.";
                return false;
            }
            Sleep(kPollMs);
        }
    }

    // Fills in the request and posts it; an edit may carry why the file the user opened was not
    // taken.
    bool Request(VexaUlState& state, Request request, int width, int height, const std::string& refusal = {}) {
        {
            BlockLock lock(mutex_);
            if (!lock.Held()) {
                state.error = "The title designer's link is blocked.";
                return false;
            }
            std::memset(block_, 0, kRecord);
            PutInt32(block_, kBlockSize, static_cast<int32_t>(kBlockBytes));
            PutInt32(block_, kVersionAt, kVersion);
            if (request == kRequestRender) {
                PutInt32(block_, kPictureOffset, static_cast<int32_t>(kPictureArea));
                PutInt32(block_, kPictureCapacity, static_cast<int32_t>(kPictureAreaCapacity));
            }
            PutInt32(block_, kTextOffset, static_cast<int32_t>(kTextArea));
            PutInt32(block_, kTextCapacity, static_cast<int32_t>(kTextAreaCapacity));
            if (request == kRequestEdit && !state.background.empty() && state.background.size() <= kBackgroundCapacity) {
                std::memcpy(block_ + kBackgroundArea, state.background.data(), state.background.size());
                PutInt32(block_, kBackgroundOffset, static_cast<int32_t>(kBackgroundArea));
                PutInt32(block_, kBackgroundSize, static_cast<int32_t>(state.background.size()));
            }
            PutText(block_, kHostName, kHostNameWidth, state.applicationName.c_str());
            if (!refusal.empty())
                PutText(block_, kFailureMessage, kFailureMessageWidth, refusal.c_str());
            WriteDialogFields(state, state.fileName);
            PutInt32(block_, kHeight, height);
            PutInt32(block_, kWidth, width);
            PutInt16(block_, kAspectX, static_cast<int16_t>(state.aspectX));
            PutInt16(block_, kAspectY, static_cast<int16_t>(state.aspectY));
            PutInt32(block_, kCanvasWidth, request == kRequestEdit ? state.tvWidth : width);
            PutInt32(block_, kCanvasHeight, request == kRequestEdit ? state.tvHeight : height);
            PutInt32(block_, kRecordCapacity, static_cast<int32_t>(kRecordDataCapacity));
            if (IsTitleRecord(state.privateData.data(), state.privateData.size(), kRecordDataCapacity))
                std::memcpy(block_ + kRecord, state.privateData.data(), state.privateData.size());
            else
                std::memset(block_ + kRecord, 0, kRecordHead);
            PutInt32(block_, kStatus, kStatusReady);
        }
        if (!PostMessageA(designer_, kMessage, static_cast<WPARAM>(request), 0)) {
            state.error = "The title designer could not be reached.";
            return false;
        }
        return true;
    }

    // The fields the designer's file dialogs start from.
    void WriteDialogFields(const VexaUlState& state, const std::string& path) {
        PutText(block_, kTitleName, kTitleNameWidth, state.fileName.c_str());
        const std::string filter = state.FileFilter();
        char* field = reinterpret_cast<char*>(block_ + kFilter);
        std::memset(field, 0, kFilterWidth);
        // Pairs that do not fit are left out whole; the field always ends with two zeros.
        size_t keep = 0;
        for (size_t at = 0; at < filter.size() && filter[at];) {
            size_t description = filter.find('\0', at);
            size_t pattern = filter.find('\0', description + 1);
            if (pattern + 2 > kFilterWidth)
                break;
            keep = pattern + 1;
            at = pattern + 1;
        }
        std::memcpy(field, filter.data(), keep);
        const std::string extension = state.extension.size() > 1 ? state.extension.substr(1) : std::string();
        PutText(block_, kDefaultExtension, kDefaultExtensionWidth, extension.c_str());
        PutText(block_, kPath, kPathWidth, path.c_str());
    }

    // Waits until the designer has answered; false (with the reason) when it died or `limitMs` of
    // real time (0: no limit) passed.
    bool WaitForAnswer(VexaUlState& state, DWORD limitMs, int32_t* status) {
        const RealClock::time_point deadline = RealDeadline(limitMs);
        for (;;) {
            RealSleep(kPollMs);
            {
                BlockLock lock(mutex_);
                if (lock.Held()) {
                    *status = GetInt32(block_, kStatus);
                    if (*status != kStatusReady && *status != kStatusTaken)
                        return true;
                }
            }
            if (!DesignerAlive()) {
                state.error = "The title designer closed before it answered.";
                return false;
            }
            if (limitMs && RealClock::now() >= deadline) {
                state.error = "The title designer did not answer in time.";
                return false;
            }
        }
    }

    // Under the lock: the record and the text the designer returned become the state's title.
    bool TakeTitle(VexaUlState& state) {
        std::vector<uint8_t> record;
        if (!ReadTitleRecord(block_, kAreas, &record))
            return false;
        state.privateData.swap(record);
        TakeText(state);
        return true;
    }

    void TakeText(VexaUlState& state) { state.text = ReadAreaText(block_, kAreas); }

    void TakeMessage(VexaUlState& state) {
        BlockLock lock(mutex_);
        state.error = lock.Held() ? ReadFailureMessage(block_) : std::string("The title designer's link is blocked.");
    }

    bool TakePicture(int width, int height, std::vector<uint8_t>& picture) {
        return ReadPicture(block_, kAreas, width, height, &picture);
    }

    HANDLE mapping_ = nullptr;
    HANDLE mutex_ = nullptr;
    uint8_t* block_ = nullptr;
    HANDLE process_ = nullptr;  // the designer, when this library started it
    HWND designer_ = nullptr;
    bool edited_ = false;  // an edit was asked of the designer
};

}  // namespace

std::unique_ptr<VexaBackEnd> MakeLinkBackEnd() { return std::make_unique<LinkBackEnd>(); }
