// Ctrl+Z in the running editor, on a private X server, wherever the user left the focus: on the
// movie's windows, the library, the bars, and right after each toolbox tool is opened for the first
// time (a panel made hidden takes no focus, so the key still reaches the main window's accelerators).
#include "window_kit.h"

#include <functional>

#include "content/Library.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "shell/ZandorView.h"
#include "views/ChangeTimeScaleCommand.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/ToolboxButtons.h"
#include "views/TopBar.h"
#include "views/Track.h"

using namespace app_kit;

namespace {

class UndoKeysWindowTest : public WindowTest {};

TEST_F(UndoKeysWindowTest, CtrlZUndoesWhereverTheFocusWasLeft) {
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    for (int i = 0; i < 3; i++)
        clips.AddTail(model_kit::SceneClip(tape, 0, 0, 100, 40 + 450 * i));
    clips.FixTimes(NULL, 1, 0, 0);
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    Undoer* undoer = app->m_pUndoer;
    wnd->SetViewType(2);
    PumpAsTheProgram();
    // After the step (a zoom) the user does something that leaves the focus somewhere; Ctrl+Z then
    // undoes the newest step, whichever it is.
    auto undoesAfter = [&](const char* where, const std::function<void()>& leaveFocus) {
        SCOPED_TRACE(where);
        Timeline* timeline = wnd->GetTimeline();
        timeline->SetTimeRange(0, 500, FALSE);
        timeline->SaveRange();
        ChangeTimeScaleCommand(0, 100).Execute(TRUE);
        leaveFocus();
        PumpAsTheProgram();
        const int steps = undoer->GetUndoCount();
        Key('Z', VK_CONTROL);
        EXPECT_EQ(undoer->GetUndoCount(), steps - 1);
    };
    auto focusOn = [](CWnd* window) {
        return [window] {
            ASSERT_TRUE(window && window->GetSafeHwnd());
            window->SetFocus();
        };
    };
    undoesAfter("the view", focusOn(ZandorView::Get()));
    undoesAfter("a track", focusOn(wnd->GetTimeline()->GetTrack(0)));
    undoesAfter("the movie's title bar", focusOn(wnd->GetTitleBar()));
    undoesAfter("the top bar", focusOn(GetTopBar()));
    undoesAfter("the library", focusOn(GetLibrary(0)));

    wnd->GetTitleBar()->SendMessage(WM_COMMAND, MovieTitleBar::idToolbox, 0);
    PumpAsTheProgram();
    Toolbox* toolbox = GetToolbox(0);
    ASSERT_NE(toolbox, nullptr);
    for (int button : {1, 2, 3, 4, 1}) {
        SCOPED_TRACE(testing::Message() << "tool button " << button);
        undoesAfter("a tool opened with its button", [&] { Click(&toolbox->GetButtons()->GetButton(button)); });
        EXPECT_FALSE(toolbox->IsChild(CWnd::GetFocus()));
    }
}

}  // namespace
