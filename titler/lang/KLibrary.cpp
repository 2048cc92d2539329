/*
 * Implements library routines of the K language for text, numbers, parameter choices, command
 * calls, tree nodes and arrays. As a rule a routine puts its answer in the current frame's
 * m_result and returns it as well. Wrong arguments go to k_param_error with the zero-based place
 * of the parameter, and the code that follows relies on that call not coming back. A variable
 * number of arguments is read in order through list_restart and the list_next functions. An array
 * is a VAR whose children are its elements, in ascending order of m_element; find_array gets it by
 * name.
 */
#include "lang/KLibrary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/TarsoFiles.h"
#include "lang/ACTION.h"
#include "lang/KBinding.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KLexer.h"
#include "lang/KNODE.h"
#include "lang/KPARAM.h"
#include "lang/KPTR.h"
#include "lang/KPaths.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KSysvars.h"
#include "lang/KValues.h"
#include "lang/VAR.h"

namespace {

// Looked up afresh on each call, because call_command pushes a frame and the current one changes.
// A frame must exist.
KVAL& Result() { return kframe_current()->m_result; }

// A number the routine produces goes into the frame's result as well.
int SetResultInt(int value) {
    kval_set_int(value, &Result());
    return value;
}

// The pointer returned is into the result's own text, not the argument, since callers pass the
// characters of temporaries. It holds until the result is set again.
const char* SetResultText(const char* text) {
    kval_set_string(text ? text : "", &Result());
    const char* chars = Result().StringChars();
    return chars ? chars : "";
}

// Null for a value that is not an object and for an object of another class, so callers need a
// single test.
KPARAM* ParamOf(const KVAL* value) {
    return value && value->type == KV_OBJ ? dynamic_cast<KPARAM*>(value->payload.object) : nullptr;
}

bool IsChoice(KPARAM* p) { return p && (param_flags(p) & PARAM_TYPE_MASK) == 3; }

// The element of an array, without making it.
VAR* Element(VAR* array, int index) {
    // Children are kept in ascending order and may have gaps, so the search stops at the first
    // larger number: with elements 1, 2 and 5, asking for 3 ends at 5 and gives null.
    for (KNODE* n = array->GetFirstChild(); n; n = n->GetNext()) {
        auto* e = static_cast<VAR*>(n);
        if (e->m_element == index)
            return e;
        if (e->m_element > index)
            break;
    }
    return nullptr;
}

void EmptyArray(VAR* array) { KNODE::DetachChildren(array); }

// Unlike Element, k_array_element makes the element when the array lacks it.
void SetElementText(VAR* array, int index, const std::string& text) {
    kval_set_string(text.c_str(), &k_array_element(array, index)->m_value);
}

// A run of separators counts as one, so no empty token comes out: a,,b split at commas gives a and
// b.
std::vector<std::string> Tokens(const std::string& text, const std::string& separators) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        i = text.find_first_not_of(separators, i);
        if (i == std::string::npos)
            break;
        size_t j = text.find_first_of(separators, i);
        if (j == std::string::npos)
            j = text.size();
        out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

const char kDefaultSeparators[] = " \t\n";

}  // namespace

// The quotient as fixed point with 16 fraction bits, cut towards zero: 1 and 2 give 32768. b must
// not be 0.
int64_t scale_to_16_16(double a, double b) { return static_cast<int64_t>(a * 65536.0 / b); }

// Rounds up from a fraction just above 0.41 instead of one half: the root of 2 is 1.414 and gives
// 2, the root of 5 is 2.236 and gives 2.
int isqrt_round(int n) {
    double root = std::sqrt(static_cast<double>(n));
    int whole = static_cast<int>(root);
    return root - whole > 0.41 ? whole + 1 : whole;
}

int is_command_or_param(const KVAL* value) {
    if (!value || value->type != KV_OBJ || !value->payload.object)
        return SetResultInt(0);
    KOBJ* o = value->payload.object;
    return SetResultInt(dynamic_cast<KPARAM*>(o) || dynamic_cast<KCOMMAND*>(o) ? 1 : 0);
}

