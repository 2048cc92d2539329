// Lines, polygons, rectangles, ellipses, arcs and paths.
//
// Rules kept from the platform: a line leaves out its last pixel; a rectangle, ellipse or other
// figure covers its box less the right column and bottom row, and without a pen one more; the
// interior of a polygon is the pixels whose point lies inside (left and top edges inclusive) by the
// DC's fill mode. Ellipses are the pixels whose centres lie in the ellipse inscribed in the box;
// their outline is the inner boundary of that set, so a circle is symmetric and closed.
#include <algorithm>
#include <cmath>
#include <map>

#include "Gdi.h"
#include "w32kernel.h"

namespace plat::gdi {
namespace {

// Turns the shape calls into spans and pixels. A call looks up its DC and maps its points to
// device space; while a path is open it records them there, otherwise it makes a Painter, realizes
// pen and brush for that surface and draws. Polygons are filled through ScanPolygons, wide lines
// are collected in a SpanSet, and curved figures become Rows that PaintFigure splits into interior
// and outline. The current position is kept in logical units, path points in device units. A path
// can be used only after BeginPath and EndPath, and filling, stroking or converting it to a region
// takes it out of the DC.
constexpr double kPi = 3.14159265358979323846;

// A pen made ready for one surface.
struct RealPen {
    // A default RealPen draws nothing; ArcFigure uses one to paint an interior without an outline.
    bool null = true;
    uint32_t raw = 0;
    int width = 1;  // device pixels
    bool insideFrame = false;
    std::vector<int> dashes;  // on, off, ... (empty: solid)
    // When set, the gaps between dashes are painted in the background colour instead of being left
    // alone.
    bool opaqueGaps = false;
    uint32_t bkRaw = 0;
};

// Reduces the selected pen to a raw colour, a device width and a dash list. A PS_NULL pen, or an
// object that is not a pen, comes back as the default null pen.
RealPen RealizePen(DeviceContext& dc, Surface& s) {
    RealPen rp;
    auto pen = std::dynamic_pointer_cast<PenObject>(dc.st.pen);
    if (!pen || pen->Style() == PS_NULL)
        return rp;
    rp.null = false;
    COLORREF color = pen->color;
    // The stock DC_PEN is recognised by object identity, and its colour comes from the DC rather
    // than from the pen object.
    if (pen.get() == StockObjectPtr(DC_PEN).get())
        color = dc.st.dcPenColor;
    rp.raw = RawColor(dc, s, color);
    const Matrix& m = dc.ToDevice();
    // The square root of the area scale gives one width factor for uneven axes: scales of 2 and 8
    // give 4, so a pen 3 wide becomes 12 pixels.
    double scale = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
    // Plain pens count as geometric too, so only extended pens without PS_GEOMETRIC end up fixed
    // at one pixel.
    bool geometric = (pen->style & PS_TYPE_MASK) == PS_GEOMETRIC || pen->Kind() == ObjectKind::Pen;
    int w = pen->width;
    // Width 0 on a plain pen means one pixel at any scale, while width 1 grows with the mapping.
    if (w <= 1 && pen->Kind() == ObjectKind::Pen)
        rp.width = w == 0 ? 1 : std::max(1, static_cast<int>(std::lround(w * scale)));
    else if (geometric)
        rp.width = std::max(1, static_cast<int>(std::lround(w * scale)));
    else
        rp.width = 1;
    rp.width = std::min(rp.width, 16384);
    rp.insideFrame = pen->Style() == PS_INSIDEFRAME;
    // Dash lists are built for one-pixel pens only; a wider pen is drawn solid whatever its style.
    if (rp.width == 1) {
        switch (pen->Style()) {
            case PS_DASH: rp.dashes = {12, 4}; break;
            case PS_DOT: rp.dashes = {2, 2}; break;
            case PS_DASHDOT: rp.dashes = {8, 4, 2, 4}; break;
            case PS_DASHDOTDOT: rp.dashes = {8, 2, 2, 2, 2, 2}; break;
            case PS_ALTERNATE: rp.dashes = {1, 1}; break;
            case PS_USERSTYLE:
                for (DWORD v : pen->userStyle)
                    rp.dashes.push_back(static_cast<int>(std::max<DWORD>(v, 0)));
                // Even entries are dashes and odd ones gaps, so the list needs an even length to
                // repeat properly: 5, 3, 2 becomes 5, 3, 2, 2.
                if (rp.dashes.size() % 2)
                    rp.dashes.push_back(rp.dashes.back());
                break;
            default: break;
        }
        bool anyOn = false;
        for (size_t i = 0; i < rp.dashes.size(); i += 2)
            anyOn |= rp.dashes[i] > 0;
        // A pattern without any dash becomes solid. This also guarantees a nonzero entry, without
        // which the loops that skip used-up entries would never end.
        if (!rp.dashes.empty() && !anyOn)
            rp.dashes.clear();
    }
    rp.opaqueGaps = !rp.dashes.empty() && dc.st.bkMode == OPAQUE;
    rp.bkRaw = RawColor(dc, s, dc.st.bkColor);
    return rp;
}

// Where a styled line is in its pattern; carried across the segments of one call.
struct StyleCursor {
    // Index into the dash list; an even index is a dash, an odd one a gap.
    size_t index = 0;
    // Pixels remaining in the current entry. -1 means not started, and DrawThinLine then loads the
    // first entry; 0 means used up.
    int left = -1;
};

// One-pixel line from a to b, leaving out b.
void DrawThinLine(Painter& painter, const RealPen& pen, POINT a, POINT b, int rop2,
                  StyleCursor& cur) {
    int dx = b.x - a.x, dy = b.y - a.y;
    int adx = std::abs(dx), ady = std::abs(dy);
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    // One pixel per step along the longer axis. Equal end points give n = 0 and draw nothing.
    int n = std::max(adx, ady);
    if (cur.left < 0 && !pen.dashes.empty())
        cur.left = pen.dashes[0];
    // Only the steps that can reach the clip: the rest only moves the style along.
    RECT clip = painter.DeviceBounds();
    int first = 0, last = n;
    if (n > 0) {
        double lo = 0, hi = n;
        // Narrows lo..hi to the steps at which one coordinate is near the clip, with two pixels to
        // spare. Going from x = -1000 to 1000 with a clip of 0 to 100 gives 998 to 1102, so about
        // a hundred steps are walked instead of 2000.
        auto limit = [&](int from, int d, int a, int b) {
            // A coordinate that does not change is either near the clip for the whole line or for
            // none of it; hi = -1 marks the latter.
            if (d == 0) {
                if (from < a - 1 || from > b + 1)
                    hi = -1;
                return;
            }
            double t0 = (static_cast<double>(a) - 2 - from) * n / d,
                   t1 = (static_cast<double>(b) + 2 - from) * n / d;
            lo = std::max(lo, std::min(t0, t1));
            hi = std::min(hi, std::max(t0, t1));
        };
        limit(a.x, dx, clip.left, clip.right);
        limit(a.y, dy, clip.top, clip.bottom);
        if (hi < lo) {
            // Nothing is visible: the drawing loop is skipped and the first advance call still
            // moves the dash pattern over the full length.
            first = last = n;
        } else {
            first = static_cast<int>(std::max(0.0, std::floor(lo)));
            last = static_cast<int>(std::min<double>(n, std::ceil(hi) + 1));
        }
    }
    // Moves the dash pattern along without plotting. Whole repeats change nothing, so only the
    // remainder counts: 998 steps through 12, 4 leave 998 % 16 = 6, which takes 6 from the first
    // dash.
    auto advance = [&](int steps) {
        if (pen.dashes.empty() || steps <= 0)
            return;
        long total = 0;
        for (int v : pen.dashes)
            total += v;
        if (total > 0)
            steps = static_cast<int>(steps % total);
        while (steps > 0) {
            while (cur.left == 0) {
                cur.index = (cur.index + 1) % pen.dashes.size();
                cur.left = pen.dashes[cur.index];
            }
            int k = std::min(steps, cur.left);
            cur.left -= k;
            steps -= k;
        }
    };
    advance(first);
    for (int i = first; i < last; ++i) {
        int x, y;
        // The position is computed from i and not accumulated, so a clipped line hits the same
        // pixels as the whole one. The minor axis rounds to nearest, with ties staying on the
        // starting side: for 4 across and 2 down the row offsets are 0, 0, 1, 1. The 2LL factor
        // keeps the products out of int.
        if (adx >= ady) {
            x = a.x + i * sx;
            y = a.y + sy * static_cast<int>((2LL * i * ady + adx - 1) / (2LL * adx));
        } else {
            y = a.y + i * sy;
            x = a.x + sx * static_cast<int>((2LL * i * adx + ady - 1) / (2LL * ady));
        }
        if (pen.dashes.empty()) {
            painter.PlotPixel(x, y, pen.raw, rop2);
            continue;
        }
        // A loop and not a single step, because a user style may contain entries of length zero.
        while (cur.left == 0) {
            cur.index = (cur.index + 1) % pen.dashes.size();
            cur.left = pen.dashes[cur.index];
        }
        bool on = (cur.index % 2) == 0;
        if (on)
            painter.PlotPixel(x, y, pen.raw, rop2);
        else if (pen.opaqueGaps)
            painter.PlotPixel(x, y, pen.bkRaw, rop2);
        --cur.left;
    }
    // Accounts for the steps beyond the clip, so the next segment picks the pattern up where this
    // one really ends.
    advance(n - std::max(last, first));
}

// Spans of a row set: row -> sorted, merged [x0, x1).
class SpanSet {
public:
    // Takes a half-open span and drops empty ones before a row is created. Fill reads spans[0] of
    // each row and depends on this.
    void Add(int y, int x0, int x1) {
        if (x0 < x1)
            rows_[y].push_back({x0, x1});
    }
    // Sorts and merges each row before painting, so overlapping pieces touch a pixel once. With a
    // raster operation such as XOR a second pass over the same pixel would undo the first.
    void Fill(Painter& painter, const RealBrush& brush, int rop2) {
        for (auto& [y, spans] : rows_) {
            std::sort(spans.begin(), spans.end());
            int cur0 = spans[0].first, cur1 = spans[0].second;
            for (size_t i = 1; i < spans.size(); ++i) {
                if (spans[i].first <= cur1) {
                    cur1 = std::max(cur1, spans[i].second);
                } else {
                    painter.FillSpan(y, cur0, cur1, brush, rop2);
                    cur0 = spans[i].first;
                    cur1 = spans[i].second;
                }
            }
            painter.FillSpan(y, cur0, cur1, brush, rop2);
        }
    }
    bool Empty() const { return rows_.empty(); }

private:
    std::map<int, std::vector<std::pair<int, int>>> rows_;
};

// Wraps a pen colour as a solid brush, so outlines can use the same span and rectangle fills as
// interiors.
RealBrush SolidOf(uint32_t raw) {
    RealBrush b;
    b.null = false;
    b.solid = true;
    b.solidRaw = raw;
    return b;
}

// Adds the pixels whose centres lie within r of the centre, limited to the area around the clip.
// With r = 1.49, as for a pen 3 wide, the middle row and its two neighbours reach one pixel to
// each side, which makes a 3 by 3 block.
void AddDisc(SpanSet& set, double cx, double cy, double r, const RECT& clip) {
    int y0 = static_cast<int>(std::max<double>(std::floor(cy - r), clip.top));
    int y1 = static_cast<int>(std::min<double>(std::ceil(cy + r), clip.bottom));
    for (int y = y0; y <= y1; ++y) {
        double t = r * r - (y - cy) * (y - cy);
        if (t < 0)
            continue;
        double h = std::sqrt(t);
        // The small tolerance keeps pixels lying exactly on the rim that rounding in the square
        // root could lose.
        double x0 = std::max<double>(std::ceil(cx - h - 1e-9), clip.left - 1);
        double x1 = std::min<double>(std::floor(cx + h + 1e-9), clip.right);
        if (x0 <= x1)
            set.Add(y, static_cast<int>(x0), static_cast<int>(x1) + 1);
    }
}

// A wide polyline: segment bands and round joins and caps.
void WidePolyline(Painter& painter, const RealPen& pen, const std::vector<POINT>& pts, bool closed,
                  int rop2) {
    // Bands and discs overlap at the joints, so they are collected here and painted in one go at
    // the end.
    SpanSet set;
    RECT clip = painter.DeviceBounds();
    double r = pen.width / 2.0;
    // Odd widths centre on the pixel, even ones lean left and up.
    double off = (pen.width % 2) ? 0.0 : -0.5;
    size_t n = pts.size();
    // A closed line has one more segment, back to the first point. The subtraction needs at least
    // one point, which StrokePolyline checks.
    size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        PointF a{pts[i].x + off, pts[i].y + off};
        PointF b{pts[(i + 1) % n].x + off, pts[(i + 1) % n].y + off};
        double dx = b.x - a.x, dy = b.y - a.y;
        double len = std::sqrt(dx * dx + dy * dy);
        // A segment of length zero has no direction and gets no band, but the disc at its point is
        // still drawn.
        if (len > 0) {
            // The normal scaled to half the pen width spans the band. A pen 4 wide from (0,0) to
            // (10,0) is centred on y = -0.5 and reaches from -2.5 to 1.5, which gives the four
            // rows -2 to 1.
            double nx = -dy / len * r, ny = dx / len * r;
            std::vector<std::vector<PointF>> quad{{{a.x + nx, a.y + ny},
                                                   {b.x + nx, b.y + ny},
                                                   {b.x - nx, b.y - ny},
                                                   {a.x - nx, a.y - ny}}};
            ScanPolygons(
                quad, true, [&](int y, int x0, int x1) { set.Add(y, x0, x1); }, clip.top,
                clip.bottom - 1);
        }
    }
    // One disc per point serves as a join inside the line and as a round cap at its ends.
    for (size_t i = 0; i < n; ++i)
        AddDisc(set, pts[i].x + off, pts[i].y + off, r - 0.01, clip);
    set.Fill(painter, SolidOf(pen.raw), rop2);
}

// Common way out for lines and outlines. Thin segments leave out their end pixel, which the next
// segment then draws, so a joint is plotted once and an open line lacks its last pixel. One
// StyleCursor runs through the segments, so dashes continue around corners.
void StrokePolyline(Painter& painter, const RealPen& pen, const std::vector<POINT>& pts,
                    bool closed, int rop2) {
    if (pen.null || pts.empty())
        return;
    if (pen.width > 1) {
        WidePolyline(painter, pen, pts, closed, rop2);
        return;
    }
    StyleCursor cur;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        DrawThinLine(painter, pen, pts[i], pts[i + 1], rop2, cur);
    if (closed && pts.size() > 1)
        DrawThinLine(painter, pen, pts.back(), pts.front(), rop2, cur);
}

// ---------------------------------------------------------------------------------------------
// Ellipses as rows of pixels

struct Rows {
    // Entry i of spans belongs to row top + i, so an empty row needs an entry of its own or the
    // rows below it would shift.
    int top = 0;
    std::vector<std::pair<int, int>> spans;  // inclusive [l, r]; l > r for an empty row
    int Bottom() const { return top + static_cast<int>(spans.size()); }
    // Rows that were cut off when the set was built count as outside, just like rows beyond the
    // figure.
    bool Has(int x, int y) const {
        if (y < top || y >= Bottom())
            return false;
        const auto& s = spans[static_cast<size_t>(y - top)];
        return x >= s.first && x <= s.second;
    }
};

// Pixels of the ellipse inscribed in the inclusive box, for the rows from..to only.
Rows EllipseRows(int x0, int y0, int x1, int y1, int from = INT32_MIN, int to = INT32_MAX) {
    Rows rows;
    rows.top = std::max(y0, from);
    // An inverted box gives a set without rows, for which Has is false everywhere.
    if (x1 < x0 || y1 < y0)
        return rows;
    double cx = (x0 + static_cast<double>(x1)) / 2.0, cy = (y0 + static_cast<double>(y1)) / 2.0;
    // The radii are half the pixel count, not half the distance between the outer pixel centres:
    // columns 0 to 9 give a centre of 4.5 and a radius of 5.
    double a = (static_cast<double>(x1) - x0 + 1) / 2.0,
           b = (static_cast<double>(y1) - y0 + 1) / 2.0;
    for (int y = rows.top; y <= std::min(y1, to); ++y) {
        double t = (y - cy) / b;
        double q = 1 - t * t;
        if (q < 0) {
            rows.spans.push_back({1, 0});
            continue;
        }
        // In a box of 0 to 9 both ways, row 0 has t = -0.9 and q = 0.19, so h is about 2.18 and
        // the row covers columns 3 to 6.
        double h = a * std::sqrt(q);
        int l = static_cast<int>(std::ceil(cx - h - 1e-9)),
            r = static_cast<int>(std::floor(cx + h + 1e-9));
        l = std::max(l, x0);
        r = std::min(r, x1);
        rows.spans.push_back({l, r});
    }
    return rows;
}

// A rectangle with elliptic corners of the given diameters.
Rows RoundRectRows(int x0, int y0, int x1, int y1, int ew, int eh, int from = INT32_MIN,
                   int to = INT32_MAX) {
    Rows rows;
    rows.top = std::max(y0, from);
    if (x1 < x0 || y1 < y0)
        return rows;
    int last = std::min(y1, to);
    // Corners larger than the box are cut to its size, at which point the figure is a full
    // ellipse.
    ew = std::clamp(ew, 0, x1 - x0 + 1);
    eh = std::clamp(eh, 0, y1 - y0 + 1);
    // Corners under two pixels have no curve, so the rows are those of a plain rectangle.
    if (ew < 2 || eh < 2) {
        for (int y = rows.top; y <= last; ++y)
            rows.spans.push_back({x0, x1});
        return rows;
    }
    // The corner ellipse's left edge on one of its rows.
    auto cornerInset = [&](int row) -> int {
        // Works in the corner ellipse's own coordinates, with columns 0 to ew - 1 and rows 0 to eh
        // - 1, so one formula serves all four corners.
        double ccx = (ew - 1) / 2.0, ccy = (eh - 1) / 2.0, a = ew / 2.0, b = eh / 2.0;
        double t = (row - ccy) / b, q = 1 - t * t;
        if (q < 0)
            return -1;
        return std::max(0, static_cast<int>(std::ceil(ccx - a * std::sqrt(q) - 1e-9)));
    };
    int half = eh / 2;
    for (int y = rows.top; y <= last; ++y) {
        int fromTop = y - y0, fromBottom = y1 - y;
        // -1 marks the straight middle part. Upper rows use the upper half of the corner ellipse
        // and lower rows its lower half: with eh = 6 the row one above the bottom takes ellipse
        // row 6 - 1 - 1 = 4, the mirror of row 1.
        int cy = -1;
        if (fromTop < half)
            cy = fromTop;
        else if (fromBottom < half)
            cy = eh - 1 - fromBottom;
        if (cy < 0) {
            rows.spans.push_back({x0, x1});
            continue;
        }
        int inset = cornerInset(cy);
        if (inset < 0) {
            rows.spans.push_back({1, 0});
            continue;
        }
        rows.spans.push_back({x0 + inset, x1 - inset});
    }
    return rows;
}

// Inner boundary of a row set: members with a 4-neighbour outside.
bool OnBoundary(const Rows& rows, int x, int y) {
    if (!rows.Has(x, y))
        return false;
    // The four direct neighbours are tested, not the diagonal ones, which keeps the outline one
    // pixel thin on slopes.
    return !rows.Has(x - 1, y) || !rows.Has(x + 1, y) || !rows.Has(x, y - 1) || !rows.Has(x, y + 1);
}

using PixelFilter = std::function<bool(int x, int y)>;

// Fills (interior) and outlines a figure given as rows; the filter keeps part of the figure.
void PaintFigure(Painter& painter, DeviceContext& dc, const RealPen& pen, const Rows& outer,
                 const Rows* inner, const PixelFilter& keep, bool fill) {
    // The brush is realized only when the interior is wanted; arcs pass fill as false.
    RealBrush brush = fill ? RealizeBrush(dc, painter.S(), dc.st.brush) : RealBrush{};
    int rop2 = dc.st.rop2;
    RealBrush penBrush = SolidOf(pen.raw);
    RECT clip = painter.DeviceBounds();
    for (int y = std::max<int>(outer.top, clip.top); y < std::min<int>(outer.Bottom(), clip.bottom);
         ++y) {
        auto s = outer.spans[static_cast<size_t>(y - outer.top)];
        // Limits the work to the clip with a column to spare on each side. The outline test below
        // still asks the full row set, so the clip edge is not mistaken for the figure's edge.
        s.first = std::max<int>(s.first, clip.left - 1);
        s.second = std::min<int>(s.second, clip.right);
        for (int x = s.first; x <= s.second;) {
            // Runs of equal kind: 0 nothing, 1 interior, 2 outline.
            auto kind = [&](int px) {
                // The filter comes first: a rejected pixel belongs to neither interior nor
                // outline.
                if (keep && !keep(px, y))
                    return 0;
                // With an inner row set the outline is whatever lies outside it, a ring as thick
                // as the pen; without one it is the one-pixel inner boundary.
                bool border =
                    pen.null ? false : (inner ? !inner->Has(px, y) : OnBoundary(outer, px, y));
                return border ? 2 : 1;
            };
            // Equal neighbours are joined into one span. A pixel gets either the brush or the pen,
            // so the raster operation is applied to it once in this call.
            int k = kind(x);
            int e = x + 1;
            while (e <= s.second && kind(e) == k)
                ++e;
            if (k == 1 && fill)
                painter.FillSpan(y, x, e, brush, rop2);
            else if (k == 2)
                painter.FillSpan(y, x, e, penBrush, rop2);
            x = e;
        }
    }
}

// The box a figure occupies: the device rectangle less the right column and bottom row, and without
// a pen one more; wide pens grow it outwards unless they are inside-frame pens.
struct FigureBoxes {
    int x0, y0, x1, y1;  // outer, inclusive
    // Pen width in device pixels, by which callers move the inner figure inwards.
    int w = 1;
};

// For a device rectangle of 0 to 10 the box is 0 to 9 with a thin pen, 0 to 8 without a pen and -2
// to 10 with a pen 4 wide.
FigureBoxes BoxFor(DeviceContext& dc, const RealPen& pen, int left, int top, int right,
                   int bottom) {
    RECT r = dc.LpToDpRect(RECT{left, top, right, bottom});
    FigureBoxes b{r.left, r.top, r.right - 1, r.bottom - 1, pen.width};
    if (pen.null) {
        b.x1 -= 1;
        b.y1 -= 1;
    } else if (pen.width > 1 && !pen.insideFrame) {
        // An even width has its extra pixel on the left and top, the same lean that WidePolyline
        // gives even pens.
        int lead = pen.width / 2, trail = pen.width - 1 - lead;
        b.x0 -= lead;
        b.y0 -= lead;
        b.x1 += trail;
        b.y1 += trail;
    }
    return b;
}

// Device y grows downwards; negating it makes angles grow counter-clockwise as seen on screen.
double AngleOf(double x, double y, double cx, double cy) {
    return std::atan2(-(y - cy), x - cx);
}

// Measures counter-clockwise from start and wraps into one turn. With start 270 and sweep 180
// degrees, an angle of 45 gives -225, wrapped to 135, and is inside.
bool InArc(double a, double start, double sweep) {
    double d = std::fmod(a - start, 2 * kPi);
    if (d < 0)
        d += 2 * kPi;
    return d <= sweep + 1e-9;
}

// Start angle and counter-clockwise sweep of an arc on screen.
void ArcAngles(DeviceContext& dc, double cx, double cy, POINT s, POINT e, double& start,
               double& sweep) {
    double a0 = AngleOf(s.x, s.y, cx, cy), a1 = AngleOf(e.x, e.y, cx, cy);
    // A clockwise arc from s to e covers the same pixels as a counter-clockwise one from e to s,
    // so the ends are swapped and the sweep stays positive for the code that follows.
    if (dc.st.arcDirection == AD_CLOCKWISE)
        std::swap(a0, a1);
    sweep = std::fmod(a1 - a0, 2 * kPi);
    // Brings the sweep above zero: from 90 to 0 degrees is -90 and becomes 270. Equal angles
    // become a full turn, so coinciding end points draw the whole ellipse.
    if (sweep <= 1e-12)
        sweep += 2 * kPi;
    start = a0;
}

// Returns steps + 1 points, both ends included. A clockwise arc is walked from start + sweep back
// to start, so the points still run in drawing order.
std::vector<PointF> ArcPoints(double cx, double cy, double a, double b, double start, double sweep,
                              bool clockwise) {
    // About one chord per two pixels of arc, within 8 to 4096: a full circle of radius 100 gets
    // 315 steps.
    int steps = static_cast<int>(std::clamp(std::ceil(sweep * std::max(a, b) / 2), 8.0, 4096.0));
    std::vector<PointF> pts;
    for (int i = 0; i <= steps; ++i) {
        double t = clockwise ? start + sweep - sweep * i / steps : start + sweep * i / steps;
        pts.push_back(PointF{cx + a * std::cos(t), cy - b * std::sin(t)});
    }
    return pts;
}

// Halves go up on both sides of zero, so 2.5 becomes 3 and -2.5 becomes -2. lround would give -3
// and make the spacing uneven around zero.
POINT RoundPt(PointF p) {
    return POINT{static_cast<LONG>(std::floor(p.x + 0.5)),
                 static_cast<LONG>(std::floor(p.y + 0.5))};
}

bool InPath(DeviceContext& dc) {
    return dc.st.path.open;
}

void PathMoveTo(DeviceContext& dc, PointF p) {
    AddPathPoint(dc, p, PT_MOVETO);
}
void PathLineTo(DeviceContext& dc, PointF p) {
    AddPathPoint(dc, p, PT_LINETO);
}
// Closing is a flag on the last point; no extra point is stored.
void PathClose(DeviceContext& dc) {
    if (!dc.st.path.types.empty())
        dc.st.path.types.back() |= PT_CLOSEFIGURE;
}
// Records a closed figure. The first point must not be repeated at the end, since the close flag
// already stands for the line back to it.
void PathFigure(DeviceContext& dc, const std::vector<PointF>& pts) {
    if (pts.empty())
        return;
    PathMoveTo(dc, pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        PathLineTo(dc, pts[i]);
    PathClose(dc);
}

std::vector<PointF> EllipseOutline(double x0, double y0, double x1, double y1) {
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, a = (x1 - x0) / 2, b = (y1 - y0) / 2;
    auto pts = ArcPoints(cx, cy, a, b, 0, 2 * kPi, false);
    // The point at a full turn repeats the first one, which PathFigure closes to anyway.
    pts.pop_back();
    return pts;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scan conversion

void ScanPolygons(const std::vector<std::vector<PointF>>& polys, bool winding, const SpanSink& sink,
                  int rowFrom, int rowTo) {
    // Edges are stored from top to bottom, so y0 < y1 holds; dir remembers the original direction
    // for the winding rule.
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    double minY = 1e300, maxY = -1e300;
    for (const auto& poly : polys) {
        size_t n = poly.size();
        if (n < 2)
            continue;
        for (size_t i = 0; i < n; ++i) {
            PointF a = poly[i], b = poly[(i + 1) % n];
            // A horizontal edge crosses no row, and its zero height would end up as a divisor
            // below.
            if (a.y == b.y)
                continue;
            int dir = 1;
            if (a.y > b.y) {
                std::swap(a, b);
                dir = -1;
            }
            edges.push_back(Edge{a.x, a.y, b.x, b.y, dir});
            minY = std::min(minY, a.y);
            maxY = std::max(maxY, b.y);
        }
    }
    if (edges.empty())
        return;
    minY = std::max(minY, static_cast<double>(rowFrom));
    // rowTo is inclusive and maxY exclusive, hence the added one.
    maxY = std::min(maxY, static_cast<double>(rowTo) + 1);
    if (minY >= maxY)
        return;
    // Rows are sampled at whole y values, the top included and the bottom not: a shape from 0.5 to
    // 3 has rows 1 and 2.
    int y0 = static_cast<int>(std::ceil(minY)), y1 = static_cast<int>(std::ceil(maxY)) - 1;
    std::vector<std::pair<double, int>> xs;
    for (int y = y0; y <= y1; ++y) {
        xs.clear();
        for (const Edge& e : edges) {
            // The half-open test counts a vertex shared by an upper and a lower edge once.
            // Counting it twice would flip the inside state for the rest of the row.
            if (y < e.y0 || y >= e.y1)
                continue;
            double x = e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
            xs.push_back({x, e.dir});
        }
        std::sort(xs.begin(), xs.end());
        int count = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // The winding rule adds up directions and is inside while the sum is not zero; the
            // alternate rule counts crossings and is inside after an odd number of them.
            count += winding ? xs[i].second : 1;
            bool in = winding ? count != 0 : (count % 2) != 0;
            if (!in)
                continue;
            // Rounding both ends up includes the left edge and leaves out the right: crossings at
            // 2.0 and 5.0 give pixels 2 to 4, and a neighbour starting at 5.0 continues without
            // gap or overlap. The tolerance absorbs a crossing that lands just above a whole
            // number.
            int a = static_cast<int>(std::ceil(xs[i].first - 1e-9));
            int b = static_cast<int>(std::ceil(xs[i + 1].first - 1e-9));
            if (a < b)
                sink(y, a, b);
        }
    }
}

// Appends the end of each flat piece to out, but not p0; callers supply the start point
// themselves.
void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<PointF>& out) {
    // Subdivide until the control points lie within a quarter pixel of the chord.
    struct Seg {
        PointF a, b, c, d;
        int depth;
    };
    std::vector<Seg> stack{{p0, p1, p2, p3, 0}};
    std::vector<PointF> result;
    while (!stack.empty()) {
        Seg s = stack.back();
        stack.pop_back();
        double dx = s.d.x - s.a.x, dy = s.d.y - s.a.y;
        // The cross products are the control points' distances from the chord multiplied by its
        // length. Comparing squares against 0.0625 times the squared length therefore tests
        // whether the two distances add up to at most 0.25, without a root or a division.
        double d1 = std::abs((s.b.x - s.d.x) * dy - (s.b.y - s.d.y) * dx);
        double d2 = std::abs((s.c.x - s.d.x) * dy - (s.c.y - s.d.y) * dx);
        double len2 = dx * dx + dy * dy;
        bool flat = (d1 + d2) * (d1 + d2) <= 0.0625 * std::max(len2, 1e-12);
        // When both ends coincide the chord has no direction and the cross products are about zero
        // even for a wide loop, so the distances from the start point decide instead.
        if (len2 < 1e-12)
            flat = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y) +
                       std::hypot(s.c.x - s.a.x, s.c.y - s.a.y) <
                   0.25;
        // The depth limit ends the splitting even if a piece never passes the flatness test.
        if (flat || s.depth >= 16) {
            result.push_back(s.d);
            continue;
        }
        auto mid = [](PointF u, PointF v) { return PointF{(u.x + v.x) / 2, (u.y + v.y) / 2}; };
        // Halves the curve by repeated midpoints; m lies on the curve and is the end of the first
        // half and the start of the second.
        PointF ab = mid(s.a, s.b), bc = mid(s.b, s.c), cd = mid(s.c, s.d);
        PointF abc = mid(ab, bc), bcd = mid(bc, cd), m = mid(abc, bcd);
        // Second half first on the stack so the first half comes out first.
        stack.push_back(Seg{m, bcd, cd, s.d, s.depth + 1});
        stack.push_back(Seg{s.a, ab, abc, m, s.depth + 1});
    }
    out.insert(out.end(), result.begin(), result.end());
}

