// The movie window: choosing views, and the movie area's commands turned into undoable commands.
#include "../../model/tests/command_kit.h"
#include "views/ChangeTimeScaleCommand.h"
#include "shell/StringUtil.h"
#include "views/MovieTitleBar.h"
#include "views/MovieView.h"
#include "views/Storyboard.h"
#include "views/Textlist.h"
#include "views/Timeline.h"

using namespace model_kit;

namespace {

// -1 means that no handler called Enable, which is different from a command disabled with 0.
struct EnableProbe : CCmdUI {
    int enabled = -1;
    void Enable(BOOL on) override {
        enabled = on ? 1 : 0;
        m_bEnableChanged = TRUE;
    }
};

class MovieWindowTest : public CommandTest {
protected:
    MovieWindowTest() : CommandTest(true) {
        // Four clips are in the list before each test, which the counts and selection patterns
        // below rely on.
        for (int i = 0; i < 4; i++)
            Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
        Clips().FixTimes(NULL, 1, 0, 0);
        wnd = GetMovieWnd();
    }
    bool Command(UINT id) { return wnd->OnCmdMsg(id, CN_COMMAND, NULL, NULL) != FALSE; }
    // Answers 1 or 0 as the handler decided, or -1 if none did, so a test for 0 also proves that a
    // handler disabled the command itself.
    int Enabled(UINT id) {
        EnableProbe probe;
        probe.m_nID = id;
        wnd->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, NULL);
        return probe.enabled;
    }
    // One flag per clip in list order. The comparison turns any nonzero BOOL into true, so whole
    // patterns can be compared.
    std::vector<bool> Selection() {
        std::vector<bool> out;
        for (int i = 0; i < Clips().GetCount(); i++)
            out.push_back(At(i)->IsSelected() != FALSE);
        return out;
    }
    MovieWnd* wnd = NULL;
};

TEST_F(MovieWindowTest, ViewsAreMadeOnFirstUseAndKeepTheirOwnAnchor) {
    // Type 1 is the storyboard, 2 the timeline and 3 the text list.
    wnd->SetViewType(1);
    Storyboard* storyboard = wnd->GetStoryboard();
    EXPECT_EQ(wnd->GetView(), storyboard);
    EXPECT_EQ(wnd->GetListView(), storyboard);
    // A mark on this one view object; it would be lost if coming back to the storyboard made a new
    // one.
    storyboard->m_nAnchor = 3;

    // The type that is current changes nothing, not even the stored setting.
    settings->SetMovieView(2);
    wnd->SetViewType(1);
    EXPECT_EQ(settings->GetMovieView(), 2);

    wnd->SetViewType(3);
    EXPECT_EQ(wnd->GetView(), wnd->GetTextlist());
    EXPECT_EQ(wnd->GetListView(), wnd->GetTextlist());
    EXPECT_EQ(settings->GetMovieView(), 3);
    // The text list starts with an anchor of its own at 0 and does not take over the storyboard's
    // 3.
    EXPECT_EQ(wnd->GetView()->m_nAnchor, 0);

    wnd->SetViewType(2);
    EXPECT_EQ(wnd->GetView(), wnd->GetTimeline());
    // The timeline is a view but not a list view, so callers of GetListView must be ready for
    // null.
    EXPECT_EQ(wnd->GetListView(), nullptr);
    wnd->SetViewType(1);
    EXPECT_EQ(wnd->GetView()->m_nAnchor, 3);

    wnd->SetInsertPoint(3, 120);
    EXPECT_EQ(wnd->GetInsertTrack(), 3);
    EXPECT_EQ(wnd->GetInsertPosition(), 120);
}

TEST_F(MovieWindowTest, EditCommandsNeedAShownSelectionAndSelectKeysAlwaysWork) {
    // 57634 is copy and 57635 is cut. With nothing selected they must be disabled by their
    // handlers, not just left alone.
    for (UINT id : {32778u, 57634u, 57635u})
        EXPECT_EQ(Enabled(id), 0) << id;
    // 57642 is select all, which like the others here needs no selection to start from.
    for (UINT id : {57642u, 32791u, 32798u, 32801u, 32806u})
        EXPECT_EQ(Enabled(id), 1) << id;
    // A partial selection, so undoing select all has to bring back exactly this pattern and cannot
    // pass by clearing everything.
    Select({1});
    for (UINT id : {32778u, 57634u, 57635u})
        EXPECT_EQ(Enabled(id), 1) << id;

    // Select all is recorded and undone.
    ASSERT_TRUE(Command(57642));
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, true, true}));
    // Counted after select all has been recorded, so the undo must lower it by one.
    int recorded = undoer.GetUndoCount();
    undoer.Undo();
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(undoer.GetUndoCount(), recorded - 1);
}

