/*
 * Supplies small helpers for comparing and copying text, converting characters between wide and
 * ANSI code page forms, rounding numbers with a tolerance and moving memory. Text comparison walks
 * the common part of two strings itself, orders runs of digits by numeric value and hands other
 * differences to the Windows locale comparison. The two tolerances are shared state: set_k_epsilon
 * changes them together, and the numeric tests read them at call time. Two of the numeric helpers
 * also depend on the height of the current canvas. The functions need no set-up call, as the
 * tolerances have start values.
 */
#include "lang/KUtil.h"

#include <cmath>
#include <cstring>
#include <mbstring.h>
#include <windows.h>

#include "lang/KError.h"
#include "lang/KStrings.h"
#include "render/CANVAS.h"

// The companion starts at 1e-8 although the setter keeps 10000 x epsilon (1e-12 for the start
// value): both figures are the system's own.
double k_epsilon = 1e-16;
double k_int_tolerance = 1e-8;

void set_k_epsilon(double epsilon) {
    k_epsilon = epsilon;
    k_int_tolerance = epsilon * 10000;
}

// ---- names and strings ---------------------------------------------------------------------------------

namespace {
bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }

// Every ANSI code page folds the ASCII letters alike: only other bytes need the code page's table.
unsigned FoldCase(unsigned c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return _mbctolower(c);
}

// Receives the strings from the point where they differ, not from their start, so the locale's
// ordering rules see only the remaining tails.
int PlatformCompare(const unsigned char* a, const unsigned char* b, BOOL ignoreCase) {
    const char* x = reinterpret_cast<const char*>(a);
    const char* y = reinterpret_cast<const char*>(b);
    return ignoreCase ? lstrcmpiA(x, y) : lstrcmpA(x, y);
}
}  // namespace

// The sign of the result gives the order; its size means nothing. For "a9" and "a10" the letters
// match, then the digit runs have lengths 1 and 2, so the result is -1 and "a9" comes first, where
// a plain byte comparison would put it last.
int k_strcmp_ex(const char* a, const char* b, BOOL ignoreCase) {
    // Null sorts before any string, even an empty one, and two nulls are equal.
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    auto p = reinterpret_cast<const unsigned char*>(a);
    auto q = reinterpret_cast<const unsigned char*>(b);
    for (;;) {
        unsigned ca = *p;
        unsigned cb = *q;
        if (ignoreCase) {
            ca = FoldCase(ca);
            cb = FoldCase(cb);
        }
        bool digitA = IsDigit(ca);
        bool digitB = IsDigit(cb);
        // Equal digits must not be skipped one by one here: the length of the whole run decides
        // which number is larger, so both runs have to be measured from their first digit.
        if (ca == cb && !digitA) {
            if (!ca)
                return 0;
            p++;
            q++;
            continue;
        }
        if (!digitA || !digitB)
            return PlatformCompare(p, q, ignoreCase);
        // Two numbers: by their significant digits, then by leading zeros (more zeros first).
        int zerosA = 0;
        int zerosB = 0;
        // Zeros are counted apart so that they cannot make a number look longer. A number made
        // only of zeros ends up with length 0, below any other number.
        while (*p == '0') {
            p++;
            zerosA++;
        }
        while (*q == '0') {
            q++;
            zerosB++;
        }
        int lengthA = 0;
        int lengthB = 0;
        while (IsDigit(p[lengthA]))
            lengthA++;
        while (IsDigit(q[lengthB]))
            lengthB++;
        // Without leading zeros, the longer run is the larger number. Nothing is converted to an
        // integer, so runs of any practical length compare without overflow.
        if (lengthA != lengthB)
            return lengthA - lengthB;
        for (int i = 0; i < lengthA; i++)
            if (p[i] != q[i])
                return PlatformCompare(p + i, q + i, ignoreCase);
        // Equal values with different zero counts are settled here, before the text after them is
        // looked at: "a01b" against "a1a" gives 0 - 1 = -1, although b follows a.
        if (zerosA != zerosB)
            return zerosB - zerosA;
        p += lengthA;
        q += lengthB;
    }
}

int k_strcmp(const char* a, const char* b) { return k_strcmp_ex(a, b, TRUE); }
int k_strcmp_case(const char* a, const char* b) { return k_strcmp_ex(a, b, FALSE); }

// Answers the index of the first match or -1. The terminator is not searched, so a zero ch gives
// -1, as does null text.
int char_index(char ch, const char* text) {
    for (int i = 0; text && text[i]; i++)
        if (text[i] == ch)
            return i;
    return -1;
}

