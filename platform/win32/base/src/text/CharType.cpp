// Character types (GetStringType), case, character stepping and FoldString, from ICU's character
// properties.
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>

#include <cstring>
#include <string>

#include "plat/CodePage.h"
#include "text/Text.h"
#include "w32kernel.h"
#include "winnls.h"

namespace plat::text {

// Classifies UTF-16 units by their ICU properties and builds on that the Win32 calls for character
// types, case mapping, stepping through strings and folding. CharType1, CharType2 and CharType3
// each answer for one unit; FillTypes picks one of them and applies it to a buffer, while the
// IsChar calls test bits of CharType1. ANSI input takes one of two routes: the type and fold calls
// on strings widen it first, whereas case mapping and stepping work on the bytes through a
// CodePageTable. Fold applies its steps in a fixed order, and later steps see the output of
// earlier ones.
bool IsNonSpacingMark(char16_t c) { return u_charType(c) == U_NON_SPACING_MARK; }

// The general category gives the base bits, then the white space, blank and hex tests add theirs
// on top, so the result is a set of flags. A surrogate half has no category of its own to report
// and yields 0.
WORD CharType1(char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF)
        return 0;
    WORD r = 0;
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_TITLECASE_LETTER: r = C1_UPPER | C1_ALPHA; break;
        case U_LOWERCASE_LETTER: r = C1_LOWER | C1_ALPHA; break;
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_NON_SPACING_MARK:  // marks are linguistic characters too
        case U_COMBINING_SPACING_MARK: r = C1_ALPHA; break;
        case U_DECIMAL_DIGIT_NUMBER: r = C1_DIGIT; break;
        case U_OTHER_NUMBER:  // superscripts count as digits, fractions as punctuation
            r = C1_PUNCT;
            // U+00B2 (superscript two) has numeric type digit and ends up as C1_PUNCT | C1_DIGIT;
            // U+00BD (one half) is merely numeric and stays C1_PUNCT.
            if (u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_DIGIT)
                r |= C1_DIGIT;
            break;
        case U_LETTER_NUMBER:
        case U_ENCLOSING_MARK:
        case U_CONNECTOR_PUNCTUATION:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL: r = C1_PUNCT; break;
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR: r = C1_CNTRL; break;
        default:  // separators below; private use and unassigned have no type
            break;
    }
    // Added to the category bits rather than replacing them: a tab arrives here as C1_CNTRL and
    // leaves as C1_CNTRL | C1_SPACE | C1_BLANK. A plain space arrives with 0 from the default case
    // and gets both of its bits here.
    if (u_isUWhiteSpace(c))
        r |= C1_SPACE;
    if (u_isblank(c))
        r |= C1_BLANK;
    // The last three ranges are the fullwidth forms of 0-9, A-F and a-f, so U+FF21 counts as a hex
    // digit just as 'A' does.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') ||
        (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF26) ||
        (c >= 0xFF41 && c <= 0xFF46))
        r |= C1_XDIGIT;
    return r;
}

// Unlike the other two types this is one value, not a set of flags: each unit gets exactly one
// direction class, so callers compare it rather than mask it.
WORD CharType2(char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF)
        return C2_NOTAPPLICABLE;
    switch (u_charDirection(c)) {
        case U_LEFT_TO_RIGHT: return C2_LEFTTORIGHT;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC: return C2_RIGHTTOLEFT;
        case U_EUROPEAN_NUMBER: return C2_EUROPENUMBER;
        case U_EUROPEAN_NUMBER_SEPARATOR: return C2_EUROPESEPARATOR;
        case U_EUROPEAN_NUMBER_TERMINATOR: return C2_EUROPETERMINATOR;
        case U_ARABIC_NUMBER: return C2_ARABICNUMBER;
        case U_COMMON_NUMBER_SEPARATOR: return C2_COMMONSEPARATOR;
        case U_BLOCK_SEPARATOR: return C2_BLOCKSEPARATOR;
        case U_SEGMENT_SEPARATOR: return C2_SEGMENTSEPARATOR;
        case U_WHITE_SPACE_NEUTRAL: return C2_WHITESPACE;
        case U_OTHER_NEUTRAL: return C2_OTHERNEUTRAL;
        default:
            return C2_NOTAPPLICABLE;  // marks, boundary neutrals, embeddings: they follow
                                      // neighbours
    }
}

