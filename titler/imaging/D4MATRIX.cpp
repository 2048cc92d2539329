/*
 * Builds, combines, compares, inverts and stores 4x4 transforms. The setters overwrite the matrix,
 * while Multiply and Translate append a step to what it already holds, so call order decides the
 * result. Whole-matrix loops go through Term and its table of member pointers, where indices
 * divisible by 5 are the diagonal. Angles go in through SetEuler and come back through GetRPY,
 * which rebuilds a matrix from its answer to check it. The canvas and raster mappings read global
 * state at the time of the call.
 */
#include "imaging/D4MATRIX.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "imaging/D2POINT.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KUtil.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"

namespace {
const double kPi = 3.141592653589793;
}  // namespace

// Lets loops address the sixteen named fields by number without relying on their layout in memory.
// The order must stay row by row: Product, Invert and the stored masks all depend on it.
double D4MATRIX::* const D4MATRIX::kTerms[16] = {
    &D4MATRIX::m00, &D4MATRIX::m01, &D4MATRIX::m02, &D4MATRIX::m03,
    &D4MATRIX::m10, &D4MATRIX::m11, &D4MATRIX::m12, &D4MATRIX::m13,
    &D4MATRIX::m20, &D4MATRIX::m21, &D4MATRIX::m22, &D4MATRIX::m23,
    &D4MATRIX::m30, &D4MATRIX::m31, &D4MATRIX::m32, &D4MATRIX::m33};

double deg_to_rad(double degrees) { return degrees * kPi * 0.005555555555555556; }
double rad_to_deg(double radians) { return radians * 180.0 / kPi; }

// Removes rounding noise from sines and cosines. GetRPY needs this before its square root, where a
// sine slightly above 1 would give a NaN.
double clamp_unit(double x) {
    if (x > 0.99999999)
        return 1;
    if (x < -0.99999999)
        return -1;
    if (std::fabs(x) < 1e-8)
        return 0;
    return x;
}

void D4MATRIX::SetIdentity() {
    for (int i = 0; i < 16; i++)
        Term(i) = (i % 5 == 0) ? 1.0 : 0.0;
}

void D4MATRIX::SetTransform(int type, double a, double b, double c) {
    // This test must come before the reset, so that an unknown type leaves the matrix untouched.
    if (type < 0 || type > 7)
        return;
    SetIdentity();
    switch (type) {
    case 1:
        m00 = a;
        m11 = b;
        m22 = c;
        break;
    case 2:
        m30 = a;
        m31 = b;
        m32 = c;
        break;
    case 3:
        SetEuler(a, b, c);
        break;
    case 4: {
        double s = std::sin(deg_to_rad(a)), k = std::cos(deg_to_rad(a));
        m11 = k;
        m12 = s;
        m21 = -s;
        m22 = k;
        break;
    }
    case 5: {
        double s = std::sin(deg_to_rad(a)), k = std::cos(deg_to_rad(a));
        m00 = k;
        m02 = -s;
        m20 = s;
        m22 = k;
        break;
    }
    // With row vectors the sine sits above the diagonal: at 90 degrees the x axis (1,0) goes to
    // (m00, m01) = (0,1), a counter-clockwise turn with y up.
    case 6: {
        double s = std::sin(deg_to_rad(a)), k = std::cos(deg_to_rad(a));
        m00 = k;
        m01 = s;
        m10 = -s;
        m11 = k;
        break;
    }
    // The divisor becomes 1 + z / a: with a = 1000, a point at z = 1000 gets 2 and is drawn at
    // half size once divided. Column 2 stays zero, so depth is lost and Invert answers 0 for this
    // matrix. a must not be 0.
    case 7:
        for (int i = 0; i < 16; i++)
            Term(i) = 0;
        m00 = m11 = m33 = 1;
        m23 = 1 / a;
        break;
    default:
        break;
    }
}

void D4MATRIX::SetScale(double sx, double sy, double sz) { SetTransform(1, sx, sy, sz); }
void D4MATRIX::SetTranslation(double dx, double dy, double dz) { SetTransform(2, dx, dy, dz); }

void D4MATRIX::Translate(double dx, double dy, double dz) {
    m30 += dx;
    m31 += dy;
    m32 += dz;
}

void D4MATRIX::SetRotationX(double angle) { SetTransform(4, angle, 0, 0); }
void D4MATRIX::SetRotationY(double angle) { SetTransform(5, angle, 0, 0); }
void D4MATRIX::SetRotationZ(double angle) { SetTransform(6, angle, 0, 0); }

