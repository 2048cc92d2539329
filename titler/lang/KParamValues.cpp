// Parameter values: defaults, conversion and validation of supplied values, list values of the
// command being called, and the binding of a K function call into frame variables.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "app/TARSO_EXCEPTION.h"
#include "lang/ACTION.h"
#include "lang/KCOMMAND.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KENUM.h"
#include "lang/KKinds.h"
#include "render/CANVAS.h"
#include "lang/KPARAM.h"
#include "lang/KStrings.h"
#include "lang/VAR.h"
#include "lang/KRegistry.h"
#include "lang/KBinding.h"
#include "lang/KCompiler.h"
#include "lang/KSysvars.h"
#include "lang/KSYM.h"
#include "lang/KTemp.h"
#include "lang/KValues.h"
#include "lang/KPlayer.h"

namespace {
// Text of the latest refusal, shared by the validation functions: kparam_fail writes it,
// kparam_validate empties it before each check and kparam_check_value reports it.
CString g_failText;
}

// Returns 0, the result that means refused, so a validator can record its reason and refuse in one
// statement: return kparam_fail(...).
int kparam_fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_string_v(g_failText, format, args);
    va_end(args);
    return 0;
}

CString kparam_fail_text() { return g_failText; }

// Types 2 and 6 both hold text, so code that goes by the value type alone cannot tell them apart.
// A type outside 0 to 6 is a programming error, not a user error.
int kparam_value_type(uint32_t flags) {
    switch (flags & PARAM_TYPE_MASK) {
    case 0: return KV_INT;
    case 1: return KV_DOUBLE;
    case 2:
    case 6: return KV_STRING;
    case 3: return KV_ENUM;
    case 4: return KV_OBJ;
    case 5: return KV_ANY;
    default: k_runtime_error("Invalid parameter type!!");
    }
}

KPARAM* new_kparam(const char* name, const KVAL* defaultValue, const char* secondName) {
    auto* p = new KPARAM(name, secondName, 0x4005);
    if (defaultValue)
        kval_copy(defaultValue, &p->m_value);
    // The mark is set even without a default value. It stops kframe_bind_params from taking this
    // value for one stored by the user.
    p->m_value.flags |= KVF_DEFAULT;
    return p;
}

// Yields null unless the parameter is of the choice type (3), so callers can also use it to ask
// whether a value has choice names.
const CHOICE_DESC* param_choices(const KPARAM* parameter) {
    if (!parameter || !parameter->GetDesc() || (param_flags(parameter) & PARAM_TYPE_MASK) != 3)
        return nullptr;
    // A choice list attached to the parameter itself wins over the fixed table of its descriptor.
    if (auto* list = dynamic_cast<KENUM*>(parameter->m_choiceList.Get()))
        return list->Rows();
    return parameter->GetDesc()->choices;
}

// A number is returned as it is, without a check that the table holds it; only text is looked up.
// The lookup has two failing answers, null for no match and K_AMBIGUOUS_CHOICE for several, and
// both must be dealt with before row->value is read, since neither is a real row.
int kparam_enum_value(const CHOICE_DESC* choices, KVAL* value) {
    if (value->type == KV_INT)
        return value->payload.i;
    CString text = kval_chars(value);
    const CHOICE_DESC* row = kwtab_find(choices, text);
    if (!row) {
        CString message;
        format_string_id(message, 2387, static_cast<LPCSTR>(text));
        k_value_error(value, "%s", static_cast<LPCSTR>(message));
    }
    if (row == K_AMBIGUOUS_CHOICE) {
        CString message;
        format_string_id(message, 2388, static_cast<LPCSTR>(text));
        k_value_error(value, "%s", static_cast<LPCSTR>(message));
    }
    return row->value;
}

