// Shared set-up of the control tests: a fresh root with the application's settings, resource
// libraries, fonts, palette-matched layout colours and a parent window that records what its
// children tell it, all on the held clock.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kavlo/HeldClock.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/tests/settings_kit.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/XPalette.h"
#include "shell/ZandorView.h"

namespace controls_kit {

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A top-level window at the screen's origin that keeps the messages of interest it receives.
class RecordingParent : public CWnd {
public:
    explicit RecordingParent(std::vector<UINT> recorded, CRect rect = CRect(0, 0, 400, 300),
                             DWORD style = WS_POPUP | WS_VISIBLE, const char* title = "Controls")
        : m_recorded(std::move(recorded)) {
        static CBrush panel(RGB(165, 194, 194));
        CreateEx(0, AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW), panel), title, style, rect, NULL, 0);
    }
    ~RecordingParent() override {
        if (GetSafeHwnd())
            DestroyWindow();
    }
    std::vector<Message> Got(UINT message) const {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.message == message)
                out.push_back(m);
        return out;
    }
    std::vector<Message> messages;
    // Runs for every recorded message, after it is kept.
    std::function<void(const Message&)> onMessage;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        for (UINT m : m_recorded)
            if (m == message) {
                messages.push_back({message, wParam, lParam});
                if (onMessage)
                    onMessage(messages.back());
            }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::vector<UINT> m_recorded;
};

class ControlsTest : public settings_kit::ShellTest {
protected:
    ControlsTest() {
        plat::display::Configure(1024, 768, 32);
        StartSettings();
        StartLibraries();
        palette.LoadFromResource("PALETTE");
        SetAppPalette(&palette);
        app.m_pPalette = &palette;
        fonts = std::make_unique<Fonts>(FALSE);
        app.m_pFonts = fonts.get();
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        layout->LoadColors();
        app.m_pScreenLayout = layout.get();
    }
    ~ControlsTest() override {
        app.m_pScreenLayout = NULL;
        app.m_pFonts = NULL;
        app.m_pView = NULL;
        plat::user::PumpUntilIdle();
        SetAppPalette(NULL);
        app.m_pPalette = NULL;
        plat::display::ResetScreen();
    }

    // Screen point of a window's client point.
    static CPoint OnScreen(CWnd& window, CPoint client) {
        window.ClientToScreen(&client);
        return client;
    }
    static void Press(CWnd& window, CPoint client) {
        CPoint p = OnScreen(window, client);
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::InjectMouseButton(0, true, p.x, p.y);
        plat::user::PumpUntilIdle();
    }
    static void Release(CWnd& window, CPoint client) {
        CPoint p = OnScreen(window, client);
        plat::user::InjectMouseButton(0, false, p.x, p.y);
        plat::user::PumpUntilIdle();
    }
    static void MoveTo(CWnd& window, CPoint client) {
        CPoint p = OnScreen(window, client);
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::PumpUntilIdle();
    }
    static void Click(CWnd& window, CPoint client) {
        Press(window, client);
        Release(window, client);
    }
    // The window's pixels as the screen shows them, in a PNG of the build folder's screenshots.
    static void Screenshot(CWnd& window, const std::string& name) {
        plat::user::PumpUntilIdle();
        CRect rect;
        window.GetWindowRect(&rect);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &rect);
    }
    static COLORREF ScreenPixel(CWnd& window, CPoint client) {
        CPoint p = OnScreen(window, client);
        return plat::display::Screen()->GetPixel(p.x, p.y) & 0xFFFFFF;
    }

    kavlo::test::HeldClock clock;
    XPalette palette;
    std::unique_ptr<Fonts> fonts;
    std::unique_ptr<ScreenLayout> layout;
};

}  // namespace controls_kit
