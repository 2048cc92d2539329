// The title's window in the running program, looked at as a user would: a typed title rendered and
// shown, the window resized and maximised, the render at the output raster scaled into it; the
// idle machine's wire frames on the held clock, timer 102, the colour under the eye-dropper and
// printing; scrolling of rolling and crawling titles.
#include "program_kit.h"

#include <cmath>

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
#include "scene/LETTER.h"

using namespace program_kit;

namespace {

// Pixels of a buffer that differ from its first pixel (the clear colour).
int CountInk(const FBUF* fbuf) {
    if (!fbuf || !fbuf->HasPixels())
        return 0;
    const uint32_t clear = fbuf->GetPixel(0, 0);
    int n = 0;
    for (int y = 0; y < fbuf->Height(); y++)
        for (int x = 0; x < fbuf->Width(); x++)
            n += fbuf->GetPixel(x, y) != clear;
    return n;
}

class GraphicView : public ProgramTest {
protected:
    void SetUp() override {
        if (!plat::display::VirtualX::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        screen = std::make_unique<plat::display::VirtualX>(1024, 768);
        plat::display::Configure(1024, 768, 32);
        ASSERT_TRUE(plat::display::StartPresenting("TitleVexa"));
        ASSERT_TRUE(Start("", SW_SHOWMAXIMIZED));
        // The output raster of a PAL board.
        ComputeOutputRaster(720, 576, 4.0 / 3.0);
        doc = dynamic_cast<KGEN_DOC*>(GetDocManager()->FindDoc(1, 0));
        ASSERT_TRUE(doc);
        view = GetKgenView(doc);
        ASSERT_TRUE(view);
        doc->GetFrame()->ActivateFrame();
        // The view made for the start-up canvas sets itself up again for the board's.
        view->SetRenderMode(view->GetRenderMode());
        Pump();
    }
    void TearDown() override {
        if (started)
            Stop();
        screen.reset();
    }
    // Renders and paints until nothing is left.
    void Settle() {
        doc->UpdateViewsNow();
        Pump();
    }
    void Shot(const char* name) {
        CRect whole;
        view->GetParentFrame()->GetWindowRect(&whole);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &whole)) << name;
    }
    RECT Client() const {
        RECT r;
        view->CWnd::GetClientRect(&r);
        return r;
    }
    std::unique_ptr<plat::display::VirtualX> screen;
    KGEN_DOC* doc = nullptr;
    KGEN_VIEW* view = nullptr;
};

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
