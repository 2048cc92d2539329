/*
 * Text helpers on CString: bounded formatting, search and replacement, the break marks of K text,
 * conversion between numbers and text, and a debug trace. The formatting entry points share one
 * stack-buffer routine, so they share its length limit. Longer rewrites build a std::string and
 * assign the result at the end. Number parsing answers the K no-value constants instead of raising
 * errors, and real formatting ends in trim_number_text, which gives numbers their short K form.
 */
#include "lang/KStrings.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mbstring.h>
#include <new>
#include <string>
#include <windows.h>

#include "lang/KVAL.h"

namespace {
constexpr int kFormatBuffer = 4096;

// Text past 4095 characters is cut; _vsnprintf then writes no terminator, so the last byte is set
// by hand. The result is assigned only after formatting, so an argument may point into the old
// text of result. A null format gives an empty text.
void FormatInto(CString& result, const char* format, va_list args) {
    char buffer[kFormatBuffer];
    buffer[0] = 0;
    if (format)
        _vsnprintf(buffer, sizeof buffer - 1, format, args);
    buffer[sizeof buffer - 1] = 0;
    result = buffer;
}
}  // namespace

// ---- strings -----------------------------------------------------------------------------------------

void make_fixed_string(CString& result, int length, const char* text) {
    if (!text || length <= 0) {
        result.Empty();
        return;
    }
    // The length is an upper limit, not a padding width: a shorter text keeps its own length.
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(length))
        n = static_cast<size_t>(length);
    result = CString(text, static_cast<int>(n));
}

void cstring_reserve(CString& string, int length) {
    int n = string.GetLength();
    string.GetBuffer(length > n ? length : n);
    // Passing the old length keeps the text as it was; only the capacity grows.
    string.ReleaseBuffer(n);
}

void cstring_clear(CString& string) {
    // GetBuffer gives this string a buffer of its own, so other strings sharing the text keep it.
    LPSTR buffer = string.GetBuffer(0);
    buffer[0] = 0;
    string.ReleaseBuffer(0);
}

// Also accepts a CString whose memory was zeroed but never constructed. Its single pointer is read
// as raw bytes, and when null an empty string is constructed in place first, because the
// destructor reaches its header through that pointer. The storage itself is not freed.
void destroy_cstring(CString* string) {
    void* data = nullptr;
    std::memcpy(&data, static_cast<void*>(string), sizeof data);
    if (!data)
        new (string) CString();
    string->~CString();
}

void load_string(CString& string, UINT id) {
    if (!string.LoadString(id))
        string.Empty();
}

void format_string_id(CString& result, UINT id, ...) {
    CString format;
    load_string(format, id);
    va_list args;
    va_start(args, id);
    FormatInto(result, format, args);
    va_end(args);
}

void format_string(CString& result, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInto(result, format, args);
    va_end(args);
}

void format_string_v(CString& result, const char* format, va_list args) {
    FormatInto(result, format, args);
}

void serialize_cstring(CString& string, CArchive& ar) {
    if (ar.IsStoring()) {
        ar << string;
        return;
    }
    ar >> string;
    // A stored text of one null character stands for the empty string.
    if (string.GetLength() == 1 && string[0] == 0)
        string.Empty();
}

// Compares upper-cased copies, so the caller's string stays as it is; answers -1 when the text is
// not found.
int str_find_nocase(const CString& string, const char* text) {
    CString haystack(string);
    CString needle(text ? text : "");
    haystack.MakeUpper();
    needle.MakeUpper();
    return haystack.Find(needle);
}

void str_replace_char(CString& string, char from, char to) { string.Replace(from, to); }

void str_replace(CString& string, const char* oldText, const char* newText) {
    if (!oldText || !*oldText)
        return;
    std::string text(static_cast<LPCSTR>(string), string.GetLength());
    std::string from(oldText);
    std::string to(newText ? newText : "");
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(from, start);
        if (at == std::string::npos)
            break;
        out.append(text, start, at - start);
        out += to;
        // The search resumes after the match in the source text, so inserted text is not searched
        // again: replacing "a" by "aa" ends, and "aaa" with "aa" to "b" gives "ba".
        start = at + from.size();
    }
    out.append(text, start, std::string::npos);
    string = CString(out.c_str(), static_cast<int>(out.size()));
}