void kparam_named_default(KPARAM* parameter, KVAL* value) {
    const PARAM_DESC* d = parameter->GetDesc();
    if (!d || !d->defaultValue)
        return;
    const int type = kparam_value_type(d->flags);
    const char* name = static_cast<const char*>(d->defaultValue);
    // A colon or bracket marks the default as command text to be run; any other text is the name
    // of a value. If the command gives no result, its message is dropped and the value stays as
    // the caller passed it, which is undefined when kparam_default_value is the caller.
    if (strchr(name, ':') || strchr(name, '[')) {
        CString text = CString("@") + name;
        CString message;
        KVAL* result = try_command_text(text, &message);
        if (result)
            kval_copy(result, value);
    } else {
        // A row found by name is read directly; otherwise the same name with "@" in front is
        // looked up as a system variable.
        SYSVAR_DESC* row = find_named_value(name, 0);
        if (row)
            sysvar_get(row, value);
        else
            get_sysvar_val(CString("@") + name, value);
    }
    // Turns a choice name into its number, so an enum default ends up in the same form that
    // kparam_convert gives a supplied value.
    if (type == KV_ENUM && value->type == KV_STRING)
        kval_set_int(kparam_enum_value(param_choices(parameter), value), value);
    // Converts only between whole and real numbers. Text or an object is left unchanged here.
    if ((value->type == KV_INT || value->type == KV_DOUBLE) && (type == KV_INT || type == KV_DOUBLE))
        kval_convert(value, type);
}

void kparam_set_default(KPARAM* parameter, KVAL* value) { kparam_default_value(parameter, value); }

// Tries the sources in a fixed order: the parameter's current value, a named default, a constant
// from the descriptor, then the default routine. If none applies the value stays undefined, and
// kparam_validate then refuses it unless the parameter is optional.
void kparam_default_value(KPARAM* parameter, KVAL* value) {
    const PARAM_DESC* d = parameter->GetDesc();
    uint32_t flags = d ? d->flags : 0;
    int type = kparam_value_type(flags);
    kval_clear(value);
    if ((flags & PARAM_CURRENT_DEFAULT) && parameter->m_value.type != KV_UNDEF) {
        kval_copy(&parameter->m_value, value);
    } else if ((flags & PARAM_NAMED_DEFAULT) && d->defaultValue) {
        kparam_named_default(parameter, value);
    } else if (flags & PARAM_LITERAL_DEFAULT) {
        // For numbers the pointer field itself carries the value and must not be dereferenced: a
        // field of 3 gives 3 or 3.0, so a real default given this way is always whole. Only for
        // text is it a real pointer, with null read as empty text.
        intptr_t raw = reinterpret_cast<intptr_t>(d->defaultValue);
        switch (type) {
        case KV_DOUBLE: kval_set_double(static_cast<double>(raw), value); break;
        case KV_STRING: kval_set_string(d->defaultValue ? static_cast<const char*>(d->defaultValue) : "", value); break;
        case KV_OBJ: kval_set_object(nullptr, value); break;
        default: kval_set_int(static_cast<int32_t>(raw), value); break;
        }
    } else if (PARAM_ROUTINE routine = param_default_routine(d)) {
        // A routine answers in the units it means: only constant defaults scale below.
        routine(value, parameter);
        if (value->type != KV_UNDEF)
            value->flags |= KVF_DEFAULT;
        value->paramIndex = static_cast<BYTE>(parameter->GetIndex());
        return;
    }
    if (value->type != KV_UNDEF)
        value->flags |= KVF_DEFAULT;
    value->paramIndex = static_cast<BYTE>(parameter->GetIndex());
    // A length default scales with one sixth of the canvas height; the default canvas of 6 units
    // leaves it as it is.
    if ((flags & PARAM_SCREEN_UNITS) && CANVAS::Current().Height() != 6.0) {
        double size = GetDefaultObjectSize();
        // The "no value" markers must pass unscaled, or later comparisons with them would fail.
        // Whole numbers are cut, not rounded: 3 with a size of 1.5 gives 4.5 and is stored as 4.
        if (value->type == KV_DOUBLE && value->payload.d != K_NOVAL_REAL)
            value->payload.d *= size;
        else if (value->type == KV_INT && value->payload.i != K_NOVAL_INT)
            value->payload.i = static_cast<int32_t>(value->payload.i * size);
    }
}

