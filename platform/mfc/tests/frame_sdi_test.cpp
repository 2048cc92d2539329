// A single-document application skeleton: start from the shell command, the frame with its menu,
// tool bar, status bar and view, commands routed through view, document, frame and application
// (by WM_COMMAND, a menu chosen with the mouse, an accelerator and a tool bar button), command UI
// of menu items and tool bar buttons, and closing with the save prompt.
#include "frame_kit.h"
#include "plat/System.h"

using namespace frametest;

namespace {

class SdiDoc : public CDocument {
    DECLARE_DYNCREATE(SdiDoc)
public:
    CString m_strData = "data";
    // One function serves both directions, and the archive says which applies. Fields must be read
    // in the order they are written.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << m_strData;
        else
            ar >> m_strData;
    }
    afx_msg void OnDocCmd() { Note("doc:doccmd"); }
    // SdiFrame handles the same id, so the prefix in the log shows which of the two ran.
    afx_msg void OnShared() { Note("doc:shared"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(SdiDoc, CDocument)
BEGIN_MESSAGE_MAP(SdiDoc, CDocument)
    ON_COMMAND(ID_FRAME_DOCCMD, OnDocCmd)
    ON_COMMAND(ID_FRAME_SHARED, OnShared)
END_MESSAGE_MAP()

class SdiView : public CView {
    DECLARE_DYNCREATE(SdiView)
public:
    // OnCheck toggles this and OnUpdateCheck reports it. Changing it does not touch a menu or
    // button until the next update pass asks.
    BOOL m_bChecked = TRUE;
    // CView::OnInitialUpdate itself calls OnUpdate, so the first showing counts here too. Tests
    // therefore compare with a value read beforehand.
    int m_nUpdates = 0;
    int m_nInitialUpdates = 0;
    void OnDraw(CDC* pDC) override {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, RGB(0, 128, 255));
    }
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override {
        ++m_nUpdates;
        CView::OnUpdate(pSender, lHint, pHint);
    }
    void OnInitialUpdate() override {
        ++m_nInitialUpdates;
        CView::OnInitialUpdate();
    }
    afx_msg void OnViewCmd() { Note("view:viewcmd"); }
    afx_msg void OnCheck() { m_bChecked = !m_bChecked; }
    // CCmdUI hides what is being updated, so this one handler serves both the menu item and the
    // tool bar button.
    afx_msg void OnUpdateCheck(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bChecked); }
    afx_msg void OnUpdateText(CCmdUI* pCmdUI) { pCmdUI->SetText("Changed text"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(SdiView, CView)
BEGIN_MESSAGE_MAP(SdiView, CView)
    ON_COMMAND(ID_FRAME_VIEWCMD, OnViewCmd)
    ON_COMMAND(ID_FRAME_CHECK, OnCheck)
    ON_UPDATE_COMMAND_UI(ID_FRAME_CHECK, OnUpdateCheck)
    ON_UPDATE_COMMAND_UI(ID_FRAME_TEXT, OnUpdateText)
END_MESSAGE_MAP()

const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_FRAMEMODE, ID_INDICATOR_CAPS,
                            ID_INDICATOR_NUM};

class SdiFrame : public CFrameWnd {
    DECLARE_DYNCREATE(SdiFrame)
public:
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    // The base class goes first because it creates the view from the create context. The bars
    // follow, since they are children and need the frame's window to exist. Returning -1 at any
    // step makes Windows abandon the frame, so LoadFrame fails instead of leaving a frame without
    // its bars.
    afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, 0x50002834) ||
            !m_wndToolBar.LoadToolBar(IDR_FRAME_SDI))
            return -1;
        // The 4 is the length of kIndicators and must change with it. Pane 0, the separator,
        // carries messages; pane 1 gets its text from OnUpdateMode.
        if (!m_wndStatusBar.Create(this, 0x50008200, AFX_IDW_STATUS_BAR) ||
            !m_wndStatusBar.SetIndicators(kIndicators, 4))
            return -1;
        // Both the bar and the frame must allow docking before DockControlBar is called.
        m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_wndToolBar);
        return 0;
    }
    afx_msg void OnFrameCmd() { Note("frame:framecmd"); }
    afx_msg void OnShared() { Note("frame:shared"); }
    afx_msg void OnUpdateMode(CCmdUI* pCmdUI) { pCmdUI->SetText("MODE 1"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(SdiFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(SdiFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_FRAME_FRAMECMD, OnFrameCmd)
    ON_COMMAND(ID_FRAME_SHARED, OnShared)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_FRAMEMODE, OnUpdateMode)
END_MESSAGE_MAP()

class SdiApp : public CWinApp {
public:
    SdiApp() : CWinApp("Frame Test") {}
    // No frame is created here directly. With no file on the command line the shell command is
    // File New, and the template then makes the document, frame and view and the frame becomes the
    // main window. The template must be added before that, or there is nothing to create from.
    BOOL InitInstance() override {
        AddDocTemplate(new CSingleDocTemplate(IDR_FRAME_SDI, RUNTIME_CLASS(SdiDoc),
                                              RUNTIME_CLASS(SdiFrame), RUNTIME_CLASS(SdiView)));
        CCommandLineInfo cmdInfo;
        ParseCommandLine(cmdInfo);
        return ProcessShellCommand(cmdInfo);
    }
    afx_msg void OnAppCmd() { Note("app:appcmd"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SdiApp, CWinApp)
    ON_COMMAND(ID_FRAME_APPCMD, OnAppCmd)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

class SdiTest : public FrameTest {
protected:
    // DYNAMIC_DOWNCAST gives null for a missing object or one of another class, so the two
    // assertions also prove that the template built SdiFrame and SdiView.
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_app = new SdiApp;
        StartApp(m_app);
        ASSERT_TRUE(m_app->InitInstance());
        Pump();
        m_pFrame = DYNAMIC_DOWNCAST(SdiFrame, AfxGetMainWnd());
        ASSERT_NE(m_pFrame, nullptr);
        m_pView = DYNAMIC_DOWNCAST(SdiView, m_pFrame->GetActiveView());
        ASSERT_NE(m_pView, nullptr);
    }
    void TearDown() override {
        // Whatever is left closes without asking.
        if (AfxGetMainWnd() && AfxGetMainWnd()->m_hWnd) {
            // A changed document would answer WM_CLOSE with a save prompt, so the flag is cleared
            // first. m_pFrame is used only while the main window still exists.
            if (CDocument* pDoc = m_pFrame->GetActiveDocument())
                pDoc->SetModifiedFlag(FALSE);
            AfxGetMainWnd()->SendMessage(WM_CLOSE);
        }
        // Deleted after the window has closed, because closing still uses the application and its
        // template.
        delete m_app;
        FrameTest::TearDown();
    }
    void Command(UINT nID) { m_pFrame->SendMessage(WM_COMMAND, nID); }

    SdiApp* m_app = nullptr;
    // Frame and view are borrowed: both objects go away when the main window closes, while the
    // fixture deletes m_app itself.
    SdiFrame* m_pFrame = nullptr;
    SdiView* m_pView = nullptr;
};

TEST_F(SdiTest, StartsWithFrameViewDocumentAndBars) {
    EXPECT_TRUE(m_pFrame->IsWindowVisible());
    EXPECT_EQ(TextOf(m_pFrame->m_hWnd), "Untitled - Frame Test");
    EXPECT_NE(::GetMenu(m_pFrame->m_hWnd), nullptr);
    EXPECT_EQ(m_pFrame->m_hMenuDefault, ::GetMenu(m_pFrame->m_hWnd));

    auto* pDoc = DYNAMIC_DOWNCAST(SdiDoc, m_pView->GetDocument());
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(m_pFrame->GetActiveDocument(), pDoc);
    // Creating the frame sends the initial update to the view once.
    EXPECT_EQ(m_pView->m_nInitialUpdates, 1);
    EXPECT_EQ(::GetDlgCtrlID(m_pView->m_hWnd), AFX_IDW_PANE_FIRST);

    // The view fills what the bars leave: below the tool bar, above the status bar.
    CRect rcClient, rcView, rcTool, rcStatus;
    m_pFrame->GetClientRect(&rcClient);
    m_pView->GetWindowRect(&rcView);
    m_pFrame->m_wndToolBar.GetWindowRect(&rcTool);
    m_pFrame->m_wndStatusBar.GetWindowRect(&rcStatus);
    EXPECT_GT(rcTool.Height(), 0);
    EXPECT_GT(rcStatus.Height(), 0);
    // All the window rectangles are in screen coordinates, so their edges compare directly, with y
    // growing downwards.
    EXPECT_LE(rcTool.bottom, rcView.top);
    EXPECT_GE(rcStatus.top, rcView.bottom);
    EXPECT_EQ(rcView.Width(), rcClient.Width());

    // The status bar starts with the idle message; its own pane updates in idle time.
    EXPECT_EQ(std::string(m_pFrame->m_wndStatusBar.GetPaneText(0)), "Ready");
    // An idle count of 0 is the pass that updates the bars' command UI, and it calls OnUpdateMode
    // for pane 1.
    m_app->OnIdle(0);
    EXPECT_EQ(std::string(m_pFrame->m_wndStatusBar.GetPaneText(1)), "MODE 1");
}

TEST_F(SdiTest, CommandsTravelViewDocumentFrameApplication) {
    Command(ID_FRAME_VIEWCMD);
    Command(ID_FRAME_DOCCMD);
    Command(ID_FRAME_FRAMECMD);
    Command(ID_FRAME_APPCMD);
    // Handled by the document and the frame: the document comes first.
    Command(ID_FRAME_SHARED);
    // Nobody: nothing happens.
    Command(ID_FRAME_NOHANDLER);
    // Six commands give five entries: the first handler found ends the routing, so the shared id
    // is logged once, and the id without a handler adds nothing.
    EXPECT_EQ(Log(), (std::vector<std::string>{"view:viewcmd", "doc:doccmd", "frame:framecmd",
                                                "app:appcmd", "doc:shared"}));
}

TEST_F(SdiTest, AcceleratorOfTheFrameRunsInTheLoop) {
    // The key messages go to the view, and the frame's accelerator table is consulted on the way
    // up from it. Control is held down around K so that the two count as Ctrl+K.
    m_pView->SetFocus();
    plat::user::InjectKey(VK_CONTROL, true);
    plat::user::InjectKeyPress('K');
    plat::user::InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Log(), std::vector<std::string>{"view:viewcmd"});
}

TEST_F(SdiTest, MenuChosenWithTheMouseIsUpdatedThenRouted) {
    HMENU hMenuBar = ::GetMenu(m_pFrame->m_hWnd);
    HMENU hTest = ::GetSubMenu(hMenuBar, 1);
    m_pView->m_bChecked = TRUE;
    RECT rcItem;
    ASSERT_TRUE(::GetMenuItemRect(m_pFrame->m_hWnd, hMenuBar, 1, &rcItem));
    // Queued before the click, so that the choice is ready when the popup opens.
    plat::menus::PushMenuAnswer(ID_FRAME_DOCCMD);
    POINT pt = CentreOf(rcItem);
    plat::user::InjectClick(pt.x, pt.y);
    Pump();
    EXPECT_EQ(Log(), std::vector<std::string>{"doc:doccmd"});

    // WM_INITMENUPOPUP asked the chain: checks, texts, and items nobody handles are greyed.
    EXPECT_TRUE(::GetMenuState(hTest, ID_FRAME_CHECK, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(::GetMenuState(hTest, ID_FRAME_NOHANDLER, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(hTest, ID_FRAME_VIEWCMD, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(MenuText(hTest, ID_FRAME_TEXT), "Changed text");

    // The next time the state follows the handler.
    m_pView->m_bChecked = FALSE;
    // The menu keeps its old check mark until it is asked about again, so the popup message is
    // sent once more after the flag changes.
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hTest), 1);
    EXPECT_FALSE(::GetMenuState(hTest, ID_FRAME_CHECK, MF_BYCOMMAND) & MF_CHECKED);

    // A greyed item refuses the command even when it comes.
    Log().clear();
    Command(ID_FRAME_NOHANDLER);
    EXPECT_TRUE(Log().empty());
}

TEST_F(SdiTest, MenuPromptsShowInTheStatusBar) {
    HMENU hTest = ::GetSubMenu(::GetMenu(m_pFrame->m_hWnd), 1);
    // The low word is the item's id and the high word its flags. The frame looks up the prompt
    // string by that id and puts it in pane 0.
    m_pFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_FRAME_VIEWCMD, 0),
                          reinterpret_cast<LPARAM>(hTest));
    EXPECT_EQ(std::string(m_pFrame->m_wndStatusBar.GetPaneText(0)), "Runs the view's command");
    // Flags of 0xFFFF with no menu handle mean that the menu has closed, which brings back the
    // idle message.
    m_pFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(std::string(m_pFrame->m_wndStatusBar.GetPaneText(0)), "Ready");
    m_pFrame->SetMessageText("Hello");
    EXPECT_EQ(TextOf(m_pFrame->m_wndStatusBar.m_hWnd), "Hello");
}

TEST_F(SdiTest, ToolBarButtonsUpdateInIdleTimeAndSendCommands) {
    CToolBar& bar = m_pFrame->m_wndToolBar;
    int nCheck = bar.CommandToIndex(ID_FRAME_CHECK);
    int nNone = bar.CommandToIndex(ID_FRAME_NOHANDLER);
    int nView = bar.CommandToIndex(ID_FRAME_VIEWCMD);
    ASSERT_GE(nCheck, 0);
    // Separators take up an index too, so button positions come from CommandToIndex and are not
    // counted by hand.
    EXPECT_EQ(bar.GetItemID(2), static_cast<UINT>(ID_SEPARATOR));

    m_pView->m_bChecked = TRUE;
    m_app->OnIdle(0);
    EXPECT_TRUE(bar.GetButtonStyle(nCheck) & TBBS_CHECKED);
    // SetCheck in the update handler turns the button into a check box.
    EXPECT_TRUE(bar.GetButtonStyle(nCheck) & TBBS_CHECKBOX);
    EXPECT_TRUE(bar.GetButtonStyle(nNone) & TBBS_DISABLED);
    EXPECT_FALSE(bar.GetButtonStyle(nView) & TBBS_DISABLED);

    m_pView->m_bChecked = FALSE;
    m_app->OnIdle(0);
    EXPECT_FALSE(bar.GetButtonStyle(nCheck) & TBBS_CHECKED);

    // A click on a button is its command; on a disabled one nothing.
    CRect rc;
    bar.GetItemRect(nView, &rc);
    POINT pt = CentreOf(ScreenRect(bar.m_hWnd, rc));
    plat::user::InjectClick(pt.x, pt.y);
    // Both clicks are injected before the single Pump, so the one entry in the log shows that the
    // disabled button sent nothing.
    bar.GetItemRect(nNone, &rc);
    pt = CentreOf(ScreenRect(bar.m_hWnd, rc));
    plat::user::InjectClick(pt.x, pt.y);
    Pump();
    EXPECT_EQ(Log(), std::vector<std::string>{"view:viewcmd"});
}

TEST_F(SdiTest, ViewAndStatusBarMenuCommandsShowAndHideTheBars) {
    HMENU hViewMenu = ::GetSubMenu(::GetMenu(m_pFrame->m_hWnd), 2);
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hViewMenu), 2);
    EXPECT_TRUE(::GetMenuState(hViewMenu, ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED);
    CRect rcBefore;
    m_pView->GetWindowRect(&rcBefore);
    // SdiFrame maps no handler for this id; CFrameWnd handles it, toggles the bar and lays the
    // frame out again.
    Command(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(m_pFrame->m_wndStatusBar.IsWindowVisible());
    CRect rcAfter;
    m_pView->GetWindowRect(&rcAfter);
    EXPECT_GT(rcAfter.bottom, rcBefore.bottom);  // the view took the bar's room
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hViewMenu), 2);
    EXPECT_FALSE(::GetMenuState(hViewMenu, ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(SdiTest, FileExitAsksToSaveAndEndsTheLoop) {
    CDocument* pDoc = m_pView->GetDocument();
    pDoc->SetModifiedFlag();
    // Cancel keeps everything; No closes without saving.
    {
        // The inner scope ends these answers before the next set is made. The command is sent
        // here, so its effect can be checked straight after Cancel.
        BoxAnswers answers({IDCANCEL});
        Command(ID_APP_EXIT);
        ASSERT_EQ(answers.Texts().size(), 1u);
        EXPECT_EQ(answers.Texts()[0], "Save changes to Untitled?");
        EXPECT_TRUE(::IsWindow(m_pFrame->m_hWnd));
    }
    BoxAnswers answers({IDNO});
    // Posted so that it is handled inside Run; closing the main window then ends the loop with
    // exit code 0.
    m_pFrame->PostMessage(WM_COMMAND, ID_APP_EXIT);
    int nExit = m_app->Run();
    EXPECT_EQ(nExit, 0);
    EXPECT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 0);
}

TEST_F(SdiTest, FileNewReusesTheDocumentAndUpdatesTheViews) {
    CDocument* pDoc = m_pView->GetDocument();
    // From a starting count of 1, File New makes it 2 and UpdateAllViews with no sender makes it
    // 3. The last call names the view as sender and leaves it at 3.
    int nUpdates = m_pView->m_nUpdates;
    // A single-document template keeps its document, frame and view, and starts the same document
    // afresh.
    Command(ID_FILE_NEW);
    EXPECT_EQ(m_pView->GetDocument(), pDoc);
    EXPECT_EQ(AfxGetMainWnd(), m_pFrame);
    EXPECT_GT(m_pView->m_nUpdates, nUpdates);
    pDoc->UpdateAllViews(NULL, 7);
    EXPECT_EQ(m_pView->m_nUpdates, nUpdates + 2);
    // The sender is not told.
    pDoc->UpdateAllViews(m_pView);
    EXPECT_EQ(m_pView->m_nUpdates, nUpdates + 2);
}

TEST_F(SdiTest, TitleFollowsTheDocument) {
    CDocument* pDoc = m_pView->GetDocument();
    pDoc->SetTitle("Report");
    EXPECT_EQ(TextOf(m_pFrame->m_hWnd), "Report - Frame Test");
    // The title becomes the last part of the path. FALSE keeps the path out of the recent file
    // list.
    pDoc->SetPathName("C:\\data\\movie.sdi", FALSE);
    EXPECT_EQ(TextOf(m_pFrame->m_hWnd), "movie.sdi - Frame Test");
}

TEST_F(SdiTest, HelpGoesToTheMainWindowWithTheApplicationsHelpFile) {
    // Earlier requests are dropped, so the one read below must come from this call.
    plat::ClearHelpRequests();
    // The command is left to its default, HELP_CONTEXT, which makes 4 a context number.
    m_app->WinHelp(4);
    auto request = plat::LastHelpRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->window, m_pFrame->m_hWnd);
    EXPECT_EQ(request->command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(request->data, 4u);
    ASSERT_NE(m_app->m_pszHelpFilePath, nullptr);
    EXPECT_EQ(request->file, m_app->m_pszHelpFilePath);
    // The application's standard cursors are the system's.
    EXPECT_EQ(m_app->LoadStandardCursor(IDC_WAIT), ::LoadCursorA(NULL, IDC_WAIT));
}

}  // namespace
