/*
 * Keeps command objects that either point at a table row or own a descriptor with their row,
 * program and texts; m_desc gives both kinds one way to reach the row. Leaving the list starts the
 * release of an owned program, which waits until no run or compile frame uses the command.
 * TakeContents moves a descriptor between commands and redirects the calls the body makes to
 * itself.
 */
#include "lang/KCOMMAND.h"

#include <unordered_set>
#include <vector>

#include "lang/ACTION.h"
#include "lang/CPLFRAME.h"
#include "lang/KCompiler.h"
#include "lang/KFRAME.h"
#include "lang/KPARAM.h"
#include "lang/KRegistry.h"
#include "lang/PGM.h"

IMPLEMENT_DYNCREATE(KCOMMAND, KNODE)
IMPLEMENT_KCLASS(KCOMMAND, "kcmd")

struct KCOMMAND::Descriptor {
    // The row's name and help point into the strings below, so the row must be pointed again
    // whenever one of them changes.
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
    // Lowercasing comes before row.name is set, since MakeLower may move the string's buffer.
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

void KCOMMAND::SetHelpIfNone(const char* help) {
    if (!m_own || !help || !*help || !m_own->help.IsEmpty())
        return;
    m_own->help = help;
    m_own->row.help = m_own->help;
}

KCOMMAND::~KCOMMAND() {
    // The parameters go before the descriptor their rows may point into.
    KNODE::DetachChildren(this);
}

CString KCOMMAND::GetName() const { return CString(m_desc && m_desc->name ? m_desc->name : ""); }

KPARAM* KCOMMAND::GetParam(int index) const { return find_param_by_index(const_cast<KCOMMAND*>(this), index); }

void KCOMMAND::Detach() {
    KPTR<KCOMMAND> hold(this);
    // Read before KNODE::Detach, after which the command no longer counts as attached. One that
    // was in no list keeps its program.
    bool listed = IsAttached();
    command_index_forget(this);
    KNODE::Detach();
    if (listed && m_own) {
        m_released = true;
        ReleaseProgramIfIdle();
    }
}

void KCOMMAND::ReleaseProgramIfIdle() {
    // A command put back in a list, or still running, keeps its program; m_released stays set, so
    // a later call can finish the work.
    if (!m_released || !m_own || IsAttached() || command_is_running(this))
        return;
    // The program's actions may hold the last references to this command, so clearing them could
    // otherwise destroy it halfway through.
    KPTR<KCOMMAND> hold(this);
    m_released = false;
    PGM* program = m_own->program;
    program->m_actions = nullptr;
    program->m_commands = nullptr;
}

bool command_is_running(KCOMMAND* command) {
    // The whole chain is searched, not just the current frame: if A called B, A still counts as
    // running.
    for (KNODE* f = kframe_current(); f; f = f->GetPrev())
        if (static_cast<KFRAME*>(f)->m_command.Get() == command)
            return true;
    for (KNODE* c = cplframe_current(); c; c = c->GetPrev())
        if (static_cast<CPLFRAME*>(c)->m_command.Get() == command)
            return true;
    return false;
}

PGM* KCOMMAND::GetProgram() const { return m_own ? m_own->program.Get() : nullptr; }

namespace {

// The calls a body makes to its own command name the command object it was compiled for.
void RetargetCalls(KOBJ* root, KCOMMAND* from, KCOMMAND* to) {
    std::vector<KOBJ*> pending{root};
    // Bodies can refer back to objects already visited; without this set such a cycle would never
    // end.
    std::unordered_set<KOBJ*> seen;
    while (!pending.empty()) {
        KOBJ* object = pending.back();
        pending.pop_back();
        if (!object || !seen.insert(object).second)
            continue;
        if (auto* action = dynamic_cast<ACTION*>(object)) {
            if (action->m_command.Get() == from)
                action->m_command = to;
            for (int i = 0; i < action->m_count; i++)
                if (action->m_values[i].type == KV_OBJ)
                    pending.push_back(action->m_values[i].payload.object);
        }
        if (auto* node = dynamic_cast<KNODE*>(object))
            for (KNODE* child = node->GetFirstChild(); child; child = child->GetNext())
                pending.push_back(child);
    }
}

}  // namespace

void KCOMMAND::TakeContents(KOBJ* source) {
    auto* other = static_cast<KCOMMAND*>(source);
    KPTR<KCOMMAND> holdOther(other);
    m_desc = other->m_desc;
    // Moving the pointer leaves the descriptor where it is, so the m_desc just copied stays valid.
    // Only the row's back pointer needs changing.
    m_own = std::move(other->m_own);
    if (m_own) {
        m_own->row.command = this;
        // Self-calls would otherwise reach the emptied source.
        RetargetCalls(m_own->program->m_actions, other, this);
    }
    m_owner = other->m_owner;
    other->m_owner = nullptr;
    other->m_desc = nullptr;
}

BOOL KCOMMAND::IsEqualData(const KOBJ& other) const {
    // Rows compare by address, so two commands written in K with the same text but their own
    // descriptors are not equal.
    return KNODE::IsEqualData(other) && m_desc == static_cast<const KCOMMAND&>(other).m_desc;
}
