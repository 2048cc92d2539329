#include "lang/KPARAM.h"

#include "lang/KCOMMAND.h"

IMPLEMENT_DYNCREATE(KPARAM, KNODE)
IMPLEMENT_KCLASS(KPARAM, "parm")

KPARAM::KPARAM() : KNODE(KCLASS_RECORD(KPARAM)), m_desc(nullptr) {}

KPARAM::KPARAM(const PARAM_DESC* row) : KNODE(KCLASS_RECORD(KPARAM)), m_desc(row) {}

CString KPARAM::GetName() const { return CString(m_desc && m_desc->name ? m_desc->name : ""); }

void KPARAM::TakeContents(KOBJ* source) {
    auto* other = static_cast<KPARAM*>(source);
    m_desc = other->m_desc;
    kval_take(&other->m_value, &m_value);
    kval_take(&other->m_default, &m_default);
    other->m_desc = nullptr;
}

BOOL KPARAM::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const KPARAM&>(other);
    return KNODE::IsEqualData(other) && m_desc == o.m_desc &&
           kval_identical(&m_value, &o.m_value) && kval_identical(&m_default, &o.m_default);
}

KCOMMAND* KPARAM::GetCommand() const { return dynamic_cast<KCOMMAND*>(GetParent()); }
