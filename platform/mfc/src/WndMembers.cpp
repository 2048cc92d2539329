// CWnd's members over the window layer: styles, text, geometry, painting, state, dialog items,
// scrolling, the window tree and messages.
#include <algorithm>

#include "WndInternal.h"

namespace {

// The getters below that return a window pass their handle through FromHandle. GetParentFrame
// counts on a NULL handle coming back as a NULL pointer, since that is what ends its climb.
CWnd* Wrap(HWND hWnd) { return CWnd::FromHandle(hWnd); }

}  // namespace

// ---- styles and text ----------------------------------------------------------------------------

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }

DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE));
}

namespace {

// Bits are removed before others are added, so a bit named in both masks ends up set. Style 0x5
// with dwRemove 0x4 and dwAdd 0x2 gives (0x5 & ~0x4) | 0x2 = 0x3. FALSE means the style already
// had that value; in that case the window is not touched and nFlags is ignored.
BOOL ModifyStyleOf(HWND hWnd, int nStyleOffset, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD dwStyle = static_cast<DWORD>(::GetWindowLongA(hWnd, nStyleOffset));
    DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongA(hWnd, nStyleOffset, static_cast<LONG_PTR>(dwNewStyle));
    // SetWindowPos moves, sizes and restacks nothing here; it only carries the caller's flags.
    // SWP_FRAMECHANGED is the usual one, because a changed border or caption style does not show
    // until the frame is recalculated.
    if (nFlags != 0)
        ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

}  // namespace

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleOf(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleOf(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleOf(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyStyleOf(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}

// The text is read in two steps: the length sizes the string's buffer, then the copy is allowed
// one character more for the terminator. A length of 5 gives a buffer of 5 and a limit of 6.
void CWnd::GetWindowText(CString& rString) const {
    int nLen = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
    // The reported length may exceed the text really copied, so the string is measured again up to
    // its terminator.
    rString.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }

// The window goes on using the font handle and takes no copy, so the font has to outlive its use
// there.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont->GetSafeHandle()), bRedraw);
}

// A window that answers WM_GETFONT with 0 is drawing in the system font; the caller sees that as
// NULL.
CFont* CWnd::GetFont() const {
    auto hFont = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    return hFont ? CFont::FromHandle(hFont) : NULL;
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

// Returns the previous ID, which is what SetWindowLong hands back; 0 can therefore mean either an
// old ID of 0 or a failure.
int CWnd::SetDlgCtrlID(int nID) {
    return static_cast<int>(::SetWindowLongA(m_hWnd, GWL_ID, nID));
}

// The BOOL doubles as the icon kind in the message: FALSE is ICON_SMALL (0) and TRUE is ICON_BIG
// (1). The icon that was set before is returned and is not destroyed here.
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        ::SendMessageA(m_hWnd, WM_SETICON, bBigIcon, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_GETICON, bBigIcon, 0));
}

// ---- menus --------------------------------------------------------------------------------------

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

// A NULL pMenu is allowed: GetSafeHmenu turns it into a NULL handle, which takes the menu off the
// window. The menu that was there before is not destroyed, so its owner still has to see to it.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu->GetSafeHmenu()); }

// Needed after a change to the menu bar of a window that is already on screen, since changing the
// menu does not redraw the bar.
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

// ---- size and position --------------------------------------------------------------------------

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

// Converts edges to a size: left 10 and right 110 become x 10 and width 100.
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                 lpRect->bottom - lpRect->top, bRepaint);
}

// A NULL pWndInsertAfter equals HWND_TOP, so it raises the window to the top of the Z order unless
// nFlags holds SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : NULL, x, y, cx, cy, nFlags);
}

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }

// A RECT has the layout of two POINTs, left/top followed by right/bottom, so each corner is
// converted in place as a point of its own.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }

void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

// With a NULL target handle the points are mapped to screen coordinates.
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
    ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), lpPoint, nCount);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
    ::MapWindowPoints(m_hWnd, pwndTo->GetSafeHwnd(), reinterpret_cast<LPPOINT>(lpRect), 2);
}

