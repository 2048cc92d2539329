// A session with the editor: opening a saved movie from the command line, switching modes with
// undo, and closing with the save-changes question answered.
#include "app_kit.h"
#include <afxoledd.h>

#include <cstdio>

#include "model/Movie.h"
#include "model/Undoer.h"
#include "shell/MessageBoxes.h"
#include "shell/Settings.h"
#include "shell/ZandorFrame.h"
#include "shell/ZandorView.h"
#include "views/MovieWnd.h"
#include "views/TopBar.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

// Both helpers go through app->m_pMainWnd, so a test must have had Start() succeed before it uses
// them.
class SessionTest : public AppTest {
protected:
    // The mode shows in the caption of the menu bar's fourth item, found by position (3, counted
    // from zero) because its text changes with the mode.
    std::string ModeMenu() const {
        // Zeroed, so that a failed read gives an empty caption and not stray bytes.
        char caption[64] = {};
        ::GetMenuStringA(::GetMenu(app->m_pMainWnd->GetSafeHwnd()), 3, caption, sizeof caption, MF_BYPOSITION);
        return caption;
    }
    // SendMessage returns once the handler has run; the pump then lets messages that the handler
    // posted take effect before the test looks.
    void Command(UINT id) {
        app->m_pMainWnd->SendMessage(WM_COMMAND, id, 0);
        plat::user::PumpUntilIdle();
    }
};

TEST_F(SessionTest, ASavedMovieOpensFromTheCommandLine) {
    // A first run saves a movie, as a user would have before.
    int saved = kavlo::test::RunInChildProcess([] {
        // MFC expects one application object in a process, so this first run lives and ends in a
        // child process.
        ZandorApp first;
        std::string none;
        AfxWinInit(::GetModuleHandleA(NULL), NULL, &none[0], SW_SHOWNORMAL);
        if (!first.InitInstance())
            return 1;
        ::CreateDirectoryA("C:\\Movies", NULL);
        // The result is held until the window and the instance are gone. The exit code then tells
        // the cases apart: 1 when the editor did not start, 2 when the save failed, 0 when both
        // worked.
        BOOL ok = Movie::GetCurrent()->SaveToFile("C:\\Movies\\Holiday.zdr");
        first.m_pMainWnd->DestroyWindow();
        first.ExitInstance();
        return ok ? 0 : 2;
    });
    ASSERT_EQ(saved, 0);

    ASSERT_TRUE(Start("\"C:\\Movies\\Holiday.zdr\""));
    EXPECT_EQ(Movie::GetCurrent()->GetPathName(), "C:\\Movies\\Holiday.zdr");
    CString caption;
    app->m_pMainWnd->GetWindowText(caption);
    // The caption takes the file name without its folder, and no star, since nothing has changed
    // since the save.
    EXPECT_EQ(caption, "Kavlo 400 - Holiday.zdr");
    // Another extension is not a movie, not even one that differs only in case.
    EXPECT_EQ(app->OpenDocumentFile("C:\\Movies\\Holiday.ZDR"), nullptr);
    // The same path with the extension as saved is accepted, so the refusal above comes from the
    // letters' case alone.
    EXPECT_EQ(app->OpenDocumentFile("C:\\Movies\\Holiday.zdr"), Movie::GetCurrent());
}

