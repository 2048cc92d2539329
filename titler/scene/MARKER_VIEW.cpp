#include "scene/MARKER_VIEW.h"

#include "render/CANVAS.h"

WRECT MARKER_VIEW::GetSafeTitleBox() const {
    // The inner four fifths of the canvas.
    WRECT box = CANVAS::Current();
    box.Scale(0.8);
    return box;
}

D2POINT MARKER_VIEW::DeviceToCanvas(int x, int y) const {
    D2POINT p;
    p.x = x;
    p.y = y;
    p.Transform(GetPixelMatrix());
    return p;
}
