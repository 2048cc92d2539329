// MA_MARKED: the hatching of a marked letter, or of a selected layer that is not the current one:
// the node's layout box, hatched while it is selected.
#pragma once
#include "scene/MARKER.h"

class MA_MARKED : public MARKER {
    DECLARE_DYNCREATE(MA_MARKED)
    DECLARE_KCLASS(MA_MARKED)
public:
    MA_MARKED();
    // The node's layout box under its world matrix.
    explicit MA_MARKED(DNODE* node);
    MA_MARKED(const WRECT& box, const D4MATRIX& nodeMatrix, int selected);
    void Draw(HDC dc, const RECT& visible) override;
    // Marks a layer (not a letter).
    BYTE m_layer = 0;
};
