#include "lang/KENUM.h"

#include <cstring>

#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KSysvars.h"
#include "lang/SYSVAR_DESC.h"
#include "lang/VAR.h"

IMPLEMENT_DYNCREATE(KENUM, KOBJ)
IMPLEMENT_KCLASS(KENUM, "enum")

KENUM::KENUM() : KOBJ(KCLASS_RECORD(KENUM)), m_flags2(0), m_sysvar(nullptr) {}

KENUM::KENUM(int count) : KENUM() {
    // A negative count becomes an empty list; cast to size_t it would ask for a huge one.
    if (count < 0)
        count = 0;
    m_rows.resize(static_cast<size_t>(count));
    m_texts.resize(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; i++) {
        m_rows[static_cast<size_t>(i)] = CHOICE_DESC{"", i + 1, "", i + 1 == count ? CHOICE_LAST : 0u};
    }
}

KENUM::~KENUM() = default;

void KENUM::SetRow(int i, const char* name, const char* help, uint32_t flags) {
    if (i < 0 || i >= static_cast<int>(m_rows.size()))
        return;
    size_t k = static_cast<size_t>(i);
    // The strings are stored before the row takes their pointers, because the assignment can give
    // a string a new buffer. Row 2 uses texts 4 and 5.
    m_texts[k * 2] = name ? name : "";
    m_texts[k * 2 + 1] = help ? help : "";
    m_rows[k].name = m_texts[k * 2];
    m_rows[k].help = m_texts[k * 2 + 1];
    m_rows[k].flags = flags | (k + 1 == m_rows.size() ? CHOICE_LAST : 0u);
}

void KENUM::StandFor(KPARAM* parameter) { m_param = parameter; }

void KENUM::StandFor(SYSVAR_DESC* row) { m_sysvar = row; }

const CHOICE_DESC* KENUM::Rows() const {
    if (m_param) {
        // Lists that stand for parameters whose lists stand for others: a loop has no rows.
        static thread_local int depth = 0;
        // The depth is shared by the lists of the thread. Depths 0 to 8 go on, so the tenth nested
        // call answers null and ends the loop.
        if (depth > 8)
            return nullptr;
        depth++;
        const CHOICE_DESC* rows = param_choices(m_param);
        depth--;
        return rows;
    }
    if (m_sysvar)
        return (m_sysvar->flags & SYSVAR_TYPE_MASK) == 3 ? m_sysvar->choices : nullptr;
    return m_rows.empty() ? nullptr : m_rows.data();
}

// The copy's rows point into its own strings, not the source's. The last mark is stripped because
// SetRow adds it back by position, and the values already match since the constructor numbers
// them.
KOBJ* KENUM::Dup() const {
    auto* copy = new KENUM(static_cast<int>(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); i++)
        copy->SetRow(static_cast<int>(i), m_texts[i * 2], m_texts[i * 2 + 1],
                     m_rows[i].flags & ~CHOICE_LAST);
    copy->m_param = m_param;
    copy->m_sysvar = m_sysvar;
    copy->m_flags2 = m_flags2;
    return copy;
}

void KENUM::TakeContents(KOBJ* source) {
    auto* o = static_cast<KENUM*>(source);
    m_rows.swap(o->m_rows);
    m_texts.swap(o->m_texts);
    // The rows point into the texts, which moved with their buffers.
    m_param = o->m_param;
    m_sysvar = o->m_sysvar;
    m_flags2 = o->m_flags2;
}

BOOL KENUM::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const KENUM&>(other);
    if (m_param != o.m_param || m_sysvar != o.m_sysvar || m_rows.size() != o.m_rows.size())
        return FALSE;
    // Equal row counts make both text arrays the same length, so one index serves both.
    for (size_t i = 0; i < m_texts.size(); i++)
        if (m_texts[i] != o.m_texts[i])
            return FALSE;
    return TRUE;
}

KENUM* find_choice_list(const char* text, const void* routine, int index) {
    CString name = text ? text : "";
    if (!name.IsEmpty() && name[0] == '$') {
        KOBJ* found = find_symbol(name);
        VAR* variable = nullptr;
        if (auto* symbol = dynamic_cast<KSYM*>(found))
            variable = symbol_value(symbol);
        if (!variable)
            k_param_error(routine, index, "choice list not found");
        KVAL value;
        // Evaluation replaces this copy, not the variable's own value.
        kval_copy(&variable->m_value, &value);
        k_evaluate_value(&value);
        auto* list = value.type == KV_OBJ ? dynamic_cast<KENUM*>(value.payload.object) : nullptr;
        if (!list)
            k_param_error(routine, index, "not a choice list");
        return list;
    }
    if (!name.IsEmpty() && name[0] == '@') {
        SYSVAR_DESC* row = find_sysvar_entry(name);
        if (!row)
            k_param_error(routine, index, "@variable not found");
        if ((row->flags & SYSVAR_TYPE_MASK) != 3 || !row->choices)
            k_param_error(routine, index, "@variable inappropriate");
        auto* list = new KENUM;
        list->StandFor(row);
        return list;
    }
    KCOMMAND* command = cpl_command();
    CString paramName = name;
    // "WIPE/speed" has its slash at 4, giving command "WIPE" and parameter "speed". Without a
    // slash the command being defined is searched.
    int slash = name.Find('/');
    if (slash >= 0) {
        CString commandName = name.Left(slash > 99 ? 99 : slash);
        command = find_command(commandName);
        paramName = name.Mid(slash + 1);
    }
    if (!command)
        k_param_error(routine, index, "choice command not found");
    KPARAM* p = find_param(command, paramName);
    if (!p)
        k_param_error(routine, index, "choice param not found");
    auto* list = new KENUM;
    list->StandFor(p);
    return list;
}
