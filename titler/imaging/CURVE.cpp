/*
 * Builds an outline from a command's list, a path, a box or an archive, and turns it back into an
 * action, a path or archive data. The code works on one flat point list, where a code tells how
 * its point is reached from the one before. A Bezier segment starting at s therefore covers s to s
 * + 3: start, two controls, end. Spline runs are stored as bare knots and become Beziers in a copy
 * when a path is made. Figures are found by scanning for movetos, and one counts as closed when
 * its first and last points coincide, so edits must keep those two together.
 */
#include "imaging/CURVE.h"

#include <algorithm>
#include <cmath>

#include "app/TarsoSerializeSchema.h"
#include "imaging/BEZIER_SEGMENT.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/MsplineSolve.h"
#include "imaging/POLYDATA.h"
#include "imaging/PT.h"
#include "lang/ACTION.h"
#include "lang/KBinding.h"
#include "lang/CHOICE_DESC.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KRect.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"

IMPLEMENT_SERIAL(CURVE, KOBJ, 1)
IMPLEMENT_KCLASS(CURVE, "curv")

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

namespace {

constexpr int kCurveMaxStoredPoints = 5000000;
constexpr double kCoincident = 1e-6;
// Handle length as a share of the whole box side, not of the radius: a box 100 wide gives 27.615,
// which is 0.5523 of the radius 50, the usual value for drawing a quarter ellipse with one cubic.
constexpr double kEllipseHandle = 0.27615;

const CHOICE_DESC kCurveCodes[] = {{"moveto", CURVE_MOVETO, nullptr, 0},
                                   {"lineto", CURVE_LINETO, nullptr, 0},
                                   {"bezier", CURVE_BEZIER, nullptr, 0},
                                   {"mspline", CURVE_MSPLINE, nullptr, CHOICE_LAST}};

CURVE_POINT MakeCurvePoint(double x, double y, double z, int code, int smooth = 0) {
    CURVE_POINT p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.code = static_cast<uint8_t>(code);
    p.smooth = static_cast<uint8_t>(smooth);
    return p;
}

D3VECTOR CurveVec(const CURVE_POINT& p) {
    D3VECTOR v;
    v.Set(p.x, p.y, p.z);
    return v;
}

bool Same(const CURVE_POINT& a, const CURVE_POINT& b) {
    return std::fabs(a.x - b.x) <= kCoincident && std::fabs(a.y - b.y) <= kCoincident &&
           std::fabs(a.z - b.z) <= kCoincident;
}

[[noreturn]] void ListError(const char* text) { k_param_error(ROUTINE(cmd_curve), 0, "%s", text); }

}  // namespace

CURVE::CURVE() : KOBJ(KCLASS_RECORD(CURVE)) {}

CURVE::CURVE(int listCount) : KOBJ(KCLASS_RECORD(CURVE)) { ParseList(listCount); }

// The KOBJ base is built fresh from the class record and not copied from o.
CURVE::CURVE(const CURVE& o) : KOBJ(KCLASS_RECORD(CURVE)), RESOLUTION_LISTENER(o), m_points(o.m_points) {}

CURVE::CURVE(const POLYDATA& path, const D4MATRIX& m) : KOBJ(KCLASS_RECORD(CURVE)) {
    int cycle = 0;
    for (int i = 0; i < path.count; i++) {
        // The close flag is masked off and not kept, so a figure counts as closed only if its last
        // point repeats its first.
        const int type = path.types[static_cast<size_t>(i)] & ~PT_CLOSEFIGURE;
        int code = CURVE_LINETO;
        if (type == PT_MOVETO)
            code = CURVE_MOVETO;
        else if (type == PT_BEZIERTO)
            code = ++cycle == 3 ? CURVE_BEZIER : CURVE_CONTROL;
        // Three Bezier points in a row count 1, 2, 3 and become control, control, end; the end or
        // another type resets the count for the next segment.
        if (code != CURVE_CONTROL)
            cycle = 0;
        D3VECTOR v;
        v.Set(path.points[static_cast<size_t>(i)].x, path.points[static_cast<size_t>(i)].y, 0);
        v.Transform(m);
        m_points.push_back(MakeCurvePoint(v.x, v.y, v.z, code));
    }
    RecomputeSmooth();
}

