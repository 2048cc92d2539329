/*
 * Ties an owner and a raster to the glyph rendered for them, and carries that pair through
 * archives. SetGlyph, DetachGlyph and AddPixarr are where the glyph or its size changes, and while
 * m_managed is set each passes the difference to the glyph manager's memory total. Serialize
 * writes either the glyph itself or a record of where it is stored. After a load with such a
 * record, ReadGlyphFromDisk uses the offset, path and file time to fetch the glyph later.
 */
#include "render/GLYPH_DESC.h"

#include <cmath>
#include <new>

#include "app/TARSO_DOC.h"
#include "app/TarsoSerializeSchema.h"
#include "imaging/D4MATRIX.h"
#include "imaging/PIXARR.h"
#include "lang/ARCHIVE.h"
#include "lang/KStrings.h"
#include "render/CANVAS.h"
#include "render/GLYPH_DESC_LIST.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "scene/FONT.h"

IMPLEMENT_DYNAMIC(GLYPH_DESC, KNODE)
IMPLEMENT_KCLASS(GLYPH_DESC, "gd  ")

namespace {

// A size in pixels from a canvas length and a stored scale, held within a raster's reach.
int ScaledSide(double length, double scale) {
    // A canvas 8 wide with a scale of 90 gives 720. NaN, the one value unequal to itself, gives 0,
    // and the clamp comes before the cast because converting a double outside int's range is
    // undefined.
    const double v = length * scale;
    if (!(v == v))
        return 0;
    return static_cast<int>(v < -1e6 ? -1e6 : v > 1e6 ? 1e6 : v);
}

}  // namespace

uint32_t GlyphFileTime(const CFileStatus& status) { return static_cast<uint32_t>(status.m_mtime.GetTime()); }

GLYPH_DESC::GLYPH_DESC(const KCLASS_REC* record, GLYPH_DESC_LIST* list, const RASTER& raster, int mode)
    : KNODE(record), m_raster(raster), m_mode(mode) {
    m_raster.SetSize(raster.Width(), raster.Height(), raster.aspect);
    // The copy's owner, not the caller's, is then what SetDiskSource records. m_owner is the
    // counted pointer of the two; m_list is a plain one.
    if (list && !dynamic_cast<FONT*>(list->GetOwner()))
        list = list->Dup();
    SetDiskSource(list);
}

// A derived kind's overrides no longer apply here, so IsRendering gives FALSE and
// ReleaseRenderState is not reached. A kind with render state has to release it in its own
// destructor.
GLYPH_DESC::~GLYPH_DESC() { DetachGlyph(); }

BOOL GLYPH_DESC::Matches(const GLYPH_DESC* other) const {
    if (!other)
        return FALSE;
    const BOOL sameOwner = m_owner == other->m_owner.Get() ||
                           (m_owner && other->m_owner && m_owner->Equals(other->m_owner));
    // The mode test is one-sided: a mode 2 descriptor serves only a mode 2 request, while one in
    // another mode serves a request in any mode. Swapping the two operands changes the answer.
    return sameOwner && m_raster.Equals(other->m_raster) && (m_mode != 2 || other->m_mode == 2);
}

uint64_t GLYPH_DESC::GetMatchKey() const {
    // Width in the high half, height in the low: 720 x 486 gives 720 * 2^32 + 486. The height goes
    // through uint32_t so that a negative one cannot spread its sign into the width. The mode is
    // left out because descriptors of different modes can match.
    return static_cast<uint64_t>(static_cast<uint32_t>(m_raster.Width())) << 32 |
           static_cast<uint32_t>(m_raster.Height());
}

int GLYPH_DESC::RenderStep(int) { return 0; }

BOOL GLYPH_DESC::IsRendered(const GLYPH_DESC* desc) {
    return desc && !desc->m_failed && desc->m_glyph && desc->m_glyph->m_complete;
}

void GLYPH_DESC::SetGlyph(GLYPH* glyph) {
    if (!glyph)
        return;
    KPTR<GLYPH> held = glyph;  // the old glyph may be the only holder of the new one
    DetachGlyph();
    m_glyph = glyph;
    glyph->m_desc = this;
    // Setting the glyph already held leaves the total as it was: DetachGlyph subtracted its size
    // and this adds it back.
    if (m_managed)
        GetGlyphMgr()->AddMemory(glyph->m_size);
}

