#include "lang/KCOMMAND.h"

#include "lang/KPARAM.h"

IMPLEMENT_DYNCREATE(KCOMMAND, KNODE)
IMPLEMENT_KCLASS(KCOMMAND, "kcmd")

KCOMMAND::KCOMMAND() : KNODE(KCLASS_RECORD(KCOMMAND)), m_desc(nullptr) {}

KCOMMAND::KCOMMAND(CMD_DESC* row) : KNODE(KCLASS_RECORD(KCOMMAND)), m_desc(row) {}

CString KCOMMAND::GetName() const { return CString(m_desc && m_desc->name ? m_desc->name : ""); }

KPARAM* KCOMMAND::GetParam(int index) const { return dynamic_cast<KPARAM*>(NthChild(index)); }

PGM* KCOMMAND::GetProgram() const { return nullptr; }

void KCOMMAND::TakeContents(KOBJ* source) {
    auto* other = static_cast<KCOMMAND*>(source);
    m_desc = other->m_desc;
    other->m_desc = nullptr;
}

BOOL KCOMMAND::IsEqualData(const KOBJ& other) const {
    return KNODE::IsEqualData(other) && m_desc == static_cast<const KCOMMAND&>(other).m_desc;
}

KCOMMAND* find_command_by_routine(const void*) { return nullptr; }
