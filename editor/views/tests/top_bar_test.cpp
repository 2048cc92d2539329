// The top bar: undo and redo follow the undo history, the tabs light the mode, and the buttons
// undo and redo.
#include "../../model/tests/command_kit.h"
#include "views/ChangeTimeScaleCommand.h"
#include "plat/Display.h"
#include "shell/DibButton.h"
#include "shell/ScreenLayout.h"
#include "shell/StringUtil.h"
#include "views/TopBar.h"

using namespace model_kit;

namespace {

// Builds the top bar as a real window on a 1024 by 768 screen, so the tests can press its buttons
// with WM_COMMAND and read the outcome from button states, tip texts, the undo history and the
// mode. The bar itself comes from GetTopBar(); the fixture makes and destroys just its window. The
// layout belongs to the fixture and is lent to the app as a raw pointer.
class TopBarTest : public CommandTest {
protected:
    TopBarTest() : CommandTest(true) {
        plat::display::Configure(1024, 768, 32);
        layout = std::make_unique<ScreenLayout>();
        // The layout's rectangles have to be worked out before CreateEx reads the bar's from it.
        layout->Calculate(FALSE);
        app.m_pScreenLayout = layout.get();
        bar = GetTopBar();
        bar->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, *layout->GetTopBarRect(), NULL, 0);
    }
    ~TopBarTest() override {
        bar->DestroyWindow();
        // The layout member is freed after this body ends, so the app must let go of its pointer
        // here.
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }
    // A button that does not exist counts as disabled too.
    bool Enabled(UINT id) { return bar->GetDlgItem(id) && bar->GetDlgItem(id)->IsWindowEnabled(); }
    std::vector<int> Tabs() {
        std::vector<int> out;
        // The ids run in mode order, so entry n of the result is the tab of mode n.
        for (UINT id : {1718u, 1719u, 1720u})
            out.push_back(static_cast<DibButton*>(bar->GetDlgItem(id))->GetCheck());
        return out;
    }
    std::unique_ptr<ScreenLayout> layout;
    TopBar* bar = NULL;
};

TEST_F(TopBarTest, UndoAndRedoFollowTheHistoryAndRunIt) {
    ASSERT_TRUE(bar->GetSafeHwnd());
    EXPECT_FALSE(Enabled(TopBar::idUndo));
    EXPECT_FALSE(Enabled(TopBar::idRedo));
    EXPECT_EQ(std::string(TopBar::TipText(TopBar::idUndo)), "Nothing to Undo");
    EXPECT_EQ(std::string(TopBar::TipText(TopBar::idRedo)), "Nothing to Redo");

    Timeline* timeline = GetMovieWnd()->GetTimeline();
    // The span of 500 is what undo has to bring back; the command below narrows it to 100, which
    // redo has to restore.
    timeline->SetTimeRange(0, 500, FALSE);
    timeline->SaveRange();
    ChangeTimeScaleCommand(0, 100).Execute(TRUE);
    EXPECT_TRUE(Enabled(TopBar::idUndo));
    EXPECT_FALSE(Enabled(TopBar::idRedo));
    // One blank between the text and the command's name, as in the Edit menu.
    EXPECT_EQ(std::string(TopBar::TipText(TopBar::idUndo)), "Undo Zoom");

    // SendMessage returns after the handler has run, so the effects can be checked at once.
    bar->SendMessage(WM_COMMAND, TopBar::idUndo);
    EXPECT_EQ(timeline->GetSpan(), 500.0);
    EXPECT_FALSE(Enabled(TopBar::idUndo));
    EXPECT_TRUE(Enabled(TopBar::idRedo));
    EXPECT_EQ(std::string(TopBar::TipText(TopBar::idRedo)), "Redo Zoom");
    EXPECT_EQ(std::string(TopBar::TipText(TopBar::idUndo)), "Nothing to Undo");

    bar->SendMessage(WM_COMMAND, TopBar::idRedo);
    EXPECT_EQ(timeline->GetSpan(), 100.0);
    EXPECT_TRUE(Enabled(TopBar::idUndo));
    EXPECT_FALSE(Enabled(TopBar::idRedo));
}

TEST_F(TopBarTest, TheVersionTextStandsInItsPlaceOverTheBar) {
    CWnd* version = bar->GetDlgItem(TopBar::idVersionText);
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->IsWindowVisible());
    XStatic* label = DYNAMIC_DOWNCAST(XStatic, version);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->m_textColor, RGB(255, 255, 255));
    EXPECT_EQ(label->m_text, settings->GetProductName() + " " + settings->GetVersionText());
    CRect placed;
    version->GetWindowRect(&placed);
    // GetWindowRect answers in screen coordinates, while the layout's rectangle is compared in the
    // bar's own.
    bar->ScreenToClient(&placed);
    EXPECT_EQ(placed, CRect(*layout->GetTopBarVersionTextRect()));
}

TEST_F(TopBarTest, ATabsModeSwitchIsAnUndoStepNamedAfterTheMode) {
    app.SetMode(1);
    // Counted after the switch to mode 1, so the difference below is the tab press alone.
    const int steps = undoer.GetUndoCount();
    bar->SendMessage(WM_COMMAND, TopBar::idCaptureTab);
    EXPECT_EQ(app.GetMode(), 0);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(std::string(TopBar::TipText(TopBar::idUndo)), "Undo " + std::string(LoadResString(50205)));
    bar->SendMessage(WM_COMMAND, TopBar::idUndo);
    EXPECT_EQ(app.GetMode(), 1);
    EXPECT_EQ(Tabs(), (std::vector<int>{0, 1, 0}));
}

TEST_F(TopBarTest, TabsLightExactlyTheMode) {
    EXPECT_EQ(std::string(TopBar::TipText(TopBar::idEditTab)), "Edit Mode");
    // Each pass changes the mode, so the tab lit before must also go out: after 0, mode 2 expects
    // {0, 0, 1}.
    for (int mode : {0, 2, 1}) {
        bar->SetModeButtons(mode);
        std::vector<int> expected(3, 0);
        expected[mode] = 1;
        EXPECT_EQ(Tabs(), expected) << mode;
    }
}

}  // namespace