TEST_F(SessionTest, ModeChangesAreUndoable) {
    ASSERT_TRUE(Start());
    ZandorView* view = ZandorView::Get();
    EXPECT_EQ(ModeMenu(), "E&diting");
    // The undo list starts empty, so a step found later can only come from the commands sent here.
    EXPECT_EQ(Undoer::Get()->PeekUndo(), nullptr);

    // Choosing the mode already on makes no undo step.
    Command(33020);
    EXPECT_EQ(Undoer::Get()->PeekUndo(), nullptr);

    // 33019 chooses capture; 33020 above is editing and 33021 below is movie making.
    Command(33019);
    EXPECT_EQ(app->GetMode(), ZandorApp::modeCapture);
    EXPECT_EQ(view->m_pTopBar->m_nModeButton, 0);
    EXPECT_EQ(ModeMenu(), "&Capture");
    EXPECT_FALSE(view->m_pMovieWnd->IsWindowVisible());
    EXPECT_EQ(GetSettings()->GetMode(), ZandorApp::modeCapture);
    ASSERT_NE(Undoer::Get()->PeekUndo(), nullptr);

    Command(33021);
    EXPECT_EQ(ModeMenu(), "&Make Movie");
    EXPECT_TRUE(view->m_pMovieWnd->IsWindowVisible());

    // One undo for each real change: from movie making back to capture, which hides the movie
    // window, then to editing, which must show it again.
    Undoer::Get()->Undo();
    Undoer::Get()->Undo();
    EXPECT_EQ(app->GetMode(), ZandorApp::modeEdit);
    EXPECT_EQ(view->m_pTopBar->m_nModeButton, 1);
    EXPECT_EQ(ModeMenu(), "E&diting");
    EXPECT_TRUE(view->m_pMovieWnd->IsWindowVisible());
}

TEST_F(SessionTest, ClosingAsksToSaveChanges) {
    ASSERT_TRUE(Start());
    HWND frame = app->m_pMainWnd->GetSafeHwnd();
    // The flag stands in for an edit and gives the caption its star.
    Movie::GetCurrent()->SetModifiedFlag(TRUE);
    plat::user::PumpUntilIdle();
    CString caption;
    app->m_pMainWnd->GetWindowText(caption);
    EXPECT_EQ(caption, "Kavlo 400 - Movie *");

    // Cancel keeps the editor running; the placement is stored anyway.
    ::ShowWindow(frame, SW_RESTORE);
    ::MoveWindow(frame, 10, 20, 700, 500, TRUE);
    // The answer is queued first because the WM_CLOSE sent next does not return until the question
    // has been answered.
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDCANCEL);
    ::SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(frame));
    EXPECT_FALSE(app->IsShuttingDown());
    EXPECT_FALSE(GetSettings()->GetMaximized());
    // The string holds left, top, width and height, not the right and bottom edges, which would be
    // 710 and 520 here.
    EXPECT_EQ(Text(HKEY_CURRENT_USER, KeyPath("Preferences"), "Window position"), "10 20 700 500");

    // No closes without saving.
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDNO);
    ::SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(frame));
    EXPECT_TRUE(app->IsShuttingDown());
    // One question for each of the two closes.
    EXPECT_EQ(Records(dialogs::DialogKind::Dialog).size(), 2u);
}

TEST_F(SessionTest, WhileACaptureRunsOnlyTheCaptureWindowGetsCommands) {
    ASSERT_TRUE(Start());
    CFrameWnd* frame = app->GetMainFrame();
    EXPECT_TRUE(frame->GetStyle() & WS_MINIMIZEBOX);
    // Besides taking away the minimize box, a 0 here switches command routing to the capture
    // window; the 1 further down undoes both.
    EnableFrameMinimize(0);
    EXPECT_FALSE(frame->GetStyle() & WS_MINIMIZEBOX);
    EXPECT_EQ(GetCaptureCommandRouting(), 1);
    // The mode command finds no handler, so nothing changes and its item is greyed.
    Command(33019);
    EXPECT_EQ(app->GetMode(), ZandorApp::modeEdit);
    // No menu is attached to this CCmdUI, so the return value alone tells whether a handler was
    // found.
    CCmdUI state;
    state.m_nID = 33019;
    EXPECT_FALSE(ZandorView::Get()->OnCmdMsg(33019, CN_UPDATE_COMMAND_UI, &state, NULL));

    EnableFrameMinimize(1);
    EXPECT_TRUE(frame->GetStyle() & WS_MINIMIZEBOX);
    Command(33019);
    EXPECT_EQ(app->GetMode(), ZandorApp::modeCapture);
}

