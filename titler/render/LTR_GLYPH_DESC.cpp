/*
 * Describes the glyph of one letter and supplies the state that renders it. The descriptor tells
 * glyphs apart by character, glyph code, matrix and the base class's own test, and GetMatchKey
 * condenses that into a number. PrepareRender builds a LETTER_RENDER from the descriptor's values,
 * ReleaseRenderState drops it, and IsRendering follows whether it exists. The render state asks
 * the font for typeface, outline, look, filter and metrics at each call, and falls back to the
 * base class or to nothing without them. It keeps a plain font pointer, so it must not outlive the
 * descriptor's hold on the font.
 */
#include "render/LTR_GLYPH_DESC.h"

#include <algorithm>

#include "app/TarsoSerializeSchema.h"
#include "lang/KStrings.h"
#include "render/LOOK.h"
#include "scene/CharacterClasses.h"
#include "scene/FONT.h"
#include "scene/TFCHAR.h"
#include "scene/TYPEFACE.h"

IMPLEMENT_SERIAL(LTR_GLYPH_DESC, DNODE_GLYPH_DESC, 1)
IMPLEMENT_KCLASS(LTR_GLYPH_DESC, "fgd ")

double RenderScaleOf(const D4MATRIX& matrix, const RASTER& raster) {
    // Height times picture aspect over width gives the shape of one pixel: 720 by 486 at 4:3 gives
    // 486 * 1.3333 / 720 = 0.9. An empty raster counts as having square pixels.
    const double aspect = raster.Width() > 0 && raster.aspect > 0 ? raster.Height() * raster.aspect / raster.Width() : 1.0;
    double yscale = 0, xscale = 0;
    matrix.Decompose(aspect, &yscale, &xscale);
    return std::min(xscale, yscale);
}

// ---- the letter render --------------------------------------------------------------------------------

LETTER_RENDER::LETTER_RENDER(GLYPH_DESC* owner, const D4MATRIX& matrix, FONT* font, uint16_t charCode,
                             int16_t glyphCode)
    : DNODE_RENDER(owner, matrix), m_font(font), m_charCode(charCode), m_glyphCode(glyphCode) {
    // Without an owner there is no raster to measure by, and the base class's scale stands.
    if (owner)
        scale = RenderScaleOf(matrix, owner->m_raster);
}

TYPEFACE* LETTER_RENDER::GetTypeface() { return m_font ? m_font->GetFace() : nullptr; }

TFCHAR* LETTER_RENDER::GetTfchar() {
    TYPEFACE* face = GetTypeface();
    if (!face)
        return nullptr;
    // The case test uses the character and not the glyph code, which names an outline and can
    // differ from the character.
    const bool smallCap = m_font->m_smallCap && IsLowerCaseChar(m_charCode);
    return face->GetTfchar(static_cast<uint16_t>(m_glyphCode), smallCap ? 1 : 0);
}

LOOK* LETTER_RENDER::GetLook() { return m_font ? dynamic_cast<LOOK*>(m_font->m_look.Get()) : nullptr; }

POLYDATA* LETTER_RENDER::GetOutline() {
    TFCHAR* character = GetTfchar();
    return character ? character->GetOutline() : nullptr;
}

int LETTER_RENDER::GetFilter() { return m_font ? m_font->m_filter : DNODE_RENDER::GetFilter(); }
int LETTER_RENDER::GetFilterType() { return m_font ? m_font->m_filtertype : DNODE_RENDER::GetFilterType(); }
double LETTER_RENDER::GetFilterScale() { return m_font ? m_font->m_filterscale : DNODE_RENDER::GetFilterScale(); }

double LETTER_RENDER::GetLineHeight() {
    TYPEFACE* face = GetTypeface();
    return face ? face->GetLineHeight() : DNODE_RENDER::GetLineHeight();
}
double LETTER_RENDER::GetAscent() {
    TYPEFACE* face = GetTypeface();
    return face ? face->GetAscent() : DNODE_RENDER::GetAscent();
}
double LETTER_RENDER::GetDescent() {
    if (m_font && m_font->m_smallCap)
        return 0;
    TYPEFACE* face = GetTypeface();
    return face ? face->GetDescent() : DNODE_RENDER::GetDescent();
}
double LETTER_RENDER::GetCapHeight() {
    TYPEFACE* face = GetTypeface();
    return face ? face->GetCapHeight() : DNODE_RENDER::GetCapHeight();
}
double LETTER_RENDER::GetUnderlineSize() {
    TYPEFACE* face = GetTypeface();
    return face ? face->GetUnderlineSize() : DNODE_RENDER::GetUnderlineSize();
}
double LETTER_RENDER::GetUnderlinePosition() {
    TYPEFACE* face = GetTypeface();
    return face ? face->GetUnderlinePosition() : DNODE_RENDER::GetUnderlinePosition();
}
double LETTER_RENDER::GetEmWidth() {
    TFCHAR* character = GetTfchar();
    return character ? character->GetWidth() : 0.0;
}

