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

enum {
    MSPLINE_FIXED_START = 1,  // the first span's first control is given and kept
    MSPLINE_FIXED_END = 2,    // the last span's second control is given and kept
    MSPLINE_CHORDS = 4,       // span weights are the chord lengths (at least 0.01)
    MSPLINE_STRAIGHT = 8,     // every span straight: controls at one and two thirds
};

// Two knots (or straight spans) give controls at one and two thirds; more are relaxed in at most
// 16 sweeps until no control moves more than 0.001. Knots whose first and last coincide in every
// coordinate make a closed loop; otherwise a free end is natural.
void mspline_solve(SPLINE_ARRAYS* arrays, int flags = 0);
