// The dialog skin: the background hook's brushes for marked statics on palette and true-colour
// screens, the border strips and the no-border flag, and the tool tips' texts.
#include <commctrl.h>

#include "controls_kit.h"
#include "shell/TDialog.h"

using namespace controls_kit;

namespace {

// Checks the dialog skin by hooking a plain parent window and looking at what it answers and
// paints. Skinned builds the parent, its two statics and the hook, and takes the hook off again at
// the end of its scope. The tests then ask for brushes through WM_CTLCOLORSTATIC or force a
// repaint and read pixels from the emulated screen. The tool tip test needs no hook and calls
// DialogToolTipText directly.
class DialogKitTest : public ControlsTest {
protected:
    // A parent with a marked static (1825) and an unmarked one (100), the hook on the parent.
    struct Skinned {
        explicit Skinned(CRect rect = CRect(0, 0, 300, 200)) : parent({}, rect) {
            marked.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 30), &parent, 1825);
            plain.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 40, 60, 60), &parent, 100);
            hook.HookWindow(&parent);
        }
        // Takes the hook off while the parent window still exists; the members are destroyed only
        // after this body has run.
        ~Skinned() { hook.HookWindow(NULL); }
        // Sends what a static sends its parent before painting, with the DC in wParam and the
        // control in lParam. The reply is the background brush the hook chose.
        HBRUSH ColorStatic(CStatic& control) {
            CClientDC dc(&control);
            return reinterpret_cast<HBRUSH>(
                parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                   reinterpret_cast<LPARAM>(control.GetSafeHwnd())));
        }
        RecordingParent parent;
        CStatic marked, plain;
        TDialogBgdHook hook;
    };
    static LOGBRUSH BrushOf(HBRUSH brush) {
        LOGBRUSH info = {};
        ::GetObjectA(brush, sizeof info, &info);
        return info;
    }
};

TEST_F(DialogKitTest, MarkedStaticsGetTheSolidColourOnAPaletteScreenAndThePatternElsewhere) {
    {
        // This part runs on the 32-bit screen that ControlsTest sets up. The scope ends before the
        // screen changes, so the 8-bit part starts with a new window and hook.
        Skinned skinned;
        EXPECT_EQ(BrushOf(skinned.ColorStatic(skinned.marked)).lbStyle, static_cast<UINT>(BS_PATTERN));
        EXPECT_EQ(skinned.ColorStatic(skinned.plain), static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)));
        // With the patterned flag every static is marked.
        skinned.hook.m_bPatternedStatics = 1;
        EXPECT_EQ(BrushOf(skinned.ColorStatic(skinned.plain)).lbStyle, static_cast<UINT>(BS_PATTERN));
    }
    plat::display::Configure(1024, 768, 8);
    Skinned skinned;
    LOGBRUSH solid = BrushOf(skinned.ColorStatic(skinned.marked));
    EXPECT_EQ(solid.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(solid.lbColor, layout->GetTDialogBgdHookColor3());
}

TEST_F(DialogKitTest, TheBorderStripsGoUnlessTheFlagSaysNo) {
    // The parent covers (0, 0) to (300, 200) on the screen. So x = 0, x = 297 and y = 198 fall in
    // the side and bottom strips, and (150, 100) is well inside.
    CPoint left(0, 100), right(297, 100), bottom(150, 198), inside(150, 100);
    COLORREF withBorder[3], without[3], background;
    {
        Skinned skinned;
        // RDW_UPDATENOW erases and paints before the call returns, so the pixels can be read
        // straight away.
        skinned.parent.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Screenshot(skinned.parent, "dialog_skin_border");
        withBorder[0] = ScreenPixel(skinned.parent, left);
        withBorder[1] = ScreenPixel(skinned.parent, right);
        withBorder[2] = ScreenPixel(skinned.parent, bottom);
        background = ScreenPixel(skinned.parent, inside);
    }
    Skinned skinned;
    // Set before the forced repaint, so that the pixels read below come from a paint that saw the
    // flag.
    skinned.hook.m_bNoBorder = 1;
    skinned.parent.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    without[0] = ScreenPixel(skinned.parent, left);
    without[1] = ScreenPixel(skinned.parent, right);
    without[2] = ScreenPixel(skinned.parent, bottom);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(withBorder[i], without[i]) << i;
        // A strip must also stand out from the inside of the dialog, not merely change with the
        // flag.
        EXPECT_NE(withBorder[i], background) << i;
    }
}

// The skin pictures point into the library they came from: once the libraries are freed they are
// dropped, and the next dialog loads them from the libraries open then.
TEST_F(DialogKitTest, TheSkinPicturesGoWithTheLibrariesTheyCameFrom) {
    const CPoint inside(150, 100);
    // Each call hooks and drops a window of its own, so the second one has to fetch the pictures
    // anew.
    auto paint = [&] {
        Skinned skinned;
        skinned.parent.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return ScreenPixel(skinned.parent, inside);
    };
    COLORREF before = paint();
    for (int i = 0; i < dialogBitmapCount; ++i)
        ASSERT_TRUE(IsDialogBitmapLoaded(i)) << i;
    // Starting the libraries again replaces the set opened by ControlsTest, and that frees the one
    // the pictures point into.
    StartLibraries();
    for (int i = 0; i < dialogBitmapCount; ++i)
        EXPECT_FALSE(IsDialogBitmapLoaded(i)) << i;
    EXPECT_EQ(paint(), before);
    for (int i = 0; i < dialogBitmapCount; ++i)
        EXPECT_TRUE(IsDialogBitmapLoaded(i)) << i;
}

TEST_F(DialogKitTest, ATipIsTheStringOfTheControlsIdWhileTipsAreOn) {
    RecordingParent parent({});
    CStatic withText, withoutText;
    withText.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 1902);
    withoutText.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 30, 20, 50), &parent, 1234);
    auto tip = [](CWnd& control, UINT flags) {
        TOOLTIPTEXTA text = {};
        // With TTF_IDISHWND, idFrom holds the control's window handle and not its id, so the id
        // must be read from the window.
        text.hdr.idFrom = reinterpret_cast<UINT_PTR>(control.GetSafeHwnd());
        text.hdr.code = TTN_NEEDTEXT;
        text.uFlags = flags;
        BOOL answered = DialogToolTipText(&text.hdr);
        return answered ? std::string(text.szText) : std::string("<none>");
    };
    settings->SetToolTips(TRUE);
    EXPECT_EQ(tip(withText, TTF_IDISHWND), "One step later");
    // No string belongs to id 1234, so the request goes unanswered.
    EXPECT_EQ(tip(withoutText, TTF_IDISHWND), "<none>");
    EXPECT_EQ(tip(withText, 0), "<none>");  // not registered by window
    settings->SetToolTips(FALSE);
    EXPECT_EQ(tip(withText, TTF_IDISHWND), "<none>");
}

}  // namespace
