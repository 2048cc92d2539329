// The K text of parameter values, the arithmetic commands' validator, and edit and extract.
#include <cmath>
#include <cstring>
#include <vector>

#include "lang/ACTION.h"
#include "lang/KBinding.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KLexer.h"
#include "lang/KPARAM.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KValues.h"
#include "lang/VAR.h"
#include "render/KGEN_DOC.h"
#include "scene/DNODE.h"

// Answers whether a text must be quoted because it would not read back as one plain name. The
// tests run from cheap checks on the first characters to a trial scan by the lexer.
BOOL needs_quotes(const char* text) {
    if (!text || !*text)
        return TRUE;
    size_t n = strlen(text);
    // A lone 0 gets past this test, but 007 is quoted because of its leading zero.
    if (n > 1 && text[0] == '0')
        return TRUE;
    if (!is_name_char(text[0]) && !(text[0] == '/' && is_name_start(text[1])))
        return TRUE;
    // A digit at the start together with a slash anywhere needs quotes, as in 1/2. A colon right
    // after the first digit lifts this, so 1:a/b goes on to the scan.
    if (n > 1 && isdigit(static_cast<unsigned char>(text[0])) && text[1] != ':' && strchr(text, '/'))
        return TRUE;
    // The scan has to reach the terminator; a name followed by anything else would be read back
    // only in part.
    KVAL token;
    const char* end = k_scan_name(text, text, &token);
    if (token.type == TK_ERROR || !end || *end)
        return TRUE;
    // A dotted text can pass as a name and still be a number. 1.5 is a complete number and gets
    // quotes, so that it comes back as text.
    if (strchr(text, '.')) {
        KVAL number;
        const char* after = k_scan_number(text, text, &number);
        if (after && !*after && number.type != TK_ERROR)
            return TRUE;
    }
    return FALSE;
}

CString quote_if_needed(KPARAM* parameter, const char* text) {
    if (!text || !*text)
        return "\"\"";
    // A leading @ or $ forces quotes except for parameter type 6. A string that happens to read
    // @null thus stays distinct from the bare @null that param_value_to_text writes for a null
    // object.
    bool type6 = (param_flags(parameter) & PARAM_TYPE_MASK) == 6;
    if (needs_quotes(text) || ((text[0] == '@' || text[0] == '$') && !type6)) {
        CString quoted;
        str_quote(quoted, text);
        return quoted;
    }
    return text;
}

CString param_choice_name(KPARAM* parameter, const KVAL* value) {
    const CHOICE_DESC* choices = param_choices(parameter);
    if (!choices)
        return CString();
    if (value->type == KV_STRING)
        return value->String();
    // A value that is neither string nor integer is looked up as -1. A choice without a name comes
    // out as a question mark, while a parameter without choices gave an empty text above.
    CString name = kwtab_name(choices, value->type == KV_INT ? value->payload.i : -1);
    return name.IsEmpty() ? CString("?") : name;
}

