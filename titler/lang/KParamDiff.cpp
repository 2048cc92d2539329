// The difference texts of parameter values: "name=value" with a soft space after it, for each value
// that is not its default, gathered into a text that is then added to the macro text.
#include <cmath>
#include <cstring>

#include "lang/KEDIT_DOC.h"
#include "lang/KOBJ.h"
#include "lang/KPARAM.h"
#include "lang/KPTR.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"

namespace {
// Each item brings its own separator at its end, so the next item can simply be added behind it.
constexpr char kSoftSpace = '\x04';

void Append(CString& text, const char* name, const CString& value) {
    CString item;
    item.Format("%s=%s%c", name, static_cast<LPCSTR>(value), kSoftSpace);
    text += item;
}

CString Number(double x) {
    CString text;
    format_double_text(text, x);
    return text;
}
}  // namespace

void param_diff_double(CString& text, const char* name, double value, double base) {
    if (std::fabs(value - base) > 1e-6)
        Append(text, name, Number(value));
}

void param_diff_int(CString& text, const char* name, int value, int base) {
    if (value == base)
        return;
    CString item;
    item.Format("%s=%d%c", name, value, kSoftSpace);
    text += item;
}

void param_diff_choice(CString& text, KPARAM* parameter, int value, int base) {
    if (!parameter || value == base)
        return;
    // The number is wrapped in a KVAL because the name lookup takes its choice in that form.
    KVAL v;
    kval_set_int(value, &v);
    Append(text, parameter->GetName(), quote_if_needed(parameter, param_choice_name(parameter, &v)));
}

// Null and the empty text are the same here, so null against an empty base adds nothing. A value
// emptied from a non-empty base is still written, as a pair of quotes.
void param_diff_string(CString& text, const char* name, const char* value, const char* base) {
    const char* a = value ? value : "";
    if (strcmp(a, base ? base : "") != 0)
        Append(text, name, quote_if_needed(nullptr, a));  // quoted, so that the text reads back whole
}

// Objects are compared through kobj_equal and not just by address here. The parentheses mark the
// re-creating text as one nested value.
void param_diff_object(CString& text, const char* name, KOBJ* value, KOBJ* base) {
    if (kobj_equal(value, base))
        return;
    Append(text, name, value ? "(" + kobj_action_text(value, 0x20000) + ")" : CString("@null"));
}

// The colour is written whole as soon as one component is off by more than the tolerance, since
// the item has no form for a single component. Components are scaled by 100, so 0.5 is written as
// the number 50.
void param_diff_rgb(CString& text, const char* name, const double rgb[3], const double base[3]) {
    if (std::fabs(rgb[0] - base[0]) <= 1e-6 && std::fabs(rgb[1] - base[1]) <= 1e-6 &&
        std::fabs(rgb[2] - base[2]) <= 1e-6)
        return;
    CString item;
    item.Format("%s=(rgb %s %s %s)%c", name, static_cast<LPCSTR>(Number(rgb[0] * 100)),
                static_cast<LPCSTR>(Number(rgb[1] * 100)), static_cast<LPCSTR>(Number(rgb[2] * 100)),
                kSoftSpace);
    text += item;
}

void macro_append_text(const char* text) {
    if (text && *text)
        RecordCommandText(text, FALSE, TRUE);
}

// Without differences nothing is recorded, not even the command's name, so a command whose values
// all equal their defaults leaves no line.
void macro_append_command(const char* command, const char* text) {
    if (!text || !*text)
        return;
    CString line;
    line.Format("%s %s", command ? command : "", text);
    RecordCommandText(line, FALSE, TRUE);
}