void GLYPH_DESC::DetachGlyph() {
    if (!m_glyph)
        return;
    m_glyph->m_desc = nullptr;
    // Read now, since clearing m_glyph below may destroy the glyph. The render state goes first
    // too, while the glyph is still held.
    const int32_t size = m_glyph->m_size;
    if (IsRendering())
        ReleaseRenderState();
    m_glyph = nullptr;
    if (m_managed)
        GetGlyphMgr()->AddMemory(-size);
}

void GLYPH_DESC::AddPixarr(PIXARR* pixels) {
    KPTR<PIXARR> held = pixels;
    if (!pixels || !m_glyph)
        return;
    const int32_t before = m_glyph->m_size;
    m_glyph->Attach(pixels, 'e');
    m_glyph->UpdateSize();
    // Only the growth is reported: a glyph of 1000 bytes given an array of 400 adds 400.
    if (m_managed)
        GetGlyphMgr()->AddMemory(m_glyph->m_size - before);
}

void GLYPH_DESC::SetDiskSource(GLYPH_DESC_LIST* list) {
    m_list = list;
    m_owner = list ? list->GetOwner() : nullptr;
}

BOOL GLYPH_DESC::IsFromStyleFile() const {
    // A failed read that zeroes the offset also makes this FALSE, whatever the path says.
    return m_sourceOffset > 0 && (m_sourcePath.Find(".sty") >= 0 || m_sourcePath.Find(".STY") >= 0);
}

int GLYPH_DESC::ReadGlyphFromDisk() {
    if (m_sourceOffset <= 0 || m_sourcePath.IsEmpty())
        return 0;
    CFile file;
    // A file that cannot be opened leaves the offset alone, so a later call tries again. The
    // failures further down set it to 0.
    if (!file.Open(m_sourcePath, CFile::modeRead | CFile::shareDenyWrite))
        return 0;
    CFileStatus status;
    // The offset means something only in the very file it was taken from, so a differing
    // modification time rules it out.
    if (!file.GetStatus(status) || GlyphFileTime(status) != m_sourceTime) {
        file.Close();
        debug_printf("ReadGlyphFromDisk: Failed - file was modified\n");
        m_sourceOffset = 0;
        return 0;
    }
    // The offset is positive by now, so the cast cannot turn a negative into a huge number. An
    // offset equal to the length is refused as well, as no byte follows it.
    if (static_cast<ULONGLONG>(m_sourceOffset) >= file.GetLength()) {
        debug_printf("ReadGlyphFromDisk: Failed - offset > file size\n");
        m_sourceOffset = 0;
        return 0;
    }
    // Every count and size inside the glyph is checked against the bytes the file still holds
    // before anything is allocated for it; a damaged glyph ends the read with an exception.
    KPTR<GLYPH> glyph;
    try {
        file.Seek(m_sourceOffset, CFile::begin);
        ARCHIVE ar(nullptr, &file, CArchive::load, 4096);
        glyph.Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        // MFC exceptions are caught by pointer and must be deleted by whoever handles them.
        // bad_alloc is no CException and needs its own handler.
        e->Delete();
        glyph = nullptr;
        debug_printf("ReadGlyphFromDisk: Serialize failed\n");
        m_sourceOffset = 0;
        return 0;
    } catch (const std::bad_alloc&) {
        debug_printf("ReadGlyphFromDisk: Serialize failed\n");
        m_sourceOffset = 0;
        return 0;
    }
    // A read can end without an exception and still yield no glyph.
    if (!glyph) {
        debug_printf("GLYPH_DESC::ReadGlyphFromDisk - couldn't deserialize glyph!\n");
        m_sourceOffset = 0;
        return 0;
    }
    SetGlyph(glyph);
    return 1;
}

// ---- stored form ----------------------------------------------------------------------------------

void GLYPH_DESC::ReadSourceFromFile(CArchive& ar, int schema) {
    if (schema < 2) {
        m_sourceOffset = 0;
        m_sourcePath.Empty();
        m_sourceTime = 0;
        return;
    }
    ar >> m_sourceOffset;
    // The path is that of the document being loaded, because the offset points into that same
    // file.
    if (m_sourceOffset > 0)
        if (TARSO_DOC* doc = ARCHIVE::GetTarsoDoc(ar))
            m_sourcePath = doc->GetPathName();
    CFileStatus status;
    m_sourceTime = ARCHIVE::GetFileStatus(ar, status) ? GlyphFileTime(status) : 0;
}