// Grows a client rectangle, in place, to the window rectangle that would hold it under the current
// styles. The FALSE says there is no menu, so no height is added for a menu bar.
void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType) {
    DWORD dwExStyle = GetExStyle();
    // With adjustBorder the sunken client edge is left out of the sum; the other borders still
    // count.
    if (nAdjustType == adjustBorder)
        dwExStyle &= ~WS_EX_CLIENTEDGE;
    ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, dwExStyle);
}

// The system rejects the structure unless its length is filled in, so that is done here.
// SetWindowPlacement takes a const structure and cannot do the same: its caller must set length.
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const {
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    return ::GetWindowPlacement(m_hWnd, lpwndpl);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) {
    return ::SetWindowPlacement(m_hWnd, lpwndpl);
}

// Works in the coordinates SetWindowPos expects: screen coordinates for a top-level window, the
// parent's client coordinates for a child. Both branches fill rcArea, the bounds to stay within,
// and rcCenter, the rectangle to centre over, and the arithmetic after them is shared. A window
// passed in by the caller is used as it is, without being sent WM_QUERYCENTERWND.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    DWORD dwStyle = GetStyle();
    // (No member call through the pointer: it may be NULL, and is tested below.)
    HWND hWndCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : NULL;
    if (!pAlternateOwner) {
        hWndCenter = (dwStyle & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
        if (hWndCenter) {
            // A window may name the one it wants to be centred over.
            auto hWndTemp = reinterpret_cast<HWND>(::SendMessageA(hWndCenter, WM_QUERYCENTERWND, 0, 0));
            // A zero answer means the window has no preference, and the owner or parent found
            // above stays.
            if (hWndTemp)
                hWndCenter = hWndTemp;
        }
    }

    CRect rcDlg;
    // Always in screen coordinates, even for a child; that does no harm because only the width and
    // height are used below.
    GetWindowRect(&rcDlg);
    CRect rcArea, rcCenter;
    if (!(dwStyle & WS_CHILD)) {
        // Over the owner when it is visible and not minimised, else over the work area.
        if (hWndCenter) {
            DWORD dwCenterStyle = static_cast<DWORD>(::GetWindowLongA(hWndCenter, GWL_STYLE));
            if (!(dwCenterStyle & WS_VISIBLE) || (dwCenterStyle & WS_MINIMIZE))
                hWndCenter = NULL;
        }
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
        // hWndCenter may have been cleared just above, so this also covers an owner that is hidden
        // or minimised.
        if (hWndCenter)
            ::GetWindowRect(hWndCenter, &rcCenter);
        else
            rcCenter = rcArea;
    } else {
        HWND hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, &rcArea);
        // The window to centre over need not be the parent, so its client rectangle is mapped into
        // the parent's coordinates before the two are compared.
        if (hWndCenter) {
            ::GetClientRect(hWndCenter, &rcCenter);
            ::MapWindowPoints(hWndCenter, hWndParent, reinterpret_cast<LPPOINT>(&rcCenter), 2);
        } else {
            rcCenter = rcArea;
        }
    }

    // Middle of the target less half the window: a target from 0 to 800 and a width of 300 give
    // 400 - 150 = 250.
    int xLeft = (rcCenter.left + rcCenter.right) / 2 - rcDlg.Width() / 2;
    int yTop = (rcCenter.top + rcCenter.bottom) / 2 - rcDlg.Height() / 2;
    // Kept inside the area, the top-left corner winning when it does not fit.
    if (xLeft + rcDlg.Width() > rcArea.right)
        xLeft = rcArea.right - rcDlg.Width();
    // This test must follow the one for the right edge. A width of 1000 in an area from 0 to 800
    // starts at -100, is pulled to -200 by the right edge, and is then set to 0 here, so the
    // caption's left end stays reachable.
    if (xLeft < rcArea.left)
        xLeft = rcArea.left;
    if (yTop + rcDlg.Height() > rcArea.bottom)
        yTop = rcArea.bottom - rcDlg.Height();
    if (yTop < rcArea.top)
        yTop = rcArea.top;
    // SWP_NOSIZE makes the system ignore the two -1 sizes.
    SetWindowPos(NULL, xLeft, yTop, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }

