#include "scene/TFCHAR.h"

#include <cmath>
#include <vector>

#include "app/TarsoGdi.h"
#include "app/TarsoSerializeSchema.h"
#include "lang/KClass.h"
#include "lang/KStrings.h"
#include "scene/TYPEFACE.h"

IMPLEMENT_SERIAL(TFCHAR, KOBJ, 1)
IMPLEMENT_KCLASS(TFCHAR, "tfch")

TFCHAR::TFCHAR() : KOBJ(KCLASS_RECORD(TFCHAR)) {}

TFCHAR::TFCHAR(TYPEFACE* face, unsigned code, int variant)
    : KOBJ(KCLASS_RECORD(TFCHAR)), m_code(static_cast<uint16_t>(code)), m_face(face),
      m_variant(variant) {
    if (face)
        face->AddTfchar(this);
    BuildFromFont();
}

TFCHAR::~TFCHAR() = default;

void TFCHAR::BuildFromFont() {
    if (!m_face)
        return;
    TYPEFACE_LOCK lock(m_face);
    m_glyphCode = static_cast<uint16_t>(m_face->UnicodeToGlypCode(m_code));
    m_width = 0;
    m_outline = nullptr;
    m_box = RECT{0, 0, 0, 0};
    if (m_glyphCode == 0xFFFF)
        return;
    HDC dc = m_face->GetDC();
    int32_t advance = 0;
    if (!dc || !TarsoGetCharWidth(dc, m_glyphCode, m_glyphCode, &advance))
        return;
    m_width = advance / 2048.0;
    if (m_width <= 0)
        m_width = 0.25;
    if (TYPEFACE::IsLayoutControlCode(m_code))
        return;

    auto* outline = new POLYDATA;
    m_outline = outline;
    MAT2 identity;
    InitIdentityMat2(&identity);
    GLYPHMETRICS metrics{};
    const DWORD size =
        TarsoGetGlyphOutline(dc, m_glyphCode, GGO_NATIVE, &metrics, 0, nullptr, &identity);
    if (size != GDI_ERROR && static_cast<int32_t>(size) > 0) {
        std::vector<uint8_t> block(size);
        if (TarsoGetGlyphOutline(dc, m_glyphCode, GGO_NATIVE, &metrics, size, block.data(),
                                 &identity) == size)
            outline->ReadNativeOutline(block.data(), block.size());
    }
    if (m_variant != 0 && m_face->m_capHeight > 0) {
        const double factor = m_face->m_xHeight / m_face->m_capHeight;
        outline->Scale(factor);
        m_width *= factor;
    }
    m_box = outline->GetBounds(true);
    m_originX = m_originY = 0;
}

double TFCHAR::GetScale() const {
    const double em = m_face ? m_face->m_emScale : 0;
    return em > 0 ? 1.0 / (6.0 * em) : 1.0;
}

POLYDATA* TFCHAR::GetOutline() {
    if (!m_face || !m_face->m_fromFile)
        return m_outline;
    if (!m_outline) {
        m_scaledOutline = nullptr;
        return nullptr;
    }
    auto* copy = static_cast<POLYDATA*>(m_outline->Dup());
    copy->Scale(GetScale());
    m_scaledOutline = copy;
    return m_scaledOutline;
}

double TFCHAR::GetWidth() const {
    if (!m_face || !m_face->m_fromFile)
        return m_width;
    return m_width * GetScale();
}

RECT TFCHAR::GetBox() {
    if (!m_face || !m_face->m_fromFile)
        return m_box;
    const double f = GetScale();
    // y is up: the right edge rounds up and the bottom edge down.
    m_scaledBox.left = static_cast<LONG>(m_box.left * f);
    m_scaledBox.top = static_cast<LONG>(m_box.top * f);
    m_scaledBox.right = static_cast<LONG>(std::ceil(m_box.right * f));
    m_scaledBox.bottom = static_cast<LONG>(std::floor(m_box.bottom * f));
    return m_scaledBox;
}

void TFCHAR::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    serialize_cstring(m_name, ar);
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_box.left) << static_cast<int32_t>(m_box.top)
           << static_cast<int32_t>(m_box.right) << static_cast<int32_t>(m_box.bottom);
    } else {
        int32_t l, t, r, b;
        ar >> l >> t >> r >> b;
        m_box = RECT{l, t, r, b};
    }
    m_outline.Serialize(ar);
    m_picture.Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int16_t>(m_code) << m_width << m_originX << m_originY;
    } else {
        int16_t code;
        ar >> code >> m_width >> m_originX >> m_originY;
        m_code = static_cast<uint16_t>(code);
    }
}