CURVE::CURVE(double x0, double y0, double x1, double y1, int kind) : KOBJ(KCLASS_RECORD(CURVE)) {
    if (kind == 0) {
        // The fifth point repeats the first, which is what makes the rectangle closed for
        // IsFigureClosed.
        m_points = {MakeCurvePoint(x0, y0, 0, CURVE_MOVETO), MakeCurvePoint(x1, y0, 0, CURVE_LINETO), MakeCurvePoint(x1, y1, 0, CURVE_LINETO),
                    MakeCurvePoint(x0, y1, 0, CURVE_LINETO), MakeCurvePoint(x0, y0, 0, CURVE_LINETO)};
        return;
    }
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // hy is signed toward y0, whichever of y0 and y1 is larger. With y0 = 0 and y1 = 100, cy is 50
    // and hy is -27.615, so cy + hy is 22.385.
    const double hx = kEllipseHandle * (x1 - x0), hy = kEllipseHandle * (y0 - y1);
    const int C = CURVE_CONTROL, E = CURVE_BEZIER;
    // Starts at the middle of the x0 side and runs through four segments by way of y0, x1 and y1
    // back to it. The three joints in between are marked smooth.
    m_points = {MakeCurvePoint(x0, cy, 0, CURVE_MOVETO), MakeCurvePoint(x0, cy + hy, 0, C), MakeCurvePoint(cx - hx, y0, 0, C),
                MakeCurvePoint(cx, y0, 0, E, 1),         MakeCurvePoint(cx + hx, y0, 0, C), MakeCurvePoint(x1, cy + hy, 0, C),
                MakeCurvePoint(x1, cy, 0, E, 1),         MakeCurvePoint(x1, cy - hy, 0, C), MakeCurvePoint(cx + hx, y1, 0, C),
                MakeCurvePoint(cx, y1, 0, E, 1),         MakeCurvePoint(cx - hx, y1, 0, C), MakeCurvePoint(x0, cy - hy, 0, C),
                MakeCurvePoint(x0, cy, 0, E)};
}

KOBJ* CURVE::Dup() const { return new CURVE(*this); }

CURVE* CURVE::Clone(const CURVE* curve) { return static_cast<CURVE*>(KOBJ::CallDup(curve)); }

// CURVE has two bases, so the cast yields the address of the listener part. The void pointer must
// be cast back to RESOLUTION_LISTENER and not to CURVE.
void* CURVE::GetData() { return static_cast<RESOLUTION_LISTENER*>(this); }

void CURVE::TakeContents(KOBJ* source) { m_points = static_cast<CURVE*>(source)->m_points; }

void CURVE::OnScale(double factor) {
    KOBJ::AssignId(this);
    for (CURVE_POINT& p : m_points) {
        p.x *= factor;
        p.y *= factor;
        p.z *= factor;
    }
}

// Coordinates are compared exactly, without the tolerance of Same.
BOOL CURVE::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const CURVE&>(other);
    if (!KOBJ::IsEqualData(other) || o.m_points.size() != m_points.size())
        return FALSE;
    for (size_t i = 0; i < m_points.size(); i++) {
        const CURVE_POINT &a = m_points[i], &b = o.m_points[i];
        if (a.x != b.x || a.y != b.y || a.z != b.z || a.code != b.code || a.smooth != b.smooth)
            return FALSE;
    }
    return TRUE;
}

BOOL CURVE::IsWellFormed() const {
    const int n = Count();
    if (n == 0)
        return TRUE;
    if (m_points[0].code != CURVE_MOVETO)
        return FALSE;
    for (int i = 1; i < n; i++) {
        const int c = m_points[static_cast<size_t>(i)].code;
        if (c < CURVE_MOVETO || c > CURVE_CONTROL || m_points[static_cast<size_t>(i)].smooth > CURVE_SYMMETRIC)
            return FALSE;
        // A control must open a full group of control, control, end. Codes 1 5 5 3 pass, with i
        // going from 1 to 3; 1 5 5 fails because i + 2 is 3, the count, and the bound is tested
        // before the points are read.
        if (c == CURVE_CONTROL) {
            if (i + 2 >= n || m_points[static_cast<size_t>(i + 1)].code != CURVE_CONTROL ||
                m_points[static_cast<size_t>(i + 2)].code != CURVE_BEZIER)
                return FALSE;
            i += 2;
        } else if (c == CURVE_BEZIER) {
            return FALSE;  // an end without its two controls
        }
    }
    return TRUE;
}

