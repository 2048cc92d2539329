// CMDIFrameWnd and CMDIChildWnd: the frame with an MDI client, its children made through the
// client, their activation, shared menus and titles.
#include "FrameInternal.h"
#include "WndInternal.h"

// Wraps an MDI frame and its children in classes that hold no child list of their own: which child
// is active is asked of the client window by message each time. Commands and keys reach the frame,
// which offers them to the active child before trying its own handlers. When activation changes,
// the client's messages arrive in the child's OnMDIActivate, which updates the view, the titles
// and the frame's menu. The client must exist before a child is created, and a child ends through
// the client as well, so that another one can take over.
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_MOUSEACTIVATE()
    ON_WM_NCACTIVATE()
    ON_WM_MDIACTIVATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
END_MESSAGE_MAP()

// ---- CMDIFrameWnd -------------------------------------------------------------------------------

CMDIFrameWnd::CMDIFrameWnd() : m_hWndMDIClient(NULL) {}

CMDIFrameWnd::~CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // A class chosen by a derived class or the caller is kept; only an empty one gets the default
    // MDI frame class, registered at this point.
    if (!cs.lpszClass) {
        AfxDeferRegisterClass(AFX_WNDMDIFRAME_REG);
        cs.lpszClass = AFX_WNDMDIFRAME;
    }
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    // The base call creates the window with its menu, and the client along with it, so the default
    // menu can be read only afterwards.
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    // The menu shown while no child is active.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    return TRUE;
}

// Finds the popup to which the client appends its list of children: the rightmost one that
// directly holds a command from the AFX_IDM_WINDOW range. NULL if there is no menu bar or no such
// popup.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
    if (!hMenuBar)
        return NULL;
    for (int iItem = ::GetMenuItemCount(hMenuBar) - 1; iItem >= 0; --iItem) {
        HMENU hMenuPop = ::GetSubMenu(hMenuBar, iItem);
        if (!hMenuPop)
            continue;
        int nItems = ::GetMenuItemCount(hMenuPop);
        for (int iPop = 0; iPop < nItems; ++iPop) {
            // An item that opens a submenu reports an id of -1, which lies above the range, so
            // nested menus neither match nor are searched.
            UINT nID = ::GetMenuItemID(hMenuPop, iPop);
            if (nID >= AFX_IDM_WINDOW_FIRST && nID <= AFX_IDM_WINDOW_LAST)
                return hMenuPop;
        }
    }
    return NULL;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) {
    // May be NULL when the menu has no such popup; the client is then created without a list of
    // children.
    HMENU hWindowMenu = GetWindowMenuPopup(::GetMenu(m_hWnd));
    return CreateClient(lpcs, CMenu::FromHandle(hWindowMenu));
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT lpcs, CMenu* pWindowMenu) {
    // The client reads this structure during its WM_CREATE, inside the CreateWindowExA call, so a
    // local is enough.
    CLIENTCREATESTRUCT ccs;
    ccs.hWindowMenu = pWindowMenu->GetSafeHmenu();
    ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
    // With MDIS_ALLCHILDSTYLES the client leaves the children's styles as they are given, so
    // CMDIChildWnd decides on captions and borders itself.
    DWORD dwStyle = WS_VISIBLE | WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES;
    // The frame's scroll bars would belong to the client; the client does not scroll here, so
    // the frame just loses them.
    if (lpcs && (lpcs->style & (WS_HSCROLL | WS_VSCROLL)))
        ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0, SWP_NOREDRAW | SWP_FRAMECHANGED);
    // Created with no size; the frame's layout gives it one, which is why CMDIChildWnd::Create
    // calls RecalcLayout before it places a child.
    m_hWndMDIClient = ::CreateWindowExA(
        WS_EX_CLIENTEDGE, "MDICLIENT", NULL, dwStyle, 0, 0, 0, 0, m_hWnd,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
        AfxGetInstanceHandle(), &ccs);
    if (!m_hWndMDIClient)
        return FALSE;
    ::BringWindowToTop(m_hWndMDIClient);
    return TRUE;
}

