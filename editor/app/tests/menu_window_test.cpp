// The main window's menus used with the mouse through the display server, as a user does, on a
// private X server: File > Exit after a movie was made into a file and after the title designer was
// cancelled (the menu opens with one click, what it covered is painted again when it closes, Exit
// ends the editor); the Edit menu's undo item names the last step with one blank between; menus
// closed over the make-movie window's bar leave it as it paints itself.
#include "window_kit.h"

#include <functional>
#include <string>
#include <vector>

#include "../../content/tests/standin_setting.h"
#include "VexaLink.h"
#include "content/GraphicAsset.h"
#include "content/Library.h"
#include "content/TransitionAlbum.h"
#include "output/Conformer.h"
#include "output/FileConformer.h"
#include "shell/MessageBoxes.h"
#include "views/AlbumTab.h"
#include "views/ChangeTimeScaleCommand.h"
#include "views/GraphicTool.h"
#include "views/MovieMakerBar.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/TrimmerTool.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

class MenuWindowTest : public WindowTest {
protected:
    void BeforeStart() override {
        titler_kit::UseStandInDesigner(false);
        // Two clicks on the same menu never pair into a double click, however fast they come.
        doubleClickTime = ::GetDoubleClickTime();
        ::SetDoubleClickTime(1);
    }
    // The designer the editor started ends with it.
    void TearDown() override {
        WindowTest::TearDown();
        while (::FindWindowA(vexalink::kMainWindowClass, NULL))
            Sleep(10);
        ::SetDoubleClickTime(doubleClickTime);
    }

    // A click through the display server, as the user's pointer makes it.
    static void ServerClick(CPoint p) {
        plat::display::SendServerMouseMove(p.x, p.y);
        plat::display::SendServerMouseButton(0, true, p.x, p.y);
        plat::display::SendServerMouseButton(0, false, p.x, p.y);
    }
    HWND Frame() const { return app->GetMainFrame()->GetSafeHwnd(); }
    HMENU Bar() const { return ::GetMenu(Frame()); }
    // The position of the item with the command in a menu; -1 when it has none.
    static int ItemOf(HMENU menu, UINT id) {
        for (int i = 0; i < ::GetMenuItemCount(menu); i++)
            if (::GetMenuItemID(menu, i) == id)
                return i;
        return -1;
    }
    // One click on the bar's menu at the position; once it is open, act (on the menu loop's idle),
    // then pump until done answers true.
    template <class Act, class Done>
    bool WithMenuOpen(int position, Act act, Done done) {
        CRect item;
        ::GetMenuItemRect(Frame(), Bar(), position, &item);
        bool acted = false;
        plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
            if (kind == plat::user::ModalKind::Menu && !acted && ::GetSubMenu(Bar(), position)) {
                acted = true;
                act(::GetSubMenu(Bar(), position));
            }
        });
        ServerClick(item.CenterPoint());
        const bool finished = PumpUntil([&] { return acted && done(); });
        plat::user::SetModalIdleHook(nullptr);
        return finished;
    }
    // File > Exit with one click on File and one on Exit, "No" to saving: true when the editor went.
    // Before it, nothing the runs started is left: no window holds the mouse and no modal loop runs.
    bool ExitThroughTheMenu(const std::string& shot) {
        EXPECT_EQ(::GetCapture(), nullptr);
        EXPECT_EQ(plat::user::ModalDepth(), 0);
        HWND frame = Frame();
        dialogs::PushButton(dialogs::DialogKind::Dialog, IDNO);
        return WithMenuOpen(
            0,
            [&](HMENU file) {
                CRect exit;
                ASSERT_TRUE(::GetMenuItemRect(NULL, file, ItemOf(file, ID_APP_EXIT), &exit));
                const CRect whole = Whole();
                EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(shot), &whole));
                ServerClick(exit.CenterPoint());
            },
            [&] { return !::IsWindow(frame); });
    }
    // A click beside the open menu, on the main window's caption, closes it without a command.
    void CloseByClickingAside() {
        CRect frame;
        app->GetMainFrame()->GetWindowRect(&frame);
        ServerClick(CPoint(frame.CenterPoint().x, frame.top + ::GetSystemMetrics(SM_CYCAPTION) / 2 + 2));
    }

    UINT doubleClickTime = 0;
};