namespace {
// Relies on the caller having checked that c is a mark. Hebrew and Arabic are listed by range; the
// Indic scripts go by ICU's syllabic category, where U+093F, a spacing mark, is a dependent vowel.
bool IsVowelMark(char16_t c) {
    if ((c >= 0x05B0 && c <= 0x05BB) || c == 0x05C7)  // Hebrew vowel points
        return true;
    if (c >= 0x064B && c <= 0x0652)  // Arabic short vowels, tanwin and sukun
        return true;
    int insc = u_getIntPropertyValue(c, UCHAR_INDIC_SYLLABIC_CATEGORY);
    return insc == U_INSC_VOWEL_DEPENDENT;
}

// uscript_hasScript also looks at script extensions, so the long vowel mark U+30FC, shared by both
// kana, matches Katakana and Hiragana alike. The category filter keeps out shared punctuation such
// as U+3001, which lists the same scripts but is no kana.
bool KanaLike(char16_t c, UScriptCode script) {
    int8_t type = u_charType(c);
    bool letterOrMark = type == U_OTHER_LETTER || type == U_MODIFIER_LETTER ||
                        type == U_NON_SPACING_MARK || type == U_MODIFIER_SYMBOL;
    return letterOrMark && uscript_hasScript(c, script);
}
}  // namespace

// Collects independent flags, so one unit can carry several: U+4E00 gets C3_ALPHA, C3_IDEOGRAPH
// and C3_FULLWIDTH. The surrogate halves are told apart first and return at once, since the
// property lookups below describe whole characters.
WORD CharType3(char16_t c) {
    if (c >= 0xD800 && c <= 0xDBFF)
        return C3_HIGHSURROGATE;
    if (c >= 0xDC00 && c <= 0xDFFF)
        return C3_LOWSURROGATE;
    WORD r = 0;
    const int8_t type = u_charType(c);
    switch (type) {
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK: r |= C3_NONSPACING; break;
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL: r |= C3_SYMBOL; break;
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER: r |= C3_ALPHA; break;
        default: break;
    }
    // The property alone is too wide: U+00B7 (middle dot) has it too, but is punctuation and is
    // filtered out by category. '^' is a modifier symbol and passes, giving it C3_SYMBOL and
    // C3_DIACRITIC together.
    if (u_hasBinaryProperty(c, UCHAR_DIACRITIC) &&
        (type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
         type == U_MODIFIER_SYMBOL || type == U_MODIFIER_LETTER))
        r |= C3_DIACRITIC;
    if ((type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK) && IsVowelMark(c))
        r |= C3_VOWELMARK;
    if (KanaLike(c, USCRIPT_KATAKANA))
        r |= C3_KATAKANA;
    if (KanaLike(c, USCRIPT_HIRAGANA))
        r |= C3_HIRAGANA;
    if (u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC))
        r |= C3_IDEOGRAPH;
    // The Arabic tatweel. It is a modifier letter and an extender as well, so it leaves with
    // C3_ALPHA, C3_KASHIDA and C3_LEXICAL.
    if (c == 0x0640)
        r |= C3_KASHIDA;
    if (u_hasBinaryProperty(c, UCHAR_EXTENDER))
        r |= C3_LEXICAL;
    // Neutral and ambiguous widths set neither bit, so a caller must not take a missing
    // C3_FULLWIDTH to mean half width.
    switch (u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH)) {
        case U_EA_NARROW:
        case U_EA_HALFWIDTH: r |= C3_HALFWIDTH; break;
        case U_EA_WIDE:
        case U_EA_FULLWIDTH: r |= C3_FULLWIDTH; break;
        default: break;
    }
    return r;
}

}  // namespace plat::text

using namespace plat::text;

