// The text list in the running editor, on a private X server: chosen with the title bar's button,
// a movie of a dozen clips of each kind in time order, and edits from the clip menu and the keys
// undone from the top bar and the keyboard.
#include "window_kit.h"
#include "audio/WaveAsset.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "plat/Menus.h"
#include "shell/ScreenLayout.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/TextSnapshot.h"
#include "views/Textlist.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/TopBar.h"
#include "views/TrimmerTool.h"

using namespace app_kit;

namespace {

class TextlistInEditorTest : public WindowTest {
protected:
    void Click(CWnd* wnd, int button = 0) {
        CRect r;
        wnd->GetWindowRect(&r);
        plat::user::InjectClick(r.CenterPoint().x, r.CenterPoint().y, button);
    }
};

TEST_F(TextlistInEditorTest, ShowsTheMovieAndUndoesItsEditsFromTheTopBarAndTheKeys) {
    // A dozen scenes with transitions between them, a dozen titles over them and a dozen sounds.
    ClipList& clips = *Movie::GetCurrentClipList();
    // The scenes come from one tape, each from its own place on it.
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    for (int i = 0; i < 12; i++) {
        if (i > 0)
            clips.AddTail(model_kit::TransitionClip(1, 0, 0, 20));
        clips.AddTail(model_kit::SceneClip(tape, 0, 0, 100 + i, 40 + 450 * i));
    }
    clips.FixTimes(NULL, 1, 0, 0);
    for (int i = 0; i < 12; i++) {
        clips.AddTail(model_kit::GraphicClip(1, 20 + 80 * i, 40, true));
        clips.AddTail(model_kit::MakeClip(RefPtr<Asset>(new WaveAsset("C:\\bang.wav", 0, 30)), 3, 50 + 80 * i, 20, true));
    }
    clips.FixTimes(NULL, 1, 0, 0);
    const int count = clips.GetCount();
    ASSERT_EQ(count, 12 + 11 + 24);

    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    Undoer* undoer = app->m_pUndoer;
    ASSERT_NE(undoer, nullptr);
    wnd->SetViewType(1);
    PumpAsTheProgram();

    // The title bar's text-list button chooses the view as one undo step.
    MovieTitleBar* bar = wnd->GetTitleBar();
    ASSERT_TRUE(bar->GetSafeHwnd());
    CWnd* button = bar->GetDlgItem(MovieTitleBar::idTextlist);
    ASSERT_NE(button, nullptr);
    int steps = undoer->GetUndoCount();
    Click(button);
    PumpAsTheProgram();
    EXPECT_EQ(wnd->GetViewType(), 3);
    EXPECT_EQ(bar->GetCheckedView(), 3);
    EXPECT_EQ(undoer->GetUndoCount(), steps + 1);
    // The button of the view shown chooses it again, as a step of its own that changes nothing.
    Click(button);
    PumpAsTheProgram();
    EXPECT_EQ(undoer->GetUndoCount(), steps + 2);
    EXPECT_EQ(wnd->GetViewType(), 3);
    EXPECT_EQ(bar->GetCheckedView(), 3);
    undoer->Undo();
    EXPECT_EQ(wnd->GetViewType(), 3);
    EXPECT_EQ(bar->GetCheckedView(), 3);

    Textlist* list = wnd->GetTextlist();
    ASSERT_TRUE(list->IsWindowVisible());
    ASSERT_GE(list->GetPageSize(), 8);
    // Rows in time order: scene 1, the title over it, the sound, the transition, scene 2 ...
    std::vector<int> kinds;
    for (int p = 0; p < 5; p++)
        kinds.push_back(list->GetRow(p)->GetClip()->GetAssetType());
    EXPECT_EQ(kinds, (std::vector<int>{2, 3, 4, 1, 2}));
    EXPECT_EQ(list->GetRow(0)->GetNumber(), 1);
    EXPECT_EQ(list->GetRow(4)->GetNumber(), 2);

    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("textlist_window"), &whole));

    // The clip menu of a row: its Delete removes the row's clip.
    RefPtr<Clip> sound = list->GetRow(2)->GetClip();
    plat::menus::ClearRecordedMenus();
    plat::menus::PushMenuAnswer(32778);
    Click(list->GetRow(2), 1);
    PumpAsTheProgram();
    ASSERT_EQ(plat::menus::RecordedMenus().size(), 1u);
    EXPECT_EQ(plat::menus::RecordedMenus()[0].command, 32778u);
    EXPECT_EQ(clips.GetCount(), count - 1);
    EXPECT_FALSE(clips.GetClips().Find(sound));

    // Undone with the top bar's button.
    TopBar* top = GetTopBar();
    ASSERT_TRUE(top && top->GetSafeHwnd());
    CWnd* undo = top->GetDlgItem(TopBar::idUndo);
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->IsWindowEnabled());
    Click(undo);
    PumpAsTheProgram();
    EXPECT_EQ(clips.GetCount(), count);

    // The keys: a click selects the first scene, the right arrow the next row, each one undo
    // step; Delete removes the scene, Ctrl+Z brings it back.
    steps = undoer->GetUndoCount();
    Click(list->GetRow(0));
    PumpAsTheProgram();
    RefPtr<Clip> first = list->GetRow(0)->GetClip();
    EXPECT_TRUE(first->IsSelected());
    EXPECT_EQ(undoer->GetUndoCount(), steps + 1);
    Key(VK_RIGHT);
    EXPECT_EQ(undoer->GetUndoCount(), steps + 2);
    EXPECT_FALSE(first->IsSelected());
    EXPECT_TRUE(list->GetRow(1)->GetClip()->IsSelected());
    Key('Z', VK_CONTROL);
    EXPECT_TRUE(first->IsSelected());
    EXPECT_FALSE(list->GetRow(1)->GetClip()->IsSelected());
    Key(VK_DELETE);
    EXPECT_EQ(clips.GetCount(), count - 1);
    EXPECT_NE(list->GetRow(0)->GetClip().Get(), first.Get());
    Key('Z', VK_CONTROL);
    EXPECT_EQ(clips.GetCount(), count);
    EXPECT_EQ(list->GetRow(0)->GetClip()->GetAssetType(), 2);

    // Page down shows the next rows; Ctrl+1 zooms the time line to a second, undone by Ctrl+Z.
    Key(VK_NEXT);
    EXPECT_GT(list->GetFirstScreenPosition(), 0);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("textlist_second_page"), &whole));
    Key('1', VK_CONTROL);
    EXPECT_EQ(wnd->GetTimeline()->GetSpan(), double(Timecode::GetFramesPerSecond()));

}

