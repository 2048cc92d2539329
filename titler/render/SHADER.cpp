#include "render/SHADER.h"

#include "app/TarsoSerializeSchema.h"
#include "imaging/PIXARR.h"
#include "render/GLYPH_DESC.h"

IMPLEMENT_DYNAMIC(SHADER, KOBJ)
IMPLEMENT_KCLASS(SHADER, "shdr")

SHADER::SHADER(const KCLASS_REC* record, int group)
    : KOBJ(record), m_group(static_cast<uint8_t>(group ? group : SHADER_GROUP_LETTER)) {}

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
