/*
 * Keeps the list of faces and supplies their metrics, characters, widths and kerning. FindTypeface
 * is the way in: it reuses a listed face or has MakeTypeface build one from a GDI font or a face
 * file, and falls back to Arial under the requested name. GDI faces are measured at 2048 units to
 * the em in one shared device context, which a face holds through a nesting lock while it
 * measures. Their characters are made on first request and cached, while a face-file face makes
 * none on request. The rest is debugging commands and the conversion between face names and .FAC
 * paths.
 */
#include "scene/TYPEFACE.h"

#include "app/TarsoStatus.h"

#include "scene/FACE_FILE.h"

#include "scene/SCRIPT_MAPPER.h"

#include <afxwin.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/FFONT.h"
#include "app/PREFERENCE.h"
#include "app/TarsoGdi.h"
#include "lang/KBindings.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"
#include "lang/KVAL.h"
#include "scene/FONT_NAME_LIST.h"
#include "scene/TFCHAR.h"
#include "scene/TFC_DESC.h"

IMPLEMENT_SERIAL(TYPEFACE, KOBJ, 1)
IMPLEMENT_KCLASS(TYPEFACE, "tfac")

namespace {

// While this is null, UnicodeToGlypCode uses the mapper that belongs to the face's charset.
TYPEFACE_CODE_MAPPER g_codeMapper = nullptr;
// Counts live TYPEFACE objects, not list entries, so a face that has left the list but is still in
// use keeps the measuring context alive.
int g_faceCount = 0;
// The measuring context: a context of its own whose unit is the device unit, made with the first
// face and deleted with the last.
HDC g_measuringDc = nullptr;
// Goes up with each line FontListLine makes and is not reset, so a second listing continues the
// numbers of the first.
int g_fontListCounter = 60001;

void CreateMeasuringContext() {
    g_measuringDc = CreateCompatibleDC(nullptr);
    if (!g_measuringDc)
        ShowLastErrorBox();
}

// The main frame fills the program's face list when it is made; faces asked for before that
// fill it themselves.
void EnsureFontNameList() {
    FONT_NAME_LIST& names = GetFontNameList();
    if (!names.m_filled)
        names.Fill(1, 0);
}

void DestroyMeasuringContext() {
    if (g_measuringDc)
        DeleteDC(g_measuringDc);
    g_measuringDc = nullptr;
}

}  // namespace

void SetTypefaceCodeMapper(TYPEFACE_CODE_MAPPER mapper) { g_codeMapper = mapper; }

KOBLIST& GetTypefaceList() {
    static KOBLIST* list = new KOBLIST;  // lives as long as the program
    return *list;
}

int GetTypefaceCount() { return g_faceCount; }

// Only the low 16 bits are tested, so 0x10005 counts as 5 and is a control code. 0, 4 and 13 are
// not, and go on to the character look-up. GetTfchar gives null for a control code, and
// GetCharWidth gives it the width of a space.
bool TYPEFACE::IsLayoutControlCode(unsigned code) {
    const unsigned c = code & 0xFFFF;
    return c >= 1 && c <= 16 && c != 4 && c != 13;
}

// ---- construction -------------------------------------------------------------------------------

void TYPEFACE::Construct() {
    if (g_faceCount++ == 0)
        CreateMeasuringContext();
    // The face joins the list before it has a name or is known to be usable, so whoever makes it
    // has to take it off again when the set-up fails, as MakeTypeface does.
    GetTypefaceList().AddTail(this);
}

TYPEFACE::TYPEFACE() : KOBJ(KCLASS_RECORD(TYPEFACE)) { Construct(); }

TYPEFACE::TYPEFACE(const char* name, int bold, int italic, int fromFile)
    : KOBJ(KCLASS_RECORD(TYPEFACE)) {
    Construct();
    if (fromFile)
        InitFromFaceFile(name);
    else
        InitFromGdiFont(name, bold, italic);
}

TYPEFACE::~TYPEFACE() {
    KOBLIST& list = GetTypefaceList();
    // A face can be destroyed while it is still listed; its entry has to go, or later walks of the
    // list would meet a dead pointer.
    if (POSITION at = list.Find(this))
        list.RemoveAtUncounted(at);
    m_characters.RemoveAll();
    m_importedCharacters.RemoveAll();
    m_descriptors.RemoveAll();
    m_dc = nullptr;
    m_lockCount = 0;
    delete m_font;
    m_font = nullptr;
    if (--g_faceCount == 0)
        DestroyMeasuringContext();
}

