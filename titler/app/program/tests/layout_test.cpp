// Window layouts and channels with real windows: the rectangles of a client area, cascading, the
// windows a switch hides, the reset commands, view_show and view_hide, the channel documents and
// their swap.
#include "program_kit.h"

#include "app/CHANNEL_MANAGER.h"
#include "app/CHILD_FRAME.h"
#include "app/DOC_MANAGER.h"
#include "app/LAYOUT_LIST.h"
#include "app/SETTINGS.h"
#include "app/TARSO_DOC.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"

using namespace program_kit;

namespace {

// What the two titles of a swap still had to render when the first of their frames began to move:
// a frame's window procedure watched for its first position change.
struct SwapWatch {
    static inline KGEN_DOC* titles[2] = {};
    static inline WNDPROC before = nullptr;
    static inline int unrendered = -1;  // -1: no move yet; else a bit per title that needed idle work
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_WINDOWPOSCHANGING && unrendered < 0)
            unrendered = (titles[0]->NeedsIdle() ? 1 : 0) | (titles[1]->NeedsIdle() ? 2 : 0);
        return CallWindowProcA(before, window, message, wParam, lParam);
    }
};

class Layouts : public ProgramTest {
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    CFrameWnd* FrameOf(int type, int number = 0, int channel = 0) {
        DOC_ITERATOR docs(type, number, channel, TRUE, "");
        TARSO_DOC* doc = docs.Next();
        return doc ? doc->GetFrame() : nullptr;
    }
    static CRect Placed(CWnd* w) {
        WINDOWPLACEMENT p{};
        p.length = sizeof p;
        w->GetWindowPlacement(&p);
        return p.rcNormalPosition;
    }
};

TEST_F(Layouts, RectanglesFollowTheClientArea) {
    // A client area of 1000 by 700 (as large as the screen allows).
    CRect window, client;
    Frame()->GetWindowRect(&window);
    Frame()->GetClientRect(&client);
    Frame()->SetWindowPos(nullptr, 0, 0, window.Width() - client.Width() + 1000, window.Height() - client.Height() + 700,
                          SWP_NOZORDER | SWP_NOMOVE);
    LAYOUT_LIST* list = GetLayoutList();
    list->RecalcLayout(TRUE);
    EXPECT_EQ(list->m_clientRect.Size(), CSize(1000, 700));
    EXPECT_EQ(list->m_graphicRect.TopLeft(), CPoint(8, 8));
    EXPECT_LE(list->m_graphicRect.right, 1000 - 156);
    EXPECT_LE(list->m_graphicRect.bottom, 700 - 100);
    EXPECT_EQ(list->m_presetsRect.left, list->m_graphicRect.right + 8);
    EXPECT_EQ(list->m_styleRect, CRect(8, 8, 174, 478));
    EXPECT_EQ(list->m_presetsRect.right, 1000 - 8);
    // The title's client area keeps the canvas aspect.
    const CRect inner = list->m_graphicClientRect;
    EXPECT_NEAR(static_cast<double>(inner.Width()) / inner.Height(), 4.0 / 3.0, 0.02);
    EXPECT_EQ(list->m_currentName, "Graphic Compose");
    EXPECT_EQ(Run("window function=reset_layout"), "");
    EXPECT_EQ(Run("window function=cascade"), "");
}

TEST_F(Layouts, WindowsOfOneItemCascadeByACaptionButton) {
    for (int i = 0; i < 2; i++)
        GetDocManager()->CreateDoc(1, 0, CHANNEL_A, TRUE);
    LAYOUT_ITEM titles(1, CRect(10, 10, 410, 310), 0, 1, 0, 1);
    CHILD_FRAME_ITERATOR frames(&titles, FALSE, FALSE, FALSE);
    ASSERT_EQ(frames.Count(), 4);  // the program, the first preview and the two new ones
    while (CHILD_FRAME* f = frames.Next())
        f->m_layoutMark = 1;
    GetTarsoSettings()->m_windows->m_graphicBox = nullptr;
    titles.Arrange();
    const int dx = GetSystemMetrics(SM_CXSIZE), dy = GetSystemMetrics(SM_CYSIZE);
    CHILD_FRAME_ITERATOR bottomUp(&titles, TRUE, FALSE, FALSE);
    int k = 0;
    while (CHILD_FRAME* f = bottomUp.Next()) {
        // A title's frame then fits its restored size to the canvas aspect (a maximised one to its
        // maximised client area), its corner kept.
        EXPECT_EQ(Placed(f).TopLeft(), CPoint(10 + k * dx, 10 + k * dy)) << k;
        k++;
    }
}

