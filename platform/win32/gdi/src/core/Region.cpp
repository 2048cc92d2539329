// Banded regions: rectangles sorted by band (equal top and bottom), left to right within a band,
// touching spans merged and vertically equal bands coalesced, so that one set of pixels has exactly
// one representation and equality is a comparison of rectangle lists.
#include <plat/gdi/Region.h>

#include <algorithm>
#include <climits>

namespace plat::gdi {
namespace {

// Set operations on pixel regions, done by turning a two-dimensional problem into rows of
// one-dimensional ones. Combine expands both rectangle lists into bands, cuts the y axis at each
// band edge and gives the two span lists of each strip to CombineSpans; FromBands then folds the
// strips back into rectangles. The member operations settle empty operands first, and Intersect
// has a shorter route for a single rectangle. Whatever writes rects_ has to keep the banded order,
// because the binary searches and operator== depend on it.
struct Span {
    LONG left, right;
};

struct Band {
    LONG top, bottom;
    std::vector<Span> spans;
};

// Groups by top alone, so rectangles of one band must be consecutive and share a bottom; the
// bottom is taken from the first of them.
std::vector<Band> ToBands(const std::vector<RECT>& rects) {
    std::vector<Band> bands;
    for (const RECT& r : rects) {
        if (bands.empty() || bands.back().top != r.top)
            bands.push_back(Band{r.top, r.bottom, {}});
        bands.back().spans.push_back(Span{r.left, r.right});
    }
    return bands;
}

enum class Op { Union, Intersect, Subtract, Xor };

// Combines two sorted, disjoint span lists.
void CombineSpans(const std::vector<Span>* a, const std::vector<Span>* b, Op op,
                  std::vector<Span>& out) {
    out.clear();
    // Stands in for a null list, so a strip that one operand does not reach runs through the same
    // sweep.
    static const std::vector<Span> none;
    const auto& sa = a ? *a : none;
    const auto& sb = b ? *b : none;
    // Sweep over the x boundaries of both lists.
    std::vector<LONG> xs;
    xs.reserve(2 * (sa.size() + sb.size()));
    for (auto& s : sa) {
        xs.push_back(s.left);
        xs.push_back(s.right);
    }
    for (auto& s : sb) {
        xs.push_back(s.left);
        xs.push_back(s.right);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        LONG x0 = xs[i], x1 = xs[i + 1];
        // Spans are half-open: one whose right equals x0 has already ended.
        while (ia < sa.size() && sa[ia].right <= x0)
            ++ia;
        while (ib < sb.size() && sb[ib].right <= x0)
            ++ib;
        // Each span edge is in xs, so a span that covers x0 covers the whole cell up to x1. With a
        // = [0,10) and b = [5,15) the cells are 0-5, 5-10 and 10-15; Xor keeps the first and the
        // last.
        bool inA = ia < sa.size() && sa[ia].left <= x0;
        bool inB = ib < sb.size() && sb[ib].left <= x0;
        bool in = false;
        switch (op) {
            case Op::Union: in = inA || inB; break;
            case Op::Intersect: in = inA && inB; break;
            case Op::Subtract: in = inA && !inB; break;
            case Op::Xor: in = inA != inB; break;
        }
        if (!in)
            continue;
        // Joins touching cells. Without it the union of [0,10) and [5,15) would come out as three
        // spans and compare unequal to [0,15).
        if (!out.empty() && out.back().right == x0)
            out.back().right = x1;
        else
            out.push_back(Span{x0, x1});
    }
}

// Moves the spans out of its argument, so the caller's bands are used up. Bands [0,5) and [5,9)
// that both hold the span [0,10) become one rectangle 0,0,10,9.
std::vector<RECT> FromBands(std::vector<Band>& bands) {
    // Coalesce vertically adjacent bands with the same spans.
    std::vector<Band> merged;
    for (auto& b : bands) {
        if (b.spans.empty() || b.top >= b.bottom)
            continue;
        // A vertical gap between two bands rules out merging, even when their spans agree.
        if (!merged.empty() && merged.back().bottom == b.top) {
            const auto& prev = merged.back().spans;
            bool same = prev.size() == b.spans.size();
            for (size_t i = 0; same && i < prev.size(); ++i)
                same = prev[i].left == b.spans[i].left && prev[i].right == b.spans[i].right;
            if (same) {
                merged.back().bottom = b.bottom;
                continue;
            }
        }
        merged.push_back(std::move(b));
    }
    std::vector<RECT> rects;
    for (auto& b : merged)
        for (auto& s : b.spans)
            rects.push_back(RECT{s.left, b.top, s.right, b.bottom});
    return rects;
}

// Between two neighbouring y edges neither operand changes, so one CombineSpans call settles the
// strip. Both cursors only move forward, which needs bands sorted from top to bottom.
std::vector<RECT> Combine(const std::vector<RECT>& ra, const std::vector<RECT>& rb, Op op) {
    auto a = ToBands(ra);
    auto b = ToBands(rb);
    std::vector<LONG> ys;
    for (auto& band : a) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (auto& band : b) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<Band> out;
    size_t ia = 0, ib = 0;
    std::vector<Span> spans;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        LONG y0 = ys[i], y1 = ys[i + 1];
        while (ia < a.size() && a[ia].bottom <= y0)
            ++ia;
        while (ib < b.size() && b[ib].bottom <= y0)
            ++ib;
        const std::vector<Span>* sa = (ia < a.size() && a[ia].top <= y0) ? &a[ia].spans : nullptr;
        const std::vector<Span>* sb = (ib < b.size() && b[ib].top <= y0) ? &b[ib].spans : nullptr;
        if (!sa && !sb)
            continue;
        CombineSpans(sa, sb, op, spans);
        // Intersect, Subtract and Xor can leave a strip with nothing in it.
        if (!spans.empty())
            out.push_back(Band{y0, y1, spans});
    }
    return FromBands(out);
}

}  // namespace

