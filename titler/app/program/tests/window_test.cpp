// The title designer on a private X server, looked at as a user would: the main window with its
// bars and windows, a menu opened by a click, the toolbars' context menu and the About box; a menu
// closed with Esc leaves nothing behind, and the caption's cross then ends an edit at once.
#include "program_kit.h"

#include <functional>
#include <string>
#include <vector>

#include <afxres.h>

#include "app/PRESETS_DOC.h"
#include "app/PRESETS_VIEW.h"
#include "app/DOC_MANAGER.h"
#include "app/CHILD_FRAME.h"
#include "app/CaptionPainter.h"
#include "app/INSYNC.h"
#include "app/TARSO_DOC.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KStrings.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"
#include "plat/DisplayTesting.h"
#include "plat/User.h"

using namespace program_kit;

namespace {

class Windows : public ProgramTest {
protected:
    void SetUp() override {
        if (!plat::display::VirtualX::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        screen = std::make_unique<plat::display::VirtualX>(1024, 768);
        plat::display::Configure(1024, 768, 32);
        ASSERT_TRUE(plat::display::StartPresenting("TitleVexa"));
        ASSERT_TRUE(Start("", SW_SHOWMAXIMIZED));
    }
    void TearDown() override {
        Stop();
        screen.reset();
    }
    void Click(CPoint p, int button = 0) {
        plat::user::InjectMouseMove(p.x, p.y);
        plat::user::InjectMouseButton(button, true, p.x, p.y);
        plat::user::InjectMouseButton(button, false, p.x, p.y);
        Pump();
    }
    // The frame shows the named bitmap at the rectangle (window coordinates), pixel for pixel.
    void ExpectBitmapAt(const char* name, const CRect& at) {
        SCOPED_TRACE(name);
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(name));
        BITMAP size{};
        bitmap.GetBitmap(&size);
        ASSERT_EQ(CSize(size.bmWidth, size.bmHeight), at.Size());
        CWindowDC window(Frame());
        CDC source;
        source.CreateCompatibleDC(&window);
        CBitmap* old = source.SelectObject(&bitmap);
        int differ = 0;
        for (int y = 0; y < size.bmHeight; y++)
            for (int x = 0; x < size.bmWidth; x++)
                differ += window.GetPixel(at.left + x, at.top + y) != source.GetPixel(x, y);
        source.SelectObject(old);
        EXPECT_EQ(differ, 0);
    }
    // How many pixels of the caption (window coordinates) have the colour.
    int CaptionPixels(const CRect& caption, COLORREF colour) {
        CWindowDC window(Frame());
        int n = 0;
        for (int y = caption.top; y < caption.bottom; y++)
            for (int x = caption.left; x < caption.right; x++)
                n += window.GetPixel(x, y) == colour;
        return n;
    }
    void Shot(const char* name) {
        CRect whole;
        Frame()->GetWindowRect(&whole);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &whole)) << name;
    }
    // Runs the action; the first modal loop of the kind is photographed, and the key is pressed
    // until the loops of that kind have ended.
    bool ShotWhileModal(plat::user::ModalKind kind, const char* name, UINT key, const std::function<void()>& action) {
        bool shot = false;
        plat::user::SetModalIdleHook([&](plat::user::ModalKind now, HWND) {
            if (now != kind)
                return;
            if (!shot) {
                shot = true;
                Shot(name);
            }
            plat::user::InjectKeyPress(key);
        });
        action();
        plat::user::SetModalIdleHook(nullptr);
        return shot;
    }
    std::unique_ptr<plat::display::VirtualX> screen;
};

