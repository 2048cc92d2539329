#include "render/GLYPH.h"

#include "app/TarsoSerializeSchema.h"

IMPLEMENT_SERIAL(GLYPH, KNODE, 1)
IMPLEMENT_KCLASS(GLYPH, "glif")

GLYPH::GLYPH() : KNODE(KCLASS_RECORD(GLYPH)) {}

void GLYPH::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    KNODE::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_bounds.left) << static_cast<int32_t>(m_bounds.top)
           << static_cast<int32_t>(m_bounds.right) << static_cast<int32_t>(m_bounds.bottom) << m_size
           << m_complete;
        return;
    }
    int32_t l, t, r, b;
    ar >> l >> t >> r >> b >> m_size >> m_complete;
    m_bounds = {l, t, r, b};
}
