/*
 * Holds the output size and picture shape, and ties them to the canvas, the preferences and the
 * script variables. One shared current raster serves the unit conversions and the variables, and
 * ComputeOutputRaster changes it together with the canvas. Other rasters are plain values that can
 * be compared, stored or matched against numbered video standards. The conversions read the
 * current raster and canvas at the moment of the call, so their results go stale when either
 * changes.
 */
#include "render/RASTER.h"

#include <cmath>
#include <cstdint>

#include "app/PREFERENCE.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/SYSVAR_DESC.h"
#include "render/CANVAS.h"
#include "render/HARDWARE.h"
#include "render/RESOLUTION_LISTENER.h"

void RASTER::SetSize(int width, int height, double aspectRatio) {
    rect.left = 0;
    rect.top = 0;
    rect.right = width;
    rect.bottom = height;
    aspect = aspectRatio;
}

// Returned by reference, so a change made through it reaches all later callers. It is constructed
// on the first call.
RASTER& RASTER::Current() {
    static RASTER raster;
    return raster;
}

BOOL RASTER::Equals(const RASTER& other) const {
    return std::fabs(double(Width()) - other.Width()) <= 1e-6 &&
           std::fabs(double(Height()) - other.Height()) <= 1e-6 && std::fabs(aspect - other.aspect) <= 1e-6;
}

// Only the size and aspect are stored; loading puts the rectangle's origin back at 0, 0.
void RASTER::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(Width()) << static_cast<int32_t>(Height()) << aspect;
        return;
    }
    int32_t width = 0, height = 0;
    ar >> width >> height >> aspect;
    SetSize(width, height, aspect);
}

// A number outside 1 to 10 leaves an empty raster with a 4:3 aspect and raises no error.
void RASTER::SetFromStandard(int n) {
    if (n < 1 || n > 10) {
        SetSize(0, 0, 4.0 / 3.0);
        return;
    }
    SetSize(GetStandardWidth(n), GetStandardHeight(n),
            double(GetStandardAspectX(n)) / double(GetStandardAspectY(n)));
}

BOOL RASTER::IsStandard(int n) const {
    if (n < 1 || n > 10)
        return FALSE;
    // The exact comparison of doubles works because SetFromStandard gets its aspect from the same
    // division.
    return Width() == GetStandardWidth(n) && Height() == GetStandardHeight(n) &&
           aspect == static_cast<double>(GetStandardAspectX(n)) / GetStandardAspectY(n);
}

// Gives -1 for an empty raster and 0 for a size or aspect not in the list. The aspect must equal
// the quotient exactly: 720 by 486 gives 2 at 4.0 / 3.0, 5 at 16.0 / 9.0 and 0 for 1.33.
int RASTER::GetVideoStandard() const {
    if (IsEmpty())
        return -1;
    const bool narrow = aspect == 4.0 / 3.0, wide = aspect == 16.0 / 9.0;
    const int w = Width(), h = Height();
    if (w == 720 && h == 486)
        return narrow ? 2 : wide ? 5 : 0;
    if (w == 640 && h == 480)
        return narrow ? 1 : 0;
    if (w == 720 && h == 576)
        return narrow ? 3 : wide ? 6 : 0;
    if (w == 768 && h == 576)
        return narrow ? 4 : 0;
    if (w == 720 && h == 480)
        return narrow ? 7 : wide ? 10 : 0;
    if (w == 720 && h == 572)
        return narrow ? 8 : wide ? 9 : 0;
    return 0;
}

namespace {
int g_fieldRate = 60;
}  // namespace

int GetFieldRate() { return g_fieldRate; }

void SetFieldRate(int rate) {
    g_fieldRate = rate;
    // The language's @fieldspersec (and its ticker) count at the same rate.
    if (SYSVAR_DESC* row = find_named_value("fieldspersec", 0); row && row->storage)
        *static_cast<int32_t*>(row->storage) = rate;
}

// Horizontal pixels to canvas units: on a canvas 8 units wide with 720 dots, 90 dots make 1 unit.
// An empty raster gives 0 and no division by zero.
double DotsToUnits(double dots) {
    const int w = RASTER::Current().Width();
    const CANVAS& c = CANVAS::Current();
    return w ? (c.right - c.left) * dots / w : 0.0;
}

// The canvas counts upwards, hence top minus bottom. On a canvas 6 units high with 486 lines, 81
// lines make 1 unit.
double LinesToUnits(double lines) {
    const int h = RASTER::Current().Height();
    const CANVAS& c = CANVAS::Current();
    return h ? (c.top - c.bottom) * lines / h : 0.0;
}

void ComputeOutputRaster(int width, int height, double aspect) {
    CANVAS& canvas = CANVAS::Current();
    // Keeps the canvas height in use and falls back to 6 units when there is none yet.
    canvas.Set(canvas.Height() > 0 ? canvas.Height() : 6.0, aspect);
    RASTER::Current().SetSize(width, height, aspect);
    PREFERENCE* preference = GetPreference();
    // Clearing the flag makes this happen once: later calls leave the preferred resolution alone
    // until something sets the flag again.
    if (preference->m_resolutionDefaulted) {
        preference->m_resolutionDefaulted = 0;
        preference->m_resolution = height;
        SetResolution(height);
    }
    preference->UpdateSafeTitleBox();
}

namespace {
int DotsGet(KVAL* value, SYSVAR_DESC*) {
    kval_set_int(RASTER::Current().Width(), value);
    return 1;
}
int LinesGet(KVAL* value, SYSVAR_DESC*) {
    kval_set_int(RASTER::Current().Height(), value);
    return 1;
}
int ResolutionGet(KVAL* value, SYSVAR_DESC*) {
    kval_set_double(CANVAS::Current().Height(), value);
    return 1;
}
int ResolutionSet(KVAL* value, SYSVAR_DESC*) { return SetResolution(kval_double(value)); }
// The canvas height relative to 6 units: a height of 12 reads as 2.
int ResFactorGet(KVAL* value, SYSVAR_DESC*) {
    kval_set_double(CANVAS::Current().Height() / 6.0, value);
    return 1;
}
}  // namespace

// The variable "resolution" is the canvas height in units, while "lines" is the raster height in
// pixels. Only "resolution" is given a set routine, and that returns whatever SetResolution
// returns.
void register_raster_sysvars() {
    k_plug_sysvar("resolution", ResolutionGet, ResolutionSet, nullptr);
    k_plug_sysvar("res_factor", ResFactorGet, nullptr, nullptr);
    k_plug_sysvar("dots", DotsGet, nullptr, nullptr);
    k_plug_sysvar("lines", LinesGet, nullptr, nullptr);
}