// The handlers of both children have run when this returns. A NULL window leaves no child active.
void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
    ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE,
                   reinterpret_cast<WPARAM>(pWndActivate->GetSafeHwnd()), 0);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    // The frame can be asked before its client exists, for example by messages that arrive while
    // it is being created.
    if (!m_hWndMDIClient) {
        if (pbMaximized)
            *pbMaximized = FALSE;
        return NULL;
    }
    HWND hWnd = reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0,
                                                      reinterpret_cast<LPARAM>(pbMaximized)));
    // Only a window with a permanent CMDIChildWnd object counts. For a child of another kind the
    // result is NULL although the client has an active window.
    auto* pWnd = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(hWnd));
    // The last child hidden stays the client's active one but counts as inactive.
    if (pWnd && pWnd->m_bPseudoInactive && !(pWnd->GetStyle() & WS_VISIBLE)) {
        pWnd = NULL;
        if (pbMaximized)
            *pbMaximized = FALSE;
    }
    return pWnd;
}

void CMDIFrameWnd::MDIIconArrange() { ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
    ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd->GetSafeHwnd()),
                   0);
}

// Zero for both parameters: start from the active child and go forward.
void CMDIFrameWnd::MDINext() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0); }

void CMDIFrameWnd::MDIRestore(CWnd* pWnd) {
    ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(pWnd->GetSafeHwnd()),
                   0);
}

// A NULL menu leaves the corresponding one unchanged. The result is the frame's menu from before
// the call, not the window menu.
CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu) {
    HMENU hOld = reinterpret_cast<HMENU>(::SendMessageA(
        m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(pFrameMenu->GetSafeHmenu()),
        reinterpret_cast<LPARAM>(pWindowMenu->GetSafeHmenu())));
    return CMenu::FromHandle(hOld);
}

// Without flags the children stand side by side, disabled ones included.
void CMDIFrameWnd::MDITile() { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, 0, 0); }

void CMDIFrameWnd::MDICascade() { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }

void CMDIFrameWnd::MDITile(int nType) {
    ::SendMessageA(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(nType), 0);
}

void CMDIFrameWnd::MDICascade(int nType) {
    ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, static_cast<WPARAM>(nType), 0);
}

// Never NULL: without an active child the frame itself is the answer.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* pActiveChild = MDIGetActive();
    if (!pActiveChild)
        return this;
    return pActiveChild;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                            AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active child's chain first; it already ends with the application.
    if (CMDIChildWnd* pActiveChild = MDIGetActive()) {
        _AFX_THREAD_STATE* pState = AfxGetThreadState();
        // The earlier value is put back after the call rather than cleared, so a command routed
        // from within another command's handler leaves the outer routing intact.
        CFrameWnd* pOld = pState->m_pRoutingFrame;
        pState->m_pRoutingFrame = this;
        BOOL bHandled = pActiveChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        pState->m_pRoutingFrame = pOld;
        if (bHandled)
            return TRUE;
    }
    // Reached only when the child's chain did not handle the command; now the frame's own handlers
    // get their turn.
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The active child sees the command first (it comes back through OnCmdMsg otherwise).
    CMDIChildWnd* pActiveChild = MDIGetActive();
    if (pActiveChild &&
        AfxCallWndProc(pActiveChild, pActiveChild->m_hWnd, WM_COMMAND, wParam, lParam) != 0)
        return TRUE;
    if (CFrameWnd::OnCommand(wParam, lParam))
        return TRUE;
    // Window-menu entries of the children and system commands of a maximised child.
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    // These ids have no handler in a message map. DefFrameProcA resolves them: a listed child's id
    // activates that child, and a system command such as SC_CLOSE (0xF060) goes to the active
    // child. Control notifications carry a window handle and stay out.
    if (!hWndCtrl && (LOWORD(wParam) & 0xF000) == 0xF000) {
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

// The order gives precedence: the base filter, then the active child with its accelerators, then
// the frame's accelerators, and last the MDI keys. An accelerator table can therefore redefine
// Ctrl+F4 or Ctrl+Tab. TRUE means the message is used up and must not be dispatched.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    CMDIChildWnd* pActiveChild = MDIGetActive();
    if (pActiveChild && pActiveChild->PreTranslateMessage(pMsg))
        return TRUE;
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        HACCEL hAccel = GetDefaultAccelerator();
        if (hAccel && ::TranslateAcceleratorA(m_hWnd, hAccel, pMsg))
            return TRUE;
        // When GetActiveView finds a view for the frame itself, Ctrl+F4, Ctrl+F6 and Ctrl+Tab are
        // not taken as MDI keys.
        if (!GetActiveView() && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
            ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
            return TRUE;
    }
    return FALSE;
}

// The client handle is still NULL during the frame's first messages; DefFrameProcA checks for that
// and falls back to the plain defaults.
LRESULT CMDIFrameWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
    return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, nMsg, wParam, lParam);
}

