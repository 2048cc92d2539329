// MA_BASELINE: the baseline curve of a text field, drawn along the curve in pixels: solid when the
// field is selected, dotted otherwise.
#pragma once
#include "imaging/CURVE.h"
#include "imaging/POLYDATA.h"
#include "lang/KPTR.h"
#include "scene/MARKER.h"

class MA_BASELINE : public MARKER {
    DECLARE_DYNCREATE(MA_BASELINE)
    DECLARE_KCLASS(MA_BASELINE)
public:
    MA_BASELINE();
    // The field's box and a copy of its baseline curve, under the field's world matrix.
    explicit MA_BASELINE(DNODE* field);
    // The field's box and a copy of its baseline curve, under the field's world matrix.
    MA_BASELINE(const WRECT& box, const D4MATRIX& nodeMatrix, int selected, const CURVE* curve);
    // The box as every marker, then the curve in pixels; the bounds are the path's.
    BOOL Place(const D4MATRIX& viewMatrix) override;
    void Draw(HDC dc, const RECT& visible) override;

    KPTR<CURVE> m_curve;
    KPTR<POLYDATA> m_path;

protected:
    // Also the same curve.
    BOOL IsEqualData(const KOBJ& other) const override;
};