namespace {

// The 0 serves all return types here: FALSE for the BOOL calls, false for FillTypes and a zero
// length for FoldString.
int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

size_t WideLength(LPCWSTR s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// The type is chosen before the loop, so a bad dwInfoType fails with out untouched. Types are not
// combined: dwInfoType must equal one of the three constants. The caller provides room for n
// words.
bool FillTypes(DWORD dwInfoType, const char16_t* s, size_t n, LPWORD out) {
    WORD (*type)(char16_t) = nullptr;
    switch (dwInfoType) {
        case CT_CTYPE1: type = CharType1; break;
        case CT_CTYPE2: type = CharType2; break;
        case CT_CTYPE3: type = CharType3; break;
        default: return Fail(ERROR_INVALID_FLAGS);
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = type(s[i]);
    return true;
}

// One character of the ANSI code page as UTF-16; kNoChar for a lone lead byte.
char16_t AnsiChar(CHAR ch) {
    const CodePageTable& t = AnsiTable();
    auto b = static_cast<unsigned char>(ch);
    return t.lead[b] ? kNoChar : t.single[b];
}

// A byte that stands for no character by itself, such as a lead byte, has no type bits, so all the
// IsChar...A tests are false for it.
WORD AnsiType1(CHAR ch) {
    char16_t c = AnsiChar(ch);
    return c == kNoChar ? 0 : CharType1(c);
}

// Maps one unit to one unit, so strings keep their length and can be changed in place. A character
// whose upper case needs two letters, such as U+00DF, has no simple mapping and stays; so does one
// whose partner lies beyond U+FFFF and would not fit.
char16_t WideCase(char16_t c, bool upper) {
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    UChar32 m = upper ? u_toupper(c) : u_tolower(c);
    return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

// Changes the bytes in place through the table's case maps. With stopAtNul the terminator ends the
// run and n may be SIZE_MAX; without it exactly n bytes are covered and embedded zeros are passed
// over.
void CaseAnsi(LPSTR s, size_t n, bool upper, bool stopAtNul) {
    const CodePageTable& t = AnsiTable();
    for (size_t i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if (stopAtNul && !b)
            break;
        if (t.lead[b]) {
            // The trail byte must be skipped, since it can look like a letter: in page 932 the
            // pair 83 61 would turn into 83 41, another character. A zero after the lead byte is
            // not skipped, so the next round still sees the terminator and cannot run past it.
            if (i + 1 < n && s[i + 1])
                ++i;
            continue;
        }
        s[i] = static_cast<char>(upper ? t.upper[b] : t.lower[b]);
    }
}

// CharUpper and CharLower take either a string or a single character in the pointer argument; a
// value with nothing above its low 16 bits is the character. Null falls in this group too and
// comes back as null, because character 0 maps to itself.
bool IsCharPointer(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

// Stays put on the terminator, so a loop that calls this repeatedly stops there. A lead byte
// directly before the terminator counts as one byte; stepping two would jump over the end.
LPSTR NextIn(const CodePageTable& t, LPCSTR p) {
    if (!*p)
        return const_cast<LPSTR>(p);
    if (t.lead[static_cast<unsigned char>(*p)] && p[1])
        return const_cast<LPSTR>(p + 2);
    return const_cast<LPSTR>(p + 1);
}

// Walks forward from start, because a byte cannot be recognised as a trail byte by looking
// backwards. For 83 41 42 in page 932 with current at the third byte, the first step already lands
// on current, so the answer is start and not the 41. The cost grows with the distance from start,
// and start must itself be on a character boundary.
LPSTR PrevIn(const CodePageTable& t, LPCSTR start, LPCSTR current) {
    if (!start || !current || current <= start)
        return const_cast<LPSTR>(start);
    LPCSTR p = start;
    for (;;) {
        LPCSTR q = NextIn(t, p);
        if (q == p)
            q = p + 1;  // an embedded terminator: step over it
        // Also covers a current that points into the middle of a pair: the step passes it and the
        // start of that pair is returned.
        if (q >= current)
            return const_cast<LPSTR>(p);
        p = q;
    }
}

}  // namespace

// A length of -1 means terminated, and the terminator is then classified as well, so out needs one
// word more than the visible text. Other negative lengths, zero and identical source and output
// pointers are refused before anything is written.
BOOL WINAPI GetStringTypeW(DWORD dwInfoType, LPCWSTR src, int cchSrc, LPWORD out) {
    if (!src || !out || cchSrc == 0 || cchSrc < -1 ||
        static_cast<const void*>(src) == static_cast<const void*>(out))
        return Fail(ERROR_INVALID_PARAMETER);
    size_t n = cchSrc == -1 ? WideLength(src) + 1 : static_cast<size_t>(cchSrc);
    return FillTypes(dwInfoType, src, n, out) ? TRUE : FALSE;
}

BOOL WINAPI GetStringTypeExW(LCID Locale, DWORD dwInfoType, LPCWSTR src, int cchSrc, LPWORD out) {
    return GetStringTypeW(dwInfoType, src, cchSrc, out);
}

// The types are written per UTF-16 character after widening, not per byte: a double-byte pair
// takes one word in out, so fewer than cchSrc words may be filled. The page used for widening
// follows from the locale, not simply from the ANSI page.
BOOL WINAPI GetStringTypeA(LCID Locale, DWORD dwInfoType, LPCSTR src, int cchSrc, LPWORD out) {
    if (!src || !out || cchSrc == 0 || cchSrc < -1 ||
        static_cast<const void*>(src) == static_cast<const void*>(out))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!ResolveLocale(Locale))
        return Fail(ERROR_INVALID_PARAMETER);
    size_t n = cchSrc == -1 ? std::strlen(src) + 1 : static_cast<size_t>(cchSrc);
    std::u16string wide = plat::AnsiToWide(std::string_view(src, n), CodePageForLocale(Locale, 0));
    return FillTypes(dwInfoType, wide.data(), wide.size(), out) ? TRUE : FALSE;
}

BOOL WINAPI GetStringTypeExA(LCID Locale, DWORD dwInfoType, LPCSTR src, int cchSrc, LPWORD out) {
    return GetStringTypeA(Locale, dwInfoType, src, cchSrc, out);
}

BOOL WINAPI IsCharAlphaA(CHAR ch) { return (AnsiType1(ch) & C1_ALPHA) ? TRUE : FALSE; }
BOOL WINAPI IsCharAlphaW(WCHAR ch) { return (CharType1(ch) & C1_ALPHA) ? TRUE : FALSE; }
BOOL WINAPI IsCharAlphaNumericA(CHAR ch) {
    return (AnsiType1(ch) & (C1_ALPHA | C1_DIGIT)) ? TRUE : FALSE;
}
BOOL WINAPI IsCharAlphaNumericW(WCHAR ch) {
    return (CharType1(ch) & (C1_ALPHA | C1_DIGIT)) ? TRUE : FALSE;
}
BOOL WINAPI IsCharUpperA(CHAR ch) { return (AnsiType1(ch) & C1_UPPER) ? TRUE : FALSE; }
BOOL WINAPI IsCharUpperW(WCHAR ch) { return (CharType1(ch) & C1_UPPER) ? TRUE : FALSE; }
BOOL WINAPI IsCharLowerA(CHAR ch) { return (AnsiType1(ch) & C1_LOWER) ? TRUE : FALSE; }
BOOL WINAPI IsCharLowerW(WCHAR ch) { return (CharType1(ch) & C1_LOWER) ? TRUE : FALSE; }

// The character form uses the low byte only and returns the result in the pointer itself; the
// string form returns its argument. The terminator bounds the string form, so the text must be
// writable and terminated.
LPSTR WINAPI CharUpperA(LPSTR s) {
    if (IsCharPointer(s)) {
        auto b = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(s));
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(plat::AnsiUpperByte(b)));
    }
    CaseAnsi(s, SIZE_MAX, true, true);
    return s;
}

LPSTR WINAPI CharLowerA(LPSTR s) {
    if (IsCharPointer(s)) {
        auto b = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(s));
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(plat::AnsiLowerByte(b)));
    }
    CaseAnsi(s, SIZE_MAX, false, true);
    return s;
}