// The mode is a set of bits: 1 puts "name=" in front, 2 leaves out the parentheses around an
// object's text, and 4 prefers the alias from the row and passes a further flag on to the object's
// text.
CString param_value_to_text(KPARAM* parameter, const KVAL* value, int mode) {
    uint32_t flags = param_flags(parameter);
    const char* name = parameter->GetDesc() ? parameter->GetDesc()->name : "";
    if ((mode & 4) && parameter->GetDesc() && parameter->GetDesc()->alias)
        name = parameter->GetDesc()->alias;
    // A switch carries its value in its name and ignores mode bit 1: a parameter named grid gives
    // -grid when on and -nogrid when off.
    if (flags & PARAM_SWITCH) {
        bool on = value->type == KV_DOUBLE ? value->payload.d != 0 : value->payload.i != 0;
        return CString(on ? "-" : "-no") + name;
    }
    CString text;
    if (mode & 1)
        text.Format("%s=", name);
    // The declared type decides the form of the text, not the type of the value; only a parameter
    // that takes anything goes by the value itself.
    int kind = (flags & PARAM_UNCHECKED) ? KV_OBJ : kparam_value_type(flags);
    if (kind == KV_ANY)
        kind = value->type;
    if (kind == KV_ENUM) {
        text += quote_if_needed(parameter, param_choice_name(parameter, value));
        return text;
    }
    // An object can sit in a parameter declared as a number or string, and is then written in
    // object form.
    if (value->type == KV_OBJ && kind != KV_OBJ)
        kind = KV_OBJ;
    switch (kind) {
    case KV_INT:
        if (value->type == KV_INT && value->payload.i == K_NOVAL_INT)
            text += "@noval";
        else if (value->IsNullObject())
            text += "@null";
        else
            text += kval_chars(value);
        break;
    case KV_DOUBLE: {
        double d = value->type == KV_DOUBLE ? value->payload.d : value->payload.i;
        if (d == K_NOVAL_REAL) {
            text += "@noval";
        } else {
            CString number;
            format_double_text(number, d);
            text += number;
        }
        break;
    }
    case KV_STRING:
        if (value->IsNullObject())
            text += "@null";
        else if (value->type == KV_UNDEF)
            text += "@noval";
        else
            text += quote_if_needed(parameter, kval_chars(value));
        break;
    case KV_OBJ: {
        if (value->type == KV_OBJ && value->payload.object) {
            KOBJ* object = value->payload.object;
            if (auto* action = dynamic_cast<ACTION*>(object)) {
                // An expression written for a raw parameter: its single value.
                if (action->GetKind() == ACTION_EXPRESSION && action->GetCount() == 1) {
                    text += kval_chars(&action->GetValues()[0]);
                    break;
                }
            }
            // A variable that holds the object is preferred to the text that re-creates it,
            // because the name refers to the same object and the text would make another.
            CString var = kobj_var_name(object, FALSE);
            if (!var.IsEmpty()) {
                text += var;
            } else {
                CString inner = kobj_action_text(object, 0x20000 | ((mode & 4) ? 0x8000 : 0));
                text += (mode & 2) ? inner : "(" + inner + ")";
            }
        } else if (value->IsNullObject() || (value->type == KV_INT && value->payload.i == 0)) {
            text += "@null";
        } else if (value->type == KV_UNDEF) {
            text += "@noval";
        } else {
            text += "NULL";
        }
        break;
    }
    default:
        text += "@noval";
        break;
    }
    return text;
}

CString var_name_text(const VAR* variable) {
    CString subscripts;
    const VAR* v = variable;
    // Climbs from the element to its variable and puts each subscript in front of those found
    // before. Element 3 of element 2 of x gives [3], then [2][3], and finally x[2][3]. A zero
    // m_element ends the climb, as does the limit of ten levels.
    for (int depth = 0; v && v->m_element && depth < 10; depth++) {
        CString part;
        part.Format("[%d]", v->m_element);
        subscripts = part + subscripts;
        v = dynamic_cast<const VAR*>(v->GetParent());
    }
    return (v ? v->GetName() : CString()) + subscripts;
}

int sine_range_check(KVAL* value, KPARAM*) {
    // Both ends are allowed, so exactly 1.0 passes. A value that is not a number fails, since its
    // comparisons are false.
    double x = kval_double(value);
    return x >= -1.0 && x <= 1.0;
}

// ---- edit and extract ---------------------------------------------------------------------------------

KOBJ* run_creating_action(ACTION* action) {
    // The object is handed back uncounted and still sits in the frame's result; a caller has to
    // hold it before clearing that result.
    k_run_action(action);
    KOBJ* object = kframe_current()->m_result.type == KV_OBJ ? kframe_current()->m_result.payload.object : nullptr;
    if (!object)
        k_error("Command did not return an object!");
    return object;
}

void kobj_become(KOBJ* object, KOBJ* other) {
    if (!other || other == object)
        return;
    // The classes must be identical; a derived class is refused too, because TakeContents casts
    // its source without checking.
    if (object->GetRuntimeClass() != other->GetRuntimeClass())
        k_fatal("edit changed object type");
    // Apply comes first, while other is still whole: TakeContents may move the contents out of it.
    // The object itself keeps its address, so those who hold it see the new contents.
    object->Apply(other);
    object->TakeContents(other);
    KOBJ::AssignId(object, other->GetSerial());
}