// Reads and writes nothing, so a face created from an archive stays as the default constructor
// left it.
void TYPEFACE::Serialize(CArchive&) {}

// ---- the measuring lock ----------------------------------------------------------------------

void TYPEFACE::Lock() {
    // Locks nest: the outermost one takes the context and selects the font, and inner ones only
    // count. A lock that got no context is counted too, so each Lock needs its Unlock, and code
    // that measures has to check m_dc first.
    if (m_lockCount++ > 0) {
        if (!m_dc) {
            CString text;
            format_string(text, "Typeface %s lock failure", static_cast<const char*>(m_name));
            message_box(text, MB_OK, 0);
        }
        return;
    }
    m_dc = g_measuringDc;
    if (!m_dc)
        return;
    // Remembered so that Unlock can put it back. When two faces hold the shared context at once,
    // the second remembers the first one's font, so they must unlock in the reverse order.
    m_previousFont = GetCurrentObject(m_dc, OBJ_FONT);
    if (m_font && m_font->GetHandle())
        SelectObject(m_dc, m_font->GetHandle());
    // Makes one logical unit equal to one device unit, so that a font of height -2048 measures
    // 2048 units to the em. In MM_ISOTROPIC the window extent has to be set before the viewport
    // extent.
    SetMapMode(m_dc, MM_ISOTROPIC);
    SetWindowExtEx(m_dc, 1, 1, nullptr);
    SetViewportExtEx(m_dc, 1, 1, nullptr);
    SetViewportOrgEx(m_dc, 0, 0, nullptr);
    SetTextAlign(m_dc, TA_BASELINE);
    SetBkMode(m_dc, TRANSPARENT);
    TarsoSetGraphicsMode(m_dc, GM_ADVANCED);
}

void TYPEFACE::Unlock() {
    // An unlock without a matching lock is ignored, which keeps the count from going below zero.
    if (m_lockCount <= 0)
        return;
    if (--m_lockCount == 0) {
        // The face's font must not stay selected in the shared context, because GDI does not
        // delete a selected font properly; the system font serves when no earlier font was
        // recorded.
        if (m_dc)
            SelectObject(m_dc, m_previousFont ? m_previousFont : GetStockObject(SYSTEM_FONT));
        m_previousFont = nullptr;
        m_dc = nullptr;
    }
}

// Replaces the face's font. The negative height asks GDI for an em of 2048 units instead of a line
// cell of that height, which makes measures match the outlines' units. On failure it returns 0 and
// the old font stays in place.
int TYPEFACE::CreateFont() {
    EnsureFontNameList();
    auto* font = new FFONT(m_name, -2048, m_bold, m_italic, 1);
    if (!font->GetHandle()) {
        delete font;
        return 0;
    }
    // The new font is selected before the old one is deleted, so that no selected font dies.
    if (m_dc)
        SelectObject(m_dc, font->GetHandle());
    delete m_font;
    m_font = font;
    return 1;
}

// ---- set-up -------------------------------------------------------------------------------------

namespace {

// Carries the question into the enumeration callback and the answer back out through the LPARAM.
struct StyleSearch {
    int which;  // 0 regular, 1 bold, 2 upright
    int found = 0;
};

// Returning 0 ends the enumeration at the first hit, and 1 asks for the next style. Bold starts at
// FW_BOLD (700), so a semi-bold style of weight 600 counts as regular.
int CALLBACK FindStyle(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM param) {
    auto* search = reinterpret_cast<StyleSearch*>(param);
    const bool hit = search->which == 0   ? lf->lfWeight < FW_BOLD
                     : search->which == 1 ? lf->lfWeight >= FW_BOLD
                                          : lf->lfItalic == 0;
    if (!hit)
        return 1;
    search->found = 1;
    return 0;
}

}  // namespace