void CURVE::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        // The reading branch must keep this order and these widths, or stored curves stop loading.
        ar << static_cast<int32_t>(Count());
        for (const CURVE_POINT& p : m_points)
            ar << static_cast<BYTE>(p.code) << static_cast<BYTE>(p.smooth) << p.x << p.y << p.z;
    } else {
        int32_t n = 0;
        ar >> n;
        if (n < 0 || n > kCurveMaxStoredPoints)
            KOBJ::ReportBadInput(this);
        // Points are added as they are read, so a count larger than the data costs nothing.
        std::vector<CURVE_POINT> points;
        for (int32_t i = 0; i < n; i++) {
            BYTE code, smooth;
            CURVE_POINT p;
            ar >> code >> smooth >> p.x >> p.y >> p.z;
            p.code = code;
            p.smooth = smooth;
            points.push_back(p);
        }
        std::swap(m_points, points);
        // Splitting, expanding and drawing follow the codes: a control pair without its end
        // would send them past the points.
        if (!IsWellFormed()) {
            // The bad points were already swapped in, so they are dropped before the report, which
            // leaves an empty and thus well-formed curve.
            m_points.clear();
            KOBJ::ReportBadInput(this);
        }
    }
    AdjustOnLoad(ar);
}

// ---- the command's list ----------------------------------------------------------------------------

void CURVE::ParseList(int listCount) {
    // The values are gathered first so that the loop below can look at the next one before
    // deciding how to consume it.
    std::vector<KVAL*> values;
    list_restart();
    for (int i = 0; i < listCount; i++)
        values.push_back(list_next_value());
    size_t at = 0;
    auto add = [this](const PT* p, int code) { m_points.push_back(MakeCurvePoint(p->x, p->y, p->z, code)); };
    // The next PT, skipping values that are not objects; the list's own error at its end.
    auto nextPT = [&]() -> const PT* {
        for (;;) {
            if (at >= values.size())
                list_next_value();
            KVAL* v = values[at++];
            if (v->type != KV_OBJ)
                continue;
            auto* p = dynamic_cast<PT*>(v->Object());
            if (!p)
                ListError("curve command:  expected a PT K-object");
            return p;
        }
    };
    // The code that a bare PT gets. It turns to lineto after a moveto or a Bezier segment and
    // stays as it is after 'lineto' or 'mspline'. The list a, b, 'mspline', c, d gives moveto a,
    // lineto b, mspline c and mspline d.
    int code = CURVE_MOVETO;
    bool first = true;
    while (at < values.size()) {
        KVAL* v = values[at];
        if (v->type == KV_OBJ) {
            auto* p = dynamic_cast<PT*>(v->Object());
            if (!p)
                ListError("Code must be:  moveto, lineto, bezier, mspline");
            at++;
            add(p, first ? CURVE_MOVETO : code);
            if (first || code == CURVE_MOVETO)
                code = CURVE_LINETO;
            first = false;
            continue;
        }
        if (v->type != KV_STRING)
            ListError("Code must be:  moveto, lineto, bezier, mspline");
        const CHOICE_DESC* row = kwtab_find(kCurveCodes, kval_chars(v));
        // The ambiguous result is a marker and not a table row, so it must be ruled out before
        // row->value is read.
        if (row == K_AMBIGUOUS_CHOICE)
            ListError("ambiguous code... use moveto, lineto, bezier, mspline");
        if (!row)
            ListError("Code must be:  moveto, lineto, bezier, mspline");
        if (first && row->value != CURVE_MOVETO)
            ListError("curve command:  expected a 'moveto' first ... ");
        first = false;
        at++;
        if (row->value == CURVE_BEZIER) {
            add(nextPT(), CURVE_CONTROL);
            add(nextPT(), CURVE_CONTROL);
            add(nextPT(), CURVE_BEZIER);
            code = CURVE_LINETO;
        } else {
            add(nextPT(), row->value);
            code = row->value == CURVE_MOVETO ? CURVE_LINETO : row->value;
        }
    }
}

