// The editor link across two processes: this test plays the host on the link's own header (the
// mapping, the mutex and the request message) and drives TitleVexa, started hidden from the program
// folder, as the editor's title library would.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <signal.h>

#include "VexaLink.h"
#include "kavlo/TempRoot.h"
#include "plat/Paths.h"
#include "plat/DisplayTesting.h"

using namespace vexalink;

namespace {

constexpr size_t kBlock = 4 << 20;
constexpr size_t kLinkProcessTextAt = 4096;
constexpr size_t kLinkProcessPictureAt = 8192;
constexpr UINT kReturnTitle = 34008, kCancelTitle = 34009;

std::string LinkProcessProgramFolder() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path(self);
    return path.substr(0, path.find_last_of('\\') + 1);
}

constexpr char kHostGoes[] = "LinkProcessHostGoes";

HANDLE StartHidden(const std::string& name);

// What a host that starts the designer asks of it at once: an edit of a new title, as the title
// library fills the header.
void AskForAnEdit(HANDLE mapping, HANDLE mutex) {
    HWND designer = nullptr;
    while (!(designer = FindWindowA(kMainWindowClass, nullptr)))
        Sleep(10);
    auto* block = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!block)
        std::_Exit(4);
    WaitForSingleObject(mutex, INFINITE);
    std::memset(block, 0, kHeaderSize);
    PutInt32(block, kBlockSize, static_cast<int32_t>(kBlock));
    PutInt32(block, kVersionAt, kVersion);
    PutText(block, kHostName, kHostNameWidth, "Kavlo400");
    PutInt32(block, kWidth, 720);
    PutInt32(block, kHeight, 486);
    PutInt32(block, kStatus, kStatusReady);
    ReleaseMutex(mutex);
    UnmapViewOfFile(block);
    PostMessageA(designer, kMessage, kRequestEdit, 0);
}

// A host in a process of its own (this program again, $KAVLO_LINK_PROCESS_HOST): it makes the block
// and the mutex as the title library does and never lets go of them. "kill" waits to be killed
// (by any signal); "exit" ends, letting go of nothing, once it can take the mutex kHostGoes. With
// "edit-" in front it first starts the designer hidden, as the title library does, and asks it for
// an edit.
[[maybe_unused]] const int kHostHook = [] {
    const char* given = std::getenv("KAVLO_LINK_PROCESS_HOST");
    if (!given || !*given)
        return 0;
    std::string mode = given;
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlock, kMappingName);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    if (!mapping || !mutex)
        std::_Exit(2);
    if (mode.rfind("edit-", 0) == 0) {
        mode = mode.substr(5);
        unsetenv("KAVLO_LINK_PROCESS_HOST");
        if (!StartHidden("TitleVexa.exe"))
            std::_Exit(5);
        AskForAnEdit(mapping, mutex);
    }
    if (mode == "exit") {
        HANDLE goes = OpenMutexA(SYNCHRONIZE, FALSE, kHostGoes);
        if (!goes)
            std::_Exit(3);
        WaitForSingleObject(goes, INFINITE);
        std::_Exit(0);
    }
    for (;;)
        Sleep(1000);
}();

// Starts a program of the program folder, hidden as the title library starts the designer.
HANDLE StartHidden(const std::string& name) {
    const std::string program = LinkProcessProgramFolder() + name;
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return nullptr;
    CloseHandle(started.hThread);
    return started.hProcess;
}

class HostSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlock, kMappingName);
        ASSERT_NE(mapping_, nullptr);
        block_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        mutex_ = CreateMutexA(nullptr, FALSE, kMutexName);
        ASSERT_TRUE(block_ && mutex_);
        const std::string program = LinkProcessProgramFolder() + "TitleVexa.exe";
        std::string commandLine = "\"" + program + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &started));
        CloseHandle(started.hThread);
        process_ = started.hProcess;
        // However long a busy machine takes to start it: until the window is there or the
        // program has ended.
        while (!designer_) {
            designer_ = FindWindowA(kMainWindowClass, nullptr);
            if (!designer_ && WaitForSingleObject(process_, 10) == WAIT_OBJECT_0)
                break;
        }
        ASSERT_NE(designer_, nullptr) << "the designer's main window";
    }
    void TearDown() override {
        if (designer_) {
            PostMessageA(designer_, kMessage, kRequestDisconnect, 0);
            PostMessageA(designer_, WM_CLOSE, 0, 0);
        }
        if (process_) {
            // The host let go: the designer it started ends by itself, whatever it was doing (the
            // test main's limit ends one that does not, and the test with it).
            EXPECT_EQ(WaitForSingleObject(process_, INFINITE), WAIT_OBJECT_0);
            CloseHandle(process_);
        }
        if (block_)
            UnmapViewOfFile(block_);
        if (mapping_)
            CloseHandle(mapping_);
        if (mutex_)
            CloseHandle(mutex_);
    }

    // A fresh header as the title library fills it, with the title record given.
    void Fill(const std::string& record = std::string()) {
        WaitForSingleObject(mutex_, INFINITE);
        std::memset(block_, 0, kHeaderSize);
        PutInt32(block_, kBlockSize, static_cast<int32_t>(kBlock));
        PutInt32(block_, kVersionAt, kVersion);
        PutText(block_, kHostName, kHostNameWidth, "Kavlo400");
        PutText(block_, kTitleName, kTitleNameWidth, "C:\\Titles\\Hello.vxt");
        PutText(block_, kPath, kPathWidth, "C:\\Titles\\Hello.vxt");
        PutInt32(block_, kWidth, 720);
        PutInt32(block_, kHeight, 486);
        PutInt32(block_, kTextOffset, kLinkProcessTextAt);
        PutInt32(block_, kTextCapacity, 64);
        std::memset(block_ + kLinkProcessTextAt, 0, 64);
        if (!record.empty())
            std::memcpy(block_ + kRecord, record.data(), record.size());
        ReleaseMutex(mutex_);
    }
    int32_t Int(size_t at) {
        WaitForSingleObject(mutex_, INFINITE);
        const int32_t value = GetInt32(block_, at);
        ReleaseMutex(mutex_);
        return value;
    }
    std::string Text(size_t at, size_t width) {
        WaitForSingleObject(mutex_, INFINITE);
        std::string text(reinterpret_cast<const char*>(block_) + at, TextLength(block_, at, width));
        ReleaseMutex(mutex_);
        return text;
    }
    std::string Record() {
        WaitForSingleObject(mutex_, INFINITE);
        const int32_t total = GetInt32(block_, kRecord + kRecordTotal);
        std::string record(reinterpret_cast<const char*>(block_) + kRecord, total > 0 ? total : 0);
        ReleaseMutex(mutex_);
        return record;
    }
    // Posts the request (or a command to the designer's frame) and waits until the status leaves
    // the given ones; the status then (-100: the designer ended first; -101: the post failed).
    int32_t Serve(UINT message, WPARAM request, LPARAM code, bool passTaken) {
        if (message == kMessage && (request == kRequestEdit || request == kRequestRender)) {
            WaitForSingleObject(mutex_, INFINITE);
            PutInt32(block_, kStatus, kStatusReady);
            ReleaseMutex(mutex_);
        }
        if (!PostMessageA(designer_, message, request, code))
            return -101;
        return Answer(passTaken);
    }
    // Waits until the designer answers (or, when passTaken, takes the request); the status then,
    // -100 when the designer ended first.
    int32_t Answer(bool passTaken = false) {
        for (;;) {
            const int32_t status = Int(kStatus);
            if (status != kStatusReady && (passTaken || status != kStatusTaken))
                return status;
            if (WaitForSingleObject(process_, 10) == WAIT_OBJECT_0)
                return -100;
        }
    }
    int32_t Render() { return Serve(kMessage, kRequestRender, 0, false); }
    int32_t BeginEdit() { return Serve(kMessage, kRequestEdit, 0, true); }
    // An edit the designer is to refuse: it may take the request (-1) before it finds the fault, so
    // the wait goes on past that to the answer.
    int32_t RefusedEdit() { return Serve(kMessage, kRequestEdit, 0, false); }
    int32_t Command(UINT id) { return Serve(WM_COMMAND, id, 0, false); }

    kavlo::test::TempRoot root;
    HANDLE mapping_ = nullptr, mutex_ = nullptr, process_ = nullptr;
    uint8_t* block_ = nullptr;
    HWND designer_ = nullptr;
};

