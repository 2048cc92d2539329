/*
 * Builds and keeps the outline of one character in font units, 2048 to the em, together with its
 * box, width and origin. Construction enters the character in its face and then makes the outline,
 * either from the font through GDI or by tracing a picture. SetOrigin later shifts the outline and
 * the picture's origin together. The getters return stored values directly, except when the face
 * has m_fromFile set: then they apply the face's em scale on each call and leave the stored values
 * unscaled.
 */
#include "scene/TFCHAR.h"

#include <cmath>
#include <vector>

#include "app/TarsoGdi.h"
#include "app/TarsoSerializeSchema.h"
#include "lang/KClass.h"
#include "lang/KStrings.h"
#include "imaging/FBUF.h"
#include "imaging/OUTLINE_TRACER.h"
#include "render/CANVAS.h"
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

TFCHAR::TFCHAR(TYPEFACE* face, unsigned code, int variant, PIXARR* picture, int tracing)
    : KOBJ(KCLASS_RECORD(TFCHAR)), m_code(static_cast<uint16_t>(code)), m_face(face),
      m_variant(variant), m_picture(picture) {
    if (face)
        face->AddTfchar(this);
    BuildFromPicture(tracing);
}

TFCHAR::~TFCHAR() = default;

// An empty trace returns null but still fills in the rectangle and origin, which BuildFromPicture
// needs for its substitute outline. Without a picture, or with one of no size, both stay zero.
POLYDATA* TFCHAR::TracePicture(int tracing, RECT* rectangle, POINT* origin) {
    *rectangle = RECT{0, 0, 0, 0};
    *origin = POINT{0, 0};
    if (!m_picture || m_picture->Width() <= 0 || m_picture->Height() <= 0)
        return nullptr;
    KPTR<FBUF> fbuf = new FBUF(*m_picture);
    OUTLINE_TRACER tracer(0.01, 3, 0.009, 15, TRUE, TRUE, TRUE);
    POLYDATA* outline = tracer.Trace(fbuf, m_picture->Width(), m_picture->Height(), nullptr, tracing);
    tracer.MapBox(fbuf->Bounds(), *rectangle);
    tracer.MapPoint(POINT{m_picture->origin_x, m_picture->origin_y}, *origin, FALSE);
    // The tracer hands its path out on the thread's reference list.
    return outline && outline->count > 0 ? outline : nullptr;
}

void TFCHAR::BuildFromPicture(int tracing) {
    RECT rectangle;
    POINT origin;
    KPTR<POLYDATA> outline = TracePicture(tracing, &rectangle, &origin);
    if (!outline) {
        // Nothing traced: the picture's rectangle stands for the character.
        outline = new POLYDATA;
        // The fifth point repeats the first to close the path.
        outline->AppendPoint(PT_MOVETO, rectangle.left, rectangle.top);
        outline->AppendPoint(PT_LINETO, rectangle.right, rectangle.top);
        outline->AppendPoint(PT_LINETO, rectangle.right, rectangle.bottom);
        outline->AppendPoint(PT_LINETO, rectangle.left, rectangle.bottom);
        outline->AppendPoint(PT_LINETO, rectangle.left, rectangle.top);
    }
    // Puts the picture's origin at (0, 0). This comes before the bounds are taken, so the box is
    // measured from that origin.
    outline->Translate(-origin.x, -origin.y);
    m_outline = outline;
    m_scaledOutline = nullptr;
    m_box = outline->GetBounds(true);
    m_originX = m_originY = 0;
    m_width = (m_box.right - m_box.left) / 2048.0;
    // The first picture character sets the scale of a face that has none. A box 1024 units high
    // gives 1024 / 2048 / 6 = 1/12, from which GetScale returns 2, making the character one em
    // high; later characters keep that scale.
    if (m_face && m_face->m_emScale == 0)
        m_face->m_emScale = (m_box.top - m_box.bottom) / 2048.0 / 6;
}

namespace {

// Glyph units (2048 to the em) across one pixel of a picture of the given size, as the tracer
// maps pictures onto the canvas.
double GlyphUnitsPerPixel(double canvasExtent, int pixels) {
    const double size = GetDefaultObjectSize();
    // A canvas extent of 1000, 500 pixels and an object size of 512 give 2048 * 1000 / 500 / 512 =
    // 8 units per pixel. Zero tells SetOrigin to leave that axis of the picture alone.
    return pixels > 0 && size != 0 ? 2048.0 * canvasExtent / pixels / size : 0;
}

// Rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3; a bare cast would cut both
// towards zero.
LONG Whole(double v) { return static_cast<LONG>(v < 0 ? v - 0.5 : v + 0.5); }

}  // namespace

