// CScrollView: a drawing of a known size, scrolled with the window's scroll bars. Positions kept by
// the bars are device units; logical units follow the mapping mode.
#include <climits>

#include "FrameInternal.h"

// Scrolls a drawing larger than its window and keeps the bars in step with both sizes.
// SetScrollSizes stores the drawing's size in logical and device units, and UpdateBars works out
// from it and the client area which bars are needed and how far they reach. Bar messages and the
// wheel end in OnScrollBy, which limits the move, shifts the window's contents and sets the bars.
// The bars themselves hold the scroll position, and OnPrepareDC turns it into the viewport origin
// for drawing. In MM_SCALETOFIT mode there is no scrolling: the drawing is stretched to the client
// area.
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

namespace {

// Logical to device sizes for a mapping mode, on the screen.
CSize ToDevice(int nMapMode, SIZE size) {
    // MM_TEXT units are already pixels. Zero means no mode has been set, and MM_SCALETOFIT is
    // negative; GDI could convert neither.
    if (nMapMode == MM_TEXT || nMapMode <= 0)
        return size;
    HDC hDC = ::GetDC(NULL);
    ::SetMapMode(hDC, nMapMode);
    POINT pt = {size.cx, size.cy};
    ::LPtoDP(hDC, &pt, 1);
    ::ReleaseDC(NULL, hDC);
    // In the metric modes y grows upwards, so a positive height comes out negative; a size needs
    // it positive. If 100 units make 96 pixels, {200, 300} converts to (192, -288) and is returned
    // as 192 by 288.
    return CSize(pt.x, pt.y < 0 ? -pt.y : pt.y);
}

CPoint ToLogical(int nMapMode, POINT point) {
    if (nMapMode == MM_TEXT || nMapMode <= 0)
        return point;
    HDC hDC = ::GetDC(NULL);
    ::SetMapMode(hDC, nMapMode);
    ::DPtoLP(hDC, &point, 1);
    ::ReleaseDC(NULL, hDC);
    return point;
}

// Unlike ToDevice this keeps the sign of y, and ScrollToPosition deals with it.
CPoint ToDevicePoint(int nMapMode, POINT point) {
    if (nMapMode == MM_TEXT || nMapMode <= 0)
        return point;
    HDC hDC = ::GetDC(NULL);
    ::SetMapMode(hDC, nMapMode);
    ::LPtoDP(hDC, &point, 1);
    ::ReleaseDC(NULL, hDC);
    return point;
}

}  // namespace

CScrollView::CScrollView()
    : m_nMapMode(0),
      m_totalLog(0, 0),
      m_totalDev(0, 0),
      m_pageDev(0, 0),
      m_lineDev(0, 0),
      m_bCenter(FALSE),
      m_bInsideUpdate(FALSE) {}

CScrollView::~CScrollView() = default;

// May be called before the window exists: the sizes are then only stored, and OnSize brings the
// bars up to date later. A page or line size of 0 asks for the default.
void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage,
                                 const SIZE& sizeLine) {
    int nOldMapMode = m_nMapMode;
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_totalDev = ToDevice(nMapMode, sizeTotal);
    m_pageDev = ToDevice(nMapMode, sizePage);
    m_lineDev = ToDevice(nMapMode, sizeLine);
    if (m_totalDev.cx < 0)
        m_totalDev.cx = 0;
    if (m_totalDev.cy < 0)
        m_totalDev.cy = 0;
    // Defaults: a page is a tenth of the drawing, a line a tenth of a page.
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    // The line default builds on the page default, so the page must be settled first. A 800 by
    // 1000 pixel drawing with no sizes given gets pages of 80 by 100 and lines of 8 by 10.
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    if (m_hWnd) {
        UpdateBars();
        if (nOldMapMode != m_nMapMode)
            Invalidate(TRUE);
    }
}

