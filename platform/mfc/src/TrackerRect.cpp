// The rectangle tracker: hit testing of its handles, drawing, and the capture loop that moves
// and resizes the rectangle.
#include <cstdlib>

#include "WndInternal.h"
#include "plat/User.h"

namespace {

// Where each handle sits: which coordinates of the rectangle it moves (NULL: none, the handle is
// centred on that axis), and which handle it becomes when the rectangle is mirrored on each axis.
struct HandleInfo {
    LONG RECT::*x;  // nullptr: a middle handle along x
    LONG RECT::*y;
    // A handle centred on an axis becomes itself when mirrored on that axis.
    int nInvertX, nInvertY;
};

// The order must match the hit codes, because a code from 0 to 7 is used directly as an index here
// and as a bit number in the handle mask: four corners clockwise from the top left, then top,
// right, bottom and left.
const HandleInfo g_handles[8] = {
    {&RECT::left, &RECT::top, CRectTracker::hitTopRight, CRectTracker::hitBottomLeft},
    {&RECT::right, &RECT::top, CRectTracker::hitTopLeft, CRectTracker::hitBottomRight},
    {&RECT::right, &RECT::bottom, CRectTracker::hitBottomLeft, CRectTracker::hitTopRight},
    {&RECT::left, &RECT::bottom, CRectTracker::hitBottomRight, CRectTracker::hitTopLeft},
    {nullptr, &RECT::top, CRectTracker::hitTop, CRectTracker::hitBottom},
    {&RECT::right, nullptr, CRectTracker::hitLeft, CRectTracker::hitRight},
    {nullptr, &RECT::bottom, CRectTracker::hitBottom, CRectTracker::hitTop},
    {&RECT::left, nullptr, CRectTracker::hitRight, CRectTracker::hitLeft},
};

// The opposite side of a moving coordinate, and the direction that keeps the size positive.
LONG RECT::*Across(LONG RECT::*p, int* pSign) {
    if (p == &RECT::left) {
        *pSign = 1;
        return &RECT::right;
    }
    if (p == &RECT::right) {
        *pSign = -1;
        return &RECT::left;
    }
    if (p == &RECT::top) {
        *pSign = 1;
        return &RECT::bottom;
    }
    *pSign = -1;
    return &RECT::top;
}

CBrush* HatchBrush() {
    // Made on first use and then shared by all trackers, so callers must not delete it. DottedPen
    // follows the same scheme.
    static CBrush* s_pBrush = [] {
        // One WORD per row, because CreateBitmap expects scan lines aligned to 16 bits.
        WORD bits[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
        auto* pBrush = new CBrush;
        if (HBITMAP hBitmap = ::CreateBitmap(8, 8, 1, 1, bits)) {
            // The pattern brush keeps its own copy of the bits, so the bitmap can be deleted right
            // after.
            pBrush->Attach(::CreatePatternBrush(hBitmap));
            ::DeleteObject(hBitmap);
        }
        return pBrush;
    }();
    return s_pBrush;
}

CPen* DottedPen() {
    static CPen* s_pPen = new CPen(PS_DOT, 0, RGB(0, 0, 0));
    return s_pPen;
}

}  // namespace

// ---- construction -------------------------------------------------------------------------------

CRectTracker::CRectTracker() { Construct(); }

CRectTracker::CRectTracker(LPCRECT lpSrcRect, UINT nStyle) {
    // Must come before the style is stored, because Construct resets m_nStyle to 0.
    Construct();
    m_rect.CopyRect(lpSrcRect);
    m_nStyle = nStyle;
}

CRectTracker::~CRectTracker() = default;

void CRectTracker::Construct() {
    m_nStyle = 0;
    m_nHandleSize = 4;
    // Leaves room for two handles side by side, 8 by 8 with the default size. It is computed once,
    // so a later change of m_nHandleSize does not move the minimum.
    m_sizeMin.cy = m_sizeMin.cx = m_nHandleSize * 2;
    m_rectLast.SetRectEmpty();
    m_sizeLast.cx = m_sizeLast.cy = 0;
    m_bErase = FALSE;
    m_bFinalErase = FALSE;
    m_bAllowInvert = FALSE;
}

// ---- geometry -----------------------------------------------------------------------------------

int CRectTracker::GetHandleSize(LPCRECT lpRect) const {
    if (!lpRect)
        lpRect = &m_rect;
    int size = m_nHandleSize;
    if (!(m_nStyle & resizeOutside)) {
        // Inside handles shrink with a small rectangle.
        int sizeMax = std::min(std::abs(lpRect->right - lpRect->left),
                               std::abs(lpRect->bottom - lpRect->top));
        // Keeps opposite corner handles from overlapping: for a rectangle 6 wide and 20 high, 4 *
        // 2 exceeds 6, so the handles become 3.
        if (size * 2 > sizeMax)
            size = sizeMax / 2;
    }
    return size;
}

// Gives the normalized rectangle including everything drawn around it. With a handle size of 4,
// resizeOutside and solidLine together it grows by 3 + 1 = 4 on each side.
void CRectTracker::GetTrueRect(LPRECT lpTrueRect) const {
    CRect rect = m_rect;
    rect.NormalizeRect();
    int nInflateBy = 0;
    if (m_nStyle & (resizeOutside | hatchedBorder))
        nInflateBy += GetHandleSize() - 1;
    if (m_nStyle & (solidLine | dottedLine))
        ++nInflateBy;
    rect.InflateRect(nInflateBy, nInflateBy);
    *lpTrueRect = rect;
}

UINT CRectTracker::GetHandleMask() const {
    // Corners always; the side handles only where there is room for them.
    UINT mask = 0x0F;
    // With handles of 4 a side must be at least 17 long: 17 - 12 = 5 passes, 16 - 12 = 4 does not.
    // Bits 4 and 6 (0x50) are the top and bottom handles, which need width; bits 5 and 7 (0xA0)
    // are right and left, which need height.
    int size = m_nHandleSize * 3;
    if (std::abs(m_rect.Width()) - size > 4)
        mask |= 0x50;
    if (std::abs(m_rect.Height()) - size > 4)
        mask |= 0xA0;
    return mask;
}

// Translates a handle's code into the place where it is seen. If left is 100 and right is 40, the
// handle that moves left and top appears at the top right, so hitTopLeft becomes hitTopRight.
int CRectTracker::NormalizeHit(int nHandle) const {
    // These two codes are not indexes into g_handles and have to leave before the lookups.
    if (nHandle == hitMiddle || nHandle == hitNothing)
        return nHandle;
    if (m_rect.Width() < 0)
        nHandle = g_handles[nHandle].nInvertX;
    if (m_rect.Height() < 0)
        nHandle = g_handles[nHandle].nInvertY;
    return nHandle;
}

// Accepts only the codes 0 to 7, since the code indexes g_handles. The position follows the
// mirrored code, so the handle of a mirrored rectangle is placed where its coordinates really lie.
void CRectTracker::GetHandleRect(int nHandle, CRect* pHandleRect) const {
    CRect rectT = m_rect;
    rectT.NormalizeRect();
    if (m_nStyle & (solidLine | dottedLine))
        rectT.InflateRect(1, 1);
    nHandle = NormalizeHit(nHandle);
    int size = GetHandleSize();
    if (m_nStyle & resizeOutside)
        rectT.InflateRect(size - 1, size - 1);
    // Corner handles sit inside their corner; side handles in the middle of their side.
    const HandleInfo& info = g_handles[nHandle];
    int x, y;
    if (!info.x)
        x = rectT.left + (rectT.Width() - size) / 2;
    else
        x = info.x == &RECT::left ? rectT.left : rectT.right - size;
    if (!info.y)
        y = rectT.top + (rectT.Height() - size) / 2;
    else
        y = info.y == &RECT::top ? rectT.top : rectT.bottom - size;
    pHandleRect->SetRect(x, y, x + size, y + size);
}

int CRectTracker::HitTestHandles(CPoint point) const {
    CRect rect;
    GetTrueRect(&rect);
    if (!rect.PtInRect(point))
        return hitNothing;
    UINT mask = GetHandleMask();
    // Corners have the lowest codes, so they win where handles overlap. The returned code is not
    // normalized: it names the coordinates of m_rect to move, which is what TrackHandle needs.
    for (int i = 0; i < 8; ++i) {
        if (mask & (1u << i)) {
            GetHandleRect(i, &rect);
            if (rect.PtInRect(point))
                return i;
        }
    }
    // Between handles outside the object (without a hatched border) is no hit.
    if (!(m_nStyle & hatchedBorder)) {
        CRect rectObj = m_rect;
        rectObj.NormalizeRect();
        if (m_nStyle & (dottedLine | solidLine))
            rectObj.InflateRect(1, 1);
        if (!rectObj.PtInRect(point))
            return hitNothing;
    }
    return hitMiddle;
}

int CRectTracker::HitTest(CPoint point) const {
    CRect rectTrue;
    GetTrueRect(&rectTrue);
    if (!rectTrue.PtInRect(point))
        return hitNothing;
    // Without a resize style there are no handles to hit, so the whole area counts as the middle.
    if (m_nStyle & (resizeInside | resizeOutside))
        return HitTestHandles(point);
    return hitMiddle;
}

BOOL CRectTracker::SetCursor(CWnd* pWnd, UINT nHitTest) const {
    // Outside the client area the answer is FALSE, which leaves the cursor to the caller.
    if (nHitTest != HTCLIENT)
        return FALSE;
    CPoint point;
    ::GetCursorPos(&point);
    pWnd->ScreenToClient(&point);
    int nHandle = HitTestHandles(point);
    if (nHandle < 0)
        return FALSE;
    // The arrow must match the handle's visible position, which differs from its code when the
    // rectangle is mirrored.
    nHandle = NormalizeHit(nHandle);
    LPCSTR cursor;
    switch (nHandle) {
    case hitTopLeft:
    case hitBottomRight:
        cursor = IDC_SIZENWSE;
        break;
    case hitTopRight:
    case hitBottomLeft:
        cursor = IDC_SIZENESW;
        break;
    case hitTop:
    case hitBottom:
        cursor = IDC_SIZENS;
        break;
    case hitLeft:
    case hitRight:
        cursor = IDC_SIZEWE;
        break;
    default:
        cursor = IDC_SIZEALL;
        break;
    }
    ::SetCursor(::LoadCursorA(NULL, cursor));
    return TRUE;
}

// ---- drawing ------------------------------------------------------------------------------------

void CRectTracker::Draw(CDC* pDC) const {
    // Paired with the RestoreDC(-1) at the end, which also deselects the shared pen and brush. The
    // mapping is reset because m_rect is in pixels from the window's origin.
    pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    CRect rect = m_rect;
    rect.NormalizeRect();

    if (m_nStyle & (dottedLine | solidLine)) {
        // The border lies one pixel outside the rectangle.
        if (m_nStyle & dottedLine)
            pDC->SelectObject(DottedPen());
        else
            pDC->SelectStockObject(BLACK_PEN);
        pDC->SelectStockObject(NULL_BRUSH);
        pDC->SetROP2(R2_COPYPEN);
        // The enlarged rectangle is kept for the steps below, so both kinds of hatching are
        // measured from the border line.
        rect.InflateRect(1, 1);
        pDC->Rectangle(rect.left, rect.top, rect.right, rect.bottom);
    }
    if (m_nStyle & (hatchInside | hatchedBorder))
        pDC->SetBkMode(TRANSPARENT);
    if (m_nStyle & hatchInside) {
        pDC->SelectStockObject(NULL_PEN);
        pDC->SelectObject(HatchBrush());
        pDC->Rectangle(rect.left + 1, rect.top + 1, rect.right, rect.bottom);
    }
    if (m_nStyle & hatchedBorder) {
        pDC->SelectObject(HatchBrush());
        CRect rectTrue;
        GetTrueRect(&rectTrue);
        const DWORD rop = 0x000F0001;  // the pattern's inverse where it has ink
        // Four strips fill the space between rect and the true rectangle: top and bottom run the
        // full width, left and right only the height of rect, so the corners are painted once.
        pDC->PatBlt(rectTrue.left, rectTrue.top, rectTrue.Width(), rect.top - rectTrue.top, rop);
        pDC->PatBlt(rectTrue.left, rect.bottom, rectTrue.Width(), rectTrue.bottom - rect.bottom,
                    rop);
        pDC->PatBlt(rectTrue.left, rect.top, rect.left - rectTrue.left, rect.Height(), rop);
        pDC->PatBlt(rect.right, rect.top, rectTrue.right - rect.right, rect.Height(), rop);
    }
    if (m_nStyle & (resizeInside | resizeOutside)) {
        UINT mask = GetHandleMask();
        for (int i = 0; i < 8; ++i) {
            if (mask & (1u << i)) {
                CRect handle;
                GetHandleRect(i, &handle);
                pDC->FillSolidRect(handle, RGB(0, 0, 0));
            }
        }
    }
    pDC->RestoreDC(-1);
}

// Draws or removes the drag frame. DrawDragRect takes away the frame in m_rectLast and m_sizeLast
// while drawing the new one, so both must describe what is on screen when the next call comes.
void CRectTracker::DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd) {
    CRect rect = *lpRect;
    rect.NormalizeRect();
    // In this case pDC belongs to pWndClipTo, so the coordinates pass through the screen from one
    // window to the other.
    if (pWndClipTo) {
        pWnd->ClientToScreen(&rect);
        pWndClipTo->ScreenToClient(&rect);
    }
    CSize size(0, 0);
    // On the final erase the size stays zero: the new frame has no thickness, and the call only
    // removes the previous one.
    if (!m_bFinalErase) {
        if (m_nStyle & hatchedBorder) {
            // The frame is as thick as the hatched border, but at least 1, and lies outside the
            // object.
            size.cx = size.cy = std::max(1, GetHandleSize(rect) - 1);
            rect.InflateRect(size);
        } else {
            size.cx = ::GetSystemMetrics(SM_CXBORDER);
            size.cy = ::GetSystemMetrics(SM_CYBORDER);
        }
    }
    // While erasing only the position is remembered: the next drawing takes the old frame away.
    if (m_bFinalErase || !m_bErase)
        pDC->DrawDragRect(rect, size, m_rectLast, m_sizeLast);
    m_rectLast = rect;
    m_sizeLast = size;
}

