#include "glyph_kit.h"

#include "app/TarsoSerializeSchema.h"
#include "imaging/FBUF.h"

IMPLEMENT_SERIAL(TEST_OWNER, KOBJ, 1)
IMPLEMENT_KCLASS(TEST_OWNER, "tsto")
IMPLEMENT_SERIAL(TEST_DESC, GLYPH_DESC, 1)
IMPLEMENT_KCLASS(TEST_DESC, "tsgd")

TEST_OWNER::TEST_OWNER() : KOBJ(KCLASS_RECORD(TEST_OWNER)) {}

TEST_OWNER::TEST_OWNER(int value, const char* file) : KOBJ(KCLASS_RECORD(TEST_OWNER)), m_value(value), m_file(file) {}

BOOL TEST_OWNER::IsEqualData(const KOBJ& other) const {
    // The file name takes no part, so owners with equal values can match across different files.
    return KOBJ::IsEqualData(other) && m_value == static_cast<const TEST_OWNER&>(other).m_value;
}

TEST_DESC::TEST_DESC() : GLYPH_DESC(KCLASS_RECORD(TEST_DESC), nullptr, RASTER(), 0) {}

TEST_DESC::TEST_DESC(GLYPH_DESC_LIST* list, const RASTER& raster, int mode, int code)
    : GLYPH_DESC(KCLASS_RECORD(TEST_DESC), list, raster, mode), m_code(code) {}

BOOL TEST_DESC::Matches(const GLYPH_DESC* other) const {
    auto* o = dynamic_cast<const TEST_DESC*>(other);
    return o && o->m_code == m_code && GLYPH_DESC::Matches(other);
}

// Matches demands equal codes, so matching descriptors still share a key. A base key of 10 with
// code 7 gives 317.
uint64_t TEST_DESC::GetMatchKey() const { return GLYPH_DESC::GetMatchKey() * 31 + static_cast<uint64_t>(m_code); }

void TEST_DESC::CreateGlyph() {
    m_creates++;
    SetGlyph(new GLYPH);
}

int TEST_DESC::RenderStep(int) {
    // A finished, failed or never created glyph is left alone, so m_renders counts real attempts
    // only.
    if (IsRendered(this) || m_failed || !GetGlyph())
        return 0;
    m_renders++;
    if (m_fail) {
        m_failed = 1;
        return 0;
    }
    KPTR<FBUF> pixels = new FBUF(m_side, m_side);
    // The code becomes the colour under full alpha: 65 gives 0xFF000041.
    pixels->Fill(0xFF000000u | static_cast<uint32_t>(m_code));
    AddPixarr(new PIXARR(pixels, &m_raster, nullptr));
    GetGlyph()->m_complete = 1;
    return 0;
}

void TEST_DESC::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    GLYPH_DESC::Serialize(ar);
    if (ar.IsStoring())
        ar << m_code;
    else
        ar >> m_code;
}

RASTER PalRaster() {
    RASTER r;
    r.SetSize(720, 576, 4.0 / 3.0);
    return r;
}

GLYPH* MakeGlyph(int side, uint32_t colour) {
    auto* glyph = new GLYPH;
    KPTR<FBUF> pixels = new FBUF(side, side);
    pixels->Fill(colour);
    RASTER raster = PalRaster();
    glyph->AddLastChild(new PIXARR(pixels, &raster, nullptr));
    // Size and bounds depend on the array, so both follow its adding.
    glyph->UpdateSize();
    glyph->UpdateBounds();
    glyph->m_complete = 1;
    return glyph;
}

GLYPH* SizedGlyph(int size) {
    auto* glyph = new GLYPH;
    glyph->m_size = size;
    glyph->m_complete = 1;
    return glyph;
}

void RegisterGlyphKitClasses() {
    register_kclass(KCLASS_RECORD(TEST_OWNER));
    register_kclass(KCLASS_RECORD(TEST_DESC));
}
