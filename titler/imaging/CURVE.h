// CURVE: the editable outline of the title designer, a list of points in space that describes one
// or more figures of lines, cubic Bezier segments and smooth interpolated runs. Points carry a code
// (what they end) and, where two segments meet, a smoothness state that the editing operations keep.
#pragma once
struct SPLINE_ARRAYS;
#include <cstdint>
#include <vector>

#include "imaging/D3VECTOR.h"
#include "lang/KOBJ.h"
#include "render/RESOLUTION_LISTENER.h"

class D4MATRIX;
class POLYDATA;

// Point codes.
#define CURVE_MOVETO 1
#define CURVE_LINETO 2
#define CURVE_BEZIER 3   // end point of a Bezier segment
#define CURVE_MSPLINE 4
#define CURVE_CONTROL 5  // Bezier control point
// Smoothness of a joint.
#define CURVE_CORNER 0
#define CURVE_SMOOTH 1
#define CURVE_SYMMETRIC 2

struct CURVE_POINT {
    double x = 0, y = 0, z = 0;
    uint8_t code = 0;
    uint8_t smooth = 0;
};

// What CURVE::FindNearest answers.
struct CURVE_NEAREST {
    D3VECTOR point;
    double t = 0;
    double dist2 = 0;
    int start = -1;  // index of the start point of the nearest segment
};

class CURVE : public KOBJ, public RESOLUTION_LISTENER {
    DECLARE_SERIAL(CURVE)
    DECLARE_KCLASS(CURVE)
public:
    CURVE();
    // A curve from the n values of the running command's list.
    explicit CURVE(int listCount);
    CURVE(const CURVE& other);
    CURVE(const POLYDATA& path, const D4MATRIX& m);
    // kind 0 a rectangle, 1 an ellipse, inside the box of the two corners.
    CURVE(double x0, double y0, double x1, double y1, int kind);

    KOBJ* Dup() const override;
    // The curve's copy; null for none.
    static CURVE* Clone(const CURVE* curve);
    void Serialize(CArchive& ar) override;
    ACTION* MakeAction() override;
    void* GetData() override;
    void TakeContents(KOBJ* source) override;
    void OnScale(double factor) override;

    void ParseList(int listCount);
    POLYDATA* ToPolydata(const D4MATRIX& m) const;
    void ExpandMsplines();
    int ExpandMsplineRun(int anchor);
    // The solved spline through the count points from first on (knot m at entry 3m of three
    // coordinate arrays); null when there is no memory for it.
    SPLINE_ARRAYS* MakeSpline(int first, int count) const;
    void Subdivide(double t, double f);
    void SplitBezier(int start, double t);
    double BezierFlatness(int start) const;
    BOOL IsTinyBezier(int start) const;
    void Transform(const D4MATRIX& m);
    void Translate(double dx, double dy, double dz);
    void Scale(double sx, double sy, double sz);
    // About x, then y, then z.
    void Rotate(double ax, double ay, double az);
    void Append(const CURVE& other);
    void Reverse();

    int Count() const { return static_cast<int>(m_points.size()); }
    CURVE_POINT* GetPoint(int i);
    int GetCode(int i) const;
    int GetSmooth(int i) const;
    int FigureStart(int i) const;
    int FigureEnd(int i) const;
    BOOL IsFigureClosed(int i) const;
    int NextInFigure(int i) const;
    int PrevInFigure(int i) const;
    int FindCode(int code, int start) const;
    int NearestPointIndex(double x, double y, double radius) const;
    BOOL IsJoint(int i) const;
    BOOL CanBeSymmetric(int i) const;
    int ComputeSmooth(int i) const;
    void RecomputeSmooth();
    // Whether the points form figures: a moveto first, every control pair followed by its end.
    BOOL IsWellFormed() const;

    // ---- point editing ----
    void InsertRaw(const D3VECTOR& p, int code, int index, int smooth);
    void RemoveRaw(int index);
    void InsertPoint(const D3VECTOR& p, int code, int index, int smooth);
    int AppendToFigure(const D3VECTOR& p, int code, int index);
    int DeletePoint(int index);
    int DeleteFigureLast(int index);
    void OpenFigure(int index);
    void InsertLastCopy(int index);
    void InsertLastCopyIfOpen(int index);
    int SetCode(int index, int code);
    void SetSmooth(int index, int smooth);
    void RepairSmooth();
    void OffsetPoint(int index, double dx, double dy, double dz);
    void MovePoints(int first, int last, double dx, double dy, double dz);
    void MovePoint(int index, double dx, double dy, double dz) { MovePoints(index, index, dx, dy, dz); }
    // B moves onto the line through A and J, beyond J, at its old distance.
    void AlignHandle(int a, int j, int b);
    void MirrorHandle(int a, int j, int b);
    void AlignOpposite(int a, int j);
    void AlignChain(int j, int b);
    void RealignAfter(int j);
    CURVE_NEAREST FindNearest(const D3VECTOR& q) const;
    int InsertPointNear(const D3VECTOR& q);

    std::vector<CURVE_POINT> m_points;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    D3VECTOR At(int i) const;
    // The figure of a point: its first and last index and whether it is closed. The In forms
    // take it ready, so walks over whole figures stay linear.
    struct FIGURE {
        int start = 0, end = 0;
        bool closed = false;
    };
    FIGURE FigureOf(int i) const;
    int NextIn(int i, const FIGURE& f) const;
    int PrevIn(int i, const FIGURE& f) const;
    BOOL IsJointIn(int i, const FIGURE& f) const;
    int ComputeSmoothIn(int i, const FIGURE& f) const;
};

CURVE* cmd_curve(int listCount);
// The setter of a DOUBLE system variable that takes values from 0.01 to 100 (0 refuses).
int set_bounded_double(class KVAL* value, struct SYSVAR_DESC* row);
// The curve command with the given list values.
ACTION* action_curve(const class KVAL* values, int count);
void register_curve_commands();