// A stored value is returned as it is, without the scaling that kparam_default_value applies.
void kparam_value_or_default(KPARAM* parameter, KVAL* value) {
    if (parameter->m_value.type != KV_UNDEF) {
        kval_copy(&parameter->m_value, value);
        value->paramIndex = static_cast<BYTE>(parameter->GetIndex());
        return;
    }
    kparam_default_value(parameter, value);
}

namespace {
// While a value is converted its errors name the parameter; a command run to give the value
// names its own.
struct ErrorParam {
    // The parameter that was named before. The destructor puts it back on an exception too, so
    // nested conversions each restore their caller's parameter.
    KPARAM* before;
    explicit ErrorParam(KPARAM* parameter) : before(k_set_error_param(parameter)) {}
    ~ErrorParam() { k_set_error_param(before); }
};

void Evaluate(KVAL* value) {
    if (value->type == KV_OBJ && kobj_as_action(value->payload.object)) {
        ErrorParam none(nullptr);
        k_evaluate_value(value);
    } else {
        k_evaluate_value(value);
    }
}
}  // namespace

// Works on a copy, so the supplied value keeps its unevaluated form and can be bound again in a
// later call. The index and position are saved first because evaluation and conversion may replace
// the whole value; they are put back at the end.
void kparam_convert(KPARAM* parameter, const KVAL* supplied, KVAL* value) {
    ErrorParam named(parameter);
    uint32_t flags = param_flags(parameter);
    int type = kparam_value_type(flags);
    BYTE index = supplied->paramIndex;
    int position = supplied->position;
    kval_copy(supplied, value);
    if (value->type == KV_UNDEF && (flags & PARAM_OPTIONAL))
        kval_set_int(0, value);
    if (type == KV_ENUM) {
        Evaluate(value);
        if (value->type != KV_UNDEF)
            kval_set_int(kparam_enum_value(param_choices(parameter), value), value);
    } else if (flags & PARAM_ARRAY) {
        // An array parameter receives the variable itself. It is not evaluated, as the called
        // function needs the variable and not its content.
        VAR* variable = value->type == KV_OBJ ? k_var_of(value->payload.object) : nullptr;
        if (!variable)
            k_value_error(value, "Not an array");
        kval_set_object(variable, value);
    } else if (!(flags & PARAM_UNCHECKED)) {
        if (flags & PARAM_OPTIONAL) {
            // A failing value is taken as empty; what it left behind (temporary values, frames)
            // goes back with it.
            KFRAME* entry = kframe_current();
            // The mark and the current frame are taken before evaluation, so that release returns
            // to exactly this state on every way out.
            KFRAME* marked = kval_pool_mark();
            auto release = [entry, marked] {
                kval_pool_release_frame(marked, TRUE);
                // The entry frame may already be gone after a failure, so it is popped to only
                // while still active.
                if (kframe_is_active(entry))
                    kframe_pop_to(entry);
            };
            try {
                Evaluate(value);
            } catch (TARSO_EXCEPTION* e) {
                // Code 5 is passed on even for an optional parameter; every other TARSO_EXCEPTION
                // is swallowed.
                if (e->m_code == 5) {
                    release();
                    throw;
                }
                // An exception caught by pointer must be deleted by the handler that ends it. The
                // rethrown one above is left to the next handler. The cleared value becomes 0
                // further down.
                e->Delete();
                kval_clear(value);
            } catch (...) {
                release();
                throw;
            }
            release();
            if (value->type == KV_UNDEF)
                kval_set_int(0, value);
        } else {
            Evaluate(value);
        }
        // An object stays an object: where a number or a text is wanted, validation refuses it.
        if (value->type != KV_OBJ && value->type != KV_UNDEF && type != KV_ANY && type != KV_OBJ)
            kval_convert(value, type);
    }
    if (type == KV_ANY)
        value->flags |= KVF_SELF;
    value->paramIndex = index;
    // A position that the value already has is kept; the supplied one only fills a gap, so that
    // errors can still point at the source.
    if (!value->position)
        value->position = position;
}

