#include "lang/KRegistrySettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <afxapp.h>

#include "app/TARSO_EXCEPTION.h"
#include "app/TarsoRegistry.h"
#include "lang/ACTION.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KLexer.h"
#include "lang/KOBJ.h"
#include "lang/KPARAM.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"

namespace {

// The separator marks of K text (soft space and indent) become a blank and a tab.
CString PlainText(CString text) {
    str_unmark_breaks(text);
    return text;
}

bool IsSwitch(KPARAM* p) { return (param_flags(p) & PARAM_SWITCH) != 0; }

CString SecondName(KPARAM* p) {
    const PARAM_DESC* row = p->GetDesc();
    return row && row->secondName ? CString(row->secondName) : CString();
}

bool NameMatches(KPARAM* p, const char* filter) {
    if (!filter || !*filter)
        return true;
    if (p->GetName().CompareNoCase(filter) == 0)
        return true;
    CString second = SecondName(p);
    return !second.IsEmpty() && second.CompareNoCase(filter) == 0;
}

void ReportWriteError(const CString& path, const CString& name) {
    CString text;
    format_string(text, "Error writing to registry for key '%s' value '%s'",
                  static_cast<LPCSTR>(path), static_cast<LPCSTR>(name));
    AfxMessageBox(text, MB_ICONEXCLAMATION);
}

}  // namespace

int kobj_registry_save(KOBJ* object, const char* section, const char* filter, HKEY hive) {
    // An object whose values its command refuses is not stored (nothing is written).
    KPTR<ACTION> action;
    try {
        action = object ? kobj_creating_action(object) : nullptr;
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    KCOMMAND* command = action ? action->GetCommand() : nullptr;
    if (!command)
        return 0;
    HKEY key = CreateUserRegistryKey(hive, section);
    if (!key)
        return 0;
    CString path = MakeUserRegistryPath(section);
    // Every write must succeed, not only the last one.
    bool allWritten = true;
    try {
        bool listSeen = false;
        KVAL* values = action->GetValues();
        int n = action->GetCount();
        for (int i = 0; i < n; i++) {
            KVAL& v = values[i];
            if (v.paramIndex == 255)
                continue;
            KPARAM* p = command->GetParam(v.paramIndex);
            if (!p || (param_flags(p) & PARAM_NOT_SAVED) || !NameMatches(p, filter))
                continue;
            CString text;
            if (IsSwitch(p) && v.type == KV_INT) {
                if (v.payload.i != 0 && v.payload.i != 1)
                    continue;
                text = v.payload.i ? "1" : "0";
            } else if (param_flags(p) & PARAM_LIST) {
                listSeen = true;
                text = PlainText(param_value_to_text(p, &v, 4));
                while (i + 1 < n && values[i + 1].paramIndex == v.paramIndex) {
                    i++;
                    text += " ";
                    text += PlainText(param_value_to_text(p, &values[i], 4));
                }
            } else {
                text = PlainText(param_value_to_text(p, &v, 4));
            }
            CString name = p->GetName();
            LSTATUS status =
                RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(text)),
                              static_cast<DWORD>(text.GetLength() + 1));
            if (status != ERROR_SUCCESS) {
                allWritten = false;
                ReportWriteError(path, name);
            }
        }
        KPARAM* listParam = kcommand_list_param(command);
        if (!listSeen && listParam && NameMatches(listParam, filter))
            RegDeleteValue(key, listParam->GetName());
    } catch (CException* e) {
        RegCloseKey(key);
        e->Delete();
        return 0;
    }
    RegCloseKey(key);
    return allWritten ? 1 : 0;
}

int kobj_registry_save_var(const char* name, const char* filter, HKEY hive) {
    KOBJ* object = find_sysvar(name);
    if (!object)
        return 0;
    return kobj_registry_save(object, name, filter, hive);
}

int kobj_registry_save_by_name(const char* name, HKEY hive) {
    return kobj_registry_save_var(name, "", hive);
}