TEST_F(HostSimulator, AnEditAndARenderAcrossProcesses) {
    // An edit with no title gives an empty title.
    Fill();
    ASSERT_EQ(BeginEdit(), kStatusTaken);
    ASSERT_EQ(Command(kReturnTitle), kStatusDone);
    const std::string empty = Record();
    ASSERT_GE(empty.size(), kRecordHead);
    EXPECT_EQ(GetInt32(empty.data(), kRecordHeadSize), 64);
    EXPECT_EQ(Text(kLinkProcessTextAt, 64), "");

    // The returned record renders: status 0, a picture whose header matches its size.
    Fill(empty);
    PutInt32(block_, kPictureOffset, kLinkProcessPictureAt);
    PutInt32(block_, kPictureCapacity, static_cast<int32_t>(PictureByteSize(720, 486)));
    ASSERT_EQ(Render(), kStatusDone) << Text(kFailureMessage, kFailureMessageWidth);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(block_ + kLinkProcessPictureAt);
    EXPECT_EQ(header->biWidth, 720);
    EXPECT_EQ(header->biHeight, 486);

    // Cancel: status 1 with an empty message.
    Fill(empty);
    ASSERT_EQ(BeginEdit(), kStatusTaken);
    EXPECT_EQ(Command(kCancelTitle), kStatusFailed);
    EXPECT_EQ(Text(kFailureMessage, kFailureMessageWidth), "");

    // File Save while linked ends the edit with the title's path.
    Fill(empty);
    ASSERT_EQ(BeginEdit(), kStatusTaken);
    EXPECT_EQ(Command(ID_FILE_SAVE), kStatusSaved);
    EXPECT_EQ(Text(kPath, kPathWidth), "C:\\Titles\\Hello.vxt");
}

TEST_F(HostSimulator, RefusalsAndAHostileBlock) {
    Fill();
    PutInt32(block_, kVersionAt, 4);
    EXPECT_EQ(RefusedEdit(), kStatusFailed);
    EXPECT_NE(Text(kFailureMessage, kFailureMessageWidth).find("version 4"), std::string::npos)
        << Text(kFailureMessage, kFailureMessageWidth);

    // A record and background reaching past the mapping, strings without terminators.
    Fill();
    PutInt32(block_, kRecord + kRecordTotal, 100);
    PutInt32(block_, kRecord + kRecordDataOffset, 64);
    PutInt32(block_, kRecord + kRecordDataLength, static_cast<int32_t>(kBlock));
    std::memset(block_ + kHostName, 'H', kHostNameWidth);
    std::memset(block_ + kTitleName, 'T', kTitleNameWidth);
    EXPECT_EQ(Render(), kStatusFailed);
    EXPECT_FALSE(Text(kFailureMessage, kFailureMessageWidth).empty());

    // A background reaching past the mapping is not read: the title is edited without it.
    Fill();
    PutInt32(block_, kBackgroundOffset, static_cast<int32_t>(kBlock - 16));
    PutInt32(block_, kBackgroundSize, 1 << 20);
    ASSERT_EQ(BeginEdit(), kStatusTaken);
    ASSERT_EQ(Command(kReturnTitle), kStatusDone);

    // The designer is still there and serves the next request.
    Fill();
    EXPECT_EQ(Render(), kStatusDone);
}

TEST_F(HostSimulator, FileNewThenSaveAsksTheHostThenTheUserForAName) {
    CreateDirectoryA("C:\\Titles", nullptr);
    Fill();
    ASSERT_EQ(BeginEdit(), kStatusTaken);
    // A new title has no name: File Save becomes Save As, announced with -8 and the title.
    PostMessageA(designer_, WM_COMMAND, ID_FILE_NEW, 0);
    PostMessageA(designer_, WM_COMMAND, ID_FILE_SAVE, 0);
    ASSERT_EQ(Answer(), kStatusFileDialog);
    EXPECT_GT(Int(kRecord + kRecordDataLength), 0);
    // The host's answer: the dialog's fields, then -2.
    WaitForSingleObject(mutex_, INFINITE);
    PutText(block_, kPath, kPathWidth, "C:\\Titles\\Named.vxt");
    PutInt32(block_, kStatus, kStatusReady);
    ReleaseMutex(mutex_);
    // The save dialog opens on the host's path; the user takes it.
    ASSERT_EQ(Answer(), kStatusSaved);
    EXPECT_EQ(Text(kPath, kPathWidth), "C:\\Titles\\Named.vxt");
    EXPECT_GT(Int(kRecord + kRecordDataLength), 0);
}

