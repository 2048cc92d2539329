// Command arguments: the raw argument action of a call (positional values, keyword pairs,
// options) and its binding to the command's parameters; parameter and keyword-table lookups.
#include <algorithm>
#include <cstring>
#include <vector>

#include "lang/ACTION.h"
#include "lang/KBinding.h"
#include "lang/KENUM.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KLexer.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KUtil.h"
#include "lang/KValues.h"

// ---- parameters ----------------------------------------------------------------------------------------

uint32_t param_flags(const KPARAM* parameter) {
    // A missing parameter or descriptor reads as no flags, so callers can test bits without
    // checking first.
    return parameter && parameter->GetDesc() ? parameter->GetDesc()->flags : 0;
}

KPARAM* find_param_by_index(KCOMMAND* command, int index) {
    if (!command)
        return nullptr;
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext())
        if (auto* p = dynamic_cast<KPARAM*>(n))
            if (p->m_value.paramIndex == index)
                return p;
    return nullptr;
}

// Only KPARAM children are counted, so other children leave no gaps. The number is held in a byte
// and stays unique for at most 256 parameters.
void number_params(KCOMMAND* command) {
    int index = 0;
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext())
        if (auto* p = dynamic_cast<KPARAM*>(n))
            p->m_value.paramIndex = static_cast<BYTE>(index++);
}

// Accepts the full name or the alias, case-sensitive. The abbreviating lookup below compares
// secondName instead of alias, so the two do not accept the same spellings.
KPARAM* find_param(KCOMMAND* command, const char* name) {
    if (!command || !name || !*name)
        return nullptr;
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext()) {
        auto* p = dynamic_cast<KPARAM*>(n);
        if (!p || !p->GetDesc())
            continue;
        const PARAM_DESC* d = p->GetDesc();
        if ((d->name && strcmp(d->name, name) == 0) || (d->alias && strcmp(d->alias, name) == 0))
            return p;
    }
    return nullptr;
}

// An exact match wins at once, even after an ambiguity was seen, so a name that begins another one
// stays reachable. With parameters "color" and "column", "colo" finds the first and "col" gives
// K_AMBIGUOUS_PARAM, a marker that callers must test for before using the result as a parameter.
KPARAM* find_param_abbrev(KCOMMAND* command, const char* name) {
    if (!command || !name || !*name)
        return nullptr;
    size_t len = strlen(name);
    KPARAM* candidate = nullptr;
    bool ambiguous = false;
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext()) {
        auto* p = dynamic_cast<KPARAM*>(n);
        if (!p || !p->GetDesc())
            continue;
        const char* first = p->GetDesc()->name ? p->GetDesc()->name : "";
        const char* second = p->GetDesc()->secondName;
        if (strcmp(first, name) == 0 || (second && strcmp(second, name) == 0))
            return p;
        if (strlen(first) > len && strncmp(first, name, len) == 0) {
            if (candidate)
                ambiguous = true;
            candidate = p;
        } else if (second && strlen(second) > len && strncmp(second, name, len) == 0) {
            if (candidate && candidate != p)
                ambiguous = true;
            candidate = p;
        }
    }
    return ambiguous ? K_AMBIGUOUS_PARAM : candidate;
}

int compare_params(KPARAM* a, KPARAM* b) {
    return k_strcmp_case(a ? static_cast<LPCSTR>(a->GetName()) : nullptr, b ? static_cast<LPCSTR>(b->GetName()) : nullptr);
}

const CHOICE_DESC* kenum_of_value(const KENUM* choices) { return choices ? choices->Rows() : nullptr; }

// Answers the first list parameter while bind_keywords settles on the last, so the two agree only
// when a command has at most one.
KPARAM* kcommand_list_param(KCOMMAND* command) {
    if (!command)
        return nullptr;
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext())
        if (auto* p = dynamic_cast<KPARAM*>(n))
            if (param_flags(p) & PARAM_LIST)
                return p;
    return nullptr;
}

// ---- keyword tables ----------------------------------------------------------------------------------

