#include "scene/FIELD.h"

#include "app/TarsoSerializeSchema.h"
#include "render/KGEN_DOC.h"

IMPLEMENT_SERIAL(FIELD, LAYER, 1)
IMPLEMENT_KCLASS(FIELD, "fild")

FIELD::FIELD() : LAYER(KCLASS_RECORD(FIELD)) {}

void FIELD::Serialize(CArchive& ar) {
    LAYER::Serialize(ar);
    m_tablist.Serialize(ar);
}

KOBJ* FIELD::Dup() const {
    auto* copy = static_cast<FIELD*>(LAYER::Dup());
    copy->m_tablist = m_tablist;
    return copy;
}

TABLIST* GetCurrentTablist() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    return field ? field->GetTablist() : nullptr;
}

BOOL FIELD::GetLastLetterBaseline(double* y) const {
    if (m_rowCount <= 0)
        return FALSE;
    *y = m_lastBaseline;
    return TRUE;
}

void FIELD::SetRowLayout(int rows, double firstBaseline, double lastBaseline) {
    m_rowCount = rows;
    m_firstBaseline = firstBaseline;
    m_lastBaseline = lastBaseline;
}
