// Points, sizes and rectangles of the framework: thin value classes over POINT, SIZE and RECT that
// pass wherever the platform takes a pointer to them.
#pragma once
#include "afx.h"

// Gives points, sizes and rectangles arithmetic and comparison operators while keeping the
// platform's plain structures as their storage. A size shifts a point or a rectangle, two points
// differ by a size, and a rectangle used as an operand of another acts as four margins. The
// compound operators change the object in place through methods such as OffsetRect and
// InflateRect; the binary ones work on a copy and return it. Intersection, union and subtraction
// treat right and bottom as lying just outside the rectangle and expect left <= right and top <=
// bottom, so reversed corners go through NormalizeRect first.
class CSize;
class CPoint;
class CRect;

// Adds no fields and no virtual functions, so the object has exactly the layout of SIZE and its
// address can be handed over as a SIZE pointer. The same holds for CPoint with POINT.
class CSize : public tagSIZE {
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(int initCX, int initCY) : tagSIZE{initCX, initCY} {}
    CSize(SIZE initSize) : tagSIZE(initSize) {}
    CSize(POINT initPt) : tagSIZE{initPt.x, initPt.y} {}
    // Low word is cx, high word cy, both signed.
    explicit CSize(DWORD dwSize)
        : tagSIZE{static_cast<short>(LOWORD(dwSize)), static_cast<short>(HIWORD(dwSize))} {}

    BOOL operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
    BOOL operator!=(SIZE size) const { return cx != size.cx || cy != size.cy; }
    void operator+=(SIZE size) { cx += size.cx, cy += size.cy; }
    void operator-=(SIZE size) { cx -= size.cx, cy -= size.cy; }
    CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    // Only declared here: the bodies return CPoint and CRect by value, which needs those types
    // complete, so they follow the last class.
    inline CPoint operator+(POINT point) const;
    inline CPoint operator-(POINT point) const;
    inline CRect operator+(const RECT* lpRect) const;
    inline CRect operator-(const RECT* lpRect) const;
};

class CPoint : public tagPOINT {
public:
    CPoint() : tagPOINT{0, 0} {}
    CPoint(int initX, int initY) : tagPOINT{initX, initY} {}
    CPoint(POINT initPt) : tagPOINT(initPt) {}
    CPoint(SIZE initSize) : tagPOINT{initSize.cx, initSize.cy} {}
    // Low word is x, high word y, both signed (the form of mouse message parameters).
    explicit CPoint(LPARAM dwPoint)
        : tagPOINT{static_cast<short>(LOWORD(dwPoint)), static_cast<short>(HIWORD(dwPoint))} {}
    // Widening to LPARAM cannot change the result, since only the low 32 bits are read: 0xFFFF0005
    // gives x = 5, y = -1.
    explicit CPoint(DWORD dwPoint) : CPoint(static_cast<LPARAM>(dwPoint)) {}

    void Offset(int xOffset, int yOffset) { x += xOffset, y += yOffset; }
    void Offset(POINT point) { x += point.x, y += point.y; }
    void Offset(SIZE size) { x += size.cx, y += size.cy; }

    BOOL operator==(POINT point) const { return x == point.x && y == point.y; }
    BOOL operator!=(POINT point) const { return x != point.x || y != point.y; }
    void operator+=(SIZE size) { x += size.cx, y += size.cy; }
    void operator-=(SIZE size) { x -= size.cx, y -= size.cy; }
    void operator+=(POINT point) { x += point.x, y += point.y; }
    void operator-=(POINT point) { x -= point.x, y -= point.y; }
    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
    // The distance between two points is a size, whereas subtracting a size from a point gives
    // another point.
    CSize operator-(POINT point) const { return CSize(x - point.x, y - point.y); }
    inline CRect operator+(const RECT* lpRect) const;
    inline CRect operator-(const RECT* lpRect) const;
};