void str_remove_char(CString& string, char ch) { string.Remove(ch); }

void str_capitalize(CString& string) {
    if (string.IsEmpty())
        return;
    string.MakeLower();
    auto first = static_cast<unsigned char>(string[0]);
    // The lead byte of a double-byte character is left alone, since changing one byte would break
    // the pair.
    if (!_ismbblead(first))
        string.SetAt(0, static_cast<char>(_mbctoupper(first)));
}

void str_translate(CString& string, const char* const* table, BOOL reverse) {
    if (!table)
        return;
    // The table is a flat list of pairs ended by a null or empty first text, also when reading in
    // reverse. Only a match of the whole string is replaced.
    for (const char* const* pair = table; pair[0] && pair[0][0]; pair += 2) {
        const char* match = reverse ? pair[1] : pair[0];
        const char* other = reverse ? pair[0] : pair[1];
        if (match && string == match)
            string = other ? other : "";
    }
}

// Once the marks are gone str_wrap finds no places to break, so wrapping has to come first.
void str_unmark_breaks(CString& string) {
    string.Replace('\3', '\t');
    string.Replace('\4', ' ');
}

void str_quote(CString& result, const char* text) {
    std::string out("\"");
    for (const char* p = text; p && *p; p++) {
        // An inner quote is doubled: a"b becomes "a""b". A null text gives a pair of quotes.
        if (*p == '"')
            out += '"';
        out += *p;
    }
    out += '"';
    result = out.c_str();
}

// Turns the marks into white space and breaks lines wider than width with a backslash
// continuation, preferably just after a mark. A tab counts as four columns; existing line ends
// restart the count.
void str_wrap(CString& string, int width) {
    if (width <= 0)
        width = 72;
    std::string in(static_cast<LPCSTR>(string), string.GetLength());
    std::string out;
    out.reserve(in.size() + in.size() / 16 + 8);
    int column = 0;
    long breakAt = -1;  // output length just after the last break opportunity of the line
    for (size_t i = 0; i < in.size(); i++) {
        char c = in[i];
        if (c == '\3') {
            out += '\t';
            // A mark at the start of a line offers no break, which would only leave a blank line.
            if (column > 0)
                breakAt = static_cast<long>(out.size());
            column += 4;
        } else if (c == '\4') {
            out += ' ';
            if (column > 0)
                breakAt = static_cast<long>(out.size());
            column += 1;
        } else if (c == '\n') {
            out += c;
            column = 0;
            breakAt = -1;
            continue;
        } else if (c == '\r') {
            out += c;
            continue;
        } else {
            out += c;
            column += 1;
        }
        if (column > width) {
            if (breakAt >= 0) {
                // Every input character made one output character: scan again after the break.
                size_t after = out.size() - static_cast<size_t>(breakAt);
                out.resize(static_cast<size_t>(breakAt));
                out += "\\\r\n\t";
                // Steps back to the mark, and the loop's increment moves on to the character after
                // it. With width 10, "abc", a soft space and "defghijk" overflow at j (index 10);
                // seven characters are dropped, i becomes 3, and scanning resumes at d.
                i -= after;
            } else {
                // Without a mark the line is cut after the current character, and no tab is added,
                // as it would put white space inside the unbroken text.
                out += "\\\r\n";
            }
            column = 0;
            breakAt = -1;
        }
    }
    string = CString(out.c_str(), static_cast<int>(out.size()));
}

void str_trim(CString& string) { string.Trim(); }

