/*
 * Finds the control points of a smooth piecewise cubic through given knots by repeated relaxation,
 * one coordinate at a time. The caller gets arrays from spline_arrays_new, fills in the knots and
 * the end controls it wants kept, calls mspline_solve and later frees the arrays. The span weights
 * are shared by the coordinates and act as the relative lengths of the spans.
 */
#include "imaging/MsplineSolve.h"

#include <algorithm>
#include <cmath>

SPLINE_ARRAYS* spline_arrays_new(int knots, int dims) {
    if (knots < 1 || dims < 1 || dims > 3)
        return nullptr;
    auto* a = new SPLINE_ARRAYS;
    a->knots = knots;
    a->dims = dims;
    for (int d = 0; d < dims; d++)
        a->values[d].assign(static_cast<size_t>(3 * knots), 0.0);
    a->weights.assign(static_cast<size_t>(knots), 1.0);
    return a;
}

void spline_arrays_free(SPLINE_ARRAYS* arrays) { delete arrays; }

void mspline_solve(SPLINE_ARRAYS* s, int flags) {
    if (!s || s->knots < 2)
        return;
    const int n = s->knots - 1;  // spans
    if (flags & MSPLINE_CHORDS) {
        for (int k = 0; k < n; k++) {
            double d2 = 0;
            for (int d = 0; d < s->dims; d++) {
                const double step = s->values[d][static_cast<size_t>(3 * k + 3)] - s->values[d][static_cast<size_t>(3 * k)];
                d2 += step * step;
            }
            // The floor keeps coincident knots from giving weights of zero, which would make the
            // divisors in relax zero. A step of (3, 4) gives 5.
            s->weights[static_cast<size_t>(k)] = std::max(0.01, std::sqrt(d2));
        }
    }
    // One differing coordinate opens the curve for all of them, so the coordinates agree on how
    // the ends are treated.
    bool closed = true;
    for (int d = 0; d < s->dims; d++)
        if (s->values[d][0] != s->values[d][static_cast<size_t>(3 * n)])
            closed = false;
    const bool fixedStart = (flags & MSPLINE_FIXED_START) != 0, fixedEnd = (flags & MSPLINE_FIXED_END) != 0;
    for (int d = 0; d < s->dims; d++) {
        std::vector<double>& v = s->values[d];
        auto P = [&](int k) -> double& { return v[static_cast<size_t>(3 * k)]; };
        auto C1 = [&](int k) -> double& { return v[static_cast<size_t>(3 * k + 1)]; };
        auto C2 = [&](int k) -> double& { return v[static_cast<size_t>(3 * k + 2)]; };
        if (n == 1 || (flags & MSPLINE_STRAIGHT)) {
            for (int k = 0; k < n; k++) {
                C1(k) = (2 * P(k) + P(k + 1)) / 3;
                C2(k) = (P(k) + 2 * P(k + 1)) / 3;
            }
            continue;
        }
        for (int k = 0; k < n; k++) {
            // The starting guess puts a control on its nearest knot; a fixed end control keeps the
            // caller's value.
            if (k != 0 || !fixedStart)
                C1(k) = P(k);
            if (k != n - 1 || !fixedEnd)
                C2(k) = P(k + 1);
        }
        auto w = [&](int k) { return s->weights[static_cast<size_t>(k)]; };
        // Continuity of first and second derivative at a knot between span in and span out.
        auto relax = [&](int in, int out, double p) {
            // With both weights 1, p = 3, C1(in) = 1 and C2(out) = 7, g is 12 and h is 6, giving
            // controls 1.5 and 4.5, equally far from the knot. The outer controls belong to
            // neighbouring knots, which is why several sweeps are needed.
            const double a = w(in), b = w(out);
            const double g = (a + b) * (a + b) * p;
            const double h = a * a * C2(out) - b * b * C1(in);
            const double c2 = (g - h) / (2 * (b * b + a * b));
            const double c1 = (g + h) / (2 * (a * a + a * b));
            const double change = std::max(std::fabs(c2 - C2(in)), std::fabs(c1 - C1(out)));
            C2(in) = c2;
            C1(out) = c1;
            return change;
        };
        for (int sweep = 0; sweep < 16; sweep++) {
            double largest = 0;
            for (int k = 1; k < n; k++)
                largest = std::max(largest, relax(k - 1, k, P(k)));
            if (closed) {
                largest = std::max(largest, relax(n - 1, 0, P(0)));
            } else {
                if (!fixedStart)
                    C1(0) = C2(0) + (P(0) - P(1)) / 3;
                if (!fixedEnd)
                    C2(n - 1) = C1(n - 1) + (P(n) - P(n - 1)) / 3;
            }
            // The largest move of the whole sweep decides, so one unsettled knot keeps the others
            // being relaxed.
            if (largest <= 0.001)
                break;
        }
    }
}
