// Control bars: the tool bar, the status bar and the dialog bar along the edges of a frame, the
// dock bars that hold docked bars in rows, and the small frames of floating bars.
//
// A bar keeps its own style bits (CBRS_*) apart from the window style. It lays itself out when the
// frame asks (WM_SIZEPARENT from RecalcLayout), updates its items through CCmdUI in idle time
// (WM_IDLEUPDATECMDUI -> OnUpdateCmdUI with the frame as the routing target), hands commands and
// notifications of its items to its owner (the frame), shows tool tips (CBRS_TOOLTIPS) and the
// command's prompt in the status bar while the mouse is over an item (CBRS_FLYBY).
#pragma once
#include <vector>

#include "afxframe.h"
#include "commctrl.h"

// ---- bar styles ---------------------------------------------------------------------------------
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L

#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L

#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x0080L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_FLOATING 0x0001L
#define CBRS_GRIPPER 0x00400000L

#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)

#define CBRS_ALL 0x0040FFFFL

#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// CalcDynamicLayout modes.
#define LM_STRETCH 0x01
#define LM_HORZ 0x02
#define LM_MRUWIDTH 0x04
#define LM_HORZDOCK 0x08
#define LM_VERTDOCK 0x10
#define LM_LENGTHY 0x20
#define LM_COMMIT 0x40

// ---- tool bar button styles (the control's style in the low word, its state in the high word) --
#define TBBS_BUTTON MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_GROUP MAKELONG(TBSTYLE_GROUP, 0)
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_PRESSED MAKELONG(0, TBSTATE_PRESSED)
#define TBBS_CHECKED MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_INDETERMINATE MAKELONG(0, TBSTATE_INDETERMINATE)
#define TBBS_DISABLED MAKELONG(0, TBSTATE_ENABLED)  // the state bit is inverted
#define TBBS_HIDDEN MAKELONG(0, TBSTATE_HIDDEN)
#define TBBS_WRAPPED MAKELONG(0, TBSTATE_WRAP)
#define TBBS_ELLIPSES MAKELONG(0, TBSTATE_ELLIPSES)
#define TBBS_MARKED MAKELONG(0, TBSTATE_MARKED)

// ---- status bar pane styles ---------------------------------------------------------------------
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100  // SBT_NOBORDERS
#define SBPS_POPOUT 0x0200     // SBT_POPOUT
#define SBPS_OWNERDRAW 0x1000  // SBT_OWNERDRAW
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class CDockBar;
class CMiniDockFrameWnd;

// ---- CControlBar --------------------------------------------------------------------------------
class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
protected:
    CControlBar();

public:
    virtual ~CControlBar();

    // Number of items (buttons, panes).
    int GetCount() const;
    DWORD GetBarStyle() { return m_dwStyle; }
    // Sets the CBRS_* bits; CBRS_TOOLTIPS switches the bar's tool tips on and off.
    void SetBarStyle(DWORD dwStyle);
    void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0);
    void SetBorders(LPCRECT lpRect);
    CRect GetBorders() const;
    // The frame the bar docks in (the owner frame, also while floating).
    CFrameWnd* GetDockingFrame() const;
    BOOL IsFloating() const;
    // Lets the bar dock on the sides named (CBRS_ALIGN_*); its owner becomes its frame for good.
    void EnableDocking(DWORD dwDockStyle);

    // Size of the bar: bStretch fills the length of the side, bHorz lays it out in a row.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual CSize CalcDynamicLayout(int nLength, DWORD nMode);
    // The bar's items from the routing chain of pTarget (idle time).
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    // Shows or hides the bar at the next layout.
    virtual void DelayShow(BOOL bShow);
    virtual BOOL IsVisible() const;
    virtual DWORD RecalcDelayShow(AFX_SIZEPARENTPARAMS* lpLayout);
    virtual BOOL IsDockBar() const;
    virtual void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle);
    virtual void DoPaint(CDC* pDC);
    virtual void DrawBorders(CDC* pDC, CRect& rect);
    // The client rectangle less the borders.
    virtual void CalcInsideRect(CRect& rect, BOOL bHorz) const;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    // ---- implementation -------------------------------------------------------------------------
    BOOL m_bAutoDelete;  // deleted with its window
    int m_cxLeftBorder, m_cxRightBorder;
    int m_cyTopBorder, m_cyBottomBorder;
    int m_cxDefaultGap;
    UINT m_nMRUWidth;
    UINT m_nStateFlags;
    enum StateFlags { delayHide = 1, delayShow = 2, tempHide = 4, statusSet = 8 };
    DWORD m_dwStyle;      // CBRS_* bits
    DWORD m_dwDockStyle;  // sides it may dock on; 0 until EnableDocking
    CFrameWnd* m_pDockSite;
    CDockBar* m_pDockBar;  // the dock bar holding it, or NULL
    BOOL m_bDockingEnabled;
    int m_nFlyByHit;       // the item whose prompt the status bar shows (fly-by), -1 none
    HWND m_hWndOwner;

    // The window the bar's commands, notifications and prompts go to (the frame).
    CWnd* GetBarOwner() const;
    void SetStatusText(int nHit);
    // Moves the window as part of a layout (deferred when the layout has a position list).
    static void PASCAL RepositionWindow(AFX_SIZEPARENTPARAMS* lpLayout, HWND hWnd, LPCRECT lpRect);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT nIDEvent);
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg void OnNcPaint();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    friend class CFrameWnd;
    friend class CDockBar;
    DECLARE_MESSAGE_MAP()
};