// Writes the list that ParseList reads back to the same positions and codes. The smooth states are
// not part of it.
ACTION* CURVE::MakeAction() {
    std::vector<KVAL> args;
    auto keyword = [&](const char* word) {
        args.emplace_back();
        kval_set_string(word, &args.back());
    };
    auto point = [&](const CURVE_POINT& p) {
        args.emplace_back();
        kval_set_object(new PT(p.x, p.y, p.z), &args.back());
    };
    const int n = Count();
    for (int i = 0; i < n;) {
        const CURVE_POINT& p = m_points[static_cast<size_t>(i)];
        if (p.code == CURVE_MOVETO) {
            keyword("moveto");
            point(p);
            i++;
        } else if (p.code == CURVE_LINETO || p.code == CURVE_MSPLINE) {
            // One keyword serves the whole run, because ParseList keeps lineto and mspline for the
            // bare points that follow. A 'bezier' covers one segment only and is repeated.
            keyword(p.code == CURVE_LINETO ? "lineto" : "mspline");
            const int code = p.code;
            while (i < n && m_points[static_cast<size_t>(i)].code == code)
                point(m_points[static_cast<size_t>(i++)]);
        } else {
            keyword("bezier");
            for (int k = 0; k < 3 && i < n; k++)
                point(m_points[static_cast<size_t>(i++)]);
        }
    }
    return action_curve(args.data(), static_cast<int>(args.size()));
}

// ---- conversion ---------------------------------------------------------------------------------------

POLYDATA* CURVE::ToPolydata(const D4MATRIX& m) const {
    // Expansion rewrites the point list, so it is done on a copy and this curve keeps its spline
    // knots. The caller owns the returned path.
    CURVE copy(*this);
    copy.ExpandMsplines();
    auto* path = new POLYDATA(copy.Count());
    for (int i = 0; i < copy.Count(); i++) {
        const CURVE_POINT& p = copy.m_points[static_cast<size_t>(i)];
        // With the splines gone, only controls and Bezier ends reach the last case, so each
        // segment gives three PT_BEZIERTO points in a row, as a Windows path requires.
        const int type = p.code == CURVE_MOVETO ? PT_MOVETO : p.code == CURVE_LINETO ? PT_LINETO : PT_BEZIERTO;
        D2POINT q{p.x, p.y};
        q.Transform(m);
        // Clamping comes before the cast, because converting a double outside the int range is
        // undefined. The cast drops the fraction.
        path->SetPoint(i, type, static_cast<int>(clamp_coord(q.x)), static_cast<int>(clamp_coord(q.y)));
    }
    return path;
}

void CURVE::ExpandMsplines() {
    // The search starts at 1 because a run needs the point before it as its first knot. It resumes
    // past the new points: an anchor at 0 with two spline points returns 6, and the scan goes on
    // at 7.
    for (int i = FindCode(CURVE_MSPLINE, 1); i > 0; i = FindCode(CURVE_MSPLINE, i))
        i = ExpandMsplineRun(i - 1) + 1;
}

SPLINE_ARRAYS* CURVE::MakeSpline(int first, int count) const {
    SPLINE_ARRAYS* s = spline_arrays_new(count, 3);
    if (!s)
        return nullptr;
    for (int m = 0; m < count; m++) {
        const CURVE_POINT& p = m_points[static_cast<size_t>(first + m)];
        // Knots go to each third entry, three of them to 0, 3 and 6. After the solve,
        // ExpandMsplineRun reads the two entries between as Bezier controls.
        s->values[0][static_cast<size_t>(3 * m)] = p.x;
        s->values[1][static_cast<size_t>(3 * m)] = p.y;
        s->values[2][static_cast<size_t>(3 * m)] = p.z;
    }
    mspline_solve(s);
    return s;
}

