/*
 * Makes the glyph of a texture's picture for one raster, matrix and pair of fitting rules.
 * CreateGlyph sends a literal picture to ReadLiteral, which takes the pixels of the fixed
 * descriptor in the same list, and a file picture to ReadPicture, which reads the file directly or
 * converts a shared full-size source got from the glyph manager. Both conversions run through
 * Convert and then TakeConverted, which installs the result as a complete glyph. Matches decides
 * when two descriptors stand for the same result.
 */
#include "render/TXTR_GLYPH_DESC.h"

#include <cmath>

#include "app/GLYPH_EXCEPTION.h"
#include "app/PREFERENCE.h"
#include "app/TarsoSerializeSchema.h"
#include "app/TarsoStatus.h"
#include "imaging/PICTURE_FILE.h"
#include "imaging/PIXARR.h"
#include "lang/KStrings.h"
#include "render/GLYPH_MGR.h"
#include "render/TEXTURE.h"

IMPLEMENT_SERIAL(TXTR_GLYPH_DESC, GLYPH_DESC, 1)
IMPLEMENT_KCLASS(TXTR_GLYPH_DESC, "tgd ")

TXTR_GLYPH_DESC::TXTR_GLYPH_DESC() : GLYPH_DESC(KCLASS_RECORD(TXTR_GLYPH_DESC), nullptr, RASTER(), 0) {}

TXTR_GLYPH_DESC::TXTR_GLYPH_DESC(GLYPH_DESC_LIST* list, const RASTER& raster, const D4MATRIX& matrix,
                                 int aspectOption, int resolutionOption, int mode)
    : GLYPH_DESC(KCLASS_RECORD(TXTR_GLYPH_DESC), list, raster, mode),
      m_matrix(matrix),
      m_aspectOption(aspectOption),
      m_resolutionOption(resolutionOption) {}

// Null when there is no owner or the owner is no texture. ReadPicture uses the result unchecked
// and relies on the test in CreateGlyph.
TEXTURE* TXTR_GLYPH_DESC::GetTexture() const { return dynamic_cast<TEXTURE*>(m_owner.Get()); }

BOOL TXTR_GLYPH_DESC::Matches(const GLYPH_DESC* other) const {
    auto* o = dynamic_cast<const TXTR_GLYPH_DESC*>(other);
    if (!o || !GLYPH_DESC::Matches(other) || !m_matrix.IsEqualWithin(o->m_matrix, 0.00001))
        return FALSE;
    // A picture of the output's own aspect is never fitted, so its fitting rule does not count.
    if (std::fabs(m_raster.aspect - RASTER::Current().aspect) > 1e-6 && m_aspectOption != o->m_aspectOption)
        return FALSE;
    const TEXTURE* texture = GetTexture();
    // The resolution rule is ignored only for a texture known to be resolution free; without a
    // texture it counts.
    if (!(texture && texture->IsResolutionFree()) && m_resolutionOption != o->m_resolutionOption)
        return FALSE;
    return TRUE;
}

// ReadLiteral makes the other descriptors' glyphs from the fixed one's pixels, so it has to stay
// while they exist. With three descriptors in the list it is pinned; once it is the only one left
// it may go.
BOOL TXTR_GLYPH_DESC::IsPinned() const { return m_fixed && m_list && m_list->CountDescs() != 1; }

BOOL TXTR_GLYPH_DESC::KeepsGlyphInDocument() const {
    const TEXTURE* texture = GetTexture();
    return texture && texture->IsLiteral();
}

void TXTR_GLYPH_DESC::Serialize(CArchive& ar) {
    const int schema = TarsoSerializeSchema(ar, this, 2);
    GLYPH_DESC::Serialize(ar);
    // Storing writes the new form whatever schema was loaded. In schema 1 the matrix lies between
    // the height and the aspect, so the reads below must keep that order and the raster can be set
    // only after the last of them.
    if (ar.IsStoring() || schema >= 2) {
        m_matrix.Serialize(ar);
        return;
    }
    int32_t width = 0, height = 0;
    double aspect = 0;
    ar >> width >> height;
    m_matrix.Serialize(ar);
    ar >> aspect;
    m_raster.SetSize(width, height, aspect);
}

