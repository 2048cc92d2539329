#include "render/RASTER.h"

#include <cmath>
#include <cstdint>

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