// The designer started on a private screen, where a box or dialog waits for the user as it would on
// a desk (headless, nobody being there, it would take its default button at once, too soon to be
// seen from here).
class HostSimulatorOnAScreen : public HostSimulator {
protected:
    void SetUp() override {
        if (!plat::display::VirtualX::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        screen_ = std::make_unique<plat::display::VirtualX>(1024, 768);
        ASSERT_TRUE(screen_->Running()) << screen_->Error();
        HostSimulator::SetUp();
    }
    void TearDown() override {
        HostSimulator::TearDown();
        screen_.reset();
    }
    std::unique_ptr<plat::display::VirtualX> screen_;
};

TEST_F(HostSimulatorOnAScreen, TheHostLetsGoWhileTheUserEdits) {
    Fill();
    ASSERT_EQ(BeginEdit(), kStatusTaken);
    // With the title shown and the edit open, the host lets go (request 10) and closes the designer.
    ASSERT_TRUE(PostMessageA(designer_, kMessage, kRequestDisconnect, 0));
    ASSERT_TRUE(PostMessageA(designer_, WM_CLOSE, 0, 0));
    // Until it has ended. Anything it asks the user instead (a box or dialog, which nobody would
    // answer: on the screen it stays until it is) is a failure, and the designer is ended so that
    // the test goes on.
    bool asked = false;
    while (!asked && WaitForSingleObject(process_, 10) != WAIT_OBJECT_0) {
        if (HWND box = FindWindowA("#32770", nullptr)) {
            char caption[128] = {};
            GetWindowTextA(box, caption, sizeof caption);
            ADD_FAILURE() << "the designer asked the user: " << caption;
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, INFINITE);
            asked = true;
        }
    }
    designer_ = nullptr;  // gone: the tear-down has nothing to post
    // It took the disconnection into the block before it let go of it, and ended well.
    EXPECT_EQ(Int(kRequestTaken), kRequestDisconnect);
    EXPECT_EQ(Int(kStatus), kStatusFailed);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process_, &code));
    if (!asked)
        EXPECT_EQ(code, 0u);
}

// Waits for a process to end by itself. Only a hang, far beyond any start-up on a busy machine,
// ends the wait: the process is ended then and the answer is false.
bool EndsByItself(HANDLE process) {
    const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (WaitForSingleObject(process, 100) != WAIT_OBJECT_0)
        if (std::chrono::steady_clock::now() >= hang) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, INFINITE);
            return false;
        }
    return true;
}

// How and when the host goes: killed, or ended without letting go of the link; at once after the
// designer was started, a while later, or once the designer's window is there.
struct HostGoes {
    const char* name;
    bool killed;
    int afterMs;  // -1: once the designer's window is there
};

void PrintTo(const HostGoes& goes, std::ostream* out) { *out << goes.name; }

class HostGone : public ::testing::TestWithParam<HostGoes> {};

