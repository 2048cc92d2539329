// The code-page tables and the ANSI code page. Each table is built from the ICU converter at first
// use; the bytes that ICU leaves undefined or maps differently are mapped as Windows maps them.
#include "plat/CodePage.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "plat/IniFile.h"
#include "plat/Root.h"
#include "plat/Trace.h"
#include "text/Text.h"

namespace plat::text {
namespace {

// Converts text between code pages, UTF-16 and UTF-8, and keeps the process-wide choice of the
// ANSI page. A PageSpec feeds Build, which fills a CodePageTable for both directions and for case;
// FindTable runs that once per page and then hands out the stored table. Conversions resolve the
// page number, look up its table and go through DecodeOne or BestFit one character at a time,
// except that 65001 goes to the UTF-8 routines. The ANSI page sits in g_acp: AnsiCodePage decides
// it from the settings when it is 0, SetAnsiCodePage overrides it and ResetAnsiCodePage clears it.
struct ByteFix {
    uint8_t byte;
    char16_t ch;
};
// Both ends are inclusive.
struct LeadRange {
    uint8_t first, last;
};

// An empty leads list marks a single-byte page. The fixes are applied over what the converter
// returns, so they win for their bytes.
struct PageSpec {
    UINT codePage;
    const char* icuName;
    std::vector<LeadRange> leads;
    std::vector<ByteFix> fixes;
};

// The position in this list is also the index of the page's slot in FindTable, whose array has six
// elements; a page added here needs a slot there.
const std::vector<PageSpec>& Specs() {
    // Never destroyed, like the tables built from it.
    static const std::vector<PageSpec>& specs = *new std::vector<PageSpec>{
        // ICU's 437 follows the IBM glyph order for 1A/1C/7F and gives E6 as Greek mu.
        {437, "ibm-437", {}, {{0xE6, 0x00B5}}},
        {1252,
         "windows-1252",
         {},
         {{0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D}}},
        // The holes of 1255: C1 controls where 1252 has them, private-use characters elsewhere.
        {1255, "windows-1255", {}, {{0x81, 0x0081}, {0x8A, 0x008A}, {0x8C, 0x008C}, {0x8D, 0x008D},
                                    {0x8E, 0x008E}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9A, 0x009A},
                                    {0x9C, 0x009C}, {0x9D, 0x009D}, {0x9E, 0x009E}, {0x9F, 0x009F},
                                    {0xCA, 0xF88C}, {0xD9, 0xF88D}, {0xDA, 0xF88E}, {0xDB, 0xF88F},
                                    {0xDC, 0xF890}, {0xDD, 0xF891}, {0xDE, 0xF892}, {0xDF, 0xF893},
                                    {0xFB, 0xF894}, {0xFC, 0xF895}, {0xFF, 0xF896}}},
        {1256, "windows-1256", {}, {}},
        {932,
         "windows-31j",
         {{0x81, 0x9F}, {0xE0, 0xFC}},
         {{0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}}},
        {936, "windows-936-2000", {{0x81, 0xFE}}, {{0x80, 0x20AC}, {0xFF, 0xF8F5}}},
    };
    return specs;
}

// Owns the ICU converter and closes it. After a failed open c is null, and neither conversion
// method may be called; Build checks this first.
struct IcuConverter {
    UConverter* c = nullptr;
    explicit IcuConverter(const char* name) {
        UErrorCode e = U_ZERO_ERROR;
        c = ucnv_open(name, &e);
        if (U_FAILURE(e)) {
            c = nullptr;
            return;
        }
        // Stopping on bytes or characters without a mapping makes ICU report an error instead of
        // putting in a substitute, which is how ToWide and FromWide can tell that nothing is
        // defined there.
        ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
        ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
        ucnv_setFallback(c, true);  // ICU's Windows tables carry Windows' best-fit pairs
    }
    ~IcuConverter() {
        if (c)
            ucnv_close(c);
    }
    // The one character of the bytes, or kNoChar.
    char16_t ToWide(const unsigned char* bytes, int n) {
        UErrorCode e = U_ZERO_ERROR;
        ucnv_resetToUnicode(c);
        UChar out[4];
        int len = ucnv_toUChars(c, out, 4, reinterpret_cast<const char*>(bytes), n, &e);
        return U_SUCCESS(e) && len == 1 ? out[0] : kNoChar;
    }
    // Packs the bytes into one number with the lead byte on top: 82 A0 becomes 0x82A0. A value
    // below 0x100 therefore means a single byte, which WideToAnsi and the case maps test for.
    uint16_t FromWide(char16_t ch) {
        UErrorCode e = U_ZERO_ERROR;
        ucnv_resetFromUnicode(c);
        char out[8];
        UChar in = ch;
        int len = ucnv_fromUChars(c, out, sizeof out, &in, 1, &e);
        if (U_FAILURE(e))
            return kNoBytes;
        if (len == 1)
            return static_cast<uint8_t>(out[0]);
        if (len == 2)
            return static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 |
                                         static_cast<uint8_t>(out[1]));
        return kNoBytes;  // ICU drops ignorable characters (length 0): no bytes here
    }
};