LPWSTR WINAPI CharUpperW(LPWSTR s) {
    if (IsCharPointer(s)) {
        auto c = static_cast<char16_t>(reinterpret_cast<uintptr_t>(s));
        return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(WideCase(c, true)));
    }
    // The loop tests the source unit before mapping it, and the length does not change, so the
    // terminator stays where it was.
    for (LPWSTR p = s; *p; ++p)
        *p = WideCase(*p, true);
    return s;
}

LPWSTR WINAPI CharLowerW(LPWSTR s) {
    if (IsCharPointer(s)) {
        auto c = static_cast<char16_t>(reinterpret_cast<uintptr_t>(s));
        return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(WideCase(c, false)));
    }
    for (LPWSTR p = s; *p; ++p)
        *p = WideCase(*p, false);
    return s;
}

DWORD WINAPI CharUpperBuffA(LPSTR s, DWORD n) {
    if (!s)
        return 0;
    // The count rules here and zeros do not end the run. If the last byte counted is a lead byte
    // it is left alone, and its trail byte beyond n is not read.
    CaseAnsi(s, n, true, false);
    return n;
}

DWORD WINAPI CharLowerBuffA(LPSTR s, DWORD n) {
    if (!s)
        return 0;
    CaseAnsi(s, n, false, false);
    return n;
}

