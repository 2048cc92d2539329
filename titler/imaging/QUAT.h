// QUAT: a unit quaternion (vector part x, y, z; scalar w) for orientations that are interpolated:
// splines of transforms and frames along paths. KQUAT carries one as a K value.
#pragma once
#include "imaging/D3VECTOR.h"
#include "lang/KOBJ.h"

class D4MATRIX;

struct QUAT {
    double x = 0, y = 0, z = 0, w = 1;

    void Set(double nx, double ny, double nz, double nw) {
        x = nx;
        y = ny;
        z = nz;
        w = nw;
    }
    double Dot(const QUAT& r) const { return x * r.x + y * r.y + z * r.z + w * r.w; }
    // this = this (x) r.
    void Multiply(const QUAT& r);
    void Product(QUAT& out, const QUAT& r) const;
    void Conjugate();
    void Invert();
    void Normalize();
    void Power(double t);
    void Exp();
    void Log();
    void Double(const QUAT& a, const QUAT& b);
    // The unit quaternion halfway between two unit quaternions.
    void Bisect(const QUAT& a, const QUAT& b);
    void GetMatrix(D4MATRIX& out) const;
    void SetFromMatrix(const D4MATRIX& m);
    void SetFromMatrixTrace(const D4MATRIX& m);
    // Through a transform made from the angles, so only rz survives the two-dimensional rule.
    void SetFromEuler(double rx, double ry, double rz);
    void GetEuler(double* rx, double* ry, double* rz) const;
    void RotateVector(D3VECTOR& v) const;
    // The shortest turn carrying unit vector a onto unit vector b.
    void SetArc(const D3VECTOR& a, const D3VECTOR& b);
    // The turn carrying direction a onto b whose twist best carries c onto d.
    void SetAligned(const D3VECTOR& a, const D3VECTOR& c, const D3VECTOR& b, const D3VECTOR& d);
    void Slerp(const QUAT& q0, const QUAT& q1, double t);
    // From q0 towards q1's forward and up by the shorter way: t 0 is q0, t 1 q1's orientation.
    void Interpolate(const QUAT& q0, const QUAT& q1, double t);
};

class KQUAT : public KOBJ {
    DECLARE_SERIAL(KQUAT)
    DECLARE_KCLASS(KQUAT)
public:
    KQUAT();
    explicit KQUAT(const QUAT& q);

    QUAT q{0, 0, 0, 0};

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};
