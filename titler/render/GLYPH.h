// GLYPH: the rendered pixel form of one paintable thing for one raster: a node whose children are
// the pixel arrays of the detail passes, complete once every detail is in.
#pragma once
#include <windows.h>

#include "lang/KNODE.h"

class GLYPH_DESC;

class GLYPH : public KNODE {
    DECLARE_SERIAL(GLYPH)
    DECLARE_KCLASS(GLYPH)
public:
    GLYPH();
    // Schema 1, the pixel arrays, the bounds, the size, the complete byte.
    void Serialize(CArchive& ar) override;

    BYTE m_complete = 0;
    int32_t m_size = 0;
    RECT m_bounds = {0, 0, 0, 0};
    GLYPH_DESC* m_desc = nullptr;  // the description holding the glyph (not counted)
};
