// CControlBar: the common part of the bars (styles, borders, layout in the frame, idle updates,
// fly-by prompts, forwarding to the owner), the dock bars and the floating bars' mini frames.
#include <algorithm>

#include "FrameInternal.h"

// The code lays out bars by a message protocol: each bar that gets WM_SIZEPARENT takes a strip off
// the rectangle in a shared AFX_SIZEPARENTPARAMS, so the next bar sees only what is left. A dock
// bar is itself such a bar; it measures the bars it holds through LayoutBars and moves them in a
// second pass once its own place is known. Visibility changes are kept as pending flags and
// carried out by a real layout, an idle update or the initial update, whichever comes first.
// m_pDockSite links a bar to its frame and m_pDockBar to the dock bar holding it; both are cleared
// before or during removal so that teardown does not run twice. A floating bar sits in a mini
// frame's own dock bar, and that frame closes once its dock bar is empty.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CFrameWnd)

namespace {

constexpr UINT kTimerCheck = 0xE001;  // is the mouse still over the item of the fly-by prompt
constexpr int kBorder2 = 2;           // width of a bar's border line pair

}  // namespace

// The result points to a string literal, so the caller must not free or change it. An id outside
// the list gives NULL, which has to be checked before use.
LPCTSTR AFXAPI AfxIndicatorText(UINT nID) {
    switch (nID) {
    case ID_INDICATOR_EXT: return "EXT";
    case ID_INDICATOR_CAPS: return "CAP";
    case ID_INDICATOR_NUM: return "NUM";
    case ID_INDICATOR_SCRL: return "SCRL";
    case ID_INDICATOR_OVR: return "OVR";
    case ID_INDICATOR_REC: return "REC";
    case ID_INDICATOR_KANA: return "KANA";
    case AFX_IDS_MDICHILD: return "Activate this window";
    default: return NULL;
    }
}

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_NCCALCSIZE()
    ON_WM_NCPAINT()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEACTIVATE()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

CControlBar::CControlBar()
    : m_bAutoDelete(FALSE),
      m_cxLeftBorder(6),
      m_cxRightBorder(6),
      m_cyTopBorder(1),
      m_cyBottomBorder(1),
      m_cxDefaultGap(2),
      m_nMRUWidth(32767),
      m_nStateFlags(0),
      m_dwStyle(0),
      m_dwDockStyle(0),
      m_pDockSite(NULL),
      m_pDockBar(NULL),
      m_bDockingEnabled(FALSE),
      m_nFlyByHit(-1),
      m_hWndOwner(NULL) {
    AfxInstallFrameHooks();
}

CControlBar::~CControlBar() {
    // A bar whose window is gone still leaves its frame's list.
    if (m_pDockSite) {
        CFrameWnd* pSite = m_pDockSite;
        // Cleared before the call so that OnDestroy, which may run from DestroyWindow below, does
        // not remove the bar from the frame a second time.
        m_pDockSite = NULL;
        pSite->RemoveControlBar(this);
    }
    if (m_hWnd)
        DestroyWindow();
}

// The count depends on the run-time class: the toolbar control is asked by message, a status bar
// counts its panes, and a dock bar counts the bars it holds without the row ends.
int CControlBar::GetCount() const {
    if (auto* pToolBar = DYNAMIC_DOWNCAST(CToolBar, const_cast<CControlBar*>(this)))
        return static_cast<int>(::SendMessageA(pToolBar->m_hWnd, TB_BUTTONCOUNT, 0, 0));
    if (auto* pStatus = DYNAMIC_DOWNCAST(CStatusBar, const_cast<CControlBar*>(this)))
        return static_cast<int>(pStatus->m_panes.size());
    if (auto* pDock = DYNAMIC_DOWNCAST(CDockBar, const_cast<CControlBar*>(this)))
        return pDock->GetDockedCount();
    return 0;
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
    EnableToolTips((dwStyle & CBRS_TOOLTIPS) != 0);
    if (m_dwStyle != dwStyle) {
        DWORD dwOldStyle = m_dwStyle;
        // The new style is stored before the notification, so an override of OnBarStyleChange
        // already sees it in m_dwStyle and gets the old one as an argument.
        m_dwStyle = dwStyle;
        OnBarStyleChange(dwOldStyle, dwStyle);
        // Border bits change the non-client area.
        if (m_hWnd && ((dwOldStyle ^ dwStyle) & (CBRS_BORDER_ANY | CBRS_ALIGN_ANY)))
            SetWindowPos(NULL, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                             SWP_FRAMECHANGED);
    }
}

void CControlBar::OnBarStyleChange(DWORD, DWORD) {}