// Takes points already in device space. The calls here add curves as short lines, so they store
// just move and line points, some carrying the close flag.
void AddPathPoint(DeviceContext& dc, PointF p, BYTE type) {
    Path& path = dc.st.path;
    // A line after a closed figure starts a new figure at the last move point.
    if (type == PT_LINETO && (path.types.empty() || (path.types.back() & PT_CLOSEFIGURE))) {
        PointF start = p;
        for (size_t i = path.types.size(); i-- > 0;)
            if ((path.types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) {
                start = path.points[i];
                break;
            }
        if (path.types.empty())
            start = dc.LpToDpF(dc.st.currentPos.x, dc.st.currentPos.y);
        path.points.push_back(start);
        path.types.push_back(PT_MOVETO);
    }
    path.points.push_back(p);
    path.types.push_back(type);
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

std::vector<POINT> ToDevicePoints(DeviceContext& dc, const POINT* pts, size_t n) {
    std::vector<POINT> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = dc.LpToDp(pts[i]);
    return out;
}

// Keeps the fractions, which paths and curve flattening use; direct drawing goes through
// ToDevicePoints, which returns whole pixels.
PointF DevF(DeviceContext& dc, POINT p) {
    return dc.LpToDpF(p.x, p.y);
}

// Fill then outline of closed polygons (device points).
void PaintPolygons(DeviceContext& dc, const std::vector<std::vector<POINT>>& polys) {
    Painter painter(dc);
    if (!painter.Ok())
        return;
    RealPen pen = RealizePen(dc, painter.S());
    RealBrush brush = RealizeBrush(dc, painter.S(), dc.st.brush);
    // The interior is painted before the outlines, so the pen ends up on top where they meet.
    if (!brush.null) {
        std::vector<std::vector<PointF>> fp;
        for (const auto& poly : polys) {
            std::vector<PointF> f;
            for (POINT p : poly)
                f.push_back(PointF{static_cast<double>(p.x), static_cast<double>(p.y)});
            fp.push_back(std::move(f));
        }
        RECT clip = painter.DeviceBounds();
        // The polygons are scanned together, so the fill mode decides where they overlap: under
        // ALTERNATE, one polygon inside another leaves a hole.
        ScanPolygons(
            fp, dc.st.polyFillMode == WINDING,
            [&](int y, int x0, int x1) { painter.FillSpan(y, x0, x1, brush, dc.st.rop2); },
            clip.top, clip.bottom - 1);
    }
    for (const auto& poly : polys)
        StrokePolyline(painter, pen, poly, true, dc.st.rop2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lines

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // The old position is handed out before it is overwritten.
    if (lppt)
        *lppt = dc->st.currentPos;
    dc->st.currentPos = POINT{x, y};
    if (InPath(*dc))
        PathMoveTo(*dc, dc->LpToDpF(x, y));
    return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
    auto dc = LookupDC(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = dc->st.currentPos;
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    POINT from = dc->st.currentPos;
    // The position moves before the painter is checked, so it changes even when there is nothing
    // to draw on.
    dc->st.currentPos = POINT{x, y};
    if (InPath(*dc)) {
        PathLineTo(*dc, dc->LpToDpF(x, y));
        return TRUE;
    }
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    RealPen pen = RealizePen(*dc, painter.S());
    StrokePolyline(painter, pen, {dc->LpToDp(from), dc->LpToDp(POINT{x, y})}, false, dc->st.rop2);
    return TRUE;
}

// Neither reads nor changes the current position; inside a path it starts a figure of its own.
BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
    auto dc = LookupDC(hdc);
    if (!dc || !apt || cpt < 2)
        return FALSE;
    if (InPath(*dc)) {
        PathMoveTo(*dc, DevF(*dc, apt[0]));
        for (int i = 1; i < cpt; ++i)
            PathLineTo(*dc, DevF(*dc, apt[i]));
        return TRUE;
    }
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    RealPen pen = RealizePen(*dc, painter.S());
    StrokePolyline(painter, pen, ToDevicePoints(*dc, apt, static_cast<size_t>(cpt)), false,
                   dc->st.rop2);
    return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
    auto dc = LookupDC(hdc);
    if (!dc || !apt)
        return FALSE;
    // No points is a success that changes nothing, and leaving here keeps apt[cpt - 1] valid
    // below.
    if (cpt == 0)
        return TRUE;
    if (InPath(*dc)) {
        for (DWORD i = 0; i < cpt; ++i)
            PathLineTo(*dc, DevF(*dc, apt[i]));
        // Updated after the points are added, because AddPathPoint starts a figure at the current
        // position if the path is still empty.
        dc->st.currentPos = apt[cpt - 1];
        return TRUE;
    }
    // The line begins at the old position, so this has to run before the position is replaced.
    std::vector<POINT> pts{dc->LpToDp(dc->st.currentPos)};
    for (DWORD i = 0; i < cpt; ++i)
        pts.push_back(dc->LpToDp(apt[i]));
    dc->st.currentPos = apt[cpt - 1];
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    StrokePolyline(painter, RealizePen(*dc, painter.S()), pts, false, dc->st.rop2);
    return TRUE;
}

BOOL WINAPI PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz) {
    if (!apt || !asz)
        return FALSE;
    size_t at = 0;
    for (DWORD i = 0; i < csz; ++i) {
        // Each line is drawn as it is reached. A count below 2 stops the call, and the lines
        // before it stay drawn.
        if (asz[i] < 2 || !Polyline(hdc, apt + at, static_cast<int>(asz[i])))
            return FALSE;
        at += asz[i];
    }
    return TRUE;
}

namespace {

// Bezier points (device) from a start point and triples of control and end points.
std::vector<PointF> BezierPoints(DeviceContext& dc, PointF start, const POINT* apt, DWORD cpt) {
    std::vector<PointF> out;
    PointF cur = start;
    // Uses complete triples: 7 points give two curves and the last point is ignored. Each curve
    // starts where the one before it ended.
    for (DWORD i = 0; i + 2 < cpt + 0 && i + 3 <= cpt; i += 3) {
        PointF c1 = DevF(dc, apt[i]), c2 = DevF(dc, apt[i + 1]), e = DevF(dc, apt[i + 2]);
        FlattenBezier(cur, c1, c2, e, out);
        cur = e;
    }
    return out;
}

// Flattened curves often put several points on one pixel, and repeats in a row are dropped. If
// everything falls on one pixel a single point remains, for which a thin pen draws nothing.
std::vector<POINT> Rounded(const std::vector<PointF>& pts) {
    std::vector<POINT> out;
    for (PointF p : pts) {
        POINT q = RoundPt(p);
        if (out.empty() || out.back().x != q.x || out.back().y != q.y)
            out.push_back(q);
    }
    return out;
}

}  // namespace

BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
    auto dc = LookupDC(hdc);
    // One start point plus three per curve, so 4, 7 or 10 points fit. A single point passes too
    // and contains no curve.
    if (!dc || !apt || cpt < 1 || (cpt - 1) % 3)
        return FALSE;
    PointF start = DevF(*dc, apt[0]);
    auto pts = BezierPoints(*dc, start, apt + 1, cpt - 1);
    if (InPath(*dc)) {
        PathMoveTo(*dc, start);
        for (PointF p : pts)
            PathLineTo(*dc, p);
        return TRUE;
    }
    // The flattened points lack the start; in a path the move above supplies it, for drawing it is
    // put in front.
    pts.insert(pts.begin(), start);
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    StrokePolyline(painter, RealizePen(*dc, painter.S()), Rounded(pts), false, dc->st.rop2);
    return TRUE;
}

BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
    auto dc = LookupDC(hdc);
    if (!dc || !apt || cpt % 3)
        return FALSE;
    if (cpt == 0)
        return TRUE;
    // Read before the position is moved to the last point below.
    PointF start = DevF(*dc, dc->st.currentPos);
    auto pts = BezierPoints(*dc, start, apt, cpt);
    dc->st.currentPos = apt[cpt - 1];
    if (InPath(*dc)) {
        for (PointF p : pts)
            PathLineTo(*dc, p);
        return TRUE;
    }
    pts.insert(pts.begin(), start);
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    StrokePolyline(painter, RealizePen(*dc, painter.S()), Rounded(pts), false, dc->st.rop2);
    return TRUE;
}