// ---- painting -----------------------------------------------------------------------------------

CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) {
    // The context lasts until EndPaint is called with the same PAINTSTRUCT. BeginPaint also clears
    // the update region, so GetUpdateRect and GetUpdateRgn have to be asked first.
    return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint));
}

void CWnd::EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }

// A context from GetDC, GetWindowDC or GetDCEx is handed back through ReleaseDC on the same
// window, not deleted.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }

CDC* CWnd::GetDCEx(CRgn* prgnClip, DWORD flags) {
    return CDC::FromHandle(::GetDCEx(m_hWnd, static_cast<HRGN>(prgnClip->GetSafeHandle()), flags));
}

int CWnd::ReleaseDC(CDC* pDC) { return ::ReleaseDC(m_hWnd, pDC->GetSafeHdc()); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
// Turning drawing back on does not paint what changed in the meantime; the caller invalidates the
// window afterwards.
void CWnd::SetRedraw(BOOL bRedraw) { ::SendMessageA(m_hWnd, WM_SETREDRAW, bRedraw, 0); }

BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase) {
    return ::GetUpdateRect(m_hWnd, lpRect, bErase);
}

// The result is the kind of region, such as NULLREGION when nothing needs painting, or ERROR; it
// is not a success flag.
int CWnd::GetUpdateRgn(CRgn* pRgn, BOOL bErase) {
    return ::GetUpdateRgn(m_hWnd, static_cast<HRGN>(pRgn->GetSafeHandle()), bErase);
}

// A NULL rectangle stands for the whole client area. Nothing is drawn at this point: the area is
// added to the update region and painted with the next WM_PAINT, or sooner through UpdateWindow.
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, NULL, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }

void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) {
    ::InvalidateRgn(m_hWnd, static_cast<HRGN>(pRgn->GetSafeHandle()), bErase);
}

void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }

void CWnd::ValidateRgn(CRgn* pRgn) {
    ::ValidateRgn(m_hWnd, static_cast<HRGN>(pRgn->GetSafeHandle()));
}

// Tells whether the window was visible before the call, not whether the call worked.
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
void CWnd::ShowOwnedPopups(BOOL bShow) { ::ShowOwnedPopups(m_hWnd, bShow); }
// Only one window can be locked at a time, and FALSE comes back when another one already is. That
// is also why UnlockWindowUpdate passes NULL and no window of its own.
BOOL CWnd::LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
void CWnd::UnlockWindowUpdate() { ::LockWindowUpdate(NULL); }

// When a region is given the system uses it and ignores lpRectUpdate; with neither, the whole
// client area is meant.
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, static_cast<HRGN>(prgnUpdate->GetSafeHandle()),
                          flags);
}

BOOL CWnd::FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }

// ---- timers -------------------------------------------------------------------------------------

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    // Without a callback the timer arrives as WM_TIMER at this window. Reusing an nIDEvent that is
    // already running replaces that timer.
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

// WM_TIMER messages already in the queue are not removed, so a handler may still run once after
// this.
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