// Parts are added to what the list already holds. Runs of separators make no empty parts: "a; b"
// gives a and b.
void split_list(const char* text, CStringList& list) {
    std::string part;
    for (const char* p = text; p && *p; p++) {
        if (*p == ';' || *p == ' ') {
            if (!part.empty())
                list.AddTail(CString(part.c_str()));
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty())
        list.AddTail(CString(part.c_str()));
}

CString& assign_string(CString& string, const CString& other) {
    string = other;
    return string;
}

// ---- numbers -------------------------------------------------------------------------------------------

void format_int(CString& result, int n) { format_string(result, "%d", n); }

void format_int_text(CString& result, int n) {
    char digits[16];
    // Widened before negation, because the magnitude of INT_MIN does not fit an int.
    unsigned long long magnitude = n < 0 ? -static_cast<long long>(n) : n;
    std::snprintf(digits, sizeof digits, "%llu", magnitude);
    std::string out = n < 0 ? "-" : "";
    size_t length = std::strlen(digits);
    for (size_t i = 0; i < length; i++) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets them at i =
        // 1 and 4, giving 1,234,567. The sign is kept apart, so none follows it.
        if (i > 0 && (length - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    result = out.c_str();
}

int parse_int(const char* text) {
    if (!text || !*text)
        return K_NOVAL_INT;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an older ERANGE would refuse a good
    // number.
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    // The whole text must be consumed: " 12" gives 12, while "12 " and "12x" give K_NOVAL_INT.
    if (*end || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return K_NOVAL_INT;
    return static_cast<int>(value);
}

double parse_double(const char* text) {
    if (!text || !*text)
        return K_NOVAL_REAL;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // Text without a number stops at its first character and is refused here too.
    if (*end)
        return K_NOVAL_REAL;
    return value;
}

void format_double_text(CString& result, double x) {
    double m = std::fabs(x);
    const char* format = nullptr;
    if (m > 1 && m < 10000000)
        format = "%.6f";
    else if (m >= 0.0001 && m <= 1)
        format = m >= 0.1 ? "%.6f" : m >= 0.01 ? "%.7f" : m >= 0.001 ? "%.8f" : "%.9f";
    if (!format) {
        if (m <= 0.000001) {
            result = "0.";
            return;
        }
        format_string(result, "%.9g", x);
        if (result.FindOneOf("eE") >= 0)
            return;
        if (result.Find('.') < 0) {
            result += '.';
            return;
        }
    } else {
        format_string(result, format, x);
    }
    trim_number_text(result);
}

void trim_number_text(CString& string) {
    int point = string.Find('.');
    if (point < 0)
        return;
    std::string text(static_cast<LPCSTR>(string), string.GetLength());
    if (text.size() >= 3 && text[0] == '0' && text[1] == '.')
        text.erase(0, 1);
    else if (text.size() >= 4 && text[0] == '-' && text[1] == '0' && text[2] == '.')
        text.erase(1, 1);
    point = static_cast<int>(text.find('.'));
    // With an exponent the last zeros belong to it: 1.5e+10 must not lose its 0.
    if (text.find_first_of("eE", static_cast<size_t>(point)) != std::string::npos) {
        string = text.c_str();
        return;
    }
    // A text that begins with its point keeps the first digit after it.
    bool leadingPoint = point == 0 || (point == 1 && text[0] == '-');
    size_t keep = static_cast<size_t>(point) + (leadingPoint ? 2 : 1);
    while (text.size() > keep && text.back() == '0')
        text.pop_back();
    string = text.c_str();
}

// ---- the debug trace -----------------------------------------------------------------------------------

namespace {
std::function<void(const char*)>& DebugSink() {
    // Created on first use and never deleted, so that static constructors and destructors can
    // still trace.
    static auto* sink = new std::function<void(const char*)>;
    return *sink;
}
}  // namespace

void debug_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[kFormatBuffer];
    buffer[0] = 0;
    _vsnprintf(buffer, sizeof buffer - 1, format, args);
    buffer[sizeof buffer - 1] = 0;
    va_end(args);
    debug_output(buffer);
}

void debug_output(const char* text) {
    // Without a sink the text is dropped; setting an empty function turns the trace off again.
    if (auto& sink = DebugSink())
        sink(text);
}

void set_debug_sink(std::function<void(const char*)> sink) { DebugSink() = std::move(sink); }
