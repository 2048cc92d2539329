// MA_FIELD: the frame of a text field: its box, drawn solid when the field is selected and dotted
// otherwise. An upright frame is hit only near its edges.
#pragma once
#include "scene/MARKER.h"

class MA_FIELD : public MARKER {
    DECLARE_DYNCREATE(MA_FIELD)
    DECLARE_KCLASS(MA_FIELD)
public:
    MA_FIELD();
    // The field's box under its world matrix.
    explicit MA_FIELD(DNODE* field);
    MA_FIELD(const WRECT& box, const D4MATRIX& nodeMatrix, int selected);
    void Draw(HDC dc, const RECT& visible) override;
    BOOL HitTest(const RECT& rect) const override;
};
