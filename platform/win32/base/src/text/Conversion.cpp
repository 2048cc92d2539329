// MultiByteToWideChar, WideCharToMultiByte and the code-page questions.
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <cstring>
#include <string>

#include "plat/CodePage.h"
#include "text/Text.h"
#include "w32kernel.h"
#include "winnls.h"

using namespace plat::text;

namespace {

// The OEM page's pictures for the control codes (MB_USEGLYPHCHARS).
const char16_t kGlyphs437[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Zero is the failure value of the int and the BOOL functions alike, so both kinds can return this
// call directly. The caller tells errors apart through the last-error code.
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

// Hands a result over with the size rules of the conversion functions: capacity 0 asks for the
// size, a buffer that is too small fails and keeps its contents.
template <class Ch, class Str>
int Deliver(const Str& out, Ch* dest, int capacity) {
    // The size goes back as an int, so a result above 0x7FFFFFFF could not be reported and is
    // refused, even when only the size is asked for.
    if (out.size() > 0x7FFFFFFF)
        return Fail(ERROR_INVALID_PARAMETER);
    // No terminator is added to the count. It is included only when the converted input carried
    // one, as it does after a length of -1.
    if (capacity == 0)
        return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(capacity))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(dest, out.data(), out.size() * sizeof(Ch));
    return static_cast<int>(out.size());
}

const UNormalizer2* Nfd() {
    UErrorCode e = U_ZERO_ERROR;
    return unorm2_getNFDInstance(&e);
}
const UNormalizer2* Nfc() {
    UErrorCode e = U_ZERO_ERROR;
    return unorm2_getNFCInstance(&e);
}

// Appends the full canonical decomposition of c, so U+00E9 becomes U+0065 U+0301. Hangul syllables
// (U+AC00 to U+D7A3) skip the lookup and stay whole, although NFD would split them. A negative n
// also means that there is no decomposition, and then c goes in as it is.
void AppendDecomposed(std::u16string& out, char16_t c) {
    UChar parts[32];
    UErrorCode e = U_ZERO_ERROR;
    int32_t n =
        (c >= 0xAC00 && c <= 0xD7A3) ? -1 : unorm2_getDecomposition(Nfd(), c, parts, 32, &e);
    if (U_FAILURE(e) || n <= 0)
        out += c;
    else
        out.append(reinterpret_cast<const char16_t*>(parts), n);
}

}  // namespace

UINT WINAPI GetACP(void) { return plat::AnsiCodePage(); }
UINT WINAPI GetOEMCP(void) { return 437; }

// CP_ACP and CP_OEMCP are accepted by the other functions as aliases, but they are not page
// numbers themselves, so they are ruled out before the lookup.
BOOL WINAPI IsValidCodePage(UINT CodePage) {
    return CodePage != CP_ACP && CodePage != CP_OEMCP && plat::IsKnownCodePage(CodePage);
}

BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO info) {
    if (!info)
        return Fail(ERROR_INVALID_PARAMETER);
    UINT cp = ResolveCodePage(CodePage);
    std::memset(info, 0, sizeof *info);
    info->DefaultChar[0] = '?';
    // UTF-8 is handled ahead of the table lookup. It reports up to 4 bytes a character and no
    // lead-byte ranges, since its multi-byte sequences are not double-byte pairs.
    if (cp == CP_UTF8) {
        info->MaxCharSize = 4;
        return TRUE;
    }
    const CodePageTable* t = FindTable(cp);
    if (!t)
        return Fail(ERROR_INVALID_PARAMETER);
    info->MaxCharSize = t->doubleByte ? 2 : 1;
    int k = 0;
    // Packs the lead-byte flags into pairs of first and last byte. Flags set for 0x81 to 0x9F and
    // 0xE0 to 0xFC give 81 9F E0 FC, and the zeros from the memset end the list. Testing k + 1
    // keeps both bytes of a pair inside the array.
    for (int b = 0; b < 256 && k + 1 < MAX_LEADBYTES;) {
        if (!t->lead[b]) {
            ++b;
            continue;
        }
        int first = b;
        while (b + 1 < 256 && t->lead[b + 1])
            ++b;
        info->LeadByte[k++] = static_cast<BYTE>(first);
        info->LeadByte[k++] = static_cast<BYTE>(b);
        ++b;
    }
    return TRUE;
}

