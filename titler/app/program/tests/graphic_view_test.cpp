// The title's window in the running program, looked at as a user would: a typed title rendered and
// shown, the window resized and maximised, the render at the output raster scaled into it; the
// idle machine's wire frames on the held clock, timer 102, the colour under the eye-dropper and
// printing; scrolling of rolling and crawling titles.
#include "title_screen_kit.h"

#include <afxprint.h>

#include <algorithm>
#include <cmath>

#include "app/CHANNEL_MANAGER.h"
#include "app/DEBUG_OPTIONS.h"
#include "app/DOC_MANAGER.h"
#include "app/PREFERENCE.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "plat/Display.h"
#include "plat/DisplayTesting.h"
#include "render/CANVAS.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "render/RASTER.h"
#include "scene/FIELD.h"
#include "shell/XPalette.h"
#include "scene/LETTER.h"
#include "imaging/FBOX.h"

using namespace program_kit;

namespace {

// Pixels of a buffer far lighter than the dark grey window colour: the light letters.
int CountInk(const FBUF* fbuf) {
    if (!fbuf || !fbuf->HasPixels())
        return 0;
    int n = 0;
    for (int y = 0; y < fbuf->Height(); y++)
        for (int x = 0; x < fbuf->Width(); x++)
            n += RGBA::FromValue(fbuf->GetPixel(x, y)).green > 0x90;
    return n;
}

class GraphicView : public TitleScreenTest {
protected:
    void SetUp() override { ShowProgramTitle(); }
    RECT Client() const {
        RECT r;
        view->CWnd::GetClientRect(&r);
        return r;
    }
};

// The safe-area guides are red dotted lines across the whole view; the safe_title preference takes
// them off the screen and puts them back.
TEST_F(GraphicView, TheSafeAreaGuidesFollowThePreference) {
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_EQ(Run("field"), "");
    EXPECT_EQ(Run("type \"Safe\""), "");
    Settle();
    const RECT client = Client();
    auto redAcross = [&] {
        CClientDC dc(view);
        int red = 0;
        for (int y = client.top; y < client.bottom; y++)
            for (int x = client.left; x < client.right; x++) {
                const COLORREF c = dc.GetPixel(x, y);
                red += GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80;
            }
        return red;
    };
    EXPECT_GT(redAcross(), 100) << "the guides cross the view";
    Shot("titler_view_safe_guides");
    EXPECT_EQ(Run("edit @preference safe_title=0"), "");
    Settle();
    EXPECT_EQ(redAcross(), 0) << "no guide left on the screen";
    Shot("titler_view_safe_guides_off");
    EXPECT_EQ(Run("edit @preference safe_title=1"), "");
    Settle();
    EXPECT_GT(redAcross(), 100) << "the guides are back";
}

// The idle machine on the held clock: slices of one clock step, so that a render takes several.
class GraphicViewIdle : public GraphicView {
protected:
    void SetUp() override {
        GraphicView::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        EXPECT_EQ(Run("field"), "");
        EXPECT_EQ(Run("type \"Idle\""), "");
        Settle();
        GetDebugOptions()->idle_slice = 1;
        GetPreference()->m_timeout = 1.0;
        GetPreference()->m_timeoutMs = 1000;
    }
    void TearDown() override {
        GetDebugOptions()->idle_slice = 50;
        GetDebugOptions()->wire = 0;
        GraphicView::TearDown();
    }
    // An edit: more letters, brought to the view (not rendered yet).
    void Edit() {
        EXPECT_EQ(Run("type \" more\""), "");
        doc->UpdateNodesAndViews();
    }
    COLORREF ScreenPixel(int x, int y) {
        CClientDC dc(view);
        return dc.GetPixel(x, y);
    }
    kavlo::test::HeldClock clock;
};

TEST_F(GraphicViewIdle, WireAlwaysShowsTheWireFrameAtOnceAndNeverRenders) {
    GetDebugOptions()->wire = 1;
    Edit();
    EXPECT_EQ(view->GetIdleState(), 0) << "no rendering starts";
    EXPECT_FALSE(::IsRectEmpty(&view->GetRenderPending()));
    EXPECT_EQ(view->OnIdle(0), 0);
    Pump();
    EXPECT_EQ(view->IsWireFrameShown(), 1);
    // The outlines of the new letters stand on the backdrop of the pending area.
    const RECT pending = view->GetDisplayPending();
    ASSERT_FALSE(::IsRectEmpty(&pending));
    const COLORREF backdrop = ScreenPixel(pending.right - 1, pending.bottom - 1);
    int ink = 0;
    for (int y = pending.top; y < pending.bottom; y++)
        for (int x = pending.left; x < pending.right; x++)
            ink += ScreenPixel(x, y) != backdrop;
    EXPECT_GT(ink, (pending.right - pending.left) * (pending.bottom - pending.top) / 10) << "the outlines";
    Shot("titler_view_wire_always");
    // Until the option changes, nothing more happens.
    EXPECT_EQ(view->OnIdle(0), 0);
    EXPECT_EQ(view->IsWireFrameShown(), 1);
}

TEST_F(GraphicViewIdle, WireSometimesWaitsForTheTimeoutAndTheHoldOffTickThenShowsThePixels) {
    const DWORD now = ::GetTickCount();
    doc->m_holdOffTick = now + 3000;
    Edit();
    ASSERT_EQ(view->GetIdleState(), 1);
    EXPECT_EQ(view->GetWireDeadline(), now + 3000) << "not before the hold-off tick";
    // Past the timeout but before the hold-off tick: a slice shows nothing yet.
    plat::Clock::Advance(1500);
    EXPECT_EQ(view->OnIdle(0), 1);
    Pump();
    EXPECT_EQ(view->IsWireFrameShown(), 0);
    EXPECT_FALSE(::IsRectEmpty(&view->GetInvalidPending()));
    // Past the hold-off tick the next slice shows the wire frame of what is still being rendered.
    plat::Clock::Advance(2000);
    EXPECT_EQ(view->OnIdle(0), 1);
    Pump();
    EXPECT_EQ(view->IsWireFrameShown(), 1);
    EXPECT_EQ(view->GetWireDeadline(), 0u);
    // Then the pixels when rendering ends.
    while (view->OnIdle(0)) {
    }
    Pump();
    EXPECT_EQ(view->IsWireFrameShown(), 0);
    EXPECT_TRUE(::IsRectEmpty(&view->GetDisplayPending()));

    // A timeout not reached shows no wire frame at all.
    doc->m_holdOffTick = 0;
    Edit();
    EXPECT_NEAR(double(view->GetWireDeadline()), double(::GetTickCount()) + 1000, 2) << "the timeout";
    while (view->OnIdle(0))
        Pump();
    EXPECT_EQ(view->IsWireFrameShown(), 0);
}

TEST_F(GraphicViewIdle, WireNeverPaintsThePendingAreaMagentaUntilItsPixelsAreReady) {
    GetDebugOptions()->wire = 2;
    Edit();
    EXPECT_EQ(view->GetWireDeadline(), 0u);
    const RECT pending = view->GetDisplayPending();
    ASSERT_FALSE(::IsRectEmpty(&pending));
    view->InvalidateRect(&pending, FALSE);
    view->UpdateWindow();
    const int x = (pending.left + pending.right) / 2, y = (pending.top + pending.bottom) / 2;
    EXPECT_EQ(ScreenPixel(x, y), RGB(255, 0, 255));
    Shot("titler_view_wire_never");
    while (view->OnIdle(0)) {
    }
    Pump();
    EXPECT_NE(ScreenPixel(x, y), RGB(255, 0, 255));
}

TEST_F(GraphicViewIdle, WithoutSlicesAWaitForADragStillReturns) {
    GetDebugOptions()->idle_slice = 0;
    view->m_dragging = TRUE;
    Edit();
    EXPECT_EQ(view->OnIdle(0), 1) << "waiting for the drag to end";
    EXPECT_EQ(view->GetIdleState(), 5);
    view->m_dragging = FALSE;
    EXPECT_EQ(view->OnIdle(0), 0);
    EXPECT_TRUE(::IsRectEmpty(&view->GetDisplayPending()));
}

TEST_F(GraphicViewIdle, AWindowColourChangeRendersEverythingAgainOnTheNewColour) {
    KPTR<KCOLOR> before = GetPreference()->m_windowColor;
    GetPreference()->m_windowColor = new KCOLOR(RGBA{0, 0, 128, 255});
    // As applying a preference does.
    KGEN_DOC::InvalidateAllGraphics();
    doc->UpdateNodesAndViews();
    EXPECT_EQ(view->GetRenderer()->GetClearColor().Value(), (RGBA{0, 0, 128, 255}.Value()));
    EXPECT_TRUE(::EqualRect(&view->GetRenderPending(), &view->GetRenderRect()));
    doc->UpdateViewsNow();
    EXPECT_EQ(view->GetRenderFbuf()->GetPixel(0, 0), (RGBA{0, 0, 128, 255}.Value()));
    GetPreference()->m_windowColor = before;
}

// A change of fast_render reaches the open title's view as its render mode; a preference that
// leaves it alone does not touch the view.
TEST_F(GraphicView, FastRenderReachesTheOpenViews) {
    auto apply = [](int fast, int fieldBox) {
        KPTR<PREFERENCE> next(static_cast<PREFERENCE*>(KOBJ::CallDup(GetPreference())));
        next->m_fastRender = fast;
        next->m_fieldBox = fieldBox;
        next->MakeCurrent();
    };
    const int fieldBox = GetPreference()->m_fieldBox;
    apply(0, fieldBox);
    EXPECT_EQ(view->GetRenderMode(), 2);
    apply(1, fieldBox);
    EXPECT_EQ(view->GetRenderMode(), 4);
    view->SetRenderMode(3);
    apply(1, !fieldBox);
    EXPECT_EQ(view->GetRenderMode(), 3);
    apply(0, fieldBox);
    EXPECT_EQ(view->GetRenderMode(), 2);
}

TEST_F(GraphicViewIdle, TimerOneHundredTwoRendersAtItsTick) {
    const DWORD now = ::GetTickCount();
    view->SetUpdateTimer(now + 100);
    EXPECT_EQ(view->GetUpdateTimerTick(), now + 100);
    view->SetUpdateTimer(now + 500);
    EXPECT_EQ(view->GetUpdateTimerTick(), now + 100) << "an earlier armed tick stays";
    view->SetUpdateTimer(now + 50);
    EXPECT_EQ(view->GetUpdateTimerTick(), now + 50);
    EXPECT_EQ(Run("type \"!\""), "");
    view->SendMessage(WM_TIMER, kUpdateTimerId);
    EXPECT_EQ(view->GetUpdateTimerTick(), 0u);
    EXPECT_EQ(view->GetIdleState(), 0) << "rendered and shown";
    EXPECT_EQ(doc->m_redrawLevel, 0);
}

TEST_F(GraphicView, ThePickedColourIsTheRenderedPixelAndNoneOffTheBuffer) {
    EXPECT_EQ(Run("field"), "");
    EXPECT_EQ(Run("type \"Pick\""), "");
    Settle();
    FBUF* fbuf = view->GetRenderFbuf();
    ASSERT_TRUE(fbuf);
    const RECT client = Client();
    // A point on a letter and one on the background.
    int inkX = -1, inkY = -1;
    for (int y = 0; y < fbuf->Height() && inkX < 0; y++)
        for (int x = 0; x < fbuf->Width(); x++)
            if (fbuf->GetPixel(x, y) != fbuf->GetPixel(0, 0)) {
                inkX = x, inkY = y;
                break;
            }
    ASSERT_GE(inkX, 0);
    for (POINT p : {POINT{inkX, inkY}, POINT{1, 1}}) {
        auto* colour = reinterpret_cast<KCOLOR*>(view->SendMessage(WM_PICK_COLOR, 0, MAKELONG(p.y, p.x)));
        ASSERT_TRUE(colour);
        KPTR<KCOLOR> hold(colour);
        const RGBA got = colour->GetRgba(), want = RGBA::FromValue(fbuf->GetPixel(p.x, p.y));
        EXPECT_NEAR(got.red, want.red, 2);
        EXPECT_NEAR(got.green, want.green, 2);
        EXPECT_NEAR(got.blue, want.blue, 2);
        EXPECT_EQ(got.alpha, want.alpha);
    }
    // The client's right and bottom edges map one pixel past the buffer.
    EXPECT_EQ(view->SendMessage(WM_PICK_COLOR, 0, MAKELONG(0, client.right)), 0);
    EXPECT_EQ(view->SendMessage(WM_PICK_COLOR, 0, MAKELONG(client.bottom, 0)), 0);
}

TEST_F(GraphicView, PrintingWritesTheTitleNameThenThePicture) {
    EXPECT_EQ(Run("field"), "");
    EXPECT_EQ(Run("type \"Printed\""), "");
    Settle();
    plat::mfc::ClearRecordedPrintJobs();
    view->OnFilePrint();
    const auto jobs = plat::mfc::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].pages.size(), 1u);
    const plat::mfc::PrintedPage& page = jobs[0].pages[0];
    // Ink in the band of the name (a sixteenth down) and the title's picture below it.
    auto inkIn = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < page.width; x++)
                n += page.Pixel(x, y) != 0xFFFFFF;
        return n;
    };
    const int nameLine = page.height / 16;
    EXPECT_GT(inkIn(nameLine - 12, nameLine + 2), 10) << "the title's name";
    EXPECT_GT(inkIn(page.height / 8, page.height), 1000) << "the picture";
}

