/*
 * Saves and loads a node's matrix with its glyph description, and renders the glyph one slice per
 * call. RenderStep takes the render state from GetRender, runs a slice and releases the state once
 * it has finished or failed. The base GetRender gives null, which counts as a failure, so a
 * derived class has to supply the state.
 */
#include "scene/DNODE_GLYPH_DESC.h"

#include <cmath>

#include "app/TarsoSerializeSchema.h"
#include "scene/DNODE_RENDER.h"

IMPLEMENT_DYNAMIC(DNODE_GLYPH_DESC, GLYPH_DESC)
IMPLEMENT_KCLASS(DNODE_GLYPH_DESC, "dgd ")

DNODE_GLYPH_DESC::DNODE_GLYPH_DESC(const KCLASS_REC* record, GLYPH_DESC_LIST* list,
                                   const D4MATRIX& matrix, const RASTER& raster, int mode)
    : GLYPH_DESC(record, list, raster, mode), m_matrix(matrix) {}

void DNODE_GLYPH_DESC::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    GLYPH_DESC::Serialize(ar);
    // Stored twice; files depend on it.
    m_matrix.Serialize(ar);
    m_matrix.Serialize(ar);
    // A matrix of no numbers places nothing anywhere: the input is refused.
    if (ar.IsLoading())
        for (int i = 0; i < 16; i++)
            if (!std::isfinite(m_matrix.Term(i)))
                ReportBadInput(this);
}

BOOL DNODE_GLYPH_DESC::Matches(const GLYPH_DESC*) const { return FALSE; }

int DNODE_GLYPH_DESC::RenderStep(int unlimited) {
    if (IsRendered(this))
        return 1;
    DNODE_RENDER* render = GetRender();
    if (!render) {
        m_failed = 1;
        return ReleaseRenderState();
    }
    const int result = render->RunSlice(unlimited);
    if (!result) {
        m_failed = 1;
        return ReleaseRenderState();
    }
    // RunSlice answers 1 both when finished and when work remains; state 5 tells the two apart.
    if (render->GetState() == 5)
        return ReleaseRenderState();
    return result;
}

void DNODE_GLYPH_DESC::CreateGlyph() {
    SetGlyph(new GLYPH);
    PrepareRender();
}
