/*
 * Symbol nodes whose names are also held in an index of their list, so a change of name or of list
 * must be matched by symbol_index_forget before it and symbol_index_note after it.
 */
#include "lang/KSYM.h"

IMPLEMENT_DYNCREATE(KSYM, KNODE)
IMPLEMENT_KCLASS(KSYM, "sym")

KSYM::KSYM() : KNODE(KCLASS_RECORD(KSYM)), m_index(0), m_kind(0) {}

void KSYM::TakeContents(KOBJ* source) {
    auto* other = static_cast<KSYM*>(source);
    // Both names change: each symbol is noted in its list's index under its new one.
    symbol_index_forget(this);
    symbol_index_forget(other);
    m_index = other->m_index;
    m_kind = other->m_kind;
    m_name = other->m_name;
    other->m_index = 0;
    other->m_kind = 0;
    other->m_name.Empty();
    symbol_index_note(this);
    symbol_index_note(other);
}

void KSYM::Detach() {
    // Must come before KNODE::Detach, while the symbol still belongs to the list whose index holds
    // it.
    symbol_index_forget(this);
    KNODE::Detach();
}

BOOL KSYM::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const KSYM&>(other);
    return KNODE::IsEqualData(other) && m_index == o.m_index && m_kind == o.m_kind &&
           m_name == o.m_name;
}

KNODE* generated_symbol_list() {
    static KNODE list;
    return &list;
}
