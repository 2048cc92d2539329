// Starts the editor in this process as its program does: a fresh root, the application object,
// the command line, then start-up; afterwards the frame is closed and the exit processing runs.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <string>
#include <thread>
#include <vector>

#include <afxwin.h>

#include "kavlo/AviFixture.h"
#include "kavlo/TempRoot.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "plat/MediaGraph.h"
#include "plat/Dialogs.h"
#include "plat/Menus.h"
#include "plat/Clock.h"
#include "plat/SoundOut.h"
#include "plat/Display.h"
#include "plat/DisplayTesting.h"
#include "plat/User.h"
#include "shell/ZandorApp.h"
#include "output/FileConformer.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"

namespace app_kit {

// A click in the middle of the control, as a user's, and what it sets off.
inline void Click(CWnd& control) {
    CRect r;
    control.GetWindowRect(&r);
    plat::user::InjectClick(r.CenterPoint().x, r.CenterPoint().y);
    plat::user::PumpUntilIdle();
}

inline std::string KeyPath(const std::string& section) { return "Software\\Velmora Systems\\Kavlo 400\\" + section; }

inline void PutText(HKEY root, const std::string& key, const char* name, const std::string& text) {
    HKEY k = NULL;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &k, NULL), ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(k);
}

inline void PutDword(HKEY root, const std::string& key, const char* name, DWORD value) {
    HKEY k = NULL;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &k, NULL), ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(k);
}

// The value as text; "<none>" when it is missing.
inline std::string Text(HKEY root, const std::string& key, const char* name) {
    HKEY k = NULL;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<none>";
    char buffer[512] = {};
    DWORD size = sizeof buffer - 1, type = 0;
    LONG rc = RegQueryValueExA(k, name, NULL, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? std::string(buffer) : "<none>";
}

// A test that failed ends at once. An assertion that fails fatally (an ASSERT in a step the test
// runs at a menu's or a dialog's idle moment returns from that step and leaves the menu or dialog
// open) turns the unanswered policies to giving up: a menu or drag that nothing answers ends as a
// user giving up would, and a dialog or message box takes Escape, where they would otherwise wait
// on the presented screen for input that never comes. PumpUntil stops waiting too. The policies
// are put back when the test ends. Installed once a process, by the first AppTest.
class GiveUpOnFailure : public ::testing::EmptyTestEventListener {
public:
    static void Install() {
        static const bool installed = [] {
            ::testing::UnitTest::GetInstance()->listeners().Append(new GiveUpOnFailure);
            return true;
        }();
        (void)installed;
    }

private:
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.fatally_failed() || m_gaveUp)
            return;
        m_gaveUp = true;
        m_menus = plat::menus::UnansweredPolicy();
        m_dialogs = plat::dialogs::UnansweredPolicy();
        plat::menus::SetUnansweredPolicy(plat::menus::Unanswered::GiveUp);
        plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::Cancel);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (!m_gaveUp)
            return;
        m_gaveUp = false;
        plat::menus::SetUnansweredPolicy(m_menus);
        plat::dialogs::SetUnansweredPolicy(m_dialogs);
    }

    bool m_gaveUp = false;
    plat::menus::Unanswered m_menus = plat::menus::Unanswered::Automatic;
    plat::dialogs::Unanswered m_dialogs = plat::dialogs::Unanswered::Automatic;
};