// A title's duration typed into its tool as the field shows a time, after clearing the field as
// in a text box (Backspace does nothing here): the title lasts the time typed, in one undo step.
TEST_F(TextlistInEditorTest, ATitlesDurationTypedAsATimeIsThatTime) {
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    clips.AddTail(model_kit::SceneClip(tape, 0, 0, 600, 40));
    clips.FixTimes(NULL, 1, 0, 0);
    clips.AddTail(model_kit::GraphicClip(1, 20, 4 * Timecode::GetFramesPerSecond(), true));
    clips.FixTimes(NULL, 1, 0, 0);
    auto title = [&]() -> Clip* {
        for (int i = 0; i < clips.GetCount(); i++)
            if (clips.GetAt(i)->GetAssetType() == 3)
                return clips.GetAt(i);
        return nullptr;
    };
    ASSERT_NE(title(), nullptr);
    MovieWnd* wnd = GetMovieWnd();
    wnd->SetViewType(3);
    PumpAsTheProgram();
    Textlist* list = wnd->GetTextlist();
    int row = 0;
    while (row < 2 && list->GetRow(row)->GetClip() != title())
        row++;
    ASSERT_LT(row, 2);
    CRect r;
    list->GetRow(row)->GetWindowRect(&r);
    plat::user::InjectDoubleClick(r.CenterPoint().x, r.CenterPoint().y);
    PumpAsTheProgram();
    Toolbox* box = GetToolbox(0);
    ASSERT_NE(box, nullptr);
    auto* tool = DYNAMIC_DOWNCAST(TrimmerTool, box->GetCurrentTool());
    ASSERT_NE(tool, nullptr);
    TimeEdit& duration = tool->GetDurationCtrl().GetEdit();
    ASSERT_TRUE(duration.IsWindowVisible());

    Undoer* undoer = app->m_pUndoer;
    const int steps = undoer->GetUndoCount();
    Click(&duration);
    PumpAsTheProgram();
    Key(VK_END);
    for (int i = 0; i < 12; i++)
        Key(VK_BACK);
    plat::user::InjectText("0:00:02.00");
    PumpAsTheProgram();
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("title_duration_typed"), &whole));
    Key(VK_RETURN);
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(title()->GetDuration().FormatShort(), Timecode(0, 0, 2, 0).FormatShort());
    EXPECT_EQ(duration.GetTime().FormatShort(), Timecode(0, 0, 2, 0).FormatShort());
    EXPECT_EQ(undoer->GetUndoCount(), steps + 1);
}

}  // namespace