TEST_F(Windows, TheMainWindowItsMenusAndTheAboutBox) {
    // The user shows the presets from the View menu.
    Frame()->SendMessage(WM_COMMAND, 34006);
    Pump();
    TARSO_DOC* presets = GetDocManager()->FindDoc(6, 0);
    ASSERT_TRUE(presets->GetFrame()->IsWindowVisible());
    CRect title, shown;
    GetDocManager()->FindDoc(1, 0)->GetFrame()->GetWindowRect(&title);
    presets->GetFrame()->GetWindowRect(&shown);
    EXPECT_LT(title.right, shown.left) << "the presets stand right of the title";
    Shot("titler_main_window");

    // The File menu, by a click on its title in the menu bar; the picture is taken while it is
    // open, and Escape closes it.
    CRect window, client;
    Frame()->GetWindowRect(&window);
    Frame()->GetClientRect(&client);
    Frame()->ClientToScreen(&client);
    using plat::user::ModalKind;
    EXPECT_TRUE(ShotWhileModal(ModalKind::Menu, "titler_menu", VK_ESCAPE, [&] {
        Click(CPoint(window.left + 20, client.top - 10));
    }));

    // The toolbars' context menu, by a right click on a toolbar.
    CRect bar;
    Frame()->GetToolbar(1)->GetWindowRect(&bar);
    const CPoint onBar = bar.CenterPoint();
    EXPECT_TRUE(ShotWhileModal(ModalKind::Menu, "titler_toolbar_menu", VK_ESCAPE, [&] {
        plat::user::InjectMouseMove(onBar.x, onBar.y);
        plat::user::InjectMouseButton(1, true, onBar.x, onBar.y);
        plat::user::InjectMouseButton(1, false, onBar.x, onBar.y);
        PumpAsTheProgram();
    }));

    // The About box from the Help menu's command.
    EXPECT_TRUE(ShotWhileModal(ModalKind::Dialog, "titler_about", VK_RETURN, [&] {
        Frame()->SendMessage(WM_COMMAND, ID_APP_ABOUT);
        Pump();
    }));

    // The style window and the macro editor, brought up by the user, each at its place.
    for (int type : {3, 2}) {
        CFrameWnd* window = GetDocManager()->FindDoc(type, 0)->GetFrame();
        ShowFrame(window, TRUE);
        window->EnableWindow(TRUE);
        window->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    GetDocManager()->FindDoc(2, 0)->GetFrame()->SetWindowPos(nullptr, 190, 240, 420, 150, SWP_NOZORDER);
    KEDIT_DOC* macro = get_macro_doc(0);
    macro->AppendText("view_show program", TRUE);
    macro->AppendText("select_style_preset 3", TRUE);
    Pump();
    Shot("titler_style_and_macro");

    // Minimised and restored, the frame comes back as it was.
    Frame()->ShowWindow(SW_MINIMIZE);
    Pump();
    EXPECT_TRUE(Frame()->IsIconic());
    Frame()->ShowWindow(SW_RESTORE);
    Pump();
    EXPECT_FALSE(Frame()->IsIconic());
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_TRUE(presets->GetFrame()->IsWindowVisible());
}

// Each menu of the bar, opened by a click and closed with Esc while the editor has a title edited
// here: the menu ends with its pop-up (no hold on the mouse, no loop left), what it covered over the
// bars and windows is painted again as it was, and one click on the caption's cross cancels the edit
// (the designer steps aside, minimised).
TEST_F(Windows, AMenuClosedWithEscLeavesNothingAndOneClickOnTheCrossCancelsTheEdit) {
    CaptionPainter* painter = Frame()->GetCaptionPainter();
    ASSERT_TRUE(painter);
    HMENU bar = ::GetMenu(Frame()->GetSafeHwnd());
    std::string traced;
    set_debug_sink([&](const char* text) { traced += text; });
    int menus = 0;
    for (int position = 0; position < ::GetMenuItemCount(bar); position++) {
        if (!::GetSubMenu(bar, position))
            continue;
        char name[64] = {};
        ::GetMenuStringA(bar, position, name, sizeof name, MF_BYPOSITION);
        SCOPED_TRACE(name);
        menus++;
        // The editor's edit: the cross is live.
        GetInsync()->m_mode = vexalink::kRequestEdit;
        GetInsync()->m_state = -1;
        Frame()->SendMessage(WM_NCPAINT, 1);
        Pump();
        CRect window, accept, cancel;
        Frame()->GetWindowRect(&window);
        painter->GetButtonRects(accept, cancel);
        const CPoint cross = cancel.CenterPoint() + window.TopLeft();
        const std::vector<COLORREF> before = ScreenPixels(window);

        // The user clicks the menu's title; once the menu shows, presses Esc. Should the menu run
        // on, the user goes on to the cross from there.
        CRect title, shown;
        ASSERT_TRUE(::GetMenuItemRect(Frame()->GetSafeHwnd(), bar, position, &title));
        int idleAfterEsc = 0;
        bool crossClicked = false;
        plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
            if (kind != plat::user::ModalKind::Menu)
                return;
            if (shown.IsRectEmpty()) {
                ::GetWindowRect(::FindWindowA("#32768", nullptr), &shown);
                plat::user::InjectKeyPress(VK_ESCAPE);
            } else if (idleAfterEsc++ == 0) {
                crossClicked = true;
                plat::user::InjectClick(cross.x, cross.y);
            } else {
                plat::user::InjectKeyPress(VK_ESCAPE);
            }
        });
        plat::user::InjectClick(title.CenterPoint().x, title.CenterPoint().y);
        PumpAsTheProgram();
        plat::user::SetModalIdleHook(nullptr);
        ASSERT_FALSE(shown.IsRectEmpty()) << "the menu did not open";
        EXPECT_EQ(idleAfterEsc, 0) << "the menu ran on after Esc";
        if (!crossClicked) {
            EXPECT_EQ(::GetCapture(), nullptr);
            EXPECT_EQ(plat::user::ModalDepth(), 0);
            const std::vector<COLORREF> after = ScreenPixels(window);
            int left = 0;
            for (int y = shown.top; y < shown.bottom; y++)
                for (int x = shown.left; x < shown.right; x++)
                    if (window.PtInRect(CPoint(x, y))) {
                        const size_t at = static_cast<size_t>(y - window.top) * window.Width() + (x - window.left);
                        left += after[at] != before[at];
                    }
            EXPECT_EQ(left, 0) << "pixels of the closed menu left over what it covered";
            if (position == 0)
                Shot("titler_menu_closed_with_esc");
            plat::user::InjectClick(cross.x, cross.y);
            PumpAsTheProgram();
        }
        // Cancelled, the designer steps aside for the editor.
        EXPECT_FALSE(GetInsync()->IsEditLinked()) << "one click on the cross did not cancel the edit";
        EXPECT_TRUE(Frame()->IsIconic());
        GetInsync()->m_mode = 0;
        GetInsync()->m_state = 0;
        Frame()->ShowWindow(SW_RESTORE);
        Pump();
    }
    set_debug_sink(nullptr);
    EXPECT_GE(menus, 4);
    EXPECT_EQ(traced, "") << "the designer's trace reports";
}

