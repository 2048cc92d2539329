// MA_TAB: the symbol of a tab or alignment letter: its tab kind's bracket, hatched when marked.
#pragma once
#include "scene/MARKER.h"

class LETTER;

class MA_TAB : public MARKER {
    DECLARE_DYNCREATE(MA_TAB)
    DECLARE_KCLASS(MA_TAB)
public:
    MA_TAB();
    // A bracket an x-height high just before the tab's start (after it, right to left), of the kind
    // of the stop the letter aligns to.
    explicit MA_TAB(LETTER* letter);
    MA_TAB(const WRECT& box, const D4MATRIX& nodeMatrix, int selected, int tabKind);
    void Draw(HDC dc, const RECT& visible) override;
    // 1 center, 2 right, 3 decimal, 11 left.
    int m_tabKind = 11;
};