// The lock nests inside the one InitFromGdiFont holds, so the checks also work when called alone.
// Without a context the answer is 0, the same as for a style that was not found.
int TYPEFACE::EnumerateStyles(int which) {
    TYPEFACE_LOCK lock(this);
    StyleSearch search{which};
    if (m_dc)
        EnumFontFamiliesA(m_dc, m_name, FindStyle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int TYPEFACE::CheckRegularStyle() { return m_hasRegularStyle = EnumerateStyles(0); }
int TYPEFACE::CheckBoldStyle() { return m_hasBoldStyle = EnumerateStyles(1); }
int TYPEFACE::CheckUprightStyle() { return m_hasUprightStyle = EnumerateStyles(2); }

// Gives the top of the character's box as a fraction of the em, or 0 when the character is missing
// or the value lies outside 0.1 to 1.0, so that the caller can try another letter. A top of 1466
// gives 1466 / 2048 = 0.716; a top of 2100 would give 1.025 and is turned into 0.
double TYPEFACE::MeasureHeight(unsigned code) {
    TFCHAR* character = GetTfchar(code, 0);
    if (!character)
        return 0;
    const double value = character->m_box.top / 2048.0;
    return value >= 0.1 && value <= 1.0 ? value : 0;
}

// Sets up a GDI face in a fixed order: font, styles, text metrics, then the measures that need
// characters. The constructor drops the return value, so MakeTypeface goes by m_valid, which is
// set only in the last step.
int TYPEFACE::InitFromGdiFont(const char* name, int bold, int italic) {
    if (!name || !*name) {
        m_errorText = "InitFromGdiFont called with empty name";
        message_box(m_errorText, MB_OK, 0);
        return 0;
    }
    m_name = name;
    m_bold = bold;
    m_italic = italic;
    m_fromFile = 0;
    m_isSubstitute = 0;
    m_hasBoldStyle = m_hasRegularStyle = m_hasUprightStyle = 0;
    m_metricsRead = 0;
    m_lineSpacing = 0;
    m_emScale = 0;
    // Zero means not measured yet for both widths. They have to be cleared here, or GetCharWidth
    // would go on returning the widths of an earlier font.
    m_spaceWidth = 0;
    m_figureWidth = 0;
    m_lineHeight = 1.0;

    // Held for the whole set-up. A new face has no font yet at this point, so it is CreateFont
    // that selects one into the locked context; everything measured below depends on that.
    TYPEFACE_LOCK lock(this);
    if (!CreateFont()) {
        m_errorText = "Could not find font";
        return 0;
    }
    CheckRegularStyle();
    CheckBoldStyle();
    CheckUprightStyle();

    m_metricsRead = 1;
    OUTLINETEXTMETRICA otm{};
    // This call fails for a font without outlines, such as a bitmap font, so such a face ends here
    // without becoming valid.
    if (!m_dc || GetOutlineTextMetricsA(m_dc, 212, &otm) == 0) {
        debug_printf("TYPEFACE::GetOutlineTextMetrics failed: %s\n",
                     static_cast<const char*>(m_name));
        return 0;
    }
    // The full line distance in font units. Vertical metrics and kerning are divided by it, so it
    // has to be known before either is worked out.
    m_lineSpacing = otm.otmTextMetrics.tmHeight + otm.otmTextMetrics.tmExternalLeading;
    SelectObject(m_dc, m_font->GetHandle());
    m_charset = GetTextCharset(m_dc);

    if (m_spaceWidth == 0) {
        TFCHAR* space = GetTfchar(' ', 0);
        m_spaceWidth = space ? space->m_width : 0;
    }
    // Called for its side effect: GetCharWidth stores the width of '0' in m_figureWidth.
    if (m_figureWidth == 0)
        GetCharWidth('0', 0);

    // These four are fractions of the line spacing, while the cap height and x-height below are
    // fractions of the em. With a height of 2288 and an external leading of 67 the spacing is
    // 2355, so an ascent of 1854 becomes 0.787 and a descent of 434 becomes -0.184.
    if (m_lineSpacing > 0) {
        m_ascent = otm.otmTextMetrics.tmAscent / m_lineSpacing;
        m_descent = -otm.otmTextMetrics.tmDescent / m_lineSpacing;
        m_underlineSize = otm.otmsUnderscoreSize / m_lineSpacing;
        m_underlinePosition = otm.otmsUnderscorePosition / m_lineSpacing;
    }
    // Each letter is tried only when the one before gave no plausible height, and fixed
    // proportions come last. The x-height's fallback needs the cap height, so that is settled
    // first: a cap height of 0.716 gives 0.716 * 0.7 = 0.501.
    m_capHeight = MeasureHeight('H');
    if (m_capHeight == 0)
        m_capHeight = MeasureHeight('M');
    if (m_capHeight == 0)
        m_capHeight = MeasureHeight('A');
    if (m_capHeight == 0)
        m_capHeight = 0.7;
    m_xHeight = MeasureHeight('x');
    if (m_xHeight == 0)
        m_xHeight = MeasureHeight('a');
    if (m_xHeight == 0)
        m_xHeight = m_capHeight * 0.7;

    m_errorText.Empty();
    m_kerningPairs.clear();
    m_kerningIndexed = false;
    // -1 means the pairs have not been read; LoadKerningPairs fetches them when kerning is first
    // asked for.
    m_kerningPairCount = -1;
    m_valid = 1;
    return 1;
}

// Gives the face fixed measures without touching GDI; MakeTypeface then has LoadFaceFile read its
// file. The face is plain, whatever style the constructor was given.
int TYPEFACE::InitFromFaceFile(const char* name) {
    if (!name || !*name)
        return 0;
    m_name = name;
    m_fromFile = 1;
    m_bold = m_italic = 0;
    delete m_font;
    m_font = nullptr;
    m_ascent = 0.8;
    m_descent = 0.0;
    m_capHeight = 0.8;
    m_xHeight = 0.6;
    m_underlineSize = 0.1;
    m_underlinePosition = -0.1;
    m_spaceWidth = m_figureWidth = 0.7;
    m_lineHeight = 1.0;
    m_charset = 1;
    // Zero instead of -1 marks the pairs as already read, since there is no font to ask for them.
    m_kerningPairCount = 0;
    m_hasRegularStyle = m_hasUprightStyle = 1;
    m_hasBoldStyle = 0;
    m_valid = 1;
    return 1;
}

// ---- characters ---------------------------------------------------------------------------------

unsigned TYPEFACE::UnicodeToGlypCode(unsigned code) {
    if (!g_codeMapper)
        return GetMapperForCharset(m_charset)->UnicodeToGlyphCode(code);
    return g_codeMapper(m_charset, code);
}

int TYPEFACE::GetReadingDirection() const { return m_charset >= 177 && m_charset <= 180 ? 2 : 1; }

TFCHAR* TYPEFACE::FindTfchar(uint16_t code, int variant) {
    CharacterIndex& index = m_characterIndex;
    // Packs the variant above the 16-bit code, so code 0x41 in variant 1 has the key 0x10041 and
    // cannot collide with another pair.
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(variant)) << 16) | code;
    // The index holds bare pointers into m_characters, so it may be used only while the list's
    // change counter is the one it was built at. Any difference forces a rebuild before the
    // look-up.
    if (!index.built || index.changes != m_characters.GetChanges()) {
        std::fill(std::begin(index.latin), std::end(index.latin), nullptr);
        index.others.clear();
        KOBLIST_ITERATOR walk(m_characters);
        while (KOBJ* object = walk.Next()) {
            auto* character = static_cast<TFCHAR*>(object);
            if (character->m_variant == 0 && character->m_code < 256) {
                // The first character in the list wins when two share a code and variant. The null
                // test ensures that here, and emplace does the same below by leaving an existing
                // key alone.
                if (!index.latin[character->m_code])
                    index.latin[character->m_code] = character;
            } else {
                index.others.emplace((static_cast<uint64_t>(static_cast<uint32_t>(character->m_variant)) << 16) |
                                         character->m_code,
                                     character);
            }
        }
        index.changes = m_characters.GetChanges();
        index.built = true;
    }
    TFCHAR* found = nullptr;
    if (variant == 0 && code < 256) {
        found = index.latin[code];
    } else {
        auto at = index.others.find(key);
        found = at == index.others.end() ? nullptr : at->second;
    }
    // A character read again in place may have taken another code: then the list decides.
    if (found && (found->m_code != code || found->m_variant != variant)) {
        // Marks the index for rebuilding at the next call; this call is answered by walking the
        // list.
        index.built = false;
        found = nullptr;
        KOBLIST_ITERATOR walk(m_characters);
        while (KOBJ* object = walk.Next()) {
            auto* character = static_cast<TFCHAR*>(object);
            if (character->m_code == code && character->m_variant == variant)
                return character;
        }
    }
    return found;
}