// The order matters: single bytes and their fixes first, then the pairs, then the reverse map that
// is corrected from both, and last the case maps, which look up partners in the finished reverse
// map. Returns null if ICU has no such converter.
std::unique_ptr<CodePageTable> Build(const PageSpec& page) {
    IcuConverter icu(page.icuName);
    if (!icu.c) {
        Trace("code page %u: converter %s is missing", page.codePage, page.icuName);
        return nullptr;
    }
    auto t = std::make_unique<CodePageTable>();
    t->codePage = page.codePage;
    t->doubleByte = !page.leads.empty();
    t->unicodeDefault = t->doubleByte ? u'\x30FB' : u'?';
    for (const LeadRange& r : page.leads)
        for (int b = r.first; b <= r.last; ++b)
            t->lead[b] = true;

    // Bytes below 0x80 are taken as ASCII without asking the converter. A lead byte has no
    // character of its own, so it is marked kNoChar.
    for (int b = 0; b < 256; ++b) {
        unsigned char byte = static_cast<unsigned char>(b);
        t->single[b] = t->lead[b] ? kNoChar : (b < 0x80 ? char16_t(b) : icu.ToWide(&byte, 1));
    }
    for (const ByteFix& f : page.fixes)
        t->single[f.byte] = f.ch;

    if (t->doubleByte) {
        // Indexed directly by lead << 8 | trail, hence 65536 entries. Single-byte pages leave it
        // empty; DecodeOne reads it only after a lead byte, which such pages do not have.
        t->pairs.assign(0x10000, kNoChar);
        for (int l = 0x81; l < 256; ++l) {
            if (!t->lead[l])
                continue;
            for (int tr = 0x40; tr < 256; ++tr) {
                unsigned char bytes[2] = {static_cast<unsigned char>(l),
                                          static_cast<unsigned char>(tr)};
                t->pairs[l << 8 | tr] = icu.ToWide(bytes, 2);
            }
        }
    }

    t->fromWide.assign(0x10000, kNoBytes);
    // ASCII is left to the single-byte loop below, and the surrogates keep kNoBytes because a half
    // has no bytes by itself.
    for (int c = 0x80; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            t->fromWide[c] = icu.FromWide(static_cast<char16_t>(c));
    // What the page itself defines wins over ICU's choices: ASCII, the fixed bytes, and every
    // pair whose character ICU sends elsewhere or nowhere.
    if (t->doubleByte)
        for (int code = 0x8100; code < 0x10000; ++code)
            if (t->pairs[code] != kNoChar && !t->Exact(t->pairs[code]))
                t->fromWide[t->pairs[code]] = static_cast<uint16_t>(code);
    // ASCII characters are written without a test, so they get their own byte in every page,
    // whatever was stored before. Higher bytes only step in where the character's present entry is
    // not exact.
    for (int b = 255; b >= 0; --b)
        if (t->single[b] != kNoChar && (b < 0x80 || !t->Exact(t->single[b])))
            t->fromWide[t->single[b]] = static_cast<uint16_t>(b);

    for (int b = 0; b < 256; ++b) {
        t->upper[b] = t->lower[b] = static_cast<uint8_t>(b);
        char16_t c = t->single[b];
        if (c == kNoChar)
            continue;
        // Gives the byte of the other case, or b itself when there is none, when it is not exactly
        // in the page, or when it needs two bytes. In 1252 the upper case of FF (U+00FF) is
        // U+0178, which sits at 9F, so upper[0xFF] is 0x9F. The test against 0xFFFF has to come
        // before the cast, which would cut the value.
        auto partner = [&](UChar32 m) -> int {
            if (m == c || m > 0xFFFF || !t->Exact(static_cast<char16_t>(m)))
                return b;
            uint16_t code = t->fromWide[m];
            return code < 0x100 ? code : b;
        };
        t->upper[b] = static_cast<uint8_t>(partner(u_toupper(c)));
        t->lower[b] = static_cast<uint8_t>(partner(u_tolower(c)));
    }
    return t;
}

// One flag per page, so building one table does not hold up threads that want another. A null
// table after the flag is spent means the build failed; it is not tried again.
struct Slot {
    std::once_flag once;
    std::unique_ptr<CodePageTable> table;
};

// ---- the ANSI code page ----

std::atomic<UINT> g_acp{0};  // 0: not decided yet
// True while a page set by SetAnsiCodePage is in force; it keeps a root change from throwing that
// choice away.
std::atomic<bool> g_acpChosen{false};
std::once_flag g_rootHook;

// 437 has a table but is left out: it serves as the OEM page only.
bool CanBeAnsi(UINT cp) { return cp == 1252 || cp == 1255 || cp == 1256 || cp == 932 || cp == 936; }

// The whole text has to be a number: "932" gives 932, while "932x", an empty text or anything from
// 100000 up gives 0, which CanBeAnsi then refuses.
UINT ParsePage(const std::string& text) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 10);
    return end != text.c_str() && *end == 0 && v < 100000 ? static_cast<UINT>(v) : 0;
}

