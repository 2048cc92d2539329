#include "render/RASTER.h"

#include <cmath>
#include <cstdint>

#include "app/PREFERENCE.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "render/RESOLUTION_LISTENER.h"

void RASTER::SetSize(int width, int height, double aspectRatio) {
    rect.left = 0;
    rect.top = 0;
    rect.right = width;
    rect.bottom = height;
    aspect = aspectRatio;
}

RASTER& RASTER::Current() {
    static RASTER raster;
    return raster;
}

BOOL RASTER::Equals(const RASTER& other) const {
    return std::fabs(double(Width()) - other.Width()) <= 1e-6 &&
           std::fabs(double(Height()) - other.Height()) <= 1e-6 && std::fabs(aspect - other.aspect) <= 1e-6;
}

void RASTER::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(Width()) << static_cast<int32_t>(Height()) << aspect;
        return;
    }
    int32_t width = 0, height = 0;
    ar >> width >> height >> aspect;
    SetSize(width, height, aspect);
}

void ComputeOutputRaster(int width, int height, double aspect) {
    CANVAS& canvas = CANVAS::Current();
    canvas.Set(canvas.Height() > 0 ? canvas.Height() : 6.0, aspect);
    RASTER::Current().SetSize(width, height, aspect);
    PREFERENCE* preference = GetPreference();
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
}  // namespace

void register_raster_sysvars() {
    k_plug_sysvar("dots", DotsGet, nullptr, nullptr);
    k_plug_sysvar("lines", LinesGet, nullptr, nullptr);
}