const CHOICE_DESC* kwtab_find_exact(const CHOICE_DESC* table, const char* name) {
    // The walk stops only at a match or at the CHOICE_LAST row, so a table without that flag would
    // be read past its end. Rows without a name are passed over.
    for (const CHOICE_DESC* r = table; r && name; r++) {
        if (r->name && strcmp(r->name, name) == 0)
            return r;
        if (r->flags & CHOICE_LAST)
            break;
    }
    return nullptr;
}

// -1 means not found, which is why kwtab_find_value refuses to look for that value.
int kwtab_value(const CHOICE_DESC* table, const char* name) {
    const CHOICE_DESC* r = kwtab_find_exact(table, name);
    return r ? r->value : -1;
}

const CHOICE_DESC* kwtab_find(const CHOICE_DESC* table, const char* text) {
    if (!table || !text || !*text)
        return nullptr;
    // The exact search goes first so that a keyword which is the beginning of another is not
    // reported as ambiguous.
    if (const CHOICE_DESC* exact = kwtab_find_exact(table, text))
        return exact;
    size_t len = strlen(text);
    const CHOICE_DESC* found = nullptr;
    for (const CHOICE_DESC* r = table;; r++) {
        if (r->name && strncmp(r->name, text, len) == 0) {
            if (found)
                return K_AMBIGUOUS_CHOICE;
            found = r;
        }
        if (r->flags & CHOICE_LAST)
            break;
    }
    return found;
}

// When several rows share a value, the first one in the table is the answer.
const CHOICE_DESC* kwtab_find_value(const CHOICE_DESC* table, int value) {
    if (!table || value == -1)
        return nullptr;
    for (const CHOICE_DESC* r = table;; r++) {
        if (r->value == value)
            return r;
        if (r->flags & CHOICE_LAST)
            break;
    }
    return nullptr;
}

CString kwtab_name(const CHOICE_DESC* table, int value) {
    const CHOICE_DESC* r = kwtab_find_value(table, value);
    return r && r->name ? CString(r->name) : CString();
}

CString kwtab_help(const CHOICE_DESC* table, int value) {
    const CHOICE_DESC* r = kwtab_find_value(table, value);
    if (!r)
        return CString();
    // A row without help text falls back to its keyword.
    return r->help && *r->help ? CString(r->help) : CString(r->name ? r->name : "");
}

int kwtab_count(const CHOICE_DESC* table) {
    int n = 0;
    for (const CHOICE_DESC* r = table; r; r++) {
        n++;
        if (r->flags & CHOICE_LAST)
            break;
    }
    return n;
}

// ---- raw argument actions ---------------------------------------------------------------------------------

namespace {

// Compiles a run of tokens into an expression action. The tokens are copied so that an end token
// can be added without touching the caller's array, where the next argument follows directly.
ACTION* ExpressionOf(KVAL* tokens, int count, int position) {
    std::vector<KVAL> t(tokens, tokens + count);
    KVAL end;
    end.type = TK_EOS;
    end.position = position;
    t.push_back(end);
    int n = 0;
    KVAL* out = compile_expression(t.data(), static_cast<int>(t.size()), &n);
    auto* action = new ACTION(ACTION_EXPRESSION, n);
    // The values must be taken over before the array that holds them is freed.
    for (int i = 0; i < n; i++)
        kval_take(&out[i], &action->GetValues()[i]);
    kval_array_free(out);
    action->m_position = position;
    finish_action(action);
    return action;
}

}  // namespace

