// Pixel arrays shown on another output raster: scaled by the ratio of the two rasters and, when
// their screen aspects differ, clipped, padded or stretched.
#include <afx.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/DEBUG_OPTIONS.h"
#include "app/TarsoFiles.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "imaging/TRANSFORMER.h"
#include "imaging/WRECT.h"
#include "lang/KError.h"
#include "lang/KPTR.h"
#include "lang/KRect.h"
#include "lang/KStrings.h"

namespace {


// The integer part of a value, saturated at the ends of the integers (a hostile raster's scale
// can reach far beyond them); not a number gives 0.
int64_t IntegerPart(double v) {
    // The limits are tested before the cast, since converting an out-of-range double to an integer
    // is undefined. Not a number fails both comparisons and is caught by v == v, which is false
    // for it alone.
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return v == v ? static_cast<int64_t>(v) : 0;
}

int32_t Saturated(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// An offset of half a difference, worked in 64 bits: it always fits the integers again.
int HalfOf(int64_t v) { return static_cast<int>(v / 2); }

void AppendRaster(CString& line, const RASTER& r, bool source) {
    CString name;
    // The standard name is tried first, so an empty source is called unknown only when it has no
    // such name.
    if (GetRasterStandardName(r, name)) {
        line += name;
    } else if (source && r.IsEmpty()) {
        line += "(unknown resolution)";
    } else {
        CString text;
        format_string(text, "(%d x %d pixels, screen aspect %f)", r.Width(), r.Height(), r.aspect);
        line += text;
    }
}

}  // namespace

// Scales a picture that has no raster of its own, from its pixel counts w and h; both must be
// nonzero, which Warp checks. Rules 1 and 2 keep one axis at scale 1, correct the other by the
// target's pixel aspect P, then centre: under rule 1 with P 0.5, w 300 and W 720, sx is 2, the
// picture 600 wide and dx 60. A picture larger than the target gets a negative offset and hangs
// over both sides.
void PIXARR::ScaleUnknownRaster(int w, int h, const RASTER* target, int rule, double* sx, double* sy, int* dx,
                                int* dy) {
    const int W = target->Width(), H = target->Height();
    const double P = target->GetPixelAspect();
    if (rule == 1) {
        *sx = 1.0 / P;
        *sy = 1.0;
        *dx = HalfOf(W - IntegerPart(w * *sx));
        *dy = HalfOf(static_cast<int64_t>(H) - h);
    } else if (rule == 2) {
        *sx = 1.0;
        *sy = P;
        *dx = HalfOf(static_cast<int64_t>(W) - w);
        *dy = HalfOf(H - IntegerPart(h * P));
    } else {
        *sx = static_cast<double>(W) / w;
        *sy = static_cast<double>(H) / h;
        *dx = *dy = 0;
    }
}

// The base scale is the ratio of the two rasters, so a picture smaller than its raster keeps its
// share of the screen. Rule 1 enlarges one axis: aspects 1 to 2 with H 500 give r 2, a doubled sy
// and dy -250. Rule 2 shrinks the other: r 0.5 with W 1000 halves sx and gives dx 250. These
// offsets centre the whole source raster, while the last rule centres the picture by w and h.
void PIXARR::ScaleKnownRaster(int w, int h, const RASTER* source, const RASTER* target, int rule, double* sx,
                              double* sy, int* dx, int* dy) {
    const int W = target->Width(), H = target->Height();
    const double A = target->aspect, As = source->aspect;
    *sx = static_cast<double>(W) / source->Width();
    *sy = static_cast<double>(H) / source->Height();
    *dx = *dy = 0;
    if (A == As)
        return;
    if (rule == 1) {
        if (As < A) {
            const double r = A / As;
            *sy *= r;
            *dx = 0;
            *dy = -HalfOf(IntegerPart((r - 1) * H));
        } else {
            const double r = As / A;
            *sx *= r;
            *dx = -HalfOf(IntegerPart((r - 1) * W));
            *dy = 0;
        }
    } else if (rule == 2) {
        if (As < A) {
            const double r = As / A;
            *sx *= r;
            *dx = HalfOf(IntegerPart((1 - r) * W));
            *dy = 0;
        } else {
            const double r = A / As;
            *sy *= r;
            *dx = 0;
            *dy = HalfOf(IntegerPart((1 - r) * H));
        }
    } else {
        *dx = HalfOf(W - IntegerPart(w * *sx));
        *dy = HalfOf(H - IntegerPart(h * *sy));
    }
}

// The ending follows the choice Warp makes: no_raster_rule for an empty source, aspect_rule for
// differing aspects, and nothing when the aspects agree.
void PIXARR::ReportConversion(const RASTER& target, const RASTER& source, const CString& name, int aspect_rule,
                              int no_raster_rule) {
    if (!GetDebugOptions()->prompt_if_converting)
        return;
    CString line;
    if (!name.IsEmpty())
        format_string(line, "Converting resolution of \"%s\" from original ", static_cast<const char*>(name));
    else
        line = "Converting resolution from original ";
    AppendRaster(line, source, true);
    line += " to ";
    AppendRaster(line, target, false);
    if (source.IsEmpty()) {
        line += no_raster_rule == 1   ? " by maintaining height"
                : no_raster_rule == 2 ? " by maintaining width"
                                      : " by scaling to full screen";
    } else if (source.aspect != target.aspect) {
        line += aspect_rule == 1 ? " by clipping" : aspect_rule == 2 ? " by padding" : " by scaling to fit";
    }
    // The line is passed through %s because a percent sign in the name would otherwise be read as
    // a format.
    k_message("%s", static_cast<const char*>(line));
}

PIXARR* PIXARR::Transform(const RASTER& target, int report, const CString& name, int aspect_rule,
                          int no_raster_rule, int* mode) {
    const D4MATRIX identity;
    return Warp(target, report, name, aspect_rule, no_raster_rule, &identity, mode);
}

// The report comes ahead of the size checks, so it is shown even when the answer is then null.
PIXARR* PIXARR::Warp(const RASTER& target, int report, const CString& name, int aspect_rule, int no_raster_rule,
                     const D4MATRIX* extra, int* mode) {
    if (report)
        ReportConversion(target, raster, name, aspect_rule, no_raster_rule);
    if (!m_width || !m_height || target.IsEmpty())
        return nullptr;
    double sx = 1, sy = 1;
    int dx = 0, dy = 0;
    if (raster.IsEmpty())
        ScaleUnknownRaster(m_width, m_height, &target, no_raster_rule, &sx, &sy, &dx, &dy);
    else
        ScaleKnownRaster(m_width, m_height, &raster, &target, aspect_rule, &sx, &sy, &dx, &dy);
    D4MATRIX S;
    S.m00 = sx;
    S.m11 = sy;
    S.m30 = dx;
    S.m31 = dy;
    D4MATRIX R;
    if (extra)
        S.Product(R, *extra);
    else
        R = S;
    // The shift is taken out of the matrix and moved to the result's origin, so it does not
    // enlarge the buffer Resample makes. Its fraction is dropped, and the origin goes the opposite
    // way: 250.7 takes an origin of 0 to -250.
    const int64_t tx = IntegerPart(R.m30), ty = IntegerPart(R.m31);
    R.m30 = R.m31 = 0;
    PIXARR* result = Resample(R, mode);
    if (!result)
        return nullptr;
    // tx and ty are 64-bit, so the subtraction cannot wrap before it is saturated.
    result->origin_x = Saturated(result->origin_x - tx);
    result->origin_y = Saturated(result->origin_y - ty);
    result->raster = target;
    return result;
}

// mode is read and written: a null pointer counts as 0, otherwise the value found after Finish is
// handed back.
PIXARR* PIXARR::Resample(const D4MATRIX& m, int* mode) {
    if (!colour || !m_width || !m_height)
        return nullptr;
    KPTR<FBUF> source = new FBUF(*this);
    if (!source->HasPixels())
        return nullptr;
    WRECT box;
    box.Set(0, 0, m_width, m_height);
    box.Transform(m);
    // The transformed bounds come with y up; the frame buffer's rows run down.
    WRECT down;
    down.Set(box.left, box.bottom, box.right, box.top);
    RECT r;
    rect_from_drect(r, down);
    // Rotation adds two pixels on each side, so a 100 by 50 box takes a 104 by 54 buffer.
    if (m.HasRotation())
        InflateRect(&r, 2, 2);
    if (r.right <= r.left || r.bottom <= r.top)
        return nullptr;
    KPTR<FBUF> destination = new FBUF(r.right - r.left, r.bottom - r.top);
    if (!destination->HasPixels())
        return nullptr;
    TRANSFORMER t(source, destination, &m, 0, mode ? *mode : 0, nullptr, nullptr, 1);
    t.Finish(1);
    if (mode)
        *mode = t.Mode();
    return new PIXARR(destination, &raster);
}