class CRect : public tagRECT {
public:
    CRect() : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
    CRect(const RECT& srcRect) : tagRECT(srcRect) {}
    // Reads through the pointer at once, so it must not be NULL.
    CRect(LPCRECT lpSrcRect) : tagRECT(*lpSrcRect) {}
    CRect(POINT point, SIZE size)
        : tagRECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight)
        : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative when the corners are reversed; nothing here takes the absolute value.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(right - left, bottom - top); }
    // The corners as points stored in the rectangle itself.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(this); }
    // Relies on RECT being four LONGs in the order left, top, right, bottom and on CPoint being
    // exactly two, so the second CPoint in the object overlays right and bottom. A field or
    // virtual function added to either class would break this. Writing through the reference
    // changes the rectangle.
    CPoint& BottomRight() { return *(reinterpret_cast<CPoint*>(this) + 1); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(this); }
    const CPoint& BottomRight() const { return *(reinterpret_cast<const CPoint*>(this) + 1); }
    // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give
    // -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    void SwapLeftRight() { SwapLeftRight(this); }
    static void SwapLeftRight(LPRECT lpRect) {
        LONG temp = lpRect->left;
        lpRect->left = lpRect->right;
        lpRect->right = temp;
    }

    // Points at this object rather than a copy, so a platform call that fills a RECT writes
    // straight into it. The pointer is good only as long as the rectangle lives.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Empty: no area (width or height not positive). Null: all four coordinates zero.
    BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
    // Stricter than IsRectEmpty: (5,5,5,9) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    // Left and top belong to the rectangle, right and bottom do not: (0,0,10,10) holds (0,0) and
    // (9,9) but not (10,5). With reversed corners no point is inside.
    BOOL PtInRect(POINT point) const {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    void SetRect(int x1, int y1, int x2, int y2) { left = x1, top = y1, right = x2, bottom = y2; }
    void SetRect(POINT topLeft, POINT bottomRight) {
        SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    // The cast to RECT selects the plain structure assignment. Assigning through CRect would call
    // operator=(const RECT&), which calls CopyRect again without end.
    void CopyRect(LPCRECT lpSrcRect) { *static_cast<RECT*>(this) = *lpSrcRect; }
    BOOL EqualRect(LPCRECT lpRect) const {
        return left == lpRect->left && top == lpRect->top && right == lpRect->right &&
               bottom == lpRect->bottom;
    }

    // Moves both opposite edges, so the width grows by 2x and the height by 2y: (10,10,20,20) by
    // (2,3) becomes (8,7,22,23). Negative values shrink it, and nothing stops the edges from
    // crossing.
    void InflateRect(int x, int y) { left -= x, top -= y, right += x, bottom += y; }
    void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
    // The argument's four members are separate margins for the four sides, not a position.
    void InflateRect(LPCRECT lpRect) {
        left -= lpRect->left, top -= lpRect->top, right += lpRect->right,
            bottom += lpRect->bottom;
    }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
    void DeflateRect(LPCRECT lpRect) {
        left += lpRect->left, top += lpRect->top, right -= lpRect->right,
            bottom -= lpRect->bottom;
    }
    void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }

    void OffsetRect(int x, int y) { left += x, top += y, right += x, bottom += y; }
    void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
    void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
    // Each axis is swapped on its own: (10,0,2,5) becomes (2,0,10,5).
    void NormalizeRect() {
        if (left > right) {
            LONG t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            LONG t = top;
            top = bottom;
            bottom = t;
        }
    }

    // As the platform's functions: an empty result is set to all zeros and answers FALSE.
    BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2);
    BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2);
    BOOL SubtractRect(LPCRECT lpRectSrc1, LPCRECT lpRectSrc2);

    void operator=(const RECT& srcRect) { CopyRect(&srcRect); }
    // Compares coordinates, not areas, so two empty rectangles at different places are unequal.
    BOOL operator==(const RECT& rect) const { return EqualRect(&rect); }
    BOOL operator!=(const RECT& rect) const { return !EqualRect(&rect); }
    void operator+=(POINT point) { OffsetRect(point.x, point.y); }
    void operator+=(SIZE size) { OffsetRect(size.cx, size.cy); }
    // Grows each side by the matching member; use |= for the enclosing rectangle.
    void operator+=(LPCRECT lpRect) { InflateRect(lpRect); }
    void operator-=(POINT point) { OffsetRect(-point.x, -point.y); }
    void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
    void operator-=(LPCRECT lpRect) { DeflateRect(lpRect); }
    // This object is both input and result here and in |=. That works because IntersectRect and
    // UnionRect take what they need into locals before writing to it.
    void operator&=(const RECT& rect) { IntersectRect(this, &rect); }
    void operator|=(const RECT& rect) { UnionRect(this, &rect); }

    CRect operator+(POINT pt) const {
        CRect rect(*this);
        rect.OffsetRect(pt.x, pt.y);
        return rect;
    }
    CRect operator-(POINT pt) const {
        CRect rect(*this);
        rect.OffsetRect(-pt.x, -pt.y);
        return rect;
    }
    CRect operator+(SIZE size) const {
        CRect rect(*this);
        rect.OffsetRect(size.cx, size.cy);
        return rect;
    }
    CRect operator-(SIZE size) const {
        CRect rect(*this);
        rect.OffsetRect(-size.cx, -size.cy);
        return rect;
    }
    CRect operator+(LPCRECT lpRect) const {
        CRect rect(this);
        rect.InflateRect(lpRect);
        return rect;
    }
    CRect operator-(LPCRECT lpRect) const {
        CRect rect(this);
        rect.DeflateRect(lpRect);
        return rect;
    }
    // The BOOL is dropped; without overlap the caller gets the all-zero rectangle.
    CRect operator&(const RECT& rect2) const {
        CRect rect;
        rect.IntersectRect(this, &rect2);
        return rect;
    }
    CRect operator|(const RECT& rect2) const {
        CRect rect;
        rect.UnionRect(this, &rect2);
        return rect;
    }
    CRect MulDiv(int nMultiplier, int nDivisor) const;
};

