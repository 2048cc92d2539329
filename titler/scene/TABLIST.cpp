#include "scene/TABLIST.h"

#include "app/TarsoSerializeSchema.h"

IMPLEMENT_SERIAL(TABLIST, KOBJ, 1)
IMPLEMENT_KCLASS(TABLIST, "tabl")

TABLIST::TABLIST() : KOBJ(KCLASS_RECORD(TABLIST)) {}

void TABLIST::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_stops.size()));
        for (int32_t stop : m_stops)
            ar << stop;
        return;
    }
    DWORD count = ar.ReadCount();
    ar.EnsureRemaining(static_cast<ULONGLONG>(count) * 4);
    m_stops.assign(count, 0);
    for (int32_t& stop : m_stops)
        ar >> stop;
}

KOBJ* TABLIST::Dup() const {
    auto* copy = new TABLIST;
    copy->m_stops = m_stops;
    return copy;
}

BOOL TABLIST::IsEqualData(const KOBJ& other) const {
    return KOBJ::IsEqualData(other) && m_stops == static_cast<const TABLIST&>(other).m_stops;
}