// A non-empty environment variable wins over the machine setting, and an unusable value from
// either ends in 1252, so the result is never 0. The root hook is registered on the first
// decision; when the root changes it clears g_acp, so the next use decides again.
UINT DecideAnsi() {
    std::call_once(g_rootHook, [] {
        OnRootChange([] {
            if (!g_acpChosen)
                g_acp = 0;
        });
    });
    std::string source = "$KAVLO_ACP";
    std::string text;
    if (const char* env = std::getenv("KAVLO_ACP"); env && *env) {
        text = env;
    } else {
        source = "machine.ini CodePage";
        text = MachineSetting("Machine", "CodePage", "1252");
    }
    UINT cp = ParsePage(text);
    if (!CanBeAnsi(cp)) {
        Trace("%s \"%s\" cannot be the ANSI code page; using 1252", source.c_str(), text.c_str());
        cp = 1252;
    }
    return cp;
}

}  // namespace

// Other numbers pass through unchecked, so the result may be a page without a table and callers
// must deal with a null from FindTable.
UINT ResolveCodePage(UINT codePage) {
    switch (codePage) {
        case 0:  // CP_ACP
        case 3:  // CP_THREAD_ACP
            return AnsiCodePage();
        case 1:  // CP_OEMCP
            return 437;
        default: return codePage;
    }
}

// Expects a real page number, not 0, 1 or 3. The first request for a page builds its table while
// other threads asking for the same one wait. Null means that the page is not in Specs or its
// converter is missing.
const CodePageTable* FindTable(UINT codePage) {
    // Never destroyed: threads still running while the process exits go on converting text.
    static Slot* const slots = new Slot[6];
    const auto& specs = Specs();
    for (size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].codePage != codePage)
            continue;
        std::call_once(slots[i].once, [&] { slots[i].table = Build(specs[i]); });
        return slots[i].table.get();
    }
    return nullptr;
}

// Gives a usable table in every case, so callers need no null check. The reference stays valid
// after the ANSI page changes, but it then still describes the old page.
const CodePageTable& AnsiTable() {
    if (const CodePageTable* t = FindTable(AnsiCodePage()))
        return *t;
    static CodePageTable latin1 = [] {  // only when ICU's data is missing
        CodePageTable t;
        t.codePage = 1252;
        t.fromWide.assign(0x10000, kNoBytes);
        for (int b = 0; b < 256; ++b) {
            t.single[b] = char16_t(b);
            t.fromWide[b] = uint16_t(b);
            // Only the ASCII letters change case in this fallback; each byte stands for the
            // character with the same number.
            t.upper[b] = b >= 'a' && b <= 'z' ? b - 32 : b;
            t.lower[b] = b >= 'A' && b <= 'Z' ? b + 32 : b;
        }
        return t;
    }();
    return latin1;
}

