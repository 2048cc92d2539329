// The curve fitter of OUTLINE_TRACER: smoothing, corners and straight runs as breaks, straight
// runs as lines and the rest as least-squares cubics with Newton re-parameterization and
// recursive splitting, written as an integer path in glyph units.
#include <algorithm>
#include <cmath>

#include "app/TarsoStatus.h"
#include "imaging/OUTLINE_TRACER.h"
#include "imaging/POLYDATA.h"
#include "lang/KError.h"
#include "lang/KStrings.h"
#include "lang/KUtil.h"
#include "render/CANVAS.h"

namespace {

D2POINT Sub(const D2POINT& a, const D2POINT& b) { return D2POINT{a.x - b.x, a.y - b.y}; }
D2POINT Add(const D2POINT& a, const D2POINT& b) { return D2POINT{a.x + b.x, a.y + b.y}; }
D2POINT Mul(const D2POINT& a, double k) { return D2POINT{a.x * k, a.y * k}; }
double Dot(const D2POINT& a, const D2POINT& b) { return a.x * b.x + a.y * b.y; }
// The zero vector stands for no direction, when the length is zero or not finite; IsZero tests for
// it.
D2POINT Unit(D2POINT v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(l > 0) || !std::isfinite(l))
        return D2POINT{0, 0};
    return D2POINT{v.x / l, v.y / l};
}
bool IsZero(const D2POINT& v) { return v.x == 0 && v.y == 0; }

int Glyph(double v, double size) {
    // The default object size maps to 2048 units: half of it gives 1024.5, cut to 1024. The clamp
    // below keeps the conversion to int within range.
    const double g = 0.5 + 2048 * v / size;
    if (!std::isfinite(g))
        return 0;
    return static_cast<int>(std::clamp(g, -2147483647.0, 2147483647.0));
}

void Progress(BOOL quiet, UINT id, int a, int b) {
    if (quiet)
        return;
    CString text;
    format_string_id(text, id, a, b);
    StatusSetText(text);
}

// Limit for each component of the sum of two unit vectors; the sum is zero when they point exactly
// opposite ways.
constexpr double kStraight = 0.005;
constexpr double kCornerWide = -0.5;  // cos 120 degrees
// About 148 degrees, a looser limit than the wide one because direct neighbours give a coarser
// angle.
constexpr double kCornerNear = -0.85;
constexpr double kFitTiny = 1e-12;

}  // namespace

// With 10 points in a closed contour, points 0 and 9 are the same spot and the period is 9: one
// step back from 0 gives 8, and three back from 1 gives 7. An open contour stops at its ends.
int OUTLINE_TRACER::Around(int i, int offset) const {
    const int n = static_cast<int>(m_raw.size());
    int j = i + offset;
    if (m_closed && n > 1) {
        // Past either end the walk goes on beyond the repeated point, which is skipped; the last
        // point itself is taken as it is (a curve closed within a tolerance keeps its own end).
        const int period = n - 1;
        while (j < 0)
            j += period;
        while (j > n - 1)
            j -= period;
        return j;
    }
    return std::clamp(j, 0, n - 1);
}

// Turns the collected raw points into a path, or null for fewer than four points or no segments.
// Closure has to be settled first, because smoothing, neighbour lookup and the choice of the start
// all depend on m_closed.
POLYDATA* OUTLINE_TRACER::FinishContour() {
    const int n = static_cast<int>(m_raw.size());
    if (n < 4)
        return nullptr;
    const D2POINT first = m_raw.front(), last = m_raw.back();
    if (m_closureByTolerance) {
        const CANVAS& c = CANVAS::Current();
        // The ends may differ by one hundredth of the canvas in each direction, so by 19.2 on a
        // width of 1920.
        m_closed = std::fabs(first.x - last.x) <= 0.01 * c.Width() && std::fabs(first.y - last.y) <= 0.01 * c.Height();
        if (!m_closed) {
            // An open contour gives up its two end samples for their inner neighbours; the number
            // of points stays the same.
            m_raw.front() = m_raw[1];
            m_raw.back() = m_raw[static_cast<size_t>(n - 2)];
        }
    } else {
        m_closed = first.x == last.x && first.y == last.y;
    }
    Smooth();
    FitSegments();
    return MakePolydata();
}