// Replaces the j spline points after anchor by 3j Bezier points and returns the index of the last
// one. With anchor 4 and j = 2, points 5 and 6 become 5 to 10 and the result is 10. If no spline
// point follows, the list stays unchanged and anchor comes back.
int CURVE::ExpandMsplineRun(int anchor) {
    int j = 0;
    while (anchor + 1 + j < Count() && m_points[static_cast<size_t>(anchor + 1 + j)].code == CURVE_MSPLINE)
        j++;
    if (anchor < 0 || j == 0)
        return anchor;
    SPLINE_ARRAYS* s = MakeSpline(anchor, j + 1);
    if (!s)
        return anchor;
    std::vector<CURVE_POINT> run;
    for (int m = 0; m < j; m++)
        for (int k = 1; k <= 3; k++) {
            const size_t e = static_cast<size_t>(3 * m + k);
            run.push_back(MakeCurvePoint(s->values[0][e], s->values[1][e], s->values[2][e],
                               k == 3 ? CURVE_BEZIER : CURVE_CONTROL));
        }
    spline_arrays_free(s);
    auto first = m_points.begin() + anchor + 1;
    m_points.erase(first, first + j);
    // The erase made iterators from that place on invalid, so the position is taken from begin()
    // again.
    m_points.insert(m_points.begin() + anchor + 1, run.begin(), run.end());
    return anchor + 3 * j;
}

// An incomplete segment counts as flat here and as tiny in IsTinyBezier, so neither answer asks
// for a split.
double CURVE::BezierFlatness(int s) const {
    if (s < 0 || s + 3 >= Count())
        return 0;
    return BEZIER_SEGMENT(At(s), At(s + 1), At(s + 2), At(s + 3)).Flatness();
}

BOOL CURVE::IsTinyBezier(int s) const {
    if (s < 0 || s + 3 >= Count())
        return TRUE;
    const int w = RASTER::Current().Width();
    // The width of one raster pixel in canvas units. Without a raster width it is 0, and then only
    // a segment whose four points coincide is tiny.
    const double pixel = w > 0 ? CANVAS::Current().Width() / w : 0;
    const D3VECTOR start = At(s);
    // The controls are tested as well as the end, since a segment can loop far out and come back
    // to its start.
    for (int k = 1; k <= 3; k++)
        if (!(start.Distance(At(s + k)) <= pixel))
            return FALSE;
    return TRUE;
}

// Turns the three points after s into six. The old end is copied first, so it keeps its code and
// smooth state and lands at s + 6. The new joint is at s + 3 and starts as a corner. l[3] and r[0]
// are the same place and are stored once.
void CURVE::SplitBezier(int s, double t) {
    if (s < 0 || s + 3 >= Count())
        return;
    BEZIER_SEGMENT seg(At(s), At(s + 1), At(s + 2), At(s + 3));
    D3VECTOR l[4], r[4];
    seg.Split(t, l, r);
    const CURVE_POINT end = m_points[static_cast<size_t>(s + 3)];
    const CURVE_POINT made[6] = {MakeCurvePoint(l[1].x, l[1].y, l[1].z, CURVE_CONTROL), MakeCurvePoint(l[2].x, l[2].y, l[2].z, CURVE_CONTROL),
                                 MakeCurvePoint(l[3].x, l[3].y, l[3].z, CURVE_BEZIER),  MakeCurvePoint(r[1].x, r[1].y, r[1].z, CURVE_CONTROL),
                                 MakeCurvePoint(r[2].x, r[2].y, r[2].z, CURVE_CONTROL), end};
    m_points.erase(m_points.begin() + s + 1, m_points.begin() + s + 4);
    m_points.insert(m_points.begin() + s + 1, made, made + 6);
}

