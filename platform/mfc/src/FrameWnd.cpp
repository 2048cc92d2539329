// CFrameWnd: creation from a resource id, the view and its activation, command routing, menu
// command UI, titles, the status bar's messages, closing, and the idle work of a frame.
#include <cstring>

#include "FrameInternal.h"
#include "WndInternal.h"
#include "afxdisp.h"

// Runs a frame window from creation to closing. LoadFrame or Create makes the window, OnCreate
// builds the client view and lays it out, and OnClose decides whether the document or just the
// frame goes. Commands try the active view, then the frame, then the application, and menu items
// ask for their state along the same route. The active view also steers focus, titles and
// background painting. Status text travels as WM_SETMESSAGESTRING, with m_nIDTracking holding the
// wanted prompt and m_nIDLastMessage the shown one. A per-thread list of frames lets a frame find
// its floating bars.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ACTIVATE()
    ON_WM_NCACTIVATE()
    ON_WM_ENABLE()
    ON_WM_ERASEBKGND()
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUSELECT()
    ON_WM_ENTERIDLE()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_WM_SYSCOMMAND()
    ON_WM_DROPFILES()
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_ACTIVATETOPLEVEL, OnActivateTopLevel)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
    ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_KANA, OnUpdateKeyIndicator)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

namespace plat::mfc {

CString FrameString(UINT nID) {
    CString text;
    if (AfxLoadFrameworkString(text, nID))
        return text;
    if (LPCTSTR lpsz = AfxIndicatorText(nID))
        text = lpsz;
    return text;
}

// The list is built on first use in each thread and handed out by reference, so the frame's
// constructor and destructor edit the live one. A frame has to be destroyed on the thread that
// made it, or its pointer stays behind in that thread's list.
std::vector<CFrameWnd*>& ThreadFrames() {
    static thread_local std::vector<CFrameWnd*> t_frames;
    return t_frames;
}

// Looks through one whole level before going deeper, so a direct child wins over a nested window
// with the same id. hWnd itself is not tested, and NULL comes back when nothing matches.
CWnd* FindDescendant(HWND hWnd, int nID, BOOL bOnlyPerm) {
    // Children first, then their children (the pane is a direct child in nearly every frame).
    for (HWND hWndChild = ::GetTopWindow(hWnd); hWndChild;
         hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(hWndChild) == nID) {
            if (CWnd* pWnd = CWnd::FromHandlePermanent(hWndChild))
                return pWnd;
            // FromHandle may hand out a temporary wrapper, which must not be kept past the current
            // message. With bOnlyPerm the match is passed over and the search goes on.
            if (!bOnlyPerm)
                return CWnd::FromHandle(hWndChild);
        }
    }
    for (HWND hWndChild = ::GetTopWindow(hWnd); hWndChild;
         hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
        if (::GetTopWindow(hWndChild)) {
            if (CWnd* pWnd = FindDescendant(hWndChild, nID, bOnlyPerm))
                return pWnd;
        }
    }
    return NULL;
}