TEST_F(Windows, TheCaptionIsPaintedFromBitmapsOnceThePaletteExists) {
    // The program title's view has made the program's palette: the caption is painted without help.
    EXPECT_TRUE(CaptionPainter::IsPaletteReady());
    // A text equal to the program's upper-case name becomes the application's title.
    Frame()->SetWindowText("TITLEVEXA");
    CString text;
    Frame()->GetWindowText(text);
    EXPECT_EQ(text, "TitleVexa");
    // While the editor has a title edited here, the accept and cancel buttons are live.
    GetInsync()->m_mode = 3;
    GetInsync()->m_state = -1;
    Frame()->SetWindowText("TitleVexa - Untitled");
    Frame()->SendMessage(WM_NCPAINT, 1);
    Pump();
    Shot("titler_caption");
    CaptionPainter* painter = Frame()->GetCaptionPainter();
    ASSERT_TRUE(painter);
    CRect accept, cancel;
    painter->GetButtonRects(accept, cancel);
    // The two buttons are their bitmaps: live while the edit is linked, greyed after.
    ExpectBitmapAt("DIALOG_ACCEPT_U", accept);
    ExpectBitmapAt("DIALOG_CANCEL_U", cancel);
    // The caption's ground at both ends is the active caption bitmap's edge, unstretched across.
    const CRect caption = painter->GetCaptionRect();
    CBitmap ground;
    ASSERT_TRUE(ground.LoadBitmap(216));
    BITMAP size{};
    ground.GetBitmap(&size);
    if (size.bmHeight == caption.Height()) {
        CWindowDC window(Frame());
        CDC source;
        source.CreateCompatibleDC(&window);
        CBitmap* old = source.SelectObject(&ground);
        for (int y = 0; y < caption.Height(); y++)
            for (int x : {0, 1}) {
                EXPECT_EQ(window.GetPixel(caption.left + x, caption.top + y), source.GetPixel(x, y)) << x << "," << y;
                EXPECT_EQ(window.GetPixel(caption.right - 1 - x, caption.top + y), source.GetPixel(size.bmWidth - 1 - x, y))
                    << x << "," << y;
            }
        source.SelectObject(old);
    } else {
        ADD_FAILURE() << "the caption bitmap is " << size.bmHeight << " high, the caption " << caption.Height();
    }
    // The program's name in white, the title's in yellow.
    EXPECT_GT(CaptionPixels(caption, RGB(255, 255, 255)), 20);
    EXPECT_GT(CaptionPixels(caption, RGB(255, 255, 0)), 20);
    GetInsync()->m_mode = 0;
    GetInsync()->m_state = 0;
    Frame()->SendMessage(WM_NCPAINT, 1);
    Pump();
    ExpectBitmapAt("DIALOG_ACCEPT_X", accept);
    ExpectBitmapAt("DIALOG_CANCEL_X", cancel);
}

