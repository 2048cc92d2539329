#include "imaging/DETAIL_SHELLS.h"

#include <algorithm>

#include "lang/KPTR.h"
#include <cmath>
#include <cstdlib>

#include "imaging/D4MATRIX.h"

namespace {

constexpr int32_t kDetailUnit = 16384;

// The platform's rounding: add one half, truncate toward zero.
int RoundHalf(double v) { return static_cast<int>(v + 0.5); }

// Offsets within rounding noise of a whole number count as that number (a shadow straight up has
// a cosine of 6e-17, not a step to the right).
int CeilClean(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 1e-9 ? static_cast<int>(r) : static_cast<int>(std::ceil(v));
}

// Hands a shell held only by the caller's pointer out on the reference list.
XSHELL* DetailHanded(const KPTR<XSHELL>& s) {
    KOBJ::AddToReferenceList(s.Get());
    return s.Get();
}

void CopyFlags(const XSHELL& from, XSHELL& to) {
    to.underline_based = from.underline_based;
    to.frame_based = from.frame_based;
    to.ring = from.ring;
    to.sharp = from.sharp;
}

template <class F>
void ForSpans(const XSHELL& s, F f) {
    for (int i = 0; i < s.line_count; i++)
        for (const XSHELL::Node* p = s.GetLine(i).first; p; p = p->next->next) {
            if (!p->next)
                xshell_unpaired();
            f(i, *p, *p->next);
        }
}

// Half-widths of the pen on rows 0 .. lines from its centre.
std::vector<int> HalfWidths(const EDGE_PEN& pen, int shape, double aspect) {
    if (shape == EDGE_SQUARE)
        return std::vector<int>(static_cast<size_t>(pen.lines) + 1, pen.units);
    return BuildPenTable(pen.lines, pen.units, aspect);
}

}  // namespace

EDGE_PEN EdgePen(double size, double scale, double aspect) {
    // A size or scale from a damaged file (none at all, or beyond any picture) is held: no pen
    // for none, one of 16384 pixels at the most.
    constexpr double kMaxPen = 4 * 16384.0;
    double a = std::fabs(size * 0.01 * scale * 4);
    a = a == a ? std::min(a, kMaxPen) : 0.0;
    if (!(aspect == aspect))
        aspect = 1.0;
    EDGE_PEN pen;
    pen.lines = static_cast<int>(std::ceil(a));
    pen.units = aspect > 0 ? static_cast<int>(std::ceil(a / aspect)) : pen.lines;
    return pen;
}

std::vector<int> BuildPenTable(int lines, int units, double aspect) {
    std::vector<int> q(static_cast<size_t>(std::max(lines, 0)) + 1, 0);
    int v = 0;
    for (int i = lines; i >= 0; i--) {
        const double di = aspect > 0 ? i / aspect : i;
        while (std::sqrt(double(v) * v + di * di) <= units)
            v++;
        q[static_cast<size_t>(i)] = v - 1;
        v = v - 1;
    }
    return q;
}

XSHELL* GrowShell(const XSHELL& s, double size, int shape, double scale, double aspect) {
    const EDGE_PEN pen = EdgePen(size, scale, aspect);
    const int d = pen.lines, o = pen.units;
    const std::vector<int> q = HalfWidths(pen, shape, aspect);
    KPTR<XSHELL> r = new XSHELL(s.line_count + 2 * d);
    r->box = RECT{s.box.left, s.box.top, s.box.right + 2 * o, s.box.bottom + 2 * d};
    r->pin = POINT{s.pin.x + o, s.pin.y + d};
    ForSpans(s, [&](int i, const XSHELL::Node& a, const XSHELL::Node& b) {
        for (int k = -d; k <= d; k++) {
            const int h = q[static_cast<size_t>(std::abs(k))];
            const int32_t start = a.x + (o - h) * kDetailUnit, end = b.x + (o + h) * kDetailUnit;
            // The pen's outermost row can be narrower than nothing.
            if (start > end)
                continue;
            r->AddSpan(start, a.tag, end, b.tag, r->GetLine(i + d + k));
        }
    });
    return DetailHanded(r);
}