TEST_F(GraphicView, RangesOfStillRollingAndCrawlingTitles) {
    EXPECT_EQ(Run("field"), "");
    EXPECT_EQ(Run("type \"Credits\""), "");
    Settle();
    // A still title scrolls over its client area: no scroll bars.
    const SIZE still = doc->GetScrollSize();
    EXPECT_EQ(still.cx, Client().right);
    EXPECT_EQ(still.cy, Client().bottom);

    // SetScroll with 2 for an axis leaves that axis alone.
    KGEN_DOC::SetScroll(2, 1);
    EXPECT_TRUE(doc->IsVerticalScroll());
    EXPECT_FALSE(doc->IsHorizontalScroll());
    const uint32_t stamp = doc->m_rollStamp;
    KGEN_DOC::SetScroll(2, 2);
    EXPECT_TRUE(doc->IsVerticalScroll());
    EXPECT_EQ(doc->m_rollStamp, stamp);

    // A rolling title reaches down until its lowest letter sits on the safe-title bottom.
    const WRECT& canvas = CANVAS::Current();
    double low = canvas.top;
    for (int i = 0; i < 200 && low > canvas.bottom - 2 * canvas.Height(); i++) {
        ASSERT_EQ(Run("newline"), "");
        ASSERT_EQ(Run("type \"name\""), "");
        doc->SetRedrawLevel(3);
        doc->UpdateNodes();
        WRECT box;
        GetCursorLetter(doc)->Prev()->GetWorldLayoutBox(box);
        low = std::min(low, box.bottom);
    }
    const WRECT extent = doc->GetScrollExtent();
    const double safeBottom = GetSafeTitleBox()->m_box.bottom;
    EXPECT_NEAR(extent.bottom, canvas.bottom - safeBottom + low, 1e-6);
    EXPECT_EQ(extent.top, canvas.top);
    view->UpdateScrollSizes();
    EXPECT_GT(doc->GetScrollSize().cy, 2 * Client().bottom);

    // Crawling: whole canvas widths over the covered width.
    KGEN_DOC::SetScroll(1, 0);
    EXPECT_TRUE(doc->IsHorizontalScroll());
    EXPECT_FALSE(doc->IsVerticalScroll());
    const WRECT crawl = doc->GetScrollExtent();
    const double widths = (crawl.right - crawl.left) / canvas.Width();
    EXPECT_NEAR(widths, std::round(widths), 1e-9) << "whole canvas widths";
    EXPECT_GE(widths, 1.0);
}