// ---- state --------------------------------------------------------------------------------------

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
// Returns nonzero when the window was disabled before the call, so a caller can restore the
// earlier state.
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
// The active, focus and capture windows are those of the calling thread, and NULL is a normal
// answer while another thread's window holds them. GetForegroundWindow looks at the whole system.
// The setters for these three return the window that had the role before.
CWnd* PASCAL CWnd::GetActiveWindow() { return Wrap(::GetActiveWindow()); }
CWnd* CWnd::SetActiveWindow() { return Wrap(::SetActiveWindow(m_hWnd)); }
CWnd* PASCAL CWnd::GetForegroundWindow() { return Wrap(::GetForegroundWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* PASCAL CWnd::GetCapture() { return Wrap(::GetCapture()); }
CWnd* CWnd::SetCapture() { return Wrap(::SetCapture(m_hWnd)); }
CWnd* PASCAL CWnd::GetFocus() { return Wrap(::GetFocus()); }
CWnd* CWnd::SetFocus() { return Wrap(::SetFocus(m_hWnd)); }
CWnd* PASCAL CWnd::GetDesktopWindow() { return Wrap(::GetDesktopWindow()); }

// ---- dialog items -------------------------------------------------------------------------------

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

// Tries each ID in the range, both ends included, and returns the first that is checked: for 100
// to 103 with 102 checked, 102. An ID with no control counts as unchecked, so gaps in the range
// are allowed.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
    for (int nID = nIDFirstButton; nID <= nIDLastButton; nID++)
        if (::IsDlgButtonChecked(m_hWnd, nID))
            return nID;
    // Nothing was checked, or the range was empty because the last ID is below the first.
    return 0;
}

CWnd* CWnd::GetDlgItem(int nID) const { return Wrap(::GetDlgItem(m_hWnd, nID)); }
// Hands out the bare handle without going through an object; it is NULL when there is no such
// control.
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }

// A result of 0 may be a real zero or text that is not a number; only *lpTrans tells them apart.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
    return static_cast<int>(::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount));
}

// The string is emptied first, so a missing control gives an empty string and 0, not the caller's
// old text. The copy is sized as in GetWindowText.
int CWnd::GetDlgItemText(int nID, CString& rString) const {
    HWND hWnd = ::GetDlgItem(m_hWnd, nID);
    rString.Empty();
    if (hWnd) {
        int nLen = ::GetWindowTextLengthA(hWnd);
        ::GetWindowTextA(hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
        rString.ReleaseBuffer();
    }
    return rString.GetLength();
}

// The search starts from pWndCtl and wraps around at the end of the group, so the same control can
// come back.
CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
    return Wrap(::GetNextDlgGroupItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
    return Wrap(::GetNextDlgTabItem(m_hWnd, pWndCtl->GetSafeHwnd(), bPrevious));
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
    ::SetDlgItemTextA(m_hWnd, nID, lpszString);
}

// Nonzero means the message has been dealt with, and the caller's loop must not translate or
// dispatch it again.
BOOL CWnd::IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageA(m_hWnd, lpMsg); }

// ---- scrolling ----------------------------------------------------------------------------------
// A window may stand a sibling scroll-bar control in for its own bar (GetScrollBarCtrl).

int CWnd::GetScrollPos(int nBar) const {
    if (CScrollBar* pBar = GetScrollBarCtrl(nBar))
        return ::GetScrollPos(reinterpret_cast<CWnd*>(pBar)->m_hWnd, SB_CTL);
    return ::GetScrollPos(m_hWnd, nBar);
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
    if (CScrollBar* pBar = GetScrollBarCtrl(nBar))
        ::GetScrollRange(reinterpret_cast<CWnd*>(pBar)->m_hWnd, SB_CTL, lpMinPos, lpMaxPos);
    else
        ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}

// Returns the position the bar had before.
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
    if (CScrollBar* pBar = GetScrollBarCtrl(nBar))
        return ::SetScrollPos(reinterpret_cast<CWnd*>(pBar)->m_hWnd, SB_CTL, nPos, bRedraw);
    return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    if (CScrollBar* pBar = GetScrollBarCtrl(nBar))
        ::SetScrollRange(reinterpret_cast<CWnd*>(pBar)->m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
    else
        ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}

// Acts on the window's own bars without asking GetScrollBarCtrl, as EnableScrollBar does too.
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }

void CWnd::EnableScrollBarCtrl(int nBar, BOOL bEnable) {
    if (nBar == SB_BOTH) {
        EnableScrollBarCtrl(SB_HORZ, bEnable);
        EnableScrollBarCtrl(SB_VERT, bEnable);
        return;
    }
    if (CScrollBar* pBar = GetScrollBarCtrl(nBar))
        ::EnableWindow(reinterpret_cast<CWnd*>(pBar)->m_hWnd, bEnable);
    else
        ::ShowScrollBar(m_hWnd, nBar, bEnable);
}