// Does nothing while FWS_ADDTOTITLE is off. CMDIChildWnd::DestroyWindow relies on this to hold the
// caption still.
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CMDIChildWnd* pActiveChild = MDIGetActive();
    CDocument* pDocument = GetActiveDocument();
    if (bAddToTitle && pActiveChild && !(pActiveChild->GetStyle() & WS_MAXIMIZE) &&
        (pDocument || (pDocument = pActiveChild->GetActiveDocument()) != NULL)) {
        // Beside a child that is not maximised the frame shows the document's title, without a
        // window number.
        UpdateFrameTitleForDocument(pDocument->GetTitle());
    } else {
        // Must stay alive until the update below, because lpszTitle points into its buffer. A
        // maximised child passes on its whole caption here, including a number as in "Doc1:2".
        CString strTitle;
        LPCTSTR lpszTitle = NULL;
        if (pActiveChild) {
            pActiveChild->GetWindowText(strTitle);
            if (!strTitle.IsEmpty())
                lpszTitle = strTitle;
        }
        UpdateFrameTitleForDocument(lpszTitle);
    }
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
    // The child chooses the menu, as it may have one of its own; the frame sets one itself only
    // when no child is active.
    if (CMDIChildWnd* pActiveWnd = MDIGetActive()) {
        pActiveWnd->OnUpdateFrameMenu(TRUE, pActiveWnd, hMenuAlt);
    } else {
        if (!hMenuAlt)
            hMenuAlt = m_hMenuDefault;
        ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(hMenuAlt), 0);
    }
}

void CMDIFrameWnd::RecalcLayout(BOOL bNotify) { CFrameWnd::RecalcLayout(bNotify); }

void CMDIFrameWnd::OnSize(UINT nType, int, int) {
    // Not the default: it would give the whole client area to the MDI client.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CMDIFrameWnd::OnDestroy() { CFrameWnd::OnDestroy(); }

LRESULT CMDIFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
    return CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
}

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID) {
    switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); break;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); break;
    // FALSE tells the command routing that the id was not handled, so it goes on looking.
    default: return FALSE;
    }
    return TRUE;
}

// A hidden child that only counts as inactive does not enable these commands, since MDIGetActive
// reports it as NULL.
void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != NULL); }

// Opens a second frame on the active child's document through the document's template. Without a
// document the user gets a failure message; without a template nothing happens.
void CMDIFrameWnd::OnWindowNew() {
    CMDIChildWnd* pActiveChild = MDIGetActive();
    CDocument* pDocument = pActiveChild ? pActiveChild->GetActiveDocument() : NULL;
    if (!pDocument) {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        return;
    }
    CDocTemplate* pTemplate = pDocument->GetDocTemplate();
    if (!pTemplate)
        return;
    // Creation and first display are two steps: InitialUpdateFrame gives the views their initial
    // update only once the frame and its views exist.
    CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDocument, pActiveChild);
    if (!pFrame)
        return;
    pTemplate->InitialUpdateFrame(pFrame, pDocument);
}

// ---- CMDIChildWnd -------------------------------------------------------------------------------

CMDIChildWnd::CMDIChildWnd() : m_hMenuShared(NULL), m_bPseudoInactive(FALSE) {}

CMDIChildWnd::~CMDIChildWnd() = default;

// Climbs two levels, from the child to the client to the frame. The result is NULL when that
// window is not a CMDIFrameWnd with a permanent object, so it is tested before use.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() {
    HWND hWndMDIClient = ::GetParent(m_hWnd);
    HWND hWndFrame = hWndMDIClient ? ::GetParent(hWndMDIClient) : NULL;
    return DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromHandlePermanent(hWndFrame));
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CHILD;
    cs.style &= ~WS_POPUP;
    return CFrameWnd::PreCreateWindow(cs);
}

