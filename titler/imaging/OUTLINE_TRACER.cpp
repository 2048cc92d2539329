/*
 * Turns the opaque regions of a frame buffer into contours for a line and Bezier fitter, and gives
 * a curve's points to the same fitter. Trace scans the pixels row by row, and FollowContour walks
 * each new border into m_raw as canvas points. FinishContour then yields a path or null, and Trace
 * joins the paths into one. FitCurvePoints fills m_raw straight from the curve, so both routes
 * share that buffer and each refill discards the previous contour.
 */
#include "imaging/OUTLINE_TRACER.h"

#include <algorithm>
#include <cmath>

#include "imaging/CURVE.h"
#include "imaging/FBUF.h"
#include "imaging/POLYDATA.h"
#include "lang/KError.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/KUtil.h"
#include "render/CANVAS.h"

namespace {

// Integer part toward zero, kept inside the 32-bit range.
int TraceWhole(double v) {
    // This test comes before the clamp because a NaN passes through std::clamp, and casting it to
    // int is undefined.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(v, -2147483647.0, 2147483647.0));
}

// Directions clockwise on the screen (rows grow downward), east first.
const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Directions d and (d + 4) % 8 are opposites, and FollowContour's turning arithmetic depends on
// this order.
const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

}  // namespace

double bernstein0(double u) { return (1 - u) * (1 - u) * (1 - u); }
double bernstein1(double u) { return 3 * u * (1 - u) * (1 - u); }
double bernstein2(double u) { return 3 * u * u * (1 - u); }
double bernstein3(double u) { return u * u * u; }

// The points array must hold degree + 1 entries; clamping the degree keeps the copy within v.
void bezier_eval(int degree, const D2POINT* points, double t, D2POINT& out) {
    degree = std::clamp(degree, 1, 3);
    D2POINT v[4];
    for (int i = 0; i <= degree; i++)
        v[i] = points[i];
    // Each pass leaves one point fewer. When v[i] is overwritten, v[i + 1] still holds the
    // previous pass's value, so one array is enough.
    for (int level = 1; level <= degree; level++)
        for (int i = 0; i <= degree - level; i++)
            v[i] = D2POINT{(1 - t) * v[i].x + t * v[i + 1].x, (1 - t) * v[i].y + t * v[i + 1].y};
    out = v[0];
}

void canvas_to_glyph(const D2POINT& p, POINT& out) {
    // Half the default size maps to 1024. A zero size gives 0 instead of a division by zero.
    const double s = GetDefaultObjectSize();
    out.x = s != 0 ? TraceWhole(2048 * p.x / s) : 0;
    out.y = s != 0 ? TraceWhole(2048 * p.y / s) : 0;
}

OUTLINE_TRACER::OUTLINE_TRACER(double fitFactor, int tangentNeighbours, double lineFactor,
                               int straightNeighbours, BOOL pixelSteps, BOOL closeFigures, BOOL quiet)
    : m_tangentNeighbours(std::max(tangentNeighbours, 1)), m_straightNeighbours(std::max(straightNeighbours, 1)),
      m_pixelSteps(pixelSteps), m_closeFigures(closeFigures), m_quiet(quiet) {
    const double size = GetDefaultObjectSize();
    m_fitTolerance = fitFactor * size;
    m_lineTolerance = lineFactor * size;
}

// Rows count downward from the canvas top, so y is subtracted. With a step of 1 on a canvas from
// -320 to 320, the centre of column 0 lies at 0.5 - 320 = -319.5. The steps are zero until set, as
// Trace does.
void OUTLINE_TRACER::PixelToCanvas(POINT pixel, D2POINT& out, BOOL centre) const {
    const CANVAS& c = CANVAS::Current();
    const double px = pixel.x + (centre ? 0.5 : 0.0), py = pixel.y + (centre ? 0.5 : 0.0);
    out.x = px * m_xStep - (c.right - c.left) / 2;
    out.y = (c.top - c.bottom) / 2 - py * m_yStep;
}

void OUTLINE_TRACER::MapPoint(POINT pixel, POINT& out, BOOL centre) const {
    D2POINT p;
    PixelToCanvas(pixel, p, centre);
    canvas_to_glyph(p, out);
}

// The corners are taken as pixel edges, so a box of whole pixels maps onto the area they cover.
void OUTLINE_TRACER::MapBox(const RECT& box, RECT& out) const {
    POINT a, b;
    MapPoint(POINT{box.left, box.top}, a, FALSE);
    MapPoint(POINT{box.right, box.bottom}, b, FALSE);
    out = RECT{a.x, a.y, b.x, b.y};
}