DWORD WINAPI CharUpperBuffW(LPWSTR s, DWORD n) {
    if (!s)
        return 0;
    for (DWORD i = 0; i < n; ++i)
        s[i] = WideCase(s[i], true);
    return n;
}

DWORD WINAPI CharLowerBuffW(LPWSTR s, DWORD n) {
    if (!s)
        return 0;
    for (DWORD i = 0; i < n; ++i)
        s[i] = WideCase(s[i], false);
    return n;
}

LPSTR WINAPI CharNextA(LPCSTR p) { return p ? NextIn(AnsiTable(), p) : nullptr; }
LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current) { return PrevIn(AnsiTable(), start, current); }

// Steps by one UTF-16 unit, so a surrogate pair takes two steps. Like the ANSI version it does not
// move past the terminator.
LPWSTR WINAPI CharNextW(LPCWSTR p) {
    if (!p)
        return nullptr;
    return const_cast<LPWSTR>(*p ? p + 1 : p);
}

LPWSTR WINAPI CharPrevW(LPCWSTR start, LPCWSTR current) {
    return const_cast<LPWSTR>(current > start ? current - 1 : start);
}

// The page number may be one of the symbolic ones, which ResolveCodePage turns into a real page. A
// page without a table is stepped through with the ANSI table.
LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR p, DWORD dwFlags) {
    if (!p)
        return nullptr;
    const CodePageTable* t = FindTable(ResolveCodePage(CodePage));
    return NextIn(t ? *t : AnsiTable(), p);
}

LPSTR WINAPI CharPrevExA(WORD CodePage, LPCSTR start, LPCSTR current, DWORD dwFlags) {
    const CodePageTable* t = FindTable(ResolveCodePage(CodePage));
    return PrevIn(t ? *t : AnsiTable(), start, current);
}

// ---- FoldString
// -----------------------------------------------------------------------------------

namespace {

const UNormalizer2* Normalizer(bool compat) {
    UErrorCode e = U_ZERO_ERROR;
    return compat ? unorm2_getNFKCInstance(&e) : unorm2_getNFCInstance(&e);
}

// The steps run in the order digits after compatibility zone, then composite or precomposed, each
// on the result of the one before. No step drops a unit without merging it into its neighbour, so
// non-empty input gives non-empty output; FoldStringA relies on that to read 0 as failure.
std::u16string Fold(DWORD flags, std::u16string_view in) {
    std::u16string s(in);
    if (flags & MAP_FOLDCZONE) {  // compatibility zone: presentation forms, half and full widths
        std::u16string out;
        UErrorCode e = U_ZERO_ERROR;
        const UNormalizer2* nfkc = Normalizer(true);
        for (char16_t c : s) {
            UChar parts[32];
            // Only units from U+F900 to U+FFEF are folded; other compatibility characters, such as
            // U+00B2, pass unchanged. U+FF21 becomes 'A', and the ligature U+FB01 becomes the two
            // letters f and i, so the text can grow.
            int32_t n =
                (c >= 0xF900 && c <= 0xFFEF) ? unorm2_getDecomposition(nfkc, c, parts, 32, &e) : -1;
            // ICU calls do nothing once the error code holds a failure, so it has to be cleared or
            // one bad character would stop the folding of all that follow.
            if (U_FAILURE(e) || n <= 0) {
                e = U_ZERO_ERROR;
                out += c;
                continue;
            }
            UChar composed[32];
            // The decomposition is put together again, so a halfwidth or presentation form ends up
            // as composed characters and not as loose base letters and marks.
            int32_t m = unorm2_normalize(nfkc, parts, n, composed, 32, &e);
            if (U_FAILURE(e) || m <= 0) {
                e = U_ZERO_ERROR;
                out += c;
            } else {
                out.append(reinterpret_cast<const char16_t*>(composed), m);
            }
        }
        s = std::move(out);
    }
    if (flags & MAP_FOLDDIGITS) {
        for (char16_t& c : s) {
            // Digits of other scripts and digit-like forms both count: U+0663 becomes '3' and
            // U+00B2 becomes '2'. The range check on the value ensures that one unit is replaced
            // by one ASCII digit.
            int type = u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE);
            if (type == U_NT_DECIMAL || type == U_NT_DIGIT) {
                double v = u_getNumericValue(c);
                if (v >= 0 && v <= 9 && v == static_cast<int>(v))
                    c = static_cast<char16_t>(u'0' + static_cast<int>(v));
            }
        }
    }
    if (flags & MAP_COMPOSITE) {
        std::u16string out;
        UErrorCode e = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&e);
        for (char16_t c : s) {
            UChar parts[32];
            // Hangul syllables (U+AC00 to U+D7A3) are kept whole, though ICU would split them into
            // jamo. Elsewhere U+00E9 becomes 'e' followed by U+0301.
            int32_t n =
                (c >= 0xAC00 && c <= 0xD7A3) ? -1 : unorm2_getDecomposition(nfd, c, parts, 32, &e);
            if (U_FAILURE(e) || n <= 0) {
                e = U_ZERO_ERROR;
                out += c;
            } else {
                out.append(reinterpret_cast<const char16_t*>(parts), n);
            }
        }
        s = std::move(out);
    }
    if (flags & MAP_PRECOMPOSED) {
        // A letter takes up each following mark it has a precomposed form with.
        std::u16string out;
        const UNormalizer2* nfc = Normalizer(false);
        for (char16_t c : s) {
            // Only the last unit written is tried, and a successful pair replaces it, so marks
            // stack up: e, U+0302, U+0301 becomes U+00EA and then U+1EBF. A mark that does not
            // combine is appended and becomes the unit that the next mark is tried against.
            if (!out.empty() && (IsNonSpacingMark(c) || u_getCombiningClass(c) != 0)) {
                UChar32 k = unorm2_composePair(nfc, out.back(), c);
                if (k >= 0 && k <= 0xFFFF) {
                    out.back() = static_cast<char16_t>(k);
                    continue;
                }
            }
            out += c;
        }
        s = std::move(out);
    }
    return s;
}

}  // namespace