// Creates the window by sending WM_MDICREATE to the frame's client. Where it fails before a window
// exists it calls PostNcDestroy, in which a frame object normally deletes itself, so the object
// must not be used after FALSE.
BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                          const RECT& rect, CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
    if (!pParentWnd) {
        CWinThread* pThread = AfxGetThread();
        // Without a parent the thread's main window is used, provided it is an MDI frame.
        pParentWnd = DYNAMIC_DOWNCAST(CMDIFrameWnd, pThread ? pThread->m_pMainWnd : NULL);
    }
    if (!pParentWnd || !pParentWnd->m_hWndMDIClient) {
        PostNcDestroy();
        return FALSE;
    }
    // The client must have its size before the child is placed in it.
    pParentWnd->RecalcLayout();

    // Filled mainly so that PreCreateWindow can change the values; what it leaves here is copied
    // to the client's structure below.
    CREATESTRUCT cs = {};
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = plat::mfc::RectExtent(rect.left, rect.right);
    cs.cy = plat::mfc::RectExtent(rect.top, rect.bottom);
    cs.hwndParent = pParentWnd->m_hWnd;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = pContext;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // Taken after PreCreateWindow, which may replace the name. OnUpdateFrameTitle uses it as the
    // caption while the child has no document.
    m_strTitle = cs.lpszName ? cs.lpszName : "";

    // This structure has no room for an extended style or a parent, so changes that
    // PreCreateWindow makes to those two do not reach the window.
    MDICREATESTRUCT mcs;
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName;
    mcs.hOwner = cs.hInstance;
    mcs.x = cs.x;
    mcs.y = cs.y;
    mcs.cx = cs.cx;
    mcs.cy = cs.cy;
    // Always made hidden: showing it is activating it.
    mcs.style = cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
    // The creation context travels as this value and is picked up again in OnCreate.
    mcs.lParam = reinterpret_cast<LPARAM>(cs.lpCreateParams);

    // The hook ties the window about to be created to this object, so that its earliest messages
    // already arrive here. It must be set directly before the call and taken off directly after
    // it.
    AfxHookWindowCreate(this);
    HWND hWnd = reinterpret_cast<HWND>(::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDICREATE,
                                                      0, reinterpret_cast<LPARAM>(&mcs)));
    // FALSE means that the hook was never used. If a window did come and failed later, its own
    // destruction has done the cleanup, and a second PostNcDestroy would be one too many.
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();  // the window never came
    if (!hWnd)
        return FALSE;
    // The bits were removed only from the client's copy, so the requested state can still be read
    // here. By now the client has listed the child and accepts its activation.
    if (cs.style & WS_VISIBLE) {
        ::BringWindowToTop(hWnd);
        if (cs.style & WS_MINIMIZE)
            ShowWindow(SW_SHOWMINIMIZED);
        else if (cs.style & WS_MAXIMIZE)
            ShowWindow(SW_SHOWMAXIMIZED);
        else
            ShowWindow(SW_SHOWNORMAL);
        pParentWnd->MDIActivate(this);
        ::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    }
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    dwDefaultStyle |= WS_CHILD;
    // The menu and accelerators shared by the documents of a multi-document template.
    if (pContext) {
        // Another kind of template, or none, leaves the child without a shared menu, and
        // OnUpdateFrameMenu then keeps the menu that is showing.
        if (auto* pTemplate = DYNAMIC_DOWNCAST(CMultiDocTemplate, pContext->m_pNewDocTemplate)) {
            m_hMenuShared = pTemplate->m_hMenuShared;
            m_hAccelTable = pTemplate->m_hAccelTable;
            // The table belongs to the template and serves its other frames too, so this frame
            // must not destroy it.
            m_bOwnAccelTable = FALSE;
        }
    }
    CString strFullString, strTitle;
    // The first part of the string resource becomes the title; if the string is missing the title
    // is empty.
    if (strFullString.LoadString(nIDResource))
        AfxExtractSubString(strTitle, strFullString, 0);
    // A parent that is not an MDI frame turns into NULL here, and Create then falls back to the
    // main window.
    return Create(GetIconWndClass(dwDefaultStyle, nIDResource), strTitle, dwDefaultStyle,
                  rectDefault, DYNAMIC_DOWNCAST(CMDIFrameWnd, pParentWnd), pContext);
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs) {
    // The context comes through the client's MDICREATESTRUCT.
    auto* pmcs = static_cast<MDICREATESTRUCT*>(lpcs->lpCreateParams);
    CCreateContext* pContext = pmcs ? reinterpret_cast<CCreateContext*>(pmcs->lParam) : NULL;
    return OnCreateHelper(lpcs, pContext);
}