inline CPoint CSize::operator+(POINT point) const { return CPoint(cx + point.x, cy + point.y); }
inline CPoint CSize::operator-(POINT point) const { return CPoint(cx - point.x, cy - point.y); }
inline CRect CSize::operator+(const RECT* lpRect) const { return CRect(lpRect) + *this; }
// The operands are not taken in written order: the result is a copy of the rectangle moved back by
// this size. The CPoint version does the same.
inline CRect CSize::operator-(const RECT* lpRect) const { return CRect(lpRect) - *this; }
inline CRect CPoint::operator+(const RECT* lpRect) const { return CRect(lpRect) + *this; }
inline CRect CPoint::operator-(const RECT* lpRect) const { return CRect(lpRect) - *this; }

// Takes the larger left and top and the smaller right and bottom: (0,0,10,10) with (5,5,20,20)
// gives (5,5,10,10).
inline BOOL CRect::IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) {
    RECT r{lpRect1->left > lpRect2->left ? lpRect1->left : lpRect2->left,
           lpRect1->top > lpRect2->top ? lpRect1->top : lpRect2->top,
           lpRect1->right < lpRect2->right ? lpRect1->right : lpRect2->right,
           lpRect1->bottom < lpRect2->bottom ? lpRect1->bottom : lpRect2->bottom};
    // Rectangles that only touch do not overlap: with right edge 10 against left edge 10, left
    // equals right and the result is empty.
    if (r.left >= r.right || r.top >= r.bottom) {
        SetRectEmpty();
        return FALSE;
    }
    CopyRect(&r);
    return TRUE;
}

// Gives the smallest rectangle around both, including any gap: (0,0,2,2) and (8,8,10,10) give
// (0,0,10,10). An empty operand is left out, as its coordinates would otherwise stretch the
// result; an all-zero one would pull it to the origin.
inline BOOL CRect::UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) {
    CRect a(lpRect1), b(lpRect2);
    if (a.IsRectEmpty()) {
        if (b.IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        CopyRect(&b);
        return TRUE;
    }
    if (b.IsRectEmpty()) {
        CopyRect(&a);
        return TRUE;
    }
    SetRect(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom);
    return TRUE;
}

inline BOOL CRect::SubtractRect(LPCRECT lpRectSrc1, LPCRECT lpRectSrc2) {
    // Only a whole side can be cut off; otherwise the first rectangle stays.
    CRect src(lpRectSrc1), cut;
    // With no overlap nothing is removed, and the answer tells whether the source itself had any
    // area.
    if (!cut.IntersectRect(lpRectSrc1, lpRectSrc2)) {
        CopyRect(&src);
        return !IsRectEmpty();
    }
    // The source is wholly covered. Ruling this out first means that a cut along one side below
    // always leaves a strip with area.
    if (cut.EqualRect(&src)) {
        SetRectEmpty();
        return FALSE;
    }
    CRect r(src);
    // The overlap spans the full height, so a left or right part can go: (0,0,10,10) minus
    // (6,-1,12,11) overlaps in (6,0,10,10) and leaves (0,0,6,10). A strip through the middle, such
    // as 4 to 6, touches neither side and leaves the source whole, since the remainder would be
    // two rectangles.
    if (cut.top == src.top && cut.bottom == src.bottom) {
        if (cut.left == src.left)
            r.left = cut.right;
        else if (cut.right == src.right)
            r.right = cut.left;
    } else if (cut.left == src.left && cut.right == src.right) {
        // The same for a full-width overlap, which can take off the top or the bottom.
        if (cut.top == src.top)
            r.top = cut.bottom;
        else if (cut.bottom == src.bottom)
            r.bottom = cut.top;
    }
    CopyRect(&r);
    return !IsRectEmpty();
}

// Scales each coordinate by nMultiplier / nDivisor.
inline CRect CRect::MulDiv(int nMultiplier, int nDivisor) const {
    auto md = [&](LONG v) {
        // A zero divisor makes all four coordinates -1 instead of dividing.
        if (nDivisor == 0)
            return static_cast<LONG>(-1);
        // The product is formed in 64 bits so that it cannot overflow before the division. Half
        // the divisor is then added away from zero: 7 * 3 / 2 becomes (21 + 1) / 2 = 11, and -7
        // gives -11.
        long long p = static_cast<long long>(v) * nMultiplier;
        // Rounded to the nearest, halves away from zero.
        long long q = (p >= 0) == (nDivisor >= 0) ? (p + (nDivisor > 0 ? nDivisor : -nDivisor) / 2) / nDivisor
                                                   : (p - (nDivisor > 0 ? nDivisor : -nDivisor) / 2) / nDivisor;
        return static_cast<LONG>(q);
    };
    // Edges are rounded one by one, so rectangles sharing an edge still share it after scaling,
    // but a width may differ from the scaled width: edges 1 and 2 at 1/2 both become 1.
    return CRect(md(left), md(top), md(right), md(bottom));
}