TEST_F(MenuWindowTest, ExitAfterAMovieWasMadeIntoAFile) {
    ASSERT_NO_FATAL_FAILURE(SaveTitleStill("C:\\still.bmp"));
    ClipList& clips = *Movie::GetCurrentClipList();
    clips.AddTail(model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\still.bmp"), 0, 0, 20, true));
    clips.FixTimes(NULL, 1, 0, 0);
    clips.Notify();
    Movie::GetCurrent()->SetModifiedFlag(TRUE);
    app->SetMode(2);
    plat::user::PumpUntilIdle();
    MovieMakerWnd* maker = GetMovieMakerWnd();
    maker->SetConformerType(1);
    plat::user::PumpUntilIdle();
    FileConformer* file = maker->GetFileConformer(false);
    ASSERT_NE(file, nullptr);
    file->SetOutputFile("C:\\made.avi");
    plat::user::PumpUntilIdle();
    // The make button clicked as the user does; the pointer stays on it while the file is made. A
    // small movie is made before a busy machine gets round to looking: what is awaited is the file
    // made and the panel idle again.
    ServerClick(Centre(&file->GetButton(Conformer::idMake)));
    ASSERT_TRUE(PumpUntil([&] {
        return file->GetState() == Conformer::stateIdle && ::GetFileAttributesA(file->GetOutputPath()) != INVALID_FILE_ATTRIBUTES;
    }));
    EXPECT_TRUE(ExitThroughTheMenu("menu_exit_after_file"));
}

TEST_F(MenuWindowTest, ExitAfterTheDesignerWasCancelledAndWhatTheMenuCoveredIsPaintedAgain) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, 33024);  // the title tool
    plat::user::PumpUntilIdle();
    GraphicTool* tool = GetToolbox(0)->GetGraphicTool(0);
    ASSERT_NE(tool, nullptr);
    // The user cancels the designer (its caption's cross) once it shows.
    bool cancelled = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind, HWND waiting) {
        HWND designer = ::FindWindowA(vexalink::kMainWindowClass, NULL);
        const unsigned long shown = plat::display::FindServerWindow("TitleVexa");
        if (!cancelled && designer && shown && plat::display::CaptureServerWindow(shown)) {
            ::PostMessageA(designer, WM_COMMAND, 34009, 0);
            cancelled = true;
            return;
        }
        Sleep(10);
        ::PostMessageA(waiting, WM_NULL, 0, 0);
    });
    ServerClick(Centre(tool->GetDlgItem(GraphicTool::idNewTitle)));
    ASSERT_TRUE(PumpUntil([&] { return cancelled && !dialogs::CurrentModalDialog(); }));
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_EQ(Movie::GetCurrentClipList()->GetCount(), 0);

    // The comment field, disabled without a clip, lies under the File menu's middle items.
    CWnd* comment = tool->GetDlgItem(TrimmerTool::idComment);
    ASSERT_TRUE(comment && comment->IsWindowVisible());
    EXPECT_FALSE(comment->IsWindowEnabled());
    plat::user::PumpUntilIdle();
    const std::vector<COLORREF> before = ClientPixels(comment);
    ASSERT_FALSE(before.empty());
    bool coveredAndLit = false;
    ASSERT_TRUE(WithMenuOpen(
        0,
        [&](HMENU file) {
            // The pointer on the item over the field lights it; a click beside the menu closes it.
            CRect field, item;
            comment->GetWindowRect(&field);
            for (int i = 0; i < ::GetMenuItemCount(file) && !coveredAndLit; i++) {
                CRect overlap;
                if (::GetMenuItemRect(NULL, file, i, &item) && overlap.IntersectRect(&item, &field) &&
                    ::GetMenuItemID(file, i) != 0) {
                    plat::display::SendServerMouseMove(item.CenterPoint().x, item.CenterPoint().y);
                    coveredAndLit = true;
                }
            }
            CloseByClickingAside();
        },
        [&] { return ::GetCapture() == NULL && !plat::user::ModalDepth(); }));
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(coveredAndLit) << "no item of the menu lies over the comment field";
    EXPECT_TRUE(ClientPixels(comment) == before) << "the field shows what the menu left on it";
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("menu_closed_over_comment"), &whole));

    EXPECT_TRUE(ExitThroughTheMenu("menu_exit_after_designer"));
}

// The Edit menu's undo and redo items and the top bar's tips read the same: one blank before the
// step's name.
TEST_F(MenuWindowTest, TheEditMenuNamesTheStepWithOneBlank) {
    Timeline* timeline = GetMovieWnd()->GetTimeline();
    timeline->SetTimeRange(0, 500, FALSE);
    timeline->SaveRange();
    ChangeTimeScaleCommand(0, 100).Execute(TRUE);
    std::string undo;
    ASSERT_TRUE(WithMenuOpen(
        1,
        [&](HMENU edit) {
            char text[128] = {};
            ::GetMenuStringA(edit, ID_EDIT_UNDO, text, sizeof text, MF_BYCOMMAND);
            undo = text;
            const CRect whole = Whole();
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("menu_edit_undo"), &whole));
            CloseByClickingAside();
        },
        [&] { return !plat::user::ModalDepth(); }));
    EXPECT_EQ(undo, "Undo Zoom\tCtrl+Z");
}


