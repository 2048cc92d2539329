// The smooth-spline solver shared by keyframe splines and curves: knot m of each coordinate at
// entry 3m, the two controls of span m at 3m + 1 and 3m + 2, so that the piecewise cubic through
// the knots has continuous first and second derivatives.
#pragma once
#include <vector>

struct SPLINE_ARRAYS {
    int knots = 0;
    int dims = 0;
    std::vector<double> values[3];  // 3 x knots - 2 entries used
    std::vector<double> weights;    // per span, 1 at start
};

// Zero-filled arrays for k knots of d coordinates (d at most 3); null for k < 1 or a bad d.
SPLINE_ARRAYS* spline_arrays_new(int knots, int dims);
void spline_arrays_free(SPLINE_ARRAYS* arrays);
// Two knots give controls at one and two thirds; more are relaxed in at most 16 sweeps until no
// control moves more than 0.001. Knots whose first and last coincide make a closed loop; otherwise
// the ends are natural.
void spline_solve(SPLINE_ARRAYS* arrays);