TEST_F(Layouts, ASwitchHidesUnmatchedWindowsAndTheResetCommandsPlaceThemAgain) {
    GetDocManager()->ActivateDoc(2, 0);
    CFrameWnd* macro = FrameOf(2);
    ShowFrame(macro, TRUE);
    ASSERT_TRUE(macro->IsWindowVisible());
    GetLayoutList()->SwitchLayout();
    EXPECT_FALSE(macro->IsWindowVisible());
    EXPECT_TRUE(FrameOf(-6)->IsWindowVisible());

    // 34011: the windows part goes back to its defaults and the frame to the default box.
    Frame()->SetWindowPos(nullptr, 5, 5, 500, 400, SWP_NOZORDER);
    Frame()->SendMessage(WM_COMMAND, 34011);
    Pump();
    EXPECT_EQ(Placed(Frame()), TARSO_FRAME::DefaultRestoreBox());
    EXPECT_TRUE(FrameOf(-6)->IsWindowVisible());
    // 34007 does that and docks the bars again.
    Frame()->GetToolbar(1)->GetParentFrame()->FloatControlBar(Frame()->GetToolbar(1), CPoint(300, 300));
    Frame()->SendMessage(WM_COMMAND, 34007);
    Pump();
    EXPECT_FALSE(Frame()->GetToolbar(1)->IsFloating());
    EXPECT_EQ(Placed(Frame()), TARSO_FRAME::DefaultRestoreBox());
}

TEST_F(Layouts, ViewShowAndHideAndTheWindowMenuCommands) {
    CFrameWnd* presets = FrameOf(6);
    ASSERT_FALSE(presets->IsWindowVisible());
    EXPECT_EQ(Run("view_show type=presets"), "");
    EXPECT_TRUE(presets->IsWindowVisible());
    EXPECT_EQ(Run("view_hide type=presets"), "");
    EXPECT_FALSE(presets->IsWindowVisible());
    Frame()->SendMessage(WM_COMMAND, 34006);
    EXPECT_TRUE(presets->IsWindowVisible());
    Frame()->SendMessage(WM_COMMAND, 34006);
    EXPECT_FALSE(presets->IsWindowVisible());
    // Motion windows do not exist: nothing happens and nothing is said.
    EXPECT_EQ(Run("view_show type=16"), "");
    EXPECT_EQ(CountBoxes(""), 0);
}

TEST_F(Layouts, ChannelsMakeShowCloseAndSwap) {
    CHANNEL_MANAGER* channels = GetChannelManager();
    KGEN_DOC* program = channels->GetChannelDoc(-6, 0, FALSE);
    KGEN_DOC* preview = channels->GetChannelDoc(-5, 0, FALSE);
    ASSERT_TRUE(program && preview);
    EXPECT_EQ(preview->m_number, 2);
    // Channel B's windows close when the channels are refreshed (its only program title stays,
    // emptied and hidden, so that the channel always has one).
    TARSO_DOC* b = GetDocManager()->CreateDoc(1, 0, CHANNEL_B, TRUE);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->GetFrame()->IsWindowVisible());
    channels->RefreshChannels();
    Pump();
    EXPECT_FALSE(b->GetFrame()->IsWindowVisible());

    // Two swaps bring back the numbers, the places and the captions.
    ShowFrame(preview->GetFrame(), TRUE);
    preview->GetFrame()->SetWindowPos(nullptr, 30, 40, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    program->GetFrame()->SetWindowPos(nullptr, 200, 100, 320, 240, SWP_NOZORDER | SWP_NOACTIVATE);
    const CRect programPlace = Placed(program->GetFrame()), previewPlace = Placed(preview->GetFrame());
    CString programCaption, previewCaption;
    program->GetFrame()->GetWindowText(programCaption);
    preview->GetFrame()->GetWindowText(previewCaption);
    // Both titles are rendered whole before they change places (each has text typed that is not
    // rendered yet), and their views swap their channel state.
    for (KGEN_DOC* doc : {preview, program}) {
        SetCurrentKgenDoc(doc);
        ASSERT_EQ(Run("field"), "");
        ASSERT_EQ(Run("type \"Swap\""), "");
        ASSERT_TRUE(doc->NeedsIdle());
    }
    KGEN_VIEW* programView = GetKgenView(program);
    KGEN_VIEW* previewView = GetKgenView(preview);
    ASSERT_TRUE(programView && previewView);
    programView->m_channelState = 7;
    previewView->m_channelState = 3;
    const HWND watched = program->GetFrame()->GetSafeHwnd();
    SwapWatch::titles[0] = program;
    SwapWatch::titles[1] = preview;
    SwapWatch::unrendered = -1;
    SwapWatch::before = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(watched, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SwapWatch::Proc)));
    channels->SwapChannels();
    SetWindowLongPtrA(watched, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SwapWatch::before));
    EXPECT_EQ(SwapWatch::unrendered, 0) << "1: the program title, 2: the preview title changed places unrendered";
    EXPECT_FALSE(KGEN_DOC::IsRenderingAll());
    EXPECT_EQ(programView->m_channelState, 3);
    EXPECT_EQ(previewView->m_channelState, 7);
    EXPECT_EQ(program->m_number, 2);
    EXPECT_EQ(preview->m_number, 1);
    EXPECT_EQ(Placed(program->GetFrame()), previewPlace);
    EXPECT_EQ(Placed(preview->GetFrame()), programPlace);
    channels->SwapChannels();
    EXPECT_EQ(program->m_number, 1);
    EXPECT_EQ(Placed(program->GetFrame()), programPlace);
    EXPECT_EQ(Placed(preview->GetFrame()), previewPlace);
    CString caption;
    program->GetFrame()->GetWindowText(caption);
    EXPECT_EQ(caption, programCaption);
    preview->GetFrame()->GetWindowText(caption);
    EXPECT_EQ(caption, previewCaption);
}

}  // namespace
