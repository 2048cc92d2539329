// Regions cross between the window manager's own regions and the drawing layer's HRGN objects
// through the drawing layer's public region data.
#include <cstring>

#include "UserInternal.h"

namespace plat::user {

// Copies regions as lists of RECTs in the RGNDATA layout, out of an HRGN through GetRegionData and
// into one through ExtCreateRegion, with SetHrgn using the second way to overwrite a region the
// caller already holds.
Region RegionFromHrgn(HRGN rgn) {
    // Null and the handle value 1 both give the empty region, so a caller that must tell them
    // apart has to test first.
    if (!rgn || rgn == reinterpret_cast<HRGN>(1))
        return Region();
    DWORD size = GetRegionData(rgn, 0, nullptr);
    // A failed size query returns 0 and ends here too.
    if (size < sizeof(RGNDATAHEADER))
        return Region();
    std::vector<uint8_t> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (!GetRegionData(rgn, size, data))
        return Region();
    std::vector<RECT> rects(data->rdh.nCount);
    std::memcpy(rects.data(), data->Buffer, rects.size() * sizeof(RECT));
    return Region::FromRects(rects);
}

// The caller owns the new region and must delete it, as SetHrgn does.
HRGN HrgnFromRegion(const Region& region) {
    const auto& rects = region.Rects();
    // The spare RECT leaves room for Buffer even when there are no rectangles; the size passed to
    // ExtCreateRegion leaves it out.
    std::vector<uint8_t> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT) + sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    data->rdh.rcBound = region.IsEmpty() ? RECT{0, 0, 0, 0} : region.Bounds();
    if (!rects.empty())
        std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(
        nullptr, static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT)), data);
}

void SetHrgn(HRGN target, const Region& region) {
    if (!target)
        return;
    // The copy goes into the existing object, so target stays the same handle and the temporary
    // one is deleted.
    HRGN made = HrgnFromRegion(region);
    CombineRgn(target, made, nullptr, RGN_COPY);
    DeleteObject(made);
}

}  // namespace plat::user
