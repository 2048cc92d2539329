// MA_NEWLINE: the symbol of a newline letter: a triangle pointing the way the letter reads, hatched when
// the letter is marked.
#pragma once
#include "scene/MARKER.h"

class LETTER;

class MA_NEWLINE : public MARKER {
    DECLARE_DYNCREATE(MA_NEWLINE)
    DECLARE_KCLASS(MA_NEWLINE)
public:
    MA_NEWLINE();
    // The letter's advance from its baseline to the x-height of its typeface; all zero without a font.
    explicit MA_NEWLINE(LETTER* letter);
    MA_NEWLINE(const WRECT& box, const D4MATRIX& nodeMatrix, int selected, int rightToLeft);
    void Draw(HDC dc, const RECT& visible) override;
    int m_rightToLeft = 0;
};