void UpdateMenuCmdUI(CCmdTarget* pTarget, CMenu* pMenu, BOOL bAutoMenuEnable) {
    // One CCmdUI serves the whole menu. Handlers reach the current item through m_nIndex and
    // m_nID, so both are set before each DoUpdate.
    CCmdUI state;
    state.m_pMenu = pMenu;
    state.m_nIndexMax = pMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0)
            continue;  // a separator
        if (state.m_nID == static_cast<UINT>(-1)) {
            // A pop-up: its item is routed as its first command (never greyed automatically).
            state.m_pSubMenu = pMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!state.m_pSubMenu)
                continue;
            // A pop-up whose first entry is a separator (0) or another pop-up (-1) has no command
            // to ask about, so its item is left as it is.
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
            state.DoUpdate(pTarget, FALSE);
        } else {
            // System commands are left to the platform.
            state.m_pSubMenu = NULL;
            // Automatic greying applies only to ids below 0xF000; at or above that an item without
            // a handler keeps its state.
            state.DoUpdate(pTarget, bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // An update handler may have added or removed items (the recent-file list does).
        UINT nCount = pMenu->GetMenuItemCount();
        // When items were removed, the index steps back by the same number and then moves past
        // neighbours that still carry the id just handled. With 10 items, index 5 and 2 removed,
        // nCount is 8 and the index becomes 3; if item 3 has another id, the loop goes on at 4.
        // Without the step back, items that slid down would be missed.
        if (nCount < state.m_nIndexMax) {
            state.m_nIndex -= (state.m_nIndexMax - nCount);
            while (state.m_nIndex < nCount &&
                   pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        // The fresh count also covers growth: items added behind the current one are visited in
        // this same pass.
        state.m_nIndexMax = nCount;
    }
}

}  // namespace plat::mfc

// ---- construction -------------------------------------------------------------------------------

CFrameWnd::CFrameWnd()
    : m_bAutoMenuEnable(TRUE),
      m_hMenuDefault(NULL),
      m_hAccelTable(NULL),
      m_bOwnAccelTable(FALSE),
      m_nWindow(-1),
      m_nIDHelp(0),
      m_nIDTracking(0),
      m_nIDLastMessage(0),
      m_pViewActive(NULL),
      m_rectBorder(0, 0, 0, 0),
      m_bInRecalcLayout(FALSE),
      m_nIdleFlags(0),
      m_cModalStack(0),
      m_phWndDisable(NULL),
      m_bHelpMode(FALSE),
      m_dwDockStyle(0) {
    AfxInstallFrameHooks();
    // The frame is listed before it has a window, so whoever walks the list must check m_hWnd
    // first, as NotifyFloatingWindows does.
    plat::mfc::ThreadFrames().push_back(this);
}

CFrameWnd::~CFrameWnd() {
    auto& frames = plat::mfc::ThreadFrames();
    for (auto it = frames.begin(); it != frames.end(); ++it) {
        if (*it == this) {
            frames.erase(it);
            break;
        }
    }
    // Still set if the frame dies between BeginModalState and EndModalState; otherwise NULL, which
    // delete[] accepts.
    delete[] m_phWndDisable;
    // Only a table loaded by LoadAccelTable is owned. A handle put into m_hAccelTable without
    // setting m_bOwnAccelTable is left to whoever made it.
    if (m_bOwnAccelTable && m_hAccelTable)
        ::DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::IsFrameWnd() const { return TRUE; }

// This runs twice for a frame made by LoadFrame: once from GetIconWndClass with a throwaway
// structure, then for the real creation. An override must therefore not count its calls or rely on
// fields other than the style being filled in.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) {
        AfxDeferRegisterClass(AFX_WNDFRAMEORVIEW_REG);
        cs.lpszClass = AFX_WNDFRAMEORVIEW;
    }
    if (cs.style & FWS_ADDTOTITLE)
        cs.style |= FWS_PREFIXTITLE;
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                       const RECT& rect, CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle,
                       CCreateContext* pContext) {
    HMENU hMenu = NULL;
    if (lpszMenuName) {
        // The frame's own menu: destroyed with its window.
        HINSTANCE hInst = AfxFindResourceHandle(lpszMenuName, RT_MENU);
        hMenu = ::LoadMenuA(hInst, lpszMenuName);
        if (!hMenu) {
            // No window exists yet, so no destruction message will come to free the frame;
            // PostNcDestroy is called by hand and deletes it. After FALSE the caller must not
            // touch the object.
            PostNcDestroy();
            return FALSE;
        }
    }
    m_strTitle = lpszWindowName ? lpszWindowName : "";
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                  plat::mfc::RectExtent(rect.left, rect.right),
                  plat::mfc::RectExtent(rect.top, rect.bottom), pParentWnd->GetSafeHwnd(), hMenu,
                  pContext)) {
        // Only the local handle is used here, because a failed creation may already have deleted
        // the frame through PostNcDestroy.
        if (hMenu)
            ::DestroyMenu(hMenu);
        return FALSE;
    }
    return TRUE;
}

// Finds the class the frame would get anyway, by running PreCreateWindow on an empty CREATESTRUCT,
// and registers a twin of it with the resource's icon. NULL means no special class is needed or
// possible, and PreCreateWindow then picks the default.
LPCTSTR CFrameWnd::GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource) {
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), RT_GROUP_ICON);
    HICON hIcon = ::LoadIconA(hInst, MAKEINTRESOURCE(nIDResource));
    if (!hIcon)
        return NULL;
    CREATESTRUCT cs = {};
    cs.style = dwDefaultStyle;
    PreCreateWindow(cs);
    WNDCLASSA wndcls = {};
    // A class that already shows this icon needs no twin, so the result stays NULL.
    if (cs.lpszClass && ::GetClassInfoA(AfxGetInstanceHandle(), cs.lpszClass, &wndcls) &&
        wndcls.hIcon != hIcon)
        return AfxRegisterWndClass(wndcls.style, wndcls.hCursor, wndcls.hbrBackground, hIcon);
    return NULL;
}