// The parameter name may be abbreviated. The result refers to the parameter itself, marked with
// KVF_PARAM_REF.
KVAL* find_param_value(const char* commandName, const char* parameterName) {
    KCOMMAND* command = find_command(commandName ? commandName : "");
    if (!command)
        k_param_error(k_routine(find_param_value), 0, "Not a command name");
    KPARAM* p = find_param_abbrev(command, parameterName ? parameterName : "");
    // The ambiguous answer is a marker and not a real parameter, so it must be ruled out before
    // the pointer is used.
    if (p == K_AMBIGUOUS_PARAM)
        k_param_error(k_routine(find_param_value), 1, "Ambiguous parameter name");
    if (!p)
        k_param_error(k_routine(find_param_value), 1, "Not a parameter name");
    kval_set_object(p, &Result());
    Result().flags |= KVF_PARAM_REF;
    return &Result();
}

int is_choice_param(const KVAL* value) { return SetResultInt(IsChoice(ParamOf(value)) ? 1 : 0); }

// n counts from 1. A value that is not a choice parameter has a count of 0, so the range test
// turns away every n and the text is empty.
const char* choice_text(const KVAL* parameter, int n, int help) {
    KPARAM* p = ParamOf(parameter);
    const CHOICE_DESC* rows = IsChoice(p) ? param_choices(p) : nullptr;
    int count = rows ? kwtab_count(rows) : 0;
    if (n < 1 || n > count)
        return SetResultText("");
    const CHOICE_DESC& row = rows[n - 1];
    return SetResultText(help ? row.help : row.name);
}

// With countFlag the answer is the number of choices, 0 for a value that is not a choice
// parameter. Otherwise it is the one-based place of the name, or -1 when the name is unknown or
// ambiguous or there are no choices.
int choice_position(const KVAL* parameter, const char* name, int countFlag) {
    KPARAM* p = ParamOf(parameter);
    const CHOICE_DESC* rows = IsChoice(p) ? param_choices(p) : nullptr;
    if (!rows)
        return SetResultInt(countFlag ? 0 : -1);
    if (countFlag)
        return SetResultInt(kwtab_count(rows));
    const CHOICE_DESC* found = kwtab_find(rows, name ? name : "");
    if (!found || found == K_AMBIGUOUS_CHOICE)
        return SetResultInt(-1);
    // found points into the same table, so the difference is the row's index: the third row gives
    // 2 + 1 = 3.
    return SetResultInt(static_cast<int>(found - rows) + 1);
}

int choice_flag(const KVAL* parameter, int n) {
    KPARAM* p = ParamOf(parameter);
    const CHOICE_DESC* rows = IsChoice(p) ? param_choices(p) : nullptr;
    if (!rows || n < 1 || n > kwtab_count(rows))
        return SetResultInt(0);
    return SetResultInt((rows[n - 1].flags & CHOICE_NOTED) ? 1 : 0);
}

int string_length(const char* text) { return SetResultInt(text ? static_cast<int>(strlen(text)) : 0); }

// Answers a one-based place, leaving 0 for not found: bc in abcabc is at 2, or at 5 with last. An
// empty part is found at 1, or one past the end with last.
int string_find(const char* text, const char* part, int last) {
    std::string t = text ? text : "", p = part ? part : "";
    size_t at = last ? t.rfind(p) : t.find(p);
    return SetResultInt(at == std::string::npos ? 0 : static_cast<int>(at) + 1);
}

// start counts from 1: abcdef with 3 and 2 gives cd. A start outside the text gives an empty
// string.
const char* substring(const char* text, int start, int length) {
    std::string t = text ? text : "";
    if (start < 1 || start > static_cast<int>(t.size()))
        return SetResultText("");
    // A length left out or negative means the rest of the text; substr itself cuts a length that
    // is too long.
    size_t count = length == K_NOVAL_INT || length < 0 ? std::string::npos : static_cast<size_t>(length);
    return SetResultText(t.substr(static_cast<size_t>(start - 1), count).c_str());
}

const char* string_upper(const char* text) {
    CString t = text ? text : "";
    t.MakeUpper();
    return SetResultText(t);
}

const char* string_lower(const char* text) {
    CString t = text ? text : "";
    t.MakeLower();
    return SetResultText(t);
}

int value_int(const KVAL* value) { return SetResultInt(kval_int(value)); }