TEST_F(GraphicView, TheCursorAndTheVisibleAreaFollowEachOther) {
    EXPECT_EQ(Run("field"), "");
    EXPECT_EQ(Run("type \"Roll\""), "");
    KGEN_DOC::SetScroll(0, 1);
    Settle();
    view->SyncScroll();
    const WRECT& canvas = CANVAS::Current();
    // Typing past the bottom of the visible area scrolls so that the cursor sits a tenth of a
    // canvas height above the visible bottom.
    WRECT box;
    for (int i = 0; i < 200; i++) {
        ASSERT_EQ(Run("newline"), "");
        ASSERT_EQ(Run("type \"row\""), "");
        doc->SetRedrawLevel(3);
        doc->UpdateNodes();
        ASSERT_TRUE(view->GetCursorBox(box));
        if (box.bottom < canvas.bottom - canvas.Height() / 2)
            break;
    }
    view->Refresh();
    Pump();
    view->GetCursorBox(box);
    const WRECT& visible = view->GetVisibleBox();
    EXPECT_LT(visible.top, canvas.top) << "scrolled down";
    EXPECT_GE(box.bottom, visible.bottom) << "the cursor in sight";
    EXPECT_LE(box.top, visible.top);
    Shot("titler_view_rolled");

    // End shows the bottom of the title's range, Home its top again.
    const double pixel = canvas.Height() / Client().bottom;
    ASSERT_EQ(Run("text_cursor direction=end"), "");
    Pump();
    EXPECT_NEAR(view->GetVisibleBox().bottom, doc->GetScrollExtent().bottom, 2 * pixel);
    ASSERT_EQ(Run("text_cursor direction=home"), "");
    Pump();
    EXPECT_NEAR(view->GetVisibleBox().top, canvas.top, 1e-6);

    // Scrolling away with the bar until the cursor is out of sight moves the text cursor to the
    // middle of the new view.
    LETTER* first = GetCursorLetter(doc);
    WRECT firstBox;
    ASSERT_TRUE(view->GetCursorBox(firstBox));
    view->SendMessage(WM_VSCROLL, SB_BOTTOM);
    Pump();
    const WRECT& moved = view->GetVisibleBox();
    ASSERT_LT(moved.top, firstBox.bottom) << "the cursor's row out of sight";
    EXPECT_NE(GetCursorLetter(doc), first);
    ASSERT_TRUE(view->GetCursorBox(box));
    const double middle = (moved.top + moved.bottom) / 2;
    EXPECT_NEAR((box.top + box.bottom) / 2, middle, canvas.Height() / 6) << "on the row in the middle";
}