// A designer started hidden for a host outlives neither a host that is killed nor one that ends
// without letting go of the link, whatever the moment, its own start-up included: it notices that
// the host's block has gone (or was gone before it first looked) and ends by itself.
TEST_P(HostGone, ADesignerStartedHiddenEndsWithItsHost) {
    const HostGoes goes = GetParam();
    kavlo::test::TempRoot root;
    // The host is this test program, from the program folder.
    const std::string host = plat::ToLinuxPath(LinkProcessProgramFolder() + "LinkHost.exe");
    std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), host);
    HANDLE exitNow = CreateMutexA(nullptr, TRUE, kHostGoes);
    setenv("KAVLO_LINK_PROCESS_HOST", goes.killed ? "kill" : "exit", 1);
    HANDLE hostProcess = StartHidden("LinkHost.exe");
    unsetenv("KAVLO_LINK_PROCESS_HOST");
    ASSERT_NE(hostProcess, nullptr);
    // The host's block is there before the designer starts, as the title library makes it.
    for (;;) {
        if (HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, kMappingName)) {
            CloseHandle(mapping);
            break;
        }
        ASSERT_NE(WaitForSingleObject(hostProcess, 10), WAIT_OBJECT_0) << "the host ended before it made the block";
    }
    HANDLE designer = StartHidden("TitleVexa.exe");
    ASSERT_NE(designer, nullptr);
    if (goes.afterMs < 0) {
        while (!FindWindowA(kMainWindowClass, nullptr))
            ASSERT_NE(WaitForSingleObject(designer, 10), WAIT_OBJECT_0) << "the designer ended as it started";
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(goes.afterMs));
    }
    if (goes.killed)
        TerminateProcess(hostProcess, 1);
    else
        ReleaseMutex(exitNow);
    EXPECT_EQ(WaitForSingleObject(hostProcess, INFINITE), WAIT_OBJECT_0);
    // No one posts the designer anything more: it ends by itself, and ends well.
    if (EndsByItself(designer)) {
        DWORD code = STILL_ACTIVE;
        EXPECT_TRUE(GetExitCodeProcess(designer, &code));
        EXPECT_EQ(code, 0u);
    } else {
        ADD_FAILURE() << "the designer outlived its host";
    }
    CloseHandle(designer);
    CloseHandle(hostProcess);
    CloseHandle(exitNow);
}

INSTANTIATE_TEST_SUITE_P(Moments, HostGone,
                         ::testing::Values(HostGoes{"KilledAsTheDesignerStarts", true, 0},
                                           HostGoes{"KilledHalfASecondIn", true, 500},
                                           HostGoes{"KilledTwoSecondsIn", true, 2000},
                                           HostGoes{"KilledOnceTheWindowIsThere", true, -1},
                                           HostGoes{"EndsOnceTheWindowIsThere", false, -1}),
                         [](const ::testing::TestParamInfo<HostGoes>& info) { return std::string(info.param.name); });

// How the host goes while the user edits its title in the designer: killed, ended by SIGTERM (which
// it does not handle), or ended without letting go of the link.
struct HostEnds {
    const char* name;
    int signal;  // 0: it ends by itself
};

void PrintTo(const HostEnds& ends, std::ostream* out) { *out << ends.name; }

class HostGoneWhileEditing : public ::testing::TestWithParam<HostEnds> {};

// The user edits a title in the designer its host started (shown on the screen, the edit open) when
// the host goes, however it goes: the designer takes the edit back and ends as when the host lets
// go of it, within moments and without asking anything. Its window leaves the screen.
TEST_P(HostGoneWhileEditing, TheDesignerOnTheScreenEndsWithItsHost) {
    if (!plat::display::VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    const HostEnds ends = GetParam();
    plat::display::VirtualX screen(1024, 768);
    ASSERT_TRUE(screen.Running()) << screen.Error();
    kavlo::test::TempRoot root;
    const std::string host = plat::ToLinuxPath(LinkProcessProgramFolder() + "LinkHost.exe");
    std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), host);
    HANDLE exitNow = CreateMutexA(nullptr, TRUE, kHostGoes);
    setenv("KAVLO_LINK_PROCESS_HOST", ends.signal ? "edit-kill" : "edit-exit", 1);
    HANDLE hostProcess = StartHidden("LinkHost.exe");
    unsetenv("KAVLO_LINK_PROCESS_HOST");
    ASSERT_NE(hostProcess, nullptr);
    // The designer shows the host's title with the edit taken. The block is opened for each look
    // only, so that this test never keeps it alive.
    auto status = [] {
        int32_t value = 0;
        HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kMappingName);
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kMutexName);
        if (mapping && mutex)
            if (auto* block = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))) {
                WaitForSingleObject(mutex, INFINITE);
                value = GetInt32(block, kStatus);
                ReleaseMutex(mutex);
                UnmapViewOfFile(block);
            }
        if (mutex)
            CloseHandle(mutex);
        if (mapping)
            CloseHandle(mapping);
        return value;
    };
    std::shared_ptr<plat::gdi::Surface> shown;
    for (;;) {
        ASSERT_NE(WaitForSingleObject(hostProcess, 10), WAIT_OBJECT_0) << "the host ended before the designer showed";
        const unsigned long window = plat::display::FindServerWindow("TitleVexa");
        shown = window && status() == kStatusTaken ? plat::display::CaptureServerWindow(window) : nullptr;
        if (shown && shown->GetPixel(shown->Width() / 2, shown->Height() / 2) != shown->GetPixel(0, 0))
            break;
    }
    plat::display::SaveSurfacePng(*shown, kavlo::test::ScreenshotPath(std::string("host_gone_editing_") + ends.name));
    if (ends.signal)
        kill(static_cast<pid_t>(GetProcessId(hostProcess)), ends.signal);
    else
        ReleaseMutex(exitNow);
    EXPECT_EQ(WaitForSingleObject(hostProcess, INFINITE), WAIT_OBJECT_0);
    // Nobody posts the designer anything more. Only a hang far beyond a busy machine's slowness
    // ends the wait, or a question to the user (on the screen it waits for an answer that never
    // comes); the designer is ended then, so that it does not outlive the test.
    const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool asked = false;
    while ((FindWindowA(kMainWindowClass, nullptr) || plat::display::FindServerWindow("TitleVexa")) &&
           std::chrono::steady_clock::now() < hang && !asked) {
        asked = FindWindowA("#32770", nullptr) != nullptr;
        Sleep(100);
    }
    EXPECT_FALSE(asked) << "the designer asked the user something as its host went";
    if (HWND left = FindWindowA(kMainWindowClass, nullptr)) {
        ADD_FAILURE() << "the designer outlived its host";
        DWORD pid = 0;
        GetWindowThreadProcessId(left, &pid);
        if (pid)
            kill(static_cast<pid_t>(pid), SIGKILL);
    }
    EXPECT_EQ(plat::display::FindServerWindow("TitleVexa"), 0ul) << "the designer's window stays on the screen";
    CloseHandle(hostProcess);
    CloseHandle(exitNow);
}

