// TXTR_GLYPH_DESC: the glyph of a texture's picture for one raster, placed by a matrix and fitted
// by the texture's two rules. Its glyph is made whole at once from the picture file (through a
// full-size source glyph when it has to be converted), or from the one fixed descriptor that holds
// a literal picture's own pixels.
#pragma once
#include "imaging/D4MATRIX.h"
#include "render/GLYPH_DESC.h"

class TEXTURE;

class TXTR_GLYPH_DESC : public GLYPH_DESC {
    DECLARE_SERIAL(TXTR_GLYPH_DESC)
    DECLARE_KCLASS(TXTR_GLYPH_DESC)
public:
    // For loading.
    TXTR_GLYPH_DESC();
    TXTR_GLYPH_DESC(GLYPH_DESC_LIST* list, const RASTER& raster, const D4MATRIX& matrix, int aspectOption,
                    int resolutionOption, int mode);

    // Schema 2: the descriptor part, then the matrix; schema 1 held width, height, the matrix and
    // the aspect instead, which make the raster.
    void Serialize(CArchive& ar) override;
    // Another texture descriptor of the same owner, raster and mode, with matrices equal within
    // 0.00001; the fitting rules only where they matter.
    BOOL Matches(const GLYPH_DESC* other) const override;
    BOOL IsFixed() const override { return m_fixed != 0; }
    // A fixed descriptor is never evicted while its owner list holds other descriptors.
    BOOL IsPinned() const override;
    // The glyph is made whole by CreateGlyph.
    int RenderStep(int) override { return IsRendered(this) ? 1 : 0; }
    void CreateGlyph() override;
    void Dump() const override;
    BOOL KeepsGlyphInDocument() const override;
    // The owner when it is a texture.
    TEXTURE* GetTexture() const;

    D4MATRIX m_matrix;
    int32_t m_aspectOption = 0;
    int32_t m_resolutionOption = 0;
    int32_t m_fixed = 0;

private:
    // A glyph of the one converted pixel array.
    void TakeConverted(PIXARR* pixels);
    // The first pixel array of the source converted to this raster (Transform for the identity
    // matrix, else Warp); none when the conversion gave nothing.
    PIXARR* Convert(PIXARR* source, int ask, const CString& name);
    void ReadLiteral();
    void ReadPicture();
};