// Looks in the cache first and makes a missing character only for a GDI face, because a face-file
// face has no font to build it from. The code is cut to 16 bits, so look-up and cache use the same
// value.
TFCHAR* TYPEFACE::GetTfchar(unsigned code, int variant) {
    if (IsLayoutControlCode(code))
        return nullptr;
    const uint16_t c = static_cast<uint16_t>(code);
    if (TFCHAR* character = FindTfchar(c, variant))
        return character;
    if (m_fromFile)
        return nullptr;
    // The constructor adds the character to the face's cache, which holds it from then on, so it
    // must be neither added nor deleted here.
    auto* character = new TFCHAR(this, c, variant);
    return character->m_width == 0 ? nullptr : character;
}

// Code 0 has to be excluded by hand, because GetTfchar does not treat it as a control code. For a
// GDI face the question itself may build and cache the character.
bool TYPEFACE::HasCharacter(unsigned code) {
    return (code & 0xFFFF) != 0 && GetTfchar(code, 0) != nullptr;
}

double TYPEFACE::GetCharWidth(unsigned code, int variant) {
    if (IsLayoutControlCode(code))
        code = ' ';
    // The widths of the space and of '0' are kept once per face, not per variant, and answer
    // without a character look-up. A stored 0 means the width still has to be measured.
    if (code == ' ' && m_spaceWidth != 0)
        return m_spaceWidth;
    if (code == '0' && m_figureWidth != 0)
        return m_figureWidth;
    TFCHAR* character = GetTfchar(code, variant);
    const double width = character ? character->GetWidth() : 0;
    if (code == ' ')
        m_spaceWidth = width;
    else if (code == '0')
        m_figureWidth = width;
    return width;
}

