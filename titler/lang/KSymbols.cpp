// Symbols and variables: the sorted symbol lists of the scopes, name resolution for $names,
// positional parameters and the place of a symbol's value.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPARAM.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KUtil.h"
#include "lang/PGM.h"
#include "lang/VAR.h"

namespace {

// The symbols of each list that new_symbol filled, by name in the list's own order, so that
// finding a name and the place of a new one does not walk the list. A symbol leaves its entry
// when it leaves the list. Made once and never freed: static lists are emptied after ordinary
// globals are gone.
// Names kept in the entries (most fit inside the string), compared byte by byte as strcmp does.
using SymbolIndex = std::map<std::string, KSYM*, std::less<>>;

// Indexes are keyed by the address of the list node, so each scope's list has a map of its own.
std::unordered_map<const KNODE*, SymbolIndex>& SymbolIndexes() {
    static auto* indexes = new std::unordered_map<const KNODE*, SymbolIndex>;
    return *indexes;
}

// Looks up without creating. Null means the list has no index yet: find_symbol_in_list then walks
// the list, while symbol_index_forget and symbol_index_note do nothing. The pointer stays good
// when other lists gain an index, until this list's own entry is erased.
SymbolIndex* SymbolIndexOf(const KNODE* list) {
    auto& indexes = SymbolIndexes();
    auto found = indexes.find(list);
    return found == indexes.end() ? nullptr : &found->second;
}

}  // namespace

// Has to run while the symbol is still attached, because the index is found through its parent
// list.
void symbol_index_forget(KSYM* symbol) {
    KNODE* list = symbol->GetParent();
    SymbolIndex* index = list ? SymbolIndexOf(list) : nullptr;
    if (!index)
        return;
    auto entry = index->find(static_cast<LPCSTR>(symbol->m_name));
    if (entry == index->end() || entry->second != symbol) {
        // The entry under the symbol's present name may be absent or belong to another symbol, for
        // instance after a change of name. The search then goes by pointer, so that no entry is
        // left pointing at a symbol that has gone.
        for (entry = index->begin(); entry != index->end() && entry->second != symbol; ++entry) {
        }
    }
    if (entry != index->end())
        index->erase(entry);
    // An emptied index is dropped with its key, so another list later placed at the same address
    // does not meet an old entry.
    if (index->empty())
        SymbolIndexes().erase(list);
}

// Adds to an index that already exists and does not start one; new_symbol fills a missing index
// from the whole list. An entry already held under the name is kept.
void symbol_index_note(KSYM* symbol) {
    KNODE* list = symbol->GetParent();
    if (SymbolIndex* index = list ? SymbolIndexOf(list) : nullptr)
        index->emplace(static_cast<LPCSTR>(symbol->m_name), symbol);
}

KNODE* global_symbol_list() {
    static KNODE list;
    return &list;
}

namespace {
// Without create, a program that has no symbol list yet answers null, so a mere lookup does not
// allocate one.
KNODE* ProgramList(PGM* program, bool create) {
    if (!program)
        return nullptr;
    if (!program->m_symbols && create)
        program->m_symbols = new KNODE;
    return program->m_symbols;
}
// The program from cpl_program() goes first; the current frame's is used when that is null.
PGM* CurrentProgram() {
    PGM* p = cpl_program();
    return p ? p : kframe_program(kframe_current());
}
KCOMMAND* CurrentCommand() {
    KCOMMAND* c = cpl_command();
    return c ? c : kframe_current()->m_command.Get();
}
}  // namespace

// Scope 2 makes the program's list when it is missing, but still answers null when there is no
// current program. A scope other than 1 and 2 is a runtime error.
KNODE* head_symlist(int scope) {
    if (scope == 1)
        return global_symbol_list();
    if (scope == 2)
        return ProgramList(CurrentProgram(), true);
    k_runtime_error("Bad call to head_symlist()!!");
}

