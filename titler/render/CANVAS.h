// CANVAS: the canvas box in the user's screen units, centred on 0 with y up, and its aspect (width
// over height). One global canvas; its height is the system variable `resolution`.
#pragma once
#include "imaging/WRECT.h"

class CANVAS : public WRECT {
public:
    // width = height x aspect; the box (-width / 2, height / 2, width / 2, -height / 2).
    void Set(double height, double aspectRatio);
    void SetFromRange(double top, double bottom, double aspectRatio);
    // Keeps the height.
    void SetAspect(double aspectRatio);

    double aspect = 0;

    // The one global canvas: the default resolution of 6 units at 4:3 until start-up sets it.
    static CANVAS& Current();
};

// One sixth of the current canvas height: the size that glyph units (2048 per this size) and the
// defaults of length parameters scale by.
double GetDefaultObjectSize();

// The value on a grid of steps per power of ten of the canvas height (a canvas 6 high: steps per
// unit; 486 high: steps per hundred units), by adding one half and truncating. Unchanged without
// steps or canvas, or when the grid index would not fit an int.
double SnapToCanvasGrid(double value, int steps);