// Returns FALSE both when a table is already loaded and when the resource is missing. LoadFrame
// ignores the result, so a frame without accelerators still comes up.
BOOL CFrameWnd::LoadAccelTable(LPCTSTR lpszResourceName) {
    if (m_hAccelTable)
        return FALSE;  // one table per frame
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_ACCELERATOR);
    m_hAccelTable = ::LoadAcceleratorsA(hInst, lpszResourceName);
    m_bOwnAccelTable = m_hAccelTable != NULL;
    return m_hAccelTable != NULL;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CString strFullString;
    // The resource string holds several parts separated by newlines, and part 0 is the window
    // title. Without the string m_strTitle keeps what it had.
    if (strFullString.LoadString(nIDResource))
        AfxExtractSubString(m_strTitle, strFullString, 0);
    AfxDeferRegisterClass(AFX_WNDFRAMEORVIEW_REG);
    LPCTSTR lpszClass = GetIconWndClass(dwDefaultStyle, nIDResource);
    // Create assigns m_strTitle from its argument, so it gets a local string instead of the very
    // member it writes.
    CString strTitle = m_strTitle;
    // A frame without a menu resource of its id has no menu bar.
    LPCTSTR lpszMenu = MAKEINTRESOURCE(nIDResource);
    HINSTANCE hInst = AfxFindResourceHandle(lpszMenu, RT_MENU);
    // Tested beforehand because Create treats a menu name that cannot be loaded as a failure and
    // deletes the frame.
    if (!::FindResourceA(hInst, lpszMenu, RT_MENU))
        lpszMenu = NULL;
    if (!Create(lpszClass, strTitle, dwDefaultStyle, rectDefault, pParentWnd, lpszMenu, 0L,
                pContext))
        return FALSE;
    // Remembered as the menu to return to: OnUpdateFrameMenu falls back on it, and OnDestroy puts
    // it back before the window goes.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    LoadAccelTable(MAKEINTRESOURCE(nIDResource));
    // A frame made without a context has no template to send the first update.
    if (!pContext)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

// The context given to CreateEx arrives here as the creation parameter, and may be NULL.
int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    return OnCreateHelper(lpcs, static_cast<CCreateContext*>(lpcs->lpCreateParams));
}

// Any -1 from here makes Windows abandon the creation, which ends in the window's destruction and
// the frame's deletion. The client view is made before the layout so that the layout has a pane to
// size.
int CFrameWnd::OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    // The status bar starts with the idle message.
    PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    // CreateView makes the view with an empty rectangle; this call gives it its first real size.
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    // A missing context or view class is no failure: the frame simply starts without a view.
    if (pContext && pContext->m_pNewViewClass) {
        // The id matters: RecalcLayout gives the remaining area to AFX_IDW_PANE_FIRST, and
        // InitialUpdateFrame looks for the view under the same id.
        if (!CreateView(pContext, AFX_IDW_PANE_FIRST))
            return FALSE;
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    if (!pObject)
        return NULL;
    // The check makes the cast below valid. Up to this point the object belongs to this method, so
    // a wrong kind is deleted here; from Create on it looks after itself.
    if (!pObject->IsKindOf(RUNTIME_CLASS(CWnd))) {
        delete pObject;
        return NULL;
    }
    CWnd* pView = static_cast<CWnd*>(pObject);
    // A view that fails to be made deletes itself (PostNcDestroy).
    if (!pView->Create(NULL, NULL, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext))
        return NULL;
    return pView;
}

// A frame must therefore come from new, and code that calls DestroyWindow on it must not use the
// pointer afterwards.
void CFrameWnd::PostNcDestroy() {
    // Frames belong to themselves.
    delete this;
}

void CFrameWnd::OnDestroy() {
    // Floating bars go with the frame, the dock bars before the bars in them.
    std::vector<HWND> dockBars;
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos) {
        auto* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (pBar->IsDockBar())
            dockBars.push_back(pBar->m_hWnd);
    }
    // Handles are kept instead of pointers, since destroying one bar can delete objects and change
    // the list of bars. Each handle is looked up again, and one whose object has gone is skipped.
    for (HWND hWnd : dockBars) {
        auto* pDockBar = DYNAMIC_DOWNCAST(CDockBar, CWnd::FromHandlePermanent(hWnd));
        if (!pDockBar)
            continue;
        if (pDockBar->m_bFloating) {
            // A floating dock bar sits in a mini frame, so the mini frame is destroyed and takes
            // the bar with it. Destroying just the bar would leave an empty frame window.
            if (CFrameWnd* pMiniFrame = pDockBar->GetParentFrame())
                pMiniFrame->DestroyWindow();
        } else {
            pDockBar->DestroyWindow();
        }
    }
    // The frame's own menu goes with it; a shared menu shown in its bar does not.
    if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault)
        ::SetMenu(m_hWnd, m_hMenuDefault);
    CWnd::OnDestroy();
}

// ---- views --------------------------------------------------------------------------------------

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* pViewOld = m_pViewActive;
    // Activating the view that is already active sends no notification at all.
    if (pViewNew == pViewOld)
        return;
    m_pViewActive = NULL;  // none while the old view is told
    if (pViewOld)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    // The old view may have activated another one itself.
    if (m_pViewActive)
        return;
    m_pViewActive = pViewNew;
    // bNotify silences only the new view; the old one has been told either way. InitialUpdateFrame
    // passes FALSE and notifies the view itself once the frame is shown.
    if (pViewNew && bNotify)
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* pView = GetActiveView();
    return pView ? pView->GetDocument() : NULL;
}

// A plain frame is its own active frame. OnActivate compares the result with this, so an override
// can lend it another frame's view.
CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

