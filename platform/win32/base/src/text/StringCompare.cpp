// The platform's string comparison and the lstr functions. The comparison is ASCII with letters
// folded to lower case, unit by unit, and the case-sensitive form is plain byte order: names then
// sort the same way on every machine, with '_' before the letters and '{', '}' after them.
#include <cstring>
#include <type_traits>

#include "text/Text.h"
#include "w32kernel.h"
#include "winnls.h"

namespace {

// Implements CompareString and the lstr functions for both character widths from shared templates.
// A comparison ends in Compare, which folds units through Unit and returns a sign. The
// CompareString pair gets there through CompareStringT, which checks flags and locale first and
// shifts the sign into the CSTR range, while the lstrcmp pair goes through CompareNullable, which
// first ranks null pointers. The only state touched is the last error, set when CompareStringT
// refuses its arguments.
template <class Ch>
unsigned Unit(Ch c, bool ignoreCase) {
    // Converting through the unsigned type of the same width keeps byte 0xE9 at 233 where char is
    // signed, instead of sign-extending it.
    unsigned u = static_cast<std::make_unsigned_t<Ch>>(c);
    if (ignoreCase && u >= 'A' && u <= 'Z')
        u += 'a' - 'A';
    return u;
}

// -1, 0 or 1.
template <class Ch>
int Compare(const Ch* a, size_t na, const Ch* b, size_t nb, bool ignoreCase) {
    size_t n = na < nb ? na : nb;
    for (size_t i = 0; i < n; ++i) {
        unsigned x = Unit(a[i], ignoreCase), y = Unit(b[i], ignoreCase);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With the common part equal the shorter string sorts first: "ab" against "abc" gives -1.
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

template <class Ch>
size_t Length(const Ch* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

template <class Ch>
int CompareNullable(const Ch* a, const Ch* b, bool ignoreCase) {
    // Null sorts before every string, even an empty one, and two nulls are equal.
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    return Compare(a, Length(a), b, Length(b), ignoreCase);
}

template <class Ch>
int CompareStringT(LCID locale, DWORD flags, const Ch* s1, int n1, const Ch* s2, int n2) {
    const DWORD known = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS |
                        SORT_STRINGSORT | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH |
                        LOCALE_USE_CP_ACP;
    if (flags & ~known) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (!s1 || !s2 || !plat::text::ResolveLocale(locale)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative count means the text is terminated. An explicit count is taken as it is, so a
    // zero unit inside it is compared like any other.
    size_t l1 = n1 < 0 ? Length(s1) : static_cast<size_t>(n1);
    size_t l2 = n2 < 0 ? Length(s2) : static_cast<size_t>(n2);
    // CSTR_EQUAL is 2, so -1, 0 and 1 become 1, 2 and 3, and 0 stays free to mean failure.
    return Compare(s1, l1, s2, l2, flags & NORM_IGNORECASE) + CSTR_EQUAL;
}

template <class Ch>
Ch* CopyN(Ch* dest, const Ch* src, int max) {
    if (!dest || !src || max <= 0)
        return dest;
    int i = 0;
    // The limit includes the terminator: with max 4, "abcdef" is stored as "abc" and a zero.
    for (; i < max - 1 && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = 0;
    return dest;
}

}  // namespace

int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR s1, int n1, LPCSTR s2, int n2) {
    return CompareStringT(Locale, dwCmpFlags, s1, n1, s2, n2);
}

int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR s1, int n1, LPCWSTR s2, int n2) {
    return CompareStringT(Locale, dwCmpFlags, s1, n1, s2, n2);
}

int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return CompareNullable(a, b, false); }
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return CompareNullable(a, b, false); }
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return CompareNullable(a, b, true); }
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return CompareNullable(a, b, true); }

int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
int WINAPI lstrlenW(LPCWSTR s) { return s ? static_cast<int>(Length(s)) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR dest, LPCSTR src) {
    if (!dest || !src)
        return nullptr;
    return std::strcpy(dest, src);
}

LPWSTR WINAPI lstrcpyW(LPWSTR dest, LPCWSTR src) {
    if (!dest || !src)
        return nullptr;
    size_t n = Length(src);
    // The extra unit carries the terminator, and memmove allows the two buffers to overlap.
    std::memmove(dest, src, (n + 1) * sizeof(WCHAR));
    return dest;
}

LPSTR WINAPI lstrcpynA(LPSTR dest, LPCSTR src, int max) { return CopyN(dest, src, max); }
LPWSTR WINAPI lstrcpynW(LPWSTR dest, LPCWSTR src, int max) { return CopyN(dest, src, max); }

LPSTR WINAPI lstrcatA(LPSTR dest, LPCSTR src) {
    if (!dest || !src)
        return nullptr;
    return std::strcat(dest, src);
}

LPWSTR WINAPI lstrcatW(LPWSTR dest, LPCWSTR src) {
    if (!dest || !src)
        return nullptr;
    lstrcpyW(dest + Length(dest), src);
    return dest;
}
