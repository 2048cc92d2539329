// DNODE_GLYPH_DESC: the glyph description of a display node (letters and shapes derive from it):
// a glyph description with the node's device matrix, whose translation is the sub-pixel
// remainder, and the render state that renders it a time slice at a time.
#pragma once
#include "imaging/D4MATRIX.h"
#include "render/GLYPH_DESC.h"

class DNODE_RENDER;

class DNODE_GLYPH_DESC : public GLYPH_DESC {
    DECLARE_DYNAMIC(DNODE_GLYPH_DESC)
    DECLARE_KCLASS(DNODE_GLYPH_DESC)
public:
    DNODE_GLYPH_DESC(const KCLASS_REC* record, GLYPH_DESC_LIST* list, const D4MATRIX& matrix,
                     const RASTER& raster, int mode);

    // Schema 1, the description part, then the matrix twice (the second record read wins).
    void Serialize(CArchive& ar) override;
    // A node description never matches another; the kinds compare their own.
    BOOL Matches(const GLYPH_DESC* other) const override;
    // One slice of the render state: the result of a done description, 0 when the slice failed
    // (the description is marked failed), 1 while work remains; the state goes when done.
    int RenderStep(int unlimited) override;
    // A new empty glyph, then PrepareRender.
    void CreateGlyph() override;
    virtual DNODE_RENDER* GetRender() { return nullptr; }
    virtual void PrepareRender() {}
    // The description's Dup; null for null.
    static DNODE_GLYPH_DESC* Clone(const DNODE_GLYPH_DESC* desc) {
        return static_cast<DNODE_GLYPH_DESC*>(KOBJ::CallDup(desc));
    }

    D4MATRIX m_matrix;
};
