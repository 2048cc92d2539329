// Declarations of the language: commands written in K with their parameters and choice lists,
// variable declarations, forgetting commands and variables, and loading a command on demand.
#include <cstring>

#include "lang/ACTION.h"
#include "lang/CPLFRAME.h"
#include "lang/KBinding.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KENUM.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KLexer.h"
#include "lang/KPARAM.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KValues.h"
#include "lang/PGM.h"
#include "lang/SYSVAR_DESC.h"
#include "lang/VAR.h"

namespace {

// The empty test comes first, so name[0] is read only when it exists. The casts keep characters
// above 127 from reaching the class tests as negative numbers where char is signed.
bool IsValidName(const CString& name) {
    if (name.IsEmpty() || !is_name_start(static_cast<unsigned char>(name[0])))
        return false;
    for (int i = 1; i < name.GetLength(); i++)
        if (!is_name_char(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Walks from the innermost frame outwards and stops before the base frame, so an enclosing
// definition is found even under frames of other kinds.
bool DefinitionOpen() {
    for (KNODE* n = cplframe_current(); n && n != cplframe_base(); n = n->GetPrev())
        if (static_cast<CPLFRAME*>(n)->m_kind == CPL_DEFINITION)
            return true;
    return false;
}

const void* DefineRoutine() { return reinterpret_cast<const void*>(&define_command); }

}  // namespace

// Null is accepted, so define_command can pass on the result of a lookup unchecked. The loops in
// ClearCommandList and DeleteCommands end only because a detached command is no longer found in
// its list.
void kcommand_drop(KCOMMAND* command) {
    if (!command)
        return;
    // Leaving its list lets go of its program once nothing runs it.
    command->Detach();
}

// Opens a new definition, changes the open one when the name is empty, or, while a K file is
// scanned, just moves the frame's state on. A new command gets its own CPL_DEFINITION frame, which
// carries the command and its program. Scanning makes no command: the state goes from
// CPL_SCAN_ONLY to CPL_IN_DEFINITION or CPL_SKIPPING, and at the next definition to CPL_FINISHED.
void define_command(const char* nameText, const char* help, int global, int hidden, int flag,
                    KOBJ* owner) {
    CString name = nameText ? nameText : "";
    CPLFRAME* f = cplframe_current();
    int scope = global ? 1 : command_scope();
    switch (f->m_state) {
    case CPL_SKIPPING:
        // Skipping another command's definition: this one would stand inside it.
        f->m_state = CPL_FINISHED;
        // The case has no break: the code relies on k_command_error not returning, so the state
        // has to be changed before the call.
        k_command_error(DefineRoutine(), "illegal nested command");
    case CPL_IN_DEFINITION:
        // A further definition ends the wanted one. declare_param returns early in this state, so
        // parameters that follow aren't added to the command.
        f->m_state = CPL_FINISHED;
        return;
    case CPL_FINISHED:
        return;
    default:
        break;
    }
    // An empty name passes even inside an open definition, because it addresses that definition
    // and doesn't start another.
    if (f->m_state != CPL_SCAN_ONLY && !name.IsEmpty() && DefinitionOpen()) {
        f->m_state = CPL_FINISHED;
        k_command_error(DefineRoutine(), "illegal nested command");
    }
    if (!name.IsEmpty()) {
        if (!IsValidName(name))
            k_command_error(DefineRoutine(), "Function name required");
        if (find_command_entry(name, 0))
            k_command_error(DefineRoutine(), "Reserved command name");
    }
    if (f->m_state == CPL_SCAN_ONLY) {
        // Scanning a K file for the command named like it: other definitions are skipped.
        KCOMMAND* running = cpl_command();
        // Case is ignored: with Fade running, a definition of FADE is entered, while one of Wipe
        // is skipped with m_skipCount at 1. Without a running command the definition is entered
        // whatever its name.
        if (running && name.CompareNoCase(running->GetName()) != 0) {
            f->m_state = CPL_SKIPPING;
            f->m_skipCount = 1;
        } else {
            f->m_state = CPL_IN_DEFINITION;
        }
        return;
    }
    if (name.IsEmpty()) {
        // Changes the command being defined.
        KCOMMAND* command = cpl_command();
        CMD_DESC* row = command ? command->GetDesc() : nullptr;
        if (!row || row->list == 5)
            return;
        if (hidden)
            row->flags |= CMD_HIDDEN;
        if (flag == 0)
            row->flags |= CMD_DEFINED_FLAG;
        command->SetHelpIfNone(help);
        return;
    }
    int position = k_error_position();
    // A command of the same name in the same scope leaves its list before the new one joins, so
    // defining it again replaces it.
    kcommand_drop(find_command_in(name, scope, 0));
    auto* command = new KCOMMAND(name, help, owner);
    KPTR<KCOMMAND> hold(command);
    if (hidden)
        command->GetDesc()->flags |= CMD_HIDDEN;
    if (flag == 0)
        command->GetDesc()->flags |= CMD_DEFINED_FLAG;
    command->GetDesc()->definitionScope = static_cast<uint8_t>(scope);
    add_command(command, scope);
    CPLFRAME* outer = f;
    CPLFRAME* body = cplframe_push(CPL_DEFINITION);
    body->m_command = command;
    body->m_program = command->GetProgram();
    body->m_openPosition = position;
    command->GetProgram()->m_name = name;
    if (outer->m_program)
        command->GetProgram()->m_path = outer->m_program->m_path;
}

namespace {

// Compares the whole value, not single bits: 0x80000 answers true, 0x80001 false. Together the
// three make the mask 0x380000 that declare_param tests.
bool IsTextKind(int type) { return type == 0x80000 || type == 0x100000 || type == 0x200000; }

// The name, with its @, when the default action is a lone reference to a system variable; empty
// otherwise.
CString LoneSysvar(ACTION* action) {
    if (!action || action->GetKind() != ACTION_EXPRESSION || action->GetCount() != 1)
        return CString();
    const KVAL& v = action->GetValues()[0];
    if (v.type == KV_SYSVAR) {
        SYSVAR_DESC* row = sysvar_from_ref(static_cast<uint32_t>(v.payload.word));
        return row ? sysvar_name_text(row) : CString();
    }
    if (v.type == KV_STRING && v.StringChars() && v.StringChars()[0] == '@')
        return v.StringChars();
    return CString();
}

}  // namespace

// Adds a parameter to the command being defined: the type and choices are settled in the flags,
// then the default is stored as a system variable's name or as a value, and the parameters are
// numbered. The name loses its $, so $Speed is looked up and stored as Speed.
void declare_param(const char* nameText, ACTION* defaultAction, const char* declaration,
                   const char* choiceList, int type, int classTag, int kindBits, int list,
                   int notSaved, KOBJ* first, KOBJ* second, const char* text) {
    const void* routine = reinterpret_cast<const void*>(&declare_param);
    CString name = nameText ? nameText : "";
    if (name.IsEmpty() || name[0] != '$')
        k_command_error(routine, "Parameter name must have $");
    name = name.Mid(1);
    CPLFRAME* f = cplframe_current();
    KCOMMAND* command = cpl_command();
    // A parameter met while still scanning starts the definition by itself, without a
    // define_command before it.
    if (f->m_state == CPL_SCAN_ONLY)
        f->m_state = CPL_IN_DEFINITION;
    if (f->m_state == CPL_SKIPPING || f->m_state == CPL_FINISHED || !command)
        return;
    if (find_param(command, name))
        k_command_error(routine, "Duplicate parameter name");
    // The choice list is looked up before the parameter joins its command, so that a
    // parameter never stands for its own choices.
    KPTR<KENUM> choices;
    if (choiceList && *choiceList)
        choices = find_choice_list(choiceList, routine, 3);
    KPARAM* p = new_kparam(name, nullptr, declaration && *declaration ? declaration : nullptr);
    command->AddLastChild(p);
    // Numbered at once: a default that fails below leaves the parameter with its own index.
    number_params(command);
    PARAM_DESC* row = p->GetOwnDesc();
    uint32_t flags = row->flags;
    if (notSaved)
        flags |= PARAM_NOT_SAVED;
    // Types 1 and 2 replace the type bits the row came with, -1 leaves them alone, and other
    // values are added to them.
    if (type == 2)
        flags = (flags & ~PARAM_TYPE_MASK) | 2;
    else if (type == 1)
        flags = (flags & ~PARAM_TYPE_MASK) | 1;
    else if (type != -1)
        flags |= static_cast<uint32_t>(type);
    if (classTag != -1) {
        row->classTag = static_cast<uint32_t>(classTag);
        // A class tag needs one of the three bits of 0x380000. With type 0x100000 one is there
        // already; with type -1 and none in the row, 0x80000 is filled in.
        if (!(flags & 0x380000))
            flags |= 0x80000;
    }
    if (list)
        flags |= PARAM_LIST;
    flags |= static_cast<uint32_t>(kindBits) & 0x0E000000;
    if (choices) {
        p->m_choiceList = choices.Get();
        // A choice list wins over the type asked for: a type 1 or 2 set above becomes 3.
        flags = (flags & ~PARAM_TYPE_MASK) | 3;
    }
    row->flags = flags;
    KVAL value;
    CString named = LoneSysvar(defaultAction);
    if (!named.IsEmpty()) {
        row->flags = (row->flags | PARAM_NAMED_DEFAULT) & ~PARAM_CURRENT_DEFAULT;
        // The variable isn't evaluated here: its name without the @ is stored for the parameter
        // and its row, and the value stays cleared.
        p->m_ownDefaultName = named.Mid(1);
        row->defaultValue = static_cast<LPCSTR>(p->m_ownDefaultName);
        kval_clear(&p->m_value);
    } else {
        if (defaultAction) {
            kval_set_object(defaultAction, &value);
            k_evaluate_value(&value);
        }
        if (flags & PARAM_SWITCH) {
            kval_set_int(value.type == KV_UNDEF ? 0 : kval_int(&value), &value);
        } else if ((flags & PARAM_TYPE_MASK) == 3) {
            // A missing or empty default becomes -1. A string that matches one choice becomes that
            // choice's value; an unknown or ambiguous one stays a string, and a number is kept as
            // given.
            if (value.type == KV_UNDEF || (value.type == KV_STRING && !*kval_chars(&value))) {
                kval_set_int(-1, &value);
            } else if (value.type == KV_STRING) {
                const CHOICE_DESC* found = kwtab_find(param_choices(p), kval_chars(&value));
                if (found && found != K_AMBIGUOUS_CHOICE)
                    kval_set_int(found->value, &value);
            }
        } else if (value.type == KV_UNDEF && !defaultAction) {
            // Only a missing default becomes the empty string; one that evaluated to undefined
            // stays undefined.
            kval_set_string("", &value);
        } else if (value.type != KV_UNDEF && (IsTextKind(type) || classTag != -1)) {
            kval_convert(&value, KV_STRING);
        }
        kval_take(&value, &p->m_value);
        // The index is zeroed along with the taken value; number_params at the end gives the
        // parameter its number back.
        p->m_value.paramIndex = 0;
    }
    p->m_value.flags |= KVF_DEFAULT;
    if (first || second || (text && *text))
        p->SetExtension(first, second, text);
    number_params(command);
}

// Reads count strings and puts the list they make into a variable or parameter that must already
// exist. With help, choices and help texts alternate, so 6 strings make 3 choices and 5 are
// refused.
void declare_choice_list(const char* nameText, int count, int flag, int withHelp) {
    const void* routine = reinterpret_cast<const void*>(&declare_choice_list);
    CString name = nameText ? nameText : "";
    if (name.IsEmpty() || name[0] != '$')
        k_command_error(routine, "Must start with '$'");
    if (count == 0)
        k_command_error(routine, "No choice strings");
    if (withHelp && (count % 2))
        k_command_error(routine, "Must be even number of strings when help specified");
    int choices = withHelp ? count / 2 : count;
    KOBJ* found = find_symbol_or_arg(name, command_scope() == 2 ? 2 : 0);
    VAR* variable = nullptr;
    if (auto* symbol = dynamic_cast<KSYM*>(found))
        variable = symbol_value(symbol);
    else if (auto* p = dynamic_cast<KPARAM*>(found))
        variable = k_var_of(p);
    if (!variable)
        k_command_error(routine, "Variable required");
    auto* list = new KENUM(choices);
    KPTR<KENUM> hold(list);
    if (flag)
        list->m_flags2 = 0x800;
    list_restart();
    for (int i = 0; i < choices; i++) {
        CString choice = list_next_string();
        CString help = withHelp ? list_next_string() : CString();
        list->SetRow(i, choice, help, flag ? CHOICE_DECLARED : 0u);
    }
    kval_set_object(list, &variable->m_value);
}

// Makes symbols for the listed names while compiling. A scope of -1 takes the command's
// definitionScope, or 2 without a command. With count 0 only that stored scope changes: after
// compile_declare(0, 1, 0), a call with scope -1 and two new $ names makes both in scope 1.
void compile_declare(int kind, int scope, int count) {
    (void)kind;
    KCOMMAND* command = cpl_command();
    if (scope == -1)
        scope = command && command->GetDesc() ? command->GetDesc()->definitionScope : 2;
    if (count == 0) {
        if (command && command->GetDesc())
            command->GetDesc()->definitionScope = static_cast<uint8_t>(scope);
        return;
    }
    if (cplframe_current()->m_state != CPL_COMPILING)
        return;
    list_restart();
    for (int i = 0; i < count; i++) {
        CString name = list_next_string();
        if (name.IsEmpty() || (name[0] != '$' && name[0] != '@'))
            k_param_error(nullptr, 0, "Variable required");
        if (name[0] == '@')
            continue;
        // A symbol already in that scope is kept, so declaring a name twice doesn't make a second
        // one.
        if (!find_symbol_in(name, scope))
            new_symbol(name, scope);
    }
}

void compile_declare_global(int count) { compile_declare(0, 1, count); }

void compile_declare_local(int count) { compile_declare(0, 2, count); }

void compile_pass_action() {
    if (PGM* program = cpl_program())
        program->m_passAction = 1;
}

void clear_param_values(KNODE* list) {
    if (!list)
        return;
    for (KNODE* c = list->GetFirstChild(); c; c = c->GetNext()) {
        auto* command = dynamic_cast<KCOMMAND*>(c);
        if (!command)
            continue;
        for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext())
            if (auto* p = dynamic_cast<KPARAM*>(n)) {
                // Clearing the value would lose its paramIndex too, so the index is saved and put
                // back; the parameter keeps its number.
                BYTE index = p->m_value.paramIndex;
                kval_clear(&p->m_value);
                kval_clear(&p->m_default);
                p->m_value.paramIndex = index;
            }
    }
}

namespace {

void ClearCommandList(KNODE* list) {
    if (!list)
        return;
    // Takes the first child afresh each time, since dropping it removes it from the list. The loop
    // ends at the first node that isn't a command, and DetachChildren then removes what remains.
    while (auto* c = dynamic_cast<KCOMMAND*>(list->GetFirstChild()))
        kcommand_drop(c);
    KNODE::DetachChildren(list);
}

void DeleteCommands(KNODE* list, const CString& name) {
    if (!list)
        return;
    while (KCOMMAND* c = find_command_in_list(list, name, 0))
        kcommand_drop(c);
}

}  // namespace

// Clears whole groups by the switches first, then takes the names one by one. The first character
// tells them apart: @ for a system variable, $ for a variable, otherwise a command. An error stops
// at the bad name, and what came before it stays forgotten.
void cmd_forget(int count, int commands, int variables, int values, int sysvars, int all) {
    const void* routine = reinterpret_cast<const void*>(&cmd_forget);
    if (all)
        commands = variables = values = sysvars = 1;
    if (commands) {
        ClearCommandList(head_cmdlist(1));
        ClearCommandList(head_cmdlist(4));
    }
    if (variables)
        KNODE::DetachChildren(global_symbol_list());
    if (values) {
        clear_param_values(head_cmdlist(1));
        clear_param_values(head_cmdlist(4));
        // Commands hung on the table rows lose their parameter values as well, but keep m_default,
        // which clear_param_values also empties. Each table ends at a row without a name.
        for (int t = 0; t < K_TABLE_COUNT; t++)
            for (CMD_DESC* row = command_table(t); row->name; row++)
                if (row->command)
                    for (KNODE* n = row->command->GetFirstChild(); n; n = n->GetNext())
                        if (auto* p = dynamic_cast<KPARAM*>(n)) {
                            BYTE index = p->m_value.paramIndex;
                            kval_clear(&p->m_value);
                            p->m_value.paramIndex = index;
                        }
    }
    if (sysvars)
        for (int i = 0; i < sysvar_table_size; i++)
            sysvar_release_row(&sysvar_table_rows[i]);
    list_restart();
    for (int i = 0; i < count; i++) {
        CString name = list_next_string();
        if (name.IsEmpty())
            k_command_error(routine, "Command or variable required");
        if (name[0] == '@') {
            SYSVAR_DESC* row = find_named_value(static_cast<LPCSTR>(name) + 1, 0);
            if (!row)
                k_command_error(routine, "Command or variable required");
            sysvar_release_row(row);
        } else if (name[0] == '$') {
            while (KSYM* s = find_symbol_in(name, 1))
                s->Detach();
            if (PGM* program = kframe_program(kframe_current()))
                if (program->m_symbols)
                    while (KSYM* s = find_symbol_in_list(name, program->m_symbols))
                        s->Detach();
        } else if (IsValidName(name)) {
            if (find_command_entry(name, 0)) {
                CString message;
                format_string_id(message, 2384, static_cast<LPCSTR>(name));
                // The finished message goes through %s, so a percent sign in it isn't taken for a
                // format.
                k_command_error(routine, "%s", static_cast<LPCSTR>(message));
            }
            DeleteCommands(head_cmdlist(1), name);
            DeleteCommands(head_cmdlist(4), name);
            DeleteCommands(head_cmdlist(7), name);
            if (cpl_program() || kframe_program(kframe_current()))
                DeleteCommands(head_cmdlist(2), name);
        } else {
            k_command_error(routine, "Command or variable required");
        }
    }
}

// Returns the command if list 4 already has it, otherwise compiles the macro file found for the
// name. Null means that there is no such file; a failed compilation leaves as an exception.
KCOMMAND* autoload_command(const char* name) {
    if (KCOMMAND* c = find_command_in_list(head_cmdlist(4), name, 0))
        return c;
    CString path = find_macro_file(name, FALSE, nullptr, FALSE);
    if (path.IsEmpty())
        return nullptr;
    KCOMMAND* command = push_kfile_command(name, path);
    KFRAME* frame = kframe_current();
    try {
        compile_program(TRUE);
    } catch (...) {
        // Without this pop a failed compilation would leave its frame on the stack, and later code
        // would take it for the current one.
        kframe_pop();
        throw;
    }
    frame->m_kind = KFK_MACRO;
    // The caller takes the command from the thread's list of new objects. It goes there once the
    // frame is popped: a holder taking it from the list meanwhile would be its only one.
    KPTR<KCOMMAND> hold(command);
    kframe_pop();
    KOBJ::AddToReferenceList(command);
    return command;
}
