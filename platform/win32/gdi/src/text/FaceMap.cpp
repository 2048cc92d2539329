// Which installed face a logical font's name, weight, slant, pitch and character set come to, and
// the families installed, for enumeration.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "plat/CodePage.h"
#include "text/Engine.h"
#include "text/FaceMap.h"

namespace plat::gdi::text {
namespace {

// The platform face names the programs use, and what they become here.
constexpr MappedFace kMappedFaces[] = {
        {u"arial", u"Arial", "Liberation Sans", false, false, true},
        {u"ms sans serif", u"MS Sans Serif", "Liberation Sans", false, true, true},
        {u"ms shell dlg", u"MS Sans Serif", "Liberation Sans", false, true, false},
        {u"courier", u"Courier", "Liberation Mono", false, true, true},
        {u"courier new", u"Courier New", "Liberation Mono", false, false, true},
        {u"times new roman", u"Times New Roman", "Liberation Serif", false, false, true},
        {u"system", u"System", "DejaVu Sans", true, true, true},
        {u"arial black", u"Arial Black", "DejaVu Sans", true, false, true},
};

// One row ties a GDI character set to a fontconfig language tag and to the script name that
// CharsetScripts hands out. The order of the rows is also the order of the charsets in an
// InstalledStyle.
struct Lang {
    BYTE charset;
    const char* lang;
    const char16_t* script;
};
constexpr Lang kLangs[] = {
        {ANSI_CHARSET, "en", u"Western"},          {EASTEUROPE_CHARSET, "pl", u"Central European"},
        {RUSSIAN_CHARSET, "ru", u"Cyrillic"},      {GREEK_CHARSET, "el", u"Greek"},
        {TURKISH_CHARSET, "tr", u"Turkish"},       {HEBREW_CHARSET, "he", u"Hebrew"},
        {ARABIC_CHARSET, "ar", u"Arabic"},         {BALTIC_CHARSET, "lt", u"Baltic"},
        {VIETNAMESE_CHARSET, "vi", u"Vietnamese"}, {THAI_CHARSET, "th", u"Thai"},
        {SHIFTJIS_CHARSET, "ja", u"Japanese"},     {GB2312_CHARSET, "zh-cn", u"CHINESE_GB2312"},
        {HANGEUL_CHARSET, "ko", u"Hangul"},        {CHINESEBIG5_CHARSET, "zh-tw", u"CHINESE_BIG5"},
};

// Null means no language preference. It is the result for ANSI_CHARSET, although that row has a
// tag for InstalledFamilies to test coverage with, and for a charset without a row, such as
// SYMBOL_CHARSET.
const char* LangOf(BYTE charset) {
    for (const Lang& l : kLangs)
        if (l.charset == charset) return charset == ANSI_CHARSET ? nullptr : l.lang;
    return nullptr;
}

// FcInit runs on the first call and its outcome is kept, so a failed start is not retried.
bool ConfigReady() {
    static bool ready = FcInit() == FcTrue;
    return ready;
}

std::string Utf8(std::u16string_view s) {
    return WideToUtf8(s);
}

// The defaults are what a failed match returns: an empty file, no families, regular and upright.
// The weight is on fontconfig's scale, unlike the weight passed to Match.
struct MatchResult {
    std::string file;
    int index = 0;
    std::vector<std::string> families;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// Asks fontconfig for the scalable font nearest to the request and reads what the font really is,
// so that Resolve can tell which styles are left to synthesize. The weight comes in on the
// OpenType scale, 1 to 1000.
MatchResult Match(const std::string& family, const char* generic, int weight, bool italic,
                  bool mono, const char* lang) {
    MatchResult r;
    if (!ConfigReady()) return r;
    FcPattern* pat = FcPatternCreate();
    if (!family.empty())
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Added after the family on purpose: fontconfig prefers family names in the order they were
    // added, so the generic one is a fallback for a name that is not installed.
    if (generic) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    // The two scales differ: 400 becomes FC_WEIGHT_REGULAR (80) and 700 becomes FC_WEIGHT_BOLD
    // (200).
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (mono) FcPatternAddInteger(pat, FC_SPACING, FC_MONO);
    if (lang) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before the sort, the configuration's rules first, and then
    // the defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    // The best of the sorted set is the font's own pattern: a plain match would come back edited by
    // the configuration's synthetic-style rules (weight and slant as asked).
    FcResult result;
    FcFontSet* sorted = FcFontSort(nullptr, pat, FcTrue, nullptr, &result);
    FcPatternDestroy(pat);
    if (!sorted) return r;
    FcPattern* match = sorted->nfont > 0 ? sorted->fonts[0] : nullptr;
    if (!match) {
        FcFontSetDestroy(sorted);
        return r;
    }
    // The strings fontconfig returns belong to the pattern, so they are copied into r before the
    // set is destroyed.
    FcChar8* s = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &s) == FcResultMatch)
        r.file = reinterpret_cast<char*>(s);
    FcPatternGetInteger(match, FC_INDEX, 0, &r.index);
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &s) == FcResultMatch; ++i)
        r.families.emplace_back(reinterpret_cast<char*>(s));
    FcPatternGetInteger(match, FC_WEIGHT, 0, &r.weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &r.slant);
    FcFontSetDestroy(sorted);
    return r;
}

