// The multibyte string functions over the ANSI code page.
#include "mbstring.h"

#include <unicode/uchar.h>

#include <cstring>

#include "plat/CodePage.h"
#include "text/Text.h"
#include "winnls.h"

using namespace plat::text;

namespace {

// The character at p and its length in bytes (a lead byte before the terminator stands alone).
unsigned CharAt(const CodePageTable& t, const unsigned char* p, int* length) {
    // The test of p[1] keeps a walk from stepping over the terminator. A pair is returned with the
    // lead byte high, so 日 in code page 932 (0x93 0xFA) is 0x93FA. At the terminator the result is
    // 0 with length 1, so callers must check for 0 before they advance.
    if (t.lead[p[0]] && p[1]) {
        *length = 2;
        return p[0] << 8 | p[1];
    }
    *length = 1;
    return p[0];
}

char16_t Wide(const CodePageTable& t, unsigned c) {
    // A lead byte on its own is half a character and has no wide form.
    if (c < 0x100)
        return t.lead[c] ? kNoChar : t.single[c];
    // The range check has to precede t.lead[c >> 8], which has room for one byte's values only.
    return t.doubleByte && c <= 0xFFFF && t.lead[c >> 8] ? t.pairs[c] : kNoChar;
}

// The case partner of a character in the page, or the character itself.
unsigned CaseOf(const CodePageTable& t, unsigned c, bool upper) {
    if (c < 0x100)
        return upper ? t.upper[c] : t.lower[c];
    char16_t w = Wide(t, c);
    if (w == kNoChar)
        return c;
    UChar32 m = upper ? u_toupper(w) : u_tolower(w);
    // The bound is checked before the cast and before m is used as an index into fromWide. A
    // partner that the page can't represent leaves the character as it was.
    if (m == w || m > 0xFFFF || !t.Exact(static_cast<char16_t>(m)))
        return c;
    uint16_t code = t.fromWide[m];
    // _mbslwr and _mbsupr depend on this: they write the result back in two bytes, and a
    // single-byte code would put a zero first and end the string there.
    return code >= 0x100 ? code : c;  // a double-byte letter stays double-byte
}

int Sign(unsigned a, unsigned b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Compares character by character; maxChars and maxBytes bound the walk.
int CompareMb(const unsigned char* a, const unsigned char* b, size_t maxChars, size_t maxBytes,
              bool fold) {
    // The order is that of the page's numeric codes, not of a language, so single-byte characters
    // sort before double-byte ones.
    const CodePageTable& t = AnsiTable();
    size_t chars = 0, bytes = 0;
    while (chars < maxChars && bytes < maxBytes) {
        int la, lb;
        unsigned ca = CharAt(t, a, &la), cb = CharAt(t, b, &lb);
        // A double-byte character cut by the byte limit counts by its lead byte only.
        if (bytes + la > maxBytes)
            ca >>= 8;
        if (bytes + lb > maxBytes)
            cb >>= 8;
        if (fold) {
            ca = CaseOf(t, ca, false);
            cb = CaseOf(t, cb, false);
        }
        if (ca != cb)
            return Sign(ca, cb);
        // The codes are equal here, so a zero means that both strings end together. A string that
        // ends earlier has already lost the comparison above.
        if (!ca)
            return 0;
        a += la;
        b += lb;
        bytes += la;
        ++chars;
    }
    return 0;
}

unsigned char* Mutable(const unsigned char* p) { return const_cast<unsigned char*>(p); }

// A code with no character in the page has no type bits, so the class tests built on this answer
// no.
WORD Type1(unsigned c) {
    char16_t w = Wide(AnsiTable(), c);
    return w == kNoChar ? 0 : CharType1(w);
}

}  // namespace

int _mbscmp(const unsigned char* a, const unsigned char* b) {
    return CompareMb(a, b, SIZE_MAX, SIZE_MAX, false);
}
int _mbsicmp(const unsigned char* a, const unsigned char* b) {
    return CompareMb(a, b, SIZE_MAX, SIZE_MAX, true);
}
// n counts characters here but bytes in _mbsnbcmp: a limit of 2 covers two double-byte characters
// here and only one there.
int _mbsncmp(const unsigned char* a, const unsigned char* b, size_t n) {
    return CompareMb(a, b, n, SIZE_MAX, false);
}
int _mbsnicmp(const unsigned char* a, const unsigned char* b, size_t n) {
    return CompareMb(a, b, n, SIZE_MAX, true);
}
int _mbsnbcmp(const unsigned char* a, const unsigned char* b, size_t n) {
    return CompareMb(a, b, SIZE_MAX, n, false);
}
int _mbsnbicmp(const unsigned char* a, const unsigned char* b, size_t n) {
    return CompareMb(a, b, SIZE_MAX, n, true);
}

size_t _mbslen(const unsigned char* s) {
    const CodePageTable& t = AnsiTable();
    size_t n = 0;
    // The body sets l before the loop's s += l uses it.
    for (int l; *s; s += l, ++n)
        CharAt(t, s, &l);
    return n;
}

unsigned char* _mbschr(const unsigned char* s, unsigned int c) {
    const CodePageTable& t = AnsiTable();
    for (int l;; s += l) {
        unsigned ch = CharAt(t, s, &l);
        // The match is tested before the end, so a search for 0 finds the terminator, as with
        // strchr.
        if (ch == c)
            return Mutable(s);
        if (!ch)
            return nullptr;
    }
}

unsigned char* _mbsrchr(const unsigned char* s, unsigned int c) {
    const CodePageTable& t = AnsiTable();
    const unsigned char* found = nullptr;
    for (int l;; s += l) {
        unsigned ch = CharAt(t, s, &l);
        if (ch == c)
            found = s;
        // The walk runs to the end because a character's start can be known only by walking
        // forward; the last match wins, or null if there was none.
        if (!ch)
            return Mutable(found);
    }
}

unsigned char* _mbsstr(const unsigned char* s, const unsigned char* search) {
    const CodePageTable& t = AnsiTable();
    size_t n = std::strlen(reinterpret_cast<const char*>(search));
    if (!n)
        return Mutable(s);
    // In code page 932, ソ is 0x83 0x5C, and its second byte is the code of a backslash. Advancing
    // by whole characters keeps a search for a backslash from matching inside it.
    for (int l; *s; s += l) {  // matches start on character boundaries only
        if (std::strncmp(reinterpret_cast<const char*>(s), reinterpret_cast<const char*>(search),
                         n) == 0)
            return Mutable(s);
        CharAt(t, s, &l);
    }
    return nullptr;
}

unsigned char* _mbsinc(const unsigned char* p) {
    int l;
    CharAt(AnsiTable(), p, &l);
    return Mutable(p + l);
}

unsigned char* _mbsdec(const unsigned char* start, const unsigned char* current) {
    // Nothing precedes the start, so there is no pointer to return.
    if (!start || !current || current <= start)
        return nullptr;
    return reinterpret_cast<unsigned char*>(
        CharPrevA(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(current)));
}

unsigned int _mbsnextc(const unsigned char* s) {
    int l;
    return CharAt(AnsiTable(), s, &l);
}

size_t _mbclen(const unsigned char* c) {
    int l;
    CharAt(AnsiTable(), c, &l);
    return static_cast<size_t>(l);
}

unsigned char* _mbslwr(unsigned char* s) {
    const CodePageTable& t = AnsiTable();
    // A null string is returned as it came. The text is changed in place, which works because
    // CaseOf keeps a double-byte character double-byte.
    for (unsigned char* p = s; p && *p;) {
        int l;
        unsigned c = CaseOf(t, CharAt(t, p, &l), false);
        if (l == 2) {
            p[0] = static_cast<unsigned char>(c >> 8);
            p[1] = static_cast<unsigned char>(c);
        } else {
            p[0] = static_cast<unsigned char>(c);
        }
        p += l;
    }
    return s;
}

unsigned char* _mbsupr(unsigned char* s) {
    const CodePageTable& t = AnsiTable();
    for (unsigned char* p = s; p && *p;) {
        int l;
        unsigned c = CaseOf(t, CharAt(t, p, &l), true);
        if (l == 2) {
            p[0] = static_cast<unsigned char>(c >> 8);
            p[1] = static_cast<unsigned char>(c);
        } else {
            p[0] = static_cast<unsigned char>(c);
        }
        p += l;
    }
    return s;
}

int _ismbblead(unsigned int c) { return c < 0x100 && AnsiTable().lead[c]; }

// Tells whether the byte could be a trail byte, not whether it is one: 'A' (0x41) qualifies on a
// double-byte page. Pages without double-byte characters answer no.
int _ismbbtrail(unsigned int c) {
    const CodePageTable& t = AnsiTable();
    return t.doubleByte && c >= 0x40 && c <= 0xFE && c != 0x7F;
}

int _ismbcdigit(unsigned int c) {
    // Single bytes count only as ASCII digits, without asking the character types.
    if (c < 0x100)
        return c >= '0' && c <= '9';
    return (Type1(c) & C1_DIGIT) != 0;
}

int _ismbcalpha(unsigned int c) { return (Type1(c) & C1_ALPHA) != 0; }
int _ismbcupper(unsigned int c) { return (Type1(c) & C1_UPPER) != 0; }
int _ismbclower(unsigned int c) { return (Type1(c) & C1_LOWER) != 0; }
int _ismbcspace(unsigned int c) { return (Type1(c) & C1_SPACE) != 0; }

unsigned int _mbctolower(unsigned int c) { return c > 0xFFFF ? c : CaseOf(AnsiTable(), c, false); }
unsigned int _mbctoupper(unsigned int c) { return c > 0xFFFF ? c : CaseOf(AnsiTable(), c, true); }