// Composite and precomposed exclude each other, and at least one known flag is required. With -1
// the terminator is folded along and counted in the result; with an explicit length no terminator
// is added.
int WINAPI FoldStringW(DWORD dwMapFlags, LPCWSTR src, int cchSrc, LPWSTR dest, int cchDest) {
    if (!src || cchSrc == 0 || cchSrc < -1 || cchDest < 0 || (cchDest > 0 && !dest) ||
        (cchDest > 0 && static_cast<const void*>(src) == static_cast<const void*>(dest)))
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD known = MAP_FOLDCZONE | MAP_PRECOMPOSED | MAP_COMPOSITE | MAP_FOLDDIGITS;
    if (!dwMapFlags || (dwMapFlags & ~known) ||
        ((dwMapFlags & MAP_PRECOMPOSED) && (dwMapFlags & MAP_COMPOSITE)))
        return Fail(ERROR_INVALID_FLAGS);
    size_t n = cchSrc == -1 ? WideLength(src) + 1 : static_cast<size_t>(cchSrc);
    std::u16string out = Fold(dwMapFlags, std::u16string_view(src, n));
    // A cchDest of 0 asks for the size. The folding has been done in full by then, so the number
    // is exact and not an estimate.
    if (cchDest == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cchDest))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(dest, out.data(), out.size() * sizeof(WCHAR));
    return static_cast<int>(out.size());
}

// Goes through UTF-16: widen, ask FoldStringW for the size, fold into a buffer of that size,
// convert back. The size returned counts bytes of the ANSI page, which may differ from the number
// of characters.
int WINAPI FoldStringA(DWORD dwMapFlags, LPCSTR src, int cchSrc, LPSTR dest, int cchDest) {
    if (!src || cchSrc == 0 || cchSrc < -1 || cchDest < 0 || (cchDest > 0 && !dest) ||
        (cchDest > 0 && static_cast<const void*>(src) == static_cast<const void*>(dest)))
        return Fail(ERROR_INVALID_PARAMETER);
    size_t n = cchSrc == -1 ? std::strlen(src) + 1 : static_cast<size_t>(cchSrc);
    std::u16string wide = plat::AnsiToWide(std::string_view(src, n));
    int size = FoldStringW(dwMapFlags, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    // FoldStringW has already set the last error, for instance for bad flags, so it is passed on
    // as it is.
    if (!size)
        return 0;
    std::u16string folded(size, u'\0');
    FoldStringW(dwMapFlags, wide.data(), static_cast<int>(wide.size()), folded.data(), size);
    std::string out = plat::WideToAnsi(folded);
    if (cchDest == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cchDest))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(dest, out.data(), out.size());
    return static_cast<int>(out.size());
}