// Activation paints the caption's own bitmaps: a frame that keeps its caption active (the
// framework's stay-active flag) shows the active one while it loses activation; a new text keeps
// the frame shown.
TEST_F(Windows, TheCaptionFollowsActivationUnlessTheFrameStaysActive) {
    ASSERT_TRUE(CaptionPainter::IsPaletteReady());
    CaptionPainter* painter = Frame()->GetCaptionPainter();
    ASSERT_TRUE(painter);
    const CRect caption = painter->GetCaptionRect();
    // The caption's left edge, a few pixels in, against the same place of each bitmap.
    const auto edgeOf = [&](UINT id) {
        CBitmap bitmap;
        EXPECT_TRUE(bitmap.LoadBitmap(id));
        CWindowDC window(Frame());
        CDC source;
        source.CreateCompatibleDC(&window);
        CBitmap* old = source.SelectObject(&bitmap);
        const COLORREF c = source.GetPixel(1, caption.Height() / 2);
        source.SelectObject(old);
        return c;
    };
    const COLORREF active = edgeOf(216), inactive = edgeOf(215);
    ASSERT_NE(active, inactive);
    const auto shown = [&] {
        CWindowDC window(Frame());
        return window.GetPixel(caption.left + 1, caption.top + caption.Height() / 2);
    };
    Frame()->SendMessage(WM_NCACTIVATE, TRUE);
    Pump();
    EXPECT_EQ(shown(), active);
    Frame()->SendMessage(WM_NCACTIVATE, FALSE);
    Pump();
    EXPECT_EQ(shown(), inactive);
    Frame()->SendMessage(WM_NCACTIVATE, TRUE);
    Frame()->m_nFlags |= WF_STAYACTIVE;
    Frame()->SendMessage(WM_NCACTIVATE, FALSE);
    Pump();
    EXPECT_EQ(shown(), active) << "a frame that stays active keeps the active caption";
    Frame()->m_nFlags &= ~WF_STAYACTIVE;
    Frame()->SetWindowText("TitleVexa - Another");
    Pump();
    EXPECT_TRUE(Frame()->GetStyle() & WS_VISIBLE);
    CString text;
    Frame()->GetWindowText(text);
    EXPECT_EQ(text, "TitleVexa - Another");
    Shot("titler_caption_text_changed");
}