// Bytes compare as signed values, unlike memcmp: 0x80 counts as -128 and sorts before 0x7F.
int compare_bytes(const void* a, const void* b, int n) {
    auto x = static_cast<const signed char*>(a);
    auto y = static_cast<const signed char*>(b);
    for (int i = 0; i < n; i++)
        if (x[i] != y[i])
            return x[i] - y[i];
    return 0;
}

// n is the full room at the destination, terminator included: with n = 4, "abcdef" becomes "abc"
// and the answer points at its terminator. A null source gives an empty string; with n of 0 or
// less nothing is written, not even a terminator.
char* copy_string_bounded(char* destination, const char* source, int n) {
    if (n <= 0)
        return destination;
    int i = 0;
    for (; source && source[i] && i < n - 1; i++)
        destination[i] = source[i];
    destination[i] = 0;
    return destination + i;
}

// The end pointer lies one past the buffer. The answer points at the terminator, so calls can be
// chained; once the text is full, the cursor stays at end - 1 and further appends add nothing.
char* append_bounded(char* cursor, const char* end, const char* source) {
    if (cursor >= end)
        return cursor;
    while (source && *source && cursor < end - 1)
        *cursor++ = *source++;
    *cursor = 0;
    return cursor;
}

// The caller must provide room for the source and its terminator; the source must not be null or
// overlap the destination.
char* copy_string_end(char* destination, const char* source) {
    size_t n = std::strlen(source);
    std::memcpy(destination, source, n + 1);
    return destination + n;
}

// Takes bare digits in either case, with no prefix or spaces: "1F" gives 1 * 16 + 15 = 31. Null or
// empty text succeeds with 0. The output is written only on success.
BOOL parse_hex(const char* text, uint32_t* out) {
    uint64_t value = 0;
    for (const char* p = text; p && *p; p++) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else
            return FALSE;
        value = value * 16 + digit;
        // Refused rather than cut to its low 32 bits, which would read as another number.
        if (value > 0xFFFFFFFFull)
            return FALSE;
    }
    *out = static_cast<uint32_t>(value);
    return TRUE;
}

CString format_double(double x) {
    CString text;
    format_double_text(text, x);
    return text;
}

CString format_int_cstring(int n) {
    CString text;
    format_int(text, n);
    return text;
}

void not_implemented(const char* name) {
    k_error("%s not yet implemented", name && *name ? name : "???");
}

// ---- characters ------------------------------------------------------------------------------------------

unsigned int char_to_wide(unsigned char ch) {
    char in = static_cast<char>(ch);
    WCHAR out = 0;
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, &in, 1, &out, 1) != 1)
        return 0xFFFF;
    return out;
}

unsigned char wchar_to_char(unsigned int wc) {
    WCHAR in = static_cast<WCHAR>(wc);
    char out = 0;
    // The buffer holds one byte, so a character that needs two makes the conversion fail and the
    // answer is 0.
    if (WideCharToMultiByte(CP_ACP, 0, &in, 1, &out, 1, nullptr, nullptr) != 1)
        return 0;
    return static_cast<unsigned char>(out);
}

unsigned int wchar_to_mbchar(unsigned int wc, int charset) {
    UINT codePage = CP_ACP;
    if (charset == 128)
        codePage = 932;
    else if (charset == 134)
        codePage = 936;
    else if (charset == 178)
        codePage = 1256;
    WCHAR in = static_cast<WCHAR>(wc);
    char out[2] = {0, 0};
    int n = WideCharToMultiByte(codePage, WC_COMPOSITECHECK, &in, 1, out, 2, nullptr, nullptr);
    auto lead = static_cast<unsigned char>(out[0]);
    // A two-byte character is packed with its lead byte high: 0x82 followed by 0xA0 gives 0x82A0.
    // A single-byte character is answered as it is.
    if (n == 2 || (n >= 1 && IsDBCSLeadByteEx(codePage == CP_ACP ? GetACP() : codePage, lead)))
        return lead * 256u + static_cast<unsigned char>(out[1]);
    return lead;
}

unsigned int mbchar_to_wchar(const unsigned char* bytes) {
    WCHAR out[2] = {0, 0};
    // The second byte is read only after a lead byte, so the caller must supply two bytes in that
    // case.
    int n = IsDBCSLeadByte(bytes[0]) ? 2 : 1;
    if (MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), n, out, 2) < 1)
        return 0;
    return out[0];
}

unsigned int bytes_to_word(const unsigned char* p) { return p[0] * 256u + p[1]; }

namespace {
unsigned int ChangeCase(unsigned int wc, bool upper) {
    unsigned char ch = wchar_to_char(wc);
    // The round trip must give back the same character. One with no single-byte form, or one
    // replaced by a lookalike, is returned unchanged instead of being turned into another letter.
    if (char_to_wide(ch) != (wc & 0xFFFF))
        return wc;
    // CharUpperA and CharLowerA treat an argument whose high bits are zero as a single character,
    // not a pointer, and return the result the same way.
    LPSTR single = reinterpret_cast<LPSTR>(static_cast<uintptr_t>(ch));
    LPSTR changed = upper ? CharUpperA(single) : CharLowerA(single);
    return char_to_wide(static_cast<unsigned char>(reinterpret_cast<uintptr_t>(changed) & 0xFF));
}
}  // namespace

