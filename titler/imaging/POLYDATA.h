// POLYDATA: an integer path of points with the platform's poly-draw types (PT_MOVETO 6,
// PT_LINETO 2, PT_BEZIERTO 4; PT_CLOSEFIGURE, bit 0, closes a figure).
#pragma once
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lang/KOBJ.h"

class CDC;
class D4MATRIX;

class POLYDATA : public KOBJ {
    DECLARE_SERIAL(POLYDATA)
    DECLARE_KCLASS(POLYDATA)
public:
    POLYDATA();
    explicit POLYDATA(int n);
    POLYDATA(const POLYDATA& other);
    // The outline of one character of the font selected into the device context, the contours
    // closed with a line back to their start and quadratic records as cubic Beziers; empty when
    // the character has no outline. Handed out on the reference list.
    POLYDATA(CDC* dc, int code);
    // The same from the platform's native outline records; a record running past the block ends
    // the reading with what was complete.
    void ReadNativeOutline(const uint8_t* block, size_t size);

    KOBJ* Dup() const override;
    void Serialize(CArchive& ar) override;
    void TakeContents(KOBJ* source) override;

    // An index outside the path is a K error; nothing is stored.
    void SetPoint(int index, int type, int x, int y);
    void AddPoint(int type, int x, int y);
    void AppendPoint(int type, int x, int y);
    // A lineto back to the first point when the last differs from it.
    void CloseWithLine();
    // A new path: this one's points, then the other's; handed out on the reference list.
    POLYDATA* Concatenate(const POLYDATA& other) const;
    // Arrays for count points, all (0, 0) of type 0.
    void AllocatePoints();
    // AddPoint from a point of two 16.16 values, rounded.
    void AddFixedPoint(const POINTFX& point, int type);
    // A straight run from the last point to (x, y): one inner point per ten units (at most limit
    // unless it is -1, and never past a million points in all), then (x, y), all of the type.
    void AppendLine(int type, int x, int y, int limit);
    // The three Bezier points of one quadratic segment at each position a segment can have in a
    // spline record (A previous point, B control, C next point).
    void AddSplineFirst(const POINTFX& a, const POINTFX& b, const POINTFX& c);
    void AddSplineMiddle(const POINTFX& a, const POINTFX& b, const POINTFX& c);
    void AddSplineLast(const POINTFX& a, const POINTFX& b, const POINTFX& c);
    void AddSplineOnly(const POINTFX& a, const POINTFX& b, const POINTFX& c);

    void Translate(int dx, int dy);
    void Scale(double f);
    void ScaleXY(double fx, double fy);
    void Transform(const D4MATRIX& m);
    void FlipY();
    void LinesToBeziers();

    // {left, top, right, bottom}; with yUp the top is the largest y. Empty: all zero.
    RECT GetBounds(bool yUp) const;
    int IsFlat() const;
    int IsValid() const { return count >= 0 && count <= 100000; }

    void Draw(CDC* dc) const;
    // Draws the points as a path and fills it with the current brush.
    BOOL MakePath(CDC* dc) const;
    void Dump() const;

    int count = 0;
    int next = 0;
    std::vector<POINT> points;
    std::vector<uint8_t> types;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The platform's rounding of a coordinate: add one half, truncate toward zero. A value beyond
// the integers (a hostile stored path scaled or transformed) saturates at their ends, and one
// that is not a number becomes 0.
inline int round_coordinate(double v) {
    const double r = v + 0.5;
    if (r >= 2147483648.0)
        return INT32_MAX;
    if (r <= -2147483649.0)
        return INT32_MIN;
    return r == r ? static_cast<int>(r) : 0;
}
inline double FixedToDouble(FIXED f) { return f.value + f.fract / 65536.0; }
inline FIXED DoubleToFixed(double v) {
    const int32_t raw = static_cast<int32_t>(std::floor(v * 65536.0));
    FIXED f;
    f.value = static_cast<short>(raw >> 16);
    f.fract = static_cast<WORD>(raw & 0xFFFF);
    return f;
}
// t a + (1 - t) b, as 16.16 values.
POINTFX LerpFixedPoint(const POINTFX& a, const POINTFX& b, double t);
void InitIdentityMat2(MAT2* m);
void DumpPolydata(POLYDATA* path);
