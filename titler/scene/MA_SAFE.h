// MA_SAFE: the guides of the safe-title area, shown for the root: four red dotted lines across
// the view along the edges of the safe-title box. It is hit only on those lines.
#pragma once
#include "scene/MARKER.h"

class MA_SAFE : public MARKER {
    DECLARE_DYNCREATE(MA_SAFE)
    DECLARE_KCLASS(MA_SAFE)
public:
    MA_SAFE();
    // The canvas under the root's world matrix.
    explicit MA_SAFE(DNODE* root);
    void Draw(HDC dc, const RECT& visible) override;
    BOOL HitTest(const RECT& rect) const override;

private:
    // The safe-title box in pixels; visible is the owner view's visible rectangle.
    IQUAD SafeQuad(RECT* visible) const;
};
