// D4VECTOR: four doubles, a homogeneous point (w = 1 when made from a vector or plane point).
#pragma once

class D2POINT;
class D3VECTOR;
class D4MATRIX;

class D4VECTOR {
public:
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 0;

    void FromVector(const D3VECTOR& v);
    void FromPoint(const D2POINT& p);
    double Length() const;
    double Dot(const D4VECTOR& b) const;
    // 0 within the K epsilon.
    double Distance(const D4VECTOR& b) const;
    void Lerp(const D4VECTOR& a, const D4VECTOR& b, double t);
    // Answers the factor applied: 1 / length, 0 for a vanishing vector, 1 when already unit.
    double Normalize();
    // x, y, z become the row-vector products including w; w keeps its value.
    void Transform(const D4MATRIX& m);
    void Transformed(D4VECTOR& out, const D4MATRIX& m) const;
};