INSTANTIATE_TEST_SUITE_P(Ends, HostGoneWhileEditing,
                         ::testing::Values(HostEnds{"Killed", SIGKILL}, HostEnds{"Terminated", SIGTERM},
                                           HostEnds{"EndsWithoutLettingGo", 0}),
                         [](const ::testing::TestParamInfo<HostEnds>& info) { return std::string(info.param.name); });


// A designer started right after the last one was killed, before anything has collected the dead
// one, is the only designer there: it shows itself and runs on, and hands nothing over to the dead.
TEST(SecondInstance, ADesignerStartedJustAfterTheLastWasKilledShowsItself) {
    if (!plat::display::VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    plat::display::VirtualX screen(1024, 768);
    ASSERT_TRUE(screen.Running()) << screen.Error();
    kavlo::test::TempRoot root;
    auto start = [] {
        const std::string program = LinkProcessProgramFolder() + "TitleVexa.exe";
        std::string commandLine = "\"" + program + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &started))
            return HANDLE(nullptr);
        CloseHandle(started.hThread);
        return started.hProcess;
    };
    // The window of the given process, once it has one; none when the process ended first.
    auto windowOf = [](HANDLE process) {
        const DWORD pid = GetProcessId(process);
        for (;;) {
            HWND window = FindWindowA(kMainWindowClass, nullptr);
            DWORD owner = 0;
            if (window)
                GetWindowThreadProcessId(window, &owner);
            if (window && owner == pid)
                return window;
            if (WaitForSingleObject(process, 10) == WAIT_OBJECT_0)
                return HWND(nullptr);
        }
    };
    HANDLE first = start();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(windowOf(first), nullptr) << "the first designer ended as it started";
    // Killed; this test, its parent, does not collect it until the end.
    ASSERT_TRUE(TerminateProcess(first, 1));
    HANDLE second = start();
    ASSERT_NE(second, nullptr);
    HWND window = windowOf(second);
    EXPECT_NE(window, nullptr) << "the second designer handed over to the killed one and ended";
    if (window) {
        while (!plat::display::FindServerWindow("TitleVexa"))
            ASSERT_NE(WaitForSingleObject(second, 10), WAIT_OBJECT_0) << "the second designer ended";
        if (auto shown = plat::display::CaptureServerWindow(plat::display::FindServerWindow("TitleVexa")))
            plat::display::SaveSurfacePng(*shown, kavlo::test::ScreenshotPath("second_designer_after_a_kill"));
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(second, INFINITE), WAIT_OBJECT_0);
    }
    CloseHandle(second);
    CloseHandle(first);
}

}  // namespace