// Runs the editor's messages until the condition holds; false at once when the test has failed
// fatally. The graph's threads work in real time behind a held clock, so each round also moves the
// clock and gives them a real millisecond; the bound only guards against a hang (a caller that
// wants its own failure message before the test program's time limit gives fewer rounds).
template <class F>
bool PumpUntil(F done, int rounds = 60000) {
    for (int i = 0; i < rounds; i++) {
        plat::user::PumpUntilIdle();
        if (done())
            return true;
        if (::testing::Test::HasFatalFailure())
            return false;
        plat::Clock::WaitForPacers();  // a paced device finishes what fell due first
        Sleep(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class AppTest : public ::testing::Test {
protected:
    AppTest() {
        GiveUpOnFailure::Install();
        plat::dialogs::ResetDialogTesting();
    }
    ~AppTest() override {
        Stop();
        plat::dialogs::ResetDialogTesting();
        plat::display::ResetScreen();
    }

    // Runs start-up with the command line; the result of InitInstance.
    BOOL Start(const std::string& commandLine = "") {
        app = std::make_unique<ZandorApp>();
        line = commandLine;
        AfxWinInit(::GetModuleHandleA(NULL), NULL, &line[0], SW_SHOWNORMAL);
        started = app->InitInstance();
        plat::user::PumpUntilIdle();
        return started;
    }

    // A private X screen of 1024 by 768 that the editor presents on; false when none can be made.
    bool OpenScreen() {
        if (!plat::display::VirtualX::Available())
            return false;
        benchScreen = std::make_unique<plat::display::VirtualX>(1024, 768);
        plat::display::Configure(1024, 768, 32);
        EXPECT_TRUE(plat::display::StartPresenting("Kavlo 400"));
        return true;
    }
    // Start-up on the held clock with a card that plays into the sink, on a private X screen of
    // 1024 by 768 when asked; false when a screen is asked for and none can be made.
    bool StartOnBench(bool onScreen) {
        if (onScreen && !OpenScreen())
            return false;
        plat::Clock::HoldRealTime(true);
        std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
        EXPECT_TRUE(Start());
        return true;
    }
    // Ends what StartOnBench began.
    void StopOnBench() {
        Stop();
        if (benchScreen)
            plat::display::StopPresenting();
        benchScreen.reset();
        plat::Clock::HoldRealTime(false);
    }
    // C:\a.avi: a hundred test pictures of the player's size, 15 a second.
    void WriteTestScene() {
        const MovieFormat& format = GetPlayer()->GetPlayerWnd()->GetMovieFormat();
        kavlo::test::AviFixtureStream video;
        video.rate = 15;
        video.format = kavlo::test::BitmapFormat(format.m_nVideoWidth, format.m_nVideoHeight, 24, BI_RGB);
        for (int i = 0; i < 100; i++)
            video.chunks.push_back(kavlo::test::TestPicture(format.m_nVideoWidth, format.m_nVideoHeight, i));
        ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/a.avi"), kavlo::test::MakeAvi({video})));
    }
    // The current movie's clips timed and shown on the time line, from 0 to end.
    static void ShowOnTimeline(int end) {
        ClipList& clips = *Movie::GetCurrentClipList();
        clips.FixTimes(NULL, 1, 0, 0);
        clips.Notify();
        MovieWnd* wnd = GetMovieWnd();
        wnd->SetViewType(2);
        wnd->UpdateView(1);
        GetTimeline()->SetTimeRange(0, end, FALSE);
        plat::user::PumpUntilIdle();
    }

    // Ends the run as the framework does: the frame goes, then the exit processing.
    void Stop() {
        if (!app)
            return;
        if (app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd())
            app->m_pMainWnd->DestroyWindow();
        plat::user::PumpUntilIdle();
        app->ExitInstance();
        app.reset();
        // The frame's end asked the thread to quit, which ends the program's message loop. This
        // process goes on to the next test, where that request would stop every pump at once.
        MSG quit;
        while (::PeekMessageA(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    template <class F>
    bool PumpUntil(F done, int rounds = 60000) {
        return app_kit::PumpUntil(done, rounds);
    }

    // The editor's own loop: keys pass the windows' pre-translation (and the frame's accelerators).
    void PumpAsTheProgram() {
        MSG m;
        while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
            if (app->PreTranslateMessage(&m))
                continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // A key pressed, with a modifier held where one is given, through the editor's loop.
    void Key(UINT vk, UINT modifier = 0) {
        if (modifier)
            plat::user::InjectKey(modifier, true);
        plat::user::InjectKeyPress(vk);
        if (modifier)
            plat::user::InjectKey(modifier, false);
        PumpAsTheProgram();
    }
    // The screen's colours over a window's client area, row by row.
    static std::vector<COLORREF> ClientPixels(CWnd* window) {
        CRect r;
        window->GetClientRect(&r);
        window->ClientToScreen(&r);
        HDC screen = ::GetDC(NULL);
        std::vector<COLORREF> out;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++)
                out.push_back(::GetPixel(screen, x, y));
        ::ReleaseDC(NULL, screen);
        return out;
    }

    // The editor's Message.log as it stands.
    std::string MessageLogText() {
        std::ifstream in(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Message.log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<plat::dialogs::RecordedDialog> Records(plat::dialogs::DialogKind kind) const {
        std::vector<plat::dialogs::RecordedDialog> out;
        for (const auto& r : plat::dialogs::RecordedDialogs())
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }

    kavlo::test::TempRoot root;
    std::unique_ptr<ZandorApp> app;
    std::unique_ptr<plat::display::VirtualX> benchScreen;
    std::string line;
    BOOL started = FALSE;
};

// The video renderer's window of the player's picture chain; null when there is none.
inline HWND PreviewVideoWindow(Player* player) {
    EFilter renderer;
    for (EFilter* source : player->GetPlayerWnd()->GetSources())
        if (source->QueryName().rfind("DibSource", 0) == 0)
            renderer = source->DownstreamFilter();
    return renderer.IsEmpty() ? NULL : plat::dshow::VideoRendererWindow(renderer.Get());
}

// The colour a window shows at the point of its client area.
inline COLORREF WindowPixel(HWND window, CPoint at) {
    HDC dc = ::GetDC(window);
    COLORREF colour = ::GetPixel(dc, at.x, at.y);
    ::ReleaseDC(window, dc);
    return colour;
}

// The loudest sample of each twentieth of a second of what wave out played (16-bit sound, the sound
// card's own aside), from its first.
inline std::vector<int> HeardPeaks() {
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    uint16_t channels = 1;
    for (const plat::PlayedSound& sound : plat::PlayedSounds()) {
        if (sound.card || sound.bitsPerSample != 16)
            continue;
        rate = sound.samplesPerSec;
        channels = sound.channels;
        const auto* s = reinterpret_cast<const int16_t*>(sound.data.data());
        samples.insert(samples.end(), s, s + sound.data.size() / 2);
    }
    std::vector<int> peaks;
    const size_t block = std::max<size_t>(size_t(rate) * channels / 20, 1);
    for (size_t at = 0; at + block <= samples.size(); at += block) {
        int peak = 0;
        for (size_t i = at; i < at + block; i++)
            peak = std::max(peak, std::abs(int(samples[i])));
        peaks.push_back(peak);
    }
    return peaks;
}

// The make-movie window with its file panel in front; none when the window is not there.
inline FileConformer* ShowFilePanel(ZandorApp& app) {
    app.SetMode(ZandorApp::modeMakeMovie);
    plat::user::PumpUntilIdle();
    MovieMakerWnd* maker = GetMovieMakerWnd();
    if (!maker)
        return nullptr;
    maker->SetConformerType(1);
    plat::user::PumpUntilIdle();
    return maker->GetFileConformer(false);
}

}  // namespace app_kit