// Weights neighbours 1-2-1, so 0, 4, 0 turns the middle into 2. The averages read m_raw and write
// to a separate array, so an already smoothed point never feeds the next one. The ends of an open
// contour stay as they are.
void OUTLINE_TRACER::Smooth() {
    const int n = static_cast<int>(m_raw.size());
    m_smoothed.assign(m_raw.begin(), m_raw.end());
    for (int i = 1; i < n - 1; i++)
        m_smoothed[static_cast<size_t>(i)] =
            Mul(Add(Add(m_raw[static_cast<size_t>(i - 1)], Mul(m_raw[static_cast<size_t>(i)], 2)), m_raw[static_cast<size_t>(i + 1)]), 0.25);
    // The point before the repeated one is the true neighbour of point 0, hence n - 2. The last
    // point then copies the first so that the loop still meets.
    if (m_closed && n >= 3) {
        m_smoothed[0] = Mul(Add(Add(m_raw[static_cast<size_t>(n - 2)], Mul(m_raw[0], 2)), m_raw[1]), 0.25);
        m_smoothed[static_cast<size_t>(n - 1)] = m_smoothed[0];
    }
    Progress(m_quiet, 2350, m_contourNumber, 0);
}

// Averages the next and the previous m_tangentNeighbours smoothed points and takes the directions
// from point i to those averages. Both vectors point away from i, so on a smooth stretch backward
// is roughly the opposite of forward, not equal to it.
void OUTLINE_TRACER::EndTangents(int i, D2POINT& forward, D2POINT& backward) const {
    const int k = m_tangentNeighbours;
    D2POINT after{0, 0}, before{0, 0};
    for (int j = 1; j <= k; j++) {
        after = Add(after, m_smoothed[static_cast<size_t>(Around(i, j))]);
        before = Add(before, m_smoothed[static_cast<size_t>(Around(i, -j))]);
    }
    const D2POINT& s = m_smoothed[static_cast<size_t>(i)];
    forward = Unit(Sub(Mul(after, 1.0 / k), s));
    backward = Unit(Sub(Mul(before, 1.0 / k), s));
}

BOOL OUTLINE_TRACER::IsStraightAt(int i, D2POINT& forward, D2POINT& backward) const {
    const int n = static_cast<int>(m_smoothed.size());
    const int k = m_straightNeighbours;
    // There is no wrapping here, unlike EndTangents: points too near either end count as not
    // straight, even in a closed contour, and the two output vectors are left untouched.
    if (i - k < 0 || i + k > n - 1)
        return FALSE;
    D2POINT after{0, 0}, before{0, 0};
    for (int j = 1; j <= k; j++) {
        after = Add(after, m_smoothed[static_cast<size_t>(i + j)]);
        before = Add(before, m_smoothed[static_cast<size_t>(i - j)]);
    }
    const D2POINT& s = m_smoothed[static_cast<size_t>(i)];
    forward = Unit(Sub(Mul(after, 1.0 / k), s));
    backward = Unit(Sub(Mul(before, 1.0 / k), s));
    const D2POINT sum = Add(forward, backward);
    // Opposite unit vectors cancel on a straight stretch. A turn of 0.01 radian leaves a sum about
    // 0.01 long, which already fails.
    return std::fabs(sum.x) < kStraight && std::fabs(sum.y) < kStraight;
}