TEST_F(GraphicView, ATitleTakingOverAnothersContentsTakesItsPixelsAndItsScrollPosition) {
    KGEN_DOC* other = GetChannelManager()->GetChannelDoc(-5, 0, TRUE);
    ASSERT_TRUE(other && other != doc);
    KGEN_VIEW* otherView = GetKgenView(other);
    ASSERT_TRUE(otherView);
    // Both windows of one size.
    for (KGEN_VIEW* v : {view, otherView}) {
        v->GetParentFrame()->ShowWindow(SW_RESTORE);
        v->GetParentFrame()->MoveWindow(20, 20, 500, 400);
    }
    EXPECT_EQ(Run("field"), "");
    EXPECT_EQ(Run("type \"Taken\""), "");
    Settle();
    other->UpdateViewsNow();
    Pump();
    ASSERT_TRUE(::EqualRect(&view->GetRenderRect(), &otherView->GetRenderRect()));

    // The same size: the finished pixels are taken over, and all of the window is to be shown.
    otherView->CopyViewState(view);
    FBUF* mine = view->GetRenderFbuf();
    FBUF* taken = otherView->GetRenderFbuf();
    ASSERT_TRUE(mine && taken && mine != taken);
    int differ = 0;
    for (int y = 0; y < mine->Height(); y++)
        for (int x = 0; x < mine->Width(); x++)
            differ += mine->GetPixel(x, y) != taken->GetPixel(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(::IsRectEmpty(&otherView->GetRenderPending()));
    RECT client;
    otherView->CWnd::GetClientRect(&client);
    EXPECT_TRUE(::EqualRect(&otherView->GetDisplayPending(), &client));
    EXPECT_TRUE(::EqualRect(&otherView->GetInvalidPending(), &client));

    // Another size: the buffer goes, to be rendered anew.
    otherView->GetParentFrame()->MoveWindow(20, 20, 400, 320);
    other->UpdateViewsNow();
    Pump();
    ASSERT_FALSE(::EqualRect(&view->GetRenderRect(), &otherView->GetRenderRect()));
    otherView->CopyViewState(view);
    EXPECT_FALSE(otherView->GetRenderFbuf());
    EXPECT_EQ(otherView->GetIdleState(), 0);

    // A rolling title copied into a window of the same size: it shows the same part of it.
    otherView->GetParentFrame()->MoveWindow(20, 20, 500, 400);
    KGEN_DOC::SetScroll(0, 1);
    for (int i = 0; i < 40; i++) {
        ASSERT_EQ(Run("newline"), "");
        ASSERT_EQ(Run("type \"row\""), "");
    }
    view->Refresh();
    Settle();
    ASSERT_LT(view->GetVisibleBox().top, CANVAS::Current().top) << "scrolled down";
    KGEN_DOC::CopyDocument(other, doc, TRUE);
    Pump();
    EXPECT_TRUE(other->IsVerticalScroll());
    const double pixel = CANVAS::Current().Height() / client.bottom;
    EXPECT_NEAR(otherView->GetVisibleBox().top, view->GetVisibleBox().top, 2 * pixel);
}

TEST_F(GraphicView, ThePaletteIsPicture222sAndTheApplicationsAndFollowsTheFramesMessages) {
    // Each title's view makes its palette; the last one made is the application's.
    ASSERT_TRUE(view->GetPalette());
    EXPECT_TRUE(GetAppPalette());
    EXPECT_TRUE(view->InitializePalette());
    XPalette* palette = view->GetPalette();
    EXPECT_EQ(GetAppPalette(), palette);
    ASSERT_EQ(palette->GetEntryCount(), 256);
    PALETTEENTRY ends[2] = {};
    palette->GetPaletteEntries(0, 1, &ends[0]);
    palette->GetPaletteEntries(255, 1, &ends[1]);
    EXPECT_EQ(RGB(ends[0].peRed, ends[0].peGreen, ends[0].peBlue), RGB(0, 0, 0)) << "the static colours at both ends";
    EXPECT_EQ(RGB(ends[1].peRed, ends[1].peGreen, ends[1].peBlue), RGB(255, 255, 255));
    // The frame answers that it took the palette; a true-colour screen has nothing to repaint.
    EXPECT_EQ(Frame()->SendMessage(WM_QUERYNEWPALETTE), TRUE);
    Frame()->SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(Frame()->GetSafeHwnd()));
    Pump();
    RECT update;
    EXPECT_FALSE(view->GetUpdateRect(&update)) << "nothing invalidated";
    // On a 256-colour screen it becomes the system palette, and the window is painted again.
    ASSERT_TRUE(plat::display::Configure(1024, 768, 8));
    EXPECT_TRUE(view->InitializePalette());
    EXPECT_TRUE(view->GetUpdateRect(&update)) << "repainted in the new colours";
    PALETTEENTRY system[256] = {};
    {
        CClientDC dc(view);
        ASSERT_EQ(::GetSystemPaletteEntries(dc.GetSafeHdc(), 0, 256, system), 256u);
    }
    // Every colour of the picture's table is one the screen shows.
    PALETTEENTRY mine[256] = {};
    ASSERT_EQ(view->GetPalette()->GetPaletteEntries(0, 256, mine), 256u);
    auto colour = [](const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); };
    int missing = 0;
    for (const PALETTEENTRY& e : mine)
        missing += std::none_of(system, system + 256, [&](const PALETTEENTRY& s) { return colour(s) == colour(e); });
    EXPECT_EQ(missing, 0);
    ASSERT_TRUE(plat::display::Configure(1024, 768, 32));
    Pump();
    // The views own their palettes: with them gone the application has none left behind.
    Stop();
    EXPECT_EQ(GetAppPalette(), nullptr);
}