// ---- the descriptor -----------------------------------------------------------------------------------

LTR_GLYPH_DESC::LTR_GLYPH_DESC() : DNODE_GLYPH_DESC(KCLASS_RECORD(LTR_GLYPH_DESC), nullptr, D4MATRIX(), RASTER(), 0) {}

LTR_GLYPH_DESC::LTR_GLYPH_DESC(GLYPH_DESC_LIST* list, uint16_t charCode, int16_t glyphCode, const D4MATRIX& matrix,
                               const RASTER& raster, int mode)
    : DNODE_GLYPH_DESC(KCLASS_RECORD(LTR_GLYPH_DESC), list, matrix, raster, mode),
      m_charCode(charCode),
      m_glyphCode(glyphCode) {}

LTR_GLYPH_DESC::~LTR_GLYPH_DESC() { ReleaseRenderState(); }

FONT* LTR_GLYPH_DESC::GetFont() const { return dynamic_cast<FONT*>(m_owner.Get()); }

BOOL LTR_GLYPH_DESC::Matches(const GLYPH_DESC* other) const {
    auto* o = dynamic_cast<const LTR_GLYPH_DESC*>(other);
    return o && GLYPH_DESC::Matches(other) && m_charCode == o->m_charCode && m_glyphCode == o->m_glyphCode &&
           m_matrix.IsEqualWithin(o->m_matrix, 0.00001);
}

uint64_t LTR_GLYPH_DESC::GetMatchKey() const {
    // The matrix stays out of the key: two that match within the tolerance can differ in their
    // bits, and matching descriptors need equal keys. The factor 65599 is above 65535, so under
    // one base key no two pairs of codes collide. The cast makes a glyph code of -1 add 65535 and
    // not subtract 1.
    return (GLYPH_DESC::GetMatchKey() * 65599 + m_charCode) * 65599 + static_cast<uint16_t>(m_glyphCode);
}

int LTR_GLYPH_DESC::ReleaseRenderState() {
    m_render.reset();
    return 1;
}

void LTR_GLYPH_DESC::PrepareRender() {
    // A new state replaces the one before, along with any progress that one had made.
    m_render = std::make_unique<LETTER_RENDER>(this, m_matrix, GetFont(), m_charCode, m_glyphCode);
}

void LTR_GLYPH_DESC::Dump() const {
    debug_printf("  %c", m_charCode < 256 ? static_cast<char>(m_charCode) : '?');
    if (IsRendering())
        debug_printf("   RENDERING   ");
}

void LTR_GLYPH_DESC::Serialize(CArchive& ar) {
    const int schema = TarsoSerializeSchema(ar, this, 2);
    DNODE_GLYPH_DESC::Serialize(ar);
    if (ar.IsStoring()) {
        KPTR<FONT> font = GetFont();
        // The character goes out as a signed word and is cast back on loading, so codes above
        // 32767 survive: 65533 is written as -3 and comes back as 65533.
        ar << static_cast<int16_t>(m_charCode) << m_glyphCode;
        font.Serialize(ar);
        return;
    }
    // Before schema 2 a string and a 32-bit word stand ahead of the codes; they are read only to
    // bring the archive to the right place.
    if (schema < 2) {
        CString dropped;
        int32_t droppedWord = 0;
        ar >> dropped >> droppedWord;
    }
    int16_t code = 0;
    ar >> code >> m_glyphCode;
    m_charCode = static_cast<uint16_t>(code);
    KPTR<FONT> font;
    font.Serialize(ar);
    // Without a font there is no list to render from and no typeface to check, so loading ends
    // here.
    if (!font)
        return;
    if (!m_managed)
        SetDiskSource(font->GetGlyphDescList());
    // A stored glyph of another typeface is never read back.
    TYPEFACE* face = FindTypeface(font->m_typeface, font->m_bold, font->m_italic);
    KPTR<TYPEFACE> hold = face;
    if (!face || face->m_isSubstitute) {
        m_sourcePath.Empty();
        m_sourceOffset = 0;
    }
}