unsigned int char_to_upper(unsigned int wc) { return ChangeCase(wc, true); }
unsigned int char_to_lower(unsigned int wc) { return ChangeCase(wc, false); }

// ---- numbers -------------------------------------------------------------------------------------------

int min_int(int a, int b) { return a < b ? a : b; }
int max_int(int a, int b) { return a > b ? a : b; }
double min_double(double a, double b) { return a > b ? b : a; }
double abs_double(double x) { return x < 0 ? -x : x; }

double ceil_double(double x) {
    // Truncation through a 32-bit integer only works inside its range.
    if (!std::isfinite(x) || std::fabs(x) >= 2147483648.0)
        return std::ceil(x);
    int t = static_cast<int>(x);
    if (static_cast<double>(t) == x)
        return x;
    return x > 0 ? t + 1 : t;
}

BOOL is_within_epsilon(double x) { return -k_epsilon <= x && x <= k_epsilon; }

// This bound is fixed and does not follow set_k_epsilon.
BOOL is_near_zero(double x) { return -1e-6 <= x && x <= 1e-6; }

double round_to_step(double x, double step) {
    if (step == 0)
        return x;
    // Giving the step the sign of x makes halves round away from zero: for x = -7.5 and step 5, x
    // / s is 1.5, adding 0.5 gives 2, and the result is -10.
    double s = x >= 0 ? step : -step;
    return s * std::trunc(x / s + 0.5);
}

int int_part_tolerant(double x) {
    if (!std::isfinite(x))
        return 0;
    double t = std::trunc(x);
    if (std::trunc(x + k_int_tolerance) > t)
        t += 1;
    // Clamped before the cast, because converting an out-of-range double to int is undefined.
    if (t >= 2147483647.0)
        return 2147483647;
    if (t <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(t);
}

namespace {
// Remembers the last magnitude and its answer for repeated calls. The starting pair is already the
// right answer for zero.
double g_decadeArgument = 0.0;
double g_decadeResult = 0.0;
}  // namespace

// Finds the power of ten for the magnitude of x, ignoring its sign: 250 climbs 1, 10, 100 and
// stops because 1000 is too large. Zero and non-finite values give 0.
double decade_of(double x) {
    double m = std::fabs(x);
    if (!std::isfinite(m))
        return 0.0;
    if (m == g_decadeArgument)
        return g_decadeResult;
    double result = 0.0;
    if (m >= 1) {
        // Grows while the next power still fits, so the largest magnitudes stay finite.
        result = 1;
        while (result * 10 <= m)
            result *= 10;
    } else if (m > 0) {
        result = 0.1;
        while (result > m && result > 0)
            result *= 0.1;
    }
    g_decadeArgument = m;
    g_decadeResult = result;
    return result;
}

double scale_by_span(double x) { return x * CANVAS::Current().Height(); }

// The tolerance grows with the current canvas: at height 10 and epsilon 1e-16 it is 1e-15.
BOOL is_within_span_epsilon(double x) {
    return std::fabs(x) <= CANVAS::Current().Height() * k_epsilon;
}

// ---- memory ----------------------------------------------------------------------------------------------

void move_bytes(const void* source, void* destination, int n) {
    // The check also stops a negative count from becoming a huge size_t. Source and destination
    // may overlap.
    if (n > 0)
        std::memmove(destination, source, static_cast<size_t>(n));
}

void reverse_bytes(void* p, int n) {
    auto bytes = static_cast<unsigned char*>(p);
    for (int i = 0, j = n - 1; i < j; i++, j--) {
        unsigned char t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
}

// The count is in 32-bit words, not bytes: 19 words are written as two groups of eight and three
// single ones.
uint32_t fill_words(uint32_t* destination, int count, uint32_t value) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; k++)
            destination[i + k] = value;
    for (; i < count; i++)
        destination[i] = value;
    return value;
}

// Tests write access to one byte, so memory that can only be read answers FALSE.
BOOL is_valid_byte(const void* p) { return !IsBadWritePtr(const_cast<void*>(p), 1); }

// Each call refills and returns the same static structure, so the caller must not free it. Handles
// created with it are inheritable by child processes.
SECURITY_ATTRIBUTES* null_dacl_security_attributes() {
    static SECURITY_ATTRIBUTES attributes;
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = nullptr;
    attributes.bInheritHandle = TRUE;
    return &attributes;
}