// Works on the raw points, since smoothing rounds off the very corners it looks for. The angle
// must be at most 120 degrees three points away and at most about 148 degrees at the direct
// neighbours: the first test ignores pixel steps, the second places the corner at the bend itself.
BOOL OUTLINE_TRACER::IsCorner(int i) const {
    const int n = static_cast<int>(m_raw.size());
    if (n < 4) {
        CString text;
        load_string(text, 2353);
        k_fatal("%s", static_cast<LPCSTR>(text));
    }
    if (!m_closed && (i == 0 || i == n - 1))
        return TRUE;
    const D2POINT& p = m_raw[static_cast<size_t>(i)];
    D2POINT a = Unit(Sub(m_raw[static_cast<size_t>(Around(i, -3))], p));
    D2POINT b = Unit(Sub(m_raw[static_cast<size_t>(Around(i, 3))], p));
    if (IsZero(a) || IsZero(b) || Dot(a, b) < kCornerWide)
        return FALSE;
    a = Unit(Sub(m_raw[static_cast<size_t>(Around(i, -1))], p));
    b = Unit(Sub(m_raw[static_cast<size_t>(Around(i, 1))], p));
    return Dot(a, b) >= kCornerNear;
}

// Makes point k the start of a closed contour: A B C D A with k = 2 becomes C D A B C. Raw and
// smoothed points turn together so that an index means the same point in both. BuildBreaks calls
// this before it records a break, so no stored index goes stale.
void OUTLINE_TRACER::RotateStart(int k) {
    const int n = static_cast<int>(m_raw.size());
    if (!m_closed || k <= 0 || k >= n - 1)
        return;
    // The distinct points turn round; the repeated point follows the new start again.
    for (std::vector<D2POINT>* v : {&m_raw, &m_smoothed}) {
        v->pop_back();
        std::rotate(v->begin(), v->begin() + k, v->end());
        v->push_back(v->front());
    }
}

// Fills m_breaks with the indices where fitting must stop and start again, in rising order from 0
// to the last point. The start is moved to the first corner, failing that to the first straight
// point; failing both it stays where it is with one shared tangent. A second walk then adds the
// inner corners and the ends of straight runs.
void OUTLINE_TRACER::BuildBreaks() {
    const int n = static_cast<int>(m_raw.size());
    m_breaks.clear();
    D2POINT startForward{0, 0}, startBackward{0, 0};
    int startCorner = 0;
    int corner = -1;
    // A closed contour skips its last point, which repeats the first. An open one finds its corner
    // at 0 at once, so it is never rotated.
    for (int i = 0; i < (m_closed ? n - 1 : n) && corner < 0; i++)
        if (IsCorner(i))
            corner = i;
    if (corner >= 0) {
        // A corner gets its raw position back, as smoothing has pulled it inwards. This precedes
        // the rotation, while the index still fits.
        m_smoothed[static_cast<size_t>(corner)] = m_raw[static_cast<size_t>(corner)];
        RotateStart(corner);
        // RotateStart does nothing for corner 0, so the repeated end point has to receive the
        // restored corner here.
        if (m_closed)
            m_smoothed.back() = m_smoothed.front();
        EndTangents(0, startForward, startBackward);
        startCorner = 1;
    } else {
        int straight = -1;
        D2POINT f, b;
        for (int i = 0; i < n && straight < 0; i++)
            if (IsStraightAt(i, f, b))
                straight = i;
        if (straight >= 0) {
            // The search stopped at this point, so f and b still hold its directions.
            RotateStart(straight);
            startForward = f;
            startBackward = b;
        } else {
            EndTangents(0, startForward, startBackward);
            if (m_closed) {
                // One line through the start, halfway between the two one-sided directions, lets
                // the closed curve meet itself without a kink.
                const D2POINT t = Unit(Mul(Sub(startForward, startBackward), 0.5));
                startForward = t;
                startBackward = Mul(t, -1);
            }
        }
    }
    BREAK first;
    first.index = 0;
    first.corner = startCorner;
    first.leaving = startForward;
    m_breaks.push_back(first);
    D2POINT f, b;
    bool wasStraight = IsStraightAt(0, f, b);
    for (int i = 1; i <= n - 2; i++) {
        const bool straight = IsStraightAt(i, f, b);
        if (IsCorner(i)) {
            // Restored before EndTangents, which measures its directions from this smoothed point.
            m_smoothed[static_cast<size_t>(i)] = m_raw[static_cast<size_t>(i)];
            BREAK br;
            br.index = i;
            br.corner = 1;
            // The two sides keep their own tangents, so the curve may change direction sharply
            // here.
            EndTangents(i, br.leaving, br.arriving);
            m_breaks.push_back(br);
        } else if (i >= 2 && straight != wasStraight) {
            BREAK br;
            // The break sits on a straight point in both cases: if points 5 to 9 are straight, the
            // breaks fall on 5 and, noticed at 10, on 9.
            br.index = straight ? i : i - 1;
            if (straight) {
                // Half the difference of backward and forward points against the direction of
                // travel: (-1, 0) and (1, 0) give (-1, 0). That is the arriving tangent, and its
                // opposite is the leaving one.
                const D2POINT r = Unit(Mul(Sub(b, f), 0.5));
                br.arriving = r;
                br.leaving = Mul(r, -1);
            }
            m_breaks.push_back(br);
        }
        wasStraight = straight;
    }
    BREAK last;
    last.index = n - 1;
    last.corner = startCorner;
    // Reusing the start's backward tangent makes the end of a closed contour arrive in line with
    // the way it set out.
    if (!IsZero(startBackward)) {
        last.arriving = startBackward;
    } else {
        D2POINT ef, eb;
        EndTangents(n - 1, ef, eb);
        last.arriving = eb;
    }
    if (last.index > m_breaks.back().index)
        m_breaks.push_back(last);
}

