// WRECT: a rectangle of doubles in world units with y pointing up (a proper rectangle has
// top >= bottom). Stored as the four doubles in field order.
#pragma once
#include <afx.h>

class D2POINT;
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
    // The corners back through a scale-and-translation matrix; all zero for a zero scale.
    void FromIrectInvertMatrix(const RECT& r, const D4MATRIX& m);
    WRECT& operator=(const double* v) {
        Set(v[0], v[1], v[2], v[3]);
        return *this;
    }
    // Each edge within the K epsilon.
    BOOL IsEqual(const WRECT& other) const;
    void Inflate(double dx, double dy);
    void Offset(double dx, double dy);
    void OffsetBy(const D2POINT& p);
    void OffsetBackBy(const D2POINT& p);
    void Scale(double f);
    // The answers say whether the outcome is non-empty (Union of an empty other answers 1).
    BOOL Union(const WRECT& other);
    BOOL SetUnion(const WRECT& a, const WRECT& b);
    BOOL Intersect(const WRECT& other);
    BOOL SetIntersection(const WRECT& a, const WRECT& b);
    // Left and top edges inside, right and bottom outside.
    BOOL Contains(double x, double y) const { return left <= x && x < right && bottom < y && y <= top; }
    BOOL ContainsPoint(const D2POINT& p) const;
    BOOL ContainsEdge(const D2POINT& p) const;
    // The bounds of the transformed corners; an empty rectangle stays.
    void Transform(const D4MATRIX& m);
    D2POINT Center() const;
    void Serialize(CArchive& ar);
};