// Called during tracking with the previous rectangle as argument, when m_rect already holds the
// new one.
void CRectTracker::OnChangedRect(const CRect&) {}

void CRectTracker::AdjustRect(int nHandle, LPRECT) {
    // Moving keeps the size, so there is no minimum to enforce.
    if (nHandle == hitMiddle)
        return;
    LONG* px = nullptr;
    LONG* py = nullptr;
    GetModifyPointers(nHandle, &px, &py, nullptr, nullptr);
    // A side that comes closer than the minimum to its opposite side is held at that distance
    // (on the side it is on when inversion is allowed).
    auto enforce = [&](LONG* p, int nSize, int nMin, LONG RECT::*member) {
        // Without inversion a negative size is also below the minimum, so the side cannot cross
        // over. With left at 100, a minimum of 8 and right dragged to 97, right becomes 108; with
        // inversion allowed, it becomes 92.
        int nAbs = m_bAllowInvert ? std::abs(nSize) : nSize;
        if (!p || nAbs >= nMin)
            return;
        // A size of zero has no direction and counts as positive, which also avoids dividing by
        // zero.
        int nDir = nAbs != 0 ? nSize / nAbs : 1;
        int nSign;
        LONG RECT::*across = Across(member, &nSign);
        *p = m_rect.*across + nDir * nMin * -nSign;
    };
    if (px) {
        // The pointer shows which member of m_rect moves, and Across needs that to find the fixed
        // side.
        LONG RECT::*member = (px == &m_rect.left) ? &RECT::left : &RECT::right;
        enforce(px, m_rect.Width(), m_sizeMin.cx, member);
    }
    if (py) {
        LONG RECT::*member = (py == &m_rect.top) ? &RECT::top : &RECT::bottom;
        enforce(py, m_rect.Height(), m_sizeMin.cy, member);
    }
}