TEST_F(SessionTest, HelpWithoutAHelpFileSaysSo) {
    ASSERT_TRUE(Start());
    // Boxes recorded during the start must not count towards the two expected below.
    plat::user::ClearRecordedMessageBoxes();
    // Help > Contents, then the top bar's "?" button.
    Command(57667);
    // The message has the form a real button sends its parent: id and BN_CLICKED in wParam, the
    // button's handle in lParam.
    ZandorView::Get()->m_pTopBar->SendMessage(WM_COMMAND, MAKEWPARAM(1721, BN_CLICKED),
                                              reinterpret_cast<LPARAM>(::GetDlgItem(ZandorView::Get()->m_pTopBar->GetSafeHwnd(), 1721)));
    plat::user::PumpUntilIdle();
    auto boxes = plat::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, "Help");
        EXPECT_NE(box.text.find("is not installed"), std::string::npos) << box.text;
        EXPECT_EQ(box.owner, app->m_pMainWnd->GetSafeHwnd());
    }
}

TEST_F(SessionTest, WhenAModalBoxEndsTheMainWindowIsActiveAgain) {
    ASSERT_TRUE(Start());
    HWND frame = app->m_pMainWnd->GetSafeHwnd();
    ::SetActiveWindow(frame);
    ASSERT_EQ(::GetActiveWindow(), frame);
    // ShowMessageBox takes its answer as a Dialog, while the plain MessageBoxA below takes one of
    // kind MessageBox.
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDOK);
    // Samples one pixel of the title bar. A window DC counts from the window's outer corner, so
    // the frame is added: with a frame of 4 and a caption of 19, the point is x = 6, y = 4 + 9 =
    // 13.
    auto caption = [&] {
        HDC dc = ::GetWindowDC(frame);
        const int y = ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2;
        COLORREF c = ::GetPixel(dc, ::GetSystemMetrics(SM_CXFRAME) + 2, y);
        ::ReleaseDC(frame, dc);
        return c;
    };
    plat::user::PumpUntilIdle();
    // The active colour is measured, not written down, so the test holds under any colour scheme.
    const COLORREF active = caption();
    ShowMessageBox("Nothing to say.", "", MB_OK, NULL);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(::GetActiveWindow(), frame);
    // The caption is drawn active again.
    EXPECT_EQ(caption(), active);
    dialogs::PushButton(dialogs::DialogKind::MessageBox, IDOK);
    ::MessageBoxA(frame, "A plain box.", "Kavlo 400", MB_OK);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(::GetActiveWindow(), frame);
    EXPECT_EQ(caption(), active);
}

