// AFFINE2D: the 2-D part of a row-vector matrix as six floats; (x, y) maps to
// (x m00 + y m10 + m30, x m01 + y m11 + m31). Angles are degrees.
#pragma once
#include <cstdint>

class D4MATRIX;

class AFFINE2D {
public:
    AFFINE2D() = default;
    AFFINE2D(float a00, float a01, float a10, float a11, float a30, float a31)
        : m00(a00), m01(a01), m10(a10), m11(a11), m30(a30), m31(a31) {}

    void SetIdentity();
    void SetScale(double sx, double sy);
    void SetTranslation(double tx, double ty);
    void SetRotation(double degrees);
    void SetSkew(double degrees);
    // 0 identity, 1 scale (a, b), 2 translate (a, b), 3 rotate by a, 4 skew by a; others leave it.
    void Set(int kind, double a, double b);
    void FromMatrix(const D4MATRIX& matrix);
    void ToMatrix(D4MATRIX& out) const;
    // this := this x other: apply this, then other.
    void Multiply(const AFFINE2D& other);
    static void Product(AFFINE2D& out, const AFFINE2D& a, const AFFINE2D& b);
    // m00, m01, m10, m11 as 16.16 values: the integer part truncated toward zero above the
    // remainder x 65536.
    void ToFixedMatrix(int32_t* out) const;

    float m00 = 1, m01 = 0, m10 = 0, m11 = 1, m30 = 0, m31 = 0;
};
