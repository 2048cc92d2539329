// WRECT: a rectangle of doubles in world units with y pointing up (a proper rectangle has
// top >= bottom). Stored as the four doubles in field order.
#pragma once
#include <afx.h>

class D4MATRIX;

struct WRECT {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    void Set(double l, double t, double r, double b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    double Width() const { return right - left; }
    double Height() const { return top - bottom; }
    // Empty when left = right or top = bottom (exact comparison).
    bool IsEmpty() const { return left == right || top == bottom; }
    void FromIrect(const RECT& r);
    // The corners (left, top) and (right, bottom) through the matrix, not reordered.
    void FromIrectMatrix(const RECT& r, const D4MATRIX& m);
    void Serialize(CArchive& ar);
};
