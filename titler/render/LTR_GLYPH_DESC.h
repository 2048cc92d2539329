// LTR_GLYPH_DESC: the glyph of one letter of a font: the character, the code whose outline is drawn
// (after contextual forms and digit folding) and the letter's device matrix. Its render state walks
// the details of the font's look over the character's outline, a time slice at a time.
#pragma once
#include <memory>

#include "scene/DNODE_GLYPH_DESC.h"
#include "scene/DNODE_RENDER.h"

class FONT;
class TFCHAR;
class TYPEFACE;

// The render state of a letter: outline, metrics and filter from the font and its typeface.
class LETTER_RENDER : public DNODE_RENDER {
public:
    LETTER_RENDER(GLYPH_DESC* owner, const D4MATRIX& matrix, FONT* font, uint16_t charCode, int16_t glyphCode);

    // The font's typeface, looked up again when the font changed.
    TYPEFACE* GetTypeface() override;
    // The character of the glyph code; the small-cap form for a lower-case letter of a small-cap
    // font.
    TFCHAR* GetTfchar() override;
    FONT* GetFont() override { return m_font; }
    // The look the font carries as the key of its glyphs.
    LOOK* GetLook() override;
    uint16_t GetCharCode() override { return m_charCode; }
    POLYDATA* GetOutline() override;
    int GetFilter() override;
    int GetFilterType() override;
    double GetFilterScale() override;
    double GetLineHeight() override;
    double GetAscent() override;
    // 0 for a small-cap font.
    double GetDescent() override;
    double GetCapHeight() override;
    double GetUnderlineSize() override;
    double GetUnderlinePosition() override;
    // The character's advance; 0 without a character.
    double GetEmWidth() override;
    int16_t GetGlyphCode() const { return m_glyphCode; }

private:
    FONT* m_font;  // the descriptor's owner holds it
    uint16_t m_charCode;
    int16_t m_glyphCode;
};

class LTR_GLYPH_DESC : public DNODE_GLYPH_DESC {
    DECLARE_SERIAL(LTR_GLYPH_DESC)
    DECLARE_KCLASS(LTR_GLYPH_DESC)
public:
    // For loading.
    LTR_GLYPH_DESC();
    LTR_GLYPH_DESC(GLYPH_DESC_LIST* list, uint16_t charCode, int16_t glyphCode, const D4MATRIX& matrix,
                   const RASTER& raster, int mode);
    ~LTR_GLYPH_DESC() override;

    // Schema 2: the node descriptor part, the character code, the glyph code and the font. A
    // loaded descriptor that is not managed renders from its font's list; when the font's
    // typeface is missing or stands in for another, its stored glyph is never read back.
    void Serialize(CArchive& ar) override;
    // Another letter descriptor of the same owner, raster and mode, with the same character and
    // glyph codes and matrices equal within 0.00001.
    BOOL Matches(const GLYPH_DESC* other) const override;
    uint64_t GetMatchKey() const override;
    int ReleaseRenderState() override;
    BOOL IsRendering() const override { return m_render != nullptr; }
    void Dump() const override;
    DNODE_RENDER* GetRender() override { return m_render.get(); }
    void PrepareRender() override;
    // The owner when it is a font.
    FONT* GetFont() const;

    uint16_t m_charCode = 0;
    int16_t m_glyphCode = 0;

private:
    std::unique_ptr<LETTER_RENDER> m_render;
};

// The smaller of the two scale factors of the matrix for a raster's pixel aspect: pixels per em.
double RenderScaleOf(const D4MATRIX& matrix, const RASTER& raster);
