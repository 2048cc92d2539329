// Start-up headless: each gate ends as it must, a normal start opens the frame on an empty movie,
// and the exit processing puts back what start-up changed; the AutoPlay command also after a start
// that a gate ended.
#include <atomic>
#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "app_kit.h"
#include "model/Movie.h"
#include "shell/Settings.h"
#include "shell/ZandorFrame.h"
#include "shell/ZandorView.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

const char* const kAutoCd = "SOFTWARE\\Classes\\AudioCD\\shell\\play\\command";

class StartupTest : public AppTest {
protected:
    // What a run that never reached its exit leaves: the play command parked in "save".
    void LeaveAutoPlayAsACrashedRunDoes() {
        PutText(HKEY_LOCAL_MACHINE, kAutoCd, NULL, "");
        PutText(HKEY_LOCAL_MACHINE, kAutoCd, "save", "cdplayer.exe /play");
    }
    // Whatever ended the start, its exit gives the play command back.
    void ExpectAutoPlayRestored() {
        EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, NULL), "cdplayer.exe /play");
        EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, "save"), "<none>");
    }
    std::string Log() const {
        std::ifstream file(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Message.log"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TEST_F(StartupTest, ANormalStartOpensTheFrameOnAnEmptyMovieAndExitPutsBackAutoPlay) {
    PutText(HKEY_LOCAL_MACHINE, kAutoCd, NULL, "cdplayer.exe /play");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(app->IsStartingUp());
    CFrameWnd* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    CString caption;
    frame->GetWindowText(caption);
    EXPECT_EQ(caption, "Kavlo 400 - Movie");
    ASSERT_NE(Movie::GetCurrent(), nullptr);
    EXPECT_EQ(Movie::GetCurrentClipList()->GetCount(), 0);
    EXPECT_EQ(app->GetMode(), ZandorApp::modeEdit);
    EXPECT_EQ(app->m_pSplash, nullptr);
    EXPECT_TRUE(dialogs::RecordedDialogs().empty());
    // The log has its header; the play command is parked while the editor runs.
    EXPECT_EQ(Log().rfind("Kavlo400 Debug Message Log, created ", 0), 0u) << Log();
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, NULL), "");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, "save"), "cdplayer.exe /play");

    Stop();
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, NULL), "cdplayer.exe /play");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, "save"), "<none>");
    EXPECT_EQ(GetSettings(), nullptr);
}

// On the held clock, with the editor presented: the splash is gone by the time start-up hands the
// main window over, with nothing left for the clock to run out (a timer on the held clock would
// never end it), and the user's first click on the main window, through the display server, is
// taken.
TEST_F(StartupTest, TheSplashIsGoneWhenTheWindowIsReadyAndTheFirstClickIsTaken) {
    if (!StartOnBench(true))
        GTEST_SKIP() << "Xvfb is not installed";
    EXPECT_EQ(app->m_pSplash, nullptr);
    CWnd* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    // No top-level window but the frame shows.
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
        EXPECT_TRUE(w == frame->GetSafeHwnd() || !::IsWindowVisible(w)) << w;

    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    ASSERT_EQ(wnd->GetViewType(), 1);
    CRect button;
    wnd->GetTitleBar()->GetDlgItem(MovieTitleBar::idTimeline)->GetWindowRect(&button);
    const CPoint at = button.CenterPoint();
    ASSERT_TRUE(plat::display::SendServerMouseMove(at.x, at.y));
    ASSERT_TRUE(plat::display::SendServerMouseButton(0, true, at.x, at.y));
    ASSERT_TRUE(plat::display::SendServerMouseButton(0, false, at.x, at.y));
    EXPECT_TRUE(PumpUntil([&] { return wnd->GetViewType() == 2; })) << "the click was lost";
    StopOnBench();
}

// The user chose Deutsch in Setup, Language, and starts the editor again: only the English texts
// are installed, and the editor opens on them instead of failing to make its window.
TEST_F(StartupTest, ALanguageWhoseTextsAreNotInstalledStartsInEnglish) {
    PutText(HKEY_LOCAL_MACHINE, KeyPath("Install"), "Language", "DE");
    ASSERT_TRUE(Start());
    CFrameWnd* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    CString caption;
    frame->GetWindowText(caption);
    EXPECT_EQ(caption, "Kavlo 400 - Movie");
    ASSERT_NE(Movie::GetCurrent(), nullptr);
    EXPECT_TRUE(dialogs::RecordedDialogs().empty());
    Stop();
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, KeyPath("Install"), "Language"), "DE");
}