CWnd* CFrameWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
    return plat::mfc::FindDescendant(m_hWnd, nID, bOnlyPerm);
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    CView* pView = NULL;
    // pView is set only if this call chooses the view. If one was active already it stays NULL,
    // and the notifications below are left out.
    if (!GetActiveView()) {
        CWnd* pWnd = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CView))) {
            pView = static_cast<CView*>(pWnd);
            SetActiveView(pView, FALSE);
        }
    }
    if (bMakeVisible) {
        // The views get their initial update before the frame is shown, so they do not first
        // appear without their content.
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        if (pView)
            pView->OnActivateFrame(WA_INACTIVE, this);
        // The main window shows itself as the program was started.
        int nCmdShow = -1;
        CWinThread* pThread = AfxGetThread();
        CWinApp* pApp = AfxGetApp();
        if (pApp && pThread && pThread->m_pMainWnd == this) {
            // The start-up show command is used once and then replaced by -1. A later main window
            // is thus shown normally and does not repeat, say, a maximized start.
            nCmdShow = pApp->m_nCmdShow;
            pApp->m_nCmdShow = -1;
        }
        ActivateFrame(nCmdShow);
        if (pView)
            pView->OnActivateView(TRUE, pView, pView);
    }
    // The document numbers its frames first, because the title set below shows m_nWindow.
    if (pDoc)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::BringToTop(int nCmdShow) {
    // These show commands hide, minimize or avoid activation, so raising the window would
    // contradict them. The -1 from ActivateFrame is not among them and does raise it.
    if (nCmdShow != SW_HIDE && nCmdShow != SW_MINIMIZE && nCmdShow != SW_SHOWMINNOACTIVE &&
        nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE) {
        // Raises the popup last active in this frame, such as an open dialog, so that it is not
        // buried under its owner.
        HWND hWndLastPop = ::GetLastActivePopup(m_hWnd);
        ::BringWindowToTop(hWndLastPop ? hWndLastPop : m_hWnd);
    }
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    // -1 means no particular state is asked for: a hidden frame is shown, a minimized one
    // restored, and a visible one keeps its size and is just raised.
    if (nCmdShow == -1) {
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            nCmdShow = SW_RESTORE;
    }
    BringToTop(nCmdShow);
    if (nCmdShow != -1) {
        ShowWindow(nCmdShow);
        // The first call may have found the window hidden or minimized, so it is raised again now
        // that it is shown.
        BringToTop(nCmdShow);
    }
}

// ---- command routing ----------------------------------------------------------------------------

namespace {

// The frame that is routing a command (restored afterwards).
class PushRoutingFrame {
public:
    explicit PushRoutingFrame(CFrameWnd* pFrame) : m_pState(AfxGetThreadState()) {
        m_pOld = m_pState->m_pRoutingFrame;
        m_pState->m_pRoutingFrame = pFrame;
    }
    // Runs on each return from OnCmdMsg, so nested routing falls back to the outer frame. It
    // touches only the thread state, which keeps it valid even if the command destroyed the frame.
    ~PushRoutingFrame() { m_pState->m_pRoutingFrame = m_pOld; }

private:
    _AFX_THREAD_STATE* m_pState;
    CFrameWnd* m_pOld;
};

}  // namespace

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    PushRoutingFrame push(this);
    CView* pView = GetActiveView();
    // The first taker ends the route: a handler in the view hides one for the same id in the
    // frame, and the frame's hides the application's. The return must follow at once, since a
    // command such as closing may have deleted this frame.
    if (pView && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    UINT nID = LOWORD(wParam);
    CFrameWnd* pFrameWnd = GetTopLevelFrame();
    // The flag is read from the top-level frame, so child frames follow its help mode. A non-zero
    // lParam is a control's notification and passes through, as do the help commands themselves;
    // otherwise asking for help would loop back here.
    if (pFrameWnd && pFrameWnd->m_bHelpMode && !hWndCtrl && nID != ID_HELP &&
        nID != ID_DEFAULT_HELP && nID != ID_CONTEXT_HELP) {
        // In help mode a command asks for its help topic instead of running.
        if (!SendMessage(WM_COMMANDHELP, 0, 0x10000 + nID))
            SendMessage(WM_COMMAND, ID_DEFAULT_HELP);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

HACCEL CFrameWnd::GetDefaultAccelerator() { return m_hAccelTable; }

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Accelerators are tried only for keyboard messages that the base class did not take. A
    // translated key reaches this frame as a command, and TRUE keeps the message from being
    // dispatched again.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        HACCEL hAccel = GetDefaultAccelerator();
        return hAccel && ::TranslateAcceleratorA(m_hWnd, hAccel, pMsg);
    }
    return FALSE;
}

// ---- titles -------------------------------------------------------------------------------------

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    // Without FWS_ADDTOTITLE the caption belongs to the program and is never rewritten here.
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* pDocument = GetActiveDocument();
    if (bAddToTitle && pDocument)
        UpdateFrameTitleForDocument(pDocument->GetTitle());
    else
        UpdateFrameTitleForDocument(NULL);
}

