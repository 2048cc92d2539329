// MA_QUAD: the outline of the letter at the cursor: its advance from the baseline to the cap height of its
// typeface, under the letter's glyph matrix.
#pragma once
#include "scene/MARKER.h"

class LETTER;

class MA_QUAD : public MARKER {
    DECLARE_DYNCREATE(MA_QUAD)
    DECLARE_KCLASS(MA_QUAD)
public:
    MA_QUAD();
    // The letter's advance from its baseline to the cap height of its typeface, under the letter's
    // world matrix; all zero without a font.
    explicit MA_QUAD(LETTER* letter);
    MA_QUAD(const WRECT& box, const D4MATRIX& nodeMatrix, int selected);
    void Draw(HDC dc, const RECT& visible) override;
};
