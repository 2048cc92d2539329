// MA_IBEAM: the I-beam text cursor: a quarter of the cap height wide, under the letter's cursor matrix.
#pragma once
#include "scene/MARKER.h"

class LETTER;

class MA_IBEAM : public MARKER {
    DECLARE_DYNCREATE(MA_IBEAM)
    DECLARE_KCLASS(MA_IBEAM)
public:
    MA_IBEAM();
    // A quarter of the cap height of the style font's typeface wide (the letter's own without a
    // style font), standing on the letter's origin.
    explicit MA_IBEAM(LETTER* letter);
    MA_IBEAM(const WRECT& box, const D4MATRIX& nodeMatrix, int selected);
    void Draw(HDC dc, const RECT& visible) override;
};