void TYPEFACE::LoadKerningPairs() {
    // A count of 0 or more means the pairs were read before, even if there were none, so GDI is
    // asked only once per set-up.
    if (m_kerningPairCount >= 0 || m_fromFile)
        return;
    TYPEFACE_LOCK lock(this);
    m_kerningPairs.clear();
    m_kerningIndexed = false;
    // With a null buffer the call returns only the number of pairs, which sizes the array for the
    // second call. Without a context the count becomes 0 and kerning stays empty.
    const DWORD n = m_dc ? GetKerningPairsW(m_dc, 0, nullptr) : 0;
    m_kerningPairCount = static_cast<int>(n);
    if (n > 0) {
        std::vector<KERNINGPAIR> pairs(n);
        const DWORD got = GetKerningPairsW(m_dc, n, pairs.data());
        m_kerningPairs.reserve(got);
        for (DWORD i = 0; i < got && i < n; ++i)
            m_kerningPairs.push_back({static_cast<uint16_t>(pairs[i].wFirst),
                                      static_cast<uint16_t>(pairs[i].wSecond),
                                      static_cast<int32_t>(pairs[i].iKernAmount)});
        m_kerningPairCount = static_cast<int>(m_kerningPairs.size());
    }
}

void TYPEFACE::IndexKerningPairs() {
    // The first pair of two codes is the one that counts.
    m_kerningIndex.clear();
    m_kerningIndex.reserve(m_kerningPairs.size());
    for (const TYPEFACE_KERNING_PAIR& pair : m_kerningPairs)
        m_kerningIndex.emplace((static_cast<uint32_t>(pair.first) << 16) | pair.second, pair.amount);
    m_kerningIndexed = true;
}

// Returns the adjustment as a fraction of the line spacing, and 0 for a pair the font does not
// list. An amount of -152 with a spacing of 2355 gives -0.065. A zero spacing is ruled out before
// the division.
double TYPEFACE::GetKerning(unsigned first, unsigned second) {
    LoadKerningPairs();
    if (m_lineSpacing == 0)
        return 0;
    if (!m_kerningIndexed)
        IndexKerningPairs();
    // Must be packed the same way as in IndexKerningPairs, first code high: 'A' (0x41) before 'V'
    // (0x56) gives 0x00410056.
    const uint32_t key = (static_cast<uint32_t>(first & 0xFFFF) << 16) | (second & 0xFFFF);
    auto at = m_kerningIndex.find(key);
    return at == m_kerningIndex.end() ? 0 : at->second / m_lineSpacing;
}

// In a face-file face a new character replaces any with the same code, whatever the variant, and
// the old one must go first or the new one would be removed with it. A GDI face may hold several
// variants of one code, so nothing is removed there.
void TYPEFACE::AddTfchar(TFCHAR* character) {
    if (m_fromFile)
        RemoveCharacterFrom(m_characters, character->m_code);
    m_characters.AddTail(character);
}

void TYPEFACE::AddImportedTfchar(TFCHAR* character) {
    RemoveCharacterFrom(m_importedCharacters, character->m_code);
    m_importedCharacters.AddTail(character);
}