// OnSize calls this again with the same logical size whenever the window changes, which keeps
// m_totalDev equal to the client area.
void CScrollView::SetScaleToFitSize(SIZE sizeTotal) {
    m_nMapMode = MM_SCALETOFIT;
    m_totalLog = sizeTotal;
    if (m_hWnd) {
        CRect rect;
        GetClientRect(&rect);
        // Set before the bars are hidden: hiding one can enlarge the client area and come back
        // here through OnSize, and that newer size must not be overwritten.
        m_totalDev = rect.Size();
        // No bars: everything shows.
        EnableScrollBarCtrl(SB_HORZ, FALSE);
        EnableScrollBarCtrl(SB_VERT, FALSE);
        Invalidate(TRUE);
    }
}

// The position in pixels, as the bars hold it. For a centered drawing that is smaller than the
// window it is negative: 300 pixels in a 500 pixel window give -100, which OnPrepareDC turns into
// an origin of 100.
CPoint CScrollView::GetDeviceScrollPosition() const {
    CPoint pt(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
    if (m_bCenter) {
        // A drawing smaller than the window sits in the middle.
        CRect rect;
        GetClientRect(&rect);
        if (m_totalDev.cx < rect.Width())
            pt.x = -((rect.Width() - m_totalDev.cx) / 2);
        if (m_totalDev.cy < rect.Height())
            pt.y = -((rect.Height() - m_totalDev.cy) / 2);
    }
    return pt;
}

// In the metric modes y comes back zero or negative once scrolled down, since logical y grows
// upwards.
CPoint CScrollView::GetScrollPosition() const {
    if (m_nMapMode == MM_SCALETOFIT)
        return CPoint(0, 0);
    return ToLogical(m_nMapMode, GetDeviceScrollPosition());
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage,
                                       SIZE& sizeLine) const {
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

void CScrollView::ScrollToPosition(POINT pt) {
    // Either sign of a metric y leads to the same place: if 100 units make 96 pixels, -100
    // converts to 96 directly, and 100 converts to -96 and is turned round below.
    CPoint ptDev = ToDevicePoint(m_nMapMode, pt);
    if (ptDev.y < 0 && m_nMapMode != MM_TEXT)
        ptDev.y = -ptDev.y;  // y grows upwards in the metric modes
    int xMax = GetScrollLimit(SB_HORZ);
    int yMax = GetScrollLimit(SB_VERT);
    ptDev.x = ptDev.x < 0 ? 0 : (ptDev.x > xMax ? xMax : ptDev.x);
    ptDev.y = ptDev.y < 0 ? 0 : (ptDev.y > yMax ? yMax : ptDev.y);
    ScrollToDevicePosition(ptDev);
}

// Takes pixels. The contents move against the scroll: going from 100 to 140 shifts them by -40.
void CScrollView::ScrollToDevicePosition(POINT ptDev) {
    int xOrig = GetScrollPos(SB_HORZ);
    SetScrollPos(SB_HORZ, ptDev.x);
    int yOrig = GetScrollPos(SB_VERT);
    SetScrollPos(SB_VERT, ptDev.y);
    // The bars may have refused a position (no range): scroll only by what they took.
    int dx = xOrig - GetScrollPos(SB_HORZ);
    int dy = yOrig - GetScrollPos(SB_VERT);
    if (dx || dy)
        ScrollWindow(dx, dy);
}

// Paints the client area right of and below the drawing. The rectangles are in client pixels, so
// pDC needs a pixel mapping with its origin at the client corner.
void CScrollView::FillOutsideRect(CDC* pDC, CBrush* pBrush) {
    CRect rect;
    GetClientRect(&rect);
    rect.left = m_totalDev.cx;
    if (!rect.IsRectEmpty())
        pDC->FillRect(&rect, pBrush);
    // The lower strip is only as wide as the drawing, because the right strip already covers the
    // corner. A 300 by 200 drawing in a 500 by 400 client area gives (300, 0)-(500, 400) and (0,
    // 200)-(300, 400).
    rect.left = 0;
    rect.right = m_totalDev.cx;
    rect.top = m_totalDev.cy;
    if (!rect.IsRectEmpty())
        pDC->FillRect(&rect, pBrush);
}

void CScrollView::ResizeParentToFit(BOOL bShrinkOnly) {
    CFrameWnd* pFrame = GetParentFrame();
    if (!pFrame)
        return;
    // The client area the view would have without scroll bars: its window less its borders.
    CRect rectWindow;
    GetWindowRect(&rectWindow);
    CRect rectBorder(0, 0, 0, 0);
    // Growing an empty rectangle to its window rectangle leaves just the thickness of the borders.
    CalcWindowRect(&rectBorder, adjustOutside);
    CRect rectClient(0, 0, rectWindow.Width() - rectBorder.Width(),
                     rectWindow.Height() - rectBorder.Height());

    CRect rectView(0, 0, m_totalDev.cx, m_totalDev.cy);
    // With a client width of 400, a drawing 300 wide narrows the frame by 100 either way. One 600
    // wide widens it by 200, or leaves it alone when only shrinking is allowed.
    if (bShrinkOnly) {
        if (rectClient.right <= m_totalDev.cx)
            rectView.right = rectClient.right;
        if (rectClient.bottom <= m_totalDev.cy)
            rectView.bottom = rectClient.bottom;
    }
    CRect rectFrame;
    pFrame->GetWindowRect(&rectFrame);
    CSize size = rectFrame.Size();
    size.cx += rectView.right - rectClient.right;
    size.cy += rectView.bottom - rectClient.bottom;
    pFrame->SetWindowPos(NULL, 0, 0, size.cx, size.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ptCenter is in device units of the drawing. With a client width of 400, x = 500 asks for
// position 300, which is then held between 0 and the bar's limit; a direction without a bar stays
// at 0.
void CScrollView::CenterOnPoint(CPoint ptCenter) {
    CRect rect;
    GetClientRect(&rect);
    int xDesired = ptCenter.x - rect.Width() / 2;
    int yDesired = ptCenter.y - rect.Height() / 2;
    DWORD dwStyle = GetStyle();
    if (!(dwStyle & WS_HSCROLL) || xDesired < 0)
        xDesired = 0;
    else if (xDesired > GetScrollLimit(SB_HORZ))
        xDesired = GetScrollLimit(SB_HORZ);
    if (!(dwStyle & WS_VSCROLL) || yDesired < 0)
        yDesired = 0;
    else if (yDesired > GetScrollLimit(SB_VERT))
        yDesired = GetScrollLimit(SB_VERT);
    ScrollToDevicePosition(CPoint(xDesired, yDesired));
}

void CScrollView::CheckScrollBars(BOOL& bHasHorzBar, BOOL& bHasVertBar) const {
    DWORD dwStyle = GetStyle();
    bHasHorzBar = (dwStyle & WS_HSCROLL) != 0;
    bHasVertBar = (dwStyle & WS_VSCROLL) != 0;
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    if (m_nMapMode == MM_SCALETOFIT) {
        // The mode comes first, since GDI ignores extents set in the fixed modes. A logical 1000
        // by 1000 in a 500 by 250 window is then halved across and quartered down.
        pDC->SetMapMode(MM_ANISOTROPIC);
        pDC->SetWindowExt(m_totalLog);
        pDC->SetViewportExt(m_totalDev);
    } else if (m_nMapMode > 0) {
        pDC->SetMapMode(m_nMapMode);
    }
    // The drawing moves the other way of the scroll (not when printing).
    CPoint ptVpOrg(0, 0);
    if (!pDC->IsPrinting()) {
        ptVpOrg = -GetDeviceScrollPosition();
        if (m_bCenter) {
            CRect rect;
            GetClientRect(&rect);
            if (m_totalDev.cx < rect.Width())
                ptVpOrg.x = (rect.Width() - m_totalDev.cx) / 2;
            if (m_totalDev.cy < rect.Height())
                ptVpOrg.y = (rect.Height() - m_totalDev.cy) / 2;
        }
    }
    pDC->SetViewportOrg(ptVpOrg);
    // The base class decides whether a print job goes on.
    CView::OnPrepareDC(pDC, pInfo);
}

// ---- the bars -----------------------------------------------------------------------------------

void CScrollView::GetScrollBarSizes(CSize& sizeSb) {
    // A separate scroll bar control takes no room from the client area, so its thickness counts as
    // 0.
    sizeSb.cx = sizeSb.cy = 0;
    if (!GetScrollBarCtrl(SB_VERT))
        sizeSb.cx = ::GetSystemMetrics(SM_CXVSCROLL);
    if (!GetScrollBarCtrl(SB_HORZ))
        sizeSb.cy = ::GetSystemMetrics(SM_CYHSCROLL);
}

// Gives the client size as if no bars showed, so the result does not depend on the bars' present
// state. A client width of 383 beside a visible 17 pixel bar counts as 400. Returns FALSE when the
// window is too small to hold the bars.
BOOL CScrollView::GetTrueClientSize(CSize& size, CSize& sizeSb) {
    CRect rect;
    GetClientRect(&rect);
    size.cx = rect.right;
    size.cy = rect.bottom;
    DWORD dwStyle = GetStyle();
    GetScrollBarSizes(sizeSb);
    // The client area as it would be without the bars that show now.
    if (sizeSb.cx && (dwStyle & WS_VSCROLL))
        size.cx += sizeSb.cx;
    if (sizeSb.cy && (dwStyle & WS_HSCROLL))
        size.cy += sizeSb.cy;
    return size.cx > sizeSb.cx && size.cy > sizeSb.cy;
}

// needSb returns yes or no for each direction, not pixels. sizeRange is how far the drawing
// exceeds the client area, and ptMove is the present position brought within that range.
void CScrollView::GetScrollBarState(CSize sizeClient, CSize& needSb, CSize& sizeRange,
                                    CPoint& ptMove, BOOL bInsideClient) {
    CSize sizeSb;
    GetScrollBarSizes(sizeSb);
    sizeRange = m_totalDev - sizeClient;  // > 0: scrolling is needed
    ptMove = GetDeviceScrollPosition();
    BOOL bNeedH = sizeRange.cx > 0;
    if (!bNeedH)
        ptMove.x = 0;
    else if (bInsideClient)
        sizeRange.cy += sizeSb.cy;  // the horizontal bar takes room
    BOOL bNeedV = sizeRange.cy > 0;
    if (!bNeedV)
        ptMove.y = 0;
    else if (bInsideClient)
        sizeRange.cx += sizeSb.cx;
    // With 17 pixel bars, a 390 by 600 drawing in a 400 by 400 area first gives a range of (-10,
    // 200). The vertical bar raises the width's range to 7, so the horizontal bar is needed too
    // and the height's range becomes 217.
    if (bNeedV && !bNeedH && sizeRange.cx > 0) {
        // The vertical bar made the horizontal one necessary.
        bNeedH = TRUE;
        sizeRange.cy += sizeSb.cy;
    }
    if (sizeRange.cx > 0 && ptMove.x >= sizeRange.cx)
        ptMove.x = sizeRange.cx;
    if (sizeRange.cy > 0 && ptMove.y >= sizeRange.cy)
        ptMove.y = sizeRange.cy;
    needSb.cx = bNeedH;
    needSb.cy = bNeedV;
}

void CScrollView::UpdateBars() {
    // Showing or hiding a bar resizes the client area and calls OnSize, which comes back here; the
    // flag stops that recursion. Each way out below must clear it, or the bars would never be
    // updated again.
    if (m_bInsideUpdate || m_nMapMode == MM_SCALETOFIT)
        return;
    m_bInsideUpdate = TRUE;
    CSize sizeClient, sizeSb;
    if (!GetTrueClientSize(sizeClient, sizeSb)) {
        // No room for bars (a window of no size).
        CRect rect;
        GetClientRect(&rect);
        // A window with some area but too little for bars loses them; one with no area is left as
        // it is.
        if (rect.right > 0 && rect.bottom > 0) {
            EnableScrollBarCtrl(SB_HORZ, FALSE);
            EnableScrollBarCtrl(SB_VERT, FALSE);
        }
        m_bInsideUpdate = FALSE;
        return;
    }
    CSize sizeRange;
    CPoint ptMove;
    CSize needSb;
    GetScrollBarState(sizeClient, needSb, sizeRange, ptMove, TRUE);
    // Each bar takes its thickness from the other direction: the horizontal one costs height, the
    // vertical one width.
    if (needSb.cx)
        sizeClient.cy -= sizeSb.cy;
    if (needSb.cy)
        sizeClient.cx -= sizeSb.cx;

    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE | SIF_RANGE;
    info.nMin = 0;
    EnableScrollBarCtrl(SB_HORZ, needSb.cx);
    if (needSb.cx) {
        // The largest position a bar allows is nMax - nPage + 1, that is the drawing's size less
        // the visible size. For a width of 390 with 383 visible that is 7, the same as
        // sizeRange.cx, which serves as the plain range if SetScrollInfo fails.
        info.nPage = static_cast<UINT>(sizeClient.cx);
        info.nMax = m_totalDev.cx - 1;
        if (!SetScrollInfo(SB_HORZ, &info, TRUE))
            SetScrollRange(SB_HORZ, 0, sizeRange.cx, TRUE);
    }
    EnableScrollBarCtrl(SB_VERT, needSb.cy);
    if (needSb.cy) {
        info.nPage = static_cast<UINT>(sizeClient.cy);
        info.nMax = m_totalDev.cy - 1;
        if (!SetScrollInfo(SB_VERT, &info, TRUE))
            SetScrollRange(SB_VERT, 0, sizeRange.cy, TRUE);
    }
    // Scrolled too far for the new size: back to the limit.
    ScrollToDevicePosition(ptMove);
    m_bInsideUpdate = FALSE;
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    if (m_nMapMode == MM_SCALETOFIT)
        SetScaleToFitSize(m_totalLog);
    else
        UpdateBars();
}

// The low byte of nScrollCode is the horizontal action and the high byte the vertical one; a value
// outside the cases leaves that direction alone. The new position may lie outside the range here,
// as OnScrollBy limits it.
BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll) {
    int x = GetScrollPos(SB_HORZ);
    int xOrig = x;
    switch (LOBYTE(nScrollCode)) {
    case SB_TOP: x = 0; break;
    case SB_BOTTOM: x = INT_MAX; break;
    case SB_LINEUP: x -= m_lineDev.cx; break;
    case SB_LINEDOWN: x += m_lineDev.cx; break;
    case SB_PAGEUP: x -= m_pageDev.cx; break;
    case SB_PAGEDOWN: x += m_pageDev.cx; break;
    case SB_THUMBTRACK: x = static_cast<int>(nPos); break;
    default: break;
    }
    int y = GetScrollPos(SB_VERT);
    int yOrig = y;
    switch (HIBYTE(nScrollCode)) {
    case SB_TOP: y = 0; break;
    case SB_BOTTOM: y = INT_MAX; break;
    case SB_LINEUP: y -= m_lineDev.cy; break;
    case SB_LINEDOWN: y += m_lineDev.cy; break;
    case SB_PAGEUP: y -= m_pageDev.cy; break;
    case SB_PAGEDOWN: y += m_pageDev.cy; break;
    case SB_THUMBTRACK: y = static_cast<int>(nPos); break;
    default: break;
    }
    // INT_MAX - xOrig must not overflow the size below.
    long long dx = static_cast<long long>(x) - xOrig;
    long long dy = static_cast<long long>(y) - yOrig;
    // OnScrollBy adds the distance to the position again. For SB_BOTTOM from 100, the capped
    // 1073741823 plus 100 still fits an int, and the limit then cuts it to the end of the drawing.
    if (dx > INT_MAX / 2)
        dx = INT_MAX / 2;
    if (dy > INT_MAX / 2)
        dy = INT_MAX / 2;
    BOOL bResult = OnScrollBy(CSize(static_cast<int>(dx), static_cast<int>(dy)), bDoScroll);
    if (bResult && bDoScroll)
        UpdateWindow();
    return bResult;
}

// Returns whether the position would change. With bDoScroll FALSE it only answers that and moves
// nothing.
BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
    DWORD dwStyle = GetStyle();
    // No bar, no scrolling that way.
    CScrollBar* pBar = GetScrollBarCtrl(SB_VERT);
    // A scroll bar control must be enabled; without one, the window's own style decides.
    if ((pBar && !::IsWindowEnabled(pBar->GetSafeHwnd())) || (!pBar && !(dwStyle & WS_VSCROLL)))
        sizeScroll.cy = 0;
    pBar = GetScrollBarCtrl(SB_HORZ);
    if ((pBar && !::IsWindowEnabled(pBar->GetSafeHwnd())) || (!pBar && !(dwStyle & WS_HSCROLL)))
        sizeScroll.cx = 0;
    int xOrig = GetScrollPos(SB_HORZ);
    int x = xOrig + sizeScroll.cx;
    int xMax = GetScrollLimit(SB_HORZ);
    x = x < 0 ? 0 : (x > xMax ? xMax : x);
    int yOrig = GetScrollPos(SB_VERT);
    int y = yOrig + sizeScroll.cy;
    int yMax = GetScrollLimit(SB_VERT);
    y = y < 0 ? 0 : (y > yMax ? yMax : y);
    // Already at the limit in both directions, or no bar to scroll with.
    if (x == xOrig && y == yOrig)
        return FALSE;
    if (bDoScroll) {
        // Uses the distance left after limiting: at 180 with a limit of 200, a request for 30
        // moves the contents by 20.
        ScrollWindow(-(x - xOrig), -(y - yOrig));
        if (x != xOrig)
            SetScrollPos(SB_HORZ, x);
        if (y != yOrig)
            SetScrollPos(SB_VERT, y);
    }
    return TRUE;
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (pScrollBar && pScrollBar->SendChildNotifyLastMsg())
        return;  // the bar control handled it
    // For the window's own bar pScrollBar is NULL, and so is GetScrollBarCtrl when there is no bar
    // control, so the two agree.
    if (pScrollBar != GetScrollBarCtrl(SB_HORZ))
        return;  // another control's bar
    // The filler is 0xFF because 0 is SB_LINEUP and would scroll the other direction as well.
    OnScroll(MAKEWORD(nSBCode, 0xFF), nPos);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (pScrollBar && pScrollBar->SendChildNotifyLastMsg())
        return;
    if (pScrollBar != GetScrollBarCtrl(SB_VERT))
        return;
    OnScroll(MAKEWORD(0xFF, nSBCode), nPos);
}

BOOL CScrollView::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    // Three lines a notch, vertically when there is a vertical bar, else horizontally.
    DWORD dwStyle = GetStyle();
    // A delta below one notch gives 0 and goes to the base class, as does the wheel with Shift or
    // Ctrl held.
    int nNotches = zDelta / WHEEL_DELTA;
    if (nNotches == 0 || (nFlags & (MK_SHIFT | MK_CONTROL)))
        return CView::OnMouseWheel(nFlags, zDelta, pt);
    BOOL bResult;
    // Turning the wheel towards the user gives a negative delta and scrolls down: -240 is -2
    // notches, so 6 lines, or 60 pixels with lines of 10.
    if (dwStyle & WS_VSCROLL)
        bResult = OnScrollBy(CSize(0, -nNotches * 3 * m_lineDev.cy), TRUE);
    else if (dwStyle & WS_HSCROLL)
        bResult = OnScrollBy(CSize(-nNotches * 3 * m_lineDev.cx, 0), TRUE);
    else
        bResult = FALSE;
    if (bResult)
        UpdateWindow();
    return bResult;
}