CScrollBar* CWnd::GetScrollBarCtrl(int) const { return NULL; }

// Fills in cbSize, so the caller only sets fMask and the fields that it selects.
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    HWND hWnd = m_hWnd;
    if (CScrollBar* pBar = GetScrollBarCtrl(nBar)) {
        hWnd = reinterpret_cast<CWnd*>(pBar)->m_hWnd;
        nBar = SB_CTL;
    }
    ::SetScrollInfo(hWnd, nBar, lpScrollInfo, bRedraw);
    // The system call returns the thumb position, which may well be 0, so it is not passed on as a
    // success flag.
    return TRUE;
}

// Both cbSize and fMask are overwritten, so the caller's structure needs no preparation; only the
// fields chosen by nMask are filled.
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) {
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    HWND hWnd = m_hWnd;
    if (CScrollBar* pBar = GetScrollBarCtrl(nBar)) {
        hWnd = reinterpret_cast<CWnd*>(pBar)->m_hWnd;
        nBar = SB_CTL;
    }
    return ::GetScrollInfo(hWnd, nBar, lpScrollInfo);
}

// The highest position the thumb can reach, which is below the range's maximum when a page size is
// set. A range of 0 to 99 with a page of 10 gives 99 - 9 = 90. A page of 0 takes nothing off, and
// if the page cannot be read the plain maximum stands.
int CWnd::GetScrollLimit(int nBar) {
    SCROLLINFO info = {};
    int nMin = 0, nMax = 0;
    GetScrollRange(nBar, &nMin, &nMax);
    if (GetScrollInfo(nBar, &info, SIF_PAGE))
        nMax -= std::max(static_cast<int>(info.nPage) - 1, 0);
    // A page larger than the range would push the limit below the minimum: 0 to 5 with a page of
    // 10 gives -4, which becomes 0.
    return std::max(nMax, nMin);
}

BOOL CWnd::EnableScrollBar(int nSBFlags, UINT nArrowFlags) {
    return ::EnableScrollBar(m_hWnd, static_cast<UINT>(nSBFlags), nArrowFlags);
}

void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect) {
    ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
}

// The area uncovered by the move is repainted only if flags holds SW_INVALIDATE; otherwise the
// caller does it from prgnUpdate or lpRectUpdate.
int CWnd::ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip,
                         CRgn* prgnUpdate, LPRECT lpRectUpdate, UINT flags) {
    return ::ScrollWindowEx(m_hWnd, dx, dy, lpRectScroll, lpRectClip,
                            static_cast<HRGN>(prgnUpdate->GetSafeHandle()), lpRectUpdate, flags);
}

// ---- window tree --------------------------------------------------------------------------------

CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
    // The point is in this window's client coordinates, whereas WindowFromPoint takes screen
    // coordinates. Only direct children are looked at, and a point that is inside but on no child
    // gives this window itself.
    return Wrap(::ChildWindowFromPoint(m_hWnd, point));
}

CWnd* CWnd::ChildWindowFromPoint(POINT point, UINT nFlags) const {
    return Wrap(::ChildWindowFromPointEx(m_hWnd, point, nFlags));
}

CWnd* PASCAL CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) {
    return Wrap(::FindWindowA(lpszClassName, lpszWindowName));
}