// The four widths are meant for a horizontal bar; CalcInsideRect turns them round for a vertical
// one. SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again, without which an existing window
// would keep its old client area.
void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom) {
    m_cxLeftBorder = cxLeft;
    m_cyTopBorder = cyTop;
    m_cxRightBorder = cxRight;
    m_cyBottomBorder = cyBottom;
    if (m_hWnd)
        SetWindowPos(NULL, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CControlBar::SetBorders(LPCRECT lpRect) {
    SetBorders(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

// The rectangle is only a carrier for four widths, so its Width and Height mean nothing here.
CRect CControlBar::GetBorders() const {
    return CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder);
}

// A recorded owner handle wins, but it can outlive its window, hence the IsWindow test. Otherwise
// the ordinary CWnd owner is used.
CWnd* CControlBar::GetBarOwner() const {
    if (m_hWndOwner && ::IsWindow(m_hWndOwner))
        return CWnd::FromHandle(m_hWndOwner);
    return GetOwner();
}

// While the bar floats, the first parent frame found is the mini frame, so one more step up is
// needed to reach the frame whose layout matters. The result can be NULL for a bar with neither a
// parent frame nor a dock site.
CFrameWnd* CControlBar::GetDockingFrame() const {
    CFrameWnd* pFrameWnd = GetParentFrame();
    if (!pFrameWnd)
        pFrameWnd = m_pDockSite;
    // A floating bar's mini frame belongs to the frame that owns it.
    if (pFrameWnd && pFrameWnd->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)))
        pFrameWnd = pFrameWnd->GetParentFrame() ? pFrameWnd->GetParentFrame() : m_pDockSite;
    return pFrameWnd;
}

// A dock bar answers for itself and any other bar through the dock bar holding it; a bar in no
// dock bar is not floating.
BOOL CControlBar::IsFloating() const {
    if (IsDockBar())
        return static_cast<const CDockBar*>(this)->m_bFloating;
    return m_pDockBar && m_pDockBar->m_bFloating;
}

// Call this after the window exists, while it is still a child of the frame: without a window no
// owner is recorded, and after docking the parent would be a dock bar. An owner that is already
// set is kept.
void CControlBar::EnableDocking(DWORD dwDockStyle) {
    m_dwDockStyle = dwDockStyle;
    m_bDockingEnabled = TRUE;
    // The owner is the frame for good, wherever the bar goes.
    if (!m_hWndOwner && m_hWnd)
        m_hWndOwner = ::GetParent(m_hWnd);
}

BOOL CControlBar::IsDockBar() const { return FALSE; }

// A pending request outranks the window's present style, so layout reckons with the state the bar
// is about to have. A bar on screen with delayHide set already counts as hidden.
BOOL CControlBar::IsVisible() const {
    if (m_nStateFlags & delayHide)
        return FALSE;
    if ((m_nStateFlags & delayShow) || (GetStyle() & WS_VISIBLE))
        return TRUE;
    return FALSE;
}

// Dropping both flags first lets a later request cancel an earlier one. For a hidden bar,
// DelayShow(TRUE) sets delayShow, and DelayShow(FALSE) after it leaves no flag, since the window
// is hidden already.
void CControlBar::DelayShow(BOOL bShow) {
    m_nStateFlags &= ~(delayHide | delayShow);
    if (bShow && !(GetStyle() & WS_VISIBLE))
        m_nStateFlags |= delayShow;
    else if (!bShow && (GetStyle() & WS_VISIBLE))
        m_nStateFlags |= delayHide;
}

// The returned value mixes two sources: WS_VISIBLE, as it will be after the pending change, and
// the alignment bits of m_dwStyle. They share no bits, so OnSizeParent can test both in one word.
DWORD CControlBar::RecalcDelayShow(AFX_SIZEPARENTPARAMS* lpLayout) {
    DWORD dwStyle = (GetStyle() & WS_VISIBLE) | (m_dwStyle & CBRS_ALIGN_ANY);
    if (m_nStateFlags & (delayHide | delayShow)) {
        UINT swpFlags = 0;
        if (m_nStateFlags & delayHide) {
            dwStyle &= ~WS_VISIBLE;
            swpFlags = SWP_HIDEWINDOW;
        } else {
            dwStyle |= WS_VISIBLE;
            swpFlags = SWP_SHOWWINDOW;
        }
        // Only a real layout carries the change out.
        if (lpLayout->hDWP) {
            // When hDWP is NULL the layout only measures, so the flags stay set and the change
            // waits for a later pass.
            m_nStateFlags &= ~(delayHide | delayShow);
            SetWindowPos(NULL, 0, 0, 0, 0,
                         swpFlags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return dwStyle;
}

// The target rectangle is in client coordinates of the window's parent. A window already in place
// is left alone, which saves needless moves and repaints.
void PASCAL CControlBar::RepositionWindow(AFX_SIZEPARENTPARAMS* lpLayout, HWND hWnd,
                                          LPCRECT lpRect) {
    HWND hWndParent = ::GetParent(hWnd);
    CRect rectOld;
    ::GetWindowRect(hWnd, &rectOld);
    ::MapWindowPoints(NULL, hWndParent, reinterpret_cast<LPPOINT>(&rectOld), 2);
    if (rectOld == *lpRect)
        return;
    // DeferWindowPos may return a different handle, so its result must replace hDWP before the
    // next bar uses it.
    if (lpLayout && lpLayout->hDWP)
        lpLayout->hDWP = ::DeferWindowPos(lpLayout->hDWP, hWnd, NULL, lpRect->left, lpRect->top,
                                          lpRect->right - lpRect->left,
                                          lpRect->bottom - lpRect->top,
                                          SWP_NOACTIVATE | SWP_NOZORDER);
    else
        ::SetWindowPos(hWnd, NULL, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                       lpRect->bottom - lpRect->top, SWP_NOACTIVATE | SWP_NOZORDER);
}

// The style's line pairs come off first and keep their sides; the border widths are then added
// according to direction. With the default borders and only CBRS_BORDER_TOP, a horizontal
// rectangle 0,0,100,30 becomes 6,3,94,29.
void CControlBar::CalcInsideRect(CRect& rect, BOOL bHorz) const {
    if (m_dwStyle & CBRS_BORDER_LEFT)
        rect.left += kBorder2;
    if (m_dwStyle & CBRS_BORDER_TOP)
        rect.top += kBorder2;
    if (m_dwStyle & CBRS_BORDER_RIGHT)
        rect.right -= kBorder2;
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        rect.bottom -= kBorder2;
    if (bHorz) {
        rect.left += m_cxLeftBorder;
        rect.top += m_cyTopBorder;
        rect.right -= m_cxRightBorder;
        rect.bottom -= m_cyBottomBorder;
    } else {
        // For a vertical bar the widths turn with it: the top width goes to the left side, the
        // left width to the top, the bottom width to the right and the right width to the bottom.
        rect.left += m_cyTopBorder;
        rect.top += m_cxLeftBorder;
        rect.right -= m_cyBottomBorder;
        rect.bottom -= m_cxRightBorder;
    }
}

// The value 32767 stands for as long as possible, and OnSizeParent cuts it down to the room there
// is. The base bar has no content, so its other extent is 0.
CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CSize size;
    size.cx = (bStretch && bHorz ? 32767 : 0);
    size.cy = (bStretch && !bHorz ? 32767 : 0);
    return size;
}

// The length is ignored and only the stretch and horizontal bits are passed on, so a bar that
// overrides just CalcFixedLayout still works with the layout code, which calls this method.
CSize CControlBar::CalcDynamicLayout(int, DWORD nMode) {
    return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
}

// Takes this bar's strip off the remaining rectangle and adds it to the total. With 0,0,800,600
// left, a top bar of 32767 by 30 is cut to 800 by 30, is placed at 0,0,800,30, and leaves
// 0,30,800,600. A hidden bar, or one without alignment bits, takes nothing.
LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
    auto* lpLayout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    DWORD dwStyle = RecalcDelayShow(lpLayout);
    if ((dwStyle & WS_VISIBLE) && (dwStyle & CBRS_ALIGN_ANY)) {
        CRect rect(lpLayout->rect);
        CSize sizeAvail = rect.Size();
        DWORD dwMode = lpLayout->bStretch ? LM_STRETCH : 0;
        // A floating bar of dynamic size is measured as a horizontal one at its remembered width,
        // whatever its side. The other bars are measured for the direction of the side they lie
        // on.
        if ((m_dwStyle & CBRS_SIZE_DYNAMIC) && (m_dwStyle & CBRS_FLOATING))
            dwMode |= LM_HORZ | LM_MRUWIDTH;
        else if (dwStyle & CBRS_ORIENT_HORZ)
            dwMode |= LM_HORZ | LM_HORZDOCK;
        else
            dwMode |= LM_VERTDOCK;
        CSize size = CalcDynamicLayout(-1, dwMode);
        // The cut to the available room must come before the totals and the remaining rectangle
        // are changed, or a stretched size of 32767 would end up in both.
        size.cx = std::min(size.cx, sizeAvail.cx);
        size.cy = std::min(size.cy, sizeAvail.cy);
        if (dwStyle & CBRS_ORIENT_HORZ) {
            lpLayout->sizeTotal.cy += size.cy;
            lpLayout->sizeTotal.cx = std::max(lpLayout->sizeTotal.cx, size.cx);
            if (dwStyle & CBRS_ALIGN_TOP) {
                lpLayout->rect.top += size.cy;
            } else if (dwStyle & CBRS_ALIGN_BOTTOM) {
                // A bottom bar is placed from the far edge. With 0,30,800,600 left and a height of
                // 20, the bar starts at 580 and the remaining bottom becomes 580 too.
                rect.top = rect.bottom - size.cy;
                lpLayout->rect.bottom -= size.cy;
            }
        } else if (dwStyle & CBRS_ORIENT_VERT) {
            lpLayout->sizeTotal.cx += size.cx;
            lpLayout->sizeTotal.cy = std::max(lpLayout->sizeTotal.cy, size.cy);
            if (dwStyle & CBRS_ALIGN_LEFT) {
                lpLayout->rect.left += size.cx;
            } else if (dwStyle & CBRS_ALIGN_RIGHT) {
                rect.left = rect.right - size.cx;
                lpLayout->rect.right -= size.cx;
            }
        }
        rect.right = rect.left + size.cx;
        rect.bottom = rect.top + size.cy;
        // Without hDWP the sender only wants the sums, so no window is moved.
        if (lpLayout->hDWP)
            RepositionWindow(lpLayout, m_hWnd, &rect);
    }
    return 0;
}

int CControlBar::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The style has to be in m_dwStyle before the window is created, since it is read here during
    // creation.
    if (m_dwStyle & CBRS_TOOLTIPS)
        EnableToolTips();
    // A bar made inside a frame joins the frame's bars.
    if (CWnd* pParent = GetParent()) {
        // Only a direct frame parent is recorded as the dock site. The cast relies on IsFrameWnd
        // having said yes.
        if (pParent->IsFrameWnd()) {
            m_pDockSite = static_cast<CFrameWnd*>(pParent);
            m_pDockSite->AddControlBar(this);
        }
    }
    return 0;
}

void CControlBar::OnDestroy() {
    if (m_nFlyByHit >= 0 || (m_nStateFlags & statusSet)) {
        KillTimer(kTimerCheck);
        m_nStateFlags &= ~statusSet;
    }
    // Each pointer is copied and cleared before the other side is told, so a call back into this
    // bar finds it already detached.
    if (m_pDockSite) {
        CFrameWnd* pSite = m_pDockSite;
        m_pDockSite = NULL;
        pSite->RemoveControlBar(this);
    }
    if (m_pDockBar && ::IsWindow(m_pDockBar->m_hWnd)) {
        CDockBar* pDockBar = m_pDockBar;
        m_pDockBar = NULL;
        pDockBar->RemoveControlBar(this);
    }
    CWnd::OnDestroy();
}

// With m_bAutoDelete set the object must come from new, and nothing may touch it after its window
// is destroyed.
void CControlBar::PostNcDestroy() {
    if (m_bAutoDelete)
        delete this;
}

// These messages come from the controls inside the bar. Passing them on lets the frame's handlers
// serve a toolbar or dialog bar as if its controls were the frame's own, and the owner's result
// goes back to the control.
LRESULT CControlBar::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
    switch (nMsg) {
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: {
        // The bar's own map first, then its owner (the frame) handles its items.
        LRESULT lResult = 0;
        if (OnWndMsg(nMsg, wParam, lParam, &lResult))
            return lResult;
        CWnd* pOwner = GetBarOwner();
        // An owner that is this same window is left out, because sending the message to it would
        // enter this method again without end.
        if (pOwner && pOwner->m_hWnd && pOwner->m_hWnd != m_hWnd)
            return pOwner->SendMessage(nMsg, wParam, lParam);
        return DefWindowProc(nMsg, wParam, lParam);
    }
    default:
        return CWnd::WindowProc(nMsg, wParam, lParam);
    }
}

