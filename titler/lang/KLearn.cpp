/*
 * Turns variables, and the objects they hold, into lines of K text and hands them to the recorder.
 * cmd_learn guards the run, learn_variables picks the symbols and system variables, and
 * learn_variable writes one value, going on to learn_value when that is an object. learn_value
 * first writes the objects that an object was made from, then its own line, then its children in
 * braces. A run shares the list of written objects, their KOBJ_LISTED flags and the marks on
 * global symbols, which ClearState resets before and after it.
 */
#include "lang/KLearn.h"

#include <vector>

#include "lang/ACTION.h"
#include "lang/KClass.h"
#include "lang/KCompiler.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPARAM.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/SYSVAR_DESC.h"
#include "lang/VAR.h"
#include "render/KGEN_DOC.h"
#include "scene/ROOT.h"

namespace {

const char kIndent = '\x03';
const char kSoftSpace = '\x04';

// The objects written in this run, each with the listed mark; and the name of the variable whose
// value is being written.
std::vector<KPTR<KOBJ>> g_listed;
CString g_topName;
int g_lines = 0;

const void* LearnRoutine() { return reinterpret_cast<const void*>(&cmd_learn); }

void Line(CString text) {
    // Wrapping comes first, while the marks are still in the text; str_unmark_breaks deals with
    // them afterwards.
    str_wrap(text, 72);
    str_unmark_breaks(text);
    RecordCommandText(text, 0, 1);
    g_lines++;
}

CString Indent(int depth) { return CString(kIndent, depth < 8 ? depth : 1); }

// Borrows m_index of a kind 1 symbol as a mark that the text uses it; the declare step gathers the
// marked ones.
void MarkGlobal(KSYM* symbol) {
    if (symbol && symbol->m_kind == 1)
        symbol->m_index = 1;
}

void ClearState() {
    // The flags must come off while g_listed still names the objects. One left flagged would be
    // passed over by the next run as already written.
    for (KPTR<KOBJ>& object : g_listed)
        object->ClearFlags(KOBJ_LISTED);
    g_listed.clear();
    KNODE::DetachChildren(generated_symbol_list());
    for (KNODE* n = global_symbol_list()->GetFirstChild(); n; n = n->GetNext())
        if (auto* symbol = dynamic_cast<KSYM*>(n))
            symbol->m_index = 0;
    g_topName.Empty();
}

void CollapseMacroSelection() {
    if (KEDIT_DOC* doc = get_macro_doc(2))
        doc->CollapseSelection();
}

}  // namespace

// An equal shareable object written already stands for the object.
KOBJ* learn_dedupe(KOBJ* object) {
    // Null, an object already written and one that cannot be shared each stand for themselves.
    if (!object || (object->GetFlags() & KOBJ_LISTED) || !object->IsShareable(nullptr))
        return object;
    for (KPTR<KOBJ>& listed : g_listed)
        if (KOBJ::IsOfClass(listed, object) && listed->IsEqual(object))
            return listed;
    return object;
}

// A parameter whose default names a system variable that cannot be set, given its default: the
// text leaves it out, so the object needs no line of its own.
static bool LeftOutAsDefault(KPARAM* parameter, const KVAL* value) {
    if (!(param_flags(parameter) & PARAM_NAMED_DEFAULT))
        return false;
    const PARAM_DESC* row = parameter->GetDesc();
    const char* name = row && row->defaultValue ? static_cast<const char*>(row->defaultValue) : "";
    SYSVAR_DESC* sysvar = find_sysvar_entry(CString("@") + name);
    if (!sysvar || sysvar->setter)
        return false;
    KVAL standard;
    kparam_default_value(parameter, &standard);
    return kval_equal(value, &standard) != 0;
}