// In make-movie mode the Edit and File menus drop over the make-movie window's bar: however they
// close, the bar shows where they were what it shows elsewhere and paints itself.
TEST_F(MenuWindowTest, TheMakeMovieBarShowsItsOwnPaintWhereAClosedMenuWas) {
    ASSERT_NO_FATAL_FAILURE(SaveTitleStill("C:\\still.bmp"));
    app->SetMode(2);
    plat::user::PumpUntilIdle();
    MovieMakerWnd* maker = GetMovieMakerWnd();
    maker->SetConformerType(1);
    plat::user::PumpUntilIdle();
    MovieMakerBar* bar = maker->GetMovieMakerBar(false);
    ASSERT_NE(bar, nullptr);
    // A clip that stays, so that the movie never goes empty.
    ClipList& clips = *Movie::GetCurrentClipList();
    clips.AddTail(model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\still.bmp"), 0, 0, 20, true));
    clips.FixTimes(NULL, 1, 0, 0);
    clips.Notify();
    plat::user::PumpUntilIdle();
    const std::string log = MessageLogText();
    const UINT deleteItem = 32778, selectAll = 57642, none = 0;
    const struct {
        const char* name;
        int menu;
        UINT item;  // chosen with a click; none: a click beside the menu closes it
    } cases[] = {{"Edit > Delete", 1, deleteItem}, {"Edit > Select All", 1, selectAll}, {"File, closed aside", 0, none}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A highlighted clip in the movie, for Delete to delete.
        clips.AddTail(model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\still.bmp"), 0, 0, 20, true));
        clips.FixTimes(NULL, 1, 0, 0);
        clips.ClearSelection();
        clips.GetAt(clips.GetCount() - 1)->SetSelected(TRUE);
        clips.HighlightSelection();
        clips.Notify();
        Conformer::ShowMoviePosition(0);  // the player at the start, inside the movie left
        plat::user::PumpUntilIdle();
        const int count = clips.GetCount();
        const std::vector<COLORREF> before = ClientPixels(bar);
        CRect covered;
        ASSERT_TRUE(WithMenuOpen(
            c.menu,
            [&](HMENU menu) {
                ::GetWindowRect(::FindWindowA("#32768", NULL), &covered);
                CRect item;
                if (c.item == none) {
                    CloseByClickingAside();
                    return;
                }
                ASSERT_TRUE(::GetMenuItemRect(NULL, menu, ItemOf(menu, c.item), &item));
                ASSERT_EQ(::GetMenuState(menu, c.item, MF_BYCOMMAND) & MF_GRAYED, 0u);
                ServerClick(item.CenterPoint());
            },
            [&] { return !plat::user::ModalDepth() && ::GetCapture() == NULL; }));
        plat::user::PumpUntilIdle();
        CRect shown, overlap;
        bar->GetWindowRect(&shown);
        EXPECT_TRUE(overlap.IntersectRect(&covered, &shown)) << "the menu did not drop over the bar";
        EXPECT_EQ(clips.GetCount(), c.item == deleteItem ? count - 1 : count);
        EXPECT_TRUE(ClientPixels(bar) == before) << "the bar shows something else where the menu was";
        if (c.item == deleteItem) {
            const CRect whole = Whole();
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("menu_delete_over_make_movie_bar"), &whole));
        }
        // What shows is the bar's own paint, not its window's skin over it.
        bar->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_TRUE(ClientPixels(bar) == before) << "the bar did not show its own paint";
    }
    EXPECT_EQ(MessageLogText(), log) << "new reports in the message log";
}

// The menus drop over the album's pictures in edit mode: once one is closed with Esc, the album
// shows where it was what it showed before, the corners each picture's frame leaves to the album
// included.
TEST_F(MenuWindowTest, TheAlbumShowsWhatItShowedWhereAClosedMenuWas) {
    TransitionAlbum* album = ShowTransitionAlbum();
    ASSERT_NE(album, nullptr);
    plat::user::PumpUntilIdle();
    const std::vector<COLORREF> before = ClientPixels(album);
    for (int position = 0; position < ::GetMenuItemCount(Bar()); position++) {
        if (!::GetSubMenu(Bar(), position))
            continue;
        char name[64] = {};
        ::GetMenuStringA(Bar(), position, name, sizeof name, MF_BYPOSITION);
        SCOPED_TRACE(name);
        CRect covered;
        ASSERT_TRUE(WithMenuOpen(
            position,
            [&](HMENU) {
                ::GetWindowRect(::FindWindowA("#32768", NULL), &covered);
                plat::user::InjectKeyPress(VK_ESCAPE);
            },
            [&] { return !plat::user::ModalDepth(); }));
        plat::user::PumpUntilIdle();
        CRect shown, overlap;
        album->GetWindowRect(&shown);
        if (!overlap.IntersectRect(&covered, &shown))
            continue;
        const std::vector<COLORREF> after = ClientPixels(album);
        ASSERT_EQ(after.size(), before.size());
        CRect client;
        album->GetClientRect(&client);
        int changed = 0;
        CPoint first(-1, -1);
        for (size_t i = 0; i < after.size(); i++)
            if (after[i] != before[i] && changed++ == 0)
                first = CPoint(static_cast<int>(i) % client.Width(), static_cast<int>(i) / client.Width());
        EXPECT_EQ(changed, 0) << "pixels unlike before, the first at " << first.x << "," << first.y;
    }
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("menu_closed_over_album"), &whole));
}

