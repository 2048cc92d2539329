// The Windows run-time additions: paths, case-insensitive comparison, number texts, bounded
// formatting and WCHAR strings.
#include <cstdlib>
#include <cstring>
#include <string>

#include <malloc.h>

#include "plat/CodePage.h"
#include "text/Text.h"
#include "wincrt.h"

namespace {

// Copies at most size - 1 bytes and terminates; a NULL destination takes nothing.
void CopyPart(char* dest, size_t size, const char* from, size_t length) {
    if (!dest)
        return;
    // size counts the terminator and must be at least 1, because size - 1 would wrap for 0. A
    // length of 0 writes an empty string.
    size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(dest, from, n);
    dest[n] = 0;
}

// Changes the ASCII letters only and ignores the locale. It takes an int, so it serves bytes and
// WCHAR units alike.
int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
int Upper(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

// Writes v in the given radix and returns buffer. The buffer's size is not known here: a 64-bit
// value in radix 2 needs 64 digits and the terminator, 65 bytes. A radix outside 2 to 36 gives an
// empty string.
char* UnsignedText(unsigned long long v, char* buffer, int radix, bool negative) {
    if (!buffer)
        return buffer;
    if (radix < 2 || radix > 36) {
        buffer[0] = 0;
        return buffer;
    }
    char digits[72];
    int n = 0;
    // Runs at least once, so 0 comes out as "0". Digits appear lowest first and are copied out
    // backwards: 26 in radix 16 yields 'a', then '1', and is written as "1a".
    do {
        int d = static_cast<int>(v % radix);
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= radix;
    } while (v);
    char* p = buffer;
    if (negative)
        *p++ = '-';
    while (n)
        *p++ = digits[--n];
    *p = 0;
    return buffer;
}

// Only radix 10 shows a minus sign. Other radixes print pattern, the value's bits at the width of
// the caller's type: an int of -1 is "-1" in radix 10 and "ffffffff" in radix 16. Negating in
// unsigned arithmetic keeps the smallest long long from overflowing.
char* SignedText(long long v, unsigned long long pattern, char* buffer, int radix) {
    if (radix == 10 && v < 0)
        return UnsignedText(0ull - static_cast<unsigned long long>(v), buffer, radix, true);
    return UnsignedText(radix == 10 ? static_cast<unsigned long long>(v) : pattern, buffer, radix,
                        false);
}

// Stores a formatted text under the run time's rules. For "abc", a count of 4 stores it with its
// terminator and returns 3, a count of 3 stores three bytes without one and returns 3, and a count
// of 2 stores "ab" without one and returns -1.
int Bounded(char* buffer, size_t count, const std::string& text) {
    if (text.size() < count) {
        std::memcpy(buffer, text.data(), text.size() + 1);
        return static_cast<int>(text.size());
    }
    if (buffer && count)
        std::memcpy(buffer, text.data(), count);
    if (text.size() == count)
        return static_cast<int>(text.size());  // filled exactly: no terminator
    return -1;
}

template <class Ch>
size_t Len(const Ch* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

}  // namespace

// ---- paths
// ----------------------------------------------------------------------------------------

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    // A NULL path is split like an empty one, so each part that was asked for comes back as an
    // empty string.
    if (!path)
        path = "";
    const char* p = path;
    if (p[0] && p[1] == ':') {
        CopyPart(drive, _MAX_DRIVE, p, 2);
        p += 2;
    } else {
        CopyPart(drive, _MAX_DRIVE, p, 0);
    }
    // The last separator and the last dot, stepping over trail bytes of double-byte characters
    // (a trail byte may have the value of '\').
    const char* lastSep = nullptr;
    const char* lastDot = nullptr;
    const char* q = p;
    for (; *q; ++q) {
        auto b = static_cast<unsigned char>(*q);
        // The test of q[1] keeps a lead byte at the very end from carrying q past the terminator;
        // such a byte counts as an ordinary one.
        if (plat::IsLeadByte(b) && q[1]) {
            ++q;
            continue;
        }
        if (b == '\\' || b == '/')
            lastSep = q;
        else if (b == '.')
            lastDot = q;
    }
    const char* name = lastSep ? lastSep + 1 : p;
    CopyPart(dir, _MAX_DIR, p, name - p);
    // A dot before the last separator belongs to the directory. "C:\a.b\file" has no extension,
    // while "C:\a.b\file.txt" splits into "C:", "\a.b\", "file" and ".txt". The extension keeps
    // its dot, and q stands on the terminator here, so it marks the end of the text.
    if (lastDot && lastDot >= name) {
        CopyPart(fname, _MAX_FNAME, name, lastDot - name);
        CopyPart(ext, _MAX_EXT, lastDot, q - lastDot);
    } else {
        CopyPart(fname, _MAX_FNAME, name, q - name);
        CopyPart(ext, _MAX_EXT, q, 0);
    }
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
    if (!path)
        return;
    // Built in a separate string first, so path is not written until the parts have been read.
    // "C", "dir", "file" and "txt" give "C:dir\file.txt".
    std::string out;
    if (drive && *drive) {
        // Only the first character counts, so "C" and "C:" mean the same drive.
        out += drive[0];
        out += ':';
    }
    if (dir && *dir) {
        out += dir;
        // The last byte is a separator only when it is not the trail byte of a double-byte
        // character.
        bool sep = false;
        for (const char* q = dir; *q; ++q) {
            auto b = static_cast<unsigned char>(*q);
            if (plat::IsLeadByte(b) && q[1]) {
                ++q;
                sep = false;
                continue;
            }
            sep = b == '\\' || b == '/';
        }
        if (!sep)
            out += '\\';
    }
    if (fname)
        out += fname;
    if (ext && *ext) {
        if (ext[0] != '.')
            out += '.';
        out += ext;
    }
    // The result is cut to _MAX_PATH - 1 bytes without any sign to the caller.
    CopyPart(path, _MAX_PATH, out.data(), out.size());
}

// ---- comparison and case
// ------------------------------------------------------------------------------

int _strnicmp(const char* a, const char* b, size_t count) {
    // Bytes are compared as unsigned values, so those above 0x7F sort after ASCII. Letters are
    // folded to lower case, which puts '_' (0x5F) before 'A', compared as 0x61.
    for (size_t i = 0; i < count; ++i) {
        int x = Lower(static_cast<unsigned char>(a[i])),
            y = Lower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
        // Both strings end here, since x equals y. _stricmp passes SIZE_MAX as the count and
        // relies on this to stop.
        if (!x)
            break;
    }
    return 0;
}

int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, SIZE_MAX); }
int _strcmpi(const char* a, const char* b) { return _stricmp(a, b); }
int stricmp(const char* a, const char* b) { return _stricmp(a, b); }
int strnicmp(const char* a, const char* b, size_t count) { return _strnicmp(a, b, count); }