void TXTR_GLYPH_DESC::Dump() const {
    static const char* const aspects[] = {"scale", "clip", "pad"};
    static const char* const resolutions[] = {"full scrn", "preserve height", "preserve width"};
    debug_printf("   Matrix:  ");
    if (m_matrix.IsIdentity())
        debug_printf("identity");
    else
        debug_printf("0x%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(&m_matrix)));
    // A fixed descriptor, the holder of a literal picture's own pixels, shows as ORIGINAL.
    if (m_fixed)
        debug_printf("   ORIGINAL");
    debug_printf("  nonnative aspect?: %s",
                 m_aspectOption >= 0 && m_aspectOption <= 2 ? aspects[m_aspectOption] : "invalid!");
    debug_printf("  unknown res?: %s",
                 m_resolutionOption >= 0 && m_resolutionOption <= 2 ? resolutions[m_resolutionOption] : "invalid!");
}

// ---- making the glyph -----------------------------------------------------------------------------

void TXTR_GLYPH_DESC::TakeConverted(PIXARR* pixels) {
    // Both holders keep a reference until the end of the method, so a caller may pass a newly made
    // array, as CreateGlyph does. The glyph is set before AddPixarr, which gets no glyph argument,
    // and the bounds are updated once the pixels are in.
    KPTR<PIXARR> held = pixels;
    auto* glyph = new GLYPH;
    KPTR<GLYPH> hold = glyph;
    SetGlyph(glyph);
    AddPixarr(pixels);
    glyph->UpdateBounds();
    glyph->m_complete = 1;
}

PIXARR* TXTR_GLYPH_DESC::Convert(PIXARR* source, int ask, const CString& name) {
    // The conversion works on the whole picture unpacked: a stored picture larger than any
    // picture is read at (4096 x 4096) is not unpacked.
    constexpr int64_t kMaxPixels = int64_t(1) << 24;
    // The width is widened before the multiplication because 65536 x 65536 would overflow 32 bits.
    // Exactly 4096 x 4096, or 16777216 pixels, still passes. A null source also ends here, so
    // callers can hand over the result of a dynamic_cast unchecked.
    if (!source || int64_t(source->Width()) * source->Height() > kMaxPixels)
        return nullptr;
    // The conversion may change the mode, so it works on a copy; m_mode takes the new value only
    // on success and a failed conversion leaves the descriptor as it was.
    int mode = m_mode;
    PIXARR* result = m_matrix.IsIdentity()
                         ? source->Transform(m_raster, ask, name, m_aspectOption, m_resolutionOption, &mode)
                         : source->Warp(m_raster, ask, name, m_aspectOption, m_resolutionOption, &m_matrix, &mode);
    if (result)
        m_mode = mode;
    return result;
}

void TXTR_GLYPH_DESC::ReadLiteral() {
    GLYPH_DESC* fixed = GetGlyphMgr()->FindFixedInMemory(m_list);
    if (!fixed) {
        CString text;
        load_string(text, 2306);
        StatusSetText(text);
        TarsoBeep();
        return;
    }
    // The fixed descriptor can be in memory without its glyph, in which case the pixels are read
    // back from disk first.
    if (!fixed->GetGlyph())
        fixed->ReadGlyphFromDisk();
    GLYPH* glyph = fixed->GetGlyph();
    if (!glyph)
        return;
    auto* source = dynamic_cast<PIXARR*>(glyph->GetFirstChild());
    KPTR<PIXARR> converted = Convert(source, GetPreference()->m_promptIfConverting, "unnamed texture");
    if (converted)
        TakeConverted(converted);
}

void TXTR_GLYPH_DESC::ReadPicture() {
    TEXTURE* texture = GetTexture();
    PICTURE_FILE picture(texture->m_name);
    picture.Probe();
    if (picture.kind == PICTURE_FILE::kNotAPicture) {
        m_failed = 1;
        return;
    }
    const BOOL identity = m_matrix.IsIdentity();
    const BOOL sameRaster = picture.raster.Equals(m_raster);
    texture->m_pictureType = picture.kind;
    // No conversion step is needed when the matrix is the identity and the picture either has the
    // wanted raster or is of kind kKind1, which ReadGlyph is given the wanted raster for. A matrix
    // other than the identity always takes the longer way below.
    if (identity && (picture.kind == PICTURE_FILE::kKind1 || sameRaster)) {
        if (sameRaster)
            m_mode = 2;
        KPTR<GLYPH> glyph = picture.ReadGlyph(m_raster);
        if (!glyph) {
            m_failed = 1;
            return;
        }
        // A glyph still held by a literal picture's descriptor moves over to this one.
        auto* holder = dynamic_cast<TXTR_GLYPH_DESC*>(glyph->m_desc);
        if (holder && holder != this && holder->GetTexture() && holder->GetTexture()->IsLiteral())
            holder->DetachGlyph();
        glyph->m_complete = 1;
        SetGlyph(glyph);
        if (texture->IsLiteral())
            m_fixed = 1;
        return;
    }
    // The picture at its own size is cached once and shared by every placement of it.
    KPTR<GLYPH_DESC> source = new TXTR_GLYPH_DESC(m_list, picture.raster, D4MATRIX(), m_aspectOption,
                                                  m_resolutionOption, 2);
    // If the manager has to make the source, ReadPicture runs again for it, but with the identity
    // matrix and the picture's own raster, so it takes the direct branch above and does not nest
    // further. A 720 x 486 picture wanted at 1920 x 1080 is thus read at 720 x 486 and converted
    // from there. The manager may answer with an equal descriptor it already has, so the code
    // below uses obtained and not source.
    GLYPH_DESC* obtained = GetGlyphMgr()->ObtainGlyph(source);
    if (!obtained || obtained->m_failed || !obtained->GetGlyph()) {
        m_failed = 1;
        return;
    }
    const int ask = identity && picture.kind == PICTURE_FILE::kKind1 ? GetPreference()->m_promptIfConverting : 0;
    KPTR<PIXARR> converted =
        Convert(dynamic_cast<PIXARR*>(obtained->GetGlyph()->GetFirstChild()), ask, texture->m_name);
    // The exception is caught in CreateGlyph, which puts an empty picture in place; the earlier
    // exits set m_failed instead and leave no glyph.
    if (!converted)
        ThrowGlyphException("Unable to render: resolution conversion failed");
    TakeConverted(converted);
}

void TXTR_GLYPH_DESC::CreateGlyph() {
    TEXTURE* texture = GetTexture();
    if (!texture) {
        m_failed = 1;
        return;
    }
    if (texture->IsLiteral()) {
        ReadLiteral();
        return;
    }
    try {
        ReadPicture();
    } catch (GLYPH_EXCEPTION* e) {
        TarsoBeep();
        StatusSetText(e->m_text);
        // An MFC exception caught by pointer must be deleted by its handler, and only after its
        // text has been shown.
        e->Delete();
        // An empty picture, so that the texture draws nothing instead of failing again.
        TakeConverted(new PIXARR(FALSE, 1, 0, m_raster));
    }
}