// Mouse moves are watched before dispatch because those over a child control go to the child's
// window and not to the bar. The message is only looked at and still takes its normal way through
// the base class.
BOOL CControlBar::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_MOUSEMOVE && (m_dwStyle & CBRS_FLYBY) &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        // The prompt of the item under the mouse, while no button is held.
        if (::GetKeyState(VK_LBUTTON) >= 0 && ::GetKeyState(VK_RBUTTON) >= 0) {
            CPoint point = pMsg->pt;
            ScreenToClient(&point);
            TOOLINFO ti = {};
            ti.cbSize = sizeof ti;
            int nHit = OnToolHitTest(point, &ti);
            // The hit test may hand over allocated text, which is the caller's to free. The
            // callback marker is no real pointer, and with hinst set the field may hold a resource
            // id, so neither may be freed.
            if (ti.lpszText && ti.lpszText != LPSTR_TEXTCALLBACK && !ti.hinst)
                std::free(ti.lpszText);
            if (nHit != m_nFlyByHit)
                SetStatusText(nHit);
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// A hit of 0 or more serves both as the item's id and as the string id sent to the owner; a
// negative one means no item.
void CControlBar::SetStatusText(int nHit) {
    CWnd* pOwner = GetBarOwner();
    // Stored even when there is no owner window, so the same item does not count as a change on
    // each mouse move.
    m_nFlyByHit = nHit;
    if (!pOwner || !pOwner->m_hWnd)
        return;
    if (nHit < 0) {
        // The idle message is sent only if this bar put up a prompt, so text set by others is not
        // wiped without cause.
        if (m_nStateFlags & statusSet) {
            pOwner->SendMessage(WM_POPMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
            m_nStateFlags &= ~statusSet;
        }
        KillTimer(kTimerCheck);
        return;
    }
    pOwner->SendMessage(WM_SETMESSAGESTRING, static_cast<WPARAM>(nHit));
    m_nStateFlags |= statusSet;
    // The timer is what notices the mouse leaving the bar, since moves outside it do not reach
    // PreTranslateMessage with this window or a child. Setting the same id again just restarts the
    // 200 ms.
    SetTimer(kTimerCheck, 200, NULL);
}

void CControlBar::OnTimer(UINT nIDEvent) {
    if (nIDEvent != kTimerCheck) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    // The mouse left the item: back to the idle message.
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    CRect rect;
    GetClientRect(&rect);
    // A point outside the client area keeps -1, so SetStatusText takes the prompt down and stops
    // the timer.
    int nHit = -1;
    if (rect.PtInRect(point)) {
        TOOLINFO ti = {};
        ti.cbSize = sizeof ti;
        nHit = OnToolHitTest(point, &ti);
        if (ti.lpszText && ti.lpszText != LPSTR_TEXTCALLBACK && !ti.hinst)
            std::free(ti.lpszText);
    }
    if (nHit != m_nFlyByHit)
        SetStatusText(nHit);
}

void CControlBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* lpncsp) {
    // The borders lie outside the client area.
    CRect rect(0, 0, 0, 0);
    // CalcInsideRect on an empty rectangle yields plain insets: positive at left and top, negative
    // at right and bottom, so all four can be added. The example with borders 6,1,6,1 and a top
    // line gives 6,3,-6,-1. A bar without orientation bits counts as horizontal.
    CalcInsideRect(rect, (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || !(m_dwStyle & CBRS_ORIENT_VERT));
    lpncsp->rgrc[0].left += rect.left;
    lpncsp->rgrc[0].top += rect.top;
    lpncsp->rgrc[0].right += rect.right;
    lpncsp->rgrc[0].bottom += rect.bottom;
    // A window smaller than its borders gets an empty client area and not one with negative
    // extent.
    if (lpncsp->rgrc[0].right < lpncsp->rgrc[0].left)
        lpncsp->rgrc[0].right = lpncsp->rgrc[0].left;
    if (lpncsp->rgrc[0].bottom < lpncsp->rgrc[0].top)
        lpncsp->rgrc[0].bottom = lpncsp->rgrc[0].top;
}

void CControlBar::OnNcPaint() {
    // Button face around the client area, with the border lines of the style.
    CRect rectWindow;
    GetWindowRect(&rectWindow);
    CRect rectClient;
    GetClientRect(&rectClient);
    ClientToScreen(&rectClient);
    // Both rectangles are moved into window coordinates, as the window DC needs them. The client
    // one must go first, because the next line sets the origin of rectWindow to 0,0.
    rectClient.OffsetRect(-rectWindow.left, -rectWindow.top);
    rectWindow.OffsetRect(-rectWindow.left, -rectWindow.top);
    HDC hDC = ::GetWindowDC(m_hWnd);
    if (!hDC)
        return;
    CDC* pDC = CDC::FromHandle(hDC);
    // The client area is clipped out so that the fill below does not paint over the bar's content.
    pDC->ExcludeClipRect(&rectClient);
    ::FillRect(hDC, &rectWindow, ::GetSysColorBrush(COLOR_BTNFACE));
    DrawBorders(pDC, rectWindow);
    ::ReleaseDC(m_hWnd, hDC);
}

// Each line pair is two pixels thick, which matches the room CalcInsideRect sets aside for a
// bordered side. The brushes belong to the system and must not be deleted.
void CControlBar::DrawBorders(CDC* pDC, CRect& rect) {
    DWORD dwStyle = m_dwStyle;
    if (!(dwStyle & CBRS_BORDER_ANY))
        return;
    HDC hDC = pDC->GetSafeHdc();
    HBRUSH hShadow = ::GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH hHilite = ::GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    auto line = [&](HBRUSH hBrush, int l, int t, int r, int b) {
        RECT rc = {l, t, r, b};
        ::FillRect(hDC, &rc, hBrush);
    };
    // An etched line on each bordered side: shadow outside, highlight inside.
    if (dwStyle & CBRS_BORDER_TOP) {
        line(hShadow, rect.left, rect.top, rect.right, rect.top + 1);
        line(hHilite, rect.left, rect.top + 1, rect.right, rect.top + 2);
    }
    // On the bottom and right sides the shadow is the inner line and the highlight the outer one:
    // at a height of 30 they fill rows 28 and 29.
    if (dwStyle & CBRS_BORDER_BOTTOM) {
        line(hShadow, rect.left, rect.bottom - 2, rect.right, rect.bottom - 1);
        line(hHilite, rect.left, rect.bottom - 1, rect.right, rect.bottom);
    }
    // The vertical lines are drawn after the horizontal ones and run the full height, so they
    // decide the colour of the corners.
    if (dwStyle & CBRS_BORDER_LEFT) {
        line(hShadow, rect.left, rect.top, rect.left + 1, rect.bottom);
        line(hHilite, rect.left + 1, rect.top, rect.left + 2, rect.bottom);
    }
    if (dwStyle & CBRS_BORDER_RIGHT) {
        line(hShadow, rect.right - 2, rect.top, rect.right - 1, rect.bottom);
        line(hHilite, rect.right - 1, rect.top, rect.right, rect.bottom);
    }
}

// The base bar has nothing to draw beyond the background, so a derived bar overrides this and
// leaves the paint cycle to OnPaint.
void CControlBar::DoPaint(CDC*) {}

void CControlBar::OnPaint() {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    CDC* pDC = BeginPaint(&ps);
    DoPaint(pDC);
    EndPaint(&ps);
}

BOOL CControlBar::OnEraseBkgnd(CDC* pDC) {
    CRect rect;
    GetClientRect(&rect);
    ::FillRect(pDC->GetSafeHdc(), &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
}

int CControlBar::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT nMsg) {
    // Clicking a floating bar does not take the activation from the frame.
    if (IsFloating())
        return MA_NOACTIVATE;
    return CWnd::OnMouseActivate(pDesktopWnd, nHitTest, nMsg);
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // Delayed show and hide happen now.
    BOOL bVis = (GetStyle() & WS_VISIBLE) != 0;
    UINT swpFlags = 0;
    if ((m_nStateFlags & delayHide) && bVis)
        swpFlags = SWP_HIDEWINDOW;
    else if ((m_nStateFlags & delayShow) && !bVis)
        swpFlags = SWP_SHOWWINDOW;
    // Both flags go even if the window was already in the wanted state, so an old request cannot
    // act later.
    m_nStateFlags &= ~(delayShow | delayHide);
    if (swpFlags)
        SetWindowPos(NULL, 0, 0, 0, 0,
                     swpFlags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A visible bar (in a visible dock bar) updates through its frame's routing.
    if ((GetStyle() & WS_VISIBLE) &&
        (!m_pDockBar || (m_pDockBar->GetStyle() & WS_VISIBLE))) {
        // The bar's owner comes first because a floating bar's parent frame is only the mini
        // frame.
        CFrameWnd* pTarget = DYNAMIC_DOWNCAST(CFrameWnd, GetBarOwner());
        if (!pTarget || !pTarget->IsFrameWnd())
            pTarget = GetParentFrame();
        if (pTarget)
            OnUpdateCmdUI(pTarget, static_cast<BOOL>(wParam));
    }
    return 0;
}

// The window style is brought in line with the pending flag here, and both flags are then dropped
// so that the next layout or idle pass does not repeat the change.
LRESULT CControlBar::OnInitialUpdateMessage(WPARAM, LPARAM) {
    // Delayed visibility is settled before the frame first shows.
    if (m_nStateFlags & delayHide) {
        if (GetStyle() & WS_VISIBLE)
            SetWindowPos(NULL, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                             SWP_NOACTIVATE);
    } else if (m_nStateFlags & delayShow) {
        SetWindowPos(NULL, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_nStateFlags &= ~(delayHide | delayShow);
    return 0;
}

LRESULT CControlBar::OnHelpHitTest(WPARAM, LPARAM lParam) {
    CPoint point(lParam);
    TOOLINFO ti = {};
    ti.cbSize = sizeof ti;
    int nHit = OnToolHitTest(point, &ti);
    if (ti.lpszText && ti.lpszText != LPSTR_TEXTCALLBACK && !ti.hinst)
        std::free(ti.lpszText);
    // For an item with command id 100 the result is 0x10064. A result of 0 means that no item was
    // hit.
    return nHit >= 0 ? 0x10000 + nHit : 0;  // the command's help topic
}

// ---- CDockBar -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating), m_bLayoutQuery(FALSE) {
    // A dock bar adds no margin of its own, because the bars it holds bring their own borders.
    m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
    m_cxDefaultGap = 0;
}

CDockBar::~CDockBar() = default;

// CControlBar::IsFloating casts to CDockBar on the strength of this answer, so only classes
// derived from CDockBar may return TRUE.
BOOL CDockBar::IsDockBar() const { return TRUE; }

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // The bar bits are kept in m_dwStyle and taken out of the window style, where Windows would
    // read them as something else. This comes before the window is made because OnCreate reads
    // m_dwStyle.
    m_dwStyle = dwStyle & CBRS_ALL;
    dwStyle &= ~CBRS_ALL;
    AfxDeferRegisterClass(AFX_WNDCONTROLBAR_REG);
    CRect rect(0, 0, 0, 0);
    return CWnd::Create(AFX_WNDCONTROLBAR, NULL, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

// m_arrBars is a flat list in which a NULL ends each row: A, B, NULL, C, NULL means two rows and
// three bars.
int CDockBar::GetDockedCount() const {
    int n = 0;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (m_arrBars[i])
            ++n;
    return n;
}

// Pending requests count through IsVisible, so a bar waiting to be shown already gets its dock bar
// some room.
int CDockBar::GetDockedVisibleCount() const {
    int n = 0;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
        auto* pBar = static_cast<CControlBar*>(m_arrBars[i]);
        if (pBar && pBar->IsVisible())
            ++n;
    }
    return n;
}

// The slot nPosExclude is passed over, which allows a search for a second entry of the same bar.
// An index that no slot has excludes nothing.
int CDockBar::FindBar(CControlBar* pBar, int nPosExclude) const {
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i)
        if (i != nPosExclude && m_arrBars[i] == pBar)
            return static_cast<int>(i);
    return -1;
}

// Finds the slot by position: the middle point picks the row and the leading edge of rect the
// place in it, both in the dock bar's client coordinates. With rows at 0 to 30 and 30 to 60, a
// middle of 45 falls into the second. Only the array changes here; the parent and m_pDockBar are
// left to DockControlBar.
int CDockBar::Insert(CControlBar* pBar, CRect rect, CPoint ptMid) {
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    // Rows in order; each row's extent along the cross axis from its bars' windows.
    int nPos = 0;
    int nPosInsAfter = -1;
    int nRowStart = 0;
    INT_PTR n = m_arrBars.GetSize();
    while (nPos <= n) {
        // One row: nRowStart .. the NULL that ends it.
        int nEnd = nRowStart;
        while (nEnd < n && m_arrBars[nEnd])
            ++nEnd;
        // This ends the search only at the end of the array. A row with no visible bar has an
        // empty rectangle, fails both tests below and is stepped over.
        if (nEnd == nRowStart && nEnd >= n)
            break;
        CRect rowRect;
        rowRect.SetRectEmpty();
        for (int i = nRowStart; i < nEnd; ++i) {
            auto* pOther = static_cast<CControlBar*>(m_arrBars[i]);
            if (pOther == pBar || !pOther->IsVisible())
                continue;
            CRect r;
            pOther->GetWindowRect(&r);
            ScreenToClient(&r);
            if (rowRect.IsRectEmpty())
                rowRect = r;
            else
                rowRect.UnionRect(&rowRect, &r);
        }
        int crossLo = bHorz ? rowRect.top : rowRect.left;
        int crossHi = bHorz ? rowRect.bottom : rowRect.right;
        int mid = bHorz ? ptMid.y : ptMid.x;
        if (!rowRect.IsRectEmpty() && mid < crossLo) {
            // Before this row: a row of its own.
            m_arrBars.InsertAt(nRowStart, static_cast<void*>(NULL));
            // Inserted at the same index as the NULL just before it, which pushes the NULL behind
            // the bar and so makes a complete row.
            m_arrBars.InsertAt(nRowStart, pBar);
            return nRowStart;
        }
        if (!rowRect.IsRectEmpty() && mid < crossHi) {
            // Into this row, ordered along it.
            int along = bHorz ? rect.left : rect.top;
            // Starting one slot before the row puts the bar first when no other bar begins at or
            // before it. With bars starting at 0, 100 and 200 and a leading edge of 150, the new
            // bar goes after the second.
            nPosInsAfter = nRowStart - 1;
            for (int i = nRowStart; i < nEnd; ++i) {
                auto* pOther = static_cast<CControlBar*>(m_arrBars[i]);
                CRect r;
                pOther->GetWindowRect(&r);
                ScreenToClient(&r);
                if ((bHorz ? r.left : r.top) <= along)
                    nPosInsAfter = i;
            }
            m_arrBars.InsertAt(nPosInsAfter + 1, pBar);
            return nPosInsAfter + 1;
        }
        // Skips the NULL to reach the first slot of the next row.
        nRowStart = nEnd + 1;
        nPos = nRowStart;
    }
    // After the last row.
    m_arrBars.Add(pBar);
    m_arrBars.Add(static_cast<void*>(NULL));
    // The bar and its NULL are the last two entries, so the bar is at the size minus two.
    return static_cast<int>(m_arrBars.GetSize() - 2);
}

// Returns FALSE and changes nothing if the bar is not in this dock bar. Otherwise the bar leaves
// the array, but its window stays a child of the dock bar until someone gives it another parent.
BOOL CDockBar::RemoveControlBar(CControlBar* pBar, int nPosExclude) {
    int nPos = FindBar(pBar, nPosExclude);
    if (nPos < 0)
        return FALSE;
    m_arrBars.RemoveAt(nPos);
    // A row that became empty goes.
    if (nPos < m_arrBars.GetSize() && m_arrBars[nPos] == NULL &&
        (nPos == 0 || m_arrBars[nPos - 1] == NULL))
        m_arrBars.RemoveAt(nPos);
    // The pointer is cleared only if it still names this dock bar, since the bar may already
    // belong to another one.
    if (pBar->m_pDockBar == this)
        pBar->m_pDockBar = NULL;
    // A floating frame without bars goes too.
    if (m_bFloating && GetDockedCount() == 0) {
        if (CFrameWnd* pMiniFrame = GetParentFrame())
            pMiniFrame->PostMessage(WM_CLOSE);
    } else if (CFrameWnd* pFrame = GetDockingFrame()) {
        pFrame->DelayRecalcLayout();
    }
    return TRUE;
}

// lpRect is in screen coordinates, as the comparison with the window rectangle shows; NULL asks
// for a new last row. A bar that is already here and has no new place to go is left as it is.
void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect) {
    CRect rectBar;
    pBar->GetWindowRect(&rectBar);
    if (pBar->m_pDockBar == this && (!lpRect || rectBar == *lpRect))
        return;
    // The bar takes the dock bar's side and all its borders.
    DWORD dwStyle = pBar->GetBarStyle();
    dwStyle &= ~(CBRS_ALIGN_ANY | CBRS_BORDER_ANY);
    dwStyle |= (m_dwStyle & CBRS_ALIGN_ANY) | CBRS_BORDER_ANY;
    if (m_bFloating)
        dwStyle |= CBRS_FLOATING;
    else
        dwStyle &= ~CBRS_FLOATING;
    // The style must be set before the layout at the end, because the alignment and floating bits
    // decide how the bar is measured.
    pBar->SetBarStyle(dwStyle);
    if (m_bFloating) {
        CString title;
        pBar->GetWindowText(title);
        if (CFrameWnd* pMiniFrame = GetParentFrame())
            pMiniFrame->SetWindowText(title);
    }

    BOOL bShow = FALSE;
    // The bar is hidden while it changes parents, so it does not flash at the wrong place; bShow
    // remembers to bring it back.
    if (pBar->m_pDockBar != this && pBar->IsWindowVisible()) {
        pBar->SetWindowPos(NULL, 0, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                               SWP_HIDEWINDOW);
        bShow = TRUE;
    }
    // Out of the old place first (also when it moves within this dock bar).
    if (pBar->m_pDockBar)
        pBar->m_pDockBar->RemoveControlBar(pBar);
    if (lpRect) {
        CRect rect(lpRect);
        ScreenToClient(&rect);
        // Insert picks the row by the middle, so a bar that overlaps two rows goes to the one
        // holding its centre. A rectangle from 20 to 50 has its centre at 35.
        CPoint ptMid(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
        Insert(pBar, rect, ptMid);
        if (pBar->GetParent() != this)
            pBar->SetParent(this);
        // The bar gets its wanted place now because LayoutBars later reads the window's position
        // to keep the bar where it was dropped along the row.
        pBar->SetWindowPos(NULL, rect.left, rect.top, rect.Width(), rect.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        m_arrBars.Add(pBar);
        m_arrBars.Add(static_cast<void*>(NULL));
        if (pBar->GetParent() != this)
            pBar->SetParent(this);
        pBar->SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Set only after RemoveControlBar, which clears the pointer when the bar moves within the same
    // dock bar.
    pBar->m_pDockBar = this;
    if (bShow)
        pBar->SetWindowPos(NULL, 0, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                               SWP_SHOWWINDOW);
    if (CFrameWnd* pFrame = GetDockingFrame())
        pFrame->DelayRecalcLayout();
    if (m_bFloating) {
        // The mini frame is laid out at once so that its size fits the new bar.
        if (CFrameWnd* pMiniFrame = GetParentFrame())
            pMiniFrame->RecalcLayout();
    }
}

// Both measures and moves: the size comes out the same way in either case, and windows change only
// with bMove set and m_bLayoutQuery clear. A row is as thick as its thickest bar, the rows add up
// across, and the longest row gives the length.
CSize CDockBar::LayoutBars(BOOL bStretch, BOOL bHorz, BOOL bMove) {
    // Rows (columns for a vertical dock bar) of bars; a bar keeps its position along the row
    // unless the one before it pushes it on.
    CSize sizeTotal(0, 0);
    int cross = 0;  // where the current row starts across
    int rowThickness = 0;
    int along = 0;
    int nMaxLength = 0;
    bool rowHasBars = false;
    for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
        auto* pBar = static_cast<CControlBar*>(m_arrBars[i]);
        if (!pBar) {
            // A row whose bars are all hidden adds no thickness, so the rows after it close up.
            if (rowHasBars) {
                cross += rowThickness;
                nMaxLength = std::max(nMaxLength, along);
            }
            rowThickness = 0;
            along = 0;
            rowHasBars = false;
            continue;
        }
        if (!pBar->IsVisible())
            continue;
        DWORD dwMode = bHorz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK;
        CSize size = pBar->CalcDynamicLayout(-1, dwMode);
        // The bar's own place along the row, when it was docked at a rectangle.
        CRect rectOld;
        pBar->GetWindowRect(&rectOld);
        ScreenToClient(&rectOld);
        int want = bHorz ? rectOld.left : rectOld.top;
        // The bar keeps its place if the row has not yet reached it. With 100 used so far, a
        // wanted 150 stays and leaves a gap of 50, while 60 is pushed on to 100. A place of 0 or
        // less means directly after the previous bar.
        int pos = std::max(along, want > 0 ? want : along);
        CRect rect = bHorz ? CRect(pos, cross, pos + size.cx, cross + size.cy)
                           : CRect(cross, pos, cross + size.cx, pos + size.cy);
        if (bMove && !m_bLayoutQuery && rect != rectOld)
            pBar->SetWindowPos(NULL, rect.left, rect.top, rect.Width(), rect.Height(),
                               SWP_NOZORDER | SWP_NOACTIVATE);
        along = pos + (bHorz ? size.cx : size.cy);
        rowThickness = std::max(rowThickness, static_cast<int>(bHorz ? size.cy : size.cx));
        rowHasBars = true;
    }
    // Closes a last row that has no NULL after it; otherwise its thickness would be missing from
    // the total.
    if (rowHasBars) {
        cross += rowThickness;
        nMaxLength = std::max(nMaxLength, along);
    }
    if (bHorz) {
        sizeTotal.cx = bStretch ? 32767 : nMaxLength;
        sizeTotal.cy = cross;
    } else {
        sizeTotal.cx = cross;
        sizeTotal.cy = bStretch ? 32767 : nMaxLength;
    }
    return sizeTotal;
}

// Measures without moving, as the dock bar's own place is not settled yet.
// CControlBar::OnSizeParent gets here through CalcDynamicLayout.
CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    return LayoutBars(bStretch, bHorz, FALSE);
}

LRESULT CDockBar::OnSizeParent(WPARAM wParam, LPARAM lParam) {
    auto* lpLayout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // A dock bar without visible bars takes no room.
    if (GetDockedVisibleCount() == 0) {
        if (lpLayout->hDWP) {
            CRect rectOld;
            GetWindowRect(&rectOld);
            // A dock bar that just lost its last visible bar still has its old size and must be
            // collapsed; an empty one needs no further move.
            if (!rectOld.IsRectEmpty())
                RepositionWindow(lpLayout, m_hWnd, CRect(0, 0, 0, 0));
        }
        return 0;
    }
    // The base method measures the bars and places the dock bar, so it has to run before the bars
    // are moved below.
    LRESULT r = CControlBar::OnSizeParent(wParam, lParam);
    // The bars inside follow the dock bar's new place.
    if (lpLayout->hDWP)
        LayoutBars(lpLayout->bStretch, (m_dwStyle & CBRS_ORIENT_HORZ) != 0, TRUE);
    return r;
}

// Nothing is updated here, so the idle pass for a dock bar only settles its own pending
// visibility.
void CDockBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// ---- CMiniDockFrameWnd --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
    ON_WM_CLOSE()
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE) {}

CMiniDockFrameWnd::~CMiniDockFrameWnd() = default;

// The frame starts hidden and with no size; docking a bar into m_wndDockBar sizes it through
// RecalcLayout, and the caller has to show it. As a popup it has pParent as its owner window,
// which OnCmdMsg relies on. The dock bar is made last because it needs the frame as its parent.
BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle) {
    DWORD dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (!CreateEx(WS_EX_TOOLWINDOW, AFX_WNDFRAMEORVIEW, "", dwStyle, 0, 0, 0, 0,
                  pParent->GetSafeHwnd(), NULL))
        return FALSE;
    return m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | dwBarStyle, AFX_IDW_DOCKBAR_FLOAT);
}

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
    // A layout can be asked for before the dock bar's window exists, for instance while the frame
    // is being created.
    if (!m_wndDockBar.m_hWnd)
        return;
    // The frame fits its one bar.
    CSize size = m_wndDockBar.LayoutBars(FALSE, TRUE, TRUE);
    CRect rect(0, 0, size.cx, size.cy);
    // CalcWindowRect turns the client size into a window size with caption and edges. Its left and
    // top may go negative, so only the width and height are used below.
    CalcWindowRect(&rect);
    SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_wndDockBar.SetWindowPos(NULL, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The owner frame's answer is final, also when it handles nothing. GW_OWNER is asked because a
// popup has an owner and not a parent, and only when no owner frame object is found does the frame
// route the command itself.
BOOL CMiniDockFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra,
                                 AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Commands of a floating bar are the owner frame's.
    if (CFrameWnd* pOwner = DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(::GetWindow(
                                                            m_hWnd, GW_OWNER))))
        return pOwner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Serves two cases: a close by the user hides the bars and keeps the frame, so they can be shown
