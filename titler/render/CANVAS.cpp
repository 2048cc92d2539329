#include "render/CANVAS.h"
#include <cmath>

#include "lang/KUtil.h"

void CANVAS::Set(double height, double aspectRatio) {
    double width = height * aspectRatio;
    aspect = aspectRatio;
    WRECT::Set(-width / 2, height / 2, width / 2, -height / 2);
}

void CANVAS::SetFromRange(double t, double b, double aspectRatio) { Set(t - b, aspectRatio); }

void CANVAS::SetAspect(double aspectRatio) { Set(Height(), aspectRatio); }

CANVAS& CANVAS::Current() {
    static CANVAS canvas = [] {
        CANVAS c;
        c.Set(6.0, 4.0 / 3.0);
        return c;
    }();
    return canvas;
}

double GetDefaultObjectSize() { return CANVAS::Current().Height() / 6.0; }

double SnapToCanvasGrid(double value, int steps) {
    const CANVAS& canvas = CANVAS::Current();
    // The grid's unit is the power of ten of the canvas height, so that whole sizes stay whole
    // whatever the resolution (80 on a 486-unit canvas stays 80).
    const double decade = decade_of(canvas.top - canvas.bottom);
    if (steps <= 0 || decade <= 0 || !std::isfinite(value))
        return value;
    // Add one half and truncate, negative values included, as stored outlines were made.
    const double n = value / decade * steps + 0.5;
    if (!(std::fabs(n) < 2147483647.0))
        return value;
    return decade * static_cast<int>(n) / steps;
}
