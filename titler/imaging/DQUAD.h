// DQUAD: four plane corners p0..p3 in order around the outline; made from a rectangle they are
// (left, bottom), (right, bottom), (right, top), (left, top).
#pragma once
#include <afx.h>

#include "imaging/D2POINT.h"
#include "imaging/WRECT.h"

class D4MATRIX;

class DQUAD {
public:
    D2POINT p0, p1, p2, p3;

    void FromIntQuad(const POINT& a, const POINT& b, const POINT& c, const POINT& d);
    void SetFromRect(const WRECT& r);
    void FromRectTransformed(const WRECT& r, const D4MATRIX& m);
    void Set(const D2POINT& a, const D2POINT& b, const D2POINT& c, const D2POINT& d);
    void Clear();
    BOOL IsZero() const;
    BOOL IsEqual(const DQUAD& q) const;
    BOOL IsDifferent(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                     double y3) const;
    BOOL IsTranslationOf(const DQUAD& q) const;
    BOOL IsRectangle() const;
    // y up: top is the largest y.
    void GetBounds(WRECT& out) const;
    // Device coordinates: top is the smallest y.
    void GetBoundsYDown(WRECT& out) const;
    void Transform(const D4MATRIX& m);
    void Translate(const D2POINT& offset);
    void Rotate(double s, double c, const D2POINT& centre);
    double MinX() const;
    double MinY() const;
    double MaxX() const;
    double MaxY() const;
    double OutlineDistance2(const D2POINT& point) const;

    D2POINT& Corner(int i) { return i == 0 ? p0 : i == 1 ? p1 : i == 2 ? p2 : p3; }
    const D2POINT& Corner(int i) const { return i == 0 ? p0 : i == 1 ? p1 : i == 2 ? p2 : p3; }
};