// Checks the whole type list before drawing, so a malformed list fails without leaving half a
// picture. Drawing then goes through the single calls, which also look after open paths.
BOOL WINAPI PolyDraw(HDC hdc, const POINT* apt, const BYTE* aj, int cpt) {
    auto dc = LookupDC(hdc);
    if (!dc || !apt || !aj || cpt < 0)
        return FALSE;
    // Check the types first: Bezier points come in threes.
    for (int i = 0; i < cpt; ++i) {
        BYTE t = aj[i] & ~PT_CLOSEFIGURE;
        if (t == PT_BEZIERTO) {
            // A curve needs two more entries of the same type after this one.
            if (i + 2 >= cpt || (aj[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                (aj[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
                return FALSE;
            i += 2;
        } else if (t != PT_MOVETO && t != PT_LINETO) {
            return FALSE;
        }
    }
    // Where a close goes back to. Until the first move in the list this is the position on entry.
    POINT figureStart = dc->st.currentPos;
    for (int i = 0; i < cpt; ++i) {
        BYTE t = aj[i] & ~PT_CLOSEFIGURE;
        if (t == PT_MOVETO) {
            MoveToEx(hdc, apt[i].x, apt[i].y, nullptr);
            figureStart = apt[i];
        } else if (t == PT_LINETO) {
            LineTo(hdc, apt[i].x, apt[i].y);
        } else {
            PolyBezierTo(hdc, apt + i, 3);
            // Skips to the curve's last point, so the close flag tested below is the one on its
            // end point.
            i += 2;
        }
        if (aj[i] & PT_CLOSEFIGURE) {
            if (InPath(*dc))
                PathClose(*dc);
            else
                LineTo(hdc, figureStart.x, figureStart.y);
            dc->st.currentPos = figureStart;
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Polygons

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
    auto dc = LookupDC(hdc);
    if (!dc || !apt || cpt < 2)
        return FALSE;
    if (InPath(*dc)) {
        std::vector<PointF> f;
        for (int i = 0; i < cpt; ++i)
            f.push_back(DevF(*dc, apt[i]));
        PathFigure(*dc, f);
        return TRUE;
    }
    // Passes whole device points; the path branch above keeps the unrounded ones.
    PaintPolygons(*dc, {ToDevicePoints(*dc, apt, static_cast<size_t>(cpt))});
    return TRUE;
}

BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
    auto dc = LookupDC(hdc);
    if (!dc || !apt || !asz || csz < 1)
        return FALSE;
    std::vector<std::vector<POINT>> polys;
    size_t at = 0;
    for (int i = 0; i < csz; ++i) {
        // Counts are checked while the points are gathered, so a bad one fails before any polygon
        // is drawn or recorded.
        if (asz[i] < 2)
            return FALSE;
        polys.push_back(ToDevicePoints(*dc, apt + at, static_cast<size_t>(asz[i])));
        at += static_cast<size_t>(asz[i]);
    }
    if (InPath(*dc)) {
        // The points are walked a second time for the path, so the offset starts over.
        at = 0;
        for (int i = 0; i < csz; ++i) {
            std::vector<PointF> f;
            for (int j = 0; j < asz[i]; ++j)
                f.push_back(DevF(*dc, apt[at + j]));
            PathFigure(*dc, f);
            at += static_cast<size_t>(asz[i]);
        }
        return TRUE;
    }
    PaintPolygons(*dc, polys);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Rectangles and ellipses

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (InPath(*dc)) {
        RECT r = dc->LpToDpRect(RECT{left, top, right, bottom});
        // Corners sit on pixel centres of the box less its right column and bottom row, the same
        // extent that a thin pen covers.
        PathFigure(*dc, {{double(r.left), double(r.top)},
                         {double(r.right - 1), double(r.top)},
                         {double(r.right - 1), double(r.bottom - 1)},
                         {double(r.left), double(r.bottom - 1)}});
        return TRUE;
    }
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    RealPen pen = RealizePen(*dc, painter.S());
    FigureBoxes b = BoxFor(*dc, pen, left, top, right, bottom);
    // The box can shrink to nothing, for example an empty rectangle with a thin pen; that counts
    // as success.
    if (b.x1 < b.x0 || b.y1 < b.y0)
        return TRUE;
    RealBrush brush = RealizeBrush(*dc, painter.S(), dc->st.brush);
    int rop2 = dc->st.rop2;
    if (pen.null) {
        // The box is inclusive and FillRect's right and bottom are not, hence the added ones.
        painter.FillRect(RECT{b.x0, b.y0, b.x1 + 1, b.y1 + 1}, brush, rop2);
        return TRUE;
    }
    int w = pen.width;
    // The interior in half-open form: a box of 0 to 9 with a pen 3 wide leaves 3 to 7, which is
    // pixels 3 to 6.
    RECT inner{b.x0 + w, b.y0 + w, b.x1 + 1 - w, b.y1 + 1 - w};
    painter.FillRect(inner, brush, rop2);
    // Dashes need the line code, with the pattern running around the four corners; solid frames
    // are filled as rectangles.
    if (w == 1 && !pen.dashes.empty()) {
        StrokePolyline(painter, pen, {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}}, true,
                       rop2);
        return TRUE;
    }
    // The frame as four bands that do not overlap.
    RealBrush pb = SolidOf(pen.raw);
    int ib = std::max(inner.bottom, inner.top);
    // The side bands take only the rows between the top and bottom bands, so corners are painted
    // once and keep the right colour under XOR-like operations. In a box of 0 to 9 with a pen 3
    // wide the top band has rows 0 to 2, the bottom one 7 to 9 and the sides 3 to 6.
    painter.FillRect(RECT{b.x0, b.y0, b.x1 + 1, std::min(b.y0 + w, b.y1 + 1)}, pb, rop2);
    if (b.y1 + 1 - w >= b.y0 + w)
        painter.FillRect(RECT{b.x0, std::max(b.y1 + 1 - w, b.y0 + w), b.x1 + 1, b.y1 + 1}, pb,
                         rop2);
    painter.FillRect(RECT{b.x0, b.y0 + w, std::min(b.x0 + w, b.x1 + 1), ib}, pb, rop2);
    if (b.x1 + 1 - w >= b.x0 + w)
        painter.FillRect(RECT{std::max(b.x1 + 1 - w, b.x0 + w), b.y0 + w, b.x1 + 1, ib}, pb, rop2);
    return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (InPath(*dc)) {
        RECT r = dc->LpToDpRect(RECT{left, top, right, bottom});
        // A path holds the ellipse as a closed polygon of chords, so filling it later follows the
        // polygon rules and not those of EllipseRows.
        PathFigure(*dc, EllipseOutline(r.left, r.top, r.right - 1, r.bottom - 1));
        return TRUE;
    }
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    RealPen pen = RealizePen(*dc, painter.S());
    FigureBoxes b = BoxFor(*dc, pen, left, top, right, bottom);
    RECT clip = painter.DeviceBounds();
    // One row more than the clip above and below. OnBoundary looks at the rows next to a pixel,
    // and without the extra ones the clip edge would be drawn as outline.
    Rows outer = EllipseRows(b.x0, b.y0, b.x1, b.y1, clip.top - 1, clip.bottom);
    // A wide pen paints the ring between this ellipse and one moved inwards by the pen width. If
    // the pen is more than half the box thick, the inner set has no rows and the whole figure
    // counts as outline.
    if (pen.width > 1 && !pen.null) {
        Rows inner =
            EllipseRows(b.x0 + b.w, b.y0 + b.w, b.x1 - b.w, b.y1 - b.w, clip.top - 1, clip.bottom);
        PaintFigure(painter, *dc, pen, outer, &inner, nullptr, true);
    } else {
        PaintFigure(painter, *dc, pen, outer, nullptr, nullptr, true);
    }
    return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    const Matrix& m = dc->ToDevice();
    // Corner diameters follow the scale of their own axis and are made positive, so a mirrored
    // mapping still gives usable sizes.
    int ew = static_cast<int>(std::lround(std::abs(width * m.a))),
        eh = static_cast<int>(std::lround(std::abs(height * m.d)));
    if (InPath(*dc)) {
        RECT r = dc->LpToDpRect(RECT{left, top, right, bottom});
        double x0 = r.left, y0 = r.top, x1 = r.right - 1, y1 = r.bottom - 1;
        // Radii stop at half the box, where two neighbouring corners meet.
        double rx = std::min(ew / 2.0, (x1 - x0) / 2), ry = std::min(eh / 2.0, (y1 - y0) / 2);
        std::vector<PointF> f;
        auto corner = [&](double cx, double cy, double from) {
            auto pts = ArcPoints(cx, cy, rx, ry, from, kPi / 2, false);
            f.insert(f.end(), pts.begin(), pts.end());
        };
        // Runs counter-clockwise from the right edge: top right, top left, bottom left, bottom
        // right. Each quarter starts where the straight side from the one before arrives, so this
        // order matters.
        corner(x1 - rx, y0 + ry, 0);
        corner(x0 + rx, y0 + ry, kPi / 2);
        corner(x0 + rx, y1 - ry, kPi);
        corner(x1 - rx, y1 - ry, 3 * kPi / 2);
        PathFigure(*dc, f);
        return TRUE;
    }
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    RealPen pen = RealizePen(*dc, painter.S());
    FigureBoxes b = BoxFor(*dc, pen, left, top, right, bottom);
    RECT clip = painter.DeviceBounds();
    Rows outer = RoundRectRows(b.x0, b.y0, b.x1, b.y1, ew, eh, clip.top - 1, clip.bottom);
    if (pen.width > 1 && !pen.null) {
        // The inner corners lose the pen width on both sides: a diameter of 20 with a pen 3 wide
        // becomes 14. One of 4 becomes -2, which RoundRectRows cuts to 0 and draws square.
        Rows inner = RoundRectRows(b.x0 + b.w, b.y0 + b.w, b.x1 - b.w, b.y1 - b.w, ew - 2 * b.w,
                                   eh - 2 * b.w, clip.top - 1, clip.bottom);
        PaintFigure(painter, *dc, pen, outer, &inner, nullptr, true);
    } else {
        PaintFigure(painter, *dc, pen, outer, nullptr, nullptr, true);
    }
    return TRUE;
}

namespace {

enum class ArcKind { Arc, Chord, Pie };

BOOL ArcFigure(HDC hdc, ArcKind kind, int left, int top, int right, int bottom, int xs, int ys,
               int xe, int ye) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    RECT r = dc->LpToDpRect(RECT{left, top, right, bottom});
    // Only the direction from the centre to these points matters, so they need not lie on the
    // ellipse.
    POINT s = dc->LpToDp(POINT{xs, ys}), e = dc->LpToDp(POINT{xe, ye});
    if (InPath(*dc)) {
        double x0 = r.left, y0 = r.top, x1 = r.right - 1, y1 = r.bottom - 1;
        double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, a = (x1 - x0) / 2, b = (y1 - y0) / 2;
        double start, sweep;
        ArcAngles(*dc, cx, cy, s, e, start, sweep);
        auto pts = ArcPoints(cx, cy, a, b, start, sweep, dc->st.arcDirection == AD_CLOCKWISE);
        // With the centre in front, closing the figure adds the second straight edge. A chord
        // needs no extra point, as closing alone draws its straight side.
        if (kind == ArcKind::Pie)
            pts.insert(pts.begin(), PointF{cx, cy});
        // An arc stays an open figure, so it must not go through PathFigure.
        if (kind == ArcKind::Arc) {
            PathMoveTo(*dc, pts[0]);
            for (size_t i = 1; i < pts.size(); ++i)
                PathLineTo(*dc, pts[i]);
        } else {
            PathFigure(*dc, pts);
        }
        return TRUE;
    }
    Painter painter(*dc);
    if (!painter.Ok())
        return FALSE;
    RealPen pen = RealizePen(*dc, painter.S());
    FigureBoxes box = BoxFor(*dc, pen, left, top, right, bottom);
    if (box.x1 < box.x0 || box.y1 < box.y0)
        return TRUE;
    double cx = (box.x0 + box.x1) / 2.0, cy = (box.y0 + box.y1) / 2.0;
    double a = (box.x1 - box.x0 + 1) / 2.0, b = (box.y1 - box.y0 + 1) / 2.0;
    double start, sweep;
    ArcAngles(*dc, cx, cy, s, e, start, sweep);
    RECT clip = painter.DeviceBounds();
    Rows outer = EllipseRows(box.x0, box.y0, box.x1, box.y1, clip.top - 1, clip.bottom);
    // End points of the arc on the outline (pixel centres).
    double ae = start + sweep;
    // The radii reach the outer edge of the rim pixels, and their centres are half a pixel further
    // in: for columns 0 to 9 at angle 0 this is 4.5 + 4.5 = 9, the last column.
    PointF ps{cx + (a - 0.5) * std::cos(start), cy - (b - 0.5) * std::sin(start)};
    PointF pe{cx + (a - 0.5) * std::cos(ae), cy - (b - 0.5) * std::sin(ae)};
    int rop2 = dc->st.rop2;
    if (kind == ArcKind::Arc) {
        if (pen.null)
            return TRUE;
        // The filter lets through boundary pixels within the sweep, and fill is false, so nothing
        // but the curve is painted.
        PaintFigure(
            painter, *dc, pen, outer, nullptr,
            [&](int x, int y) {
                return OnBoundary(outer, x, y) && InArc(AngleOf(x, y, cx, cy), start, sweep);
            },
            false);
        return TRUE;
    }
    PixelFilter keep;
    if (kind == ArcKind::Pie) {
        keep = [&](int x, int y) {
            // The direction from the centre to itself means nothing, so a pixel sitting on the
            // centre is accepted outright.
            return (std::abs(x - cx) < 0.5 && std::abs(y - cy) < 0.5) ||
                   InArc(AngleOf(x, y, cx, cy), start, sweep);
        };
    } else {
        // The point halfway along the arc shows which side of the straight edge belongs to the
        // figure. A pixel is kept if its cross product with the chord has the same sign, or is
        // zero and thus on the chord.
        double mid = start + sweep / 2;
        PointF pm{cx + a * std::cos(mid), cy - b * std::sin(mid)};
        auto side = [&](double x, double y) {
            return (pe.x - ps.x) * (y - ps.y) - (pe.y - ps.y) * (x - ps.x);
        };
        double ref = side(pm.x, pm.y);
        keep = [=](int x, int y) {
            double v = side(x, y);
            return v == 0 || (v > 0) == (ref > 0);
        };
    }
    // Interior, then the outline (curved part, then the straight edges) over it.
    RealPen nopen;
    // With a null pen PaintFigure treats each kept pixel as interior, so the fill reaches below
    // the outline drawn next.
    PaintFigure(painter, *dc, nopen, outer, nullptr, keep, true);
    if (pen.null)
        return TRUE;
    PaintFigure(
        painter, *dc, pen, outer, nullptr,
        [&](int x, int y) {
            return OnBoundary(outer, x, y) && InArc(AngleOf(x, y, cx, cy), start, sweep);
        },
        false);
    StyleCursor cur;
    POINT s0 = RoundPt(ps), e0 = RoundPt(pe);
    if (kind == ArcKind::Pie) {
        POINT c0 = RoundPt(PointF{cx, cy});
        // Runs from the arc's end over the centre to its start. The first line leaves out the
        // centre, which the second one plots, and the shared cursor carries the dashes across.
        DrawThinLine(painter, pen, e0, c0, rop2, cur);
        DrawThinLine(painter, pen, c0, s0, rop2, cur);
    } else {
        DrawThinLine(painter, pen, e0, s0, rop2, cur);
    }
    return TRUE;
}

// An arc drawn as connected lines, for ArcTo and AngleArc: continues from the current position.
BOOL ArcLines(DeviceContext& dc, HDC hdc, double cx, double cy, double a, double b, double start,
              double sweep, bool clockwise, POINT logicalEnd) {
    auto pts = ArcPoints(cx, cy, a, b, start, sweep, clockwise);
    // The starting point is read before the position is replaced by the arc's end.
    PointF from = dc.LpToDpF(dc.st.currentPos.x, dc.st.currentPos.y);
    dc.st.currentPos = logicalEnd;
    (void)hdc;
    if (InPath(dc)) {
        for (PointF p : pts)
            PathLineTo(dc, p);
        return TRUE;
    }
    // Adds the straight line from the old position to the first point of the arc.
    pts.insert(pts.begin(), from);
    Painter painter(dc);
    if (!painter.Ok())
        return FALSE;
    StrokePolyline(painter, RealizePen(dc, painter.S()), Rounded(pts), false, dc.st.rop2);
    return TRUE;
}

}  // namespace

BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ArcFigure(hdc, ArcKind::Arc, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return ArcFigure(hdc, ArcKind::Chord, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2,
                int yr2) {
    return ArcFigure(hdc, ArcKind::Pie, left, top, right, bottom, xr1, yr1, xr2, yr2);
}

BOOL WINAPI ArcTo(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2,
                  int yr2) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    RECT r = dc->LpToDpRect(RECT{left, top, right, bottom});
    double x0 = r.left, y0 = r.top, x1 = r.right - 1, y1 = r.bottom - 1;
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, a = (x1 - x0) / 2, b = (y1 - y0) / 2;
    double start, sweep;
    ArcAngles(*dc, cx, cy, dc->LpToDp(POINT{xr1, yr1}), dc->LpToDp(POINT{xr2, yr2}), start, sweep);
    bool clockwise = dc->st.arcDirection == AD_CLOCKWISE;
    // ArcAngles swaps the ends for clockwise arcs, so there the drawn arc finishes at start.
    double endAngle = clockwise ? start : start + sweep;
    PointF endDev{cx + a * std::cos(endAngle), cy - b * std::sin(endAngle)};
    double lx, ly;
    // The current position is logical, so the end point found in device space is mapped back.
    dc->ToLogical().Apply(endDev.x, endDev.y, lx, ly);
    return ArcLines(*dc, hdc, cx, cy, a, b, start, sweep, clockwise,
                    POINT{static_cast<LONG>(std::lround(lx)), static_cast<LONG>(std::lround(ly))});
}

BOOL WINAPI AngleArc(HDC hdc, int x, int y, DWORD r, FLOAT startAngle, FLOAT sweepAngle) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // Degrees, counter-clockwise on screen whatever the arc direction; a negative sweep turns back.
    double start = startAngle * kPi / 180, sweep = sweepAngle * kPi / 180;
    double cxl = x, cyl = y;
    PointF c = dc->LpToDpF(cxl, cyl);
    const Matrix& m = dc->ToDevice();
    // Each axis has its own scale, so a circle in logical units can become an ellipse on the
    // device.
    double a = r * std::abs(m.a), b = r * std::abs(m.d);
    bool clockwise = sweep < 0;
    // ArcPoints needs the lower angle and a positive sweep. Start 90 with sweep -30 becomes 60
    // with sweep 30, walked backwards from 90 to 60.
    double from = clockwise ? start + sweep : start;
    double end = start + sweep;
    POINT logicalEnd{static_cast<LONG>(std::lround(cxl + r * std::cos(end))),
                     static_cast<LONG>(std::lround(cyl - r * std::sin(end)))};
    return ArcLines(*dc, hdc, c.x, c.y, a, b, from, std::abs(sweep), clockwise, logicalEnd);
}

// ---------------------------------------------------------------------------------------------
// Paths

namespace {

// Splits the path at its move points; the first point opens a figure whatever its type. If closed
// is given, it gets one entry per figure, in the same order.
std::vector<std::vector<PointF>> Figures(const Path& path, std::vector<bool>* closed = nullptr) {
    std::vector<std::vector<PointF>> figs;
    for (size_t i = 0; i < path.points.size(); ++i) {
        BYTE t = path.types[i] & ~PT_CLOSEFIGURE;
        if (t == PT_MOVETO || figs.empty()) {
            figs.emplace_back();
            if (closed)
                closed->push_back(false);
        }
        figs.back().push_back(path.points[i]);
        if ((path.types[i] & PT_CLOSEFIGURE) && closed)
            closed->back() = true;
    }
    return figs;
}

// Hands the path over once. An open or unfinished path is refused and stays as it is.
bool TakePath(DeviceContext& dc, Path& out) {
    if (dc.st.path.open || !dc.st.path.complete)
        return false;
    out = std::move(dc.st.path);
    // Moving a structure copies its plain flags, so without this reset complete would stay set and
    // the path could be taken again.
    dc.st.path = Path{};
    return true;
}

Region PathRegion(const Path& path, bool winding, const RECT& limit) {
    std::vector<RECT> rects;
    ScanPolygons(
        Figures(path), winding,
        [&](int y, int x0, int x1) {
            // ScanPolygons limits rows but not columns, so the sides are cut here; the row limit
            // is inclusive, hence bottom - 1 below.
            x0 = std::max<int>(x0, limit.left);
            x1 = std::min<int>(x1, limit.right);
            if (x0 < x1)
                rects.push_back(RECT{x0, y, x1, y + 1});
        },
        limit.top, limit.bottom - 1);
    return Region::FromRects(rects);
}

void FillPathNow(DeviceContext& dc, const Path& path) {
    Painter painter(dc);
    if (!painter.Ok())
        return;
    RealBrush brush = RealizeBrush(dc, painter.S(), dc.st.brush);
    if (brush.null)
        return;
    RECT clip = painter.DeviceBounds();
    // ScanPolygons joins the last point of a figure to its first, so figures that were left open
    // are filled as if closed.
    ScanPolygons(
        Figures(path), dc.st.polyFillMode == WINDING,
        [&](int y, int x0, int x1) { painter.FillSpan(y, x0, x1, brush, dc.st.rop2); }, clip.top,
        clip.bottom - 1);
}

void StrokePathNow(DeviceContext& dc, const Path& path) {
    Painter painter(dc);
    if (!painter.Ok())
        return;
    RealPen pen = RealizePen(dc, painter.S());
    std::vector<bool> closed;
    auto figs = Figures(path, &closed);
    // Unlike filling, stroking draws the line back to the start only for figures that carry the
    // close flag.
    for (size_t i = 0; i < figs.size(); ++i)
        StrokePolyline(painter, pen, Rounded(figs[i]), closed[i], dc.st.rop2);
}

}  // namespace

// Drops whatever path the DC held, finished or not. From here until EndPath or AbortPath the
// drawing calls record points instead of painting.
BOOL WINAPI BeginPath(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    dc->st.path = Path{};
    dc->st.path.open = true;
    return TRUE;
}

// Needs an open path. The points stay in the DC until a call takes them or the path is reset.
BOOL WINAPI EndPath(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc || !dc->st.path.open)
        return FALSE;
    dc->st.path.open = false;
    dc->st.path.complete = true;
    return TRUE;
}

BOOL WINAPI AbortPath(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    dc->st.path = Path{};
    return TRUE;
}

// Sets the close flag without moving the current position; a line added afterwards starts a new
// figure at the last move point.
BOOL WINAPI CloseFigure(HDC hdc) {
    auto dc = LookupDC(hdc);
    if (!dc || !dc->st.path.open || dc->st.path.types.empty())
        return FALSE;
    PathClose(*dc);
    return TRUE;
}

BOOL WINAPI FillPath(HDC hdc) {
    auto dc = LookupDC(hdc);
    Path path;
    // The path is gone from the DC once taken, even if there is then nothing to paint on.
    if (!dc || !TakePath(*dc, path))
        return FALSE;
    FillPathNow(*dc, path);
    return TRUE;
}

BOOL WINAPI StrokePath(HDC hdc) {
    auto dc = LookupDC(hdc);
    Path path;
    if (!dc || !TakePath(*dc, path))
        return FALSE;
    StrokePathNow(*dc, path);
    return TRUE;
}

BOOL WINAPI StrokeAndFillPath(HDC hdc) {
    auto dc = LookupDC(hdc);
    Path path;
    if (!dc || !TakePath(*dc, path))
        return FALSE;
    // Taken once and used for both passes, with the fill first so the pen lies over it.
    FillPathNow(*dc, path);
    StrokePathNow(*dc, path);
    return TRUE;
}

BOOL WINAPI FlattenPath(HDC hdc) {
    auto dc = LookupDC(hdc);
    // Curves are flattened as they are added.
    return dc && dc->st.path.complete ? TRUE : FALSE;
}

BOOL WINAPI WidenPath(HDC hdc) {
    (void)hdc;
    return FALSE;
}

HRGN WINAPI PathToRegion(HDC hdc) {
    auto dc = LookupDC(hdc);
    Path path;
    if (!dc || !TakePath(*dc, path))
        return nullptr;
    auto rgn = std::make_shared<RegionObject>();
    // Kept to the DC's surface: a path can reach far beyond it.
    auto surface = dc->CurrentSurface();
    // The surface's rectangle as seen from the DC's origin: origin 30,20 on a 200 by 100 surface
    // gives -30,-20,170,80. Without a surface the limit is empty and so is the region, though a
    // handle is still returned.
    RECT limit{-dc->origin.x, -dc->origin.y, (surface ? surface->Width() : 0) - dc->origin.x,
               (surface ? surface->Height() : 0) - dc->origin.y};
    rgn->region = PathRegion(path, dc->st.polyFillMode == WINDING, limit);
    return static_cast<HRGN>(AddObject(rgn));
}

BOOL WINAPI SelectClipPath(HDC hdc, int mode) {
    HRGN rgn = PathToRegion(hdc);
    if (!rgn)
        return FALSE;
    int r = ExtSelectClipRgn(hdc, rgn, mode);
    // The region is a temporary of this call and is deleted whether or not selecting it worked, or
    // its handle would leak. The path has been used up in both cases.
    DeleteObject(rgn);
    return r != ERROR ? TRUE : FALSE;
}

// Reads the finished path without taking it, so it can still be filled or stroked afterwards.
int WINAPI GetPath(HDC hdc, LPPOINT apt, LPBYTE aj, int cpt) {
    auto dc = LookupDC(hdc);
    if (!dc || !dc->st.path.complete) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const Path& path = dc->st.path;
    int n = static_cast<int>(path.points.size());
    // A count of zero asks for the number of points, so a caller can size its arrays; the pointers
    // are not looked at.
    if (cpt == 0)
        return n;
    // Checked before the loop, so arrays that are too small are left unwritten.
    if (cpt < n || !apt || !aj) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return -1;
    }
    // Stored points are in device units and are mapped back with the DC's present transform, then
    // rounded to whole logical units.
    const Matrix& inv = dc->ToLogical();
    for (int i = 0; i < n; ++i) {
        double x, y;
        inv.Apply(path.points[i].x, path.points[i].y, x, y);
        apt[i] = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
        aj[i] = path.types[i];
    }
    return n;
}
