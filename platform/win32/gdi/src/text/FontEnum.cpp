// Font enumeration: the installed families (fontconfig) and the platform names of the mapping,
// with ENUMLOGFONT(EX) and NEWTEXTMETRIC(EX) records at a 16-pixel cell.
#include "text/Engine.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <map>

#include "plat/CodePage.h"
#include "text/FaceMap.h"
#include "text/TextDc.h"

namespace plat::gdi::text {
namespace {

// Builds the records the font enumeration calls pass to a callback, one per style and character
// set. An exported function checks the DC, reduces its arguments to a family name and charset, and
// has Collect gather a complete list of items. Collect takes the engine lock and fills them
// through MakeItem, which draws on Facts for numbers read from the font file and cached there.
// RunW or RunA then walks the finished list, so callbacks run after the lock is released and may
// call text functions themselves. The narrow functions share the wide path and convert each record
// just before its callback.
constexpr int kEnumCell = 16;

// One callback's worth of data. It is held in wide form and by value, so the list stays valid
// without the lock or an open font file.
struct Item {
    ENUMLOGFONTEXW elf{};
    NEWTEXTMETRICEXW ntm{};
    DWORD type = TRUETYPE_FONTTYPE;
};

// What a style's file says, at the enumeration size.
struct StyleFacts {
    // False when the file could not be opened; ntm is then all zero and MakeItem takes the weight
    // from the installed style.
    bool ok = false;
    NEWTEXTMETRICW ntm{};
    BYTE family = FF_DONTCARE;
    bool fixed = false;
};

// Opens the font file once per file and face index and caches the result. The cache is a plain
// static map without a lock of its own; it relies on Collect holding Lock().
StyleFacts Facts(const InstalledStyle& st) {
    static std::map<std::string, StyleFacts> cache;
    // Collections keep several faces in one file, so the index is part of the key: face 1 of a.ttc
    // becomes "a.ttc#1".
    std::string key = st.file + "#" + std::to_string(st.index);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    StyleFacts f;
    FT_Face face = nullptr;
    FT_Library lib = Library();
    if (lib && FT_New_Face(lib, st.file.c_str(), st.index, &face) == 0) {
        SizedMetrics s = SizeFor(face, kEnumCell, 0);
        const long upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF, so such a table is treated like
        // a null one and the fallbacks below apply.
        if (os2 && os2->version == 0xFFFF) os2 = nullptr;
        NEWTEXTMETRICW& tm = f.ntm;
        tm.tmHeight = s.ascent + s.descent;
        tm.tmAscent = s.ascent;
        tm.tmDescent = s.descent;
        // The part of the cell above the em: a 16-pixel cell with a 13-pixel em gives 3. The clamp
        // covers fonts whose cell is smaller than their em.
        tm.tmInternalLeading = std::max(0, tm.tmHeight - s.ppemY);
        tm.tmExternalLeading = s.externalLeading;
        // Without a usable OS/2 average, half an em stands in.
        long avg = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
        // Font units to pixels: an average of 1024 in an em of 2048 at 14 pixels gives 7. The
        // product is widened first, and the result is at least 1 so that a width of zero is not
        // reported.
        tm.tmAveCharWidth = std::max(1L, RoundDiv(static_cast<long long>(avg) * s.ppemX, upem));
        tm.tmMaxCharWidth = std::max<LONG>(
                tm.tmAveCharWidth,
                RoundDiv(static_cast<long long>(face->max_advance_width) * s.ppemX, upem));
        // A file weight outside 100 to 1000 gives way to the weight recorded for the installed
        // style.
        tm.tmWeight = os2 && os2->usWeightClass >= 100 && os2->usWeightClass <= 1000
                              ? os2->usWeightClass
                              : st.weight;
        tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
        tm.tmFirstChar = os2 ? os2->usFirstCharIndex : 0x20;
        tm.tmLastChar = os2 ? os2->usLastCharIndex : 0xFFFC;
        tm.tmDefaultChar = 0x1F;
        tm.tmBreakChar = 0x20;
        tm.ntmSizeEM = static_cast<UINT>(upem);
        // Kept in font units, unlike the pixel fields above. FreeType's descender is normally
        // negative, so subtracting it adds: 1900 and -500 give 2400.
        tm.ntmCellHeight = static_cast<UINT>(os2 ? os2->usWinAscent + os2->usWinDescent
                                                 : face->ascender - face->descender);
        tm.ntmAvgWidth = static_cast<UINT>(avg);
        f.family = FamilyBits(face);
        f.fixed = FT_IS_FIXED_WIDTH(face);
        f.ok = true;
        FT_Done_Face(face);
    }
    // A failed open is cached as well, so a broken file is not tried again at every enumeration.
    // The face is closed by now; only plain values are kept.
    cache.emplace(key, f);
    return f;
}

// Copies at most room - 1 characters and terminates. Room must be at least 1, or the subtraction
// wraps around.
void CopyName(std::u16string_view s, WCHAR* out, size_t room) {
    size_t n = std::min(s.size(), room - 1);
    std::copy_n(s.begin(), n, out);
    out[n] = 0;
}

// A charset without a table entry gets an empty script name.
const char16_t* ScriptOf(BYTE charset) {
    for (const CharsetScript& c : CharsetScripts())
        if (c.charset == charset) return c.script;
    return u"";
}

// Combines the cached file facts with what depends on the family, style and charset, first in the
// text metric and then in the LOGFONT, which takes its size and weight from that metric.
Item MakeItem(const InstalledFamily& fam, const InstalledStyle& st, BYTE charset) {
    Item item;
    StyleFacts facts = Facts(st);
    NEWTEXTMETRICW& tm = item.ntm.ntmTm;
    tm = facts.ntm;
    bool bold = tm.tmWeight >= FW_BOLD;
    if (fam.raster || !facts.ok) {
        // The platform names stand for their mapped family at its weight (System is bold).
        tm.tmWeight = std::max<LONG>(tm.tmWeight, st.weight);
        // Worked out again because the weight may just have risen, and ntmFlags below depends on
        // it.
        bold = tm.tmWeight >= FW_BOLD;
    }
    tm.tmItalic = st.italic ? 1 : 0;
    tm.tmCharSet = charset;
    // TMPF_FIXED_PITCH is inverted in Windows: the set bit means variable pitch. lfPitchAndFamily
    // below uses the ordinary FIXED_PITCH and VARIABLE_PITCH values instead.
    tm.tmPitchAndFamily = facts.family | (facts.fixed ? 0 : TMPF_FIXED_PITCH) |
                          (fam.raster ? 0 : TMPF_VECTOR | TMPF_TRUETYPE);
    tm.ntmFlags = (st.italic ? NTM_ITALIC : 0) | (bold ? NTM_BOLD : 0) |
                  (!st.italic && !bold ? NTM_REGULAR : 0);
    item.ntm.ntmFontSig.fsCsb[0] = charset == ANSI_CHARSET ? 1 : 0;

    LOGFONTW& lf = item.elf.elfLogFont;
    lf.lfHeight = tm.tmHeight;
    lf.lfWidth = tm.tmAveCharWidth;
    lf.lfWeight = tm.tmWeight;
    lf.lfItalic = tm.tmItalic;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = fam.raster ? OUT_STRING_PRECIS : OUT_STROKE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = facts.family | (facts.fixed ? FIXED_PITCH : VARIABLE_PITCH);
    CopyName(fam.name, lf.lfFaceName, LF_FACESIZE);
    std::u16string full = fam.name;
    // Plain style names are left off the full name: family Abc with style Bold gives "Abc Bold",
    // with Regular just "Abc".
    if (st.style != u"Regular" && st.style != u"Book" && st.style != u"Normal")
        full += u" " + st.style;
    CopyName(full, item.elf.elfFullName, LF_FULLFACESIZE);
    CopyName(st.style, item.elf.elfStyle, LF_FACESIZE);
    CopyName(ScriptOf(charset), item.elf.elfScript, LF_FACESIZE);
    item.type = fam.raster ? RASTER_FONTTYPE : TRUETYPE_FONTTYPE;
    return item;
}

// The style that stands for a family: upright, nearest to normal weight.
const InstalledStyle& Representative(const InstalledFamily& fam) {
    // Needs a family with at least one style; Collect skips empty families before calling.
    const InstalledStyle* best = &fam.styles.front();
    for (const InstalledStyle& st : fam.styles) {
        auto score = [](const InstalledStyle& s) {
            // The italic penalty outweighs normal weight differences, so an upright bold (300)
            // beats an italic of normal weight (10000).
            return (s.italic ? 10000 : 0) + std::abs(s.weight - FW_NORMAL);
        };
        // A strict comparison keeps the earlier style on a tie, as between weights 300 and 500.
        if (score(st) < score(*best)) best = &st;
    }
    return *best;
}

// Lowers ASCII letters only; other characters must match exactly when family names are compared.
std::u16string Fold(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return out;
}

// family empty: every family once (with one style); otherwise that family's styles. perCharset:
// one record for each character set the style covers (that matches charset unless it is
// DEFAULT_CHARSET); else one, in the first matching set.
std::vector<Item> Collect(std::u16string_view family, BYTE charset, bool perCharset) {
    // Covers the installed list, the Facts cache and the FreeType calls beneath it, and ends when
    // the list is returned.
    std::lock_guard guard(Lock());
    std::vector<Item> items;
    std::u16string want = Fold(family);
    for (const InstalledFamily& fam : InstalledFamilies()) {
        if (fam.styles.empty()) continue;
        if (!want.empty() && Fold(fam.name) != want) continue;
        std::vector<const InstalledStyle*> styles;
        if (want.empty())
            styles.push_back(&Representative(fam));
        else
            for (const InstalledStyle& st : fam.styles) styles.push_back(&st);
        for (const InstalledStyle* st : styles) {
            for (BYTE cs : st->charsets) {
                if (charset != DEFAULT_CHARSET && cs != charset) continue;
                items.push_back(MakeItem(fam, *st, cs));
                // Without perCharset the first matching set is enough, so a style covering three
                // sets yields one record instead of three.
                if (!perCharset) break;
            }
        }
    }
    return items;
}

template <class Proc>
int Run(const std::vector<Item>& items, Proc proc) {
    // An empty list returns 1, since no callback asked to stop. Otherwise the last callback's
    // value is returned, and zero ends the walk early.
    int result = 1;
    for (const Item& item : items) {
        result = proc(item);
        if (!result) break;
    }
    return result;
}

int RunW(const std::vector<Item>& items, FONTENUMPROCW proc, LPARAM lParam) {
    return Run(items, [&](const Item& item) {
        // The extended records begin with the fields of LOGFONTW and TEXTMETRICW, which makes the
        // casts work; the callback may cast back to reach the rest.
        return proc(reinterpret_cast<const LOGFONTW*>(&item.elf),
                    reinterpret_cast<const TEXTMETRICW*>(&item.ntm), item.type, lParam);
    });
}

int RunA(const std::vector<Item>& items, FONTENUMPROCA proc, LPARAM lParam) {
    return Run(items, [&](const Item& item) {
        ENUMLOGFONTEXA elf{};
        // The fields before the face name have the same layout in both forms and are copied as a
        // block. The names differ in character size and are converted one by one.
        std::memcpy(&elf.elfLogFont, &item.elf.elfLogFont, offsetof(LOGFONTW, lfFaceName));
        auto narrow = [](const WCHAR* s, auto* out, size_t room) {
            std::u16string_view v(s);
            std::string a = WideToAnsi(v);
            size_t n = std::min(a.size(), room - 1);
            std::memcpy(out, a.data(), n);
            out[n] = 0;
        };
        narrow(item.elf.elfLogFont.lfFaceName, elf.elfLogFont.lfFaceName, LF_FACESIZE);
        narrow(item.elf.elfFullName, elf.elfFullName, LF_FULLFACESIZE);
        narrow(item.elf.elfStyle, elf.elfStyle, LF_FACESIZE);
        narrow(item.elf.elfScript, elf.elfScript, LF_FACESIZE);
        NEWTEXTMETRICEXA ntm{};
        const NEWTEXTMETRICW& w = item.ntm.ntmTm;
        NEWTEXTMETRICA& a = ntm.ntmTm;
        // The layouts part at tmFirstChar, where the narrow form has bytes in place of 16-bit
        // characters. Fields from there on are assigned by name.
        std::memcpy(&a, &w, offsetof(NEWTEXTMETRICW, tmFirstChar));
        a.tmFirstChar = 0x20;
        a.tmLastChar = 0xFF;
        a.tmDefaultChar = 0x1F;
        a.tmBreakChar = 0x20;
        a.tmItalic = w.tmItalic;
        a.tmUnderlined = w.tmUnderlined;
        a.tmStruckOut = w.tmStruckOut;
        a.tmPitchAndFamily = w.tmPitchAndFamily;
        a.tmCharSet = w.tmCharSet;
        a.ntmFlags = w.ntmFlags;
        a.ntmSizeEM = w.ntmSizeEM;
        a.ntmCellHeight = w.ntmCellHeight;
        a.ntmAvgWidth = w.ntmAvgWidth;
        ntm.ntmFontSig = item.ntm.ntmFontSig;
        return proc(reinterpret_cast<const LOGFONTA*>(&elf),
                    reinterpret_cast<const TEXTMETRICA*>(&ntm), item.type, lParam);
    });
}

// Does the full preparation merely to test the handle; on failure PrepareDc sets
// ERROR_INVALID_HANDLE.
bool ValidDc(HDC dc) {
    DcText d;
    return PrepareDc(dc, &d);
}

}  // namespace
}  // namespace plat::gdi::text