// Builds the caption from the document name, the window number and m_strTitle. For document
// "Report", window 2 and title "Editor", the prefix style gives "Report:2 - Editor" and the other
// "Editor - Report:2". With m_nWindow at 0 or below no number is added, and a NULL name leaves the
// bare title.
void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName) {
    CString text;
    CString docPart;
    if (lpszDocName) {
        docPart = lpszDocName;
        if (m_nWindow > 0) {
            CString number;
            number.Format(":%d", m_nWindow);
            docPart += number;
        }
    }
    if (GetStyle() & FWS_PREFIXTITLE) {
        if (lpszDocName)
            text = docPart + " - ";
        text += m_strTitle;
    } else {
        text = m_strTitle;
        if (lpszDocName)
            text += " - " + docPart;
    }
    // Unchanged text is not set again (no flicker).
    CString current;
    GetWindowText(current);
    if (current != text)
        SetWindowText(text);
}

void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
    // NULL asks for the frame's own menu; if there is none either, the menu bar stays as it is.
    if (!hMenuAlt)
        hMenuAlt = m_hMenuDefault;
    if (hMenuAlt && ::GetMenu(m_hWnd) != hMenuAlt)
        ::SetMenu(m_hWnd, hMenuAlt);
}

// ---- layout and the message bar -----------------------------------------------------------------

void CFrameWnd::RecalcLayout(BOOL bNotify) {
    // Moving the bars can send size messages that lead back here, and the flag stops that
    // recursion.
    if (m_bInRecalcLayout)
        return;
    m_bInRecalcLayout = TRUE;
    if (m_nIdleFlags & idleNotify)
        bNotify = TRUE;
    // The pending requests are met by this call, so they are cleared to keep the idle update from
    // repeating the layout.
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    (void)bNotify;  // no in-place layout hook to tell
    // The bars take their edges first and the first pane gets what remains, less the m_rectBorder
    // margins.
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &m_rectBorder);
    m_bInRecalcLayout = FALSE;
}

CWnd* CFrameWnd::GetMessageBar() { return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE); }

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
    // The prompt is the part before the tool tip ("prompt\ntip").
    CString text = plat::mfc::FrameString(nID);
    // "Saves the file\nSave" gives "Saves the file". Find returns -1 without a newline, and the
    // whole text is then the prompt.
    int nNewLine = text.Find('\n');
    rMessage = nNewLine >= 0 ? text.Left(nNewLine) : text;
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
    // SendMessage returns after the text has been used, so the caller's string need only live
    // through the call. The id passed is 0, which leaves tracking and last message equal and keeps
    // the idle update from replacing the text.
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, nID); }

// Text in lParam wins over the string id in wParam, and with both zero the bar is cleared. The id
// shown before is returned, so a caller can put it back later.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    UINT nIDLast = m_nIDLastMessage;
    m_nFlags &= ~WF_NOPOPMSG;
    if (CWnd* pMessageBar = GetMessageBar()) {
        CString strMessage;
        LPCTSTR lpsz = NULL;
        if (lParam)
            lpsz = reinterpret_cast<LPCTSTR>(lParam);
        else if (wParam) {
            GetMessageString(static_cast<UINT>(wParam), strMessage);
            lpsz = strMessage;
        }
        pMessageBar->SetWindowText(lpsz ? lpsz : "");
        // The frame that owns the bar (this one's parent frame for a child) follows too.
        CFrameWnd* pFrameWnd = pMessageBar->GetParentFrame();
        // Without this the owner would find its own ids out of step at its next idle update and
        // send its old prompt over this one.
        if (pFrameWnd && pFrameWnd != this) {
            pFrameWnd->m_nIDLastMessage = static_cast<UINT>(wParam);
            pFrameWnd->m_nIDTracking = static_cast<UINT>(wParam);
        }
    } else if (CFrameWnd* pParent = GetParentFrame()) {
        // A child frame's messages go to the bar of the frame it sits in.
        pParent->SendMessage(WM_SETMESSAGESTRING, wParam, lParam);
    }
    // Setting both ids alike marks the prompt as shown; OnIdleUpdateCmdUI and OnEnterIdle act only
    // when they differ.
    m_nIDLastMessage = static_cast<UINT>(wParam);
    m_nIDTracking = static_cast<UINT>(wParam);
    return nIDLast;
}

LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam) {
    // While the flag is set the bar keeps its text, and 0 is returned as the previous id.
    if (m_nFlags & WF_NOPOPMSG)
        return 0;
    return SendMessage(WM_SETMESSAGESTRING, wParam, lParam);
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU) {
    CFrameWnd* pFrameWnd = GetTopLevelFrame();
    if (!pFrameWnd)
        pFrameWnd = this;
    if (nFlags == 0xFFFF) {
        // The menu closed: back to the idle message.
        m_nFlags &= ~WF_NOPOPMSG;
        m_nIDTracking = pFrameWnd->m_bHelpMode ? AFX_IDS_HELPMODEMESSAGE : AFX_IDS_IDLEMESSAGE;
        SendMessage(WM_SETMESSAGESTRING, m_nIDTracking);
        return;
    }
    // Separators, pop-ups and id 0 clear the prompt. System commands are folded into a compact
    // range, dropping the low four bits that Windows uses itself: 0xF060 gives 0xEF00 + 6 =
    // 0xEF06. Ids from AFX_IDM_FIRST_MDICHILD up share one prompt, as their number depends on the
    // open windows.
    if (nItemID == 0 || (nFlags & (MF_SEPARATOR | MF_POPUP)))
        m_nIDTracking = 0;
    else if (nItemID >= 0xF000 && nItemID < 0xF1F0)
        m_nIDTracking = 0xEF00 + ((nItemID - 0xF000) >> 4);  // the system commands' prompts
    else if (nItemID >= AFX_IDM_FIRST_MDICHILD)
        m_nIDTracking = AFX_IDS_MDICHILD;
    else
        m_nIDTracking = nItemID;
    pFrameWnd->m_nFlags |= WF_NOPOPMSG;
    // Shown at once (MFC waits for the menu's idle time; the result is the same).
    if (m_nIDTracking != m_nIDLastMessage)
        SetMessageText(m_nIDTracking);
}

void CFrameWnd::OnEnterIdle(UINT nWhy, CWnd* pWho) {
    CWnd::OnEnterIdle(nWhy, pWho);
    // Idle time in a dialog is ignored; only an open menu whose prompt is still owed needs an
    // update.
    if (nWhy != MSGF_MENU || m_nIDTracking == m_nIDLastMessage)
        return;
    SetMessageText(m_nIDTracking);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    // Menu and title come before the layout, because changing the menu can alter the client area
    // that the layout divides.
    if (m_nIdleFlags & idleMenu)
        OnUpdateFrameMenu(NULL);
    if (m_nIdleFlags & idleTitle)
        OnUpdateFrameTitle(TRUE);
    if (m_nIdleFlags & idleLayout) {
        RecalcLayout((m_nIdleFlags & idleNotify) != 0);
        UpdateWindow();
    }
    if (m_nIDTracking != m_nIDLastMessage)
        SetMessageText(m_nIDTracking);
    // Requests are cleared only after the steps above have read them.
    m_nIdleFlags = 0;
    return 0;
}

LRESULT CFrameWnd::OnActivateTopLevel(WPARAM wParam, LPARAM) {
    // Floating bars of the frame look active with it.
    NotifyFloatingWindows(LOWORD(wParam) != WA_INACTIVE ? 1 : 0);
    return 0;
}

void CFrameWnd::NotifyFloatingWindows(DWORD dwFlags) {
    for (CFrameWnd* pFrame : plat::mfc::ThreadFrames()) {
        // The list holds the thread's frames of other kinds too, and some without a window; only
        // mini frames that this window owns are told.
        if (pFrame == this || !pFrame->m_hWnd || !pFrame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)))
            continue;
        if (::GetWindow(pFrame->m_hWnd, GW_OWNER) != m_hWnd)
            continue;
        // The flag is set before the message goes out, because OnNcActivate reads it to decide how
        // the caption is drawn. While it stays set, the mini frame looks active even when Windows
        // asks for the inactive look.
        if (dwFlags)
            pFrame->m_nFlags |= WF_STAYACTIVE;
        else
            pFrame->m_nFlags &= ~WF_STAYACTIVE;
        pFrame->SendMessage(WM_NCACTIVATE, dwFlags ? TRUE : FALSE);
    }
}

// ---- window messages ----------------------------------------------------------------------------

void CFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    // A minimized window has no useful client area, and a layout now would squeeze the panes to
    // nothing.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
    // Focus given to the frame is passed on, so that typing goes to the active view.
    if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CWnd::OnActivate(nState, pWndOther, bMinimized);
    // Only a top-level frame announces the change; for a child frame the floating bars are not
    // involved.
    if (!(GetStyle() & WS_CHILD))
        SendMessage(WM_ACTIVATETOPLEVEL, MAKEWPARAM(nState, bMinimized));
    CView* pActiveView = GetActiveView();
    if (!pActiveView) {
        CFrameWnd* pActiveFrame = GetActiveFrame();
        if (pActiveFrame && pActiveFrame != this)
            pActiveView = pActiveFrame->GetActiveView();
    }
    if (pActiveView) {
        // The same view as both new and old tells it that its frame was activated, not that the
        // views changed. On deactivation or while minimized it hears only OnActivateFrame.
        if (nState != WA_INACTIVE && !bMinimized)
            pActiveView->OnActivateView(TRUE, pActiveView, pActiveView);
        pActiveView->OnActivateFrame(nState, this);
    }
}

BOOL CFrameWnd::OnNcActivate(BOOL bActive) {
    if (m_nFlags & WF_STAYACTIVE)
        bActive = TRUE;
    // Tested last so that it overrides WF_STAYACTIVE: a disabled frame looks inactive even when
    // asked to stay active.
    if (!IsWindowEnabled())
        bActive = FALSE;
    return static_cast<BOOL>(DefWindowProc(WM_NCACTIVATE, bActive, 0));
}