// Needs n of at least 1. It uses one or two bytes and never none, so a loop that advances by used
// comes to an end. In page 932 the bytes 82 A0 give U+3042 and use 2.
Decoded DecodeOne(const CodePageTable& t, const unsigned char* p, size_t n) {
    unsigned char b = p[0];
    if (!t.lead[b])
        return {t.single[b], 1};
    // A lead byte at the end or before a zero uses only itself, so the zero is still decoded as a
    // terminator.
    if (n < 2 || p[1] == 0)
        return {kNoChar, 1};
    char16_t c = t.pairs[b << 8 | p[1]];
    if (c != kNoChar)
        return {c, 2};
    // A pair that the page leaves undefined still counts as one character when the second byte
    // could be a trail byte; otherwise the lead byte stands alone.
    return {kNoChar, p[1] >= 0x40 && p[1] != 0x7F ? 2 : 1};
}

// Tries the table first and then the compatibility decomposition without its marks: U+1EA1 is 'a'
// plus a dot below, so it can fall back to 'a'. The ligature U+FB01 decomposes into two letters
// and gets no bytes by this route.
uint16_t BestFit(const CodePageTable& t, char16_t c) {
    if (t.fromWide[c] != kNoBytes)
        return t.fromWide[c];
    UErrorCode e = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&e);
    if (U_FAILURE(e))
        return kNoBytes;
    UChar parts[32];
    int32_t n = unorm2_getDecomposition(nfkd, c, parts, 32, &e);
    if (U_FAILURE(e) || n <= 0)
        return kNoBytes;
    char16_t base = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (u_charType(parts[i]) == U_NON_SPACING_MARK)
            continue;
        if (base)
            return kNoBytes;  // more than one letter: no single character fits
        base = parts[i];
    }
    return base && t.Exact(base) ? t.fromWide[base] : kNoBytes;
}

// Invalid input does not stop the decoding; it is replaced by U+FFFD and reported through invalid,
// which may be null. The reserve suffices because no sequence yields more UTF-16 units than it has
// bytes.
std::u16string Utf8Decode(std::string_view s, bool* invalid) {
    std::u16string out;
    out.reserve(s.size());
    bool bad = false;
    size_t i = 0;
    const size_t n = s.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < n) {
        unsigned char b = byte(i);
        if (b < 0x80) {
            out += char16_t(b);
            ++i;
            continue;
        }
        int need = 0;
        char32_t cp = 0;
        // Bounds for the next continuation byte. Some lead bytes narrow them for the first one:
        // after E0 it starts at A0 and after F0 at 90, which shuts out overlong forms, and after
        // F4 it ends at 8F, which keeps the value within U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            out += u'\xFFFD';
            bad = true;
            ++i;
            continue;
        }
        // Each maximal ill-formed subsequence becomes one replacement character.
        size_t j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            unsigned char c = byte(j);
            if (c < lo || c > hi)
                break;
            cp = cp << 6 | (c & 0x3F);
            // The narrowed bounds apply to the first continuation byte only.
            lo = 0x80;
            hi = 0xBF;
            ++j;
            ++got;
        }
        // The byte that broke the sequence is not consumed: E2 82 41 gives one U+FFFD for the
        // first two bytes, and 41 is then read as 'A'. Input cut off at its end takes the same
        // path.
        if (got < need) {
            out += u'\xFFFD';
            bad = true;
            i = j;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper ten bits 0x3D give
            // D83D and whose lower ten 0x200 give DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i = j;
    }
    if (invalid)
        *invalid = bad;
    return out;
}