TEST_F(StartupTest, AFourBitDisplayEndsStartUpBeforeAnythingIsMade) {
    LeaveAutoPlayAsACrashedRunDoes();
    plat::display::Configure(1024, 768, 4);
    EXPECT_FALSE(Start());
    auto boxes = Records(dialogs::DialogKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(app->m_pSettings, nullptr);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    Stop();
    ExpectAutoPlayRestored();
}

// Started as an embedded server the editor registers its class factories and makes no frame; it
// leaves AutoPlay alone until its exit, which puts the command back.
TEST_F(StartupTest, AnEmbeddedStartLeavesAutoPlayToItsExit) {
    LeaveAutoPlayAsACrashedRunDoes();
    EXPECT_TRUE(Start("/Embedding"));
    EXPECT_TRUE(app->IsStartingUp());
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, NULL), "");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, "save"), "cdplayer.exe /play");
    Stop();
    ExpectAutoPlayRestored();
    // The switch took the user's control of the program away for the process; the next test's
    // editor is the user's again.
    AfxOleSetUserCtrl(TRUE);
}

// Each case starts once in its own process: a start-up runs once per program.
struct InstallCase {
    const char* update;
    const char* status;
    int answer;  // the answer to the status question; 0 none asked
    bool starts;
    bool crashed;  // AutoPlay as a run that never exited left it, else as it is normally
};

void PrintTo(const InstallCase& c, std::ostream* os) {
    *os << c.update << " " << c.status << (c.crashed ? " after a crash" : "");
}

class InstallGateTest : public StartupTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallGateTest, EndsAsTheStateSays) {
    const InstallCase& c = GetParam();
    if (c.crashed)
        LeaveAutoPlayAsACrashedRunDoes();
    else
        PutText(HKEY_LOCAL_MACHINE, kAutoCd, NULL, "cdplayer.exe /play");
    PutText(HKEY_LOCAL_MACHINE, KeyPath("Install"), "Update Version", c.update);
    PutText(HKEY_LOCAL_MACHINE, KeyPath("Install"), "Status", c.status);
    if (c.answer)
        dialogs::PushButton(dialogs::DialogKind::MessageBox, c.answer);
    EXPECT_EQ(Start(), c.starts);
    EXPECT_EQ(Records(dialogs::DialogKind::MessageBox).size(), c.starts && !c.answer ? 0u : 1u);
    EXPECT_EQ(app->m_pMainWnd != nullptr, c.starts);
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
    // An empty command found at the start is left alone until the exit.
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, NULL), c.crashed || c.starts ? "" : "cdplayer.exe /play");
    Stop();
    ExpectAutoPlayRestored();
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallGateTest,
                         ::testing::Values(InstallCase{"99", "Completed", 0, false, true},
                                           InstallCase{"100", "Completed", 0, true, false},
                                           // The comparison is exact.
                                           InstallCase{"100", "completed", IDOK, true, true},
                                           InstallCase{"100", "Copying", IDCANCEL, false, true},
                                           InstallCase{"100", "Copying", IDCANCEL, false, false}));

struct ScreenCase {
    int width, height, bits;
    const char* warning;  // the warning's caption; null when none is shown
    int answer;
    bool starts;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.width << "x" << c.height << "x" << c.bits; }

class ScreenGateTest : public StartupTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenGateTest, WarnsAndGoesOnOnlyWithOk) {
    const ScreenCase& c = GetParam();
    LeaveAutoPlayAsACrashedRunDoes();
    plat::display::Configure(c.width, c.height, c.bits);
    if (c.answer)
        dialogs::PushButton(dialogs::DialogKind::Dialog, c.answer);
    EXPECT_EQ(Start(), c.starts);
    auto shown = Records(dialogs::DialogKind::Dialog);
    if (c.warning) {
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].caption, c.warning);
    } else {
        EXPECT_TRUE(shown.empty());
    }
    Stop();
    ExpectAutoPlayRestored();
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenGateTest,
                         ::testing::Values(ScreenCase{800, 599, 32, "Screen Resolution", IDCANCEL, false},
                                           ScreenCase{800, 599, 32, "Screen Resolution", IDOK, true},
                                           ScreenCase{1024, 768, 8, "Colors", IDCANCEL, false},
                                           ScreenCase{1024, 768, 8, "Colors", IDOK, true},
                                           ScreenCase{800, 600, 32, nullptr, 0, true}));

TEST_F(StartupTest, ASecondInstanceHandsItsFileToTheFirst) {
    ASSERT_TRUE(Start());
    // A saved movie for the second instance to pass on.
    ASSERT_TRUE(Movie::GetCurrent()->SaveToFile("C:\\handed.zdr"));
    HWND frame = app->m_pMainWnd->GetSafeHwnd();
    ::ShowWindow(frame, SW_MINIMIZE);
    plat::user::PumpUntilIdle();

    app->m_lpCmdLine = const_cast<char*>("C:\\handed.zdr");
    EXPECT_EQ(ActivateRunningInstance(), 0);
    plat::user::PumpUntilIdle();
    EXPECT_FALSE(::IsIconic(frame));
    EXPECT_EQ(Movie::GetCurrent()->GetPathName(), "C:\\handed.zdr");

    // Without a file the first editor only comes to the front.
    app->m_lpCmdLine = const_cast<char*>("");
    EXPECT_EQ(ActivateRunningInstance(), 0);
}

// Whether an editor is starting or closing, as another program sees it.
bool EditorClosing() {
    int closing = 0;
    std::thread other([&] { closing = !WaitForClosingEditor(0); });
    other.join();
    return closing;
}