int kobj_registry_collect(KOBJ* object, CStringArray& strings, const char* section, HKEY hive) {
    KPTR<ACTION> action(object ? kobj_creating_action(object) : nullptr);
    KCOMMAND* command = action ? action->GetCommand() : nullptr;
    if (!command)
        return 0;
    HKEY key = RegistryQueryValue(hive, section);
    if (!key)
        return 0;
    try {
        // Plain values first, object values after them.
        for (int pass = 0; pass < 2; pass++) {
            for (KNODE* node = command->GetFirstChild(); node; node = node->GetNext()) {
                auto* p = dynamic_cast<KPARAM*>(node);
                if (!p)
                    continue;
                bool isObject = kparam_value_type(param_flags(p)) == KV_OBJ;
                if (isObject != (pass == 1))
                    continue;
                CString name = p->GetName();
                DWORD type = 0, size = 0;
                if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
                    CString second = SecondName(p);
                    if (second.IsEmpty() ||
                        RegQueryValueEx(key, second, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
                        continue;
                    name = second;
                }
                std::vector<char> buffer(size + 2, '\0');
                DWORD got = size;
                if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                    &got) != ERROR_SUCCESS ||
                    type != REG_SZ)
                    continue;
                buffer[std::min<size_t>(got, size)] = '\0';
                strings.Add(p->GetName() + "=" + buffer.data());
            }
        }
    } catch (...) {
        strings.RemoveAll();
        RegCloseKey(key);
        throw;
    }
    RegCloseKey(key);
    return 1;
}

namespace {

// The commands whose calls a stored value may hold: they only make the values settings objects
// keep (boxes, fonts, looks with their details and shaders) and change nothing else.
const char* const kValueCommands[] = {"box",  "fbox",      "font",  "look", "face", "edge",    "shadow",
                                      "frame", "underline", "rgb",  "hsv",  "yuv",  "ramp",    "texture",
                                      "xform", nullptr};
const int kMaxValueDepth = 16;

struct LITERAL_SCAN {
    const char* start;
    const char* p;
    KVAL token;

    // The next token other than blanks; FALSE at the end of the text.
    BOOL Next() {
        do {
            if (!p)
                return FALSE;
            p = k_next_token(p, start, TRUE, &token);
        } while (token.type == TK_BLANK);
        return token.type != TK_END;
    }
    BOOL IsName() const {
        const char* chars = token.type == KV_STRING ? token.StringChars() : nullptr;
        return chars && !(token.tokenFlags & KVT_QUOTED) && chars[0] != '$';
    }
    // A value whose first token is read: a number, a text or name, a signed number, or a call of
    // one of the value commands with such values, keyword values and switches.
    BOOL Value(int depth) {
        switch (token.type) {
        case KV_INT:
        case KV_DOUBLE:
            return TRUE;
        case KV_STRING:
            return (token.tokenFlags & KVT_QUOTED) || IsName();
        case TK_MINUS:
            return Next() && (token.type == KV_INT || token.type == KV_DOUBLE);
        case TK_LPAREN:
            return depth < kMaxValueDepth && Call(depth + 1);
        default:
            return FALSE;
        }
    }
    BOOL Call(int depth) {
        if (!Next() || !IsName())
            return FALSE;
        BOOL known = FALSE;
        for (const char* const* name = kValueCommands; *name && !known; name++)
            known = strcmp(*name, token.StringChars()) == 0;
        if (!known)
            return FALSE;
        for (;;) {
            if (!Next())
                return FALSE;
            if (token.type == TK_RPAREN)
                return TRUE;
            if (token.type == TK_MINUS) {
                // A switch, or a negative number.
                if (!Next() || !(IsName() || token.type == KV_INT || token.type == KV_DOUBLE))
                    return FALSE;
                continue;
            }
            if (IsName()) {
                // A keyword: its value follows the sign at once.
                const char* after = p;
                KVAL next;
                const char* q = k_next_token(after, start, TRUE, &next);
                if (next.type == TK_ASSIGN) {
                    p = q;
                    if (!Next() || !Value(depth))
                        return FALSE;
                }
                continue;
            }
            if (!Value(depth))
                return FALSE;
        }
    }
};

}  // namespace