// The scan stops at the end of the number and the address it returns is not used, so "12 kg" gives
// 12, while "12kg" is refused because a letter touches the digits.
KVAL* string_to_number(const char* text) {
    const char* p = text ? text : "";
    while (*p == ' ' || *p == '\t')
        p++;
    KVAL token;
    if (!*p || !(isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' || *p == '+'))
        k_param_error(k_routine(string_to_number), 0, "String is not a valid number");
    // The sign is taken off and put back after the scan, because k_scan_digits accepts a minus
    // only before a zero and would not read -12.
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    k_scan_number(p, p, &token);
    if (token.type == KV_INT)
        kval_set_int(negative ? -token.payload.i : token.payload.i, &Result());
    else if (token.type == KV_DOUBLE)
        kval_set_double(negative ? -token.payload.d : token.payload.d, &Result());
    else
        k_param_error(k_routine(string_to_number), 0, "String is not a valid number");
    return &Result();
}

// Converts the caller's value in place and leaves the frame's result alone; the pointer belongs to
// that value.
const char* value_text(KVAL* value) {
    kval_convert(value, KV_STRING);
    const char* chars = value->StringChars();
    return chars ? chars : "";
}

// The first character ends up in the highest byte used, with no padding: AB is 0x4142, or 16706.
// Empty text gives 0, and four characters starting with a byte from 128 up give a negative number.
int fourcc_to_int(const char* text) {
    size_t n = text ? strlen(text) : 0;
    if (n > 4)
        k_param_error(k_routine(fourcc_to_int), 0, "String longer than 4 bytes");
    uint32_t value = 0;
    for (size_t i = 0; i < n; i++)
        value = (value << 8) | static_cast<unsigned char>(text[i]);
    return SetResultInt(static_cast<int>(value));
}

// The reverse of fourcc_to_int: 16706 gives AB. The text sits in a static buffer that the next
// call overwrites, and the frame's result is not set.
const char* int_to_fourcc(int value) {
    static char buffer[5];
    if (value == 0)
        k_param_error(k_routine(int_to_fourcc), 0, "Binary 0 not supported");
    // Unsigned, so that the shifts bring in zeros for a negative value.
    uint32_t v = static_cast<uint32_t>(value);
    int shift = 24;
    // Leading zero bytes are passed over, since a zero at the front would end the string at once.
    while (shift > 0 && ((v >> shift) & 0xFF) == 0)
        shift -= 8;
    int i = 0;
    for (; shift >= 0; shift -= 8)
        buffer[i++] = static_cast<char>((v >> shift) & 0xFF);
    buffer[i] = '\0';
    return buffer;
}

// Indexed by the value's type; a null value or a type above 4 gives an empty string.
const char* value_type_name(const KVAL* value) {
    static const char* const kNames[] = {"NOVAL", "INT", "REAL", "STRING", "OBJ"};
    int type = value ? value->type : -1;
    return SetResultText(type >= 0 && type <= 4 ? kNames[type] : "");
}

const char* class_name(const KOBJ* object, int lower) {
    if (!object)
        return SetResultText("");
    CString name = object->GetClassName();
    if (lower)
        name.MakeLower();
    return SetResultText(name);
}

int is_nonempty(const char* text) { return SetResultInt(text && *text ? 1 : 0); }

int values_equal(const KVAL* a, const KVAL* b) { return SetResultInt(kval_equal(a, b) ? 1 : 0); }

// Builds an action from a command, or its name, and the listed arguments, then pushes a frame to
// run it. A name that find_command does not know stays an ACTION_KFILE action holding the name.
// The pointer returned is to the new frame's result, not the caller's.
KVAL* call_command(const KVAL* commandValue, int count, int noEcho, int quiet) {
    KCOMMAND* command = nullptr;
    CString name;
    if (commandValue && commandValue->type == KV_OBJ) {
        command = dynamic_cast<KCOMMAND*>(commandValue->payload.object);
        if (!command)
            k_param_error(k_routine(call_command), 0, "Command required");
        name = command->GetName();
    } else {
        name = kval_chars(commandValue);
        command = find_command(name);
    }
    if (count < 0)
        count = 0;
    // Two values more than the arguments: the name goes first and the end-of-list mark last, so
    // three arguments take five slots.
    auto* action = new ACTION(ACTION_KFILE, count + 2);
    // Holds the action while it is being built, until the frame's m_builtAction takes over.
    KPTR<ACTION> hold(action);
    kval_set_string(name, &action->GetValues()[0]);
    list_restart();
    for (int i = 0; i < count; i++)
        kval_copy(list_next_value(), &action->GetValues()[i + 1]);
    action->GetValues()[count + 1].type = KV_END_OF_LIST;
    // Binding needs the values and their end mark in place, so it comes after the copying.
    if (command) {
        action->m_kind = ACTION_COMMAND;
        action->m_command = command;
        bind_keywords(command, action, 0);
        finish_action(action);
        if (!noEcho)
            action->m_kind |= ACTION_STORED_VALUES;
    }
    // Fetched before the push, because afterwards kframe_current gives the new frame and the
    // caller's result could no longer be reached this way.
    KFRAME* previous = kframe_current();
    KFRAME* frame = kframe_push();
    // The call is the frame's next step, which the player runs; the built action holds it.
    frame->m_builtAction = action;
    frame->m_nextAction = action;
    kval_take(&previous->m_result, &frame->m_result);
    if (command) {
        if (k_recorder_on() && quiet) {
            // Run here, at once: the player must not run the same call again.
            frame->m_nextAction = nullptr;
            perform_argaction(PA_REBIND | 0x80008, nullptr, 0, action, nullptr, 0);
        } else if (!quiet) {
            // Not reached for a quiet call without the recorder: that one is left to the player,
            // with the flag unset.
            frame->m_flags |= KF_INHERITED;
        }
    }
    return &frame->m_result;
}

// The level only rises unless force is given: at level 2, asking for 1 changes nothing, while
// asking for 1 with force sets it. KF_OWN_LEVEL follows mark in either case.
void frame_set_exit(int level, int mark, int force) {
    KFRAME* frame = kframe_current();
    if (static_cast<int>(frame->m_flags & KF_LEVEL) < level || force)
        frame->m_flags = (frame->m_flags & ~KF_LEVEL) | (static_cast<uint32_t>(level) & KF_LEVEL);
    if (mark)
        frame->m_flags |= KF_OWN_LEVEL;
    else
        frame->m_flags &= ~KF_OWN_LEVEL;
}

// Has no effect on the base frame or on a frame whose level is already 3. Elsewhere the next step
// is dropped as well as the flag set, so no pending action remains.
void frame_request_stop() {
    KFRAME* frame = kframe_current();
    if (frame == kframe_base() || (frame->m_flags & KF_LEVEL) == 3)
        return;
    frame->m_nextAction = nullptr;
    frame->m_flags |= KF_STOPPED;
}

namespace {
// Whether the current title's scene tree holds the node: its root, read through the `root` system
// variable that the scene plugs in, is the node or one of its ancestors. No tree holds anything
// while nothing has plugged it in.
bool SceneTreeHolds(KNODE* node) {
    SYSVAR_ROUTINE get = k_plugged_sysvar_getter("root");
    if (!get)
        return false;
    // The walk has no end test: the table must keep a row named root.
    SYSVAR_DESC* row = sysvar_table();
    while (strcmp(row->name, "root") != 0)
        row++;
    KVAL value;
    get(&value, row);
    KOBJ* root = k_object(&value);
    bool holds = false;
    // Climbs from the node instead of searching down from the root, so the cost is the node's
    // depth and not the size of the tree.
    for (KNODE* n = node; root && n && !holds; n = n->GetParent())
        holds = n == root;
    // Cleared after the walk, since root was taken from this value.
    kval_clear(&value);
    return holds;
}
}  // namespace

// kind picks the question. The result is first set to the answer for nothing found: 0 for the
// yes-or-no, count, position and depth kinds, empty text for 11, a null object otherwise. A null
// object, or one that is not a tree node, can then return early. Kinds 11 and 12 come before the
// node test because they suit objects of any class.
KVAL* node_info(KOBJ* object, int kind) {
    KVAL& r = Result();
    if (kind == 0 || kind == 1 || (kind >= 8 && kind <= 10))
        kval_set_int(0, &r);
    else if (kind == 11)
        kval_set_string("", &r);
    else
        kval_set_object(nullptr, &r);
    if (!object)
        return &r;
    if (kind == 11) {
        kval_set_string(kobj_var_name(object, FALSE), &r);
        return &r;
    }
    if (kind == 12) {
        kval_set_int((object->GetFlags() & KOBJ_CONSTANT) ? 0 : 1, &r);
        return &r;
    }
    auto* node = dynamic_cast<KNODE*>(object);
    if (!node)
        return &r;
    // One-based place among the siblings. A list head at the front is not counted: after head, A,
    // B the loop reaches 3 for B and the correction makes it 2. The head itself answers 1.
    auto position = [&] {
        int n = 1;
        KNODE* first = node;
        while (first->GetPrev())
            first = first->GetPrev();
        for (KNODE* s = first; s && s != node; s = s->GetNext())
            n++;
        if (first != node && (first->GetFlags() & KOBJ_LIST_HEAD))
            n--;
        return n;
    };
    switch (kind) {
    case 0: kval_set_int(1, &r); break;
    case 1: kval_set_int(SceneTreeHolds(node) ? 1 : 0, &r); break;
    case 2: kval_set_object(node->GetParent(), &r); break;
    case 3: kval_set_object(node->GetNext(), &r); break;
    case 4: kval_set_object(node->GetPrev(), &r); break;
    case 5: kval_set_object(node->GetFirstChild(), &r); break;
    case 6: kval_set_object(node->GetLastChild(), &r); break;
    case 7: {
        KNODE* top = node;
        while (top->GetParent())
            top = top->GetParent();
        kval_set_object(top, &r);
        break;
    }
    case 8: {
        // The node's own position plus the siblings after it gives the total, so a list head is
        // left out here too, unless the node is that head.
        int n = position();
        for (KNODE* s = node->GetNext(); s; s = s->GetNext())
            n++;
        kval_set_int(n, &r);
        break;
    }
    case 9: kval_set_int(position(), &r); break;
    case 10: {
        // A node without a parent has depth 1.
        int depth = 1;
        for (KNODE* p = node->GetParent(); p; p = p->GetParent())
            depth++;
        kval_set_int(depth, &r);
        break;
    }
    default: break;
    }
    return &r;
}

// Null when the name is missing, is not variable text or leads to no variable. A symbol is
// followed to its value; other objects go through k_var_of.
VAR* find_array(const char* name) {
    if (!name || !is_var_text(name))
        return nullptr;
    KOBJ* found = find_symbol(name);
    if (auto* symbol = dynamic_cast<KSYM*>(found))
        return symbol_value(symbol);
    return k_var_of(found);
}

// Leaves the key arrays in place and writes the order of their elements to the result array: keys
// 30, 10, 20 with direction 1 give 2, 3, 1, and with -1 give 1, 3, 2. Returns 1 without setting
// the frame's result.
int sort_arrays(int count, const char* result, const char* key1, const char* key2,
                const char* key3, int dir1, int dir2, int dir3) {
    if (count <= 0)
        k_param_error(k_routine(sort_arrays), 0, "Nothing to sort");
    VAR* out = find_array(result);
    if (!out)
        k_param_error(k_routine(sort_arrays), 1, "Result array not found");
    VAR* keys[3] = {find_array(key1), nullptr, nullptr};
    if (!keys[0])
        k_param_error(k_routine(sort_arrays), 2, "Primary key array not found");
    // A null or empty name means no such key; a name that was given but is not found is an error.
    if (key2 && *key2 && !(keys[1] = find_array(key2)))
        k_param_error(k_routine(sort_arrays), 3, "Secondary key array not found");
    if (key3 && *key3 && !(keys[2] = find_array(key3)))
        k_param_error(k_routine(sort_arrays), 4, "Tertiary key array not found");
    // Emptied once every key array is found, not before: a call refused for a missing key array
    // would otherwise have thrown away the result array's values for nothing.
    EmptyArray(out);
    // One element number, from 1, with copies of its keys, so that comparing does not search the
    // arrays again. A key whose element does not exist keeps its initial value.
    struct Record {
        int index;
        KVAL key[3];
    };
    std::vector<Record> records(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        records[static_cast<size_t>(i)].index = i + 1;
        for (int k = 0; k < 3; k++)
            if (keys[k])
                if (VAR* e = Element(keys[k], i + 1))
                    kval_copy(&e->m_value, &records[static_cast<size_t>(i)].key[k]);
    }
    const int dirs[3] = {dir1, dir2, dir3};
    // Pointers are sorted so that the records and their values stay put; the records vector must
    // not grow once they are taken.
    std::vector<Record*> order;
    for (Record& r : records)
        order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [&](Record* a, Record* b) {
        for (int k = 0; k < 3; k++) {
            // A direction of 0 switches a key off, just as a missing array does.
            if (!keys[k] || dirs[k] == 0)
                continue;
            // Multiplying by the direction turns the order round when it is negative.
            int c = kval_compare(&a->key[k], &b->key[k]) * dirs[k];
            if (c)
                return c < 0;
        }
        // Equal keys fall back on the element number, so ties keep their original order whatever
        // the directions.
        return a->index < b->index;
    });
    for (int i = 0; i < count; i++)
        kval_set_int(order[static_cast<size_t>(i)]->index, &k_array_element(out, i + 1)->m_value);
    return 1;
}

// Elements are numbered from 1, and the number of tokens is the answer. Earlier elements are
// removed first, so a shorter text leaves none of them behind.
int split_to_array(const char* text, const char* result, const char* separators) {
    VAR* out = find_array(result);
    if (!out)
        k_param_error(k_routine(split_to_array), 1, "Result array not found");
    EmptyArray(out);
    std::string seps = separators && *separators ? separators : kDefaultSeparators;
    std::vector<std::string> tokens = Tokens(text ? text : "", seps);
    for (size_t i = 0; i < tokens.size(); i++)
        SetElementText(out, static_cast<int>(i) + 1, tokens[i]);
    kval_set_int(static_cast<int>(tokens.size()), &Result());
    return static_cast<int>(tokens.size());
}

namespace {
// Tokens of a table line; a token that begins with a double quote runs to the next quote that is
// followed by a separator or the end, without its quotes.
std::vector<std::string> LineFields(const std::string& line, const std::string& seps) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        i = line.find_first_not_of(seps, i);
        if (i == std::string::npos)
            break;
        // A quote followed by something other than a separator is part of the field: "5"6 in" x
        // gives 5"6 in and x. Two quotes together give an empty field, which unquoted text cannot.
        if (line[i] == '"') {
            size_t j = i + 1;
            for (;;) {
                j = line.find('"', j);
                if (j == std::string::npos || j + 1 >= line.size() || seps.find(line[j + 1]) != std::string::npos)
                    break;
                j++;
            }
            // With no closing quote the field takes the rest of the line.
            if (j == std::string::npos) {
                out.push_back(line.substr(i + 1));
                break;
            }
            out.push_back(line.substr(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        size_t j = line.find_first_of(seps, i);
        if (j == std::string::npos)
            j = line.size();
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}
}  // namespace

// Fills the result array with one element per line used, each an array of fields. Fields come from
// separators, or from fixed columns when columns is above 0. The arguments are checked before the
// array is emptied, but a file that cannot be read leaves it empty and returns 0.
int read_table_file(const char* result, const char* file, const char* startMark, int skip,
                    const char* endMark, int columns, const char* separators, const char* folder) {
    if (skip < 0)
        k_param_error(k_routine(read_table_file), 3, "Parameter has invalid value");
    std::string seps = separators && *separators ? separators : kDefaultSeparators;
    std::vector<int> starts;
    if (columns > 0) {
        list_restart();
        int previous = 0;
        for (int i = 0; i < columns; i++) {
            int c = list_next_int();
            if (c == 0)
                k_param_error(k_routine(read_table_file), 5, "columns start with 1, not 0");
            // Compared without the sign, which only says how leading separators are treated;
            // ascending order lets each column end where the next begins.
            if (std::abs(c) <= previous)
                k_param_error(k_routine(read_table_file), 5, "non-ascending column value");
            previous = std::abs(c);
            starts.push_back(c);
        }
    }
    VAR* out = find_array(result);
    if (!out)
        k_param_error(k_routine(read_table_file), 0, "Array not found");
    EmptyArray(out);
    CString path = file ? file : "";
    CString directory = folder && *folder ? CString(folder) : k_macro_folder();
    if (!directory.IsEmpty())
        path_prepend_dir(path, directory);
    CString text;
    if (!TarsoFileReadAscii(path, text))
        return 0;
    std::string all(static_cast<LPCSTR>(text), static_cast<size_t>(text.GetLength()));
    size_t at = 0;
    // Without a start mark, reading begins at the first line.
    bool started = !(startMark && *startMark);
    int toSkip = skip;
    int rows = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        size_t next = end == std::string::npos ? all.size() : end + 1;
        // The line keeps its newline for now; the blank-line test and the length limit below count
        // on that.
        std::string line = all.substr(at, next - at);
        at = next;
        if (!started) {
            if (line.compare(0, strlen(startMark), startMark) != 0)
                continue;
            // The marked line goes on to the tests below, so it is the first line that skip
            // counts: with skip 0 it becomes a row itself.
            started = true;
        }
        if (toSkip > 0) {
            toSkip--;
            continue;
        }
        // Tested after skipping, so an end mark among the skipped lines has no effect.
        if (endMark && *endMark && line.compare(0, strlen(endMark), endMark) == 0)
            break;
        // Empty lines take no row number. A line holding only spaces does, and in separator mode
        // it becomes a row without fields.
        if (line == "\n" || (!line.empty() && line[0] == '\r'))
            continue;
        if (line.size() >= 999)
            k_param_error(k_routine(read_table_file), 1, "Line too long in K program");
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        if (starts.empty()) {
            fields = LineFields(line, seps);
        } else {
            // A line that ends before the first column is left out: a first column of 5 needs at
            // least five characters.
            if (static_cast<int>(line.size()) < std::abs(starts[0]) - 1 + 1)
                continue;
            for (size_t c = 0; c < starts.size(); c++) {
                size_t from = static_cast<size_t>(std::abs(starts[c]) - 1);
                // Columns 1 and 6 give characters 1 to 5 and 6 to the end. A column beyond the end
                // of the line gives an empty field, so the row keeps its number of fields.
                size_t to = c + 1 < starts.size() ? static_cast<size_t>(std::abs(starts[c + 1]) - 1)
                                                  : line.size();
                std::string f = from < line.size() ? line.substr(from, std::min(to, line.size()) - from) : "";
                // A positive column loses its leading separators, a negative one keeps them;
                // trailing ones are removed from both.
                if (starts[c] > 0) {
                    size_t first = f.find_first_not_of(seps);
                    f = first == std::string::npos ? "" : f.substr(first);
                }
                size_t last = f.find_last_not_of(seps);
                f = last == std::string::npos ? "" : f.substr(0, last + 1);
                fields.push_back(f);
            }
        }
        rows++;
        VAR* row = k_array_element(out, rows);
        for (size_t i = 0; i < fields.size(); i++)
            SetElementText(row, static_cast<int>(i) + 1, fields[i]);
    }
    kval_set_int(rows, &Result());
    return rows;
}

// Compares each row of the first array with the rows of the second and, where element key1 equals
// element key2, adds a row to the result. The listed pairs say what goes in it: 1, 1, 2, 3 means
// element 1 of the first array's row, then element 3 of the second's.
int join_arrays(const char* result, const char* first, const char* second, int key1, int key2,
                int count, int firstOnly) {
    if (count % 2)
        k_param_error(k_routine(join_arrays), 5, "Must be in pairs");
    // The whole list is read and checked before the result array is emptied, so a bad pair leaves
    // the old values alone.
    std::vector<std::pair<int, int>> pairs;
    list_restart();
    for (int i = 0; i < count / 2; i++) {
        int array = list_next_int();
        int element = list_next_int();
        if (array != 1 && array != 2)
            k_param_error(k_routine(join_arrays), 5, "Array number must be 1 or 2");
        pairs.emplace_back(array, element);
    }
    VAR* out = find_array(result);
    if (!out)
        k_param_error(k_routine(join_arrays), 0, "Array not found");
    EmptyArray(out);
    // An array that does not exist has no rows either.
    VAR* a = find_array(first);
    VAR* b = find_array(second);
    if (count == 0 || !a || !b || !a->GetFirstChild() || !b->GetFirstChild())
        return SetResultInt(0);
    int rows = 0;
    for (KNODE* ra = a->GetFirstChild(); ra; ra = ra->GetNext()) {
        // A row without its key element matches nothing, not even another row that lacks one.
        VAR* keyA = Element(static_cast<VAR*>(ra), key1);
        if (!keyA)
            continue;
        for (KNODE* rb = b->GetFirstChild(); rb; rb = rb->GetNext()) {
            VAR* keyB = Element(static_cast<VAR*>(rb), key2);
            if (!keyB || !kval_equal(&keyA->m_value, &keyB->m_value))
                continue;
            VAR* row = k_array_element(out, ++rows);
            for (size_t j = 0; j < pairs.size(); j++) {
                VAR* source = pairs[j].first == 1 ? static_cast<VAR*>(ra) : static_cast<VAR*>(rb);
                VAR* e = Element(source, pairs[j].second);
                // Made even when the source has no such element, so the later columns keep their
                // numbers.
                VAR* target = k_array_element(row, static_cast<int>(j) + 1);
                if (e)
                    kval_copy(&e->m_value, &target->m_value);
            }
            // Ends the search for this row of the first array; the next row starts again at the
            // top of the second.
            if (firstOnly)
                break;
        }
    }
    // Means that both arrays had rows to compare, not that a match was found.
    return SetResultInt(1);
}