// Lowers ASCII letters and leaves other characters alone, so accented capitals stay distinct from
// their small forms. Mapped names, cache keys and the family map depend on this same folding, and
// the keys in kMappedFaces must already be in lower case.
std::u16string Fold(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return out;
}

}  // namespace

std::span<const MappedFace> MappedFaces() {
    return kMappedFaces;
}

const MappedFace* FindMappedFace(std::u16string_view name) {
    std::u16string key = Fold(name);
    for (const MappedFace& m : kMappedFaces)
        if (key == m.key) return &m;
    return nullptr;
}

// Turns a LOGFONT into a font file plus the styles to synthesize. A mapped platform name goes to
// its fixed substitute; other names go to fontconfig with a generic family, pitch and language as
// hints. Height and width play no part, so sizes of one font share a cache entry.
Resolved Resolve(const LOGFONTW& lf) {
    std::u16string name(lf.lfFaceName,
                        std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
    Resolved r;
    // The '@' is taken off before the lookups, so "@Arial" and "Arial" share one match. A lone "@"
    // leaves an empty name and gets a default below.
    if (!name.empty() && name[0] == u'@') {
        r.vertical = true;
        name.erase(0, 1);
    }
    int pitch = lf.lfPitchAndFamily & 3;
    int family = lf.lfPitchAndFamily & 0xF0;
    if (name.empty())
        name = pitch == FIXED_PITCH || family == FF_MODERN ? u"Courier New"
               : family == FF_ROMAN                        ? u"Times New Roman"
                                                           : u"Arial";
    bool wantBold = lf.lfWeight >= FW_SEMIBOLD;
    bool wantItalic = lf.lfItalic != 0;
    const char* lang = LangOf(ResolveCharSet(lf.lfCharSet));

    // Resolutions are remembered: fontconfig's matching is slow next to everything else.
    std::string key = Utf8(Fold(name)) + '\x01' + std::to_string(lf.lfWeight) + '\x01' +
                      (wantItalic ? "i" : "r") + std::to_string(lf.lfPitchAndFamily) + '\x01' +
                      (lang ? lang : "");
    // Held to the end of the function: it covers the static cache as well as the fontconfig calls
    // made on a miss.
    std::lock_guard guard(Lock());
    static std::map<std::string, Resolved> cache;
    auto it = cache.find(key);
    if (it != cache.end()) {
        // Work on a copy, so that the '@' prefix does not get into the shared entry.
        Resolved cached = it->second;
        cached.vertical = r.vertical;
        if (r.vertical) cached.faceName = u"@" + cached.faceName;
        return cached;
    }

    MatchResult m;
    // FW_DONTCARE is 0 and has to become 400 before the clamp, which would otherwise turn it into
    // 1, the thinnest weight.
    int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000);
    if (const MappedFace* mapped = FindMappedFace(name)) {
        // For a face that is bold by nature, a request for 400 is raised to 700, while 900 stays
        // 900. Setting wantBold as well gets synthetic bold if the match turns out lighter.
        if (mapped->forceBold) {
            wantBold = true;
            weight = std::max(weight, FW_BOLD);
        }
        m = Match(mapped->family, nullptr, weight, wantItalic, false, nullptr);
        r.faceName = mapped->canonical;
        r.rasterOnPlatform = mapped->raster;
    } else {
        // Fixed pitch is tested first and wins over the family bits: FIXED_PITCH with FF_ROMAN
        // gives "monospace", not "serif".
        const char* generic = pitch == FIXED_PITCH || family == FF_MODERN ? "monospace"
                              : family == FF_ROMAN                        ? "serif"
                              : family == FF_SWISS                        ? "sans-serif"
                              : family == FF_SCRIPT                       ? "cursive"
                              : family == FF_DECORATIVE                   ? "fantasy"
                                                                          : nullptr;
        m = Match(Utf8(name), generic, weight, wantItalic, pitch == FIXED_PITCH, lang);
        // The face keeps the asked name when the family found answers to it.
        std::u16string folded = Fold(name);
        for (const std::string& f : m.families) {
            std::u16string wide = Utf8ToWide(f);
            if (Fold(wide) == folded) r.faceName = wide;
        }
        // No family name equals the one asked for, so the face reports the substitute's last
        // listed name. If nothing was found, the name stays empty.
        if (r.faceName.empty() && !m.families.empty()) r.faceName = Utf8ToWide(m.families.back());
        if (r.faceName.size() >= LF_FACESIZE) r.faceName.resize(LF_FACESIZE - 1);
    }
    r.choice.file = m.file;
    r.fileIndex = m.index;
    r.choice.family = m.families.empty() ? std::string() : m.families.back();
    // FC_WEIGHT_DEMIBOLD corresponds to OpenType 600, the same threshold as FW_SEMIBOLD for
    // wantBold.
    r.choice.bold = m.weight >= FC_WEIGHT_DEMIBOLD;
    r.choice.italic = m.slant != FC_SLANT_ROMAN;
    // Synthesis fills just the gap between request and font. Asking for 700 and getting a regular
    // face (80) sets synthBold; getting a real bold (200) leaves it off, so the glyphs are not
    // thickened twice.
    r.choice.synthBold = wantBold && !r.choice.bold;
    r.choice.synthItalic = wantItalic && !r.choice.italic;
    // Stored before the '@' goes on, since a cache hit adds its own; the other order would yield
    // "@@". An unsuccessful match is remembered too.
    Resolved stored = r;
    stored.vertical = false;
    cache.emplace(key, stored);
    if (r.vertical) r.faceName = u"@" + r.faceName;
    return r;
}