// Splits a call at its blanks into a raw action without matching anything to parameters yet. The
// layout is tokens[0], then the arguments, then a TK_EOS value; bind_keywords relies on it when it
// skips the first and last value. A keyword becomes two values, the flagged name and its value,
// and an option one flagged name. The command may be null, in which case no parameter rules apply.
ACTION* compile_arguments(KCOMMAND* command, KVAL* tokens, int count, int position) {
    CMD_DESC* row = command ? command->GetDesc() : nullptr;
    KPARAM* first = command ? command->GetParam(0) : nullptr;
    // A compile-time command whose single parameter is not a list takes the rest of the statement
    // as one argument, blanks included.
    bool oneArg = row && (row->flags & CMD_COMPILE_TIME) && first && !command->GetParam(1) &&
                  !(param_flags(first) & PARAM_LIST);
    bool keywordList = row && (row->flags & CMD_KEYWORD_LIST);
    std::vector<KVAL> values;
    // At most a value a token and the end: room made once, not grown by copying values.
    values.reserve(static_cast<size_t>(count) + 1);
    values.push_back(tokens[0]);
    int i = 1;
    bool waiting = false;  // a keyword waits for its value
    auto atEnd = [&](int k) { return k >= count || tokens[k].type == TK_EOS; };
    for (;;) {
        while (!atEnd(i) && tokens[i].type == TK_BLANK)
            i++;
        if (atEnd(i))
            break;
        int a = i;
        int b = a;
        while (!atEnd(b) && (oneArg || tokens[b].type != TK_BLANK))
            b++;
        i = b;
        // A keyword is a name with the assign token directly behind it. Commands with a keyword
        // list accept any string token there, not just a plain name.
        if (!waiting && tokens[a].type == KV_STRING && b - a >= 2 && tokens[a + 1].type == TK_ASSIGN &&
            (is_plain_name(&tokens[a]) || keywordList)) {
            KVAL keyword = tokens[a];
            keyword.tokenFlags |= KVT_KEYWORD;
            values.push_back(keyword);
            a += 2;
            // Nothing follows the assign token before the blank, so "x= 5" is read like "x=5": a
            // and b move on to the token 5.
            if (a == b) {
                // The value is the next argument.
                while (!atEnd(i) && tokens[i].type == TK_BLANK)
                    i++;
                if (atEnd(i))
                    k_error_at(keyword.position, "keyword without value");
                a = i;
                b = a;
                while (!atEnd(b) && tokens[b].type != TK_BLANK)
                    b++;
                i = b;
            }
        } else if (!waiting && tokens[a].type == TK_MINUS && b - a >= 2 &&
                   is_plain_name(&tokens[a + 1])) {
            // An option is exactly the minus and its name, so a third token before the blank is an
            // error. A minus that no plain name follows is left to the expression branch below.
            if (b - a != 2)
                k_error_at(tokens[a + 2].position, "unexpected character in boolean");
            KVAL option = tokens[a + 1];
            option.tokenFlags |= KVT_OPTION;
            values.push_back(option);
            continue;
        }
        // A lone literal or name is stored as it is; anything else is compiled into an expression
        // object.
        if (b - a == 1 && (tokens[a].type == KV_INT || tokens[a].type == KV_DOUBLE ||
                           tokens[a].type == KV_STRING || tokens[a].type == KV_OBJ)) {
            KVAL v = tokens[a];
            // With a command, resolving waits for compile_value, because there the parameter's
            // type decides whether the name is resolved.
            if (!command && is_variable_name(&v))
                resolve_variable_token(&v);
            values.push_back(v);
        } else {
            KVAL v;
            ACTION* expression = ExpressionOf(tokens + a, b - a, tokens[a].position);
            kval_set_object(expression, &v);
            v.position = tokens[a].position;
            values.push_back(v);
        }
    }
    KVAL end;
    end.type = TK_EOS;
    // The end value takes the position of the token that stopped the scan, or the statement's
    // position when the tokens ran out.
    end.position = atEnd(i) && i < count ? tokens[i].position : position;
    values.push_back(end);
    // At most two values an argument: the estimate the action is made with.
    int blanks = 0, statement = 0;
    for (; statement < count && tokens[statement].type != TK_EOS; statement++)
        blanks += tokens[statement].type == TK_BLANK;
    // For a name and two plain arguments there are 5 tokens with 2 blanks, so the limit is min(7,
    // 6) = 6, and 4 values are made. The single-argument form needs at most 4: name, keyword,
    // value and end.
    const size_t estimate = oneArg ? 4 : static_cast<size_t>(std::min(2 * blanks + 3, statement + 1));
    if (values.size() > estimate)
        k_runtime_error("too many KVAL's in kfile_action!!");
    auto* action = new ACTION(ACTION_KFILE, static_cast<int>(values.size()));
    for (size_t k = 0; k < values.size(); k++)
        kval_copy(&values[k], &action->GetValues()[k]);
    action->m_position = position;
    return action;
}