// The origin is absolute and in ems, so setting the same one twice moves nothing. The outline goes
// the opposite way: from 0 to x = 0.25 it shifts by -512 units.
void TFCHAR::SetOrigin(double x, double y) {
    const double dx = x - m_originX, dy = y - m_originY;
    if (m_outline) {
        m_outline->Translate(static_cast<int>(Whole(-dx * 2048)), static_cast<int>(Whole(-dy * 2048)));
        m_box = m_outline->GetBounds(true);
    }
    if (m_picture) {
        // Back to the picture's own origin, then out to the new one; pixel rows run down.
        const CANVAS& canvas = CANVAS::Current();
        const double gx = GlyphUnitsPerPixel(canvas.Width(), m_picture->Width());
        const double gy = GlyphUnitsPerPixel(canvas.Height(), m_picture->Height());
        // Subtracting two rounded positions, not rounding their difference, keeps errors from
        // adding up. At 8 units per pixel, x = 0.01 is 2.56 pixels and adds 3; going back to 0
        // takes the same 3 off.
        if (gx != 0)
            m_picture->origin_x += Whole(x * 2048 / gx) - Whole(m_originX * 2048 / gx);
        if (gy != 0)
            m_picture->origin_y -= Whole(y * 2048 / gy) - Whole(m_originY * 2048 / gy);
    }
    // Stored last, because the steps above need the old origin.
    m_originX = x;
    m_originY = y;
    m_scaledOutline = nullptr;
}

void TFCHAR::BuildFromFont() {
    if (!m_face)
        return;
    TYPEFACE_LOCK lock(m_face);
    m_glyphCode = static_cast<uint16_t>(m_face->UnicodeToGlypCode(m_code));
    // Cleared ahead of the early returns, so a glyph code of 0xFFFF or a failed width call leaves
    // zero width, no outline and an empty box.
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
    // A character without a positive advance still takes up a quarter of an em.
    if (m_width <= 0)
        m_width = 0.25;
    // Layout control codes keep their width but get no outline.
    if (TYPEFACE::IsLayoutControlCode(m_code))
        return;

    auto* outline = new POLYDATA;
    m_outline = outline;
    MAT2 identity;
    InitIdentityMat2(&identity);
    GLYPHMETRICS metrics{};
    // One call reads the outline into a block kept across characters; only an outline larger
    // than any before asks for its size first, and the block grows to it.
    thread_local std::vector<uint8_t> block(256);
    DWORD size = TarsoGetGlyphOutline(dc, m_glyphCode, GGO_NATIVE, &metrics,
                                      static_cast<DWORD>(block.size()), block.data(), &identity);
    if (size == GDI_ERROR) {
        size = TarsoGetGlyphOutline(dc, m_glyphCode, GGO_NATIVE, &metrics, 0, nullptr, &identity);
        // If the needed size already fits the block, the first call failed for another reason and
        // is not repeated.
        if (size != GDI_ERROR && size > block.size()) {
            block.resize(size);
            if (TarsoGetGlyphOutline(dc, m_glyphCode, GGO_NATIVE, &metrics, size, block.data(),
                                     &identity) != size)
                size = GDI_ERROR;
        } else {
            size = GDI_ERROR;
        }
    }
    // For a glyph with no contours the size is 0, and the outline stays empty but not null.
    if (size != GDI_ERROR && static_cast<int32_t>(size) > 0)
        outline->ReadNativeOutline(block.data(), size);
    // A non-zero variant is scaled by x-height over cap height: 0.5 over 1 halves both outline and
    // width. The box is taken afterwards, so it fits the scaled outline.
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
    // Scales a copy, since scaling the stored outline would compound with every call. The copy
    // stays in m_scaledOutline until the next call or SetOrigin replaces it.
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

// Both directions must keep the same field order. The face, variant and glyph code are not
// written.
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
        // The code is stored as a signed 16-bit number and cast back on loading, so 0xFB01 is
        // written as -1279 and returns as 0xFB01.
        ar << static_cast<int16_t>(m_code) << m_width << m_originX << m_originY;
    } else {
        int16_t code;
        ar >> code >> m_width >> m_originX >> m_originY;
        m_code = static_cast<uint16_t>(code);
    }
}