// Three bytes per unit is the upper bound for the reserve: a surrogate pair needs four bytes for
// two units. A lone surrogate is written as U+FFFD, that is EF BF BD, and sets invalid.
std::string Utf8Encode(std::u16string_view w, bool* invalid) {
    std::string out;
    out.reserve(w.size() * 3);
    bool bad = false;
    for (size_t i = 0; i < w.size(); ++i) {
        char32_t c = w[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
            w[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
            bad = true;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    if (invalid)
        *invalid = bad;
    return out;
}

}  // namespace plat::text

namespace plat {

using namespace text;

UINT AnsiCodePage() {
    UINT cp = g_acp.load(std::memory_order_acquire);
    if (cp)
        return cp;
    cp = DecideAnsi();
    UINT expected = 0;
    // Stores the page only if g_acp is still 0, so a page that another thread has put there in the
    // meantime is not overwritten. The value is then read back, since that thread's page may
    // differ from this one's decision.
    g_acp.compare_exchange_strong(expected, cp);
    return g_acp.load();
}

// Looking up the table first also builds it, so a page whose converter is missing is refused here
// and the current page stays in force.
void SetAnsiCodePage(UINT codePage) {
    if (!CanBeAnsi(codePage) || !FindTable(codePage)) {
        Trace("SetAnsiCodePage: %u cannot be the ANSI code page", codePage);
        return;
    }
    AnsiCodePage();  // hooks the root change before the choice is made
    // The flag is set before the page is stored, so a root change that comes after the store
    // leaves it alone.
    g_acpChosen = true;
    g_acp = codePage;
}

// The next AnsiCodePage call reads the environment and the machine setting again.
void ResetAnsiCodePage() {
    g_acpChosen = false;
    g_acp = 0;
}

// 65001 is named apart because it has no table. The number is not resolved, so the symbolic values
// 0, 1 and 3 are not known pages here.
bool IsKnownCodePage(UINT codePage) { return codePage == 65001 || FindTable(codePage) != nullptr; }

// Page 0 means the ANSI page; for a page without a table the answer is false for every byte.
bool IsLeadByte(unsigned char byte, UINT codePage) {
    const CodePageTable* t = codePage ? FindTable(ResolveCodePage(codePage)) : &AnsiTable();
    return t && t->lead[byte];
}

// Works by length, so embedded zeros are converted like other characters. Bytes that the page
// leaves undefined become its unicodeDefault, and a page without a table is read as the ANSI page.
std::u16string AnsiToWide(std::string_view text, UINT codePage) {
    UINT cp = codePage ? ResolveCodePage(codePage) : AnsiCodePage();
    if (cp == 65001)
        return Utf8Decode(text, nullptr);
    const CodePageTable* t = FindTable(cp);
    if (!t)
        t = &AnsiTable();
    std::u16string out;
    out.reserve(text.size());
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        Decoded d = DecodeOne(*t, p + i, text.size() - i);
        out += d.ch == kNoChar ? t->unicodeDefault : d.ch;
        i += d.used;
    }
    return out;
}

std::string WideToAnsi(std::u16string_view text, UINT codePage) {
    UINT cp = codePage ? ResolveCodePage(codePage) : AnsiCodePage();
    if (cp == 65001)
        return Utf8Encode(text, nullptr);
    const CodePageTable* t = FindTable(cp);
    if (!t)
        t = &AnsiTable();
    std::string out;
    out.reserve(text.size());
    // Each unit is looked up alone, so a character outside the BMP comes out as two question
    // marks. In a double-byte page a unit can take two bytes, and the result may outgrow the
    // reserve.
    for (char16_t c : text) {
        uint16_t code = BestFit(*t, c);
        if (code == kNoBytes)
            out += '?';
        else if (code < 0x100)
            out += char(code);
        else {
            out += char(code >> 8);
            out += char(code & 0xFF);
        }
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text) { return Utf8Encode(text, nullptr); }
std::u16string Utf8ToWide(std::string_view utf8) { return Utf8Decode(utf8, nullptr); }
std::string AnsiToUtf8(std::string_view ansi) { return WideToUtf8(AnsiToWide(ansi)); }
std::string Utf8ToAnsi(std::string_view utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

namespace {
// Returns a changed copy of the same length. Trail bytes are passed over because they may have the
// values of ASCII letters; a lead byte at the very end simply ends the loop.
std::string MapCase(std::string_view text, bool upper) {
    const CodePageTable& t = AnsiTable();
    std::string s(text);
    for (size_t i = 0; i < s.size(); ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if (t.lead[b]) {
            ++i;  // the trail byte goes with it
            continue;
        }
        s[i] = static_cast<char>(upper ? t.upper[b] : t.lower[b]);
    }
    return s;
}
}  // namespace

std::string AnsiUpper(std::string_view text) { return MapCase(text, true); }
std::string AnsiLower(std::string_view text) { return MapCase(text, false); }
// For a single byte only: a lead byte comes back unchanged, as its table entry maps to itself.
unsigned char AnsiUpperByte(unsigned char byte) { return AnsiTable().upper[byte]; }
unsigned char AnsiLowerByte(unsigned char byte) { return AnsiTable().lower[byte]; }

}  // namespace plat