void TYPEFACE::RemoveDescriptor(unsigned code) {
    const uint16_t c = static_cast<uint16_t>(code);
    POSITION at = m_descriptors.GetHeadPosition();
    while (at) {
        // GetNext moves on before the entry is removed, so the walk never continues from a deleted
        // position. RemoveCharacterFrom relies on the same order.
        POSITION here = at;
        auto* descriptor = static_cast<TFC_DESC*>(m_descriptors.GetNext(at));
        if (descriptor && descriptor->m_code == c)
            m_descriptors.RemoveAt(here);
    }
}

// Takes the code out of all three lists, so that no descriptor stays behind for a character the
// face has dropped.
void TYPEFACE::RemoveCharacter(unsigned code) {
    RemoveCharacterFrom(m_characters, code);
    RemoveCharacterFrom(m_importedCharacters, code);
    RemoveDescriptor(code);
}

void TYPEFACE::RemoveCharacterFrom(KOBLIST& list, unsigned code) {
    const uint16_t c = static_cast<uint16_t>(code);
    POSITION at = list.GetHeadPosition();
    while (at) {
        POSITION here = at;
        auto* character = static_cast<TFCHAR*>(list.GetNext(at));
        if (character && character->m_code == c)
            list.RemoveAt(here);
    }
}

// ---- the face list ------------------------------------------------------------------------------

TYPEFACE* FindExistingTypeface(const char* name, int bold, int italic) {
    if (!name)
        return nullptr;
    KOBLIST_ITERATOR walk(GetTypefaceList());
    while (KOBJ* object = walk.Next()) {
        auto* face = static_cast<TYPEFACE*>(object);
        // The name has to match exactly, case included. The style flags are compared as numbers,
        // so callers must use the same non-zero value for bold each time. A substitute carries the
        // name that was asked for and therefore matches too.
        if (face->m_name == name && face->m_bold == bold && face->m_italic == italic)
            return face;
    }
    return nullptr;
}

TYPEFACE* MakeTypeface(const char* name, int bold, int italic) {
    if (IsFaceFileName(name)) {
        // A face of the title designer's own: its characters come from its face file.
        auto* face = new TYPEFACE(name, bold, italic, 1);
        if (!LoadFaceFile(face)) {
            // The constructor has already listed the face, so a failed load has to take it off
            // again, or later look-ups would find a face without its characters.
            GetTypefaceList().Remove(face);
            return nullptr;
        }
        KOBJ::AddToReferenceList(face);
        return face;
    }
    EnsureFontNameList();
    {
        // Tries the font on its own first, so that a name GDI gives no font for fails before a
        // face is made and listed.
        FFONT check(name, -2048, bold, italic, 1);
        if (!check.GetHandle())
            return nullptr;
    }
    auto* face = new TYPEFACE(name, bold, italic);
    if (!face->m_valid) {
        // A face that could not be set up is dropped at once, so that later look-ups do not
        // match it before a substitute.
        GetTypefaceList().Remove(face);
        return nullptr;
    }
    KOBJ::AddToReferenceList(face);
    return face;
}

TYPEFACE* FindTypeface(const char* name, int bold, int italic) {
    if (!name)
        name = "";
    KOBLIST& list = GetTypefaceList();
    if (TYPEFACE* match = FindExistingTypeface(name, bold, italic)) {
        if (!match->m_isSubstitute)
            return match;
        // A substitute is given another chance each time it is asked for, as the real font may
        // have been installed since. The pointer keeps it alive while it is off the list. If the
        // real face can be made, it takes the substitute's place in the list; otherwise the
        // substitute goes back to the tail.
        KPTR<TYPEFACE> held(match);
        list.Remove(match);
        if (TYPEFACE* real = MakeTypeface(name, bold, italic))
            return real;
        list.AddTail(match);
        return match;
    }
    if (TYPEFACE* face = MakeTypeface(name, bold, italic))
        return face;
    TYPEFACE* arial = MakeTypeface("Arial", bold, italic);
    if (!arial)
        return nullptr;
    // Renamed to what was asked for, so the next request finds this entry instead of making
    // another Arial; the flag is what makes FindTypeface try for the real font then.
    arial->m_name = name;
    arial->m_isSubstitute = 1;
    return arial;
}