POLYDATA* OUTLINE_TRACER::Trace(const FBUF* fbuf, int rasterWidth, int rasterHeight, const RECT* rect,
                                int threshold) {
    if (!fbuf || !fbuf->HasPixels() || rasterWidth <= 0 || rasterHeight <= 0)
        return nullptr;
    const CANVAS& c = CANVAS::Current();
    m_xStep = c.Width() / rasterWidth;
    m_yStep = c.Height() / rasterHeight;
    m_diagStep = std::sqrt(m_xStep * m_xStep + m_yStep * m_yStep);
    m_pixelSteps = TRUE;
    m_closureByTolerance = FALSE;
    RECT area = rect ? *rect : fbuf->Bounds();
    if (!IntersectRect(&area, &area, &fbuf->Bounds()))
        return nullptr;
    std::vector<uint8_t> visited(static_cast<size_t>(fbuf->Width()) * static_cast<size_t>(fbuf->Height()), 0);
    KPTR<POLYDATA> result;
    for (int y = area.top; y < area.bottom; y++) {
        // Each row begins as if a transparent pixel lay to its left, so with a threshold of 0 or
        // more a shape touching the area's left edge still starts a contour.
        int previous = -1;
        for (int x = area.left; x < area.right; x++) {
            const int alpha = fbuf->Pixel(x, y)[3];
            // A start needs a step from background to foreground on a pixel no earlier walk has
            // marked. The right-hand rim of a hole can qualify too, which gives holes their own
            // contours.
            const bool starts = !visited[static_cast<size_t>(y) * static_cast<size_t>(fbuf->Width()) + x] &&
                                alpha >= threshold && previous < threshold;
            previous = alpha;
            if (!starts)
                continue;
            FollowContour(fbuf, area, threshold, x, y, visited);
            KPTR<POLYDATA> path = FinishContour();
            if (!path)
                continue;
            if (m_closeFigures)
                path->CloseWithLine();
            if (!result)
                result = path;
            else
                result = result->Concatenate(*path);
            m_contourNumber++;
        }
    }
    POLYDATA* answer = result;
    // The object goes on the list while result still holds it.
    if (answer)
        KOBJ::AddToReferenceList(answer);
    return answer;
}

void OUTLINE_TRACER::FollowContour(const FBUF* fbuf, const RECT& area, int threshold, int sx, int sy,
                                   std::vector<uint8_t>& visited) {
    const size_t width = static_cast<size_t>(fbuf->Width());
    auto foreground = [&](int x, int y) {
        return x >= area.left && x < area.right && y >= area.top && y < area.bottom &&
               fbuf->Pixel(x, y)[3] >= threshold;
    };
    m_raw.clear();
    D2POINT p;
    PixelToCanvas(POINT{sx, sy}, p, TRUE);
    m_raw.push_back(p);
    visited[static_cast<size_t>(sy) * width + static_cast<size_t>(sx)] = 1;
    // The pixel to the left is background at a start, so the search begins just past west, at
    // north-west (5).
    int x = sx, y = sy, dir = 5;
    for (;;) {
        int found = -1;
        for (int k = 0; k < 8; k++) {
            const int d = (dir + k) % 8;
            if (foreground(x + kDx[d], y + kDy[d])) {
                found = d;
                break;
            }
        }
        if (found < 0)
            return;  // an isolated pixel
        x += kDx[found];
        y += kDy[found];
        PixelToCanvas(POINT{x, y}, p, TRUE);
        m_raw.push_back(p);
        if (static_cast<int>(m_raw.size()) >= kMaxPoints) {
            CString text;
            load_string(text, 2349);
            k_error("%s", static_cast<LPCSTR>(text));
        }
        if (x == sx && y == sy)
            return;
        visited[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = 1;
        // The way back is found + 4, so the search resumes one step clockwise of it and tries the
        // way back last. After a move east (0) it starts at north-west (5).
        dir = (found + 5) % 8;
    }
}

POLYDATA* OUTLINE_TRACER::FitCurvePoints(const CURVE* curve, BOOL closureByTolerance) {
    if (!curve)
        return nullptr;
    if (curve->Count() > kMaxPoints) {
        CString text;
        load_string(text, 2349);
        k_error("%s", static_cast<LPCSTR>(text));
    }
    m_closureByTolerance = closureByTolerance;
    m_raw.clear();
    for (const CURVE_POINT& p : curve->m_points)
        m_raw.push_back(D2POINT{p.x, p.y});
    POLYDATA* path = FinishContour();
    if (path)
        KOBJ::AddToReferenceList(path);
    return path;
}

POLYDATA* fit_curve_outline(const CURVE* curve, double fitFactor, int tangentNeighbours, double lineFactor,
                            int straightNeighbours, BOOL closureByTolerance) {
    OUTLINE_TRACER tracer(fitFactor, tangentNeighbours, lineFactor, straightNeighbours, FALSE, FALSE, TRUE);
    return tracer.FitCurvePoints(curve, closureByTolerance);
}