// Edits an object by making it anew: its creating action is merged with the given values and run,
// and the contents of the result move into the original. With all, a copy of that object supplies
// the contents instead. The object handed in is also the one returned.
KOBJ* cmd_edit(KOBJ* object, int delete_, int thru, int insert, int relative, KOBJ* all,
               int conservative) {
    if (!object)
        return nullptr;
    if (object->GetFlags() & KOBJ_CONSTANT)
        object->Edit();
    KFRAME* frame = kframe_current();
    // The edit mark stays on the frame while the object is made again (a look then keeps its
    // priorities as given); it goes however the edit ends.
    struct EditMark {
        KFRAME* frame;
        uint32_t before;
        // Only the state of this one flag is remembered, so an edit inside another edit leaves the
        // outer mark standing. Other flags that change meanwhile are kept.
        explicit EditMark(KFRAME* f) : frame(f), before(f->m_flags & KF_MAKING_ACTION) {
            frame->m_flags |= KF_MAKING_ACTION;
        }
        ~EditMark() {
            // The destructor also runs while an exception unwinds, when the frame may already be
            // gone, so it is checked before it is written to.
            if (kframe_is_active(frame))
                frame->m_flags = (frame->m_flags & ~KF_MAKING_ACTION) | before;
        }
    };
    // A new object that nobody holds yet goes back on the list of new objects afterwards.
    const BOOL floating = object->IsOnReferenceList();
    if (all) {
        // The whole object comes from `all`: values of its own would be dropped unseen.
        if (list_count() > 0)
            k_param_error(nullptr, 0, "Too many parameters with 'all' option");
        if (all->GetRuntimeClass() != object->GetRuntimeClass())
            k_param_error(nullptr, 6, "Must be same type as original object");
        EditMark mark(frame);
        // kobj_become may empty its source, so it is given a copy and the caller's object stays
        // intact.
        KPTR<KOBJ> copy(all->Dup());
        kobj_become(object, copy);
        return object;
    }
    // With nothing to change, the object itself is the result. The conservative option alone does
    // not count as a change, as it only qualifies a deletion.
    if (!list_count() && !delete_ && !thru && !insert && !relative) {
        kframe_set_result_object(object);
        return object;
    }
    EditMark mark(frame);
    KPTR<ACTION> old(object->MakeAction());
    if (!old)
        k_error("Can't edit object");
    frame->m_builtAction = nullptr;
    rebind_action(old);
    KCOMMAND* command = old->GetCommand();
    // The new values: keyword pairs and positional values for the creating command.
    int n = frame->m_listCount;
    // The two extra slots are for the command's name in front and the end mark behind: three
    // values make five slots, with the name in 0, the values in 1 to 3 and the mark in 4.
    auto* raw = new ACTION(ACTION_KFILE, n + 2);
    KPTR<ACTION> holdRaw(raw);
    kval_set_string(command->GetName(), &raw->GetValues()[0]);
    for (int i = 0; i < n; i++)
        kval_copy(&frame->m_listStart[i], &raw->GetValues()[i + 1]);
    raw->GetValues()[n + 1].type = KV_END_OF_LIST;
    bind_keywords(command, raw, 0);
    KPTR<ACTION> merged(action_copy(old));
    KPARAM* listParam = kcommand_list_param(command);
    int listIndex = listParam ? listParam->GetIndex() : -1;
    std::vector<KVAL> newList;
    for (int i = 0; i < raw->GetCount(); i++) {
        KVAL& v = raw->GetValues()[i];
        KPARAM* p = command->GetParam(v.paramIndex);
        if (!p)
            continue;
        // List values are gathered apart, because they can change the number of values; a single
        // value below overwrites its slot in place.
        if (v.paramIndex == listIndex) {
            KVAL converted;
            kparam_convert(p, &v, &converted);
            converted.paramIndex = v.paramIndex;
            newList.push_back(converted);
            continue;
        }
        bool found = false;
        for (int k = 0; k < merged->GetCount(); k++) {
            KVAL& target = merged->GetValues()[k];
            if (target.paramIndex != v.paramIndex)
                continue;
            found = true;
            KVAL converted;
            kparam_convert(p, &v, &converted);
            // Relative adds only where old and new are both numbers, and otherwise the new value
            // replaces the old. 10 and 5 give the integer 15, while 10 and 0.5 give the real 10.5.
            // List values are not added up.
            if (relative && (converted.type == KV_INT || converted.type == KV_DOUBLE) &&
                (target.type == KV_INT || target.type == KV_DOUBLE)) {
                double sum = kval_double(&target) + kval_double(&converted);
                if (converted.type == KV_INT && target.type == KV_INT)
                    kval_set_int(static_cast<int32_t>(sum), &converted);
                else
                    kval_set_double(sum, &converted);
            }
            converted.paramIndex = v.paramIndex;
            kval_copy(&converted, &target);
            break;
        }
        // The creating action must already have a slot for each single parameter being set; none
        // is added here.
        if (!found)
            k_runtime_error("Program error: Original action mismatch???");
    }
    if (listIndex >= 0 && (!newList.empty() || delete_)) {
        // The list: new values go in before the old value at position insert (at the end when
        // that is 0 or past the old values); old values from delete to thru are dropped.
        if (thru < delete_)
            thru = delete_;
        // Without a position of its own, the insertion goes where the deletion starts, which makes
        // it a replacement. For the old values a b c d, delete 2, thru 3 and the new value x, the
        // list becomes a x d.
        if (insert == 0)
            insert = delete_;
        std::vector<KVAL> oldList;
        int firstList = -1, insertAt = 0;
        for (int k = 0; k < merged->GetCount(); k++) {
            const KVAL& v = merged->GetValues()[k];
            if (v.paramIndex == listIndex) {
                if (firstList < 0)
                    firstList = k;
                oldList.push_back(v);
            } else if (firstList < 0 && v.paramIndex < listIndex) {
                // When the action has no list values yet, the place is behind the last value of a
                // lower parameter index.
                insertAt = k + 1;
            }
        }
        // No list value stands before firstList, so the index counts equally in others, where the
        // list values are left out.
        if (firstList >= 0)
            insertAt = firstList;
        std::vector<KVAL> list;
        bool inserted = false;
        int n = static_cast<int>(oldList.size());
        for (int pos = 1; pos <= n; pos++) {
            if (pos == insert) {
                list.insert(list.end(), newList.begin(), newList.end());
                inserted = !newList.empty();
            }
            bool inRange = delete_ > 0 && pos >= delete_ && pos <= thru;
            // Conservative drops old values only once new ones have gone in. Deleting 2 from a b c
            // with no new value therefore keeps b, while with x it gives a x c.
            if (inRange && !(conservative && !inserted))
                continue;
            list.push_back(oldList[static_cast<size_t>(pos - 1)]);
        }
        if (insert == 0 || insert > n)
            list.insert(list.end(), newList.begin(), newList.end());
        std::vector<KVAL> others;
        for (int k = 0; k < merged->GetCount(); k++)
            if (merged->GetValues()[k].paramIndex != listIndex)
                others.push_back(merged->GetValues()[k]);
        int total = static_cast<int>(others.size() + list.size());
        KPTR<ACTION> rebuilt(new ACTION(merged->m_kind & ACTION_KIND_MASK, total));
        rebuilt->m_kind = merged->m_kind;
        rebuilt->m_command = merged->m_command;
        rebuilt->m_position = merged->m_position;
        int at = 0;
        for (size_t k = 0; k < others.size(); k++) {
            if (static_cast<int>(k) == insertAt)
                for (KVAL& v : list)
                    kval_copy(&v, &rebuilt->GetValues()[at++]);
            kval_copy(&others[k], &rebuilt->GetValues()[at++]);
        }
        // The loop cannot reach a place behind the last of the others, so the list is added here.
        // Just one of the two places applies, and all slots of rebuilt get filled.
        if (insertAt >= static_cast<int>(others.size()))
            for (KVAL& v : list)
                kval_copy(&v, &rebuilt->GetValues()[at++]);
        merged = rebuilt;
    }
    // The object is made without a focus object, so that a node made on the way is attached
    // nowhere; the focus comes back however the edit ends.
    KPTR<KOBJ> keep(object);
    KGEN_DOC* doc = GetCurrentKgenDoc();
    struct Focus {
        KGEN_DOC* doc;
        KPTR<DNODE> saved;
        // The saved focus is held with a reference, so it cannot disappear while the new object is
        // being made.
        explicit Focus(KGEN_DOC* d) : doc(d), saved(d ? d->GetFocusObject() : nullptr) {
            if (doc)
                doc->SetFocusObject(nullptr);
        }
        ~Focus() {
            if (doc)
                doc->SetFocusObject(saved);
        }
    };
    KPTR<KOBJ> hold;
    {
        Focus focus(doc);
        KOBJ* made = run_creating_action(merged);
        // Held before the frame's result is cleared, since that result may be the only thing
        // keeping the new object alive.
        hold = made;
        kframe_clear_result(made);
        kobj_become(object, made);
    }
    // A count of 1 means that only keep still holds the object. It goes back on the list before
    // keep lets go at the end of the function.
    if (floating && !object->IsOnReferenceList() && object->GetCount() == 1)
        KOBJ::AddToReferenceList(object);
    kframe_set_result_object(object);
    return object;
}