// The frame's procedure under the caption painter: after each default handling of a new text, an
// activation or a non-client paint it counts the times the caption was left in the platform's own
// caption colours, which is the platform's caption showing through for a moment.
struct CaptionWatch {
    static inline WNDPROC below = nullptr;
    static inline CRect caption;
    static inline COLORREF marks[2] = {};
    static inline int platformCaptions = 0;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        const LRESULT result = ::CallWindowProcA(below, hwnd, message, wParam, lParam);
        if (message == WM_SETTEXT || message == WM_NCACTIVATE || message == WM_NCPAINT) {
            HDC dc = ::GetWindowDC(hwnd);
            int marked = 0;
            for (int y = caption.top; y < caption.bottom; y++)
                for (int x = caption.left; x < caption.right; x++) {
                    const COLORREF c = ::GetPixel(dc, x, y);
                    marked += c == marks[0] || c == marks[1];
                }
            ::ReleaseDC(hwnd, dc);
            if (marked > caption.Width() * caption.Height() / 2)
                platformCaptions++;
        }
        return result;
    }
};

TEST_F(Windows, ThePlatformsCaptionNeverShowsUnderThePaintedOne) {
    ASSERT_TRUE(CaptionPainter::IsPaletteReady());
    CaptionPainter* painter = Frame()->GetCaptionPainter();
    ASSERT_TRUE(painter);
    const HWND hwnd = Frame()->m_hWnd;
    // The platform's caption colours, marked so that nothing else has them.
    const INT elements[2] = {COLOR_ACTIVECAPTION, COLOR_INACTIVECAPTION};
    const COLORREF marks[2] = {RGB(1, 254, 3), RGB(3, 254, 1)};
    ASSERT_TRUE(::SetSysColors(2, elements, marks));
    CaptionWatch::marks[0] = marks[0];
    CaptionWatch::marks[1] = marks[1];
    CaptionWatch::caption = painter->GetCaptionRect();
    CaptionWatch::platformCaptions = 0;
    // The watch goes under the painter, which alone hooks the frame.
    painter->HookWindow(nullptr);
    ASSERT_EQ(GetHookMap().Lookup(hwnd), nullptr);
    CaptionWatch::below = reinterpret_cast<WNDPROC>(
        ::SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CaptionWatch::Proc)));
    painter->HookWindow(Frame());
    Frame()->SendMessage(WM_NCPAINT, 1);
    Pump();

    Frame()->SetWindowText("TitleVexa - Flash");
    Frame()->SendMessage(WM_NCACTIVATE, FALSE);
    Frame()->SendMessage(WM_NCACTIVATE, TRUE);
    Frame()->SendMessage(WM_NCPAINT, 1);
    Pump();
    EXPECT_EQ(CaptionWatch::platformCaptions, 0);
    EXPECT_EQ(CaptionWatch::caption, painter->GetCaptionRect());
    Shot("titler_caption_watched");

    // Without the painter the watch does see the platform's caption.
    painter->HookWindow(nullptr);
    Frame()->SetWindowText("TitleVexa - Plain");
    EXPECT_GT(CaptionWatch::platformCaptions, 0);
    ::SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(CaptionWatch::below));
    painter->HookWindow(Frame());
    plat::user::ResetSystemSettings();
    Frame()->SendMessage(WM_NCPAINT, 1);
    Pump();
}

// A preset button's menu names the key that applies the preset (seen on its screenshot; the text
// itself is the presets document's, tested there).
TEST_F(Windows, APresetButtonsMenuOnScreen) {
    Frame()->SendMessage(WM_COMMAND, 34006);
    Pump();
    auto* view = dynamic_cast<PRESETS_VIEW*>(GetPresetsDoc(0)->GetView());
    ASSERT_TRUE(view);
    CRect button;
    view->m_buttons[0].GetWindowRect(&button);
    const CPoint at = button.CenterPoint();
    // The menu reaches past the frame: the shot takes the screen around the button.
    bool shot = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind != plat::user::ModalKind::Menu)
            return;
        if (!shot) {
            shot = true;
            RECT around{button.left - 40, button.top - 20, button.right + 300, button.bottom + 120};
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_preset_menu"), &around));
        }
        plat::user::InjectKeyPress(VK_ESCAPE);
    });
    plat::user::InjectMouseMove(at.x, at.y);
    plat::user::InjectMouseButton(1, true, at.x, at.y);
    plat::user::InjectMouseButton(1, false, at.x, at.y);
    PumpAsTheProgram();
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_TRUE(shot);
}

}  // namespace
