// Message hooks: the chain on one window, unhooking in any order, and a window destroyed under its
// hooks; the caption painter's cancel button on a hooked window.
#include <string>
#include <vector>

#include "controls_kit.h"
#include "shell/CaptionPainter.h"
#include "shell/MsgHook.h"

using namespace controls_kit;

namespace {

// A private message that DefWindowProc ignores, so only the hooks and PlainProc leave a mark for
// it.
const UINT kProbe = WM_USER + 77;

// Writes its name into a shared trail for the probe message, then hands it on.
class TrailHook : public CMsgHook {
public:
    // The trail is held by reference and belongs to the fixture, so it outlives the hooks made in
    // a test body.
    TrailHook(std::string name, std::vector<std::string>& trail) : m_name(std::move(name)), m_trail(trail) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kProbe)
            m_trail.push_back(m_name);
        // Without this call neither the older hooks nor the window would get the message, and the
        // trail would end here.
        return CMsgHook::WindowProc(message, wParam, lParam);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_trail;
};

// A window procedure is a plain function without an object, so it reaches the running test's
// vectors through these pointers. They are null when no test wants the marks.
std::vector<std::string>* g_trail = nullptr;
std::vector<UINT>* g_ncdestroy = nullptr;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbe && g_trail)
        g_trail->push_back("window");
    // Stores 1 when the window has its own procedure again and 0 when it is still subclassed.
    if (message == WM_NCDESTROY && g_ncdestroy)
        // The window's own procedure is back in place when its last message comes.
        g_ncdestroy->push_back(GetWindowLongA(window, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&PlainProc));
    return DefWindowProcA(window, message, wParam, lParam);
}

class HookTest : public ControlsTest {
protected:
    HookTest() {
        g_trail = &trail;
        WNDCLASSA cls = {};
        cls.lpfnWndProc = PlainProc;
        cls.hInstance = AfxGetInstanceHandle();
        cls.lpszClassName = "HookTestWindow";
        // The result is not checked: when an earlier test has registered the class, that
        // registration has the same name and procedure and serves as well.
        RegisterClassA(&cls);
        window = CreateWindowA("HookTestWindow", "hooked", WS_POPUP, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
        // Attach only ties the handle to wnd, which the hooks take as their target; the window
        // itself was made by the fixture and is destroyed by it.
        wnd.Attach(window);
    }
    ~HookTest() override {
        // Detached before wnd is destroyed, because a CWnd that still holds a handle destroys that
        // window. A test may have detached and destroyed the window already, hence both
        // conditions.
        if (wnd.m_hWnd)
            wnd.Detach();
        if (IsWindow(window))
            DestroyWindow(window);
        g_trail = nullptr;
        g_ncdestroy = nullptr;
    }
    // SendMessage returns only after the whole chain has run, so the trail is complete here. It is
    // emptied first, which makes each result stand for a single probe.
    std::vector<std::string> Probe() {
        trail.clear();
        SendMessageA(window, kProbe, 0, 0);
        return trail;
    }
    LONG_PTR Procedure() const { return GetWindowLongA(window, GWL_WNDPROC); }

    std::vector<std::string> trail;
    HWND window = NULL;
    CWnd wnd;
};

using Trail = std::vector<std::string>;

// The window is subclassed once, whatever the number of hooks: the first hook puts
// HookedWindowProc in place, the map leads to the newest hook, and each hook passes on to the next
// older one. Only the removal of the last hook restores the procedure.
TEST_F(HookTest, TheNewestHookSeesEachMessageFirst) {
    // Read before any hook, as the value that must return once all are gone.
    LONG_PTR own = Procedure();
    TrailHook older("older", trail), newer("newer", trail);
    older.HookWindow(&wnd);
    EXPECT_EQ(Procedure(), reinterpret_cast<LONG_PTR>(&HookedWindowProc));
    newer.HookWindow(&wnd);
    EXPECT_EQ(GetHookMap().Lookup(window), &newer);
    EXPECT_EQ(Probe(), (Trail{"newer", "older", "window"}));

    // Removing the older keeps the window subclassed for the newer.
    older.HookWindow(NULL);
    EXPECT_FALSE(older.IsHooked());
    EXPECT_EQ(Procedure(), reinterpret_cast<LONG_PTR>(&HookedWindowProc));
    EXPECT_EQ(Probe(), (Trail{"newer", "window"}));
    newer.HookWindow(NULL);
    EXPECT_EQ(Procedure(), own);
    EXPECT_EQ(GetHookMap().Lookup(window), nullptr);
    EXPECT_EQ(Probe(), (Trail{"window"}));

    // Removing the newer first makes the older first; both gone gives the window its procedure.
    older.HookWindow(&wnd);
    newer.HookWindow(&wnd);
    newer.HookWindow(NULL);
    EXPECT_EQ(GetHookMap().Lookup(window), &older);
    EXPECT_EQ(Probe(), (Trail{"older", "window"}));
    older.HookWindow(NULL);
    EXPECT_EQ(Procedure(), own);
    // A hook on no window takes nothing off.
    older.HookWindow(NULL);
    EXPECT_EQ(Procedure(), own);
}

TEST_F(HookTest, AMiddleHookLeavesTheChainIntact) {
    TrailHook a("a", trail), b("b", trail), c("c", trail);
    a.HookWindow(&wnd);
    b.HookWindow(&wnd);
    c.HookWindow(&wnd);
    // The chain is c, b, a; with b removed, c has to hand messages straight to a, or the probe
    // would lose "a".
    b.HookWindow(NULL);
    EXPECT_EQ(Probe(), (Trail{"c", "a", "window"}));
    // The hooks are local and the window lives on until the fixture's destructor, so they come off
    // before they go out of scope.
    c.HookWindow(NULL);
    a.HookWindow(NULL);
}

TEST_F(HookTest, ADestroyedWindowIsUnhookedBeforeItsLastMessage) {
    std::vector<UINT> procedureBack;
    // The vector is local to this test; the window is destroyed within the test, so its last
    // message cannot arrive after the vector is gone.
    g_ncdestroy = &procedureBack;
    TrailHook older("older", trail), newer("newer", trail);
    older.HookWindow(&wnd);
    newer.HookWindow(&wnd);
    // Lets go of the handle first, so wnd does not keep one to a destroyed window and the fixture
    // has nothing left to detach.
    wnd.Detach();
    DestroyWindow(window);
    ASSERT_EQ(procedureBack.size(), 1u);
    EXPECT_EQ(procedureBack[0], 1u);
    EXPECT_FALSE(older.IsHooked());
    EXPECT_FALSE(newer.IsHooked());
    EXPECT_EQ(GetHookMap().Lookup(window), nullptr);
    // Inert now: unhooking or destroying them touches nothing.
    newer.HookWindow(NULL);
}

TEST_F(HookTest, DefaultForwardsTheMessageBeingHandled) {
    // A hook that answers through Default for a nested message of its own sees its own message.
    struct Nesting : CMsgHook {
        std::vector<UINT> seen;
        // For the probe the order is: send WM_USER + 78, which enters this method again and is
        // noted first, then note the probe, then call Default.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == kProbe) {
                ::SendMessageA(m_hWndHooked, WM_USER + 78, 0, 0);
                seen.push_back(message);
                return Default();
            }
            if (message == WM_USER + 78)
                seen.push_back(message);
            return CMsgHook::WindowProc(message, wParam, lParam);
        }
    } hook;
    hook.HookWindow(&wnd);
    // Default takes no arguments and so relies on the message being remembered. If the nested
    // message had replaced it, Default would forward WM_USER + 78 and the window would not note
    // the probe.
    EXPECT_EQ(Probe(), (Trail{"window"}));
    EXPECT_EQ(hook.seen, (std::vector<UINT>{WM_USER + 78, kProbe}));
    hook.HookWindow(NULL);
}