XSHELL* ShrinkShell(const XSHELL& s, double size, int shape, double scale, double aspect) {
    const EDGE_PEN pen = EdgePen(size, scale, aspect);
    const int d = pen.lines, o = pen.units;
    const std::vector<int> q = HalfWidths(pen, shape, aspect);
    KPTR<XSHELL> r = new XSHELL(s.line_count + 2 * d);
    r->box = RECT{s.box.left, s.box.top, s.box.right + 2 * o, s.box.bottom + 2 * d};
    r->pin = POINT{s.pin.x + o, s.pin.y + d};
    for (int k = -d; k <= d; k++) {
        const int h = q[static_cast<size_t>(std::abs(k))];
        XSHELL t(s.line_count);
        t.box = s.box;
        t.pin = s.pin;
        ForSpans(s, [&](int i, const XSHELL::Node& a, const XSHELL::Node& b) {
            const int32_t start = a.x + h * kDetailUnit, end = b.x - h * kDetailUnit;
            if (start < end) {
                t.AppendCrossing(start, 0, a.tag, t.GetLine(i));
                t.AppendCrossing(end, 0, b.tag, t.GetLine(i));
            }
        });
        if (k == -d)
            copy_xshell_rows(t, 0, -k, *r);
        else
            intersect_xshell_rows(t, 0, -k, *r);
    }
    return DetailHanded(r);
}

XSHELL* BuildEdgeShell(XSHELL& p, int type, double size, int shape, double scale, double aspect, XSHELL** outer,
                       XSHELL** inner) {
    if (type < EDGE_FILLED || type > EDGE_BORDER)
        xshell_unpaired();
    XSHELL* grown = nullptr;
    XSHELL* shrunk = nullptr;
    if (type != EDGE_INNER)
        grown = GrowShell(p, size, shape, scale, aspect);
    if (type == EDGE_INNER || type == EDGE_BORDER)
        shrunk = ShrinkShell(p, size, shape, scale, aspect);
    if (outer)
        *outer = grown;
    if (inner)
        *inner = shrunk;
    XSHELL* r = type == EDGE_FILLED  ? grown
                : type == EDGE_OUTER ? merge_xshells(&p, grown)
                : type == EDGE_INNER ? merge_xshells(&p, shrunk)
                                     : merge_xshells(grown, shrunk);
    CopyFlags(p, *r);
    if (type != EDGE_FILLED)
        r->ring = 1;
    return r;
}

void ShadowOffsets(double direction, double distance, double scale, double aspect, double& dx, double& dy) {
    const double angle = (90 - direction) * M_PI / 180;
    const double length = distance * 0.01 * scale * 4;
    dy = std::sin(angle) * length;
    dx = std::cos(angle) * length / (aspect > 0 ? aspect : 1);
    // A direction, distance or scale from a damaged file (none at all, or beyond any picture) is
    // held: no offset for none, 16384 pixels at the most.
    constexpr double kMax = 4 * 16384.0;
    dx = dx == dx ? std::clamp(dx, -kMax, kMax) : 0.0;
    dy = dy == dy ? std::clamp(dy, -kMax, kMax) : 0.0;
}

XSHELL* BuildDropShadowShell(const XSHELL& p, double direction, double distance, double scale, double aspect) {
    double dx, dy;
    ShadowOffsets(direction, distance, scale, aspect, dx, dy);
    KPTR<XSHELL> r = new XSHELL(p.line_count);
    r->box = p.box;
    r->pin = POINT{p.pin.x - CeilClean(dx), p.pin.y + CeilClean(dy)};
    ForSpans(p, [&](int i, const XSHELL::Node& a, const XSHELL::Node& b) { r->AddSpan(a.x, a.tag, b.x, b.tag, r->GetLine(i)); });
    CopyFlags(p, *r);
    return DetailHanded(r);
}

