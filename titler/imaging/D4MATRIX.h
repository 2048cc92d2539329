// D4MATRIX: a 4x4 transform of doubles in row-major order. Points are row vectors multiplied on
// the left (p' = p . M): row 3 is the translation, column 3 the perspective terms. A product
// A . B applies A first. Angles are degrees.
#pragma once
#include <afx.h>

#include "imaging/WRECT.h"

class D4MATRIX {
public:
    double m00 = 1, m01 = 0, m02 = 0, m03 = 0;
    double m10 = 0, m11 = 1, m12 = 0, m13 = 0;
    double m20 = 0, m21 = 0, m22 = 1, m23 = 0;
    double m30 = 0, m31 = 0, m32 = 0, m33 = 1;

    // Term i is row i / 4, column i % 4.
    double& Term(int i) { return this->*kTerms[i]; }
    double Term(int i) const { return this->*kTerms[i]; }

    void SetIdentity();
    // Types: 0 identity, 1 scale, 2 translation, 3 Euler, 4-6 rotation about x, y, z, 7
    // perspective; any other type leaves the matrix as it is.
    void SetTransform(int type, double a, double b, double c);
    void SetScale(double sx, double sy, double sz);
    void SetTranslation(double dx, double dy, double dz);
    void Translate(double dx, double dy, double dz);
    void SetRotationX(double angle);
    void SetRotationY(double angle);
    void SetRotationZ(double angle);
    void SetSkew(double p0, double p1, double q0, double q1, double r0, double r1);
    // Turns about y by c, then about x by b, then about z by a (roll a, pitch b, yaw c).
    void SetEuler(double a, double b, double c);
    void SetPerspective(double distance);
    void SetRectMapping(const RECT& from, const RECT& to);
    void SetWrectMapping(const WRECT& from, const WRECT& to);
    // The box's centre onto the centre of a rectangle of the same size at the origin, y flipped.
    void SetBoxMapping(const WRECT& box, const RECT& rect);
    // A pixel position to world units, y flipped.
    void SetRectToBox(const RECT& rect, const WRECT& box);
    // The canvas-to-raster matrix of the global canvas and output raster.
    void SetDefault();
    void SetRasterToCanvas();

    void Multiply(const D4MATRIX& other);
    // out = this . other; out may alias either operand.
    void Product(D4MATRIX& out, const D4MATRIX& other) const;
    void MultiplyScalar(double k);
    BOOL IsIdentity() const;
    BOOL IsIdentityWithin(double tol) const;
    BOOL HasRotation() const;
    BOOL IsEqualWithin(const D4MATRIX& other, double tol) const;
    BOOL IsEqual(const D4MATRIX& other) const;
    BOOL MatchesEuler(double a, double b, double c) const;
    // Recovers SetEuler's angles; traces "D4MATRIX::GetRPY error\n" when neither candidate
    // matches (always so for a matrix with a translation or a scale).
    void GetRPY(double* roll, double* pitch, double* yaw) const;
    void Decompose(double s, double* yscale, double* xscale) const;
    double AxisSine() const;
    // In place, Gauss-Jordan with full pivoting; 0 for a singular matrix (which is left altered).
    int Invert();
    // Two 16-bit masks (zero terms, terms of exactly 1.0) then the other terms as doubles.
    void Serialize(CArchive& ar);

private:
    static double D4MATRIX::* const kTerms[16];
};

// 1 above 0.99999999, -1 below -0.99999999, 0 within 1e-8, else x.
double clamp_unit(double x);
// Degrees to radians the way the geometry code does it (pi x 1/180).
double deg_to_rad(double degrees);
// Radians to degrees (x 180 / pi).
double rad_to_deg(double radians);