namespace {

// Turns one raw value into the value bound to a parameter, working on a copy so that the raw
// action stays intact until binding has succeeded.
void compile_value(const KVAL* value, KVAL* slot, KPARAM* parameter, KCOMMAND* command) {
    KVAL v;
    kval_copy(value, &v);
    uint32_t flags = param_flags(parameter);
    if ((flags & PARAM_TYPE_MASK) != 6 && is_variable_name(&v))
        resolve_variable_token(&v);
    // An unchecked parameter receives an action in every case: a value that is not one yet is
    // wrapped in a one-value expression. This makes the cast below valid.
    if (flags & PARAM_UNCHECKED) {
        bool isAction = v.type == KV_OBJ && dynamic_cast<ACTION*>(v.payload.object);
        if (!isAction) {
            auto* expression = new ACTION(ACTION_EXPRESSION, 1);
            kval_copy(&v, &expression->GetValues()[0]);
            expression->m_position = v.position;
            int position = v.position;
            kval_set_object(expression, &v);
            v.position = position;
        }
        auto* expression = static_cast<ACTION*>(v.payload.object);
        // The expected type and class are noted on the expression for later, except for
        // compile-time commands.
        if (!(command->GetDesc()->flags & CMD_COMPILE_TIME)) {
            expression->m_expectedType = static_cast<BYTE>(kparam_value_type(flags));
            expression->m_expectedClass = parameter->GetDesc()->classTag;
        }
    }
    kval_copy(&v, slot);
    // The flags come from the raw value, since v may have been resolved or wrapped. The parameter
    // index is needed because parameters without an argument leave no value behind, so a value's
    // place does not tell its parameter.
    slot->tokenFlags = value->tokenFlags;
    slot->paramIndex = static_cast<BYTE>(parameter->GetIndex());
}

// Holds a positional argument until a parameter takes it; keywords and options are kept in the
// slot arrays instead.
struct Arg {
    int raw;        // index of the value in the raw action
    int kind;       // 0 positional, 1 keyword, 2 option
    int position;   // argument number (a keyword pair counts once)
    bool used = false;
};

}  // namespace