// again in it, while the close posted by CDockBar::RemoveControlBar finds no bars left and
// destroys the frame.
void CMiniDockFrameWnd::OnClose() {
    // Closing the small frame hides its bar.
    for (INT_PTR i = 0; i < m_wndDockBar.m_arrBars.GetSize(); ++i) {
        auto* pBar = static_cast<CControlBar*>(m_wndDockBar.m_arrBars[i]);
        if (pBar && pBar->m_pDockSite)
            pBar->m_pDockSite->ShowControlBar(pBar, FALSE, FALSE);
    }
    if (m_wndDockBar.GetDockedCount() == 0)
        DestroyWindow();
}

// Clicks still reach the small frame and its bar, but the main frame keeps the activation.
int CMiniDockFrameWnd::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }

namespace plat::mfc {

// The frame comes back hidden and empty, with dwStyle giving the side of its dock bar. Callers
// must be ready for NULL.
CMiniDockFrameWnd* CreateFloatingFrame(CFrameWnd* pFrame, DWORD dwStyle) {
    auto* pMiniFrame = new CMiniDockFrameWnd;
    if (!pMiniFrame->Create(pFrame, dwStyle))
        return NULL;  // deleted by its PostNcDestroy, or never made
    return pMiniFrame;
}

}  // namespace plat::mfc
