/*
 * Builds, combines and interpolates turns held as quaternions: w is the cosine of half the angle,
 * and x, y, z are the axis times its sine. Product is the base operation, and its right-hand
 * factor acts first on a vector. SetArc finds the turn between two directions, SetAligned adds a
 * twist about the target direction, and Interpolate slerps that combined turn from identity and
 * applies it on top of q0. Euler angles pass through GetMatrix and SetFromMatrix.
 */
#include "imaging/QUAT.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/D4MATRIX.h"
#include "imaging/TFORM.h"
#include "lang/KPTR.h"
#include "lang/KUtil.h"

IMPLEMENT_SERIAL(KQUAT, KOBJ, 1)
IMPLEMENT_KCLASS(KQUAT, "quat")

namespace {

constexpr double kQuatTiny = 0.00001;
constexpr double kQuatPi = 3.141592653589793;

// A cosine pushed outside [-1, 1] by rounding must not turn into a NaN angle.
double SafeAcos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

double& Component(QUAT& q, int i) { return i == 0 ? q.x : i == 1 ? q.y : q.z; }

// The vector part to unit length (left when already unit, zero when vanishing), times s.
void ScaleVector(QUAT& q, double s) {
    const double n2 = q.x * q.x + q.y * q.y + q.z * q.z;
    double k = 1.0;
    if (std::fabs(n2 - 1) > k_epsilon) {
        const double n = std::sqrt(n2);
        k = n <= k_epsilon ? 0.0 : 1.0 / n;
    }
    q.x *= k * s;
    q.y *= k * s;
    q.z *= k * s;
}

QUAT Carry(const QUAT& q, const D3VECTOR& v) {
    D3VECTOR r = v;
    q.RotateVector(r);
    return QUAT{r.x, r.y, r.z, 0};
}

D3VECTOR VectorOf(const QUAT& q) {
    D3VECTOR v;
    v.Set(q.x, q.y, q.z);
    return v;
}

}  // namespace

void QUAT::Multiply(const QUAT& r) {
    // The local result lets r be this same object, as when squaring a quaternion.
    QUAT out;
    Product(out, r);
    *this = out;
}

void QUAT::Product(QUAT& out, const QUAT& r) const {
    // The copy allows out to be this object. r is still read after out.w is written, so out must
    // not be r.
    const QUAT a = *this;
    out.w = a.w * r.w - a.x * r.x - a.y * r.y - a.z * r.z;
    out.x = a.w * r.x + a.x * r.w + a.y * r.z - a.z * r.y;
    out.y = a.w * r.y + a.y * r.w + a.z * r.x - a.x * r.z;
    out.z = a.w * r.z + a.z * r.w + a.x * r.y - a.y * r.x;
}

void QUAT::Conjugate() {
    x = -x;
    y = -y;
    z = -z;
}

// The conjugate over the squared length, so it also holds for non-unit values; zero is left as it
// is.
void QUAT::Invert() {
    const double n = Dot(*this);
    if (n == 0)
        return;
    Set(-x / n, -y / n, -z / n, w / n);
}

// Trusts w and rebuilds only the vector part to fit it, instead of dividing all four by the
// length: (0, 0, 5, 0.6) becomes (0, 0, 0.8, 0.6).
void QUAT::Normalize() {
    const double a = SafeAcos(w);
    w = std::cos(a);
    ScaleVector(*this, std::sin(a));
}

// Multiplies the angle by t about the same axis. With t 1 it works as Normalize, which SetAligned
// uses to complete a bare axis and half-angle cosine.
void QUAT::Power(double t) {
    const double a = SafeAcos(w) * t;
    w = std::cos(a);
    ScaleVector(*this, std::sin(a));
}

// Takes the vector part as axis times half angle and ignores the incoming w. Near zero sin(theta)
// / theta is practically 1, so the vector stays and the division is avoided.
void QUAT::Exp() {
    const double theta = std::sqrt(x * x + y * y + z * z);
    if (theta > kQuatTiny) {
        const double k = std::sin(theta) / theta;
        x *= k;
        y *= k;
        z *= k;
    }
    w = std::cos(theta);
}

void QUAT::Log() {
    const double n = std::sqrt(x * x + y * y + z * z);
    // atan2 needs no unit length and gives half angles up to pi, also for negative w.
    const double theta = std::atan2(n, w);
    if (n > 0) {
        x *= theta / n;
        y *= theta / n;
        z *= theta / n;
    }
    w = 0;
}

// Mirrors a across b, giving the point as far beyond b as a lies before it: half angles 0 and 30
// degrees give 60.
void QUAT::Double(const QUAT& a, const QUAT& b) {
    const double k = 2 * a.Dot(b);
    Set(k * b.x - a.x, k * b.y - a.y, k * b.z - a.z, k * b.w - a.w);
}

