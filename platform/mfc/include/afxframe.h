// Frame windows of the framework: CFrameWnd (a top-level window with a menu, accelerators, control
// bars around a view), the multiple-document frame CMDIFrameWnd with its MDI client window, and
// the document windows inside it, CMDIChildWnd.
//
// Command routing. A frame offers a command first to its active view (which offers it to its
// document), then to itself, then to the application:
//     CFrameWnd::OnCmdMsg     active view -> view's document -> the frame -> the application
//     CMDIFrameWnd::OnCmdMsg  active MDI child (its own chain, which already ends with the
//                             application) -> CFrameWnd::OnCmdMsg of the MDI frame
// A menu command or accelerator (WM_COMMAND without a control) is refused while its update
// handler disables it.
//
// Command UI. Menus are updated when they open (WM_INITMENUPOPUP): each item asks the routing
// chain through CCmdUI; with m_bAutoMenuEnable an item nobody handles is greyed. Control bars
// update in idle time (WM_IDLEUPDATECMDUI, sent by the thread's OnIdle for count 0).
//
// The MDI client window ("MDICLIENT") is implemented here: child creation (WM_MDICREATE with an
// MDICREATESTRUCT), activation (WM_MDIACTIVATE, WM_MDIGETACTIVE, WM_MDINEXT), maximise and
// restore, tile and cascade, the window menu's list of children, WM_MDISETMENU, and the default
// procedures DefFrameProc and DefMDIChildProc.
#pragma once
#include "afxwnd.h"
#include "afxdoc.h"

class CView;
class CControlBar;
class CDockBar;
class CMDIChildWnd;
class CMDIFrameWnd;

// ---- the window layer's MDI surface -------------------------------------------------------------
#ifndef MDIS_ALLCHILDSTYLES
#define MDIS_ALLCHILDSTYLES 0x0001
#endif
#ifndef MDITILE_VERTICAL
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002
#endif
#ifndef WM_MDISETMENU
#define WM_MDISETMENU 0x0230
#endif
#ifndef WM_MDIREFRESHMENU
#define WM_MDIREFRESHMENU 0x0234
#endif

#ifndef _MDI_CLIENT_DEFINED
#define _MDI_CLIENT_DEFINED
// What WM_CREATE of an MDI client window takes (lpCreateParams).
typedef struct tagCLIENTCREATESTRUCT {
    HANDLE hWindowMenu;  // the pop-up menu that lists the children (or NULL)
    UINT idFirstChild;   // command id of the first child in that list
} CLIENTCREATESTRUCT, *LPCLIENTCREATESTRUCT;

// WM_MDICREATE: the child to make. The child's CREATESTRUCT.lpCreateParams points at it.
typedef struct tagMDICREATESTRUCTA {
    LPCSTR szClass;
    LPCSTR szTitle;
    HANDLE hOwner;  // the instance
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
} MDICREATESTRUCTA, *LPMDICREATESTRUCTA;
typedef MDICREATESTRUCTA MDICREATESTRUCT;
typedef LPMDICREATESTRUCTA LPMDICREATESTRUCT;

// The default procedure of a frame that holds an MDI client, and of the children in it.
LRESULT WINAPI DefFrameProcA(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam,
                             LPARAM lParam);
LRESULT WINAPI DefMDIChildProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
#define DefFrameProc DefFrameProcA
#define DefMDIChildProc DefMDIChildProcA
// Ctrl+F4 (close) and Ctrl+F6 (next child) for the active child of an MDI client.
BOOL WINAPI TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg);
// Makes a child window with the MDI client (WM_MDICREATE); NULL on failure.
HWND WINAPI CreateMDIWindowA(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                             int nWidth, int nHeight, HWND hWndParent, HINSTANCE hInstance,
                             LPARAM lParam);
#define CreateMDIWindow CreateMDIWindowA
#endif

// ---- frame styles (in the low word of the window style) -----------------------------------------
#define FWS_ADDTOTITLE 0x00008000L   // the active document's title joins the caption
#define FWS_PREFIXTITLE 0x00040000L  // "document - application" rather than the other way round
#define FWS_SNAPTOBARS 0x00020000L   // the frame shrinks to its bars

// The style of views that a frame creates.
#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

// Window menu range and the ids of the MDI children in it.
#define AFX_IDM_WINDOW_FIRST 0xE130
#define AFX_IDM_WINDOW_LAST 0xE13F
#define AFX_IDM_FIRST_MDICHILD 0xFF00
#define AFX_IDS_MDICHILD 0xEF1F

// ---- the creation context -----------------------------------------------------------------------
// What a frame passes to its view through WM_CREATE: the view class to make and the document to
// attach it to.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass;
    CDocument* m_pCurrentDoc;
    CDocTemplate* m_pNewDocTemplate;
    CView* m_pLastView;
    CFrameWnd* m_pCurrentFrame;
    CCreateContext()
        : m_pNewViewClass(NULL),
          m_pCurrentDoc(NULL),
          m_pNewDocTemplate(NULL),
          m_pLastView(NULL),
          m_pCurrentFrame(NULL) {}
};

