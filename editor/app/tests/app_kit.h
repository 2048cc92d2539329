// Starts the editor in this process as its program does: a fresh root, the application object,
// the command line, then start-up; afterwards the frame is closed and the exit processing runs.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <thread>
#include <vector>

#include <afxwin.h>

#include "kavlo/TempRoot.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "plat/MediaGraph.h"
#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/ZandorApp.h"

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

class AppTest : public ::testing::Test {
protected:
    AppTest() { plat::dialogs::ResetDialogTesting(); }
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

    // Runs the editor's messages until the condition holds. On the held clock each round moves
    // it on; the graph's threads work in real time behind the clock, so each round also gives them
    // a real millisecond. The bound only guards against a hang.
    template <class F>
    bool PumpUntil(F done) {
        for (int i = 0; i < 60000; i++) {
            plat::user::PumpUntilIdle();
            if (done())
                return true;
            Sleep(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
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
    std::string line;
    BOOL started = FALSE;
};

// Runs the editor's messages until the condition holds. The graph's threads work in real time
// behind a held clock, so each round also moves the clock and gives them a real millisecond; the
// bound only guards against a hang.
template <class F>
bool PumpUntil(F done) {
    for (int i = 0; i < 60000; i++) {
        plat::user::PumpUntilIdle();
        if (done())
            return true;
        Sleep(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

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

}  // namespace app_kit