void QUAT::Bisect(const QUAT& a, const QUAT& b) {
    // The sum of two unit quaternions has a scalar part beyond 1 in general: it is scaled back to
    // unit length as a whole, which lies halfway between them.
    Set(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
    const double n = std::sqrt(Dot(*this));
    // The sum vanishes when b is -a. Both stand for the same turn, so a serves as the midpoint.
    if (n <= k_epsilon) {
        *this = a;
        return;
    }
    Set(x / n, y / n, z / n, w / n);
}

void QUAT::GetMatrix(D4MATRIX& m) const {
    m.SetIdentity();
    // For unit quaternions this makes turns below about half a degree exact identity.
    if (std::fabs(w - 1) < kQuatTiny)
        return;
    const double n = Dot(*this);
    // Catches the all-zero value a default KQUAT holds, before the division by n.
    if (n < kQuatTiny)
        return;
    const double s = 2 / n;
    // m00, m01, m02 are the x axis as RotateVector would turn it; the next two triples are the y
    // and z axes.
    m.m00 = 1 - s * (y * y + z * z);
    m.m01 = s * (x * y + w * z);
    m.m02 = s * (x * z - w * y);
    m.m10 = s * (x * y - w * z);
    m.m11 = 1 - s * (x * x + z * z);
    m.m12 = s * (y * z + w * x);
    m.m20 = s * (x * z + w * y);
    m.m21 = s * (y * z - w * x);
    m.m22 = 1 - s * (x * x + y * y);
}

void QUAT::SetFromMatrix(const D4MATRIX& m) {
    auto at = [&m](int i, int j) { return m.Term(i * 4 + j); };
    int i = 0;
    if (at(1, 1) > at(0, 0))
        i = 1;
    if (at(2, 2) > at(i, i))
        i = 2;
    static const int kNext[3] = {1, 2, 0};
    const int j = kNext[i], k = kNext[j];
    // For a pure rotation this is 4 times the square of component i, so f is twice its size.
    // Starting from the largest diagonal term keeps the divisor f as large as possible; f vanishes
    // only when there is no turn.
    const double f = std::sqrt(std::max(0.0, at(i, i) - (at(j, j) + at(k, k)) + 1));
    if (f < k_epsilon) {
        Set(0, 0, 0, 1);
        return;
    }
    Component(*this, i) = f / 2;
    Component(*this, j) = (at(i, j) + at(j, i)) * 0.5 / f;
    Component(*this, k) = (at(i, k) + at(k, i)) * 0.5 / f;
    w = (at(j, k) - at(k, j)) * 0.5 / f;
}

void QUAT::SetFromMatrixTrace(const D4MATRIX& m) {
    const double c = m.m00 + m.m11 + m.m22;
    // The trace is 4 w * w - 1, so this branch means |w| above 0.5 and the division by d is well
    // conditioned.
    if (c > 0) {
        const double d = std::sqrt(c + 1), e = 0.5 / d;
        Set(e * (m.m12 - m.m21), e * (m.m20 - m.m02), e * (m.m01 - m.m10), d / 2);
        return;
    }
    SetFromMatrix(m);
}

void QUAT::SetFromEuler(double rx, double ry, double rz) {
    KPTR<TFORM> t = new TFORM(0, 0, 0, 1, 1, 1, 1, rx, ry, rz, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    SetFromMatrix(t->matrix);
}

void QUAT::GetEuler(double* rx, double* ry, double* rz) const {
    D4MATRIX m;
    GetMatrix(m);
    m.GetRPY(rz, rx, ry);
}

// Computes q v q^-1 with v as a quaternion of w 0. Invert divides by the squared length, so the
// length of q cancels out.
void QUAT::RotateVector(D3VECTOR& v) const {
    QUAT inverse = *this, out;
    inverse.Invert();
    Product(out, QUAT{v.x, v.y, v.z, 0});
    out.Multiply(inverse);
    v.Set(out.x, out.y, out.z);
}

void QUAT::SetArc(const D3VECTOR& a, const D3VECTOR& b) {
    // The half-angle formula: perpendicular vectors have dot 0 and give w 0.7071, a quarter turn.
    // The cross product then supplies only the axis, as its length is the sine of the whole angle.
    w = std::sqrt(std::max(0.0, (a.Dot(b) + 1) * 0.5));
    if (w > kQuatTiny) {
        D3VECTOR axis;
        axis.Cross(a, b);
        Set(axis.x, axis.y, axis.z, w);
        ScaleVector(*this, std::sqrt(std::max(0.0, 1 - w * w)));
        return;
    }
    // Opposite vectors: a half turn about an axis square to a.
    const double av[3] = {a.x, a.y, a.z};
    int d = 0;
    if (std::fabs(av[1]) > std::fabs(av[0]))
        d = 1;
    if (std::fabs(av[2]) > std::fabs(av[d]))
        d = 2;
    int i, j;
    if (d == 2) {
        i = 0;
        j = 1;
    } else {
        i = 2;
        j = d == 0 ? 1 : 0;
    }
    double v[3];
    v[i] = -av[d];
    v[d] = av[i];
    v[j] = av[j];
    Set(v[0], v[1], v[2], w);
}

// Expects unit vectors, with c square to a and d square to b; otherwise g is not the cosine of the
// remaining twist.
void QUAT::SetAligned(const D3VECTOR& a, const D3VECTOR& c, const D3VECTOR& b, const D3VECTOR& d) {
    QUAT q;
    const double e = a.Dot(b);
    // Outside this band e + 1 exceeds 1e-8, so SetArc gets a w above 0.00007, over its 0.00001
    // limit, and can use the cross product.
    if (std::fabs(1 - std::fabs(e)) > 1e-8) {
        q.SetArc(a, b);
    } else if (e <= 0) {
        // a points against b: a half turn about d, which is square to both, carries one onto the
        // other.
        q.Set(d.x, d.y, d.z, 0);
        q.Power(1);
    }
    D3VECTOR carried = c;
    q.RotateVector(carried);
    const double g = carried.Dot(d);
    QUAT turn;
    if (std::fabs(1 - std::fabs(g)) > 1e-8) {
        const double f = std::sqrt(std::max(0.0, (g + 1) * 0.5));
        turn.Set(b.x, b.y, b.z, f);
        turn.Power(1);
        // The cosine g does not tell which way to twist, so both directions are tried and the one
        // bringing c nearer to d wins.
        QUAT back = turn;
        back.Invert();
        D3VECTOR byTurn = carried, byBack = carried;
        turn.RotateVector(byTurn);
        back.RotateVector(byBack);
        if (byBack.Dot(d) > byTurn.Dot(d))
            turn = back;
    } else if (g <= 0) {
        turn.Set(b.x, b.y, b.z, 0);
        turn.Power(1);
    }
    // q must act first, since turn spins about b, where q has just brought a.
    turn.Product(*this, q);
}

void QUAT::Slerp(const QUAT& q0, const QUAT& q1, double t) {
    const double k = q0.Dot(q1);
    if (k + 1 > kQuatTiny) {
        double s0 = 1 - t, s1 = t;
        // For nearly equal inputs sin(a) tends to 0, so the plain linear weights stay.
        if (1 - k > kQuatTiny) {
            const double a = SafeAcos(k), sa = std::sin(a);
            s0 = std::sin((1 - t) * a) / sa;
            s1 = std::sin(t * a) / sa;
        }
        Set(s0 * q0.x + s1 * q1.x, s0 * q0.y + s1 * q1.y, s0 * q0.z + s1 * q1.z, s0 * q0.w + s1 * q1.w);
        return;
    }
    const QUAT p{-q0.y, q0.x, -q0.w, q0.z};
    const double s0 = std::sin((0.5 - t) * kQuatPi), s1 = std::sin(t * kQuatPi);
    Set(s0 * q0.x + s1 * p.x, s0 * q0.y + s1 * p.y, s0 * q0.z + s1 * p.z, p.w);
}

// Works from turned vectors, so q1 and -q1 give the same path. The target must not be q0, which
// the last Product still reads while writing.
void QUAT::Interpolate(const QUAT& q0, const QUAT& q1, double t) {
    D3VECTOR forward, up;
    forward.Set(0, 0, -1);
    up.Set(0, 1, 0);
    const D3VECTOR f0 = VectorOf(Carry(q0, forward)), u0 = VectorOf(Carry(q0, up));
    const D3VECTOR f1 = VectorOf(Carry(q1, forward)), u1 = VectorOf(Carry(q1, up));
    QUAT d, s;
    d.SetAligned(f0, u0, f1, u1);
    s.Slerp(QUAT{}, d, t);
    s.Product(*this, q0);
}

// ---- KQUAT ---------------------------------------------------------------------------------------------

KQUAT::KQUAT() : KOBJ(KCLASS_RECORD(KQUAT)) {}

KQUAT::KQUAT(const QUAT& value) : KOBJ(KCLASS_RECORD(KQUAT)), q(value) {}

BOOL KQUAT::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const KQUAT&>(other);
    // Compares bits, so 0.0 and -0.0 differ, and so do q and -q although they are the same turn.
    return KOBJ::IsEqualData(other) && std::memcmp(&q, &o.q, sizeof q) == 0;
}
