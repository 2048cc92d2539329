/*
 * Works out which nodes a spreading shader covers and whether its frame is stale. A node and a
 * detail give the effective group, the group gives the first and last node, and a walk between
 * them updates the geometry and collects the highest stamp. NeedsNewFrame compares that stamp with
 * m_stamp, so a derived shader recomputes its frame only after a difference. GetGlyphPixels stands
 * apart: it drives a glyph description to its end and hands out the pixels.
 */
#include "render/SHADER.h"

#include <algorithm>

#include "app/TarsoSerializeSchema.h"
#include "imaging/PIXARR.h"
#include "render/GLYPH_DESC.h"
#include "render/KGEN_DOC.h"
#include "scene/DNODE.h"
#include "scene/LETTER.h"
#include "scene/LineRuns.h"

IMPLEMENT_DYNAMIC(SHADER, KOBJ)
IMPLEMENT_KCLASS(SHADER, "shdr")

SHADER::SHADER(const KCLASS_REC* record, int group)
    : KOBJ(record), m_group(static_cast<uint8_t>(group ? group : SHADER_GROUP_LETTER)) {}

// m_stamp is not copied but starts at 0, so a copy does not take over the source's idea of a
// current frame.
SHADER::SHADER(const SHADER& other) : KOBJ(other.GetClassRecord()), m_group(other.m_group) {}

PIXARR* SHADER::GetGlyphPixels(SHADER* shader, KGEN_RENDERER* renderer) {
    GLYPH_DESC* desc = shader ? shader->GetGlyphDesc(renderer) : nullptr;
    if (!desc || !desc->GetGlyph())
        return nullptr;
    if (!GLYPH_DESC::IsRendered(desc))
        desc->RenderStep(1);
    if (desc->m_failed || !desc->GetGlyph())
        return nullptr;
    return dynamic_cast<PIXARR*>(desc->GetGlyph()->GetFirstChild());
}

void SHADER::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring())
        ar << m_group;
    else
        ar >> m_group;
}

BOOL SHADER::IsEqualData(const KOBJ& other) const {
    return KOBJ::IsEqualData(other) && m_group == static_cast<const SHADER&>(other).m_group;
}

int SHADER::GetEffectiveGroup(DNODE* node) const {
    KGEN_DOC* doc = node ? node->GetDoc() : nullptr;
    if (doc && doc->IsHorizontalScroll() && (m_group == SHADER_GROUP_ROW || m_group == SHADER_GROUP_PAGE))
        return SHADER_GROUP_LETTER;
    if (doc && doc->IsVerticalScroll() && m_group == SHADER_GROUP_PAGE)
        return SHADER_GROUP_LETTER;
    return m_group;
}

DNODE* SHADER::NextInStretch(DNODE* node) {
    KNODE* next = node->GetNext();
    if (!next)
        next = node->GetParent() ? node->GetParent()->NextOutside(FALSE) : nullptr;
    return dynamic_cast<DNODE*>(next);
}

BOOL SHADER::NeedsNewFrame(DNODE* node, DETAIL* detail, int* group, DNODE** first, DNODE** last) {
    *group = GetEffectiveGroup(node);
    const int32_t stamp = static_cast<int32_t>(UpdateStretch(node, detail, *group, first, last));
    // Any difference counts, not just a higher stamp: with 9 kept, a stretch answering 7 gives
    // TRUE and 7 is kept. The group and both ends are filled in even when the answer is FALSE.
    if (stamp == m_stamp)
        return FALSE;
    m_stamp = stamp;
    return TRUE;
}

uint32_t SHADER::UpdateStretch(DNODE* node, DETAIL* detail, int group, DNODE** first, DNODE** last) {
    *first = *last = node;
    auto* letter = dynamic_cast<LETTER*>(node);
    if (group != SHADER_GROUP_LETTER && letter) {
        const LINE_DETAIL run = LineDetailOf(detail, group);
        *first = LETTER::GetRunStart(letter, run);
        *last = LETTER::GetRunEnd(letter, run);
        // With one end missing the walk below would have no start or no stopping point, so the
        // node stands alone.
        if (!*first || !*last)
            *first = *last = node;
    }
    uint32_t stamp = 0;
    for (DNODE* n = *first; n; n = n == *last ? nullptr : NextInStretch(n)) {
        n->UpdateGeometry();
        stamp = std::max(stamp, n->GetGeometryStamp());
    }
    return stamp;
}