TEST_F(GraphicView, TheFrameFitsTheCanvasAspectOnlyWhenShownAndMarksLeftClicks) {
    auto* frame = dynamic_cast<KGEN_FRAME*>(view->GetParentFrame());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetStyle() & (WS_CHILD | WS_DLGFRAME), DWORD(WS_CHILD | WS_DLGFRAME));
    frame->ShowWindow(SW_RESTORE);
    frame->MoveWindow(30, 30, 600, 300);
    Pump();
    CRect client;
    frame->GetClientRect(&client);
    EXPECT_NEAR(double(client.Width()) / client.Height(), CANVAS::Current().aspect, 0.03) << "snapped to the aspect";
    CRect window;
    frame->GetWindowRect(&window);
    frame->GetParent()->ScreenToClient(&window);
    EXPECT_EQ(window.TopLeft(), CPoint(30, 30)) << "the corner kept";

    // Minimised: no fit.
    frame->ShowWindow(SW_MINIMIZE);
    Pump();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    frame->GetWindowPlacement(&placement);
    EXPECT_EQ(CRect(placement.rcNormalPosition).TopLeft(), CPoint(30, 30));
    frame->ShowWindow(SW_RESTORE);

    // A left press in a child window marks the frame; another button leaves the mark.
    frame->m_activationMark = 0;
    frame->SendMessage(WM_PARENTNOTIFY, WM_RBUTTONDOWN, 0);
    EXPECT_EQ(frame->m_activationMark, 0);
    frame->m_activationMark = 2;
    frame->SendMessage(WM_PARENTNOTIFY, WM_LBUTTONDOWN, 0);
    EXPECT_EQ(frame->m_activationMark, 1);
}