// ---- CFrameWnd ----------------------------------------------------------------------------------
class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    // Lets the platform choose the position and size.
    static const CRect rectDefault;

    CFrameWnd();
    virtual ~CFrameWnd();

    // ---- creation -------------------------------------------------------------------------------
    // lpszMenuName: a menu resource of the frame (destroyed with the window).
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                        DWORD dwStyle = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                        CWnd* pParentWnd = NULL, LPCTSTR lpszMenuName = NULL,
                        DWORD dwExStyle = 0, CCreateContext* pContext = NULL);
    // The frame of resource nIDResource: its menu, accelerators and icon of that id, and its title
    // from the first field of the string of that id.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
    // Makes the view of the context as child nID (AFX_IDW_PANE_FIRST, the pane the layout gives
    // what the bars leave).
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    BOOL LoadAccelTable(LPCTSTR lpszResourceName);

    // ---- views and documents --------------------------------------------------------------------
    CView* GetActiveView() const { return m_pViewActive; }
    // The view that receives commands first; bNotify tells the old and new views
    // (OnActivateView).
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    // The frame whose view is active: this one, or the active MDI child of an MDI frame.
    virtual CFrameWnd* GetActiveFrame();
    // After the frame was made for pDoc: the first pane becomes the active view; when bMakeVisible,
    // WM_INITIALUPDATE goes to every descendant and the frame is shown (the main window with the
    // application's show command); then the titles are updated.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // Shows the frame (nCmdShow -1: normal, or restored when minimised) and brings it to the top.
    virtual void ActivateFrame(int nCmdShow = -1);
    // Whether the status bar shows the prompt of a menu item being tracked.
    BOOL IsTracking() const {
        return m_nIDTracking != 0 && m_nIDTracking != AFX_IDS_IDLEMESSAGE &&
               m_nIDTracking != AFX_IDS_HELPMODEMESSAGE;
    }

    // ---- titles ---------------------------------------------------------------------------------
    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle ? lpszTitle : ""; }
    // With FWS_ADDTOTITLE: caption from the frame title and the active document's title.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    // "title - document[:n]" (or "document[:n] - title" with FWS_PREFIXTITLE).
    void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
    // The title is brought up to date in the next idle time.
    void DelayUpdateFrameTitle() { m_nIdleFlags |= idleTitle; }

    // ---- layout and control bars ----------------------------------------------------------------
    // Lays the control bars out along the edges and gives the rest to the pane.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void DelayRecalcLayout(BOOL bNotify = TRUE) {
        m_nIdleFlags |= (idleLayout | (bNotify ? idleNotify : 0));
    }
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    // The status bar's message pane (the bar with id AFX_IDW_STATUS_BAR).
    virtual CWnd* GetMessageBar();
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);

    CControlBar* GetControlBar(UINT nID);
    // Makes the dock bars of the sides named (CBRS_ALIGN_* bits).
    void EnableDocking(DWORD dwDockStyle);
    // Docks a bar: into the dock bar nDockBarID (AFX_IDW_DOCKBAR_*; 0: the one of the bar's
    // alignment), at lpRect (screen coordinates) or at the end as a row of its own.
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = NULL);
    void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = NULL);
    // Floats a bar in a small frame of its own at the screen point.
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = 0x2000L);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    // The bars' places (docked where, floating where, shown) in the application's profile,
    // sections "<name>-Summary" and "<name>-Bar<n>".
    void SaveBarState(LPCTSTR lpszProfileName) const;
    void LoadBarState(LPCTSTR lpszProfileName);

    // ---- modal state ----------------------------------------------------------------------------
    // While a modal loop runs for this frame its other top-level windows are disabled.
    virtual void BeginModalState();
    virtual void EndModalState();
    BOOL InModalState() const { return m_cModalStack != 0; }

    // ---- overridables ---------------------------------------------------------------------------
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void PostNcDestroy();
    virtual BOOL IsFrameWnd() const;
    virtual HACCEL GetDefaultAccelerator();
    // The menu bar after an activation change: the frame's default menu.
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);

    // ---- implementation -------------------------------------------------------------------------
    BOOL m_bAutoMenuEnable;  // menu items without handlers are greyed
    HMENU m_hMenuDefault;    // the frame's own menu (put back before it is destroyed)
    HACCEL m_hAccelTable;
    BOOL m_bOwnAccelTable;   // the table was loaded for this frame and goes with it
    CString m_strTitle;
    int m_nWindow;           // the frame's number among the frames of its document (0: alone)
    UINT m_nIDHelp;          // the resource id (help context)
    UINT m_nIDTracking;      // the command whose prompt the status bar shows
    UINT m_nIDLastMessage;
    CView* m_pViewActive;
    CRect m_rectBorder;      // room kept around the pane (OLE)
    CPtrList m_listControlBars;  // CControlBar*
    BOOL m_bInRecalcLayout;
    int m_nIdleFlags;
    enum IdleFlags { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };
    int m_cModalStack;
    HWND* m_phWndDisable;
    BOOL m_bHelpMode;
    DWORD m_dwDockStyle;     // the sides EnableDocking made dock bars for

    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    void NotifyFloatingWindows(DWORD dwFlags);
    // Brings the frame's last active pop-up to the top unless nCmdShow asks not to activate.
    void BringToTop(int nCmdShow);
    // The first descendant with id nID (only framework windows with bOnlyPerm).
    CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
    // The control bars' menu commands (ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR and any bar id).
    afx_msg BOOL OnBarCheck(UINT nID);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    // Caps Lock, Num Lock and Scroll Lock panes.
    afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
    afx_msg void OnHelp();
    afx_msg void OnHelpFinder();
    afx_msg void OnHelpIndex();
    afx_msg void OnHelpUsing();
    afx_msg void OnContextHelp();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnInitMenuPopup(CMenu* pMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg void OnEnterIdle(UINT nWhy, CWnd* pWho);
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnEndSession(BOOL bEnding);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnActivateTopLevel(WPARAM wParam, LPARAM lParam);

    // The frame's part of WM_CREATE: the client (view) and the initial message.
    int OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    // A class like the framework's frame class with the icon of nIDResource, or NULL.
    LPCTSTR GetIconWndClass(DWORD dwDefaultStyle, UINT nIDResource);

    friend class CView;
    friend class CControlBar;
    DECLARE_MESSAGE_MAP()
};

