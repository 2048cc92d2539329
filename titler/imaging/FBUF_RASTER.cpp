// A frame buffer shown on another output raster.
#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "imaging/TRANSFORMER.h"
#include "lang/KPTR.h"
#include "render/RASTER.h"

// An empty source raster means the scales come from the buffer's own size and the target;
// otherwise both rasters decide them.
FBUF* FBUF::ConvertRaster(const RASTER& target, const RASTER& source, const CString& name, int) const {
    PIXARR::ReportConversion(target, source, name, 0, 0);
    if (!HasPixels() || target.IsEmpty())
        return nullptr;
    double sx = 1, sy = 1;
    int dx = 0, dy = 0;
    if (source.IsEmpty())
        PIXARR::ScaleUnknownRaster(m_width, m_height, &target, 0, &sx, &sy, &dx, &dy);
    else
        PIXARR::ScaleKnownRaster(m_width, m_height, &source, &target, 0, &sx, &sy, &dx, &dy);
    // Adding 0.5 rounds to the nearest whole size: a width of 333 at scale 1.5 is 499.5 and
    // becomes 500.
    KPTR<FBUF> result = new FBUF(static_cast<int>(sx * m_width + 0.5), static_cast<int>(sy * m_height + 0.5));
    if (!result->HasPixels())
        return nullptr;
    D4MATRIX m;
    m.m00 = sx;
    m.m11 = sy;
    TRANSFORMER(const_cast<FBUF*>(this), result, &m, 1, 0, nullptr, nullptr, 1);
    FBUF* answer = result.Get();
    // This must happen while result still holds the buffer, because that hold ends at the return.
    KOBJ::AddToReferenceList(answer);
    return answer;
}