BOOL registry_value_is_literal(const char* text) {
    const char* equals = strchr(text, '=');
    LITERAL_SCAN scan{equals ? equals + 1 : text, nullptr, KVAL()};
    scan.p = scan.start;
    // Values separated by blanks (a list parameter takes several).
    while (scan.Next())
        if (!scan.Value(0))
            return FALSE;
    return scan.token.type == TK_END || !scan.p;
}

namespace {

// Applies one "name=value" text to the object held by @object; the error text, or empty.
CString ApplyStored(const CString& stored, const char* target) {
    if (!registry_value_is_literal(stored))
        return "Stored value is not a list of literal values";
    CString message;
    CString text;
    text.Format("edit %s %s", target, static_cast<LPCSTR>(stored));
    try_command_text(text, &message);
    return message;
}

}  // namespace

namespace {

// All values that are literals in one edit: each edit re-creates the whole object, so that a
// value at a time would cost as much again for every value the object has. FALSE when the edit
// failed (the object is then as it was) or some value is not a literal.
BOOL ApplyAllStored(const CStringArray& strings, const char* target) {
    CString text;
    text.Format("edit %s", target);
    for (INT_PTR i = 0; i < strings.GetSize(); i++) {
        if (!registry_value_is_literal(strings[i]))
            return FALSE;
        text += " " + strings[i];
    }
    CString message;
    try_command_text(text, &message);
    return message.IsEmpty();
}

}  // namespace

int kobj_registry_read(KOBJ* object, const char* section, HKEY hive) {
    if (!object)
        return 0;
    CStringArray strings;
    kobj_registry_collect(object, strings, section, hive);
    set_sysvar_object("@object", object);
    // When they do not go in together, a value at a time: each one that does not apply is named,
    // and the others still take effect.
    if (strings.GetSize() > 1 && ApplyAllStored(strings, "@object")) {
        set_sysvar_object("@object", nullptr);
        return 1;
    }
    for (INT_PTR i = 0; i < strings.GetSize(); i++) {
        CString error = ApplyStored(strings[i], "@object");
        if (error.IsEmpty())
            continue;
        CString text;
        format_string(text, "Error processing registry key:\n%s\\%s\n\n%s\n\n%s",
                      static_cast<LPCSTR>(GetHiveName(hive)),
                      static_cast<LPCSTR>(MakeUserRegistryPath(section)),
                      static_cast<LPCSTR>(strings[i]), static_cast<LPCSTR>(error));
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
    set_sysvar_object("@object", nullptr);
    return 1;
}

int kobj_registry_load(const char* name, HKEY hive) {
    KOBJ* object = find_sysvar(name);
    if (!object)
        return 0;
    CStringArray strings;
    kobj_registry_collect(object, strings, name, hive);
    CString target = name;
    if (target.IsEmpty() || target[0] != '@')
        target = "@" + target;
    for (INT_PTR i = 0; i < strings.GetSize(); i++)
        ApplyStored(strings[i], target);
    return 1;
}

int kobj_registry_values_text(KOBJ* object, CString& out, const char* section, HKEY hive) {
    CStringArray strings;
    kobj_registry_collect(object, strings, section, hive);
    for (INT_PTR i = 0; i < strings.GetSize(); i++)
        out += " " + strings[i];
    return 1;
}

int kobj_param_strings(KOBJ* object, CStringArray& strings, uint32_t mask) {
    KPTR<ACTION> action(object ? kobj_creating_action(object) : nullptr);
    KCOMMAND* command = action ? action->GetCommand() : nullptr;
    if (!command)
        return 0;
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < action->GetCount(); i++) {
            KVAL& v = action->GetValues()[i];
            KPARAM* p = v.paramIndex == 255 ? nullptr : command->GetParam(v.paramIndex);
            if (!p || (param_flags(p) & mask))
                continue;
            bool isObject = v.type == KV_OBJ;
            if (isObject != (pass == 1))
                continue;
            if (IsSwitch(p) && v.type == KV_INT) {
                if (v.payload.i == 0 || v.payload.i == 1)
                    strings.Add(p->GetName() + (v.payload.i ? "=1" : "=0"));
                continue;
            }
            strings.Add(p->GetName() + "=" + PlainText(param_value_to_text(p, &v, 0)));
        }
    }
    return 1;
}