// Ends the child through the client. Everything needed afterwards is kept in locals, because the
// members are gone by then.
BOOL CMDIChildWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    // The MDI frame's caption must not flicker while the child goes.
    CMDIFrameWnd* pFrameWnd = GetMDIFrame();
    HWND hWndFrame = pFrameWnd ? pFrameWnd->m_hWnd : NULL;
    DWORD dwStyle = 0;
    if (hWndFrame) {
        // With the bit off, the title updates set off by passing activation to the next child
        // return early. One update at the end then sets the final caption.
        dwStyle = static_cast<DWORD>(::GetWindowLongA(hWndFrame, GWL_STYLE));
        ::SetWindowLongA(hWndFrame, GWL_STYLE, static_cast<LONG>(dwStyle & ~FWS_ADDTOTITLE));
    }
    // This object is gone after this.
    MDIDestroy();
    // Handlers that run during the destruction may have closed the frame too, so its handle is
    // checked before the style is put back.
    if (hWndFrame && ::IsWindow(hWndFrame)) {
        ::SetWindowLongA(hWndFrame, GWL_STYLE, static_cast<LONG>(dwStyle));
        if (auto* pFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromHandlePermanent(hWndFrame)))
            pFrame->OnUpdateFrameTitle(TRUE);
    }
    return TRUE;
}