// Moves equal neighbours apart so that steps between them get a length: 0, 4, 4, 4 becomes 0, 2,
// 3, 4. The earlier point of a pair is moved to halfway between its predecessor and the later one;
// at the very start the second is moved instead, so point 0 stays. No point is removed, so the
// break indices remain valid.
void OUTLINE_TRACER::SpreadDuplicates() {
    const int n = static_cast<int>(m_smoothed.size());
    for (int i = 1; i < n; i++) {
        D2POINT& s = m_smoothed[static_cast<size_t>(i)];
        if (!(s == m_smoothed[static_cast<size_t>(i - 1)]))
            continue;
        if (i == 1) {
            if (n > 2)
                s = Mul(Add(m_smoothed[0], m_smoothed[2]), 0.5);
        } else {
            m_smoothed[static_cast<size_t>(i - 1)] = Mul(Add(m_smoothed[static_cast<size_t>(i - 2)], s), 0.5);
        }
    }
}

// True when the points strictly between a and b lie within the box of the two ends and within
// tolerance of the line through them. Neighbouring indices have nothing between them and count as
// a line; a == b does not.
BOOL OUTLINE_TRACER::IsLine(const D2POINT* p, int a, int b, double tolerance) {
    if (a == b)
        return FALSE;
    const D2POINT& A = p[a];
    const D2POINT& B = p[b];
    const double loX = std::min(A.x, B.x), hiX = std::max(A.x, B.x);
    const double loY = std::min(A.y, B.y), hiY = std::max(A.y, B.y);
    const double dx = B.x - A.x;
    const bool vertical = std::fabs(dx) <= k_epsilon;
    const double k = vertical ? 0 : (B.y - A.y) / dx;
    const double norm = std::sqrt(k * k + 1);
    for (int i = a + 1; i < b; i++) {
        const D2POINT& q = p[i];
        // Rejects runs that overshoot an end and come back. For an exactly horizontal or vertical
        // chord the box has no thickness, so inner points must match that coordinate exactly,
        // whatever the tolerance.
        if (q.x < loX || q.x > hiX || q.y < loY || q.y > hiY)
            return FALSE;
        // Distance from the slope form: for ends (0, 0) and (4, 4), k is 1, and point (1, 2) gives
        // 1 / 1.414, about 0.707.
        const double d = vertical ? std::fabs(q.x - A.x) : std::fabs((A.y - q.y) + (q.x - A.x) * k) / norm;
        // Written as a negation so that a distance that is not a number also fails.
        if (!(d <= tolerance))
            return FALSE;
    }
    return TRUE;
}

void OUTLINE_TRACER::AppendSegment(const D2POINT& a, const D2POINT& b, const D2POINT& c, const D2POINT& d) {
    m_segments.insert(m_segments.end(), {a, b, c, d});
}