// Searches the index when it has entries, else walks the list. The walk relies on the symbols
// standing in strcmp order.
KSYM* find_symbol_in_list(const char* name, KNODE* list) {
    if (!list || !name)
        return nullptr;
    // A miss here is final, with no walk afterwards, so a symbol that joins an indexed list must
    // also be entered in the index.
    if (SymbolIndex* index = SymbolIndexOf(list); index && !index->empty()) {
        auto found = index->find(name);
        return found == index->end() ? nullptr : found->second;
    }
    auto* last = static_cast<KSYM*>(list->GetLastChild());
    if (!last)
        return nullptr;
    // The last name is compared first, which settles names beyond the end without a walk. With $a
    // and $c in the list, $d is refused here, and $b ends the loop below at $c.
    int c = strcmp(name, last->m_name);
    if (c == 0)
        return last;
    if (c > 0)
        return nullptr;
    for (KNODE* n = list->GetFirstChild(); n; n = n->GetNext()) {
        auto* s = static_cast<KSYM*>(n);
        int d = strcmp(name, s->m_name);
        if (d == 0)
            return s;
        if (d < 0)
            return nullptr;
    }
    return nullptr;
}

KSYM* find_symbol_in(const char* name, int scope) { return find_symbol_in_list(name, head_symlist(scope)); }

// Resolves from the inside out: the program's own symbols, the command's parameters, the enclosing
// programs of a queued one, then the globals. An inner name hides an outer one.
KOBJ* find_symbol(const char* name) {
    PGM* program = CurrentProgram();
    KCOMMAND* command = CurrentCommand();
    if (KSYM* s = find_symbol_in_list(name, ProgramList(program, false)))
        return s;
    // Parameters are named without the dollar sign, so $size is looked up as size.
    if (name[0] == '$' && command)
        if (KPARAM* p = find_param(command, name + 1))
            return p;
    // The climb goes on only while the programs passed are queued. The first outer program of
    // another kind is still searched, and then the loop stops.
    if (program && program->m_kind == PGM_QUEUED) {
        for (KFRAME* f = kframe_outer_program(kframe_current()); f; f = kframe_outer_program(f)) {
            PGM* outer = kframe_program(f);
            if (KSYM* s = find_symbol_in_list(name, ProgramList(outer, false)))
                return s;
            if (!outer || outer->m_kind != PGM_QUEUED)
                break;
        }
    }
    return find_symbol_in_list(name, global_symbol_list());
}

// The kind picks the list: 2 and 8 go to the program, 6 to the generated symbols, the rest to the
// globals. List and index are filled together and must stay in step.
KSYM* new_symbol(const char* name, int kind) {
    auto* symbol = new KSYM;
    symbol->m_name = name;
    symbol->m_kind = static_cast<uint8_t>(kind);
    KNODE* list = nullptr;
    PGM* program = CurrentProgram();
    if (kind == 2 || kind == 8) {
        list = ProgramList(program, true);
        if (kind == 2 && program)
            program->m_localCount++;
    } else if (kind == 6) {
        list = generated_symbol_list();
    } else {
        list = global_symbol_list();
    }
    if (!list)
        k_runtime_error("No list!!");
    SymbolIndex& index = SymbolIndexes()[list];
    // An empty index is first filled from the list; otherwise symbols already there would be
    // missed by the duplicate test and the ordering.
    if (index.empty())
        for (KNODE* n = list->GetFirstChild(); n; n = n->GetNext())
            index.emplace(static_cast<LPCSTR>(static_cast<KSYM*>(n)->m_name), static_cast<KSYM*>(n));
    // In name order: before the first symbol whose name comes after it, else last.
    auto after = index.lower_bound(static_cast<LPCSTR>(symbol->m_name));
    if (after != index.end() && after->first == static_cast<LPCSTR>(symbol->m_name))
        k_runtime_error("Duplicate symbol name inserted!!");
    // With $a and $c present, $b finds $c and is attached before it, while $d finds the end and
    // goes last.
    if (after == index.end())
        list->Attach(symbol, 'e');
    else
        after->second->Attach(symbol, 'l');
    index.emplace_hint(after, static_cast<LPCSTR>(symbol->m_name), symbol);
    // A kind 2 symbol gets no VAR of its own, since its value lives in a frame's block of locals,
    // where symbol_value_or_null finds it.
    if (kind != 2)
        symbol->AddFirstChild(new VAR);
    else if (program && symbol->m_name == "$0")
        program->m_argumentCount = symbol;  // receives the count of numbered arguments given
    return symbol;
}