void GLYPH_DESC::ReadRaster(CArchive& ar, int schema) {
    // Three forms by schema: none up to 2, a scale pair or transform in 3 and 4, a stored raster
    // from 5 on.
    if (schema <= 2) {
        const RASTER& current = RASTER::Current();
        m_raster.SetSize(current.Width(), current.Height(), current.aspect);
        return;
    }
    if (schema >= 5) {
        m_raster.Serialize(ar);
        return;
    }
    double horizontal = 0, vertical = 0;
    TARSO_DOC* doc = ARCHIVE::GetTarsoDoc(ar);
    if (schema == 3 && doc && doc->m_build < 300) {
        // Early documents kept the whole transform; its scales are the pair.
        D4MATRIX transform;
        transform.Serialize(ar);
        // Only the magnitude gives a size, as a flipped axis has a negative scale.
        horizontal = std::fabs(transform.m00);
        vertical = std::fabs(transform.m11);
    } else {
        ar >> horizontal >> vertical;
    }
    const CANVAS& canvas = CANVAS::Current();
    // The scales are pixels per canvas unit, so the canvas current at load decides the result: 8 x
    // 6 with scales 90 and 81 becomes 720 x 486.
    m_raster.SetSize(ScaledSide(canvas.right - canvas.left, horizontal),
                     ScaledSide(canvas.top - canvas.bottom, vertical), canvas.aspect);
}

void GLYPH_DESC::Serialize(CArchive& ar) {
    const int schema = TarsoSerializeSchema(ar, this, 6);
    KNODE::Serialize(ar);
    const BOOL memory = ARCHIVE::IsMemFile(ar);
    const BOOL fullSave = ARCHIVE::IsFullSave(ar);
    const BOOL title = ARCHIVE::GetKgenDoc(ar) != nullptr;
    // A title document takes precedence, so at most one of title and style is set. Loading must
    // branch on the same flags as storing, since nothing in the stream tells the forms apart.
    const BOOL style = !title && ARCHIVE::GetStyleDoc(ar) != nullptr;
    if (ar.IsStoring()) {
        if (title && memory) {
            const BOOL withGlyph = KeepsGlyphInDocument() && m_glyph;
            ar << m_sourceOffset << m_sourcePath << m_sourceTime << static_cast<BYTE>(withGlyph ? 1 : 0);
            if (withGlyph) {
                KPTR<GLYPH> glyph = m_glyph.Get();
                glyph.Serialize(ar);
            }
        } else if (title || style) {
            // Where the offset lies, for whoever writes the glyph behind it later.
            if (title)
                ARCHIVE::GetKgenDoc(ar)->KeepStoredDesc(this);
            // The archive buffers its output, so without the flush the file position would lag
            // behind and m_offsetPosition would not be where the offset is written next.
            ar.Flush();
            m_offsetPosition = static_cast<int32_t>(ar.GetFile()->GetPosition());
            ar << m_sourceOffset;
        } else {
            KPTR<GLYPH> glyph = m_glyph.Get();
            glyph.Serialize(ar);
        }
        m_raster.Serialize(ar);
        if (!fullSave)
            ar << static_cast<BYTE>(m_mode);
        return;
    }
    if (title && memory) {
        BYTE withGlyph = 0;
        ar >> m_sourceOffset >> m_sourcePath >> m_sourceTime >> withGlyph;
        if (withGlyph) {
            KPTR<GLYPH> glyph;
            glyph.Serialize(ar);
            SetGlyph(glyph);
        }
    } else if (title || style) {
        ReadSourceFromFile(ar, schema);
    }
    // Schema 1 has the glyph inline in every archive. Schemas 2 to 5 outside a title or style
    // document have neither glyph nor source record, and the descriptor is left without a glyph.
    if (schema < 2 || (schema >= 6 && !title && !style)) {
        KPTR<GLYPH> glyph;
        glyph.Serialize(ar);
        SetGlyph(glyph);
    }
    ReadRaster(ar, schema);
    if (!fullSave) {
        BYTE mode = 0;
        ar >> mode;
        m_mode = mode;
    } else {
        // No mode byte is in a full save. With mode 2, Matches lets the loaded descriptor serve
        // mode 2 requests only.
        m_mode = 2;
    }
}