CWnd* CWnd::GetNextWindow(UINT nFlag) const { return Wrap(::GetWindow(m_hWnd, nFlag)); }
CWnd* CWnd::GetTopWindow() const { return Wrap(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetWindow(UINT nCmd) const { return Wrap(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetLastActivePopup() const { return Wrap(::GetLastActivePopup(m_hWnd)); }
// True for descendants at any depth, but not for the window itself.
BOOL CWnd::IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
CWnd* CWnd::GetParent() const { return Wrap(::GetParent(m_hWnd)); }

// Returns the former parent. The system does not change WS_CHILD or WS_POPUP here, so the caller
// has to adjust the style where needed; GetOwner, SetOwner and the climbs below all decide by
// WS_CHILD.
CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
    return Wrap(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd()));
}

CWnd* PASCAL CWnd::WindowFromPoint(POINT point) { return Wrap(::WindowFromPoint(point)); }

// For a child the parent is reported as the owner, since the system keeps owners only for
// top-level windows. SetOwner follows the same rule and does nothing to a child.
CWnd* CWnd::GetOwner() const {
    HWND hWnd = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    return Wrap(hWnd);
}

void CWnd::SetOwner(CWnd* pOwnerWnd) {
    // A child's owner is its parent; for others GWL_HWNDPARENT is the owner.
    if (!(GetStyle() & WS_CHILD))
        ::SetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT,
                            reinterpret_cast<LONG_PTR>(pOwnerWnd->GetSafeHwnd()));
}

// Climbs only while the window is a child. The style test matters because the system's GetParent
// returns the owner of a popup, and without it the climb would run on from a dialog to the frame
// that owns it.
CWnd* CWnd::GetTopLevelParent() const {
    if (!GetSafeHwnd())
        return NULL;
    HWND hWndParent = m_hWnd;
    HWND hWndT;
    while ((::GetWindowLongA(hWndParent, GWL_STYLE) & WS_CHILD) &&
           (hWndT = ::GetParent(hWndParent)) != NULL)
        hWndParent = hWndT;
    return Wrap(hWndParent);
}

// Follows owner links only, never parents. A child has no owner, so it comes back as itself.
CWnd* CWnd::GetTopLevelOwner() const {
    if (!GetSafeHwnd())
        return NULL;
    HWND hWndOwner = m_hWnd;
    HWND hWndT;
    while ((hWndT = ::GetWindow(hWndOwner, GW_OWNER)) != NULL)
        hWndOwner = hWndT;
    return Wrap(hWndOwner);
}

// Climbs by the same rule as GetTopLevelParent: through parents while WS_CHILD is set, stopping at
// the first window that is not a child.
CWnd* CWnd::GetParentOwner() const {
    if (!GetSafeHwnd())
        return NULL;
    HWND hWndParent = m_hWnd;
    HWND hWndT;
    while ((::GetWindowLongA(hWndParent, GWL_STYLE) & WS_CHILD) &&
           (hWndT = ::GetParent(hWndParent)) != NULL)
        hWndParent = hWndT;
    return Wrap(hWndParent);
}

// The answer GetParentFrame and GetTopLevelFrame test at each step of their climb; a plain window
// is not a frame.
BOOL CWnd::IsFrameWnd() const { return FALSE; }

// Starts at the parent, so a frame never finds itself, and GetTopLevelFrame can call this
// repeatedly to move outwards. For a popup GetParent gives the owner, so the search passes from a
// dialog to the window that owns it.
CFrameWnd* CWnd::GetParentFrame() const {
    if (!GetSafeHwnd())
        return NULL;
    CWnd* pParentWnd = GetParent();
    while (pParentWnd) {
        if (pParentWnd->IsFrameWnd())
            return reinterpret_cast<CFrameWnd*>(pParentWnd);
        pParentWnd = pParentWnd->GetParent();
    }
    return NULL;
}

// Takes the nearest frame, this window included, then moves out frame by frame until there is none
// further. A view in a child frame inside a main frame goes to the child frame and then to the
// main frame.
CFrameWnd* CWnd::GetTopLevelFrame() const {
    if (!GetSafeHwnd())
        return NULL;
    CWnd* pFrameWnd = const_cast<CWnd*>(this);
    if (!IsFrameWnd())
        pFrameWnd = reinterpret_cast<CWnd*>(GetParentFrame());
    if (pFrameWnd) {
        CWnd* pTemp;
        while ((pTemp = reinterpret_cast<CWnd*>(pFrameWnd->GetParentFrame())) != NULL)
            pFrameWnd = pTemp;
    }
    return reinterpret_cast<CFrameWnd*>(pFrameWnd);
}

// Picks the owner for a modal box: pParent, or the main window if that is NULL or has no window,
// raised to the nearest window that is not a child. hWndTop then follows the owners on up to the
// last one. Only when pParent is NULL is the owner swapped for its last active popup, so the box
// opens above a dialog already showing.
CWnd* PASCAL CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop) {
    HWND hWnd = pParent ? pParent->m_hWnd : NULL;
    if (!hWnd) {
        CWnd* pMain = AfxGetMainWnd();
        hWnd = pMain ? pMain->m_hWnd : NULL;
    }
    // The top-level window above it, through parents and then owners.
    while (hWnd && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    HWND hWndTop = hWnd;
    if (hWndTop) {
        HWND hWndT;
        while ((hWndT = ::GetWindow(hWndTop, GW_OWNER)) != NULL)
            hWndTop = hWndT;
    }
    // Without a parent given, a disabled top window is no owner (it belongs to another box).
    if (!pParent && hWnd)
        hWnd = ::GetLastActivePopup(hWnd);
    // When the top window is enabled and is not the owner itself, it is disabled here and handed
    // back so that the caller can enable it again after the box closes. NULL means there is
    // nothing to restore. If main window M owns dialog D and D was last active, D is returned and
    // M goes into *pWndTop.
    if (pWndTop) {
        if (hWndTop && ::IsWindowEnabled(hWndTop) && hWndTop != hWnd) {
            *pWndTop = hWndTop;
            ::EnableWindow(hWndTop, FALSE);
        } else {
            *pWndTop = NULL;
        }
    }
    return Wrap(hWnd);
}

// ---- messages -----------------------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only queued: the call returns before the message is handled, so anything lParam points to
    // must still exist by then.
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Waits for the handler when the window belongs to this thread; for another thread's window it
    // returns at once.
    return ::SendNotifyMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                    BOOL bOnlyPerm) {
    SendMessageToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

// Goes depth first in Z order, each child getting the message before its own children. The next
// sibling is read from the child after its handler has run, so a handler must not destroy or
// restack the window it is called for.
void PASCAL CWnd::SendMessageToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                           BOOL bDeep, BOOL bOnlyPerm) {
    for (HWND hWndChild = ::GetTopWindow(hWnd); hWndChild;
         hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
        // With bOnlyPerm a child that has no permanent object is passed over, but a deep walk
        // still goes down into its children.
        if (bOnlyPerm) {
            // Straight to the objects, as the message is being handled already elsewhere.
            if (CWnd* pWnd = CWnd::FromHandlePermanent(hWndChild))
                AfxCallWndProc(pWnd, pWnd->m_hWnd, message, wParam, lParam);
        } else {
            ::SendMessageA(hWndChild, message, wParam, lParam);
        }
        if (bDeep && ::GetTopWindow(hWndChild))
            SendMessageToDescendants(hWndChild, message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

// Without a caption the application's name is used; a NULL caption given to the system would read
// "Error".
int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    if (!lpszCaption)
        lpszCaption = AfxGetAppName();
    return ::MessageBoxA(GetSafeHwnd(), lpszText, lpszCaption, nType);
}

// One of the two masks is zero each time, so the style bit is either added or removed, and a
// repeated call changes nothing.
void CWnd::DragAcceptFiles(BOOL bAccept) {
    ModifyStyleEx(bAccept ? 0 : WS_EX_ACCEPTFILES, bAccept ? WS_EX_ACCEPTFILES : 0);
}

// ---- caret --------------------------------------------------------------------------------------

void CWnd::CreateSolidCaret(int nWidth, int nHeight) {
    ::CreateCaret(m_hWnd, NULL, nWidth, nHeight);
}

// The value 1 in place of a bitmap is the system's own code for a grey caret. As with the solid
// one, the new caret replaces the thread's current one and stays hidden until ShowCaret.
void CWnd::CreateGrayCaret(int nWidth, int nHeight) {
    ::CreateCaret(m_hWnd, reinterpret_cast<HBITMAP>(1), nWidth, nHeight);
}

CPoint PASCAL CWnd::GetCaretPos() {
    CPoint point;
    ::GetCaretPos(&point);
    return point;
}

void PASCAL CWnd::SetCaretPos(POINT point) { ::SetCaretPos(point.x, point.y); }
// Hiding adds up: after two calls it takes two of ShowCaret before the caret is seen again.
void CWnd::HideCaret() { ::HideCaret(m_hWnd); }
void CWnd::ShowCaret() { ::ShowCaret(m_hWnd); }

void CWnd::WinHelp(DWORD dwData, UINT nCmd) {
    CWinApp* pApp = AfxGetApp();
    ::WinHelpA(m_hWnd, pApp ? pApp->m_pszHelpFilePath : NULL, nCmd, dwData);
}

// ---- control bars -------------------------------------------------------------------------------

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag,
                          LPRECT lpRectParam, LPCRECT lpRectClient, BOOL bStretch) {
    // One structure is shared by all bars: each gets its address with WM_SIZEPARENT, takes its
    // strip off layout.rect and adds to sizeTotal. What is left in rect after the loop belongs to
    // the left-over window.
    AFX_SIZEPARENTPARAMS layout = {};
    layout.bStretch = bStretch;
    layout.sizeTotal.cx = layout.sizeTotal.cy = 0;
    if (lpRectClient)
        layout.rect = *lpRectClient;
    else
        ::GetClientRect(m_hWnd, &layout.rect);
    // A query begins no deferred move, and the NULL handle tells the bars to measure without
    // moving. The 8 is just a starting capacity that the system enlarges as needed.
    layout.hDWP = (nFlag == reposQuery) ? NULL : ::BeginDeferWindowPos(8);

    HWND hWndLeftOver = NULL;
    for (HWND hWndChild = ::GetTopWindow(m_hWnd); hWndChild;
         hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
        UINT nIDC = static_cast<UINT>(::GetDlgCtrlID(hWndChild));
        // Tested before the range, so the left-over window is not treated as a bar even when its
        // ID lies between nIDFirst and nIDLast. Bars are served in Z order, which decides who
        // takes space first.
        if (nIDC == nIDLeftOver)
            hWndLeftOver = hWndChild;
        else if (nIDC >= nIDFirst && nIDC <= nIDLast && CWnd::FromHandlePermanent(hWndChild))
            ::SendMessageA(hWndChild, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }

    // A query needs lpRectParam. With bStretch it receives the space left by the bars, otherwise
    // the total size they asked for, placed at 0,0.
    if (nFlag == reposQuery) {
        if (bStretch)
            *lpRectParam = layout.rect;
        else {
            lpRectParam->left = lpRectParam->top = 0;
            lpRectParam->right = layout.sizeTotal.cx;
            lpRectParam->bottom = layout.sizeTotal.cy;
        }
        return;
    }
    if (nIDLeftOver != 0 && hWndLeftOver) {
        // Here lpRectParam holds four insets, not a position: 2,2,2,2 turns 0,0,400,300 into
        // 2,2,398,298.
        if (nFlag == reposExtra && lpRectParam) {
            layout.rect.left += lpRectParam->left;
            layout.rect.top += lpRectParam->top;
            layout.rect.right -= lpRectParam->right;
            layout.rect.bottom -= lpRectParam->bottom;
        }
        // The rest, as a client rectangle, with the left-over window's own border around it.
        CRect rect(layout.rect);
        CWnd* pLeftOver = CWnd::FromHandle(hWndLeftOver);
        pLeftOver->CalcWindowRect(&rect);
        if (layout.hDWP)
            layout.hDWP = ::DeferWindowPos(layout.hDWP, hWndLeftOver, NULL, rect.left, rect.top,
                                           rect.Width(), rect.Height(),
                                           SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // The handle is NULL when deferring could not start or a step failed. Otherwise all the moves
    // take effect together in this one call.
    if (layout.hDWP)
        ::EndDeferWindowPos(layout.hDWP);
}
