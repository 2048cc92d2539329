/*
 * Builds and combines 2-D affine matrices held as floats, and converts them to and from the 4 x 4
 * matrix and to fixed point. The setters replace the whole matrix, so transforms are chained with
 * Multiply, which goes through Product. Trigonometry and products are worked out in double and
 * rounded to float at the end.
 */
#include "lang/AFFINE2D.h"

#include <cmath>

#include "imaging/D4MATRIX.h"

void AFFINE2D::SetIdentity() { *this = AFFINE2D(1, 0, 0, 1, 0, 0); }

void AFFINE2D::SetScale(double sx, double sy) {
    *this = AFFINE2D(static_cast<float>(sx), 0, 0, static_cast<float>(sy), 0, 0);
}

void AFFINE2D::SetTranslation(double tx, double ty) {
    *this = AFFINE2D(1, 0, 0, 1, static_cast<float>(tx), static_cast<float>(ty));
}

// The x axis goes to (cos, sin): at 90 degrees (1, 0) lands on (0, 1).
void AFFINE2D::SetRotation(double degrees) {
    double r = deg_to_rad(degrees), c = std::cos(r), s = std::sin(r);
    *this = AFFINE2D(static_cast<float>(c), static_cast<float>(s), static_cast<float>(-s),
                     static_cast<float>(c), 0, 0);
}

void AFFINE2D::SetSkew(double degrees) {
    SetIdentity();
    // Only x shifts, in proportion to y: at 45 degrees (0, 1) goes to (1, 1).
    m10 = static_cast<float>(std::tan(deg_to_rad(degrees)));
}

void AFFINE2D::Set(int kind, double a, double b) {
    switch (kind) {
    case 0: SetIdentity(); break;
    case 1: SetScale(a, b); break;
    case 2: SetTranslation(a, b); break;
    case 3: SetRotation(a); break;
    case 4: SetSkew(a); break;
    default: break;
    }
}

// Terms involving z and the last column are dropped, so a matrix with depth or perspective does
// not survive a round trip.
void AFFINE2D::FromMatrix(const D4MATRIX& m) {
    *this = AFFINE2D(static_cast<float>(m.m00), static_cast<float>(m.m01),
                     static_cast<float>(m.m10), static_cast<float>(m.m11),
                     static_cast<float>(m.m30), static_cast<float>(m.m31));
}

void AFFINE2D::ToMatrix(D4MATRIX& out) const {
    for (int i = 0; i < 16; i++)
        out.Term(i) = 0;
    out.m00 = m00;
    out.m01 = m01;
    out.m10 = m10;
    out.m11 = m11;
    out.m30 = m30;
    out.m31 = m31;
    // z and w pass through unchanged.
    out.m22 = out.m33 = 1;
}

// The six results are complete before out is written, so out may be a or o; Multiply depends on
// this. Order matters: scale by 2 then move by 10 gives m30 = 10, while move then scale gives 10 *
// 2 = 20.
void AFFINE2D::Product(AFFINE2D& out, const AFFINE2D& a, const AFFINE2D& o) {
    double n00 = static_cast<double>(a.m00) * o.m00 + static_cast<double>(a.m01) * o.m10;
    double n01 = static_cast<double>(a.m00) * o.m01 + static_cast<double>(a.m01) * o.m11;
    double n10 = static_cast<double>(a.m10) * o.m00 + static_cast<double>(a.m11) * o.m10;
    double n11 = static_cast<double>(a.m10) * o.m01 + static_cast<double>(a.m11) * o.m11;
    double n30 = static_cast<double>(a.m30) * o.m00 + static_cast<double>(a.m31) * o.m10 + o.m30;
    double n31 = static_cast<double>(a.m30) * o.m01 + static_cast<double>(a.m31) * o.m11 + o.m31;
    out = AFFINE2D(static_cast<float>(n00), static_cast<float>(n01), static_cast<float>(n10),
                   static_cast<float>(n11), static_cast<float>(n30), static_cast<float>(n31));
}

void AFFINE2D::Multiply(const AFFINE2D& other) { Product(*this, *this, other); }

void AFFINE2D::ToFixedMatrix(int32_t* out) const {
    const float v[4] = {m00, m01, m10, m11};
    for (int i = 0; i < 4; i++) {
        // The integer part is the floor, so that the fraction is never negative: -0.5 is -1 + 0.5.
        double whole = std::floor(static_cast<double>(v[i]));
        // The fraction is cut, not rounded, to 16 bits.
        int32_t fraction = static_cast<int32_t>((v[i] - whole) * 65536.0) & 0xFFFF;
        // The shift is done unsigned because whole may be negative. 1.25 gives 0x00014000 and -0.5
        // gives 0xFFFF8000. The integer part has 16 bits, so values must lie from -32768 up to but
        // not including 32768.
        out[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(whole)) << 16) |
                 fraction;
    }
}
