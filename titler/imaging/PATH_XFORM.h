// Curves to splines of transforms: frames that follow a curve's tangent, for animating along a
// path and for letters standing on a baseline curve.
#pragma once
#include "imaging/D3VECTOR.h"
#include "imaging/SPLINE.h"

class CURVE;
class TFORM;

enum { PATH_DISCONTINUOUS = 1, PATH_AVERAGED = 2, PATH_ROUNDED = 3 };

// The transforms along a spline of points.
SPLINE* path_to_xform(SPLINE* points, const D3VECTOR& normal, const D3VECTOR& forward, const D3VECTOR& up,
                      int corners, int realBeztang, int scaleBez);
// Unit tangent at u of a Bezier group, and its scale factor.
D3VECTOR get_path_tang(int real, const D3VECTOR& start, const D3VECTOR& c1, const D3VECTOR& c2,
                       const D3VECTOR& end, double u, double* factor);
SPLINE* cmd_path(CURVE* path, CURVE* path2, int corners, int realBeztang, int scaleBez, double flatness);
// The text baseline's conversion: forward along x when axisFlag is 1, the normal out of the page
// when normalFlag is set; a static spline.
SPLINE* outline2spl_xform(CURVE* curve, double flatness, int normalFlag, int axisFlag);
// param then time of every knot.
std::vector<double> spline_param_pairs(const SPLINE* spline);
// The param of every knot followed by a move, then the last knot's: where the sub-paths end.
std::vector<double> spline_subpath_ends(const SPLINE* spline);
// The transform at a distance along the path, through a table of distance and time pairs.
TFORM* geo2para(SPLINE* spline, double distance, const std::vector<double>& table);

void register_path_commands();