// ---- installed families ------------------------------------------------------------------------

std::span<const CharsetScript> CharsetScripts() {
    // The symbol set is appended by hand because it has no language and therefore no row in
    // kLangs.
    static const std::vector<CharsetScript> list = [] {
        std::vector<CharsetScript> v;
        for (const Lang& l : kLangs) v.push_back({l.charset, l.script});
        v.push_back({SYMBOL_CHARSET, u"Symbol"});
        return v;
    }();
    return list;
}

// Builds the list on the first call and keeps it for the life of the process, so the returned
// reference stays valid after the lock is released. Fonts installed later do not show up, and if
// fontconfig cannot start the empty list is kept.
const std::vector<InstalledFamily>& InstalledFamilies() {
    std::lock_guard guard(Lock());
    static std::vector<InstalledFamily>* families = nullptr;
    if (families) return *families;
    families = new std::vector<InstalledFamily>;
    if (!ConfigReady()) return *families;

    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // FcFontList returns just the properties named here, so one read in the loop below must also
    // be in this list. The null ends the arguments.
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT,
                                       FC_SPACING, FC_LANG, FC_CHARSET, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);

    std::map<std::u16string, InstalledFamily> byName;  // folded name -> family
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            InstalledStyle st;
            FcChar8* s = nullptr;
            std::string familyName;
            for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &s) == FcResultMatch; ++k)
                familyName = reinterpret_cast<char*>(s);  // the last: the face's own family
            std::string styleName;
            for (int k = 0; FcPatternGetString(p, FC_STYLE, k, &s) == FcResultMatch; ++k)
                styleName = reinterpret_cast<char*>(s);
            if (familyName.empty() || FcPatternGetString(p, FC_FILE, 0, &s) != FcResultMatch)
                continue;
            st.file = reinterpret_cast<char*>(s);
            FcPatternGetInteger(p, FC_INDEX, 0, &st.index);
            // These values stand when the font lacks the property; fontconfig commonly leaves out
            // the spacing of proportional fonts.
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL;
            FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(p, FC_SLANT, 0, &slant);
            FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
            // Back to the OpenType scale, so that the comparison with FW_BOLD below holds: 200
            // becomes 700.
            st.weight = FcWeightToOpenType(weight);
            st.italic = slant != FC_SLANT_ROMAN;
            st.fixed = spacing == FC_MONO;
            st.style = Utf8ToWide(styleName.empty() ? "Regular" : styleName);
            FcLangSet* langs = nullptr;
            if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch && langs) {
                for (const Lang& l : kLangs)
                    if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(l.lang)) !=
                        FcLangDifferentLang)
                        st.charsets.push_back(l.charset);
            }
            FcCharSet* chars = nullptr;
            // Tried just for fonts that cover none of the languages in the table. U+F041 lies in
            // the Private Use Area, where symbol fonts keep their glyphs.
            if (st.charsets.empty() &&
                FcPatternGetCharSet(p, FC_CHARSET, 0, &chars) == FcResultMatch && chars &&
                FcCharSetHasChar(chars, 0xF041))
                st.charsets.push_back(SYMBOL_CHARSET);
            // Leaves no style without a charset.
            if (st.charsets.empty()) st.charsets.push_back(ANSI_CHARSET);
            std::u16string wide = Utf8ToWide(familyName);
            if (wide.size() >= LF_FACESIZE) continue;  // cannot be named in a LOGFONT
            // Faces whose family names differ just in ASCII case gather in one entry, which shows
            // the spelling seen last.
            InstalledFamily& fam = byName[Fold(wide)];
            fam.name = wide;
            fam.styles.push_back(std::move(st));
        }
        FcFontSetDestroy(set);
    }
    // The platform names, with the styles of the families they stand for.
    for (const MappedFace& m : kMappedFaces) {
        if (!m.listed) continue;
        auto target = byName.find(Fold(Utf8ToWide(m.family)));
        // A platform name is left out when its substitute is not installed.
        if (target == byName.end()) continue;
        InstalledFamily fam;
        fam.name = m.canonical;
        fam.raster = m.raster;
        // The styles are copied, not moved, because several platform names share one family. For a
        // forced bold name, styles below 700 are dropped.
        for (const InstalledStyle& st : target->second.styles)
            if (!m.forceBold || st.weight >= FW_BOLD) fam.styles.push_back(st);
        // Replaces an installed family of the same name, in line with Resolve, which consults the
        // mapped names first.
        byName[Fold(fam.name)] = std::move(fam);
    }
    for (auto& [key, fam] : byName) {
        // Upright before italic, then light to heavy, then by style name. The families themselves
        // come out in the map's order, by folded name.
        std::sort(fam.styles.begin(), fam.styles.end(),
                  [](const InstalledStyle& a, const InstalledStyle& b) {
                      if (a.italic != b.italic) return !a.italic;
                      if (a.weight != b.weight) return a.weight < b.weight;
                      return a.style < b.style;
                  });
        families->push_back(std::move(fam));
    }
    return *families;
}

}  // namespace plat::gdi::text