TEST_F(SessionTest, TheFileMenuListsRecentMoviesAndTheEditMenuTheClipCommands) {
    ASSERT_TRUE(Start());
    CMenu* bar = app->GetMainFrame()->GetMenu();
    ASSERT_NE(bar, nullptr);
    // Windows sends WM_INITMENUPOPUP before a popup shows, and MFC fills in and greys the items
    // then. Without it the recent movies would not be up to date.
    auto opened = [&](int position) {
        CMenu* popup = bar->GetSubMenu(position);
        app->m_pMainWnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->GetSafeHmenu()), position);
        return popup;
    };
    auto text = [](CMenu* menu, UINT id) {
        char buffer[128] = {};
        ::GetMenuStringA(menu->GetSafeHmenu(), id, buffer, sizeof buffer, MF_BYCOMMAND);
        return std::string(buffer);
    };
    // A saved movie is the first recent one.
    ::CreateDirectoryA("C:\\Movies", NULL);
    // Queued before the command, since Save As waits for its file dialog.
    dialogs::PushFileAnswer("C:\\Movies\\Slides.zdr");
    Command(ID_FILE_SAVE_AS);
    CMenu* file = opened(0);
    EXPECT_NE(text(file, ID_FILE_MRU_FILE1).find("Slides.zdr"), std::string::npos) << text(file, ID_FILE_MRU_FILE1);
    EXPECT_FALSE(file->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);
    // The edit menu holds the clip commands with their keys.
    CMenu* edit = opened(1);
    // The tab in each text parts the label from the key shown at the right, and the comparison
    // covers both.
    const struct {
        UINT id;
        const char* text;
    } items[] = {{ID_EDIT_CUT, "Cu&t\tCtrl+X"}, {ID_EDIT_COPY, "&Copy\tCtrl+C"}, {ID_EDIT_PASTE, "&Paste\tCtrl+V"},
                 {32778, "&Delete\tDel"}, {ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A"}};
    for (const auto& item : items)
        EXPECT_EQ(text(edit, item.id), item.text);
}

TEST_F(SessionTest, EnterDoesNothingInTheMainWindow) {
    ASSERT_TRUE(Start());
    CFrameWnd* frame = app->GetMainFrame();
    MSG enter = {frame->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
    // TRUE means the message was used up and is not dispatched; the letter below gets FALSE and
    // goes on as usual.
    EXPECT_TRUE(frame->PreTranslateMessage(&enter));
    MSG other = {frame->GetSafeHwnd(), WM_KEYDOWN, 'A', 0};
    EXPECT_FALSE(frame->PreTranslateMessage(&other));
}

// The cable set-up and version dialogs are reached from the menus and show their windows.
TEST_F(SessionTest, CableSetUpAndVersionCommandsOpenTheirDialogs) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(ZandorView::Get()->OnCmdMsg(32824, CN_COMMAND, NULL, NULL));
    EXPECT_TRUE(app->OnCmdMsg(33056, CN_COMMAND, NULL, NULL));
    // Counted only now because OnCmdMsg, given no handler info, runs the handler instead of just
    // looking it up, so the two calls above may already have added records.
    size_t before = Records(dialogs::DialogKind::Dialog).size();
    Command(32824);
    Command(33056);
    EXPECT_EQ(Records(dialogs::DialogKind::Dialog).size(), before + 2);
}

TEST_F(SessionTest, TheSetupMenuRunsTheRecordDeckWizard) {
    ASSERT_TRUE(Start());
    char caption[64] = {};
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::Dialog;
    answer.button = IDCANCEL;
    // The caption is read while the sheet is still open, as its handle is no use once the wizard
    // has ended.
    answer.action = [&](HWND sheet) { ::GetWindowTextA(sheet, caption, sizeof caption); };
    dialogs::PushAnswer(answer);
    Command(32993);
    EXPECT_STREQ(caption, "Record Deck Setup");
}

TEST_F(SessionTest, AnObjectThatCannotBeMadeLeavesTheMovieAsItWas) {
    ASSERT_TRUE(Start());
    Movie* movie = Movie::GetCurrent();
    plat::mfc::SetInsertObjectAnswer(IDOK);
    Command(57856);
    // Put back to cancel so that the accepted answer does not outlast this command.
    plat::mfc::SetInsertObjectAnswer(IDCANCEL);
    auto boxes = Records(dialogs::DialogKind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    // A null start position means the document holds no items, so the failed object left none
    // behind.
    EXPECT_EQ(movie->GetStartPosition(), nullptr);
    EXPECT_FALSE(movie->IsModified());
    // Nothing is active in place, so cancelling does nothing.
    Command(32789);
}

TEST_F(SessionTest, NotificationsToTheMainViewAreCountedInTheLog) {
    ASSERT_TRUE(Start());
    NMHDR header = {};
    header.hwndFrom = ZandorView::Get()->GetSafeHwnd();
    header.idFrom = 4242;
    header.code = 0;
    const std::string before = MessageLogText();
    ZandorView::Get()->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    ZandorView::Get()->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    // This relies on the log only growing: what follows the old length is what the two
    // notifications wrote.
    const std::string added = MessageLogText().substr(before.size());
    // The count runs over the program's life, so only its steps are known here.
    int first = 0, second = 0;
    // Both numbers must be read before they are compared. White space in the format matches any
    // run of it, so the exact line ending does not matter.
    ASSERT_EQ(std::sscanf(added.c_str(), "ZandorView::OnNotify %d\r\nZandorView::OnNotify %d", &first, &second), 2)
        << added;
    EXPECT_EQ(second, first + 1);
}

}  // namespace