BOOL WINAPI GetCPInfoExA(UINT CodePage, DWORD dwFlags, LPCPINFOEXA info) {
    if (!info || dwFlags)
        return Fail(ERROR_INVALID_PARAMETER);
    CPINFO basic;
    // Runs before info is touched, so an unknown page fails here with the error already set and
    // the caller's structure unchanged.
    if (!GetCPInfo(CodePage, &basic))
        return FALSE;
    UINT cp = ResolveCodePage(CodePage);
    std::memset(info, 0, sizeof *info);
    info->MaxCharSize = basic.MaxCharSize;
    std::memcpy(info->DefaultChar, basic.DefaultChar, sizeof basic.DefaultChar);
    std::memcpy(info->LeadByte, basic.LeadByte, sizeof basic.LeadByte);
    info->CodePage = cp;
    const CodePageTable* t = FindTable(cp);
    // After GetCPInfo has succeeded, a missing table can only mean UTF-8, whose default is the
    // replacement character U+FFFD.
    info->UnicodeDefaultChar = t ? t->unicodeDefault : u'\xFFFD';
    const char* name = "";
    switch (cp) {
        case 437: name = "437  (OEM - United States)"; break;
        case 932: name = "932  (ANSI/OEM - Japanese Shift-JIS)"; break;
        case 936: name = "936  (ANSI/OEM - Simplified Chinese GBK)"; break;
        case 1252: name = "1252  (ANSI - Latin I)"; break;
        case 1255: name = "1255  (ANSI - Hebrew)"; break;
        case 1256: name = "1256  (ANSI - Arabic)"; break;
        case CP_UTF8: name = "65001  (UTF-8)"; break;
    }
    // Copies at most MAX_PATH - 1 bytes, so the last byte keeps its zero from the memset and the
    // name stays terminated. A page not listed above gets an empty name.
    std::strncpy(info->CodePageName, name, MAX_PATH - 1);
    return TRUE;
}

