#include "lang/KCOMMAND.h"

#include "lang/KCompiler.h"
#include "lang/KPARAM.h"
#include "lang/KRegistry.h"
#include "lang/PGM.h"

IMPLEMENT_DYNCREATE(KCOMMAND, KNODE)
IMPLEMENT_KCLASS(KCOMMAND, "kcmd")

struct KCOMMAND::Descriptor {
    CMD_DESC row;
    KPTR<PGM> program;
    CString name;
    CString help;
};

KCOMMAND::KCOMMAND() : KNODE(KCLASS_RECORD(KCOMMAND)), m_desc(nullptr) {}

KCOMMAND::KCOMMAND(CMD_DESC* row) : KNODE(KCLASS_RECORD(KCOMMAND)), m_desc(row) {}

KCOMMAND::KCOMMAND(const char* name, const char* help, KOBJ* owner)
    : KNODE(KCLASS_RECORD(KCOMMAND)), m_desc(nullptr), m_own(new Descriptor) {
    m_own->name = name ? name : "";
    m_own->name.MakeLower();
    m_own->help = help ? help : "";
    m_own->program = new PGM;
    CMD_DESC& row = m_own->row;
    row = CMD_DESC{};
    row.name = m_own->name;
    row.help = m_own->help;
    row.flags = 0x0005;
    row.definitionScope = 2;
    row.command = this;
    m_desc = &row;
    m_owner = owner;
}

KCOMMAND::~KCOMMAND() {
    // The parameters go before the descriptor their rows may point into.
    KNODE::DetachChildren(this);
}

CString KCOMMAND::GetName() const { return CString(m_desc && m_desc->name ? m_desc->name : ""); }

KPARAM* KCOMMAND::GetParam(int index) const { return find_param_by_index(const_cast<KCOMMAND*>(this), index); }

void KCOMMAND::Detach() {
    command_index_forget(this);
    KNODE::Detach();
}

PGM* KCOMMAND::GetProgram() const { return m_own ? m_own->program.Get() : nullptr; }

void KCOMMAND::TakeContents(KOBJ* source) {
    auto* other = static_cast<KCOMMAND*>(source);
    m_desc = other->m_desc;
    m_own = std::move(other->m_own);
    if (m_own)
        m_own->row.command = this;
    m_owner = other->m_owner;
    other->m_owner = nullptr;
    other->m_desc = nullptr;
}

BOOL KCOMMAND::IsEqualData(const KOBJ& other) const {
    return KNODE::IsEqualData(other) && m_desc == static_cast<const KCOMMAND&>(other).m_desc;
}