TEST_F(GraphicView, ATypedTitleIsRenderedAndShownResizedMaximisedAndAtTheOutputRaster) {
    EXPECT_EQ(Run("field"), "");
    EXPECT_EQ(Run("type \"Vexa 400\""), "");
    Settle();
    const RECT client = Client();
    ASSERT_TRUE(view->GetRenderFbuf());
    EXPECT_EQ(view->GetRenderFbuf()->Width(), client.right);
    EXPECT_EQ(view->GetRenderFbuf()->Height(), client.bottom);
    EXPECT_EQ(view->GetDisplayFbuf(), view->GetRenderFbuf()) << "same size: no conversion";
    EXPECT_GT(CountInk(view->GetRenderFbuf()), 200) << "the letters are rendered";
    EXPECT_EQ(view->GetIdleState(), 0);
    Shot("titler_view_typed");

    // Resized: both buffers made anew for the new client size and everything rendered again.
    CWnd* frame = view->GetParentFrame();
    frame->ShowWindow(SW_RESTORE);
    frame->MoveWindow(20, 20, 500, 400);
    Settle();
    const RECT smaller = Client();
    ASSERT_TRUE(view->GetRenderFbuf());
    EXPECT_EQ(view->GetRenderFbuf()->Width(), smaller.right);
    EXPECT_EQ(view->GetRenderFbuf()->Height(), smaller.bottom);
    EXPECT_NEAR(double(smaller.right) / smaller.bottom, CANVAS::Current().aspect, 0.02) << "fitted to the canvas";
    EXPECT_GT(CountInk(view->GetRenderFbuf()), 100);
    Shot("titler_view_resized");

    frame->ShowWindow(SW_MAXIMIZE);
    Settle();
    EXPECT_EQ(view->GetRenderFbuf()->Width(), Client().right);
    Shot("titler_view_maximised");

    // At the output raster, the finished render is scaled into a display buffer of the client size.
    EXPECT_EQ(Run("@debug_options = debug_options tvres=1"), "");
    view->SetRenderMode(view->GetRenderMode());
    doc->SetRedrawLevel(2);
    KGEN_DOC::AddChangedBox(doc, CANVAS::Current());
    Settle();
    ASSERT_TRUE(view->GetRenderFbuf());
    EXPECT_EQ(view->GetRenderFbuf()->Width(), RASTER::Current().Width());
    EXPECT_EQ(view->GetRenderFbuf()->Height(), RASTER::Current().Height());
    ASSERT_TRUE(view->GetDisplayFbuf());
    EXPECT_NE(view->GetDisplayFbuf(), view->GetRenderFbuf());
    EXPECT_EQ(view->GetDisplayFbuf()->Width(), Client().right);
    EXPECT_GT(CountInk(view->GetDisplayFbuf()), 200);
    Shot("titler_view_tvres");
    EXPECT_EQ(Run("@debug_options = debug_options tvres=0"), "");
}

}  // namespace
