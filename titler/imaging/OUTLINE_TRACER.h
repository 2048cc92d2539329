// OUTLINE_TRACER: traces every contour of a frame buffer's alpha above a threshold and fits each
// with lines and cubic Bezier segments into one integer path in glyph units (2048 per default
// object size, origin at the canvas centre, y up). The same fitter takes the points of a curve.
//
// Numeric trouble (a zero-length parameter run, a flat Newton step, a singular least-squares
// system) is checked for explicitly; nothing relies on floating-point traps, and every working
// array is bounded by the contour's size, itself at most kMaxPoints.
#pragma once
#include <windows.h>

#include <vector>

#include "imaging/D2POINT.h"

class CURVE;
class FBUF;
class POLYDATA;

class OUTLINE_TRACER {
public:
    static constexpr int kMaxPoints = 10000;

    struct BREAK {
        int index = 0;
        int corner = 0;
        D2POINT leaving;   // unit tangent into the next run
        D2POINT arriving;  // unit tangent from the previous run, pointing back
    };

    OUTLINE_TRACER(double fitFactor, int tangentNeighbours, double lineFactor, int straightNeighbours,
                   BOOL pixelSteps, BOOL closeFigures, BOOL quiet);

    // Every contour of the rectangle (null: the bounds) as one path, null when none was long
    // enough. The path is on the thread's list of new objects.
    POLYDATA* Trace(const FBUF* fbuf, int rasterWidth, int rasterHeight, const RECT* rect, int threshold);
    POLYDATA* FitCurvePoints(const CURVE* curve, BOOL closureByTolerance);

    void MapPoint(POINT pixel, POINT& out, BOOL centre) const;
    void MapBox(const RECT& box, RECT& out) const;
    void PixelToCanvas(POINT pixel, D2POINT& out, BOOL centre) const;

    // ---- the fitter, on the current contour ----
    POLYDATA* FinishContour();
    void Smooth();
    void BuildBreaks();
    void SpreadDuplicates();
    void FitSegments();
    POLYDATA* MakePolydata() const;
    BOOL IsCorner(int i) const;
    BOOL IsStraightAt(int i, D2POINT& forward, D2POINT& backward) const;
    void EndTangents(int i, D2POINT& forward, D2POINT& backward) const;
    void RotateStart(int i);
    static BOOL IsLine(const D2POINT* points, int first, int last, double tolerance);
    void FitCubic(int first, int last, D2POINT t1, D2POINT t2, double e2);
    void Parameterize(int first, int last, std::vector<double>& u) const;
    void GenerateBezier(int first, int last, const std::vector<double>& u, D2POINT t1, D2POINT t2,
                        D2POINT seg[4]) const;
    static double NewtonStep(const D2POINT seg[4], const D2POINT& p, double u);
    void Reparameterize(int first, int last, std::vector<double>& u, const D2POINT seg[4]) const;
    double MaxError(int first, int last, const std::vector<double>& u, const D2POINT seg[4], int& split) const;
    void FitTwoPoints(int first, int last, D2POINT t1, D2POINT t2, D2POINT seg[4]) const;

    std::vector<D2POINT> m_raw;
    std::vector<D2POINT> m_smoothed;
    std::vector<D2POINT> m_segments;  // four points per segment
    std::vector<BREAK> m_breaks;
    double m_xStep = 0, m_yStep = 0, m_diagStep = 0;
    double m_fitTolerance = 0, m_lineTolerance = 0;
    int m_tangentNeighbours = 3, m_straightNeighbours = 15;
    BOOL m_pixelSteps = FALSE, m_closeFigures = FALSE, m_quiet = TRUE;
    BOOL m_closureByTolerance = FALSE;
    BOOL m_closed = FALSE;
    int m_contourNumber = 1;

    // Follows the contour from its start pixel clockwise into m_raw, marking its pixels in
    // visited (one byte per buffer pixel).
    void FollowContour(const FBUF* fbuf, const RECT& area, int threshold, int sx, int sy,
                       std::vector<uint8_t>& visited);

private:
    void AppendSegment(const D2POINT& a, const D2POINT& b, const D2POINT& c, const D2POINT& d);
    // Wrapped (closed) or clamped (open) neighbour index.
    int Around(int i, int offset) const;
};

void canvas_to_glyph(const D2POINT& p, POINT& out);
POLYDATA* fit_curve_outline(const CURVE* curve, double fitFactor, int tangentNeighbours,
                            double lineFactor, int straightNeighbours, BOOL closureByTolerance);
// The Bezier of degree 1 to 3 at t, by repeated interpolation.
void bezier_eval(int degree, const D2POINT* points, double t, D2POINT& out);
double bernstein0(double u);
double bernstein1(double u);
double bernstein2(double u);
double bernstein3(double u);