// Goes from break to break, writing a line where one fits and cubics otherwise. Duplicates are
// spread only after BuildBreaks, because putting raw corners back can create new ones.
void OUTLINE_TRACER::FitSegments() {
    m_segments.clear();
    BuildBreaks();
    SpreadDuplicates();
    const int m = static_cast<int>(m_breaks.size()) - 1;
    for (int i = 0; i < m;) {
        const int bi = m_breaks[static_cast<size_t>(i)].index;
        int line = -1;
        // The farthest break is tried first, so one line can swallow several breaks; i then jumps
        // to its end.
        for (int j = m; j > i && line < 0; j--)
            if (IsLine(m_smoothed.data(), bi, m_breaks[static_cast<size_t>(j)].index, m_lineTolerance))
                line = j;
        if (line >= 0) {
            const D2POINT& a = m_smoothed[static_cast<size_t>(bi)];
            const D2POINT& b = m_smoothed[static_cast<size_t>(m_breaks[static_cast<size_t>(line)].index)];
            // A line is stored as a cubic with its controls on its ends, which keeps m_segments in
            // groups of four.
            AppendSegment(a, a, b, b);
            Progress(m_quiet, 2351, m_contourNumber, static_cast<int>(m_segments.size() / 4));
            i = line;
            continue;
        }
        // The tolerance is squared because MaxError returns squared distances: 2 is passed as 4.
        FitCubic(bi, m_breaks[static_cast<size_t>(i + 1)].index, m_breaks[static_cast<size_t>(i)].leaving,
                 m_breaks[static_cast<size_t>(i + 1)].arriving, m_fitTolerance * m_fitTolerance);
        i++;
    }
}

// Places the controls a third of the chord away from the ends along the tangents, so a chord of 9
// puts them 3 away. t2 points back into the run, hence the addition at both ends. Used for runs of
// two points and when least squares gives no usable answer.
void OUTLINE_TRACER::FitTwoPoints(int first, int last, D2POINT t1, D2POINT t2, D2POINT seg[4]) const {
    const D2POINT& p0 = m_smoothed[static_cast<size_t>(first)];
    const D2POINT& p3 = m_smoothed[static_cast<size_t>(last)];
    const D2POINT d = Sub(p3, p0);
    const double len = std::sqrt(Dot(d, d)) / 3;
    seg[0] = p0;
    seg[1] = Add(p0, Mul(t1, len));
    seg[2] = Add(p3, Mul(t2, len));
    seg[3] = p3;
}

// Gives the points parameters from 0 to 1 in proportion to the distance travelled: steps of 1, 1
// and 2 give 0, 0.25, 0.5 and 1. With m_pixelSteps the length comes from the kind of step,
// horizontal, vertical or diagonal, instead of being measured.
void OUTLINE_TRACER::Parameterize(int first, int last, std::vector<double>& u) const {
    u.assign(static_cast<size_t>(last - first + 1), 0.0);
    for (int i = first + 1; i <= last; i++) {
        const D2POINT& a = m_smoothed[static_cast<size_t>(i - 1)];
        const D2POINT& b = m_smoothed[static_cast<size_t>(i)];
        double step;
        if (m_pixelSteps)
            step = a.y == b.y ? m_xStep : a.x == b.x ? m_yStep : m_diagStep;
        else
            step = std::sqrt(Dot(Sub(b, a), Sub(b, a)));
        u[static_cast<size_t>(i - first)] = u[static_cast<size_t>(i - first - 1)] + step;
    }
    const double total = u.back();
    // A run without length (all points on one spot) gets evenly spaced parameters.
    if (!(total > 0) || !std::isfinite(total)) {
        // FitCubic calls this only for runs of at least three points, so the divisor is not zero.
        for (size_t k = 0; k < u.size(); k++)
            u[k] = static_cast<double>(k) / static_cast<double>(u.size() - 1);
        return;
    }
    for (double& v : u)
        v /= total;
}

