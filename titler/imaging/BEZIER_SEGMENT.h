// BEZIER_SEGMENT: a cubic segment in space with its share [t0, t1] of the parameter of the
// segment it was split from, and the nearest-point search of the curve editor.
#pragma once
#include "imaging/D3VECTOR.h"

class BEZIER_SEGMENT {
public:
    BEZIER_SEGMENT(const D3VECTOR& a, const D3VECTOR& b, const D3VECTOR& c, const D3VECTOR& d);

    void SetQuery(double x, double y, double z);
    // The largest coordinate of the second differences of the control points.
    double Flatness() const;
    void Evaluate(D3VECTOR& out, double u) const;
    void Split(double u, D3VECTOR left[4], D3VECTOR right[4]) const;
    void NearestOnChord();
    // Fills nearest, t and dist2 with the global nearest point (the first of equals). Halves that
    // cannot hold a nearer point than one already found are not searched, at most kMaxSteps
    // segments are examined (beyond them the rest count as straight), and a segment with a
    // coordinate that is not a finite number answers its first point.
    void FindNearest(int depth);

    D3VECTOR p0, p1, p2, p3;
    double t0 = 0, t1 = 1;
    D3VECTOR query, nearest;
    double t = 0;
    double dist2 = 0;

private:
    static constexpr int kMaxSteps = 20000;
    void Search(int depth, double tolerance, double& best, int& steps);
    // The squared plane distance from the query to the bounding box of the control points.
    double BoxDistance2() const;
};

void bezier_nearest_point(const D3VECTOR& query, const D3VECTOR& p0, const D3VECTOR& p1,
                          const D3VECTOR& p2, const D3VECTOR& p3, D3VECTOR& point, double& t,
                          double& dist2);
// The nearest point of the segment a-b to the query in the plane (z interpolated); t is its
// parameter along a-b.
void segment_nearest_point(double qx, double qy, double qz, double ax, double ay, double az,
                           double bx, double by, double bz, D3VECTOR& point, double& t, double& dist2);