// Returns 1 to accept and 0 to refuse, usually with the reason in g_failText. It does not convert,
// so it expects a value that has been through kparam_convert or a default.
int kparam_validate(KPARAM* parameter, KVAL* value) {
    g_failText.Empty();
    uint32_t flags = param_flags(parameter);
    int type = kparam_value_type(flags);
    if (value->type == KV_UNDEF)
        return (flags & PARAM_OPTIONAL) ? 1 : kparam_fail("Missing required parameter");
    // These kinds are accepted without the checks below, and the descriptor's own validator is not
    // called for them either.
    if (type == KV_ENUM || (flags & (PARAM_UNCHECKED | PARAM_ARRAY)))
        return 1;
    if (flags & PARAM_SWITCH) {
        if (value->type != KV_INT || (value->payload.i != 0 && value->payload.i != 1))
            return kparam_fail("0 or 1 required");
    }
    if (type == KV_OBJ) {
        uint32_t tag = parameter->GetDesc()->classTag;
        // With a class tag, the object must be present and its tag must match exactly. Without
        // one, any object will do, and so will the null object.
        if (tag) {
            KOBJ* object = value->type == KV_OBJ ? value->payload.object : nullptr;
            if (!object || object->GetTag() != tag)
                return kparam_fail("%s required", static_cast<LPCSTR>(kclass_name(tag)));
        } else if (value->type != KV_OBJ && !value->IsNullObject()) {
            return kparam_fail("%s required", "Object");
        }
    } else if (type != KV_ANY && value->type == KV_OBJ) {
        return kparam_fail("Object not expected");
    }
    // Runs last, so the routine sees only values that passed the checks above. Its result is
    // returned unchanged.
    if (PARAM_ROUTINE validator = param_validator(parameter->GetDesc()))
        return validator(value, parameter);
    return 1;
}

// Turns a refusal into an error placed at the value's position. A validator that returned 0
// without calling kparam_fail leaves the text empty, which leads to the general message.
void kparam_check_value(KPARAM* parameter, KVAL* value) {
    if (kparam_validate(parameter, value))
        return;
    k_set_error_position(value->position);
    if (g_failText.IsEmpty())
        k_node_error(parameter, "Parameter has invalid value");
    CString text = g_failText;
    k_node_error(parameter, "%s", static_cast<LPCSTR>(text));
}

// ---- list values ----------------------------------------------------------------------------------------

namespace {
// The nearest frame with list values, searching outward from the caller of the current frame.
KFRAME* ListFrame(bool fromCaller) {
    KNODE* f = kframe_current();
    // The outermost frame has no caller, so there the search starts at the frame itself.
    if (fromCaller && f->GetPrev())
        f = f->GetPrev();
    for (; f; f = f->GetPrev()) {
        auto* frame = static_cast<KFRAME*>(f);
        // A frame holds its list in one of two ways: m_listValues is a block the frame allocates
        // and frees, while m_listStart points at values that belong to someone else.
        if (frame->m_listStart || frame->m_listValues)
            return frame;
    }
    return nullptr;
}
// Does not check the index; callers compare the cursor with m_listCount first.
KVAL* ListValueAt(KFRAME* frame, int i) {
    if (frame->m_listValues)
        return &frame->m_listValues[i].m_value;
    return &frame->m_listStart[i];
}
}  // namespace

// Looks at the current frame only, so it gives 0 where list_next_value could still find a list
// further out.
int list_count() {
    KFRAME* frame = kframe_current();
    return frame->m_listStart || frame->m_listValues ? frame->m_listCount : 0;
}