XSHELL* BuildDeepShadowShell(const XSHELL& p, double direction, double distance, double scale, double aspect) {
    if (distance == 0)
        return BuildDropShadowShell(p, direction, distance, scale, aspect);
    double dx, dy;
    ShadowOffsets(direction, distance, scale, aspect, dx, dy);
    const int V = -CeilClean(dy), H = CeilClean(dx);
    const double E = V == 0 ? 1000000.0 : static_cast<double>(H) / V;
    const int kx = H < 0 ? -H : 0, ky = V < 0 ? -V : 0;
    KPTR<XSHELL> r = new XSHELL(p.line_count + std::abs(V));
    r->box = RECT{p.box.left, p.box.top, p.box.right + std::abs(H), p.box.bottom + std::abs(V)};
    r->pin = POINT{p.pin.x + kx, p.pin.y + ky};
    ForSpans(p, [&](int i, const XSHELL::Node& a, const XSHELL::Node& b) {
        auto add = [&](int across, int line) {
            if (line >= 0 && line < r->line_count)
                r->AddSpan(a.x + across * kDetailUnit, a.tag, b.x + across * kDetailUnit, b.tag, r->GetLine(line));
        };
        if (std::fabs(E) > 1) {
            const int s = H > 0 ? 1 : -1;
            for (int t = s; H != 0 && t != H + s; t += s)
                add(kx + t, ky + i + RoundHalf(t / E));
        } else {
            const int s = V > 0 ? 1 : -1;
            for (int t = s; V != 0 && t != V + s; t += s)
                add(kx + RoundHalf(t * E), ky + i + t);
        }
    });
    CopyFlags(p, *r);
    return DetailHanded(r);
}

namespace {

struct TagPoint {
    int x = 0, line = 0;
};

// The gaps between the spans of each line.
KPTR<XSHELL> Holes(const XSHELL& ring) {
    KPTR<XSHELL> h = new XSHELL(ring.line_count);
    h->box = ring.box;
    h->pin = ring.pin;
    for (int i = 0; i < ring.line_count; i++) {
        const XSHELL::Node* p = ring.GetLine(i).first;
        if (!p || !p->next)
            continue;
        for (const XSHELL::Node* end = p->next; end && end->next; end = end->next->next) {
            const XSHELL::Node* start = end->next;
            if (!start->next)
                xshell_unpaired();
            h->AppendCrossing(end->x, 0, end->tag, h->GetLine(i));
            h->AppendCrossing(start->x, 0, start->tag, h->GetLine(i));
        }
    }
    return h;
}

// The first line whose crossing at index `first` carries tag 1, else the last line whose crossing
// at the other index does, else the tag line of `fallback`.
TagPoint Reference(const XSHELL& holes, int first, int fallback) {
    auto at = [&](int i, int index) -> const XSHELL::Node* {
        const XSHELL::Node* p = holes.GetLine(i).first;
        if (p && index == 1)
            p = p->next;
        return p;
    };
    for (int i = 0; i < holes.line_count; i++)
        if (const XSHELL::Node* n = at(i, first); n && n->tag == 1)
            return TagPoint{n->x >> 14, i};
    for (int i = holes.line_count - 1; i >= 0; i--)
        if (const XSHELL::Node* n = at(i, 1 - first); n && n->tag == 1)
            return TagPoint{n->x >> 14, i};
    const POINT p = find_tag_line(holes, fallback);
    return TagPoint{static_cast<int>(p.x), static_cast<int>(p.y)};
}

// The ring less what the holes overlap, in the ring's own frame: the ring's box, pin and lines.
// (The merge frames the union of both boxes, which the shifted holes widen; the content is moved
// back into the ring's frame so that the box it takes describes it.)
XSHELL* RingLess(XSHELL& ring, const XSHELL& holes) {
    KPTR<XSHELL> cut = intersect_xshells(holes, ring, 0, 0);
    KPTR<XSHELL> merged = merge_xshells(&ring, cut);
    remove_empty_spans(*merged);
    XSHELL* r = translate_xshell(*merged, ring.pin, POINT{0, 0});
    r->box = ring.box;
    return r;
}

}  // namespace

void SplitRing(const XSHELL& ringIn, XSHELL** a, XSHELL** b, XSHELL** c) {
    XSHELL& ring = const_cast<XSHELL&>(ringIn);
    KPTR<XSHELL> holes = Holes(ring);
    const TagPoint A = Reference(*holes, 1, 4);
    const TagPoint B = Reference(*holes, 0, 2);
    const POINT start = holes->pin;
    holes->pin = POINT{start.x + (A.x - B.x), start.y + (A.line - B.line)};
    XSHELL* ra = RingLess(ring, *holes);
    holes->pin = POINT{start.x + (B.x - A.x), start.y + (B.line - A.line)};
    XSHELL* rb = RingLess(ring, *holes);
    XSHELL* rc = translate_xshell(*ra, ra->pin, POINT{0, 0});
    intersect_xshell_rows(*rb, 0, 0, *rc);
    if (a)
        *a = ra;
    if (b)
        *b = rb;
    if (c)
        *c = rc;
}