// Returns pointers into m_rect itself, so writing through them changes the rectangle. A null
// pointer means that the handle does not move on that axis. The last two arguments may be null.
void CRectTracker::GetModifyPointers(int nHandle, LONG** ppx, LONG** ppy, int* px, int* py) {
    // Moving the whole rectangle moves its top-left corner.
    if (nHandle == hitMiddle)
        nHandle = hitTopLeft;
    const HandleInfo& info = g_handles[nHandle];
    *ppx = info.x ? &(m_rect.*info.x) : nullptr;
    *ppy = info.y ? &(m_rect.*info.y) : nullptr;
    // For an axis that does not move, the middle of the rectangle stands in as the position.
    if (px)
        *px = *ppx ? **ppx : m_rect.left + std::abs(m_rect.Width()) / 2;
    if (py)
        *py = *ppy ? **ppy : m_rect.top + std::abs(m_rect.Height()) / 2;
}

// ---- tracking -----------------------------------------------------------------------------------

BOOL CRectTracker::Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert, CWnd* pWndClipTo) {
    int nHandle = HitTestHandles(point);
    if (nHandle < 0)
        return FALSE;
    m_bAllowInvert = bAllowInvert;
    return TrackHandle(nHandle, pWnd, point, pWndClipTo);
}

BOOL CRectTracker::TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert) {
    m_bAllowInvert = bAllowInvert;
    // Starts from an empty rectangle at the mouse and drags its bottom-right corner. Dragging up
    // or left gives a negative width or height if inversion is allowed.
    m_rect.SetRect(point.x, point.y, point.x, point.y);
    return TrackHandle(hitBottomRight, pWnd, point, NULL);
}