// Makes the missing ones of $1 to $n, from the highest down, and answers the parameter for $n.
// With n = 3 and $1 present it makes $3 and $2 and answers $3. The answer is null without a
// command, or when $n could already be resolved.
KPARAM* make_positional_params(int n) {
    KCOMMAND* command = CurrentCommand();
    if (!command)
        return nullptr;
    KPARAM* made = nullptr;
    for (int i = n; i >= 1; i--) {
        char name[16];
        snprintf(name, sizeof name, "$%d", i);
        if (find_symbol(name))
            continue;
        KPARAM* p = new_kparam(name + 1, nullptr, nullptr);
        // A child that is not a KPARAM gives the same answer as a parameter for which
        // compare_params is above 0; a tie gives -1.
        knode_insert_sorted(p, command, [](KNODE* node, KNODE* child) {
            auto* c = dynamic_cast<KPARAM*>(child);
            if (!c)
                return 1;
            return compare_params(static_cast<KPARAM*>(node), c) > 0 ? 1 : -1;
        });
        if (i == n)
            made = p;
    }
    number_params(command);
    return made;
}

KOBJ* find_symbol_or_arg(const char* name, int kind) {
    if (KOBJ* found = find_symbol(name))
        return found;
    // $12 gives 1 * 10 + 2 = 12 and so creates every missing parameter up to the twelfth. $0 gives
    // 0 and falls through to become an ordinary symbol.
    if (name[0] == '$' && name[1] >= '0' && name[1] <= '9') {
        int n = name[1] - '0';
        if (name[2] >= '0' && name[2] <= '9')
            n = n * 10 + (name[2] - '0');
        if (n != 0)
            return make_positional_params(n);
    }
    // Kind 0 leaves the choice to this function. $0 becomes a local, because new_symbol records it
    // as the program's argument count.
    if (kind == 0)
        kind = strcmp(name, "$0") == 0 ? 2 : command_scope();
    // A local needs a program to hold it; without one new_symbol would stop with its missing list
    // error.
    if (kind == 2 && !CurrentProgram())
        kind = 1;
    return new_symbol(name, kind);
}

VAR* symbol_value(KSYM* symbol) {
    if (VAR* variable = symbol_value_or_null(symbol))
        return variable;
    k_error("Missing local variable %s", static_cast<LPCSTR>(symbol->m_name));
}

VAR* symbol_value_or_null(KSYM* symbol) {
    if (symbol->m_kind != 2)
        return static_cast<VAR*>(symbol->GetFirstChild());
    KNODE* list = symbol->GetParent();
    int index = symbol->m_index;
    KFRAME* current = kframe_current();
    // The block found by an earlier walk is remembered on the current frame, so further locals of
    // the same list are reached by index alone.
    if (current->m_slotList == list && list && index >= 0 && index < current->m_slotCount)
        return &current->m_slotBlock[index];
    // The nearest frame that runs the list's program with a block large enough; remembered
    // only when no nearer frame of that program was passed over for its size.
    bool passed = false;
    for (KNODE* f = current; f; f = f->GetPrev()) {
        auto* frame = static_cast<KFRAME*>(f);
        PGM* program = kframe_program(frame);
        if (!program || program->m_symbols.Get() != list || !frame->m_localVars)
            continue;
        if (index >= 0 && index < frame->m_localCount) {
            // Suppose a nearer frame of the program has 2 locals and an outer one has 6. Index 5
            // comes from the outer block; were that block remembered, index 1 would then be read
            // from it too, not from the nearer frame.
            if (!passed) {
                current->m_slotList = list;
                current->m_slotBlock = frame->m_localVars;
                current->m_slotCount = frame->m_localCount;
            }
            return &frame->m_localVars[index];
        }
        passed = true;
    }
    return nullptr;
}
