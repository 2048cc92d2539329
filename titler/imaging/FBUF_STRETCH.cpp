// FBUF: whole pictures resampled onto others through the transformer.
#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "imaging/TRANSFORMER.h"
#include "render/RASTER.h"

// Maps the full bounds of source onto the full bounds of this buffer, so x and y scale
// independently and the proportions can change.
void FBUF::StretchFrom(FBUF* source, int filter) {
    if (!source || !source->HasPixels() || !HasPixels())
        return;
    D4MATRIX m;
    m.SetRectMapping(source->Bounds(), Bounds());
    TRANSFORMER(source, this, &m, 1, filter);
}

FBUF* FBUF::ConvertResolution(const RECT& target, const RASTER& sourceRaster, BOOL report, const CString& name) {
    // Only the size of target counts; its position is dropped.
    const int width = target.right - target.left, height = target.bottom - target.top;
    if (!HasPixels() || width <= 0 || height <= 0)
        return nullptr;
    RASTER raster = sourceRaster;
    // Without a source raster the buffer's own size and proportions stand in, which also keeps the
    // divisions below from meeting an empty raster.
    if (raster.IsEmpty())
        raster.SetSize(m_width, m_height, double(m_width) / m_height);
    if (report) {
        RASTER to;
        to.SetSize(width, height, raster.aspect);
        PIXARR::ReportConversion(to, raster, name, 0, 0);
    }
    KPTR<FBUF> result(new FBUF(width, height));
    if (!result->HasPixels())
        return nullptr;
    D4MATRIX m;
    // The scale is taken against the raster's size, not the buffer's: a target 1920 wide from a
    // raster 960 wide gives 2.
    m.SetTransform(1, double(width) / raster.Width(), double(height) / raster.Height(), 1);
    TRANSFORMER(this, result, &m, 1, 4);
    // On the reference list, as the other conversions answer: a caller keeping it takes a pointer.
    FBUF* answer = result.Get();
    KOBJ::AddToReferenceList(answer);
    return answer;
}