BOOL CRectTracker::TrackHandle(int nHandle, CWnd* pWnd, CPoint point, CWnd* pWndClipTo) {
    // Someone else has the mouse.
    if (::GetCapture() != NULL)
        return FALSE;
    // Needed when the whole rectangle moves: the mouse then sets only left and top, and the other
    // sides follow from the original size.
    int nWidth = m_rect.Width();
    int nHeight = m_rect.Height();
    HWND hWnd = pWnd->m_hWnd;
    pWnd->SetCapture();
    // Pending painting is done first, so that it does not later cover the drag frame.
    pWnd->UpdateWindow();
    if (pWndClipTo)
        pWndClipTo->UpdateWindow();
    CRect rectSave = m_rect;

    // The coordinates the handle moves, and the mouse's offset from them.
    LONG* px = nullptr;
    LONG* py = nullptr;
    int xDiff = 0, yDiff = 0;
    GetModifyPointers(nHandle, &px, &py, &xDiff, &yDiff);
    // Keeps the grabbed spot under the mouse: with left at 100 and a click at 102 the offset is 2,
    // so a mouse at 112 puts left at 110.
    xDiff = point.x - xDiff;
    yDiff = point.y - yDiff;

    CDC* pDrawDC = pWndClipTo ? pWndClipTo->GetDCEx(NULL, DCX_CACHE) : pWnd->GetDC();
    CRect rectOld;
    BOOL bMoved = FALSE;
    bool bCancel = false;
    for (;;) {
        MSG msg;
        if (!::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            // Out of input: a test may move the mouse now; with nobody left to move it, cancel.
            plat::user::CallModalIdleHook(plat::user::ModalKind::Tracking, hWnd);
            // The hook may have taken the capture away, which ends the tracking.
            if (::GetCapture() != hWnd)
                break;
            // Input that arrived during the hook is handled in the normal way by the next round.
            if (::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE))
                continue;
            plat::mfc::Unanswered action = plat::mfc::UnansweredAction();
            if (action == plat::mfc::Unanswered::Wait) {
                ::WaitMessage();
                continue;
            }
            // As a user would: let go of the button where the mouse is, or press Escape.
            if (action == plat::mfc::Unanswered::DefaultButton) {
                POINT pt;
                ::GetCursorPos(&pt);
                ::ScreenToClient(hWnd, &pt);
                // Built in client coordinates like a real button message, so that it runs through
                // the same case below.
                msg = MSG{hWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y), 0, pt};
            } else {
                bCancel = true;
            }
        } else if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            bCancel = true;
        } else if (::GetCapture() != hWnd) {
            ::DispatchMessageA(&msg);
            break;
        }
        if (!bCancel) {
            switch (msg.message) {
            case WM_LBUTTONUP:
            case WM_MOUSEMOVE: {
                rectOld = m_rect;
                // While the mouse is captured its coordinates can be negative: the cast to short
                // turns 0xFFFB into -5 instead of 65531.
                if (px)
                    *px = static_cast<short>(LOWORD(msg.lParam)) - xDiff;
                if (py)
                    *py = static_cast<short>(HIWORD(msg.lParam)) - yDiff;
                if (nHandle == hitMiddle) {
                    m_rect.right = m_rect.left + nWidth;
                    m_rect.bottom = m_rect.top + nHeight;
                }
                AdjustRect(nHandle, &m_rect);
                m_bFinalErase = msg.message == WM_LBUTTONUP;
                // Releasing the button counts even if nothing changed since the last move, because
                // the frame still has to be erased.
                if (!rectOld.EqualRect(&m_rect) || m_bFinalErase) {
                    // A frame is on screen only after the first move. With m_bErase set, a move
                    // just records the old position, while the release really erases.
                    if (bMoved) {
                        m_bErase = TRUE;
                        DrawTrackerRect(&rectOld, pWndClipTo, pDrawDC, pWnd);
                    }
                    OnChangedRect(rectOld);
                    if (msg.message != WM_LBUTTONUP)
                        bMoved = TRUE;
                }
                // A plain break would leave only the switch and run into the cancel code below,
                // which restores the old rectangle.
                if (m_bFinalErase)
                    goto ExitLoop;
                if (!rectOld.EqualRect(&m_rect)) {
                    m_bErase = FALSE;
                    DrawTrackerRect(&m_rect, pWndClipTo, pDrawDC, pWnd);
                }
                continue;
            }
            case WM_KEYDOWN:
                // Other keys are swallowed while tracking; messages of other kinds are dispatched,
                // so painting goes on.
                if (msg.wParam != VK_ESCAPE)
                    continue;
                bCancel = true;
                break;
            case WM_RBUTTONDOWN:
                bCancel = true;
                break;
            default:
                ::DispatchMessageA(&msg);
                continue;
            }
        }
        // Cancelled: the frame goes and the rectangle is as it was.
        if (bMoved) {
            // Both flags together make DrawTrackerRect remove the frame without drawing a new one.
            m_bErase = m_bFinalErase = TRUE;
            DrawTrackerRect(&m_rect, pWndClipTo, pDrawDC, pWnd);
        }
        m_rect = rectSave;
        break;
    }
ExitLoop:
    if (pWndClipTo)
        pWndClipTo->ReleaseDC(pDrawDC);
    else
        pWnd->ReleaseDC(pDrawDC);
    // The capture may belong to another window by now, and then it must stay there.
    if (::GetCapture() == hWnd)
        ::ReleaseCapture();
    // A click that never moved changes nothing.
    if (!bMoved)
        m_rect = rectSave;
    // Reset so that the next tracking run does not start in erase mode.
    m_bFinalErase = FALSE;
    m_bErase = FALSE;
    // Compares the result with the start, so a cancelled drag, or one that returns to where it
    // began, gives FALSE.
    return !rectSave.EqualRect(&m_rect);
}