// A start that finds no editor goes on, and holds the root's editor mark until its frame exists.
TEST_F(StartupTest, NoRunningEditorLetsStartUpGoOn) {
    EXPECT_EQ(ActivateRunningInstance(), 1);
    EXPECT_TRUE(EditorClosing());
    EndStartingMark();
    EXPECT_FALSE(EditorClosing());
    // A whole start lets go of it once its frame is there.
    ASSERT_TRUE(Start());
    EXPECT_FALSE(EditorClosing());
}

// Exit clicked: from the accepted close until the end of the exit processing the editor is
// closing, though its frame is gone before that.
TEST_F(StartupTest, AnAcceptedCloseMarksTheEditorClosingUntilItsExitProcessingEnds) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(EditorClosing());
    app->m_pMainWnd->SendMessage(WM_CLOSE);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(::FindWindowA(ZandorApp::GetWindowClassName(), NULL), nullptr);
    EXPECT_TRUE(EditorClosing());
    Stop();
    EXPECT_FALSE(EditorClosing());
}

// A start while another editor closes (Exit clicked, its window still there while it ends) waits
// for that editor to end and then starts with its own window; it never hands over to the editor
// that is going and ends with nothing on the screen.
TEST_F(StartupTest, AStartWhileAnEditorClosesWaitsForItToEndAndThenStarts) {
    std::atomic<bool> closing{false}, gone{false};
    std::thread other([&] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = ZandorApp::GetWindowClassName();
        ::RegisterClassA(&wc);
        HWND frame = ::CreateWindowExA(0, wc.lpszClassName, "Kavlo 400", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                       640, 480, NULL, NULL, NULL, NULL);
        MarkEditorClosing();
        closing = true;
        // Its exit processing, slow on a busy machine; the window goes with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::DestroyWindow(frame);
        ::UnregisterClassA(wc.lpszClassName, NULL);
        gone = true;
        EndClosingMark();
    });
    while (!closing)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(Start());
    EXPECT_TRUE(gone);
    ASSERT_NE(app->m_pMainWnd, nullptr);
    EXPECT_TRUE(app->m_pMainWnd->IsWindowVisible());
    other.join();
}

// Two editors started together in one machine root end as one: the second waits while the first
// starts (it holds the root's editor mark until its frame exists), then finds the first's frame and
// hands over to it, leaving what the first changed alone (the AutoPlay command it cleared stays
// cleared). Before, both ran, on the same hardware and settings.
TEST_F(StartupTest, TwoEditorsStartedTogetherEndAsOne) {
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    std::string program(self, size_t(length));
    program = program.substr(0, program.rfind('/') + 1) + "Kavlo400";
    ASSERT_EQ(::access(program.c_str(), X_OK), 0) << program;
    ASSERT_EQ(::symlink(program.c_str(), root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Kavlo400.exe").c_str()), 0);
    PutText(HKEY_LOCAL_MACHINE, kAutoCd, NULL, "cdplayer.exe /play");
    const char* headless = std::getenv("KAVLO_HEADLESS");
    const std::string wasHeadless = headless ? headless : "";
    ::setenv("KAVLO_HEADLESS", "1", 1);
    const char* path = "C:\\PROGRAM FILES\\KAVLO 400\\Kavlo400.exe";
    HANDLE editors[2] = {};
    // Whatever the test found, no editor outlives it.
    struct Reaper {
        HANDLE* editors;
        ~Reaper() {
            for (int i = 0; i < 2; i++)
                if (editors[i]) {
                    if (::WaitForSingleObject(editors[i], 0) == WAIT_TIMEOUT)
                        ::TerminateProcess(editors[i], 1);
                    ::CloseHandle(editors[i]);
                }
        }
    } reaper{editors};
    for (HANDLE& editor : editors) {
        std::string commandLine = std::string("\"") + path + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(::CreateProcessA(path, commandLine.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started));
        ::CloseHandle(started.hThread);
        editor = started.hProcess;
    }
    if (headless)
        ::setenv("KAVLO_HEADLESS", wasHeadless.c_str(), 1);
    else
        ::unsetenv("KAVLO_HEADLESS");
    // One ends, having handed over; the bound only ends a hang.
    const DWORD ended = ::WaitForMultipleObjects(2, editors, FALSE, 120000);
    ASSERT_TRUE(ended == WAIT_OBJECT_0 || ended == WAIT_OBJECT_0 + 1) << ended;
    HANDLE gone = editors[ended - WAIT_OBJECT_0], running = editors[1 - (ended - WAIT_OBJECT_0)];
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(gone, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(::WaitForSingleObject(running, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "both editors ended";
    HWND frame = ::FindWindowA(ZandorApp::GetWindowClassName(), NULL);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, NULL), "");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, "save"), "cdplayer.exe /play");
    // The one left is the editor: closed, it puts back what it changed.
    ::PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(running, 120000), static_cast<DWORD>(WAIT_OBJECT_0));
    ::GetExitCodeProcess(running, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kAutoCd, NULL), "cdplayer.exe /play");
}

}  // namespace