// Takes the corners in either order; a rectangle without area gives the empty region, which is an
// empty list.
Region::Region(const RECT& rect) {
    RECT r = rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    if (r.left < r.right && r.top < r.bottom)
        rects_.push_back(r);
}

Region Region::FromRects(const std::vector<RECT>& rects) {
    // Merge by rows of rectangles; pairwise union stays banded.
    Region result;
    if (rects.empty())
        return result;
    std::vector<Region> parts;
    parts.reserve(rects.size());
    for (const RECT& r : rects)
        parts.emplace_back(r);
    // Halves the number of parts in each round, carrying an odd one over: five parts become three,
    // then two, then one. The input may overlap and be in any order.
    while (parts.size() > 1) {
        std::vector<Region> next;
        next.reserve((parts.size() + 1) / 2);
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            next.push_back(parts[i].Union(parts[i + 1]));
        if (parts.size() & 1)
            next.push_back(std::move(parts.back()));
        parts = std::move(next);
    }
    // front() yields an lvalue, so without the move the rectangles would be copied.
    return std::move(parts.front());
}

RECT Region::Bounds() const {
    if (rects_.empty())
        return RECT{0, 0, 0, 0};
    // Band order gives top and bottom from the first and last rectangle; left and right need the
    // full scan.
    RECT b{INT32_MAX, rects_.front().top, INT32_MIN, rects_.back().bottom};
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
    }
    return b;
}

bool Region::Contains(int x, int y) const {
    // Binary search for the first rectangle whose band reaches below y.
    auto it = std::lower_bound(rects_.begin(), rects_.end(), y,
                               [](const RECT& r, int v) { return r.bottom <= v; });
    for (; it != rects_.end() && it->top <= y; ++it) {
        if (y < it->bottom && x >= it->left && x < it->right)
            return true;
        if (it->left > x)
            break;
    }
    return false;
}

// Expects ordered edges: a reversed or empty rectangle meets nothing. Edges are half-open, so
// merely touching does not count, and the walk may pass through several bands.
bool Region::Intersects(const RECT& rect) const {
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return false;
    auto it = std::lower_bound(rects_.begin(), rects_.end(), rect.top,
                               [](const RECT& r, LONG v) { return r.bottom <= v; });
    for (; it != rects_.end() && it->top < rect.bottom; ++it)
        if (it->left < rect.right && it->right > rect.left)
            return true;
    return false;
}

bool Region::operator==(const Region& other) const {
    if (rects_.size() != other.rects_.size())
        return false;
    for (size_t i = 0; i < rects_.size(); ++i) {
        const RECT& a = rects_[i];
        const RECT& b = other.rects_[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
            return false;
    }
    return true;
}

Region Region::Union(const Region& other) const {
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
        return other;
    Region r;
    r.rects_ = Combine(rects_, other.rects_, Op::Union);
    return r;
}

Region Region::Intersect(const Region& other) const {
    Region r;
    if (IsEmpty() || other.IsEmpty())
        return r;
    // The common case of clipping by one rectangle.
    if (other.rects_.size() == 1 || rects_.size() == 1) {
        const Region& many = other.rects_.size() == 1 ? *this : other;
        const RECT c = other.rects_.size() == 1 ? other.rects_[0] : rects_[0];
        std::vector<Band> bands;
        // Clipping keeps the rectangles in band order, so the bands can be rebuilt directly
        // without a sweep.
        for (const RECT& x : many.rects_) {
            RECT i{std::max(x.left, c.left), std::max(x.top, c.top), std::min(x.right, c.right),
                   std::min(x.bottom, c.bottom)};
            if (i.left >= i.right || i.top >= i.bottom)
                continue;
            if (bands.empty() || bands.back().top != i.top)
                bands.push_back(Band{i.top, i.bottom, {}});
            bands.back().spans.push_back(Span{i.left, i.right});
        }
        // Clipping can make neighbouring bands alike: 0,0,10,5 over 0,5,20,10 cut at x = 10 has to
        // become the single rectangle 0,0,10,10.
        r.rects_ = FromBands(bands);
        return r;
    }
    r.rects_ = Combine(rects_, other.rects_, Op::Intersect);
    return r;
}

Region Region::Subtract(const Region& other) const {
    if (IsEmpty() || other.IsEmpty())
        return *this;
    Region r;
    r.rects_ = Combine(rects_, other.rects_, Op::Subtract);
    return r;
}

Region Region::Xor(const Region& other) const {
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
        return other;
    Region r;
    r.rects_ = Combine(rects_, other.rects_, Op::Xor);
    return r;
}

// A common shift leaves order and adjacency as they were, so nothing is rebuilt; the sums must
// stay within LONG.
void Region::Offset(int dx, int dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

}  // namespace plat::gdi