char* _strupr(char* s) {
    for (char* p = s; p && *p; ++p)
        *p = static_cast<char>(Upper(static_cast<unsigned char>(*p)));
    return s;
}

char* _strlwr(char* s) {
    for (char* p = s; p && *p; ++p)
        *p = static_cast<char>(Lower(static_cast<unsigned char>(*p)));
    return s;
}

char* _strrev(char* s) {
    if (s) {
        size_t n = std::strlen(s);
        for (size_t i = 0; i < n / 2; ++i)
            std::swap(s[i], s[n - 1 - i]);
    }
    return s;
}

// The copy comes from malloc, so the caller releases it with free.
char* _strdup(const char* s) { return s ? strdup(s) : nullptr; }

// ---- numbers
// ----------------------------------------------------------------------------------------

char* _itoa(int v, char* buffer, int radix) {
    // The uint32_t cast holds the pattern at 32 bits; widening a negative int directly would print
    // 16 hex digits instead of 8.
    return SignedText(v, static_cast<uint32_t>(v), buffer, radix);
}

char* _ltoa(long v, char* buffer, int radix) {
    // long is 32 bits wide on Windows but may be 64 here, so the value is cut to its low 32 bits
    // first.
    auto v32 = static_cast<int32_t>(v);
    return SignedText(v32, static_cast<uint32_t>(v32), buffer, radix);
}

char* _ultoa(unsigned long v, char* buffer, int radix) {
    return UnsignedText(static_cast<uint32_t>(v), buffer, radix, false);
}

char* _i64toa(long long v, char* buffer, int radix) {
    return SignedText(v, static_cast<unsigned long long>(v), buffer, radix);
}

char* _ui64toa(unsigned long long v, char* buffer, int radix) {
    return UnsignedText(v, buffer, radix, false);
}

// Skips white space, takes one optional sign and reads digits up to the first other character: "
// -42abc" gives -42. Text without digits gives 0, and so does NULL.
long long _atoi64(const char* s) {
    if (!s)
        return 0;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    unsigned long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        v = v * 10 + static_cast<unsigned>(*s - '0');  // wraps on overflow, as the run time did
    return static_cast<long long>(negative ? 0ull - v : v);
}