// Uses the current frame's list, or else the nearest one outward. The result points into the list,
// not to a copy, and is evaluated in place.
KVAL* list_next_value() {
    KFRAME* frame = kframe_current();
    if (!frame->m_listStart && !frame->m_listValues)
        frame = ListFrame(true);
    if (!frame)
        k_error("No list parameters");
    if (frame->m_listCursor >= frame->m_listCount)
        k_error("No more items in list");
    // The cursor moves on before evaluation, so a value whose evaluation fails is not visited
    // again.
    KVAL* value = ListValueAt(frame, frame->m_listCursor++);
    k_evaluate_value(value);
    return value;
}

int list_next_int() { return kval_int(list_next_value()); }

CString list_next_string() { return kval_chars(list_next_value()); }

// Resets the current frame's own cursor, whereas list_rewind resets that of the nearest list from
// the caller outward.
void list_restart() { kframe_current()->m_listCursor = 0; }

void list_rewind() {
    if (KFRAME* frame = ListFrame(true))
        frame->m_listCursor = 0;
}

// Keeps the pointer without copying, so the values must outlive their use through this frame.
void kframe_set_list_values(KVAL* values, int count) {
    KFRAME* frame = kframe_current();
    frame->m_listStart = values;
    frame->m_listCount = count;
    frame->m_listCursor = 0;
}

void kframe_set_result_object(KOBJ* object) { kval_set_object(object, &kframe_current()->m_result); }

int sysvar_listcount_get(KVAL* value, SYSVAR_DESC*) {
    KFRAME* frame = ListFrame(true);
    kval_set_int(frame ? frame->m_listCount : 0, value);
    return 1;
}

// Moves the same cursor as list_next_value, so reads through either one use up the list. Unlike
// that function it searches from the caller and copies the value without evaluating it.
int sysvar_listnext_get(KVAL* value, SYSVAR_DESC*) {
    KFRAME* frame = ListFrame(true);
    if (!frame)
        k_error("No list parameters");
    if (frame->m_listCursor >= frame->m_listCount)
        k_error("No more items in list");
    kval_copy(ListValueAt(frame, frame->m_listCursor++), value);
    return 1;
}

// ---- K function calls ---------------------------------------------------------------------------------

void kframe_alloc_vars(VAR*& block, int count, KNODE* first) {
    // Overwriting a block that is still in use would lose it, so kframe_free_vars must come first.
    if (block)
        k_runtime_error("Frame variables already allocated!!");
    block = new_var_block(count);
    // Each variable is tied, in order, to the next symbol or parameter from the first one on (a
    // program's symbol list stands for its first symbol).
    auto ties = [](KNODE* n) { return dynamic_cast<KSYM*>(n) || dynamic_cast<KPARAM*>(n); };
    KNODE* n = first && !ties(first) ? first->GetFirstChild() : first;
    // Stops at whichever ends first, the variables or the nodes. Other nodes are passed over
    // without using up a variable, and with a null first node the variables stay untied.
    for (int i = 0; i < count && n; n = n->GetNext()) {
        if (ties(n))
            block[i++].m_symbol = n;
    }
}

void kframe_free_vars(VAR*& block, int count) {
    free_var_block(block, count);
    // The null pointer is what lets kframe_alloc_vars accept this block variable again.
    block = nullptr;
}

