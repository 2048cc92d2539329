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
    // Schema 1, the pixel arrays, the bounds, the size, the complete byte. The size is computed
    // from the arrays; a stored size that disagrees is traced and not kept.
    void Serialize(CArchive& ar) override;

    // The sum of the arrays' byte sizes (held within an int32).
    static int32_t ComputeSize(const GLYPH* glyph);
    void UpdateSize() { m_size = ComputeSize(this); }
    // The union of the arrays' rectangles, each (0, 0, width, height) moved by minus its origin.
    void UpdateBounds();

    BYTE m_complete = 0;
    int32_t m_size = 0;
    RECT m_bounds = {0, 0, 0, 0};
    GLYPH_DESC* m_desc = nullptr;  // the descriptor holding the glyph (not counted)
};

// GRAPHIC: a K class without fields, so that it can be created by name and stored.
class GRAPHIC : public KOBJ {
    DECLARE_SERIAL(GRAPHIC)
    DECLARE_KCLASS(GRAPHIC)
public:
    GRAPHIC();
    KOBJ* Dup() const override { return new GRAPHIC; }
};
