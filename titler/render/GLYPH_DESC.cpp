#include "render/GLYPH_DESC.h"

#include "app/TarsoSerializeSchema.h"
#include "app/TARSO_DOC.h"
#include "lang/ARCHIVE.h"

IMPLEMENT_DYNAMIC(GLYPH_DESC, KNODE)
IMPLEMENT_KCLASS(GLYPH_DESC, "gd  ")

GLYPH_DESC::GLYPH_DESC(const KCLASS_REC* record, GLYPH_DESC_LIST* list, const RASTER& raster, int mode)
    : KNODE(record), m_list(list), m_raster(raster), m_mode(mode) {}

GLYPH_DESC::~GLYPH_DESC() { DetachGlyph(); }

BOOL GLYPH_DESC::Matches(const GLYPH_DESC* other) const {
    if (!other)
        return FALSE;
    const BOOL sameOwner = m_owner == other->m_owner.Get() ||
                           (m_owner && other->m_owner && m_owner->Equals(other->m_owner));
    return sameOwner && m_raster.Equals(other->m_raster) && (m_mode != 2 || other->m_mode == 2);
}

int GLYPH_DESC::RenderStep(int) { return 0; }

BOOL GLYPH_DESC::IsRendered(const GLYPH_DESC* desc) {
    return desc && !desc->m_failed && desc->m_glyph && desc->m_glyph->m_complete;
}

void GLYPH_DESC::SetGlyph(GLYPH* glyph) {
    if (!glyph)
        return;
    DetachGlyph();
    m_glyph = glyph;
    glyph->m_desc = this;
}

void GLYPH_DESC::DetachGlyph() {
    if (!m_glyph)
        return;
    m_glyph->m_desc = nullptr;
    if (IsRendering())
        ReleaseRenderState();
    m_glyph = nullptr;
}

BOOL GLYPH_DESC::IsFromStyleFile() const {
    return m_sourceOffset > 0 && (m_sourcePath.Find(".sty") >= 0 || m_sourcePath.Find(".STY") >= 0);
}

void GLYPH_DESC::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 6);
    KNODE::Serialize(ar);
    const BOOL memory = !ARCHIVE::IsFullSave(ar);
    const BOOL title = ARCHIVE::GetKgenDoc(ar) != nullptr;
    const BOOL style = !title && ARCHIVE::GetStyleDoc(ar) != nullptr;
    if (ar.IsStoring()) {
        if (title && memory) {
            ar << m_sourceOffset << m_sourcePath << m_sourceTime << static_cast<BYTE>(0);
        } else if (title || style) {
            ar << m_sourceOffset;
        } else {
            KPTR<GLYPH> glyph = m_glyph.Get();
            glyph.Serialize(ar);
        }
        m_raster.Serialize(ar);
        if (memory)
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
        ar >> m_sourceOffset;
        m_sourcePath.Empty();
        if (m_sourceOffset > 0)
            if (TARSO_DOC* doc = ARCHIVE::GetTarsoDoc(ar))
                m_sourcePath = doc->GetPathName();
    } else {
        KPTR<GLYPH> glyph;
        glyph.Serialize(ar);
        SetGlyph(glyph);
    }
    m_raster.Serialize(ar);
    if (memory) {
        BYTE mode = 0;
        ar >> mode;
        m_mode = mode;
    } else {
        m_mode = 2;
    }
}