// Fills the current frame with the variables for one call: clears what an earlier binding left,
// allocates the block, then settles each parameter in turn from the action's values, a stored
// value or the default.
void kframe_bind_params(ACTION* action) {
    KFRAME* frame = kframe_current();
    frame->m_currentAction = action;
    // Both blocks are freed before the counts are zeroed, because freeing needs the count each was
    // allocated with.
    kframe_free_vars(frame->m_paramVars, frame->m_paramCount);
    kframe_free_vars(frame->m_listValues, frame->m_listCount);
    frame->m_paramCount = frame->m_listCount = 0;
    frame->m_listStart = nullptr;
    frame->m_listCursor = 0;
    KCOMMAND* command = action->GetCommand();
    if (!command)
        k_error("No command in action");
    // One variable for every index a parameter has, whatever the order of the parameters.
    int last = -1;
    // Indexes 0, 2, 1 give last = 2 and so three variables; a command without parameters gives -1
    // and so none.
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext())
        if (auto* p = dynamic_cast<KPARAM*>(n))
            last = std::max(last, p->GetIndex());
    int count = last + 1;
    kframe_alloc_vars(frame->m_paramVars, count, command->GetFirstChild());
    frame->m_paramCount = count;
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext()) {
        auto* p = dynamic_cast<KPARAM*>(n);
        if (!p)
            continue;
        int index = p->GetIndex();
        VAR& variable = frame->m_paramVars[index];
        if (param_flags(p) & PARAM_LIST) {
            // The list's values stand together from its first one on.
            int values = 0, first = -1;
            // Finds the first value of the list and how many there are. For value indexes 0, 1, 1,
            // 2 and list index 1 this gives first = 1 and values = 2.
            for (int i = 0; i < action->GetCount(); i++)
                if (action->GetValues()[i].paramIndex == index) {
                    if (first < 0)
                        first = i;
                    values++;
                }
            frame->m_listIndex = static_cast<BYTE>(index);
            if (values) {
                kframe_alloc_vars(frame->m_listValues, values, nullptr);
                frame->m_listCount = values;
                for (int k = 0; k < values; k++) {
                    KVAL& given = action->GetValues()[first + k];
                    // Guards the contiguity assumed above: with indexes 1, 0, 1 the second step
                    // would meet index 0 and stop here.
                    if (given.paramIndex != index)
                        k_runtime_error("Program error: List parameter does not match frame value!!");
                    kparam_convert(p, &given, &frame->m_listValues[k].m_value);
                    kparam_check_value(p, &frame->m_listValues[k].m_value);
                }
            } else {
                // No list values: the list holds the parameter's default, when it has one.
                KVAL fallback;
                kparam_set_default(p, &fallback);
                if (fallback.type != KV_UNDEF) {
                    kframe_alloc_vars(frame->m_listValues, 1, nullptr);
                    frame->m_listCount = values = 1;
                    kval_take(&fallback, &frame->m_listValues[0].m_value);
                }
            }
            // The list parameter's own variable holds only the number of values; the values
            // themselves are read through the cursor functions.
            kval_set_int(values, &variable.m_value);
            continue;
        }
        KVAL* supplied = nullptr;
        // The first value with this index is used, and later ones are ignored.
        for (int i = 0; i < action->GetCount(); i++)
            if (action->GetValues()[i].paramIndex == index) {
                supplied = &action->GetValues()[i];
                break;
            }
        if (supplied) {
            // A supplied value comes first. A stored one counts only if the action allows it and
            // it is not marked as a default. Only the supplied value needs converting, but all
            // three sources are checked below.
            kparam_convert(p, supplied, &variable.m_value);
        } else if ((action->m_kind & ACTION_STORED_VALUES) && p->m_value.type != KV_UNDEF &&
                   !(p->m_value.flags & KVF_DEFAULT)) {
            kval_copy(&p->m_value, &variable.m_value);
        } else {
            kparam_set_default(p, &variable.m_value);
        }
        kparam_check_value(p, &variable.m_value);
        // A sticky parameter keeps the value given in this call as its default for the next.
        if (supplied && (param_flags(p) & PARAM_CURRENT_DEFAULT)) {
            // Stored before the choice number is replaced by its name below, so a sticky choice
            // keeps its number.
            kval_copy(&variable.m_value, &p->m_value);
            p->m_value.paramIndex = static_cast<BYTE>(index);
        }
        // The function sees a choice as its name, not its number. This must follow the check and
        // the storing above, which work with the number.
        if (const CHOICE_DESC* choices = param_choices(p))
            if (variable.m_value.type == KV_INT)
                kval_set_string(kwtab_name(choices, variable.m_value.payload.i), &variable.m_value);
    }
}