// Least-squares fit with both ends and both tangent directions fixed, which leaves two unknowns:
// how far each control lies along its tangent. The sums build the 2 x 2 normal equations, solved
// by Cramer's rule.
void OUTLINE_TRACER::GenerateBezier(int first, int last, const std::vector<double>& u, D2POINT t1, D2POINT t2,
                                    D2POINT seg[4]) const {
    const D2POINT& p0 = m_smoothed[static_cast<size_t>(first)];
    const D2POINT& p3 = m_smoothed[static_cast<size_t>(last)];
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (int i = first; i <= last; i++) {
        const double v = u[static_cast<size_t>(i - first)];
        const D2POINT a1 = Mul(t1, bernstein1(v)), a2 = Mul(t2, bernstein2(v));
        c00 += Dot(a1, a1);
        c01 += Dot(a1, a2);
        c11 += Dot(a2, a2);
        // What is left of the point after a cubic whose controls sit on its own ends; the two
        // tangent terms have to make up this difference.
        const D2POINT d = Sub(m_smoothed[static_cast<size_t>(i)],
                              Add(Mul(p0, bernstein0(v) + bernstein1(v)), Mul(p3, bernstein2(v) + bernstein3(v))));
        x0 += Dot(d, a1);
        x1 += Dot(d, a2);
    }
    double det = c00 * c11 - c01 * c01;
    if (det == 0)
        det = c00 * c11 * kFitTiny;
    if (det != 0) {
        const double aL = (x0 * c11 - x1 * c01) / det, aR = (c00 * x1 - c01 * x0) / det;
        // A negative distance would put a control behind its end and turn the curve the wrong way,
        // so it is refused like a value that is not finite.
        if (std::isfinite(aL) && std::isfinite(aR) && aL >= 0 && aR >= 0) {
            seg[0] = p0;
            seg[1] = Add(p0, Mul(t1, aL));
            seg[2] = Add(p3, Mul(t2, aR));
            seg[3] = p3;
            return;
        }
    }
    FitTwoPoints(first, last, t1, t2, seg);
}

// One Newton step towards the parameter whose curve point is nearest to p. There the offset is
// perpendicular to the curve, so the root sought is that of off · q1; the denominator is its
// derivative. d1 and d2 are the controls of the first and second derivative, of degree 2 and 1.
double OUTLINE_TRACER::NewtonStep(const D2POINT seg[4], const D2POINT& p, double u) {
    D2POINT q, q1, q2;
    bezier_eval(3, seg, u, q);
    const D2POINT d1[3] = {Mul(Sub(seg[1], seg[0]), 3), Mul(Sub(seg[2], seg[1]), 3), Mul(Sub(seg[3], seg[2]), 3)};
    const D2POINT d2[2] = {Mul(Sub(d1[1], d1[0]), 2), Mul(Sub(d1[2], d1[1]), 2)};
    bezier_eval(2, d1, u, q1);
    bezier_eval(1, d2, u, q2);
    const D2POINT off = Sub(q, p);
    const double numerator = Dot(off, q1);
    const double denominator = Dot(q1, q1) + Dot(off, q2);
    // A flat step has no answer: the parameter stays.
    if (denominator == 0)
        return u;
    const double next = u - numerator / denominator;
    return std::isfinite(next) ? next : u;
}

void OUTLINE_TRACER::Reparameterize(int first, int last, std::vector<double>& u, const D2POINT seg[4]) const {
    for (int i = first; i <= last; i++)
        u[static_cast<size_t>(i - first)] = NewtonStep(seg, m_smoothed[static_cast<size_t>(i)], u[static_cast<size_t>(i - first)]);
}

// Returns the largest squared distance between a point and the curve at its parameter, and in
// split the index where it occurs. The end points are left out because the curve starts and ends
// on them.
double OUTLINE_TRACER::MaxError(int first, int last, const std::vector<double>& u, const D2POINT seg[4],
                                int& split) const {
    // The middle, rounded up, is the answer when no inner point shows an error above zero: 0 and 5
    // give 3.
    split = (first + last + 1) / 2;
    double worst = 0;
    for (int i = first + 1; i < last; i++) {
        D2POINT q;
        bezier_eval(3, seg, u[static_cast<size_t>(i - first)], q);
        const D2POINT d = Sub(q, m_smoothed[static_cast<size_t>(i)]);
        const double d2 = Dot(d, d);
        if (d2 > worst) {
            worst = d2;
            split = i;
        }
    }
    return worst;
}