// ---- formatting
// -----------------------------------------------------------------------------------------

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
    if (!format)
        return -1;
    plat::text::VaArgReader reader(args);
    std::string text = plat::text::FormatPrintf(format, reader);
    // With no buffer, a count of 0 asks for the length and any other count is an error. A real
    // buffer with count 0 is not a length query: it gives -1 for any text that is not empty.
    if (!buffer)
        return count ? -1 : static_cast<int>(text.size());
    return Bounded(buffer, count, text);
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = _vsnprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

// The length leaves out the terminator, so a buffer for the text needs one byte more.
int _vscprintf(const char* format, va_list args) {
    if (!format)
        return -1;
    plat::text::VaArgReader reader(args);
    return static_cast<int>(plat::text::FormatPrintf(format, reader).size());
}

int _scprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = _vscprintf(format, args);
    va_end(args);
    return n;
}

// ---- WCHAR strings
// -----------------------------------------------------------------------------------------

size_t wcslen(const WCHAR* s) { return Len(s); }

// The length is taken before anything moves, and memmove allows the two strings to overlap.
WCHAR* wcscpy(WCHAR* dest, const WCHAR* src) {
    std::memmove(dest, src, (Len(src) + 1) * sizeof(WCHAR));
    return dest;
}

// Fills exactly count units, padding a short source with zeros. A source of count units or more
// leaves dest without a terminator.
WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t count) {
    size_t i = 0;
    for (; i < count && src[i]; ++i)
        dest[i] = src[i];
    for (; i < count; ++i)
        dest[i] = 0;
    return dest;
}

WCHAR* wcscat(WCHAR* dest, const WCHAR* src) {
    wcscpy(dest + Len(dest), src);
    return dest;
}

// Unlike wcsncpy this always terminates, so up to count + 1 units are written after the end of
// dest.
WCHAR* wcsncat(WCHAR* dest, const WCHAR* src, size_t count) {
    WCHAR* p = dest + Len(dest);
    size_t i = 0;
    for (; i < count && src[i]; ++i)
        p[i] = src[i];
    p[i] = 0;
    return dest;
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (!a[i])
            break;
    }
    return 0;
}

int wcscmp(const WCHAR* a, const WCHAR* b) { return wcsncmp(a, b, SIZE_MAX); }

// Folds ASCII letters only: 'A' equals 'a', but U+00C9 and U+00E9 differ.
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        int x = Lower(a[i]), y = Lower(b[i]);
        if (x != y)
            return x - y;
        if (!x)
            break;
    }
    return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) { return _wcsnicmp(a, b, SIZE_MAX); }

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
    for (;; ++s) {
        // Tested before the end check, so searching for 0 finds the terminator itself. wcsrchr
        // keeps the same order for the same reason.
        if (*s == c)
            return s;
        if (!*s)
            return nullptr;
    }
}
WCHAR* wcschr(WCHAR* s, WCHAR c) {
    return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c));
}

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
    const WCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c)
            found = s;
        if (!*s)
            return found;
    }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) {
    return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c));
}

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* search) {
    size_t n = Len(search);
    if (!n)
        return s;
    // wcsncmp stops at the terminator of s, so a search text longer than what remains does not
    // read past the end. An empty search text has already matched at the start.
    for (; *s; ++s)
        if (wcsncmp(s, search, n) == 0)
            return s;
    return nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* search) {
    return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), search));
}

// The caller owns the copy and releases it with free. NULL comes back for a NULL source and when
// memory runs out.
WCHAR* _wcsdup(const WCHAR* s) {
    if (!s)
        return nullptr;
    size_t bytes = (Len(s) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, s, bytes);
    return copy;
}

WCHAR* _wcsupr(WCHAR* s) {
    for (WCHAR* p = s; p && *p; ++p)
        *p = static_cast<WCHAR>(Upper(*p));
    return s;
}

WCHAR* _wcslwr(WCHAR* s) {
    for (WCHAR* p = s; p && *p; ++p)
        *p = static_cast<WCHAR>(Lower(*p));
    return s;
}

int _heapmin(void) {
    // Hands free heap memory back to the system where possible. Its result only tells whether
    // anything was released, so it is ignored and 0 reports success.
    malloc_trim(0);
    return 0;
}