void RemovePlainTypeface(const char* name) {
    KOBLIST& list = GetTypefaceList();
    KOBLIST_ITERATOR walk(list);
    while (KOBJ* object = walk.Next()) {
        auto* face = static_cast<TYPEFACE*>(object);
        // Bold and italic faces of the name stay listed. The function returns right after the
        // removal, so the walk does not go on over a changed list.
        if (face->m_name == name && !face->m_bold && !face->m_italic) {
            list.Remove(face);
            return;
        }
    }
}

void PurgeTypefaces() {
    KOBLIST& list = GetTypefaceList();
    KOBLIST_ITERATOR walk(list);
    while (KOBJ* object = walk.Next()) {
        auto* face = static_cast<TYPEFACE*>(object);
        // A count of 1 is taken to be the list's own reference, meaning that nobody uses the face.
        // A face still in use stays and only has its character cache thinned out.
        if (face->GetCount() == 1)
            list.Remove(face);
        else
            face->m_characters.RemoveUnreferenced();
    }
}

// ---- debugging commands -------------------------------------------------------------------------

namespace {

// "(a, b)  " entries, a newline after every tenth and after an incomplete last line.
void DumpPairs(CString& text, const std::vector<std::pair<int, int>>& pairs) {
    size_t i = 0;
    for (const auto& [a, b] : pairs) {
        CString entry;
        format_string(entry, "(%d, %d)  ", a, b);
        text += entry;
        if (++i % 10 == 0)
            text += "\n";
    }
    // With 10 entries the loop has already ended the line and nothing is added; with 12 the last
    // two still need their newline.
    if (i % 10 != 0)
        text += "\n";
}

std::vector<std::pair<int, int>> CharacterPairs(const KOBLIST& list) {
    std::vector<std::pair<int, int>> pairs;
    KOBLIST_ITERATOR walk(list);
    while (KOBJ* object = walk.Next())
        pairs.emplace_back(static_cast<TFCHAR*>(object)->m_code, object->GetCount());
    return pairs;
}

}  // namespace

CString TypefaceDumpText() {
    CString text = "\n\n";
    text += " ***************************\n";
    text += " *  DUMP OF TYPEFACE LIST  *\n";
    text += " ***************************\n";
    text += "\n";
    KOBLIST_ITERATOR walk(GetTypefaceList());
    while (KOBJ* object = walk.Next()) {
        auto* face = static_cast<TYPEFACE*>(object);
        CString line;
        format_string(line, "TYPEFACE   name: %s     ", static_cast<const char*>(face->m_name));
        text += line;
        format_string(line, "references: %d\n", face->GetCount());
        text += line;
        if (face->m_fromFile) {
            text += "Tfchar Descriptors: (code, offset in file)\n";
            std::vector<std::pair<int, int>> entries;
            KOBLIST_ITERATOR descriptors(face->m_descriptors);
            while (KOBJ* d = descriptors.Next())
                entries.emplace_back(static_cast<TFC_DESC*>(d)->m_code,
                                     static_cast<TFC_DESC*>(d)->m_offset);
            DumpPairs(text, entries);
        }
        text += "Tfchar List: (code, references)\n";
        DumpPairs(text, CharacterPairs(face->m_characters));
        if (face->m_fromFile) {
            text += "Imported Tfchar List: (code, references)\n";
            DumpPairs(text, CharacterPairs(face->m_importedCharacters));
        }
        text += "\n\n";
    }
    text += " ******************************\n";
    text += " *  END OF TYPEFACE LIST DUMP *\n";
    text += " ******************************\n";
    text += "\n";
    return text;
}

// Builds one font command line. Quotes in the name are doubled so that they do not end the quoted
// string: Big "A" at weight 700, not italic, as the first line gives font "Big ""A""" 60001 -b.
CString FontListLine(const char* faceName, int weight, int italic) {
    CString name = faceName ? faceName : "";
    name.Replace("\"", "\"\"");
    CString line;
    format_string(line, "font \"%s\" %d", static_cast<const char*>(name), g_fontListCounter++);
    if (weight >= FW_BOLD)
        line += " -b";
    if (italic)
        line += " -i";
    return line;
}

namespace {

// Returning 1 keeps the enumeration going, so each style of the family gets a line of its own.
int CALLBACK AddFontLine(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM param) {
    reinterpret_cast<std::vector<CString>*>(param)->push_back(
        FontListLine(lf->lfFaceName, lf->lfWeight, lf->lfItalic));
    return 1;
}

}  // namespace