// ---- the caption painter on a hooked dialog window ----

class CaptionTest : public ControlsTest {
protected:
    // Runs before the members are destroyed, so the painter leaves the frame while both still
    // exist.
    ~CaptionTest() override { painter.HookWindow(NULL); }
    // Hooked, active and painted, so that the caption's size is known.
    void HookAndPaint() {
        painter.HookWindow(&frame);
        // The activation comes before the redraw, so the caption is painted in its active state;
        // RDW_FRAME is what makes the redraw include the caption.
        frame.SendMessage(WM_NCACTIVATE, TRUE);
        frame.RedrawWindow(NULL, NULL, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        plat::user::PumpUntilIdle();
    }
    // Screen point of the painter's cancel button centre.
    CPoint CancelCentre() {
        // The button's rectangle counts from the window's corner, so with the frame at 40, 40 it
        // moves by 40 each way. It needs HookAndPaint first.
        CRect window;
        frame.GetWindowRect(&window);
        CRect button = painter.GetCancelButtonRect();
        button.OffsetRect(window.TopLeft());
        return button.CenterPoint();
    }

    // Only the listed message is kept, so Got(WM_CAPTION_CANCEL) counts the painter's cancel
    // messages.
    RecordingParent frame{{WM_CAPTION_CANCEL}, CRect(40, 40, 360, 220),
                          WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_SYSMENU, "Movie settings"};
    CaptionPainter painter;
};

TEST_F(CaptionTest, TheCancelButtonSendsItsMessageOnceWhenReleasedOverIt) {
    EXPECT_TRUE(painter.Install(&frame));
    EXPECT_FALSE(painter.IsHooked());  // dialogs keep the platform's caption
    HookAndPaint();
    ASSERT_FALSE(painter.GetSurface().IsEmpty());
    Screenshot(frame, "caption_painter");

    CPoint centre = CancelCentre();
    plat::user::InjectMouseMove(centre.x, centre.y);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(painter.IsHot());
    // The capture is taken on hovering already, so the move that leaves the button still reaches
    // the frame.
    EXPECT_EQ(GetCapture(), frame.m_hWnd);

    plat::user::InjectMouseButton(0, true, centre.x, centre.y);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(painter.IsPressed());
    plat::user::InjectMouseButton(0, false, centre.x, centre.y);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(frame.Got(WM_CAPTION_CANCEL).size(), 1u);
    EXPECT_EQ(GetCapture(), (HWND)NULL);

    // Pressed over it and released outside: nothing.
    frame.messages.clear();
    plat::user::InjectMouseMove(centre.x, centre.y);
    plat::user::InjectMouseButton(0, true, centre.x, centre.y);
    plat::user::PumpUntilIdle();
    plat::user::InjectMouseMove(centre.x - 120, centre.y + 60);
    plat::user::InjectMouseButton(0, false, centre.x - 120, centre.y + 60);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(frame.Got(WM_CAPTION_CANCEL).empty());
}

// The caption surface's pixels inside a rectangle.
std::vector<DWORD> PixelsOf(const Dib& picture, const CRect& rect) {
    // Row by row from the top left; two areas of different size give vectors of different length
    // and so never compare equal.
    std::vector<DWORD> out;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            out.push_back(picture.GetPixel(x, y));
    return out;
}

TEST_F(CaptionTest, AnEmptyTitleShowsTheApplicationTitle) {
    HookAndPaint();
    frame.SetWindowText("Kavlo 400");
    // A reference to the painter's live surface: each PixelsOf below reads what the latest title
    // change has painted.
    const Dib& surface = painter.GetSurface();
    // The height is taken without its sign, since a negative one would give a rectangle without
    // rows.
    CRect all(0, 0, surface.Width(), std::abs(surface.Height()));
    auto named = PixelsOf(surface, all);
    frame.SetWindowText("");
    EXPECT_EQ(PixelsOf(surface, all), named);
    frame.SetWindowText("Other");
    // Shows that a title changes the pixels at all; otherwise the equality above would hold for a
    // caption that is never repainted.
    EXPECT_NE(PixelsOf(surface, all), named);
}

TEST_F(CaptionTest, TheCaptionIsActiveWhenActivatedOrMarkedStayActiveAndNeverWhenDisabled) {
    HookAndPaint();
    // The caption shows active when the window is enabled and either activated or marked stay
    // active. The last row repeats the first, to see the active state return after the disabled
    // rows.
    const struct {
        BOOL active;
        bool stay;
        BOOL enabled;
        BOOL shown;
    } cases[] = {
        {TRUE, false, TRUE, TRUE},  {FALSE, false, TRUE, FALSE}, {FALSE, true, TRUE, TRUE},
        {TRUE, true, FALSE, FALSE}, {FALSE, true, FALSE, FALSE}, {TRUE, false, TRUE, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << " stay " << c.stay << " enabled " << c.enabled);
        if (c.stay)
            frame.m_nFlags |= WF_STAYACTIVE;
        else
            frame.m_nFlags &= ~WF_STAYACTIVE;
        frame.EnableWindow(c.enabled);
        // The answer is TRUE in every row, also when the caption is shown inactive.
        EXPECT_EQ(frame.SendMessage(WM_NCACTIVATE, c.active), TRUE);
        EXPECT_EQ(painter.IsActive(), c.shown);
    }
    frame.m_nFlags &= ~WF_STAYACTIVE;
}

TEST_F(CaptionTest, MovingOffTheButtonReleasesTheCapture) {
    HookAndPaint();
    CRect button = painter.GetCancelButtonRect();
    Dib up, over;
    up.LoadResource("DIALOG_CANCEL_U");
    over.LoadResource("DIALOG_CANCEL_O");
    // Compares the button's part of the caption with a whole image, so it also fails when the
    // image is drawn at another place.
    auto shows = [&](const Dib& image) {
        return PixelsOf(painter.GetSurface(), button) == PixelsOf(image, CRect(0, 0, button.Width(), button.Height()));
    };
    EXPECT_TRUE(shows(up));
    CPoint centre = CancelCentre();
    plat::user::InjectMouseMove(centre.x, centre.y);
    plat::user::PumpUntilIdle();
    ASSERT_TRUE(painter.IsHot());
    EXPECT_TRUE(shows(over));
    plat::user::InjectMouseMove(centre.x - 100, centre.y + 50);
    plat::user::PumpUntilIdle();
    EXPECT_FALSE(painter.IsHot());
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    EXPECT_TRUE(shows(up));
}

}  // namespace