void CFrameWnd::OnEnable(BOOL bEnable) {
    CWnd::OnEnable(bEnable);
    // A modal dialog that ends activates its owner while the owner is still disabled, which draws
    // the caption inactive: enabled again, the active frame draws it as it is.
    if (bEnable && !(GetStyle() & WS_CHILD) && ::GetActiveWindow() == m_hWnd)
        SendMessage(WM_NCACTIVATE, TRUE);
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC) {
    // The view paints its own part.
    if (m_pViewActive)
        return TRUE;
    return CWnd::OnEraseBkgnd(pDC);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu) {
    // The system menu's items are kept up to date by Windows, not by command handlers.
    if (bSysMenu || !pMenu)
        return;
    plat::mfc::UpdateMenuCmdUI(this, pMenu, m_bAutoMenuEnable);
}

void CFrameWnd::OnSysCommand(UINT nID, LPARAM lParam) { CWnd::OnSysCommand(nID, lParam); }

BOOL CFrameWnd::OnQueryEndSession() {
    CWinApp* pApp = AfxGetApp();
    // Only the main window speaks for the application, so the user is not asked again by each
    // frame. Returning FALSE stops the session from ending.
    if (pApp && pApp->m_pMainWnd == this)
        return pApp->SaveAllModified();
    return TRUE;
}

void CFrameWnd::OnEndSession(BOOL bEnding) {
    if (!bEnding)
        return;
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd == this) {
        pApp->CloseAllDocuments(TRUE);
        // Called directly because Windows may end the process once this message returns, before
        // the message loop gets to its normal exit.
        pApp->ExitInstance();
    }
}

void CFrameWnd::OnClose() {
    // Only the active document is asked; the application asks the others for its main window.
    CDocument* pDocument = GetActiveDocument();
    // The document can refuse, for instance when the user cancels saving, and nothing has been
    // changed by then.
    if (pDocument && !pDocument->CanCloseFrame(this))
        return;
    CWinThread* pThread = AfxGetThread();
    CWinApp* pApp = AfxGetApp();
    if (pApp && pThread && pThread->m_pMainWnd == this) {
        // With no active document nobody has been asked yet, so the application asks about its
        // modified documents and may stop the closing.
        if (!pDocument && !pApp->SaveAllModified())
            return;
        // The windows go out of sight before the documents close.
        ShowWindow(SW_HIDE);
        ShowOwnedPopups(FALSE);
        pApp->CloseAllDocuments(FALSE);
        // Component objects still in use keep the application running, out of the user's hands.
        if (!AfxOleCanExitApp()) {
            AfxOleSetUserCtrl(FALSE);
            return;
        }
        // Closing the documents may have taken the main window already.
        if (!pThread->m_pMainWnd) {
            ::PostQuitMessage(0);
            return;
        }
        // Closing the documents may have deleted the one fetched above, so the old pointer must
        // not be used again.
        pDocument = GetActiveDocument();
    }
    // The last frame of a document closes the document (which destroys the frame).
    if (pDocument && pDocument->m_bAutoDelete) {
        // One view in another frame is enough to keep the document open. With two frames on a
        // document, closing the first destroys only that frame, and closing the second closes the
        // document.
        BOOL bOtherFrame = FALSE;
        POSITION pos = pDocument->GetFirstViewPosition();
        while (pos) {
            CView* pView = pDocument->GetNextView(pos);
            if (pView->GetParentFrame() != this) {
                bOtherFrame = TRUE;
                break;
            }
        }
        if (!bOtherFrame) {
            // This destroys the frame as well, so the method must return without touching it or
            // calling DestroyWindow.
            pDocument->OnCloseDocument();
            return;
        }
        pDocument->PreCloseFrame(this);
    }
    // Reached when there is no document, when it lives on in another frame, or when it does not
    // delete itself.
    DestroyWindow();
}

// ---- control bar commands and indicators ----------------------------------------------------------