// Each tangent feeds one coordinate into another: the p angles add y and z to x, the q angles x
// and z to y, the r angles x and y to z. With p0 = 45, x' = x + y.
void D4MATRIX::SetSkew(double p0, double p1, double q0, double q1, double r0, double r1) {
    SetIdentity();
    m10 = std::tan(deg_to_rad(p0));
    m20 = std::tan(deg_to_rad(p1));
    m01 = std::tan(deg_to_rad(q0));
    m21 = std::tan(deg_to_rad(q1));
    m02 = std::tan(deg_to_rad(r0));
    m12 = std::tan(deg_to_rad(r1));
}

void D4MATRIX::SetEuler(double a, double b, double c) {
    SetIdentity();
    if (a == 0 && b == 0 && c == 0)
        return;
    double sa = std::sin(deg_to_rad(a)), ca = std::cos(deg_to_rad(a));
    double sb = std::sin(deg_to_rad(b)), cb = std::cos(deg_to_rad(b));
    double sc = std::sin(deg_to_rad(c)), cc = std::cos(deg_to_rad(c));
    m00 = cc * ca - sb * sa * sc;
    m01 = cc * sa + sc * ca * sb;
    m02 = -sc * cb;
    m10 = -cb * sa;
    m11 = cb * ca;
    m12 = sb;
    m20 = sb * sa * cc + sc * ca;
    m21 = sc * sa - cc * ca * sb;
    m22 = cc * cb;
}

void D4MATRIX::SetPerspective(double distance) { SetTransform(7, distance, 0, 0); }

// Maps sizes only: the rectangles' positions are not used and z becomes 0. The cast keeps the
// integer division from dropping the fraction. The source must have width and height.
void D4MATRIX::SetRectMapping(const RECT& from, const RECT& to) {
    for (int i = 0; i < 16; i++)
        Term(i) = 0;
    m00 = static_cast<double>(to.right - to.left) / (from.right - from.left);
    m11 = static_cast<double>(to.bottom - to.top) / (from.bottom - from.top);
    m33 = 1;
}

void D4MATRIX::SetWrectMapping(const WRECT& from, const WRECT& to) {
    for (int i = 0; i < 16; i++)
        Term(i) = 0;
    m00 = (to.right - to.left) / (from.right - from.left);
    m11 = (to.top - to.bottom) / (from.top - from.bottom);
    m33 = 1;
}

// The centre must reach the origin before scaling. For a box of x -8 to 8, y -4.5 to 4.5 and a
// 1920 x 1080 rectangle the scales are 120 and -120, so the corner (8, 4.5) becomes (960, -540),
// then (1920, 0).
void D4MATRIX::SetBoxMapping(const WRECT& box, const RECT& rect) {
    SetIdentity();
    m30 = -(box.left + box.right) / 2;
    m31 = -(box.top + box.bottom) / 2;
    D4MATRIX scale;
    scale.SetScale((rect.right - rect.left) / (box.right - box.left),
                   (rect.top - rect.bottom) / (box.top - box.bottom), 1);
    Multiply(scale);
    // Dividing by 2.0 keeps the half pixel of an odd size, which integer division would lose.
    m30 += (rect.right - rect.left) / 2.0;
    m31 += (rect.bottom - rect.top) / 2.0;
}

// Pixels count from the rectangle's own corner, so (0,0) lands on the box's left top. For the same
// box and rectangle this undoes SetBoxMapping, apart from rounding.
void D4MATRIX::SetRectToBox(const RECT& rect, const WRECT& box) {
    for (int i = 0; i < 16; i++)
        Term(i) = 0;
    m00 = (box.right - box.left) / (rect.right - rect.left);
    m11 = -(box.top - box.bottom) / (rect.bottom - rect.top);
    m22 = m33 = 1;
    m30 = box.left;
    m31 = box.top;
}

void D4MATRIX::SetDefault() { SetBoxMapping(CANVAS::Current(), RASTER::Current().rect); }

void D4MATRIX::SetRasterToCanvas() { SetRectToBox(RASTER::Current().rect, CANVAS::Current()); }

void D4MATRIX::Multiply(const D4MATRIX& other) { Product(*this, other); }

void D4MATRIX::Product(D4MATRIX& out, const D4MATRIX& other) const {
    // Collects the result apart, because writing into out directly would spoil operands still
    // being read when it aliases one.
    double r[16];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            double s = 0;
            for (int k = 0; k < 4; k++)
                s += Term(i * 4 + k) * other.Term(k * 4 + j);
            r[i * 4 + j] = s;
        }
    for (int i = 0; i < 16; i++)
        out.Term(i) = r[i];
}

