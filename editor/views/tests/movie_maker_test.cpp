// The make-movie window with its maker bar and panels, and the movie title bar on the headless
// desktop: the name with the unsaved mark, a drop message in its place, the view buttons and the
// toolbox button.
#include <memory>

#include "desktop_kit.h"
#include "kavlo/TempRoot.h"
#include "output/FileConformer.h"
#include "output/TapeConformer.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "views/MovieMakerBar.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieTitleBar.h"
#include "views/Toolbox.h"

using namespace model_kit;

namespace {

// Records what an update handler asks for. -1 stays when the handler never calls Enable or
// SetCheck, so a command left untouched can be told from one that is disabled, which gives 0.
struct UiProbe : CCmdUI {
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override {
        enabled = on ? 1 : 0;
        // The base Enable is replaced, so the flag it would set for the routing code is set here.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int on) override { checked = on; }
};

class MovieMakerTest : public CommandTest {
protected:
    MovieMakerTest() : CommandTest(true) { maker = GetMovieMakerWnd(); }
    // The answer says only that some handler took the command, not that it had an effect.
    bool Command(CCmdTarget* target, UINT id) { return target->OnCmdMsg(id, CN_COMMAND, NULL, NULL) != FALSE; }
    // Each query gets a fresh probe, so nothing carries over from the last one. The routing result
    // is dropped: an id without an update handler simply leaves both fields at -1.
    UiProbe Update(UINT id) {
        UiProbe probe;
        probe.m_nID = id;
        maker->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, NULL);
        return probe;
    }
    MovieMakerWnd* maker = NULL;
};

// The make-file panel's accessor answers the window's panel, and makes it there on request only.
TEST_F(MovieMakerTest, TheFilePanelsAccessorMakesItInTheWindowOnRequest) {
    ASSERT_NE(maker, nullptr);
    // Has to be asked before the call with 1, because the panel made there stays.
    EXPECT_EQ(GetFileConformer(0), nullptr);
    FileConformer* file = GetFileConformer(1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(maker->GetFileConformer(false), file);
    EXPECT_EQ(::GetParent(file->GetSafeHwnd()), maker->GetSafeHwnd());
    // A second request answers the same panel instead of making another.
    EXPECT_EQ(GetFileConformer(1), file);
}

TEST_F(MovieMakerTest, ThePanelShownFollowsTheTypeAndShowingRereadsTheSetting) {
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->GetActiveConformer(), nullptr);
    EXPECT_EQ(maker->GetTapeConformer(false), nullptr);  // made on request only
    // Type 1 is the file panel and type 0 the tape panel. Choosing one makes its panel if needed,
    // activates it, deactivates the other and stores the choice in the setting, TRUE for file.
    maker->SetConformerType(1);
    FileConformer* file = maker->GetFileConformer(false);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(maker->GetActiveConformer(), file);
    EXPECT_TRUE(file->IsActivated());
    EXPECT_EQ(maker->GetTapeConformer(false), nullptr);
    EXPECT_TRUE(settings->GetConformer());
    maker->SetConformerType(0);
    // Asking with false is enough here, since choosing type 0 has just made the panel.
    TapeConformer* tape = maker->GetTapeConformer(false);
    EXPECT_EQ(maker->GetActiveConformer(), tape);
    EXPECT_TRUE(tape->IsActivated());
    EXPECT_FALSE(file->IsActivated());
    EXPECT_FALSE(settings->GetConformer());

    // Hidden, then the setting changes elsewhere: showing again takes it.
    maker->Show(FALSE);
    // Hiding leaves no panel active, although both still exist.
    EXPECT_EQ(maker->GetActiveConformer(), nullptr);
    EXPECT_FALSE(tape->IsActivated());
    // Written past the window, which still holds type 0 and can learn of the change only from the
    // next Show.
    settings->SetConformer(TRUE);
    maker->Show(TRUE);
    EXPECT_EQ(maker->GetConformerType(), 1);
    // The file panel made at the start is used again, not replaced.
    EXPECT_EQ(maker->GetActiveConformer(), file);
    // Shown already with a panel: the setting is not read again.
    settings->SetConformer(FALSE);
    maker->Show(TRUE);
    EXPECT_EQ(maker->GetConformerType(), 1);
}

TEST_F(MovieMakerTest, ChoosingTheTypeAlreadyChosenRecordsNothing) {
    // Done before the undo count is taken, so this choice is not counted and the first two rows
    // below press the type already current.
    maker->SetConformerType(0);
    MovieMakerBar* bar = maker->GetMovieMakerBar(true);
    const int steps = undoer.GetUndoCount();
    struct Case {
        CCmdTarget* target;
        UINT id;
        int type;   // the type after the press
        int steps;  // undo steps added so far
    } cases[] = {
        {maker, MovieMakerWnd::idTapeType, 0, 0},
        {bar, MovieMakerBar::idTape, 0, 0},
        {maker, MovieMakerWnd::idFileType, 1, 1},
        {bar, MovieMakerBar::idFile, 1, 1},
        {bar, MovieMakerBar::idTape, 0, 2},
    };
    // The rows build on each other: the types after each press run 0, 0, 1, 1, 0, so the added
    // steps run 0, 0, 1, 1, 2. Window and bar commands share one type, and whichever is pressed,
    // both must show it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(Command(c.target, c.id));
        EXPECT_EQ(maker->GetConformerType(), c.type);
        EXPECT_EQ(undoer.GetUndoCount(), steps + c.steps);
        EXPECT_EQ(bar->GetCheckedType(), c.type);
        EXPECT_EQ(Update(MovieMakerWnd::idTapeType).checked, c.type == 0 ? 1 : 0);
        EXPECT_EQ(Update(MovieMakerWnd::idFileType).checked, c.type == 1 ? 1 : 0);
    }
    // Takes back only the last row's change from 1 to 0. The bar has to follow the undo without a
    // press of its own.
    undoer.Undo();
    EXPECT_EQ(maker->GetConformerType(), 1);
    EXPECT_EQ(bar->GetCheckedType(), 1);
}

