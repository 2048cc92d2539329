// MA_HANDLE: the selection handle of the object the user edits with the mouse (a selected layer or
// field, or the marked letters of a field): a frame and up to eight grip squares drawn in XOR, so
// that drawing it again removes it. It tells the view which grip or edge lies under the mouse and
// which cursor to show, and during a drag computes the move, scale, rotation or skew the drag
// means and shows the transformed frame as a dotted outline. It changes no node itself.
#pragma once
#include "imaging/TFORM.h"
#include "scene/MARKER.h"

class MARKER_VIEW;

class MA_HANDLE : public MARKER {
    DECLARE_DYNCREATE(MA_HANDLE)
    DECLARE_KCLASS(MA_HANDLE)
public:
    // Hit codes.
    enum {
        kHitNone = 0,
        kHitLeft = 1,
        kHitTop = 2,
        kHitBottom = 3,
        kHitRight = 4,
        kHitTopLeft = 5,
        kHitTopRight = 6,
        kHitBottomRight = 7,
        kHitBottomLeft = 8,
        kHitTopMiddle = 9,
        kHitBottomMiddle = 10,
        kHitMiddleRight = 11,
        kHitMiddleLeft = 12,
        kHitInside = 13,
    };
    // Grip order.
    enum { kTopLeft, kTopMiddle, kTopRight, kMiddleLeft, kMiddleRight, kBottomLeft, kBottomMiddle, kBottomRight };

    // Idle drag state, identity transforms.
    MA_HANDLE();
    // The handle of a node: a field that is not selected frames its marked letters.
    explicit MA_HANDLE(DNODE* node);
    // A handle of a box in object coordinates under the frame matrix, the object's transform values
    // and the node's world matrix.
    MA_HANDLE(const WRECT& box, const D4MATRIX& nodeMatrix, const XFORM_DATA& initial,
              const D4MATRIX& frameMatrix, int selected);
    ~MA_HANDLE() override;

    BOOL Place(const D4MATRIX& viewMatrix) override;
    void Draw(HDC dc, const RECT& visible) override;
    using MARKER::HitTest;
    // The hit code of a view pixel; kept in hit.
    int HitTest(POINT point);
    // The cursor resource id for hit in the current mode; 0 for the system arrow.
    int GetHandleCursor(BOOL alternate) const;
    void ResetHandles();
    // The drag from the press point to the current point; shows the outline of the result.
    void MoveTo(MARKER_VIEW* view, int x0, int y0, int x1, int y1, BOOL constrain);
    // Removes whatever of the handle is on the screen through a client context of the view.
    void DrawXor(MARKER_VIEW* view);
    // The same on a given context.
    void EraseOn(HDC dc);

    // The view the handle measures its grips and drags in (its set's view when it has one).
    MARKER_VIEW* m_view = nullptr;

    double m_moveX = 0, m_moveY = 0;
    double m_scaleX = 1, m_scaleY = 1;
    double m_rotation = 0;
    double m_cornerSkew = 0;
    double m_skewAmount = 0;
    XFORM_DATA m_initial;
    XFORM_DATA m_working;
    RECT m_grips[8]{};
    int m_gripsDrawn = 0;
    int m_mode = 0;
    int m_hit = 0;
    POINT m_outline[4]{};
    int m_outlineDotted = 0;
    D4MATRIX m_frameMatrix;

private:
    D4MATRIX m_placedWith;  // the view matrix of the last Place
    MARKER_VIEW* View() const;
    void DrawGrips(HDC dc) const;
    void DrawOutline(HDC dc, const POINT* points, int dotted);
    // The corners sw, se, ne, nw of the box through the working transform (object coordinates).
    void WorkingCorners(D2POINT corners[4]) const;
    // Scales working about the pinned corner (sw 0, se 1, ne 2, nw 3).
    void Pin(int corner);
    void ScaleEdge(int hit, double dx, double dy, BOOL skew);
};
