#include "render/RASTER.h"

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
