// A multiple-document application skeleton: the MDI frame and its client, documents opening in
// child frames with the template's shared menu, routing through the active child, activation,
// titles with window numbers, arranging, maximising, and closing children and the application.
#include "frame_kit.h"

using namespace frametest;

namespace {

// The handlers log the document's title, not a fixed text, so a test with several documents open
// can tell which one received the command.
class MdiDoc : public CDocument {
    DECLARE_DYNCREATE(MdiDoc)
public:
    afx_msg void OnDocCmd() { Note("doc:" + std::string(GetTitle())); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(MdiDoc, CDocument)
BEGIN_MESSAGE_MAP(MdiDoc, CDocument)
    ON_COMMAND(ID_FRAME_DOCCMD, OnDocCmd)
END_MESSAGE_MAP()

class MdiView : public CView {
    DECLARE_DYNCREATE(MdiView)
public:
    void OnDraw(CDC*) override {}
    afx_msg void OnViewCmd() { Note("view:" + std::string(GetDocument()->GetTitle())); }
    // Starts at 1, so a fresh view shows its item checked. Tests give two views different values
    // to see which of them was asked.
    int m_nCheck = 1;
    afx_msg void OnUpdateCheck(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nCheck); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(MdiView, CView)
BEGIN_MESSAGE_MAP(MdiView, CView)
    ON_COMMAND(ID_FRAME_VIEWCMD, OnViewCmd)
    ON_UPDATE_COMMAND_UI(ID_FRAME_CHECK, OnUpdateCheck)
END_MESSAGE_MAP()

class MdiChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(MdiChild)
public:
    int m_nActivations = 0;
    // The message reaches both the child losing activation and the one gaining it, so bActivate
    // decides whether it counts. The base class runs first and does the framework's own activation
    // work.
    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) {
        CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
        if (bActivate)
            ++m_nActivations;
    }
    // MdiMain maps the same command id. The text logged here and the one logged there show which
    // of the two frames got it first.
    afx_msg void OnFrameCmd() { Note("child:framecmd"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(MdiChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(MdiChild, CMDIChildWnd)
    ON_WM_MDIACTIVATE()
    ON_COMMAND(ID_FRAME_FRAMECMD, OnFrameCmd)
END_MESSAGE_MAP()

class MdiMain : public CMDIFrameWnd {
    DECLARE_DYNCREATE(MdiMain)
public:
    afx_msg void OnFrameCmd() { Note("main:framecmd"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(MdiMain, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(MdiMain, CMDIFrameWnd)
    ON_COMMAND(ID_FRAME_FRAMECMD, OnFrameCmd)
END_MESSAGE_MAP()

class MdiApp : public CWinApp {
public:
    MdiApp() : CWinApp("Mdi Test") {}
    CMultiDocTemplate* m_pTemplate = nullptr;
    // Sets up the template and the main frame but opens no document, so tests begin with no child.
    // AddDocTemplate hands the template to the application. m_pMainWnd is set after LoadFrame has
    // succeeded, so a failed start leaves it unset. The frame is made with new because a CFrameWnd
    // deletes itself once its window is destroyed.
    BOOL InitInstance() override {
        m_pTemplate = new CMultiDocTemplate(IDR_FRAME_MDIDOC, RUNTIME_CLASS(MdiDoc),
                                            RUNTIME_CLASS(MdiChild), RUNTIME_CLASS(MdiView));
        AddDocTemplate(m_pTemplate);
        auto* pMain = new MdiMain;
        if (!pMain->LoadFrame(IDR_FRAME_MDIMAIN))
            return FALSE;
        m_pMainWnd = pMain;
        pMain->ShowWindow(SW_SHOWNORMAL);
        return TRUE;
    }
    afx_msg void OnAppCmd() { Note("app:appcmd"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MdiApp, CWinApp)
    ON_COMMAND(ID_FRAME_APPCMD, OnAppCmd)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

class MdiTest : public FrameTest {
protected:
    // An ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // tested here before going on. The ASSERT_TRUE on InitInstance likewise stops the set-up
    // before m_pMain is read.
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_app = new MdiApp;
        StartApp(m_app);
        ASSERT_TRUE(m_app->InitInstance());
        m_pMain = static_cast<MdiMain*>(m_app->m_pMainWnd);
        Pump();
    }
    // Closes whatever a test left open. The modified flags are cleared first, because WM_CLOSE
    // would otherwise bring up a save prompt for each changed document. Tests that already ran
    // ID_APP_EXIT have no main window left, and the block is skipped. The application goes last,
    // since closing the windows still uses it and its template.
    void TearDown() override {
        if (AfxGetMainWnd() && AfxGetMainWnd()->m_hWnd) {
            // GetNextDoc returns the document at pos and moves pos on, leaving it null after the
            // last one.
            POSITION pos = m_app->m_pTemplate->GetFirstDocPosition();
            while (pos)
                m_app->m_pTemplate->GetNextDoc(pos)->SetModifiedFlag(FALSE);
            AfxGetMainWnd()->SendMessage(WM_CLOSE);
        }
        delete m_app;
        FrameTest::TearDown();
    }
    // Opens a document the way a user would: ID_FILE_NEW is routed to CWinApp::OnFileNew, which
    // has one template and so nothing to choose between. The new child becomes active, so the
    // active child is the result, or null if none opened. The cast relies on the template naming
    // MdiChild as its frame class.
    MdiChild* NewDocument() {
        m_pMain->SendMessage(WM_COMMAND, ID_FILE_NEW);
        Pump();
        return static_cast<MdiChild*>(m_pMain->MDIGetActive());
    }
    // Sends the command as a menu would, with notification code 0 and no control handle.
    // SendMessage returns after the handler has run, so the log can be checked at once.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }

    MdiApp* m_app = nullptr;
    // Borrowed from the application. The frame object is gone after the main window closes, so
    // tests that exit check AfxGetMainWnd instead.
    MdiMain* m_pMain = nullptr;
};

TEST_F(MdiTest, DocumentsOpenInChildFramesWithTheSharedMenu) {
    // Taken before any document opens, while the frame still shows its own menu.
    HMENU hMenuDefault = m_pMain->m_hMenuDefault;
    ASSERT_NE(hMenuDefault, nullptr);
    ASSERT_NE(m_pMain->m_hWndMDIClient, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(m_pMain->m_hWndMDIClient), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(m_pMain->MDIGetActive(), nullptr);

    MdiChild* pFirst = NewDocument();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(::GetParent(pFirst->m_hWnd), m_pMain->m_hWndMDIClient);
    EXPECT_EQ(TextOf(pFirst->m_hWnd), "MdiDoc1");
    EXPECT_EQ(TextOf(m_pMain->m_hWnd), "MdiDoc1 - Mdi Test");
    // Activating a child swaps the main frame's menu for the one its template shares among all its
    // children.
    EXPECT_EQ(::GetMenu(m_pMain->m_hWnd), m_app->m_pTemplate->m_hMenuShared);

    MdiChild* pSecond = NewDocument();
    ASSERT_NE(pSecond, pFirst);
    EXPECT_EQ(TextOf(pSecond->m_hWnd), "MdiDoc2");
    EXPECT_EQ(m_pMain->MDIGetActive(), pSecond);
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 2);
    // The new child sits on top and the main frame names it.
    EXPECT_EQ(::GetTopWindow(m_pMain->m_hWndMDIClient), pSecond->m_hWnd);
    EXPECT_EQ(TextOf(m_pMain->m_hWnd), "MdiDoc2 - Mdi Test");
}

TEST_F(MdiTest, CommandsGoThroughTheActiveChildFirst) {
    NewDocument();
    NewDocument();
    Command(ID_FRAME_VIEWCMD);
    Command(ID_FRAME_DOCCMD);
    // The child frame handles it before the main frame does.
    Command(ID_FRAME_FRAMECMD);
    // View, document and both frames have no entry for this id, so it travels the full chain to
    // the application.
    Command(ID_FRAME_APPCMD);
    EXPECT_EQ(Log(), (std::vector<std::string>{"view:MdiDoc2", "doc:MdiDoc2", "child:framecmd",
                                                "app:appcmd"}));
    // Switching children switches the chain.
    Log().clear();
    // With two children open, the one after MdiDoc2 is MdiDoc1.
    m_pMain->MDINext();
    EXPECT_EQ(TextOf(m_pMain->MDIGetActive()->m_hWnd), "MdiDoc1");
    Command(ID_FRAME_VIEWCMD);
    EXPECT_EQ(Log(), std::vector<std::string>{"view:MdiDoc1"});
    // The child's accelerators act for the main frame.
    Log().clear();
    // Keys go to the window with the focus, and the accelerator is looked up from there through
    // its parents. Control must go down before K and come up after it for the pair to count as
    // Ctrl+K.
    m_pMain->MDIGetActive()->GetActiveView()->SetFocus();
    plat::user::InjectKey(VK_CONTROL, true);
    plat::user::InjectKeyPress('K');
    plat::user::InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Log(), std::vector<std::string>{"view:MdiDoc1"});
}

TEST_F(MdiTest, MenuUpdatesAskTheActiveChild) {
    NewDocument();
    // Position 1 is the second popup of the menu bar. The menu is fetched after the document
    // opens, because the bar then holds the shared menu.
    HMENU hTest = ::GetSubMenu(::GetMenu(m_pMain->m_hWnd), 1);
    // Sending the message by hand runs the update pass without showing a menu. The last argument
    // is the popup's position, and its zero high word says this is not the system menu.
    m_pMain->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hTest), 1);
    EXPECT_TRUE(::GetMenuState(hTest, ID_FRAME_CHECK, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(::GetMenuState(hTest, ID_FRAME_NOHANDLER, MF_BYCOMMAND) & MF_GRAYED);
    // This command has a handler but no update handler. Having a command handler somewhere on the
    // route is enough to keep the item enabled.
    EXPECT_FALSE(::GetMenuState(hTest, ID_FRAME_FRAMECMD, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(MdiTest, ToolBarAndMenuFollowTheActiveChildUntilTheApplicationCloses) {
    auto* pBar = new CToolBar;
    pBar->m_bAutoDelete = TRUE;  // goes with the frame
    ASSERT_TRUE(pBar->CreateEx(m_pMain, TBSTYLE_FLAT, 0x50002834));
    ASSERT_TRUE(pBar->LoadToolBar(IDR_FRAME_SDI));
    // The bar was created after the frame had been laid out, so a new layout is needed to give it
    // room and move the MDI client.
    m_pMain->RecalcLayout();
    MdiChild* pFirst = NewDocument();
    MdiChild* pSecond = NewDocument();
    ASSERT_EQ(m_pMain->MDIGetActive(), pSecond);
    // Opposite values make the bar's state tell which view answered: unchecked while the second
    // child is active, checked once the first one is.
    static_cast<MdiView*>(pFirst->GetActiveView())->m_nCheck = 1;
    static_cast<MdiView*>(pSecond->GetActiveView())->m_nCheck = 0;
    int nCheck = pBar->CommandToIndex(ID_FRAME_CHECK);
    int nNone = pBar->CommandToIndex(ID_FRAME_NOHANDLER);
    int nView = pBar->CommandToIndex(ID_FRAME_VIEWCMD);
    ASSERT_GE(nCheck, 0);

    // Idle time asks the active child's view about the bar's buttons.
    m_app->OnIdle(0);
    EXPECT_FALSE(pBar->GetButtonStyle(nCheck) & TBBS_CHECKED);
    EXPECT_TRUE(pBar->GetButtonStyle(nNone) & TBBS_DISABLED);
    EXPECT_FALSE(pBar->GetButtonStyle(nView) & TBBS_DISABLED);
    m_pMain->MDIActivate(pFirst);
    Pump();
    m_app->OnIdle(0);
    EXPECT_TRUE(pBar->GetButtonStyle(nCheck) & TBBS_CHECKED);
    // The shared menu's item the same way.
    HMENU hTest = ::GetSubMenu(::GetMenu(m_pMain->m_hWnd), 1);
    m_pMain->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hTest), 1);
    EXPECT_TRUE(::GetMenuState(hTest, ID_FRAME_CHECK, MF_BYCOMMAND) & MF_CHECKED);

    // A click on a button reaches the active child's view.
    CRect rc;
    // The rectangle is in the bar's client coordinates, so it goes through ScreenRect before the
    // click is injected.
    pBar->GetItemRect(nView, &rc);
    POINT pt = CentreOf(ScreenRect(pBar->m_hWnd, rc));
    plat::user::InjectClick(pt.x, pt.y);
    Pump();
    CString strFirst = pFirst->GetActiveDocument()->GetTitle();
    EXPECT_EQ(Log(), std::vector<std::string>{"view:" + std::string(strFirst)});

    // Exit closes the children, the frame with its bar, and ends the loop.
    m_pMain->PostMessage(WM_COMMAND, ID_APP_EXIT);
    EXPECT_EQ(m_app->Run(), 0);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 0);
}

TEST_F(MdiTest, ActivationTellsTheChildrenAndMovesTheFocus) {
    MdiChild* pFirst = NewDocument();
    MdiChild* pSecond = NewDocument();
    // The first child was already activated when it opened, so the test compares with this count
    // instead of with 1.
    int nFirst = pFirst->m_nActivations;
    m_pMain->MDIActivate(pFirst);
    EXPECT_EQ(m_pMain->MDIGetActive(), pFirst);
    EXPECT_EQ(pFirst->m_nActivations, nFirst + 1);
    EXPECT_EQ(::GetTopWindow(m_pMain->m_hWndMDIClient), pFirst->m_hWnd);
    EXPECT_EQ(::GetFocus(), pFirst->GetActiveView()->m_hWnd);
    // A click into the other child activates it.
    CRect rc;
    pSecond->GetActiveView()->GetWindowRect(&rc);
    m_pMain->MDITile(MDITILE_VERTICAL);  // both visible side by side
    // Read after tiling, which moves and resizes the children; the click must land where the view
    // is now.
    pSecond->GetActiveView()->GetWindowRect(&rc);
    POINT pt = CentreOf(rc);
    plat::user::InjectClick(pt.x, pt.y);
    Pump();
    EXPECT_EQ(m_pMain->MDIGetActive(), pSecond);
}

// Both frames show one document through separate views. The ":1" and ":2" suffixes appear while a
// document has more than one frame, and the document lives on as long as a view remains.
TEST_F(MdiTest, NewWindowOnADocumentNumbersTheFrames) {
    MdiChild* pFirst = NewDocument();
    Command(ID_WINDOW_NEW);
    Pump();
    auto* pSecond = m_pMain->MDIGetActive();
    ASSERT_NE(pSecond, pFirst);
    EXPECT_EQ(pSecond->GetActiveDocument(), pFirst->GetActiveDocument());
    EXPECT_EQ(TextOf(pFirst->m_hWnd), "MdiDoc1:1");
    EXPECT_EQ(TextOf(pSecond->m_hWnd), "MdiDoc1:2");
    // Closing one frame keeps the document; the other loses its number.
    pSecond->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 1);
    EXPECT_EQ(TextOf(pFirst->m_hWnd), "MdiDoc1");
}

TEST_F(MdiTest, ClosingTheLastChildBringsBackTheFrameMenu) {
    MdiChild* pChild = NewDocument();
    pChild->GetActiveDocument()->SetModifiedFlag();
    // In place before the close, because the save prompt comes up inside SendMessage. IDNO
    // discards the change and lets the close go ahead.
    BoxAnswers answers({IDNO});
    pChild->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 0);
    EXPECT_EQ(m_pMain->MDIGetActive(), nullptr);
    EXPECT_EQ(::GetMenu(m_pMain->m_hWnd), m_pMain->m_hMenuDefault);
    EXPECT_EQ(TextOf(m_pMain->m_hWnd), "Mdi Test");
}

TEST_F(MdiTest, TileCascadeAndMaximise) {
    MdiChild* pFirst = NewDocument();
    MdiChild* pSecond = NewDocument();
    CRect rcClient;
    ::GetClientRect(m_pMain->m_hWndMDIClient, &rcClient);

    m_pMain->MDITile(MDITILE_HORIZONTAL);
    CRect r1, r2;
    pFirst->GetWindowRect(&r1);
    pSecond->GetWindowRect(&r2);
    // Horizontal tiles lie one above the other: each is as wide as the client, and their heights
    // add up to its height. In a client 600 high, two tiles of 300 would fit this. The rectangles
    // are in screen coordinates, which does not matter for sizes and differences.
    EXPECT_EQ(r1.Width(), rcClient.Width());
    EXPECT_EQ(r2.Width(), rcClient.Width());
    EXPECT_EQ(r1.Height() + r2.Height(), rcClient.Height());
    EXPECT_NE(r1.top, r2.top);

    m_pMain->MDICascade();
    pFirst->GetWindowRect(&r1);
    pSecond->GetWindowRect(&r2);
    EXPECT_EQ(r1.Size(), r2.Size());
    // Each cascade step moves a window right and down by the same amount, so the two offsets match
    // whichever child comes first.
    EXPECT_EQ(r2.left - r1.left, r2.top - r1.top);
    EXPECT_NE(r1.left, r2.left);

    // Maximised, the active child's client area is the whole MDI client.
    m_pMain->MDIMaximize(pSecond);
    BOOL bMaximized = FALSE;
    EXPECT_EQ(m_pMain->MDIGetActive(&bMaximized), pSecond);
    EXPECT_TRUE(bMaximized);
    CRect rcChildClient;
    pSecond->GetClientRect(&rcChildClient);
    // A maximised child's caption and borders lie outside the MDI client, so the sizes are equal
    // for its client area, not for its window.
    EXPECT_EQ(rcChildClient.Size(), rcClient.Size());
    // The maximised state passes to the child activated next.
    m_pMain->MDIActivate(pFirst);
    EXPECT_TRUE(pFirst->IsZoomed());
    EXPECT_FALSE(pSecond->IsZoomed());
    m_pMain->MDIRestore(pFirst);
    EXPECT_FALSE(pFirst->IsZoomed());
}

TEST_F(MdiTest, ClosingTheApplicationAsksForEveryModifiedDocument) {
    NewDocument()->GetActiveDocument()->SetModifiedFlag();
    NewDocument()->GetActiveDocument()->SetModifiedFlag();
    // One IDNO is scripted while two questions are expected, one for each modified document.
    BoxAnswers answers({IDNO});
    m_pMain->PostMessage(WM_COMMAND, ID_APP_EXIT);
    EXPECT_EQ(m_app->Run(), 0);
    EXPECT_EQ(answers.Texts().size(), 2u);
    EXPECT_EQ(m_app->GetOpenDocumentCount(), 0);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

}  // namespace