std::vector<CString> FontListLines() {
    std::vector<CString> lines;
    CWnd* main = AfxGetMainWnd();
    HWND window = main ? main->GetSafeHwnd() : nullptr;
    // A null window gives the screen's context, so the listing also works without a main window.
    // ReleaseDC below has to be given the same window.
    HDC dc = GetDC(window);
    if (!dc)
        return lines;
    for (const CString& name : GetFontNameList().m_names) {
        const int n = name.GetLength();
        // Only names ending in a capital BT are listed. The length test comes first because n - 2
        // would otherwise index before the start of a shorter name.
        if (n < 2 || name[n - 2] != 'B' || name[n - 1] != 'T')
            continue;
        EnumFontFamiliesA(dc, name, AddFontLine, reinterpret_cast<LPARAM>(&lines));
    }
    ReleaseDC(window, dc);
    return lines;
}

namespace {

// The dump goes to the trace whole: the formatted trace would cut it at its buffer's size.
int cmd_typefacedump() {
    debug_output(TypefaceDumpText());
    return 0;
}

int cmd_fontlist() {
    for (const CString& line : FontListLines())
        RecordCommandText(line, TRUE, FALSE);
    return 0;
}

int cmd_typefacedump_wrapper(KVAL*, int) { return cmd_typefacedump(); }
int cmd_fontlist_wrapper(KVAL*, int) { return cmd_fontlist(); }

// Each row pairs a command's name with its wrapper and the plain function's address.
// k_plug_commands is given no count, so the row of nulls has to stay last.
const K_BINDING kTypefaceBindings[] = {
    {"typefacedump", cmd_typefacedump_wrapper, reinterpret_cast<const void*>(&cmd_typefacedump),
     nullptr},
    {"fontlist", cmd_fontlist_wrapper, reinterpret_cast<const void*>(&cmd_fontlist), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_typeface_commands() { k_plug_commands(kTypefaceBindings); }

void register_typeface_kclasses() {
    register_kclass(KCLASS_RECORD(TYPEFACE));
    register_kclass(KCLASS_RECORD(TFCHAR));
    register_kclass(KCLASS_RECORD(TFC_DESC));
}

// ---- face-file names ----------------------------------------------------------------------------

const char* const kFaceFileSuffix = " (Vexa)";

// The suffix must match exactly, case included. The length test keeps the comparison from starting
// before a shorter name. MakeTypeface uses the answer to choose between a face file and a GDI
// font.
bool IsFaceFileName(const char* name) {
    if (!name)
        return false;
    const size_t n = std::strlen(name), s = std::strlen(kFaceFileSuffix);
    return n >= s && std::strcmp(name + n - s, kFaceFileSuffix) == 0;
}

CString GetFaceDirectory() {
    CString directory = GetPreference()->m_faceDir;
    // A bare drive such as D: means that drive's current directory on Windows; the backslash turns
    // it into the root.
    if (directory.GetLength() == 2 && directory[1] == ':')
        directory += "\\";
    return directory;
}

// Swaps the suffix for .FAC and puts the face directory in front: Logo with the suffix and the
// directory D:\Faces gives D:\Faces\Logo.FAC. A name without the suffix keeps its ending, and with
// no directory set the result is a relative path.
CString FaceNameToFacFile(const char* name) {
    CString file = name ? name : "";
    if (IsFaceFileName(name)) {
        file = file.Left(file.GetLength() - static_cast<int>(std::strlen(kFaceFileSuffix)));
        file += ".FAC";
    }
    CString directory = GetFaceDirectory();
    if (!directory.IsEmpty()) {
        if (directory.Right(1) != "\\")
            directory += "\\";
        file = directory + file;
    }
    return file;
}

CString FacFileToFaceName(const char* path) {
    CString name = path ? path : "";
    // ReverseFind gives -1 when nothing is found, so the maximum is the last separator of either
    // kind, or -1 for a bare file name.
    const int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    if (slash >= 0)
        name = name.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    if (dot >= 0)
        name = name.Left(dot);
    // Removes a .FAC left under another extension, in any case: Logo.fac.bak first becomes
    // Logo.fac, then Logo. The length test keeps a name that is nothing but .FAC from ending up
    // empty.
    if (name.GetLength() > 4 && name.Right(4).CompareNoCase(".FAC") == 0)
        name = name.Left(name.GetLength() - 4);
    return name + kFaceFileSuffix;
}
