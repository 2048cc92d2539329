/*
 * Lets the node renderer draw a shape. PrepareRender builds a render state around the shape that
 * owns the descriptor, and that state answers for outline, look and metrics by asking the shape.
 * IsRendering simply follows the existence of the state, which lasts until ReleaseRenderState.
 */
#include "render/SHAPE_GLYPH_DESC.h"

#include "app/TarsoSerializeSchema.h"
#include "lang/KStrings.h"
#include "render/LTR_GLYPH_DESC.h"
#include "scene/SHAPE.h"

IMPLEMENT_SERIAL(SHAPE_GLYPH_DESC, DNODE_GLYPH_DESC, 1)
IMPLEMENT_KCLASS(SHAPE_GLYPH_DESC, "sgd ")

// ---- the shape render ---------------------------------------------------------------------------------

SHAPE_RENDER::SHAPE_RENDER(GLYPH_DESC* owner, const D4MATRIX& matrix, SHAPE* shape)
    : DNODE_RENDER(owner, matrix), m_shape(shape) {
    // Without an owner there is no raster to derive a scale from, so the base's value stays.
    if (owner)
        scale = RenderScaleOf(matrix, owner->m_raster);
}

// Without a shape, look and outline are null, while the metrics below fall back on the base class.
LOOK* SHAPE_RENDER::GetLook() { return m_shape ? m_shape->GetLook() : nullptr; }
POLYDATA* SHAPE_RENDER::GetOutline() { return m_shape ? m_shape->GetOutline() : nullptr; }
double SHAPE_RENDER::GetLineHeight() { return m_shape ? m_shape->GetLineHeight() : DNODE_RENDER::GetLineHeight(); }
double SHAPE_RENDER::GetAscent() { return m_shape ? m_shape->GetAscent() : DNODE_RENDER::GetAscent(); }
double SHAPE_RENDER::GetDescent() { return m_shape ? m_shape->GetDescent() : DNODE_RENDER::GetDescent(); }
double SHAPE_RENDER::GetCapHeight() { return m_shape ? m_shape->GetCapHeight() : DNODE_RENDER::GetCapHeight(); }
double SHAPE_RENDER::GetUnderlineSize() {
    return m_shape ? m_shape->GetUnderlineSize() : DNODE_RENDER::GetUnderlineSize();
}
double SHAPE_RENDER::GetUnderlinePosition() {
    return m_shape ? m_shape->GetUnderlinePosition() : DNODE_RENDER::GetUnderlinePosition();
}
double SHAPE_RENDER::GetEmWidth() { return m_shape ? m_shape->GetEmWidth() : DNODE_RENDER::GetEmWidth(); }

// ---- the descriptor -----------------------------------------------------------------------------------

SHAPE_GLYPH_DESC::SHAPE_GLYPH_DESC()
    : DNODE_GLYPH_DESC(KCLASS_RECORD(SHAPE_GLYPH_DESC), nullptr, D4MATRIX(), RASTER(), 0) {}

SHAPE_GLYPH_DESC::SHAPE_GLYPH_DESC(GLYPH_DESC_LIST* list, const D4MATRIX& matrix, const RASTER& raster, int mode)
    : DNODE_GLYPH_DESC(KCLASS_RECORD(SHAPE_GLYPH_DESC), list, matrix, raster, mode) {}

// The state was built with a pointer to this descriptor, so it goes first, while the descriptor is
// still whole.
SHAPE_GLYPH_DESC::~SHAPE_GLYPH_DESC() { ReleaseRenderState(); }

// Null when the owner is missing or of another kind; PrepareRender passes that null on and
// SHAPE_RENDER copes with it.
SHAPE* SHAPE_GLYPH_DESC::GetShape() const { return dynamic_cast<SHAPE*>(m_owner.Get()); }

BOOL SHAPE_GLYPH_DESC::Matches(const GLYPH_DESC* other) const {
    auto* o = dynamic_cast<const SHAPE_GLYPH_DESC*>(other);
    return o && GLYPH_DESC::Matches(other) && m_matrix.IsEqualWithin(o->m_matrix, 0.00001);
}

// Can be called repeatedly: resetting an empty pointer does nothing, and the answer is 1 either
// way.
int SHAPE_GLYPH_DESC::ReleaseRenderState() {
    m_render.reset();
    return 1;
}

// A second call replaces the state; the new one is built before the old one is destroyed.
void SHAPE_GLYPH_DESC::PrepareRender() { m_render = std::make_unique<SHAPE_RENDER>(this, m_matrix, GetShape()); }

void SHAPE_GLYPH_DESC::Dump() const {
    if (IsRendering())
        debug_printf("   RENDERING   ");
}

// The render state is not stored, so a loaded descriptor is not rendering until PrepareRender is
// called.
void SHAPE_GLYPH_DESC::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    DNODE_GLYPH_DESC::Serialize(ar);
}