using namespace plat::gdi;

int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
    if (!lpProc || !text::ValidDc(hdc)) return 0;
    // A null or empty name asks for one style of each family, a given name for that family's
    // styles.
    std::u16string_view family = lpLogfont ? std::u16string_view(lpLogfont) : std::u16string_view();
    return text::RunW(text::Collect(family, DEFAULT_CHARSET, false), lpProc, lParam);
}

int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam) {
    if (!lpProc || !text::ValidDc(hdc)) return 0;
    std::u16string family = lpLogfont ? plat::AnsiToWide(lpLogfont) : std::u16string();
    return text::RunA(text::Collect(family, DEFAULT_CHARSET, false), lpProc, lParam);
}

int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                               DWORD dwFlags) {
    if (!lpProc || !text::ValidDc(hdc)) return 0;
    LOGFONTW want{};
    // A null LOGFONT thus means all families in all their character sets. A caller's structure
    // replaces both defaults.
    want.lfCharSet = DEFAULT_CHARSET;
    if (lpLogfont) want = *lpLogfont;
    // The search is bounded by LF_FACESIZE, so a name that fills the array without a terminator is
    // not read past its end.
    std::u16string family(want.lfFaceName,
                          std::find(want.lfFaceName, want.lfFaceName + LF_FACESIZE, u'\0'));
    return text::RunW(text::Collect(family, want.lfCharSet, true), lpProc, lParam);
}

int WINAPI EnumFontFamiliesExA(HDC hdc, LPLOGFONTA lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam,
                               DWORD dwFlags) {
    if (!lpProc || !text::ValidDc(hdc)) return 0;
    LOGFONTA want{};
    want.lfCharSet = DEFAULT_CHARSET;
    if (lpLogfont) want = *lpLogfont;
    std::u16string family = plat::AnsiToWide(
            std::string_view(want.lfFaceName, strnlen(want.lfFaceName, LF_FACESIZE)));
    return text::RunA(text::Collect(family, want.lfCharSet, true), lpProc, lParam);
}

int WINAPI EnumFontsW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
    return EnumFontFamiliesW(hdc, lpLogfont, lpProc, lParam);
}

int WINAPI EnumFontsA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam) {
    return EnumFontFamiliesA(hdc, lpLogfont, lpProc, lParam);
}
