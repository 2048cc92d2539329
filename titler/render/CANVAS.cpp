#include "render/CANVAS.h"
#include <cmath>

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
    const double height = canvas.top - canvas.bottom;
    if (steps <= 0 || height <= 0)
        return value;
    const double unit = height / steps;
    return std::floor(value / unit + 0.5) * unit;
}