void D4MATRIX::MultiplyScalar(double k) {
    for (int i = 0; i < 16; i++)
        Term(i) *= k;
}

BOOL D4MATRIX::IsIdentity() const {
    for (int i = 0; i < 16; i++)
        if (Term(i) != ((i % 5 == 0) ? 1.0 : 0.0))
            return FALSE;
    return TRUE;
}

BOOL D4MATRIX::IsIdentityWithin(double tol) const {
    for (int i = 0; i < 16; i++)
        if (std::fabs(Term(i) - ((i % 5 == 0) ? 1.0 : 0.0)) > tol)
            return FALSE;
    return TRUE;
}

// Looks at the off-diagonal terms of the upper 3x3, so a skew counts too, while a pure scale, even
// a mirroring one, does not.
BOOL D4MATRIX::HasRotation() const {
    return m01 != 0 || m02 != 0 || m10 != 0 || m12 != 0 || m20 != 0 || m21 != 0;
}

BOOL D4MATRIX::IsEqualWithin(const D4MATRIX& other, double tol) const {
    // Starts with the x and y translation; the order affects only how soon a mismatch is found,
    // not the answer.
    static const int kOrder[16] = {12, 13, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};
    for (int i : kOrder) {
        double d = Term(i) - other.Term(i);
        if (d != 0 && std::fabs(d) > tol)
            return FALSE;
    }
    return TRUE;
}

BOOL D4MATRIX::IsEqual(const D4MATRIX& other) const {
    return IsEqualWithin(other, k_matrix_tolerance);
}

BOOL D4MATRIX::MatchesEuler(double a, double b, double c) const {
    D4MATRIX e;
    e.SetEuler(a, b, c);
    return IsEqualWithin(e, k_matrix_tolerance);
}

// m12 is the sine of the pitch, which leaves two candidates for its cosine, c0 and -c0; each is
// tried and checked by rebuilding the matrix. The angles may be an equivalent set rather than
// those given: for SetEuler(0, 120, 0) the first pass yields 180, 60, 180, which describes the
// same rotation. On failure the outputs hold the second candidate.
void D4MATRIX::GetRPY(double* roll, double* pitch, double* yaw) const {
    double s = clamp_unit(m12);
    double c0 = clamp_unit(std::sqrt(1 - s * s));
    for (int pass = 0; pass < 2; pass++) {
        double c = pass == 0 ? c0 : -c0;
        *pitch = rad_to_deg(std::atan2(s, c));
        // At a pitch of 90 or -90 roll and yaw turn about the same axis and cannot be told apart,
        // so the whole turn goes to roll. It also avoids dividing by a vanishing c below.
        if (std::fabs(c) <= k_epsilon) {
            *yaw = 0;
            *roll = rad_to_deg(std::atan2(clamp_unit(m01), clamp_unit(m00)));
        } else {
            *roll = rad_to_deg(std::atan2(clamp_unit(-m10 / c), clamp_unit(m11 / c)));
            *yaw = rad_to_deg(std::atan2(clamp_unit(-m02 / c), clamp_unit(m22 / c)));
        }
        if (MatchesEuler(*roll, *pitch, *yaw))
            return;
    }
    debug_printf("D4MATRIX::GetRPY error\n");
}

namespace {
// The three images of the origin and the unit axes, and the cosine of the angle between the axes.
void AxisImages(const D4MATRIX& m, double* lx, double* ly, double* k) {
    D2POINT o{0, 0}, x{1, 0}, y{0, 1};
    o.Transform(m);
    x.Transform(m);
    y.Transform(m);
    // Measuring from the image of the origin cancels the translation.
    double a = x.Distance(o), b = y.Distance(o), c = y.Distance(x);
    *lx = a;
    *ly = b;
    *k = (a * a + b * b - c * c) / (2 * a * b);
}
}  // namespace

// s stretches the output x after this matrix. The y scale is the height of the image of the unit
// square over its x side, not the length of the y side: with m10 = 1 the y side is (1,1), of
// length 1.414, but its sine of 0.707 brings the scale back to 1.
void D4MATRIX::Decompose(double s, double* yscale, double* xscale) const {
    D4MATRIX scale, m;
    scale.SetScale(s, 1, 1);
    Product(m, scale);
    double lx, ly, k;
    AxisImages(m, &lx, &ly, &k);
    *xscale = lx;
    *yscale = ly * std::sqrt(1 - k * k);
}

