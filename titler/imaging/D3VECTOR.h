// D3VECTOR: a point or direction in space, three doubles.
#pragma once
#include <afx.h>

class D2POINT;
class D4MATRIX;

class D3VECTOR {
public:
    double x = 0;
    double y = 0;
    double z = 0;

    void Set(double nx, double ny, double nz) {
        x = nx;
        y = ny;
        z = nz;
    }
    void Add(D3VECTOR& dst, const D3VECTOR& b) const;
    void Subtract(D3VECTOR& dst, const D3VECTOR& b) const;
    void Scale(D3VECTOR& out, double k) const;
    void FromPoint(const D2POINT& p);
    void SetFlat(const D3VECTOR& v);
    double Length() const;
    double Dot(const D3VECTOR& b) const;
    // this = a x b; answers its length.
    double Cross(const D3VECTOR& a, const D3VECTOR& b);
    // 0 within the K epsilon.
    double Distance(const D3VECTOR& b) const;
    void Lerp(const D3VECTOR& a, const D3VECTOR& b, double t);
    // Each coordinate difference below f times the canvas height.
    BOOL IsNear(const D3VECTOR& b, double f) const;
    void Transform(const D4MATRIX& m);
    void Transformed(D3VECTOR& out, const D4MATRIX& m) const;
    // Answers the length (1 when already of unit length); a vanishing vector becomes zero.
    double Normalize();
};
