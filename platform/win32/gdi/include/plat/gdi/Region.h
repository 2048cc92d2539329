// A set of pixels as y-x banded rectangles: clipping, update and visible regions.
#pragma once
#include <vector>

#include "windef.h"

namespace plat::gdi {

class Region {
public:
    Region() = default;
    explicit Region(const RECT& rect);
    static Region FromRects(const std::vector<RECT>& rects);  // their union

    bool IsEmpty() const { return rects_.empty(); }
    RECT Bounds() const;
    const std::vector<RECT>& Rects() const { return rects_; }  // banded, non-overlapping
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& rect) const;
    bool operator==(const Region& other) const;

    Region Union(const Region& other) const;
    Region Intersect(const Region& other) const;
    Region Subtract(const Region& other) const;
    Region Xor(const Region& other) const;
    void Offset(int dx, int dy);

private:
    std::vector<RECT> rects_;
};

}  // namespace plat::gdi