// 1 when the images of the axes are perpendicular, falling towards 0 as a skew closes them.
double D4MATRIX::AxisSine() const {
    double lx, ly, k;
    AxisImages(*this, &lx, &ly, &k);
    return std::fabs(std::sqrt(1 - k * k));
}

// Reduces a in place, so the inverse grows in the cells that elimination frees. Terms below
// k_epsilon count as zero from the start. Every exit stores a, which on failure is only partly
// reduced, so callers must check the answer before using the matrix.
int D4MATRIX::Invert() {
    double a[4][4];
    for (int i = 0; i < 16; i++) {
        double v = Term(i);
        a[i / 4][i % 4] = std::fabs(v) < k_epsilon ? 0.0 : v;
    }
    auto store = [&] {
        for (int i = 0; i < 16; i++)
            Term(i) = a[i / 4][i % 4];
    };
    double companion[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    int used[4] = {0, 0, 0, 0};
    int pairRow[4], pairCol[4];
    for (int pass = 0; pass < 4; pass++) {
        double best = 0;
        int row = 0, col = 0;
        for (int j = 0; j < 4; j++) {
            if (used[j] == 1)
                continue;
            for (int k = 0; k < 4; k++) {
                if (used[k] == 0) {
                    // Accepting equality with the initial 0 picks an unused row and column even
                    // when all the remaining terms are zero; the pivot test below then reports the
                    // matrix as singular.
                    if (std::fabs(a[j][k]) >= best) {
                        best = std::fabs(a[j][k]);
                        row = j;
                        col = k;
                    }
                } else if (used[k] > 1) {
                    store();
                    debug_printf("D4MATRIX::Invert called with a singular matrix!\n");
                    return 0;
                }
            }
        }
        used[col]++;
        // Brings the pivot onto the diagonal; the pair is recorded so the exchange can be undone
        // at the end.
        if (row != col)
            for (int l = 0; l < 4; l++) {
                std::swap(a[row][l], a[col][l]);
                std::swap(companion[row][l], companion[col][l]);
            }
        pairRow[pass] = row;
        pairCol[pass] = col;
        if (a[col][col] == 0) {
            store();
            debug_printf("D4MATRIX::INVERT error 2: called with a singular matrix!\n");
            return 0;
        }
        double inv = 1.0 / a[col][col];
        // Set to 1 before the row is scaled, so the cell ends up holding 1 / pivot, its part of
        // the inverse: a pivot of 4 leaves 0.25.
        a[col][col] = 1.0;
        for (int l = 0; l < 4; l++) {
            a[col][l] *= inv;
            companion[col][l] *= inv;
        }
        for (int r = 0; r < 4; r++) {
            if (r == col)
                continue;
            // The factor has to be saved before its cell is cleared to take the inverse's term.
            double f = a[r][col];
            a[r][col] = 0;
            for (int l = 0; l < 4; l++) {
                a[r][l] -= a[col][l] * f;
                companion[r][l] -= companion[col][l] * f;
            }
        }
    }
    // Exchanging rows of a matrix exchanges columns of its inverse, so the swaps are undone on
    // columns, last one first.
    for (int pass = 3; pass >= 0; pass--)
        if (pairRow[pass] != pairCol[pass])
            for (int r = 0; r < 4; r++)
                std::swap(a[r][pairRow[pass]], a[r][pairCol[pass]]);
    store();
    return 1;
}

// Bit i of a mask stands for term i. An identity has zeros 0x7BDE and ones 0x8421 and needs no
// doubles; a scale of (2, 1, 1) clears bit 0 of ones and adds one double. Reading must follow the
// same term order, as the doubles carry no index.
void D4MATRIX::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        uint16_t zeros = 0, ones = 0;
        for (int i = 0; i < 16; i++) {
            double v = Term(i);
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            // Negative zero compares equal to 0, so it is read back as plain zero.
            if (v == 0)
                zeros |= static_cast<uint16_t>(1u << i);
            else if (bits == 0x3FF0000000000000ull)
                ones |= static_cast<uint16_t>(1u << i);
        }
        ar << zeros << ones;
        for (int i = 0; i < 16; i++)
            if (!((zeros | ones) & (1u << i)))
                ar << Term(i);
    } else {
        uint16_t zeros = 0, ones = 0;
        ar >> zeros >> ones;
        for (int i = 0; i < 16; i++) {
            if (zeros & (1u << i))
                Term(i) = 0;
            else if (ones & (1u << i))
                Term(i) = 1;
            else
                ar >> Term(i);
        }
    }
}