// The name comes from the caller if given, else from the owning variable, else it is generated
// when something besides the tree and the title document refers to the object. Otherwise the line
// has no name.
void learn_object_line(KOBJ* object, ACTION* action, int depth, const CString* given) {
    CString name = given ? *given : CString();
    if (!given) {
        if (VAR* variable = kobj_owner_var(object)) {
            name = var_name_text(variable);
            MarkGlobal(dynamic_cast<KSYM*>(variable->GetParent()));
        } else {
            // A node with a parent and a count of 4 leaves 4 - 1 - 2 = 1, so it needs a name
            // unless the title document accounts for that one. With a count of 3 nothing is left
            // and it stays unnamed.
            int others = object->GetCount() - 1;  // the listed list's own reference
            if (auto* node = dynamic_cast<KNODE*>(object))
                if (node->GetParent())
                    others -= 2;
            // What the title document holds for itself refers to nothing in the text.
            if (KGEN_DOC* doc = GetCurrentKgenDoc()) {
                if (static_cast<KOBJ*>(doc->PeekRoot()) == object)
                    others--;
                if (static_cast<KOBJ*>(doc->GetCurrentObject()) == object)
                    others--;
                if (static_cast<KOBJ*>(doc->GetFocusObject()) == object)
                    others--;
            }
            if (others > 0) {
                KCLASS_REC* record = object->GetClassRecord();
                CString generated;
                // The counter goes up before use, so a class's first name in a run ends in 1;
                // names already taken are stepped over.
                do
                    generated.Format("$%s%d", static_cast<LPCSTR>(object->GetClassName()), ++record->nameCounter);
                while (find_symbol(generated));
                KSYM* symbol = new_symbol(generated, 6);
                VAR* variable = symbol_value(symbol);
                kval_set_object(object, &variable->m_value);
                // With the variable as its owner, the object can be referred to by the generated
                // name from here on.
                object->SetOwner(reinterpret_cast<uintptr_t>(variable));
                name = generated;
            }
        }
    }
    // Tested only after the naming, so an object without a creating action still gets its name and
    // global mark, though no line.
    if (!action)
        return;
    CString text = action_text(action, PA_KEEP_MARKS);
    if (text.IsEmpty())
        return;
    CString line = Indent(depth);
    if (!name.IsEmpty()) {
        CString head;
        head.Format("%-8s = ", static_cast<LPCSTR>(name));
        line += head;
    }
    Line(line + text);
}

// A negative depth means the value of a variable: the object is written under g_topName at depth
// 0, even if listed before. At other depths a listed object is skipped.
void learn_value(KOBJ* object, int depth) {
    bool top = depth < 0;
    CString topName;
    if (top) {
        depth = 0;
        topName = g_topName;
        g_topName.Empty();
    }
    if (!object || ((object->GetFlags() & KOBJ_LISTED) && !top))
        return;
    // Flagged before the recursion below, so objects that refer to each other in a ring do not
    // recurse forever. The list also holds a reference, which keeps the object alive until
    // ClearState and is the one learn_object_line subtracts.
    if (!(object->GetFlags() & KOBJ_LISTED)) {
        object->SetFlags(KOBJ_LISTED);
        g_listed.emplace_back(object);
    }
    KPTR<ACTION> action(kobj_creating_action(object));
    if (action) {
        KCOMMAND* command = action->GetCommand();
        for (int i = 0; i < action->GetCount(); i++) {
            KVAL* value = &action->GetValues()[i];
            // Plain values and actions are part of the command's own text; only other objects need
            // a line beforehand.
            if (value->type != KV_OBJ || !value->payload.object ||
                dynamic_cast<ACTION*>(value->payload.object))
                continue;
            KPARAM* parameter = command ? command->GetParam(value->paramIndex) : nullptr;
            if (parameter && (param_flags(parameter) & PARAM_NO_LEARN))
                continue;
            if (parameter && LeftOutAsDefault(parameter, value))
                continue;
            KOBJ* used = learn_dedupe(value->payload.object);
            if (used != value->payload.object) {
                // Index and position are put back after the swap, so the value stays bound to the
                // same parameter.
                int index = value->paramIndex;
                int position = value->position;
                kval_set_object(used, value);
                value->paramIndex = static_cast<BYTE>(index);
                value->position = position;
            }
            // Written before the object's own line, so that the text makes an object before a
            // command uses it.
            learn_value(used, depth);
        }
    }
    learn_object_line(object, action, depth, top ? &topName : nullptr);
    auto* node = dynamic_cast<KNODE*>(object);
    if (!node || !node->GetFirstChild())
        return;
    Line(Indent(depth) + "{");
    // A child written earlier, say as another object's argument, is attached by name instead of
    // being made a second time.
    for (KNODE* child = node->GetFirstChild(); child; child = child->GetNext()) {
        if (child->GetFlags() & KOBJ_LISTED)
            Line(Indent(depth + 1) + "attach " + kobj_var_name(child, FALSE));
        else
            learn_value(child, depth + 1);
    }
    Line(Indent(depth) + "}");
}

void learn_variable(const CString& name, const KVAL* value) {
    CString line;
    line.Format("%-8s = ", static_cast<LPCSTR>(name));
    switch (value->type) {
    case KV_UNDEF:
        Line(line + "@noval");
        return;
    case KV_STRING: {
        CString quoted;
        str_quote(quoted, kval_chars(value));
        Line(line + quoted);
        return;
    }
    case KV_OBJ:
        // g_topName carries the name to learn_value, which takes it because of the depth of -1. A
        // null object writes nothing.
        g_topName = name;
        learn_value(value->payload.object, -1);
        g_topName.Empty();
        return;
    case KV_INT:
    case KV_DOUBLE:
        Line(line + kval_text(value));
        return;
    default:
        Line(line + "???");
        return;
    }
}