void CURVE::Subdivide(double t, double f) {
    // At t of 0 or 1 one part would equal the whole segment and splitting would make no progress.
    // The negated test turns NaN away too.
    if (std::fabs(f) <= k_epsilon || !(t > 0 && t < 1))
        return;
    const double limit = f * GetDefaultObjectSize();
    const int w = RASTER::Current().Width();
    const double pixel = w > 0 ? CANVAS::Current().Width() / w : 0;
    // Each segment is split at t and the first part split again until it is flat or within a
    // pixel; then the parts after it, in order. The new list is built in one pass, and one call
    // makes at most kMaxSplits splits, so a curve of absurd size cannot run away.
    constexpr int kMaxSplits = 100000;
    int splits = 0;
    std::vector<CURVE_POINT> out;
    out.reserve(m_points.size());
    const int n = Count();
    for (int i = 0; i < n; i++) {
        if (GetCode(i) != CURVE_CONTROL || i == 0 || i + 2 >= n) {
            out.push_back(m_points[static_cast<size_t>(i)]);
            continue;
        }
        const CURVE_POINT end = m_points[static_cast<size_t>(i + 2)];
        std::vector<BEZIER_SEGMENT> pending;  // second parts still to do, the next one last
        pending.emplace_back(At(i - 1), At(i), At(i + 1), At(i + 2));
        // The first part is worked on at once and the second waits on the stack, so pieces come
        // out in order along the curve. Once kMaxSplits is reached, waiting parts are written
        // unsplit and the curve stays whole.
        while (!pending.empty()) {
            BEZIER_SEGMENT seg = pending.back();
            pending.pop_back();
            for (;;) {
                const bool tiny = seg.p0.Distance(seg.p1) <= pixel && seg.p0.Distance(seg.p2) <= pixel &&
                                  seg.p0.Distance(seg.p3) <= pixel;
                if (tiny || !(seg.Flatness() > limit) || splits >= kMaxSplits)
                    break;
                D3VECTOR l[4], r[4];
                seg.Split(t, l, r);
                pending.emplace_back(r[0], r[1], r[2], r[3]);
                seg = BEZIER_SEGMENT(l[0], l[1], l[2], l[3]);
                splits++;
            }
            out.push_back(MakeCurvePoint(seg.p1.x, seg.p1.y, seg.p1.z, CURVE_CONTROL));
            out.push_back(MakeCurvePoint(seg.p2.x, seg.p2.y, seg.p2.z, CURVE_CONTROL));
            // The last piece ends in the original point, with its exact position and smooth state.
            // A segment split twice gives three pieces, so its three points become nine.
            out.push_back(pending.empty() ? end : MakeCurvePoint(seg.p3.x, seg.p3.y, seg.p3.z, CURVE_BEZIER));
        }
        i += 2;
    }
    m_points.swap(out);
}

void CURVE::Transform(const D4MATRIX& m) {
    for (CURVE_POINT& p : m_points) {
        D3VECTOR v = CurveVec(p);
        v.Transform(m);
        p.x = v.x;
        p.y = v.y;
        p.z = v.z;
    }
}

