#include "render/SHADER.h"

#include "app/TarsoSerializeSchema.h"

IMPLEMENT_SERIAL(SHADER, KOBJ, 1)
IMPLEMENT_KCLASS(SHADER, "shdr")

SHADER::SHADER() : KOBJ(KCLASS_RECORD(SHADER)), m_color(0) {}

SHADER::SHADER(const KCLASS_REC* record) : KOBJ(record), m_color(0) {}

SHADER::SHADER(uint32_t color) : KOBJ(KCLASS_RECORD(SHADER)), m_color(color) {}

void SHADER::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring())
        ar << m_color;
    else
        ar >> m_color;
}

KOBJ* SHADER::Dup() const { return new SHADER(m_color); }

BOOL SHADER::IsEqualData(const KOBJ& other) const {
    return KOBJ::IsEqualData(other) && m_color == static_cast<const SHADER&>(other).m_color;
}