// Fits first..last with one cubic if its squared error is below e2, otherwise splits the run at
// the worst point and fits both parts. t1 points forward from first and t2 back from last, both
// into the run.
void OUTLINE_TRACER::FitCubic(int first, int last, D2POINT t1, D2POINT t2, double e2) {
    D2POINT seg[4];
    if (last - first <= 1) {
        FitTwoPoints(first, last, t1, t2, seg);
        AppendSegment(seg[0], seg[1], seg[2], seg[3]);
        Progress(m_quiet, 2352, m_contourNumber, static_cast<int>(m_segments.size() / 4));
        return;
    }
    std::vector<double> u;
    Parameterize(first, last, u);
    GenerateBezier(first, last, u, t1, t2, seg);
    int split = 0;
    double error = MaxError(first, last, u, seg, split);
    bool accepted = error < e2;
    // Better parameters help only a near miss: the squared error must be under ten times the
    // limit, about 3.2 times in distance, and four rounds are the most. Worse fits go straight to
    // the split.
    if (!accepted && error < 10 * e2)
        for (int k = 0; k < 4 && !accepted; k++) {
            Reparameterize(first, last, u, seg);
            GenerateBezier(first, last, u, t1, t2, seg);
            error = MaxError(first, last, u, seg, split);
            accepted = error < e2;
        }
    if (accepted) {
        AppendSegment(seg[0], seg[1], seg[2], seg[3]);
        Progress(m_quiet, 2352, m_contourNumber, static_cast<int>(m_segments.size() / 4));
        return;
    }
    // The split point lies strictly inside the run, so each half is shorter and the recursion
    // ends within the run's length.
    split = std::clamp(split, first + 1, last - 1);
    D2POINT forward, backward;
    EndTangents(split, forward, backward);
    // The shared tangent at the split points backwards, as the first half needs at its end; the
    // second half gets its opposite, so the two cubics meet in one direction.
    const D2POINT c = Unit(Mul(Sub(backward, forward), 0.5));
    // The first half must be finished before the second, because AppendSegment only adds at the
    // end and the path relies on segments being in order.
    FitCubic(first, split, t1, c, e2);
    FitCubic(split, last, Mul(c, -1), t2, e2);
}

// Writes the segments as one path in a new POLYDATA, with points and types kept at equal length. A
// line adds one point and a cubic three, so one of each after the starting move makes five.
POLYDATA* OUTLINE_TRACER::MakePolydata() const {
    const int segments = static_cast<int>(m_segments.size() / 4);
    if (segments == 0)
        return nullptr;
    const double size = GetDefaultObjectSize();
    std::vector<POINT> points;
    std::vector<uint8_t> types;
    auto put = [&](const D2POINT& p, int type) {
        points.push_back(POINT{Glyph(p.x, size), Glyph(p.y, size)});
        types.push_back(static_cast<uint8_t>(type));
    };
    put(m_segments[0], PT_MOVETO);
    for (int s = 0; s < segments; s++) {
        // seg[0] is not written, since it is the point where the previous segment ended.
        const D2POINT* seg = &m_segments[static_cast<size_t>(4 * s)];
        // Recognises lines by their controls, so a fitted cubic whose controls lie on its chord is
        // also written as a line.
        if (IsLine(seg, 0, 3, kFitTiny)) {
            put(seg[3], PT_LINETO);
        } else {
            put(seg[1], PT_BEZIERTO);
            put(seg[2], PT_BEZIERTO);
            put(seg[3], PT_BEZIERTO);
        }
    }
    auto* path = new POLYDATA(static_cast<int>(points.size()));
    path->points = points;
    path->types = types;
    return path;
}