void CURVE::Translate(double dx, double dy, double dz) {
    for (CURVE_POINT& p : m_points) {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
}

void CURVE::Scale(double sx, double sy, double sz) {
    for (CURVE_POINT& p : m_points) {
        p.x *= sx;
        p.y *= sy;
        p.z *= sz;
    }
}

void CURVE::Rotate(double ax, double ay, double az) {
    D4MATRIX x, y, z;
    x.SetRotationX(ax);
    y.SetRotationY(ay);
    z.SetRotationZ(az);
    // The three turns are combined into x first, so each point goes through one matrix. The order
    // of the products sets the order of the turns.
    x.Multiply(y);
    x.Multiply(z);
    Transform(x);
}

void CURVE::Append(const CURVE& other) {
    // other may be this curve, and a vector's own range must not be inserted into itself.
    const std::vector<CURVE_POINT> copy = other.m_points;
    m_points.insert(m_points.end(), copy.begin(), copy.end());
}

// Reverses the positions, then repairs the codes, which belong to the point a segment arrives at.
// Codes 1 5 5 3 stand as 3 5 5 1 after std::reverse, the first loop makes them 5 5 3 1, and the
// shift by one gives 1 5 5 3 again. Several figures come out in opposite order.
void CURVE::Reverse() {
    const int n = Count();
    if (n < 2)
        return;
    std::reverse(m_points.begin(), m_points.end());
    for (int i = 0; i < n; i++) {
        CURVE_POINT& p = m_points[static_cast<size_t>(i)];
        if (p.code != CURVE_BEZIER || i + 2 >= n)
            continue;
        p.code = CURVE_CONTROL;
        m_points[static_cast<size_t>(i + 2)].code = CURVE_BEZIER;
        m_points[static_cast<size_t>(i + 2)].smooth = p.smooth;
        p.smooth = 0;
        i += 2;
    }
    // Runs from the back so that each point reads its neighbour before that one is overwritten.
    for (int i = n - 1; i > 0; i--) {
        m_points[static_cast<size_t>(i)].code = m_points[static_cast<size_t>(i - 1)].code;
        m_points[static_cast<size_t>(i)].smooth = m_points[static_cast<size_t>(i - 1)].smooth;
    }
    m_points[0].code = CURVE_MOVETO;
    m_points[0].smooth = 0;
    if (m_points.back().code == CURVE_BEZIER)
        m_points.back().smooth = 0;
}

// ---- queries ----------------------------------------------------------------------------------------------

D3VECTOR CURVE::At(int i) const { return CurveVec(m_points[static_cast<size_t>(i)]); }

// The pointer goes into the vector's storage and must not be kept across an insert or delete.
CURVE_POINT* CURVE::GetPoint(int i) { return i >= 0 && i < Count() ? &m_points[static_cast<size_t>(i)] : nullptr; }

// 0 is none of the point codes, so callers can look at i - 1 or i + 2 without testing the range.
int CURVE::GetCode(int i) const { return i >= 0 && i < Count() ? m_points[static_cast<size_t>(i)].code : 0; }

int CURVE::GetSmooth(int i) const { return i >= 0 && i < Count() ? m_points[static_cast<size_t>(i)].smooth : 0; }

// An index outside the list is clamped to it. For codes 1 2 2 1 2, index 1 gives start 0 and end
// 2, and index 4 gives 3 and 4.
int CURVE::FigureStart(int i) const {
    if (Count() == 0)
        return 0;
    i = std::clamp(i, 0, Count() - 1);
    while (i > 0 && GetCode(i) != CURVE_MOVETO)
        i--;
    return i;
}

int CURVE::FigureEnd(int i) const {
    if (Count() == 0)
        return 0;
    i = std::clamp(i, 0, Count() - 1);
    while (i + 1 < Count() && GetCode(i + 1) != CURVE_MOVETO)
        i++;
    return i;
}

BOOL CURVE::IsFigureClosed(int i) const {
    if (Count() == 0)
        return FALSE;
    const int s = FigureStart(i), e = FigureEnd(i);
    return e > s && Same(m_points[static_cast<size_t>(s)], m_points[static_cast<size_t>(e)]);
}

CURVE::FIGURE CURVE::FigureOf(int i) const {
    FIGURE f;
    f.start = FigureStart(i);
    f.end = FigureEnd(i);
    f.closed = f.end > f.start && Same(m_points[static_cast<size_t>(f.start)], m_points[static_cast<size_t>(f.end)]);
    return f;
}

// The first and last index of a closed figure are one place, so a walk round it uses only one of
// them. For a rectangle at 0 to 4, the point after 3 is 0, and after 0 or 4 comes 1; PrevIn gives
// 3 for both 0 and 4. An open end gives -1.
int CURVE::NextIn(int i, const FIGURE& f) const {
    if (f.closed && i == f.end - 1)
        return f.start;
    if (i < f.end)
        return i + 1;
    return f.closed && f.start + 1 <= f.end ? f.start + 1 : -1;
}

int CURVE::PrevIn(int i, const FIGURE& f) const {
    if (i > f.start)
        return i - 1;
    return f.closed && f.end - 1 > f.start ? f.end - 1 : -1;
}

int CURVE::NextInFigure(int i) const { return i < 0 || i >= Count() ? -1 : NextIn(i, FigureOf(i)); }

int CURVE::PrevInFigure(int i) const { return i < 0 || i >= Count() ? -1 : PrevIn(i, FigureOf(i)); }

int CURVE::FindCode(int code, int start) const {
    for (int i = std::max(start, 0); i < Count(); i++)
        if (GetCode(i) == code)
            return i;
    return -1;
}

// Measures in x and y only. The strict comparison keeps the first of equally near points. The
// starting bound of 1e9 is a squared distance, so points about 31623 or more away are not found; a
// radius of 0 or less sets no further limit.
int CURVE::NearestPointIndex(double x, double y, double radius) const {
    int best = -1;
    double bestD2 = 1e9;
    for (int i = 0; i < Count(); i++) {
        const double dx = m_points[static_cast<size_t>(i)].x - x, dy = m_points[static_cast<size_t>(i)].y - y;
        const double d2 = dx * dx + dy * dy;
        if (d2 < bestD2) {
            bestD2 = d2;
            best = i;
        }
    }
    if (best >= 0 && radius > 0 && std::sqrt(bestD2) > radius)
        return -1;
    return best;
}

BOOL CURVE::IsJoint(int a) const { return a >= 0 && a < Count() && IsJointIn(a, FigureOf(a)); }

// A joint ends a line or a Bezier and has a handle on at least one side. A figure's start has the
// code moveto and does not qualify, so in a closed figure the joint belongs to the last index.
BOOL CURVE::IsJointIn(int a, const FIGURE& f) const {
    const int p = PrevIn(a, f), n = NextIn(a, f);
    if (p < 0 || n < 0 || GetCode(p) == CURVE_MSPLINE || GetCode(n) == CURVE_MSPLINE)
        return FALSE;
    const int code = GetCode(a), next = GetCode(n);
    return (code == CURVE_LINETO && next == CURVE_CONTROL) ||
           (code == CURVE_BEZIER && (next == CURVE_CONTROL || next == CURVE_LINETO));
}

BOOL CURVE::CanBeSymmetric(int a) const {
    return IsJoint(a) && GetCode(a) == CURVE_BEZIER && GetCode(NextInFigure(a)) == CURVE_CONTROL;
}

int CURVE::ComputeSmooth(int a) const { return a >= 0 && a < Count() ? ComputeSmoothIn(a, FigureOf(a)) : 0; }

// Stretches the shorter of the two vectors from a to its neighbours to the length of the longer
// and adds them; opposite directions cancel. With (-1,0) and (3,0) the first becomes (-3,0) and
// the sum is zero, so the joint is smooth, but not symmetric since 1 differs from 3.
int CURVE::ComputeSmoothIn(int a, const FIGURE& f) const {
    if (!IsJointIn(a, f))
        return CURVE_CORNER;
    const int p = PrevIn(a, f), n = NextIn(a, f);
    D3VECTOR u, v;
    At(p).Subtract(u, At(a));
    At(n).Subtract(v, At(a));
    const double lu = u.Length(), lv = v.Length();
    // A neighbour lying on the joint gives no direction, and its length would be a divisor below.
    if (lu <= kCoincident || lv <= kCoincident)
        return CURVE_CORNER;
    if (lu < lv)
        u.Scale(u, lv / lu);
    else
        v.Scale(v, lu / lv);
    D3VECTOR sum, origin;
    u.Add(sum, v);
    if (!sum.IsNear(origin, 0.001))
        return CURVE_CORNER;
    if (GetCode(a) == CURVE_BEZIER && GetCode(n) == CURVE_CONTROL && std::fabs(lu - lv) <= kCoincident)
        return CURVE_SYMMETRIC;
    return CURVE_SMOOTH;
}

// Overwrites the stored states with what the geometry shows, so a corner that happens to lie
// straight becomes smooth. RepairSmooth, by contrast, goes by the codes and raises no state.
void CURVE::RecomputeSmooth() {
    std::vector<uint8_t> smooth(m_points.size());
    for (int s = 0; s < Count();) {
        const FIGURE f = FigureOf(s);
        for (int i = f.start; i <= f.end; i++)
            smooth[static_cast<size_t>(i)] = static_cast<uint8_t>(ComputeSmoothIn(i, f));
        s = f.end + 1;
    }
    for (size_t i = 0; i < m_points.size(); i++)
        m_points[i].smooth = smooth[i];
}

// ---- the command -----------------------------------------------------------------------------------------

CURVE* cmd_curve(int listCount) { return new CURVE(listCount); }

int set_bounded_double(KVAL* value, SYSVAR_DESC* row) {
    const double v = kval_double(value);
    // The negated range refuses NaN as well. A row without storage still counts as accepted.
    if (!(v >= 0.01 && v <= 100))
        return 0;
    if (auto* storage = static_cast<double*>(sysvar_storage(row)))
        *storage = v;
    return 1;
}

// The address of cmd_curve identifies the command here, in the binding table and in ListError, so
// they must name the same routine.
ACTION* action_curve(const KVAL* values, int count) { return make_action(ROUTINE(cmd_curve), values, count); }

namespace {

int cmd_curve_wrapper(KVAL* a, int n) {
    kval_set_object(cmd_curve(n), &a[0]);
    return 0;
}

const K_BINDING kCurveBindings[] = {{"curve", cmd_curve_wrapper, ROUTINE(cmd_curve), nullptr},
                                    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_curve_commands() { k_plug_commands(kCurveBindings); }