TEST_F(MovieWindowTest, CopyRecordsNothingAndCutRecords) {
    Select({0, 2});
    int before = undoer.GetUndoCount();
    ASSERT_TRUE(Command(57634));
    EXPECT_EQ(undoer.GetUndoCount(), before);
    EXPECT_EQ(Clips().GetCount(), 4);
    // 57637 is paste, which can be used as soon as the copy has been made.
    EXPECT_EQ(Enabled(57637), 1);

    ASSERT_TRUE(Command(57635));
    // Both clips go in one step, so the single undo below brings the count from 2 back to 4.
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    EXPECT_EQ(Clips().GetCount(), 2);
    undoer.Undo();
    EXPECT_EQ(Clips().GetCount(), 4);

    // Cut without a shown selection does nothing.
    Select({});
    // The command is still taken, so only the count can show that nothing was done. It equals the
    // first count because the earlier cut has been undone.
    ASSERT_TRUE(Command(57635));
    EXPECT_EQ(undoer.GetUndoCount(), before);
}

TEST_F(MovieWindowTest, PasteInsertsTheCopiedClipsAtThePlayerTime) {
    Select({3});
    ASSERT_TRUE(Command(57634));
    // The one copied clip takes the list from 4 to 5, and the paste is one step, so one undo takes
    // it back to 4.
    ASSERT_TRUE(Command(57637));
    EXPECT_EQ(Clips().GetCount(), 5);
    undoer.Undo();
    EXPECT_EQ(Clips().GetCount(), 4);
}

TEST_F(MovieWindowTest, ZoomsAreUndoableAndNeedAMovieWithLength) {
    Timeline* timeline = wnd->GetTimeline();
    // Spans are in frames, so seconds are multiplied by this rate; at 30 frames a second, a zoom
    // of 60 seconds spans 1800.
    int fps = Timecode::GetFramesPerSecond();
    timeline->SetTimeRange(123.5, 1000, FALSE);
    timeline->SaveRange();  // a saved range older than the zoom must not leak into its undo
    // Changes the range again without saving it. Undoing the first zoom must lead to this 900, not
    // to the saved 1000.
    timeline->SetTimeRange(123.5, 900, FALSE);

    // The zooms and the seconds they show.
    const std::pair<UINT, int> zooms[] = {{32812, 1},    {32814, 10},    {32815, 30},  {32999, 60},
                                          {32816, 300}, {32817, 1200}, {32818, 3600}};
    for (auto [id, seconds] : zooms) {
        int before = undoer.GetUndoCount();
        ASSERT_TRUE(Command(id)) << id;
        // These zooms change only the span and keep the start where it was.
        EXPECT_EQ(timeline->GetStart(), 123.5) << id;
        EXPECT_EQ(timeline->GetSpan(), double(fps) * seconds) << id;
        EXPECT_EQ(undoer.GetUndoCount(), before + 1) << id;
    }
    // Each step undoes to the range before it, down to the first.
    undoer.Undo();
    // Seven zooms were made, the last to 3600 seconds, so one undo shows 1200 and six more lead
    // back to the range before the first.
    EXPECT_EQ(timeline->GetSpan(), double(fps) * 1200);
    for (int i = 0; i < 6; i++)
        undoer.Undo();
    EXPECT_EQ(timeline->GetStart(), 123.5);
    EXPECT_EQ(timeline->GetSpan(), 900.0);
    // Redo takes the first zoom again, which spans one second.
    undoer.Redo();
    EXPECT_EQ(timeline->GetSpan(), double(fps));

    // The whole movie: from 0 over its length.
    ASSERT_TRUE(Command(32813));
    // This zoom moves the start as well, from 123.5 to 0, so its undo has to restore both values.
    EXPECT_EQ(timeline->GetStart(), 0.0);
    EXPECT_EQ(timeline->GetSpan(), double(Clips().GetLength().GetValue()));
    undoer.Undo();
    EXPECT_EQ(timeline->GetStart(), 123.5);
    EXPECT_EQ(timeline->GetSpan(), double(fps));

    for (UINT id : {32812u, 32813u, 32818u, 32999u})
        EXPECT_EQ(Enabled(id), 1) << id;
    // An empty list has no length to zoom over, so all eight zoom commands must be off.
    Clips().RemoveAll();
    for (UINT id : {32812u, 32813u, 32814u, 32815u, 32816u, 32817u, 32818u, 32999u})
        EXPECT_EQ(Enabled(id), 0) << id;
    // Select all stays enabled even now, so the zeros above come from the zooms' own rule and not
    // from the window refusing everything.
    EXPECT_EQ(Enabled(57642), 1);
}