// ---- CMDIFrameWnd -------------------------------------------------------------------------------
class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    virtual ~CMDIFrameWnd();

    HWND m_hWndMDIClient;  // the MDI client (pane AFX_IDW_PANE_FIRST)

    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
    // The MDI client, listing its children in the window menu pWindowMenu (or none).
    virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);
    // The "Window" pop-up of a menu bar: the one holding an id of AFX_IDM_WINDOW_FIRST..LAST.
    virtual HMENU GetWindowMenuPopup(HMENU hMenuBar);

    void MDIActivate(CWnd* pWndActivate);
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = NULL) const;
    void MDIIconArrange();
    void MDIMaximize(CWnd* pWnd);
    void MDINext();
    void MDIRestore(CWnd* pWnd);
    CMenu* MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu);
    void MDITile();
    void MDICascade();
    void MDITile(int nType);
    void MDICascade(int nType);

    CFrameWnd* GetActiveFrame() override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    void OnUpdateFrameMenu(HMENU hMenuAlt) override;
    void RecalcLayout(BOOL bNotify = TRUE) override;

    // The window-menu commands.
    afx_msg BOOL OnMDIWindowCmd(UINT nID);
    afx_msg void OnWindowNew();
    afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);

protected:
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// ---- CMDIChildWnd -------------------------------------------------------------------------------
class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
    virtual ~CMDIChildWnd();

    // A child of the MDI frame pParentWnd (the main window when NULL), made through its MDI
    // client; shown and activated when the style has WS_VISIBLE.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CMDIFrameWnd* pParentWnd = NULL,
                        CCreateContext* pContext = NULL);
    // As the frame's, with the shared menu and accelerators of the multi-document template of
    // the context.
    BOOL LoadFrame(UINT nIDResource,
                   DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW |
                                          FWS_ADDTOTITLE,
                   CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL) override;

    CMDIFrameWnd* GetMDIFrame();
    void MDIDestroy();
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();

    BOOL DestroyWindow() override;
    void ActivateFrame(int nCmdShow = -1) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // Puts the document's shared menu into the MDI frame's bar when activated, the frame's
    // default menu when the last child goes.
    virtual void OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt);
    BOOL UpdateClientEdge(LPRECT lpRect = NULL);

    HMENU m_hMenuShared;     // the template's menu (not destroyed with the window)
    BOOL m_bPseudoInactive;  // shown as inactive although still the client's active child

    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnWindowPosChanging(LPWINDOWPOS lpPos);
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

// ---- the framework's window half: start-up --------------------------------------------------------
// Installs the frames' and views' hooks into the framework core (documents, templates, the message
// loop, the file dialog, the recent-file menu). Runs when the library loads; call it again after a
// test removed the hooks.
void AFXAPI AfxInstallFrameHooks();

// What the application's message loop did, for tests: idle calls and messages pumped.
struct AFX_LOOP_STATS {
    LONG nIdleCalls;
    LONG nMessages;
};
const AFX_LOOP_STATS* AFXAPI AfxGetLoopStats();
