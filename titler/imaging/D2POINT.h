// D2POINT: a point or vector of the canvas plane (y up), as two doubles.
#pragma once
#include <afx.h>

class D4MATRIX;

class D2POINT {
public:
    double x = 0;
    double y = 0;

    void Add(D2POINT& out, const D2POINT& v) const;
    void Scale(D2POINT& out, double k) const;
    void Serialize(CArchive& ar);
    double Distance(const D2POINT& b) const;
    // Signed angle in degrees at this point from the direction to a to the direction to b;
    // positive turns counter-clockwise. 0 when either side has no length.
    double AngleBetween(const D2POINT& a, const D2POINT& b) const;
    double Dot(double x2, double y2) const { return x * x2 + y * y2; }
    // Answers the length; a vector already of unit length is left alone, a zero one stays zero.
    double Normalize();
    double SegmentDistance2(const D2POINT& a, const D2POINT& b) const;
    void Transform(const D4MATRIX& m);
    void Transformed(D2POINT& out, const D4MATRIX& m) const;
    // The plane point that the projective mapping of m sends to this point.
    void InverseTransform(D2POINT& out, const D4MATRIX& m) const;
    void TransformVector(D2POINT& out, const D4MATRIX& m) const;

    bool operator==(const D2POINT& o) const { return x == o.x && y == o.y; }
};