// ---- CToolBar -----------------------------------------------------------------------------------
// A bar of buttons over the platform's tool bar control. Images come from one bitmap (LoadBitmap)
// or with the layout of a tool bar resource (LoadToolBar); SetButtons gives the commands.
class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    virtual ~CToolBar();

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);

    // Button and image sizes (23 x 22 and 16 x 15 by default).
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    void SetHeight(int cyHeight);
    // A tool bar resource: image size and the buttons' commands, with the bitmap of the same id.
    BOOL LoadToolBar(LPCTSTR lpszResourceName);
    BOOL LoadToolBar(UINT nIDResource) { return LoadToolBar(MAKEINTRESOURCE(nIDResource)); }
    // The images, side by side in one bitmap of the image height.
    BOOL LoadBitmap(LPCTSTR lpszResourceName);
    BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
    BOOL SetBitmap(HBITMAP hbmImageWell);
    // The buttons: one per id, ID_SEPARATOR for a separator, images in order; NULL makes nIDCount
    // empty buttons to fill with SetButtonInfo.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);

    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    virtual void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    // For a separator iImage is its width (a place for a control of the bar).
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    BOOL SetButtonText(int nIndex, LPCTSTR lpszText);
    CString GetButtonText(int nIndex) const;
    void GetButtonText(int nIndex, CString& rString) const;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD nMode) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle) override;
    int OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

    // ---- implementation -------------------------------------------------------------------------
    HBITMAP m_hbmImageWell;
    HINSTANCE m_hInstImageWell;
    LPCTSTR m_hRsrcImageWell;  // the resource the images came from (for reloading)
    CSize m_sizeButton;
    CSize m_sizeImage;
    BOOL m_bVertical;          // laid out as a column

    void GetButton(int nIndex, TBBUTTON* pButton) const;
    void SetButton(int nIndex, TBBUTTON* pButton);
    // Lays the buttons out in a row or a column and answers the size they take.
    CSize CalcLayout(DWORD nMode, int nLength = -1);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// ---- CStatusBar ---------------------------------------------------------------------------------
// A bar of panes over the platform's status bar control: pane 0 shows messages (the frame's
// message bar), the others indicators. A pane's width comes from its indicator's string.
struct AFX_STATUSPANE {
    UINT nID;
    UINT nStyle;  // SBPS_*
    int nFlags;   // SBPF_UPDATE: the text still has to go to the control
    int cxText;   // width of the text part
    CString strText;
};
#define SBPF_UPDATE 0x0001

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    virtual ~CStatusBar();

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                  UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id: ID_SEPARATOR for a message pane (the first one stretches), else an
    // indicator sized and named by its string (NULL: blank panes to fill with SetPaneInfo).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const;
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle) override;
    int OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    // ---- implementation -------------------------------------------------------------------------
    std::vector<AFX_STATUSPANE> m_panes;
    HFONT m_hFont;
    int m_cxSizeBox;
    BOOL m_bHideSizeBox;

    AFX_STATUSPANE* GetPanePtr(int nIndex) const;
    // Hands the panes' widths and texts to the control.
    void UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText);
    int TextWidth(LPCTSTR lpszText) const;

protected:
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetFontMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// ---- CDialogBar ---------------------------------------------------------------------------------
// A dialog template as a bar: its controls update through CCmdUI like menu items.
class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    virtual ~CDialogBar();

    virtual BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID);
    virtual BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    // The frames' accelerators first, then the dialog keys (Tab, arrows) of the bar's controls.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CSize m_sizeDefault;

protected:
    DECLARE_MESSAGE_MAP()
};

// ---- docking (implementation) -------------------------------------------------------------------
// The bar along one side of a frame that holds docked bars, in rows (top and bottom) or columns
// (left and right); a NULL entry of m_arrBars ends a row. A floating bar sits alone in the dock
// bar of a CMiniDockFrameWnd.
class CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
public:
    explicit CDockBar(BOOL bFloating = FALSE);
    virtual ~CDockBar();

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    void DockControlBar(CControlBar* pBar, LPCRECT lpRect = NULL);
    BOOL RemoveControlBar(CControlBar* pBar, int nPosExclude = -1);
    int GetDockedCount() const;
    int GetDockedVisibleCount() const;
    int FindBar(CControlBar* pBar, int nPosExclude = -1) const;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    BOOL IsDockBar() const override;

    CPtrArray m_arrBars;  // CControlBar* with NULL row ends
    BOOL m_bFloating;
    BOOL m_bLayoutQuery;

    // Puts the bar into the row at rect (client coordinates of the dock bar); answers its index.
    int Insert(CControlBar* pBar, CRect rect, CPoint ptMid);
    // Lays the docked bars out; answers the size they need.
    CSize LayoutBars(BOOL bStretch, BOOL bHorz, BOOL bMove);

protected:
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The small frame of a floating bar: a tool window owned by the bar's frame.
class CMiniDockFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    CMiniDockFrameWnd();
    virtual ~CMiniDockFrameWnd();

    virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
    void RecalcLayout(BOOL bNotify = TRUE) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CDockBar m_wndDockBar;

protected:
    afx_msg void OnClose();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};

// The text of an indicator pane when the program has no string for it ("CAP", "NUM", "SCRL" ...).
LPCTSTR AFXAPI AfxIndicatorText(UINT nID);