TEST_F(MovieWindowTest, ZoomCommandKeepsItsRangeThroughTheUndoHistory) {
    // Undo and redo re-create the command from its stored form.
    ChangeTimeScaleCommand zoom(12.25, 345.5);
    auto bytes = Store([&](CArchive& ar) { zoom.Serialize(ar); });
    // Built without a range, so the values checked below can come only from the stored bytes.
    ChangeTimeScaleCommand back;
    Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    // 12.25 and 345.5 have exact binary forms, so plain equality can be asked for.
    EXPECT_EQ(back.m_start, 12.25);
    EXPECT_EQ(back.m_span, 345.5);
    EXPECT_EQ(zoom.GetName(), CString("Zoom"));
}

TEST_F(MovieWindowTest, TitleBarLightsTheViewShownAndShowsMessagesInsteadOfTheName) {
    MovieTitleBar* bar = wnd->GetTitleBar();
    ASSERT_NE(bar, nullptr);
    // Neighbouring types differ, since choosing the current type would change nothing and prove
    // nothing.
    for (int type : {3, 1, 2}) {
        wnd->SetViewType(type);
        EXPECT_EQ(bar->GetCheckedView(), type);
    }
    // The toolbox button works in the edit mode only, and is lit while the toolbox shows.
    for (int mode : {0, 2, 1}) {
        // Mode 1 is tried last, which leaves the view in the edit mode for the toolbox steps that
        // follow.
        view->SetMode(mode);
        EXPECT_EQ(bar->IsToolboxButtonEnabled(), mode == 1) << mode;
    }
    // Opened through the view and not by the bar's button: the lit state follows the toolbox, not
    // the presses.
    view->ShowToolbox(1, 0);
    EXPECT_TRUE(bar->IsToolboxButtonChecked());
    view->ShowToolbox(0, 0);
    EXPECT_FALSE(bar->IsToolboxButtonChecked());

    // The tips: a view's name, and for the toolbox button what a press would do.
    EXPECT_EQ(std::string(MovieTitleBar::TipText(MovieTitleBar::idTextlist, false)), "Text View");
    EXPECT_EQ(MovieTitleBar::TipText(MovieTitleBar::idToolbox, false), LoadResString(50654));
    EXPECT_EQ(MovieTitleBar::TipText(MovieTitleBar::idToolbox, true), LoadResString(50655));
    movie->SetPathName("C:\\Movies\\Holiday.zdr", FALSE);
    movie->SetModifiedFlag(FALSE);
    EXPECT_EQ(std::string(bar->GetShownText()), "Holiday");
    movie->SetModifiedFlag(TRUE);
    EXPECT_EQ(std::string(bar->GetShownText()), "Holiday *");
    app.SetMovieTitleBarText("Only sounds go on the sound effect track.");
    EXPECT_EQ(std::string(bar->GetShownText()), "Only sounds go on the sound effect track.");
    // An empty message is not drawn as blank text; it ends the message and brings back the name
    // with its mark.
    app.SetMovieTitleBarText(CString());
    EXPECT_EQ(std::string(bar->GetShownText()), "Holiday *");
}

TEST_F(MovieWindowTest, SubscribesToTheMoviesClipListForItsLifetime) {
    // The cast makes both sides pointers to the same base, so the same object compares equal.
    EXPECT_EQ(wnd->GetNotifier(), static_cast<Notifier*>(&Clips()));
    // A baseline and not zero, because the fixture's own window already subscribes to this list.
    int subscribers = Clips().GetSubscriberCount();
    {
        // Subscribes in its constructor without a window being created, and unsubscribes at the
        // end of the block. A window that stayed in the list would leave it pointing at a
        // destroyed object.
        MovieWnd second;
        EXPECT_EQ(Clips().GetSubscriberCount(), subscribers + 1);
    }
    EXPECT_EQ(Clips().GetSubscriberCount(), subscribers);
}

}  // namespace