// FALSE stands both for "not a lead byte" and for an unknown page. Only the second sets
// ERROR_INVALID_PARAMETER.
BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
    UINT cp = ResolveCodePage(CodePage);
    if (cp == CP_UTF8)
        return FALSE;
    const CodePageTable* t = FindTable(cp);
    if (!t)
        return Fail(ERROR_INVALID_PARAMETER);
    return t->lead[TestChar] ? TRUE : FALSE;
}

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) { return AnsiTable().lead[TestChar] ? TRUE : FALSE; }

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR src, int cbMultiByte,
                               LPWSTR dest, int cchWideChar) {
    // A NULL dest is allowed only with capacity 0, the size query. -1 is the one negative source
    // length with a meaning, and converting a buffer onto itself is refused.
    if (!src || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !dest) ||
        (cchWideChar > 0 && static_cast<const void*>(src) == static_cast<const void*>(dest)))
        return Fail(ERROR_INVALID_PARAMETER);
    // A length of -1 takes the terminator along as a character to convert: "abc" gives 4 with -1
    // but 3 with an explicit 3, and in the second case dest gets no terminator. An explicit length
    // also lets zeros inside the text through.
    const size_t n = cbMultiByte == -1 ? std::strlen(src) + 1 : static_cast<size_t>(cbMultiByte);
    const UINT cp = ResolveCodePage(CodePage);
    const bool strict = dwFlags & MB_ERR_INVALID_CHARS;
    std::u16string out;
    if (cp == CP_UTF8) {
        // For UTF-8 even MB_PRECOMPOSED is an error; the strict flag is the only one accepted.
        if (dwFlags & ~DWORD(MB_ERR_INVALID_CHARS))
            return Fail(ERROR_INVALID_FLAGS);
        bool invalid = false;
        out = Utf8Decode(std::string_view(src, n), &invalid);
        if (invalid && strict)
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
        return Deliver(out, dest, cchWideChar);
    }
    const CodePageTable* t = FindTable(cp);
    if (!t)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    // Precomposed and composite output exclude each other. Giving neither has the same effect as
    // MB_PRECOMPOSED.
    if ((dwFlags & ~known) || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE)))
        return Fail(ERROR_INVALID_FLAGS);

    out.reserve(n);
    auto p = reinterpret_cast<const unsigned char*>(src);
    for (size_t i = 0; i < n;) {
        // The count in d.used moves the loop on, so DecodeOne has to consume at least one byte
        // even for invalid input. It is added before the check below, so the bad bytes are skipped
        // and one default character stands in for them.
        Decoded d = DecodeOne(*t, p + i, n - i);
        i += d.used;
        if (d.ch == kNoChar) {
            if (strict)
                return Fail(ERROR_NO_UNICODE_TRANSLATION);
            out += t->unicodeDefault;
            continue;
        }
        char16_t c = d.ch;
        // Only page 437 has these pictures; other pages accept the flag without effect. Zero is
        // left out so that terminators survive. Byte 0x01 becomes U+263A, while 0x7F lies outside
        // the 32-entry table and is mapped by hand.
        if ((dwFlags & MB_USEGLYPHCHARS) && cp == 437 && d.used == 1 &&
            (c == 0x7F || (c > 0 && c < 0x20)))
            c = c == 0x7F ? u'\x2302' : kGlyphs437[c];
        if (dwFlags & MB_COMPOSITE)
            AppendDecomposed(out, c);
        else
            out += c;
    }
    // The text is complete before dest is written, so a strict failure halfway through leaves the
    // caller's buffer as it was.
    return Deliver(out, dest, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR src, int cchWideChar,
                               LPSTR dest, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    if (!src || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !dest) ||
        (cbMultiByte > 0 && static_cast<const void*>(src) == static_cast<const void*>(dest)))
        return Fail(ERROR_INVALID_PARAMETER);
    const size_t n = cchWideChar == -1 ? WideLength(src) + 1 : static_cast<size_t>(cchWideChar);
    const UINT cp = ResolveCodePage(CodePage);
    if (cp == CP_UTF8) {
        if (dwFlags & ~DWORD(WC_ERR_INVALID_CHARS))
            return Fail(ERROR_INVALID_FLAGS);
        // With UTF-8 both default-character arguments must be NULL, even if no character would
        // need a default.
        if (lpDefaultChar || lpUsedDefaultChar)
            return Fail(ERROR_INVALID_PARAMETER);
        bool invalid = false;
        std::string out = Utf8Encode(std::u16string_view(src, n), &invalid);
        if (invalid && (dwFlags & WC_ERR_INVALID_CHARS))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
        return Deliver(out, dest, cbMultiByte);
    }
    const CodePageTable* t = FindTable(cp);
    if (!t)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD known =
        WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
    const DWORD how = dwFlags & (WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR);
    // how & (how - 1) clears the lowest set bit, so anything left means two or more of the three
    // exclusive flags. WC_DISCARDNS | WC_SEPCHARS is 0x30, and 0x30 & 0x2F = 0x20 is refused; 0x20
    // & 0x1F = 0 passes, and so does 0.
    if ((dwFlags & ~known) || (how & (how - 1)))
        return Fail(ERROR_INVALID_FLAGS);

    // Room for a double-byte default and a closing zero, because the std::string below is built up
    // to the first zero. The caller's second byte is read only when the first is a lead byte of
    // this page.
    char fallbackBytes[3] = {'?', 0, 0};
    if (lpDefaultChar && lpDefaultChar[0]) {
        fallbackBytes[0] = lpDefaultChar[0];
        if (t->lead[static_cast<unsigned char>(lpDefaultChar[0])])
            fallbackBytes[1] = lpDefaultChar[1];
    }
    const std::string fallback = fallbackBytes;
    const bool bestFit = !(dwFlags & WC_NO_BEST_FIT_CHARS);
    bool usedDefault = false;
    std::string out;
    out.reserve(n);
    // Codes from 0x100 up are double-byte characters, written lead byte first: 0x82A0 becomes
    // 0x82, 0xA0.
    auto emit = [&](uint16_t code) {
        if (code >= 0x100)
            out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
    };
    // Tries the exact mapping, then a best fit unless the flags forbid it, then the default. Only
    // the last step sets usedDefault, so a best-fit replacement is not reported to the caller.
    auto emitChar = [&](char16_t c) {
        uint16_t code = t->Exact(c) ? t->fromWide[c] : (bestFit ? BestFit(*t, c) : kNoBytes);
        if (code == kNoBytes) {
            out += fallback;
            usedDefault = true;
        } else {
            emit(code);
        }
    };
    for (size_t i = 0; i < n; ++i) {
        char16_t c = src[i];
        // Entered only for a base character with a mark behind it. A mark without a base, such as
        // one at the start of the text, is converted on its own below.
        if ((dwFlags & WC_COMPOSITECHECK) && i + 1 < n && IsNonSpacingMark(src[i + 1]) &&
            !IsNonSpacingMark(c)) {
            // A letter and its marks: one character of the page when they compose into one.
            size_t j = i + 1;
            UChar32 composed = c;
            // Folds the marks in one at a time, each with the result so far. A negative k means
            // the pair has no composite, and a value above 0xFFFF would not fit the 16-bit lookup
            // in the table.
            while (j < n && IsNonSpacingMark(src[j])) {
                UChar32 k = unorm2_composePair(Nfc(), composed, src[j]);
                if (k < 0 || k > 0xFFFF)
                    break;
                composed = k;
                ++j;
            }
            // At least one mark must have been absorbed and the page must hold the result exactly.
            // On page 1252, e followed by U+0301 composes to U+00E9 and is written as the single
            // byte 0xE9. Setting i to j - 1 lets the loop's ++i land on the first unit not
            // consumed.
            if (j > i + 1 && t->Exact(static_cast<char16_t>(composed))) {
                emit(t->fromWide[composed]);
                i = j - 1;
                continue;
            }
            // When no composite could be written, both choices swallow the whole run of marks:
            // WC_DISCARDNS keeps the base character, and WC_DEFAULTCHAR puts one default in place
            // of the base and its marks together.
            if (how == WC_DISCARDNS || how == WC_DEFAULTCHAR) {
                size_t end = i + 1;
                while (end < n && IsNonSpacingMark(src[end]))
                    ++end;
                if (how == WC_DISCARDNS) {
                    emitChar(c);
                } else {
                    out += fallback;
                    usedDefault = true;
                }
                i = end - 1;
                continue;
            }
        }
        emitChar(c);  // WC_SEPCHARS and everything else: one by one
    }
    // Stored before delivery, so the caller also learns it from a size query or from a call whose
    // buffer is too small.
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    return Deliver(out, dest, cbMultiByte);
}