// The client activates another child first and then destroys this window, all within the call.
void CMDIChildWnd::MDIDestroy() {
    HWND hWndClient = ::GetParent(m_hWnd);
    ::SendMessageA(hWndClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIActivate() {
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize() {
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIRestore() {
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

// Shows the child and, unlike the plain frame version, also makes it the active one. A value of -1
// leaves the choice of the show state to the code below.
void CMDIChildWnd::ActivateFrame(int nCmdShow) {
    // Kept for the comparison at the end: only a change of visibility calls for the handling of
    // hidden children.
    BOOL bVisibleThen = (GetStyle() & WS_VISIBLE) != 0;
    CMDIFrameWnd* pFrameWnd = GetMDIFrame();
    if (!pFrameWnd) {
        CFrameWnd::ActivateFrame(nCmdShow);
        return;
    }
    if (nCmdShow == -1) {
        // The maximised state of the child that was active carries over.
        BOOL bMaximized = FALSE;
        pFrameWnd->MDIGetActive(&bMaximized);
        DWORD dwStyle = GetStyle();
        if (bMaximized || (dwStyle & WS_MAXIMIZE))
            nCmdShow = SW_SHOWMAXIMIZED;
        else if (dwStyle & WS_MINIMIZE)
            nCmdShow = SW_SHOWMINIMIZED;
    }
    CFrameWnd::ActivateFrame(nCmdShow);
    // Showing a child activates it (the platform does not for child windows).
    if (nCmdShow != SW_HIDE && nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWNA &&
        nCmdShow != SW_MINIMIZE && nCmdShow != SW_SHOWMINNOACTIVE && (GetStyle() & WS_VISIBLE))
        MDIActivate();
    ::SendMessageA(pFrameWnd->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);

    BOOL bVisibleNow = (GetStyle() & WS_VISIBLE) != 0;
    if (bVisibleNow == bVisibleThen)
        return;
    if (!bVisibleNow) {
        // Hidden: another child takes over, else this one only looks inactive.
        HWND hWnd = reinterpret_cast<HWND>(
            ::SendMessageA(pFrameWnd->m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0));
        // Some other child is active already, so hiding this one changes nothing about activation.
        if (hWnd != m_hWnd)
            return;
        pFrameWnd->MDINext();
        hWnd = reinterpret_cast<HWND>(
            ::SendMessageA(pFrameWnd->m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0));
        if (hWnd == m_hWnd) {
            // The client still counts this child as active and sends nothing, so the handler is
            // called directly. It clears the flag, which is why the flag is set only afterwards.
            OnMDIActivate(FALSE, NULL, this);
            m_bPseudoInactive = TRUE;
        }
    } else if (m_bPseudoInactive) {
        // Counterpart of the hiding case: the client never took activation away, so its Activate
        // would merely raise the window. The direct call updates the view, titles and menu and
        // clears the flag.
        OnMDIActivate(TRUE, this, NULL);
    }
}

// Runs once in the child losing activation and once in the one gaining it. For the loser,
// pActivateWnd tells whether a successor exists; NULL means that the frame goes back to its own
// menu.
void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*) {
    m_bPseudoInactive = FALSE;
    CView* pActiveView = GetActiveView();
    if (!bActivate && pActiveView)
        pActiveView->OnActivateView(FALSE, pActiveView, pActiveView);
    // The title (without the document when the last child goes).
    OnUpdateFrameTitle(bActivate || pActivateWnd != NULL);
    if (bActivate) {
        CMDIFrameWnd* pFrame = GetMDIFrame();
        // The view becomes active only if the frame is the active window, so switching children in
        // a background frame does not activate a view.
        if (pActiveView && pFrame && pFrame->m_hWnd == ::GetActiveWindow())
            pActiveView->OnActivateView(TRUE, pActiveView, pActiveView);
    }
    // The client recorded its new active child before sending the message, so the menu rebuilt
    // here already has its check mark at the right entry.
    OnUpdateFrameMenu(bActivate, pActivateWnd, NULL);
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->DrawMenuBar();
}

// Three outcomes. A child that gains activation and has a menu installs it together with its
// window popup; the last one to lose activation brings the default menu back; in other cases only
// the list of children is refreshed. When one child follows another, the loser just refreshes and
// the gainer installs its menu.
void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt) {
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (!pFrame)
        return;
    if (!hMenuAlt)
        hMenuAlt = m_hMenuShared;
    if (hMenuAlt && bActivate) {
        ::SendMessageA(pFrame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(hMenuAlt),
                       reinterpret_cast<LPARAM>(pFrame->GetWindowMenuPopup(hMenuAlt)));
    } else if (hMenuAlt && !bActivate && !pActivateWnd) {
        // The last child went: the frame's own menu comes back.
        ::SendMessageA(pFrame->m_hWndMDIClient, WM_MDISETMENU,
                       reinterpret_cast<WPARAM>(pFrame->m_hMenuDefault),
                       reinterpret_cast<LPARAM>(pFrame->GetWindowMenuPopup(pFrame->m_hMenuDefault)));
    } else {
        ::SendMessageA(pFrame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    }
}

// Updates the frame's caption first and then the child's own, which is the document's title with a
// window number: "Doc1" with m_nWindow 2 becomes "Doc1:2", and with 0 it stays "Doc1".
void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->OnUpdateFrameTitle(bAddToTitle);
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    if (!bAddToTitle)
        return;
    CDocument* pDocument = GetActiveDocument();
    CString text = pDocument ? pDocument->GetTitle() : m_strTitle;
    if (m_nWindow > 0) {
        CString number;
        number.Format(":%d", m_nWindow);
        text += number;
    }
    CString current;
    // Text that has not changed is not set again, because each WM_SETTEXT makes DefMDIChildProcA
    // rebuild the window menu.
    GetWindowText(current);
    if (current != text)
        SetWindowText(text);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // A child has no menu: its accelerators act for the MDI frame.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        HACCEL hAccel = GetDefaultAccelerator();
        CMDIFrameWnd* pFrame = GetMDIFrame();
        // The resulting WM_COMMAND goes to the frame, whose OnCommand hands it to the active child
        // first, so the child's handlers still come before the frame's.
        return hAccel && pFrame && ::TranslateAcceleratorA(pFrame->m_hWnd, hAccel, pMsg);
    }
    return FALSE;
}

// Messages that are not handled must end in the MDI child procedure, since activation by focus,
// closing through the client and the maximised size are done there.
LRESULT CMDIChildWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
    return ::DefMDIChildProcA(m_hWnd, nMsg, wParam, lParam);
}

BOOL CMDIChildWnd::UpdateClientEdge(LPRECT) { return FALSE; }

int CMDIChildWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
    // The default already activates this child through DefMDIChildProcA and supplies the result.
    // The test below acts only if the frame still reports another child, or none, as active.
    int nResult = static_cast<int>(Default());
    if (nResult == MA_NOACTIVATE || nResult == MA_NOACTIVATEANDEAT)
        return nResult;
    CMDIFrameWnd* pFrameWnd = GetMDIFrame();
    if (pFrameWnd && pFrameWnd->MDIGetActive() != this)
        MDIActivate();
    (void)pDesktopWnd;
    (void)nHitTest;
    (void)message;
    return nResult;
}

void CMDIChildWnd::OnWindowPosChanging(LPWINDOWPOS) { Default(); }

BOOL CMDIChildWnd::OnNcActivate(BOOL bActive) {
    // The client decides which child looks active.
    return static_cast<BOOL>(DefWindowProc(WM_NCACTIVATE, bActive, 0));
}

void CMDIChildWnd::OnDestroy() { CFrameWnd::OnDestroy(); }

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy) {
    // The base handles the size first; the title update comes afterwards and picks the source of
    // the frame's caption by the child's maximised style.
    CFrameWnd::OnSize(nType, cx, cy);
    // The MDI frame's caption depends on whether the child is maximised.
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->OnUpdateFrameTitle(TRUE);
}