// Binds a raw action to the command's parameters in two passes. The first sorts the raw values
// into keyword and option slots, positional arguments and list extras; the second walks the
// parameters in order and collects their values. The result replaces the contents of the same
// action, so the caller's pointer stays good. With parameters a, b, c, the call "1 c=2 3" binds
// a=1, b=3, c=2.
ACTION* bind_keywords(KCOMMAND* command, ACTION* action, int flags) {
    (void)flags;
    KVAL* raw = action->GetValues();
    int rawCount = action->GetCount();
    std::vector<KPARAM*> params;
    for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext())
        if (auto* p = dynamic_cast<KPARAM*>(n))
            params.push_back(p);
    // This is a place in params, yet it is compared with GetIndex() below, so the parameters must
    // be numbered in child order, as number_params does.
    int listIndex = -1;
    for (size_t k = 0; k < params.size(); k++)
        if (param_flags(params[k]) & PARAM_LIST)
            listIndex = static_cast<int>(k);
    bool keywordList = (command->GetDesc()->flags & CMD_KEYWORD_LIST) && listIndex >= 0;

    // Indexed by parameter: the raw value that fills it, the option's value (0xFF marks a keyword)
    // and the argument number in the call. An entry of -1 in slot means that no keyword or option
    // named the parameter.
    std::vector<int> slot(192, -1);
    std::vector<int> optionValue(192, 0);
    std::vector<int> slotArg(192, -1);
    std::vector<Arg> args;
    std::vector<int> listExtra;  // raw values that go to the list (keyword-list binding)
    std::vector<int> switches;   // raw values of the keywords and options, in order
    int argNo = 0;
    bool listOpen = false;
    bool passing = false;
    for (int r = 1; r < rawCount - 1; r++) {
        KVAL& v = raw[r];
        // Once passing is set, the rest of the call belongs to the list, keywords and options
        // included.
        if (passing) {
            listExtra.push_back(r);
            continue;
        }
        if (v.tokenFlags & (KVT_KEYWORD | KVT_OPTION)) {
            bool keyword = (v.tokenFlags & KVT_KEYWORD) != 0;
            CString name = v.String();
            KPARAM* p = nullptr;
            int value = 1;
            if (keywordList) {
                p = find_param(command, name);
                // The whole name is tried first, so a parameter whose own name starts with "no" is
                // found as itself. Otherwise "-noecho" looks up "echo" and gives it 0.
                if (!p && !keyword && name.Left(2) == "no") {
                    p = find_param(command, name.Mid(2));
                    value = 0;
                }
                // Keywords of the command's own parameters after the list (edit's delete, thru
                // ...) are matched too; the list's own keyword passes the rest on.
                if (!p || slot[p->GetIndex()] >= 0 || (keyword && p->GetIndex() == listIndex)) {
                    passing = true;
                    listExtra.push_back(r);
                    continue;
                }
            } else {
                p = find_param_abbrev(command, name);
                if (!p && !keyword && name.Left(2) == "no") {
                    p = find_param_abbrev(command, name.Mid(2));
                    value = 0;
                }
                if (!p || p == K_AMBIGUOUS_PARAM) {
                    const char* what = p ? "ambiguous" : "undefined";
                    // The first call must not return, or a keyword would be reported as an option
                    // as well; the code below likewise relies on p being a real parameter.
                    if (keyword)
                        k_error_at(v.position, "%s keyword '%s'=", what, static_cast<LPCSTR>(name));
                    k_error_at(v.position, "%s option -'%s'", what, static_cast<LPCSTR>(name));
                }
            }
            int index = p->GetIndex();
            if (index > 191)
                k_runtime_error("too many keyword parameters!!");
            if (slot[index] >= 0)
                k_error_at(v.position, keyword ? "repeated keyword" : "repeated option");
            // A keyword's value is the raw value after it, which the r++ below then skips; an
            // option stands for itself.
            slot[index] = keyword ? r + 1 : r;
            optionValue[index] = keyword ? 0xFF : value;
            switches.push_back(r);
            // A keyword and its value count as one argument, so this number can be compared with
            // the parameter's place.
            slotArg[index] = argNo++;
            // Only the list's own keyword leaves the list open; a different keyword or an option
            // closes it again.
            listOpen = keyword && index == listIndex;
            if (keyword)
                r++;
            continue;
        }
        if (listOpen) {
            raw[r].tokenFlags |= KVT_AFTER_LIST;
            continue;
        }
        if (keywordList) {
            int before = 0;
            for (const Arg& a : args)
                if (a.kind == 0)
                    before++;
            // As many positional arguments as there are parameters before the list go to those
            // parameters. With the list at index 1, the second positional argument starts the
            // list.
            if (before >= listIndex) {
                passing = true;
                listExtra.push_back(r);
                continue;
            }
        }
        args.push_back({r, 0, argNo++});
    }

    std::vector<KVAL> bound;
    bound.reserve(static_cast<size_t>(rawCount) + params.size());
    size_t nextPositional = 0;
    // Stays true while each bound argument stood in the call at its parameter's own place.
    bool inOrder = true;
    auto waitingPositional = [&]() {
        for (size_t k = nextPositional; k < args.size(); k++)
            if (!args[k].used)
                return static_cast<int>(k);
        return -1;
    };
    for (size_t k = 0; k < params.size(); k++) {
        KPARAM* p = params[k];
        int index = p->GetIndex();
        if (index < 192 && slot[index] >= 0) {
            int waiting = waitingPositional();
            // A keyword may come before waiting positional arguments only when everything so far
            // stood in place. With a, b, c, "1 b=2 3" passes, but "b=2 1 3" fails: a takes 1 out
            // of place, and 3 still waits when b is reached.
            if (waiting >= 0 && !(inOrder && slotArg[index] == static_cast<int>(k))) {
                // The error is placed at whichever of the two conflicting arguments comes later in
                // the text.
                int later = std::max(raw[slot[index]].position, raw[args[static_cast<size_t>(waiting)].raw].position);
                k_set_error_position(later);
                k_node_error(p, "parameter already supplied");
            }
            if (optionValue[index] == 0xFF) {
                KVAL v;
                compile_value(&raw[slot[index]], &v, p, command);
                bound.push_back(v);
                // The values flagged after the list's keyword follow its first value, so "list=a b
                // c" yields three values with the same parameter index.
                if (static_cast<int>(k) == listIndex)
                    for (int r = slot[index] + 1; r < rawCount - 1 && (raw[r].tokenFlags & KVT_AFTER_LIST); r++) {
                        KVAL more;
                        compile_value(&raw[r], &more, p, command);
                        bound.push_back(more);
                    }
            } else {
                KVAL v;
                kval_set_int(optionValue[index], &v);
                v.position = raw[slot[index]].position;
                v.paramIndex = static_cast<BYTE>(index);
                bound.push_back(v);
            }
            if (slotArg[index] != static_cast<int>(k))
                inOrder = false;
            continue;
        }
        if (static_cast<int>(k) == listIndex) {
            // The list takes the waiting values up to the next keyword or option; values after
            // it are left waiting, for the order rule to refuse.
            size_t end = args.size();
            int first = waitingPositional();
            if (first >= 0 && !keywordList) {
                const int from = args[static_cast<size_t>(first)].raw;
                // The switches stand in ascending raw order, so the first one past from is the
                // nearest. For "x y -opt z" the raw indices are 1, 2, 3 and 4; end stops at 2, the
                // list takes x and y, and z keeps waiting.
                for (int r : switches)
                    if (r > from) {
                        end = static_cast<size_t>(first);
                        while (end < args.size() && args[end].raw < r)
                            end++;
                        break;
                    }
            }
            for (size_t a = nextPositional; a < end; a++) {
                KVAL v;
                compile_value(&raw[args[a].raw], &v, p, command);
                bound.push_back(v);
                args[a].used = true;
            }
            nextPositional = end;
            // These are copied without compile_value, so names stay unresolved and keyword flags
            // remain for whoever reads the list.
            for (int r : listExtra) {
                KVAL v;
                kval_copy(&raw[r], &v);
                v.paramIndex = static_cast<BYTE>(index);
                bound.push_back(v);
            }
            // Places no longer match parameter numbers after a list, so a later keyword is refused
            // while a positional argument still waits.
            inOrder = false;
            continue;
        }
        int waiting = waitingPositional();
        // A parameter without an argument is left out of the result and gets no default here.
        if (waiting < 0)
            continue;
        Arg& a = args[static_cast<size_t>(waiting)];
        a.used = true;
        nextPositional = static_cast<size_t>(waiting) + 1;
        if (a.position != static_cast<int>(k))
            inOrder = false;
        KVAL v;
        compile_value(&raw[a.raw], &v, p, command);
        bound.push_back(v);
    }
    // Whatever no parameter took is an error, reported at the first such argument.
    int left = waitingPositional();
    if (left >= 0)
        k_error_at(raw[args[static_cast<size_t>(left)].raw].position, "unexpected positional parameter");
    // Each bound value comes from a raw value of its own, and the name and end value are dropped,
    // so the result should fit in the raw count.
    if (static_cast<int>(bound.size()) > rawCount)
        k_runtime_error("cmd action bigger than kfile action!!");
    // The old values may go only now, since raw points into them and bound holds copies. An
    // argument error raised earlier leaves them in the action.
    action_truncate(action, 0);
    auto* fresh = new ACTION(command->IsBuiltIn() ? ACTION_COMMAND : ACTION_KFUNC,
                             static_cast<int>(bound.size()));
    for (size_t k = 0; k < bound.size(); k++)
        kval_copy(&bound[k], &fresh->GetValues()[k]);
    fresh->m_command = command;
    fresh->m_position = action->m_position;
    int position = action->m_position;
    // The filled contents move into the caller's action, and the position is set again afterwards
    // so that it does not depend on what TakeContents does with it.
    action->TakeContents(fresh);
    action->m_position = position;
    // The emptied shell floats on the reference list until the next idle time.
    return action;
}

ACTION* compile_arguments_default(KCOMMAND* command, ACTION* action) {
    return bind_keywords(command, action, 0);
}