TEST_F(MovieMakerTest, MakePauseAndCancelGoToThePanelShownAndNowhereWithoutOne) {
    // No panel: the commands are taken and do nothing.
    for (UINT id : {MovieMakerWnd::idMake, MovieMakerWnd::idPause, MovieMakerWnd::idCancel}) {
        EXPECT_TRUE(Command(maker, id));
        // The update handler calls neither Enable(TRUE) nor Enable(FALSE) when there is no panel,
        // hence -1 and not 0.
        EXPECT_EQ(Update(id).enabled, -1);
    }
    // Make while idle only; pause and cancel while making.
    maker->SetConformerType(0);
    TapeConformer* tape = maker->GetTapeConformer(false);
    // Each row gives a state and the enabled value expected for the three commands in it, so idle
    // reads 1, 0, 0. No state enables both make and cancel.
    struct Case {
        int state, make, pause, cancel;
    } cases[] = {{Conformer::stateIdle, 1, 0, 0},
                 {Conformer::stateMaking, 0, 1, 1},
                 {Conformer::statePaused, 0, 0, 0},
                 {Conformer::stateRendering, 0, 0, 0}};
    for (const Case& c : cases) {
        // The state is set directly, so no real make has to run to reach it.
        tape->SetState(c.state);
        EXPECT_EQ(Update(MovieMakerWnd::idMake).enabled, c.make) << c.state;
        EXPECT_EQ(Update(MovieMakerWnd::idPause).enabled, c.pause) << c.state;
        EXPECT_EQ(Update(MovieMakerWnd::idCancel).enabled, c.cancel) << c.state;
    }
    // Stop reaches the panel shown: a paused panel without a run goes idle.
    tape->SetState(Conformer::statePaused);
    // The table has cancel disabled while paused, yet a command sent straight to the window is
    // still handled, because this route does not consult the update state.
    EXPECT_TRUE(Command(maker, MovieMakerWnd::idCancel));
    EXPECT_EQ(tape->GetState(), Conformer::stateIdle);
}

TEST_F(MovieMakerTest, MakingTheWholeTapeWithoutABoxEndsAtOnce) {
    const int steps = undoer.GetUndoCount();
    EXPECT_TRUE(Command(maker, MovieMakerWnd::idMakeWholeTape));
    // The command counts as handled, but without a box there is nothing to undo.
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    // A null type lists nothing, so the answer is an empty string and not the format with blank
    // fields.
    EXPECT_TRUE(MovieMakerWnd::ListCompressors(GUID_NULL, "Video Compressor %d: %s\n").IsEmpty());
}