// The recent files under the File menu name only movies saved: a new movie, its undo and redo,
// and an open that fails on a movie whose file is gone add no entry for the untitled movie, so
// Exit keeps its row. The gone file's entry answers as the editor answers any movie it cannot
// open.
TEST_F(MenuWindowTest, TheRecentFilesNameOnlySavedMoviesAndExitKeepsItsRow) {
    auto command = [&](UINT id) {
        app->m_pMainWnd->SendMessage(WM_COMMAND, id, 0);
        plat::user::PumpUntilIdle();
    };
    ::CreateDirectoryA("C:\\Movies", NULL);
    ASSERT_NO_FATAL_FAILURE(SaveTitleStill("C:\\still.bmp"));
    Movie::GetCurrentClipList()->AddTail(
        model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\still.bmp"), 0, 0, 40, true));
    dialogs::PushFileAnswer("C:\\Movies\\Holiday.zdr");
    command(ID_FILE_SAVE_AS);
    ASSERT_EQ(Movie::GetCurrent()->GetPathName(), "C:\\Movies\\Holiday.zdr");

    // The File menu as it opens: its recent entries and the row of Exit.
    struct Look {
        std::vector<std::string> recent;
        int exit = -1;
    };
    auto look = [&](const std::string& shot, const std::function<void(HMENU)>& then = nullptr) {
        Look seen;
        const bool closed = WithMenuOpen(
            0,
            [&](HMENU file) {
                for (int i = 0; i < ::GetMenuItemCount(file); i++) {
                    const UINT id = ::GetMenuItemID(file, i);
                    char text[MAX_PATH] = {};
                    ::GetMenuStringA(file, i, text, sizeof text, MF_BYPOSITION);
                    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 16 && text[0])
                        seen.recent.push_back(text);
                }
                seen.exit = ItemOf(file, ID_APP_EXIT);
                const CRect whole = Whole();
                EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(shot), &whole));
                if (then)
                    then(file);
                else
                    CloseByClickingAside();
            },
            [&] { return !plat::user::ModalDepth(); });
        EXPECT_TRUE(closed) << "the File menu of " << shot << " did not close";
        // What the menu's command brings comes before its loop gives the test back: a box it was
        // to show and did not is not waited for.
        EXPECT_EQ(dialogs::PendingAnswers(), 0u) << "the box the menu of " << shot << " was to bring did not show";
        return seen;
    };
    const Look saved = look("menu_recent_saved");
    ASSERT_EQ(saved.recent.size(), 1u);
    EXPECT_NE(saved.recent[0].find("Holiday.zdr"), std::string::npos) << saved.recent[0];

    // New, undone and done again: the untitled movie is no recent file.
    command(ID_FILE_NEW);
    ASSERT_NE(Movie::GetCurrent()->GetPathName(), "C:\\Movies\\Holiday.zdr");
    Key('Z', VK_CONTROL);
    EXPECT_EQ(Movie::GetCurrent()->GetPathName(), "C:\\Movies\\Holiday.zdr");
    command(ID_EDIT_REDO);
    const Look renewed = look("menu_recent_after_new");
    EXPECT_EQ(renewed.recent, saved.recent);
    EXPECT_EQ(renewed.exit, saved.exit);

    // The movie's file is gone: its entry says the movie cannot be opened and stays, and the empty
    // movie the failed open leaves adds nothing.
    ASSERT_FALSE(Movie::GetCurrent()->IsModified());
    ASSERT_TRUE(::DeleteFileA("C:\\Movies\\Holiday.zdr"));
    std::string box;
    dialogs::PushAnswer(SeeBox(box, "menu_recent_gone"));
    look("menu_recent_before_gone", [&](HMENU file) {
        CRect entry;
        ASSERT_TRUE(::GetMenuItemRect(NULL, file, ItemOf(file, ID_FILE_MRU_FILE1), &entry));
        ServerClick(entry.CenterPoint());
    });
    EXPECT_EQ(box, "The movie C:\\Movies\\Holiday.zdr could not be opened.");
    const Look after = look("menu_recent_after_gone");
    EXPECT_EQ(after.recent, saved.recent);
    EXPECT_EQ(after.exit, saved.exit);
}

}  // namespace
