// The designer started as a user starts it, on a private X server: showing and hiding the style
// presets moves the title window about, and presets left open come back at the next start; what
// the screen then shows is what a full repaint gives, and the presets' caption names them.
#include "program_kit.h"

#include <memory>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/TARSO_DOC.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"
#include "plat/DisplayTesting.h"
#include "plat/User.h"

using namespace program_kit;

namespace {

class PresetsWindow : public ProgramTest {
protected:
    void SetUp() override {
        if (!plat::display::VirtualX::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        screen = std::make_unique<plat::display::VirtualX>(1024, 768);
        plat::display::Configure(1024, 768, 32);
        ASSERT_TRUE(plat::display::StartPresenting("TitleVexa"));
        ASSERT_TRUE(Start());
        Pump();
    }
    void TearDown() override {
        Stop();
        screen.reset();
    }
    // The screen's colours over the frame's client area, row by row.
    std::vector<COLORREF> ClientPixels() {
        CRect area;
        ::GetClientRect(Frame()->m_hWndMDIClient, &area);
        ::MapWindowPoints(Frame()->m_hWndMDIClient, nullptr, reinterpret_cast<POINT*>(&area), 2);
        return ScreenPixels(area);
    }
    // How many pixels differ between what the screen shows and a repaint of everything.
    int StaleAfterRepaint(const char* name) {
        PumpAsTheProgram();
        if (auto shownOnServer = plat::display::CapturePresentedWindow())
            EXPECT_EQ(plat::display::DescribeDifference(*shownOnServer, *plat::display::Screen()), "") << name;
        const std::vector<COLORREF> shown = ClientPixels();
        CRect whole;
        Frame()->GetWindowRect(&whole);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &whole)) << name;
        Frame()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        Pump();
        const std::vector<COLORREF> repainted = ClientPixels();
        int differ = 0;
        for (size_t i = 0; i < shown.size() && i < repainted.size(); i++)
            differ += shown[i] != repainted[i];
        return differ;
    }
    std::unique_ptr<plat::display::VirtualX> screen;
};

TEST_F(PresetsWindow, ShowingAndHidingThePresetsLeavesNoOldWindowOnScreen) {
    EXPECT_EQ(StaleAfterRepaint("titler_presets_before"), 0);
    // View, Style Presets: the presets come in at the right and the title window moves over.
    Frame()->PostMessage(WM_COMMAND, 34006);
    EXPECT_EQ(StaleAfterRepaint("titler_presets_shown"), 0);
    // And away again.
    Frame()->PostMessage(WM_COMMAND, 34006);
    EXPECT_EQ(StaleAfterRepaint("titler_presets_hidden"), 0);
}

TEST_F(PresetsWindow, PresetsLeftOpenComeBackWholeAtTheNextStart) {
    Frame()->PostMessage(WM_COMMAND, 34006);
    PumpAsTheProgram();
    Frame()->SendMessage(WM_CLOSE);
    Pump();
    Stop();
    ASSERT_TRUE(Start());
    PumpAsTheProgram();
    TARSO_DOC* presets = GetDocManager()->FindDoc(6, 0);
    ASSERT_TRUE(presets);
    CFrameWnd* frame = presets->GetFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsWindowVisible());
    CString caption;
    frame->GetWindowText(caption);
    EXPECT_EQ(std::string(caption), "Style Presets");
    EXPECT_EQ(StaleAfterRepaint("titler_presets_again"), 0);
}

}  // namespace