// ---- the movie title bar on the desktop -----------------------------------------------------------

class MovieTitleBarTest : public DesktopTest {
protected:
    MovieTitleBarTest() {
        EXPECT_TRUE(bar.CreateBar(&parent));
        // Lets the messages left over from creation run before a test looks at the bar.
        plat::user::PumpUntilIdle();
    }
    ~MovieTitleBarTest() override {
        // The window goes first, while the bar object and the base fixture are still whole.
        bar.DestroyWindow();
    }
    void Shoot(const char* name) {
        // Erases and paints at once, so the picture shows the present text and not an update still
        // waiting.
        bar.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        plat::user::PumpUntilIdle();
        CRect shown;
        bar.GetWindowRect(&shown);
        // Only the saving is checked; the picture is not compared with another.
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &shown));
    }
    // Pixels of the text area in pure red, as a drop message is drawn.
    int RedPixels() {
        // Reads what is on the window now, so callers must have let the bar repaint first.
        CClientDC dc(&bar);
        const RECT& r = *layout->GetMovieTitleBarRect2();
        int n = 0;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++) {
                // Keeps the 24 colour bits. A failed read, CLR_INVALID, becomes white by this and
                // is not counted as red.
                COLORREF c = dc.GetPixel(x, y) & 0xFFFFFF;
                // Limits instead of exact red let darker or blended letter edges count: (200, 60,
                // 60) is red here, (255, 128, 128) is not.
                n += GetRValue(c) > 160 && GetGValue(c) < 80 && GetBValue(c) < 80;
            }
        return n;
    }

    MovieTitleBar bar;
};

TEST_F(MovieTitleBarTest, TheNameCarriesTheUnsavedMarkAndADropMessageShowsInRedInItsPlace) {
    movie->SetPathName("C:\\Movies\\Holiday.zdr", FALSE);
    movie->SetModifiedFlag(TRUE);
    // The name is the path without folder and extension, and the unsaved mark is a space and a
    // star.
    EXPECT_EQ(std::string(bar.GetShownText()), "Holiday *");
    Shoot("movie_title_bar_modified");
    // Taken before the message is set, so red found afterwards can come only from the message.
    EXPECT_EQ(RedPixels(), 0);
    bar.SetTitle("Only sounds go on the sound effect track.");
    Shoot("movie_title_bar_message");
    EXPECT_GT(RedPixels(), 20);
    bar.SetTitle(CString());
    EXPECT_EQ(std::string(bar.GetShownText()), "Holiday *");
    // The text is right at once, but the pixels change only when the repaint has run.
    plat::user::PumpUntilIdle();
    EXPECT_EQ(RedPixels(), 0);
    movie->SetModifiedFlag(FALSE);
    EXPECT_EQ(std::string(bar.GetShownText()), "Holiday");
}

TEST_F(MovieTitleBarTest, TheToolboxButtonOpensAndClosesTheToolbox) {
    ZandorView* main = ZandorView::Get();
    ASSERT_NE(main, nullptr);
    // Starts with the toolbox closed, so the first press has to open it and the second to close
    // it.
    main->ShowToolbox(0, 0);
    // SendMessage returns after the bar has handled the command, so the results can be read
    // without pumping messages.
    bar.SendMessage(WM_COMMAND, MovieTitleBar::idToolbox);
    EXPECT_TRUE(main->m_bToolboxShown);
    EXPECT_TRUE(bar.IsToolboxButtonChecked());
    EXPECT_EQ(MovieTitleBar::TipText(MovieTitleBar::idToolbox, bar.IsToolboxButtonChecked()), LoadResString(50655));
    bar.SendMessage(WM_COMMAND, MovieTitleBar::idToolbox);
    EXPECT_FALSE(main->m_bToolboxShown);
    EXPECT_FALSE(bar.IsToolboxButtonChecked());
    // Every tip fits the notification's buffer.
    for (UINT id : {MovieTitleBar::idStoryboard, MovieTitleBar::idTimeline, MovieTitleBar::idTextlist,
                    MovieTitleBar::idToolbox})
        EXPECT_LE(MovieTitleBar::TipText(id, false).GetLength(), 79);
}

}  // namespace