BOOL CFrameWnd::OnBarCheck(UINT nID) {
    // The menu command's id is also the control id of the bar it toggles.
    CControlBar* pBar = GetControlBar(nID);
    // FALSE tells the ON_COMMAND_EX entry that the command was not handled, so routing goes on.
    if (!pBar)
        return FALSE;
    // The bar's own style bit is tested, not whether it can be seen: a bar inside a hidden frame
    // still counts as shown.
    ShowControlBar(pBar, (pBar->GetStyle() & WS_VISIBLE) == 0, FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    CControlBar* pBar = GetControlBar(pCmdUI->m_nID);
    if (pBar) {
        pCmdUI->SetCheck((pBar->GetStyle() & WS_VISIBLE) != 0);
        return;
    }
    pCmdUI->ContinueRouting();
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
    UINT nVK;
    switch (pCmdUI->m_nID) {
    case ID_INDICATOR_CAPS: nVK = VK_CAPITAL; break;
    case ID_INDICATOR_NUM: nVK = VK_NUMLOCK; break;
    case ID_INDICATOR_SCRL: nVK = VK_SCROLL; break;
    default:
        pCmdUI->ContinueRouting();
        return;
    }
    // The low bit of GetKeyState is the toggle state; the high bit only says that the key is held
    // down. Enabling the indicator therefore follows the lock, not the key press.
    pCmdUI->Enable((::GetKeyState(static_cast<int>(nVK)) & 1) != 0);
}

// ---- help ---------------------------------------------------------------------------------------

namespace {

void HelpOn(CWnd* pWnd, DWORD dwData, UINT nCmd) {
    CWnd* pMain = AfxGetMainWnd();
    // Help is asked for through the main window where it has a handle, so the help window does not
    // depend on the frame that happened to ask.
    CWnd* pTarget = pMain && pMain->GetSafeHwnd() ? pMain : pWnd;
    pTarget->WinHelp(dwData, nCmd);
}

}  // namespace

LRESULT CFrameWnd::OnCommandHelp(WPARAM, LPARAM lParam) {
    // Zero means the caller named no topic. Commands and frames have separate ranges: command
    // 0x8003 gives 0x18003, and a frame with resource id 0x80 gives 0x20080. A topic already
    // given, as by OnCommand, is used as it stands.
    if (lParam == 0) {
        if (IsTracking())
            lParam = 0x10000 + m_nIDTracking;  // the command's topic
        else
            lParam = 0x20000 + m_nIDHelp;      // the frame's topic
    }
    if (lParam != 0) {
        HelpOn(this, static_cast<DWORD>(lParam), HELP_CONTEXT);
        return TRUE;
    }
    return FALSE;
}

void CFrameWnd::OnHelp() {
    // The active window's own help first, else the frame's topic.
    CWnd* pWnd = GetTopLevelParent();
    if (!pWnd || !pWnd->SendMessage(WM_COMMANDHELP, 0, 0))
        SendMessage(WM_COMMAND, ID_DEFAULT_HELP);
}

void CFrameWnd::OnHelpFinder() { HelpOn(this, 0, HELP_FINDER); }

void CFrameWnd::OnHelpIndex() { HelpOn(this, 0, HELP_INDEX); }

void CFrameWnd::OnHelpUsing() { HelpOn(this, 0, HELP_HELPONHELP); }

void CFrameWnd::OnContextHelp() {
    // Help mode: the next command or click asks for its topic. Without a cursor to track here,
    // the mode ends with the next command (see OnCommand).
    m_bHelpMode = TRUE;
    SetMessageText(AFX_IDS_HELPMODEMESSAGE);
}

// ---- modal state ----------------------------------------------------------------------------------

void CFrameWnd::BeginModalState() {
    // Calls nest, and only the outermost one disables windows; the matching EndModalState enables
    // them again.
    if (m_cModalStack++ != 0)
        return;
    // Every enabled top-level window of this frame's thread that it owns, and itself.
    std::vector<HWND> disabled;
    DWORD dwThread = ::GetWindowThreadProcessId(m_hWnd, NULL);
    struct Ctx {
        CFrameWnd* pFrame;
        DWORD dwThread;
        std::vector<HWND>* pList;
    } ctx{this, dwThread, &disabled};
    ::EnumThreadWindows(
        dwThread,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            auto* c = reinterpret_cast<Ctx*>(lParam);
            // TRUE continues the enumeration, so windows that belong to other frames are passed
            // over untouched.
            if (hWnd != c->pFrame->m_hWnd && ::GetWindow(hWnd, GW_OWNER) != c->pFrame->m_hWnd)
                return TRUE;
            // Only windows that were enabled are listed. If the frame and one owned window are
            // enabled and another owned window is already disabled, the list holds two handles and
            // the third stays disabled after EndModalState.
            if (::IsWindowEnabled(hWnd)) {
                c->pList->push_back(hWnd);
                ::EnableWindow(hWnd, FALSE);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ctx));
    delete[] m_phWndDisable;
    // The extra slot holds the closing NULL, which is where EndModalState stops; an empty list is
    // still a valid array.
    m_phWndDisable = new HWND[disabled.size() + 1];
    for (size_t i = 0; i < disabled.size(); ++i)
        m_phWndDisable[i] = disabled[i];
    m_phWndDisable[disabled.size()] = NULL;
}

void CFrameWnd::EndModalState() {
    // A call without a matching BeginModalState does nothing, so the count cannot drop below zero,
    // and inner calls only lower it.
    if (m_cModalStack == 0 || --m_cModalStack != 0 || !m_phWndDisable)
        return;
    for (HWND* p = m_phWndDisable; *p; ++p) {
        // A window may have been destroyed while the modal state lasted.
        if (::IsWindow(*p))
            ::EnableWindow(*p, TRUE);
    }
    delete[] m_phWndDisable;
    m_phWndDisable = NULL;
}