// Reads one value out of an object's creating action and leaves it in the frame's result; the
// returned pointer points there, so the next result replaces it. For a list parameter holding 5, 7
// and 9, index 0 gives the count 3 and index 2 gives 7.
KVAL* cmd_extract(KOBJ* object, KVAL* name, int index) {
    KFRAME* frame = kframe_current();
    frame->m_flags |= KF_MAKING_ACTION;
    KPTR<ACTION> action(object ? object->MakeAction() : nullptr);
    frame->m_flags &= ~KF_MAKING_ACTION;
    if (!action) {
        CString message;
        format_string_id(message, 2138, object ? static_cast<LPCSTR>(object->GetClassName()) : "");
        k_error("%s", static_cast<LPCSTR>(message));
    }
    rebind_action(action);
    KCOMMAND* command = action->GetCommand();
    CString text = kval_chars(name);
    KPARAM* p = find_param_abbrev(command, text);
    // The lookup has two ways to fail, no match and an ambiguous abbreviation, and the second is a
    // marker that must not be used as a parameter.
    if (!p || p == K_AMBIGUOUS_PARAM)
        k_error("'%s' is not a parameter of the '%s' command", static_cast<LPCSTR>(text),
                static_cast<LPCSTR>(command->GetName()));
    bool list = (param_flags(p) & PARAM_LIST) != 0;
    int seen = 0;
    if (list && index == 0) {
        for (int i = 0; i < action->GetCount(); i++)
            if (action->GetValues()[i].paramIndex == p->GetIndex())
                seen++;
        kval_set_int(seen, &frame->m_result);
        return &frame->m_result;
    }
    for (int i = 0; i < action->GetCount(); i++) {
        KVAL& v = action->GetValues()[i];
        if (v.paramIndex != p->GetIndex())
            continue;
        // Only a list parameter counts its matches; for a single one the first match is taken
        // whatever the index.
        if (!list || ++seen == index) {
            // The result takes over a copy, so the action keeps its own value.
            KVAL copy;
            kval_copy(&v, &copy);
            kval_take(&copy, &frame->m_result);
            return &frame->m_result;
        }
    }
    if (index > 1)
        k_error("Can't find '%s[%d]' in object", static_cast<LPCSTR>(text), index);
    k_error("Can't find '%s' in object", static_cast<LPCSTR>(text));
}

KVAL* kobj_action_value(KOBJ* object, KVAL* value) {
    // Cleared at the start, so that a null object or one without a creating action leaves no
    // earlier content behind.
    kval_clear(value);
    KFRAME* frame = kframe_current();
    frame->m_flags |= KF_MAKING_ACTION;
    KPTR<ACTION> action(object ? object->MakeAction() : nullptr);
    frame->m_flags &= ~KF_MAKING_ACTION;
    frame->m_builtAction = nullptr;
    if (!action)
        return nullptr;
    kval_set_object(action, value);
    return value;
}

void k_member_action(ACTION* action) {
    // The slots are the object, the parameter name and the subscript, so the action must have at
    // least three. Anything but an object in the first is passed on as null, which ends in the
    // extraction's error.
    KVAL* v = action->GetValues();
    KOBJ* object = v[0].type == KV_OBJ ? v[0].payload.object : nullptr;
    // Index 0 (no subscript) gives a list parameter's count, as extract does.
    int index = v[2].type == KV_INT ? v[2].payload.i : 0;
    cmd_extract(object, &v[1], index);
}
