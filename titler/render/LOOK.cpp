#include "render/LOOK.h"

#include "app/TarsoSerializeSchema.h"
#include "render/KCOLOR.h"
#include "scene/DETAIL.h"

IMPLEMENT_SERIAL(LOOK, KOBJ, 1)
IMPLEMENT_KCLASS(LOOK, "look")

LOOK::LOOK() : KOBJ(KCLASS_RECORD(LOOK)) {}

LOOK::~LOOK() = default;

int LOOK::GetDetailCount(const LOOK* look) {
    return look ? static_cast<int>(look->m_details.size()) : 0;
}

DETAIL* LOOK::GetDetail(int index) const {
    if (index < 0 || index >= static_cast<int>(m_details.size()))
        return nullptr;
    return m_details[static_cast<size_t>(index)];
}

void LOOK::AddDetail(DETAIL* detail) { m_details.emplace_back(detail); }

void LOOK::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        ar << static_cast<uint32_t>(m_details.size());
        for (KPTR<DETAIL>& detail : m_details)
            detail.Serialize(ar);
        return;
    }
    uint32_t count = 0;
    ar >> count;
    if (count > 1000000)
        ReportBadInput(this);
    // Read into a fresh list, one at a time: a short archive ends the load before a large count
    // allocates anything.
    std::vector<KPTR<DETAIL>> details;
    for (uint32_t i = 0; i < count; i++) {
        KPTR<DETAIL> detail;
        detail.Serialize(ar);
        details.push_back(std::move(detail));
    }
    m_details = std::move(details);
}

KOBJ* LOOK::Dup() const {
    auto* copy = new LOOK;
    copy->m_details = m_details;
    return copy;
}

BOOL LOOK::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const LOOK&>(other);
    if (!KOBJ::IsEqualData(other) || m_details.size() != o.m_details.size())
        return FALSE;
    for (size_t i = 0; i < m_details.size(); i++) {
        const DETAIL* a = m_details[i];
        const DETAIL* b = o.m_details[i];
        if (a != b && (!a || !a->IsEqual(b)))
            return FALSE;
    }
    return TRUE;
}

void register_render_kclasses() {
    register_kclass(KCLASS_RECORD(KCOLOR));
    register_kclass(KCLASS_RECORD(LOOK));
}