static void LearnVar(VAR* variable) {
    if (!variable)
        return;
    learn_variable(var_name_text(variable), &variable->m_value);
    // Child variables follow their parent, to any depth; a child that is not a VAR is passed over
    // by the null test.
    for (KNODE* n = variable->GetFirstChild(); n; n = n->GetNext())
        LearnVar(dynamic_cast<VAR*>(n));
}

static void LearnSymbol(KSYM* symbol) {
    MarkGlobal(symbol);
    LearnVar(symbol_value(symbol));
}

// An index of 0xFFFF stands for the whole range: with lowest 1 and highest 3, three lines are
// written. The row itself carries the index to sysvar_get and sysvar_name_text, so it is changed
// for each line and put back at the end.
void learn_sysvar(SYSVAR_DESC* row) {
    int saved = row->currentIndex;
    bool all = saved == 0xFFFF;
    int low = all ? row->lowestIndex : saved;
    int high = all ? row->highestIndex : saved;
    for (int index = low; index <= high; index++) {
        row->currentIndex = static_cast<uint16_t>(index);
        KVAL value;
        sysvar_get(row, &value);
        learn_variable(sysvar_name_text(row), &value);
    }
    row->currentIndex = static_cast<uint16_t>(saved);
}

void learn_variables(int count, int vars, const char* string, int declare) {
    // Generated names start from 1 again in each run.
    for (KCLASS_REC* record = kclass_list(); record; record = record->next)
        record->nameCounter = 0;
    ClearState();
    list_restart();
    g_lines = 0;
    // cmd_learn takes this flag off again, on return and on an exception alike.
    kframe_current()->m_flags |= KF_LEARN;
    if (vars)
        for (KNODE* n = global_symbol_list()->GetFirstChild(); n; n = n->GetNext())
            if (auto* symbol = dynamic_cast<KSYM*>(n))
                LearnSymbol(symbol);
    for (int i = 0; i < count; i++) {
        CString name = list_next_string();
        if (name.IsEmpty() || (name[0] != '$' && name[0] != '@'))
            k_param_error(LearnRoutine(), 0, "Must be a variable");
        if (name[0] == '$') {
            KOBJ* found = find_symbol(name);
            if (!found)
                k_param_error(LearnRoutine(), 0, "Undefined symbol %s", static_cast<LPCSTR>(name));
            if (auto* symbol = dynamic_cast<KSYM*>(found)) {
                LearnSymbol(symbol);
            } else if (auto* node = dynamic_cast<KNODE*>(found)) {
                // A name can also stand for a node that is no symbol, such as a parameter; its
                // child variables are then written.
                for (KNODE* child = node->GetFirstChild(); child; child = child->GetNext())
                    LearnVar(dynamic_cast<VAR*>(child));
            }
        } else {
            SYSVAR_DESC* row = find_sysvar_entry(name);
            if (!row)
                k_param_error(LearnRoutine(), 0, "Undefined system variable %s", static_cast<LPCSTR>(name));
            // An indexed variable named without a subscript is written at every index.
            if ((row->flags & SYSVAR_INDEXED) && name.Find('[') < 0)
                row->currentIndex = 0xFFFF;
            learn_sysvar(row);
        }
    }
    if (string && *string)
        Line(string);
    // Must come last, as the marks it collects are set while the lines above are written.
    if (declare) {
        // The macro editor's text; without the editor, what this run wrote to the recorder's hook.
        KEDIT_DOC* doc = get_macro_doc(2);
        bool text = doc ? doc->GetTextLength() > 0 : g_lines > 0;
        CString line = "global";
        for (KNODE* n = global_symbol_list()->GetFirstChild(); n; n = n->GetNext())
            if (auto* symbol = dynamic_cast<KSYM*>(n))
                if (symbol->m_index)
                    line += kSoftSpace + symbol->m_name;
        // A line that is still the bare word means no symbol was marked, and nothing is recorded.
        if (text && line != "global") {
            str_unmark_breaks(line);
            RecordText(line);
        }
    }
}



int cmd_learn(int count, int commands, int vars, const char* string, int clear, int declare) {
    // Clear or declare alone is not a request: the call answers 0 before the macro text is
    // touched.
    if (count == 0 && !commands && !vars && (!string || !*string))
        return 0;
    if (clear)
        if (KEDIT_DOC* doc = get_macro_doc(2))
            doc->DeleteContents();
    // Kept so that the flag comes off this same frame, whichever one is current after an error.
    KFRAME* frame = kframe_current();
    try {
        learn_variables(count, vars, string, declare);
    } catch (...) {
        // Without this an error would leave the frame in learn mode and the written objects
        // referenced until another run.
        frame->m_flags &= ~KF_LEARN;
        ClearState();
        CollapseMacroSelection();
        throw;
    }
    frame->m_flags &= ~KF_LEARN;
    ClearState();
    CollapseMacroSelection();
    return 1;
}
