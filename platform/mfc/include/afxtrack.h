// The rectangle tracker: a rectangle drawn with handles that the mouse moves and resizes, and the
// rubber band. Track and TrackRubberBand run a modal loop with the mouse captured, until the left
// button goes up (accept), Escape or the right button (cancel), or the capture is lost. A loop that
// runs out of input while nothing can answer it any more (no display, nothing from the modal idle
// hook) follows the dialog layer's unanswered policy: the button is let go where the mouse is
// (the default), or Escape.
#pragma once
#include "afxwnd.h"

class CRectTracker {
public:
    CRectTracker();
    CRectTracker(LPCRECT lpSrcRect, UINT nStyle);
    virtual ~CRectTracker();

    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    UINT m_nStyle;
    CRect m_rect;       // the tracked rectangle (not normalised while tracking with inversion)
    CSize m_sizeMin;    // the smallest width and height a resize leaves
    int m_nHandleSize;  // the side of a resize handle

    // Draws the rectangle in its style with its handles.
    void Draw(CDC* pDC) const;
    // The rectangle with its border and outside handles.
    void GetTrueRect(LPRECT lpTrueRect) const;
    // For WM_SETCURSOR: the cursor of the handle under the mouse; FALSE when none.
    BOOL SetCursor(CWnd* pWnd, UINT nHitTest) const;
    // Moves or resizes by the handle under point (client coordinates of pWnd); TRUE when the
    // rectangle changed.
    BOOL Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert = FALSE, CWnd* pWndClipTo = NULL);
    // A new rectangle from point to where the mouse is released (m_rect, not normalised when
    // bAllowInvert); TRUE when the mouse moved it away from the point.
    BOOL TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert = TRUE);
    int HitTest(CPoint point) const;
    // The handle as seen on the normalised rectangle.
    int NormalizeHit(int nHandle) const;

    // Overridables: the feedback frame while tracking (an inverted frame by default), the
    // rectangle's adjustment to the mouse (minimum size by default), and the change notification.
    virtual void DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd);
    virtual void AdjustRect(int nHandle, LPRECT lpRect);
    virtual void OnChangedRect(const CRect& rectOld);
    virtual UINT GetHandleMask() const;

protected:
    BOOL m_bAllowInvert;
    CRect m_rectLast;
    CSize m_sizeLast;
    BOOL m_bErase;
    BOOL m_bFinalErase;

    virtual int GetHandleSize(LPCRECT lpRect = NULL) const;
    BOOL TrackHandle(int nHandle, CWnd* pWnd, CPoint point, CWnd* pWndClipTo);
    void Construct();
    void GetHandleRect(int nHandle, CRect* pHandleRect) const;
    void GetModifyPointers(int nHandle, LONG** ppx, LONG** ppy, int* px, int* py);
    int HitTestHandles(CPoint point) const;
};
