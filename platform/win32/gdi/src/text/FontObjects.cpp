// Logical font objects, stock and system fonts, and the per-DC text state.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "plat/CodePage.h"
#include "text/TextDc.h"
#include "w32kernel.h"
#include "winerror.h"

namespace plat::gdi {
namespace {

// Keeps logical fonts, from the CreateFont calls to stock fonts, as FontObjects behind handles,
// and prepares a DC for text work. PrepareDc is the centre: it looks up the DC's target, measures
// the logical-to-device scale, scales the selected LOGFONT, realizes it and adds the spacing
// state. Advances then turns that prepared state into one device width per UTF-16 unit.
// Justification is held apart from the DC, in a map keyed by its handle under g_stateLock, and
// goes away through ForgetTextState.
LOGFONTW MakeLogFont(int height, int weight, BYTE charset, BYTE pitchAndFamily,
                     std::u16string_view face) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = pitchAndFamily;
    std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), lf.lfFaceName);
    return lf;
}

LOGFONTA ToLogFontA(const LOGFONTW& w) {
    LOGFONTA a{};
    // The numeric fields before the name are laid out alike in both forms, so one block copy
    // covers them.
    std::memcpy(&a, &w, offsetof(LOGFONTW, lfFaceName));
    std::u16string_view name(
            w.lfFaceName,
            std::find(w.lfFaceName, w.lfFaceName + LF_FACESIZE, u'\0') - w.lfFaceName);
    std::string narrow = WideToAnsi(name);
    // The structure starts zeroed and at most LF_FACESIZE - 1 bytes are written, so the name stays
    // terminated even when cut.
    std::memcpy(a.lfFaceName, narrow.data(), std::min<size_t>(narrow.size(), LF_FACESIZE - 1));
    return a;
}

LOGFONTW ToLogFontW(const LOGFONTA& a) {
    LOGFONTW w{};
    std::memcpy(&w, &a, offsetof(LOGFONTA, lfFaceName));
    // strnlen bounds the read, so a name filling the whole array needs no terminator.
    std::u16string wide =
            AnsiToWide(std::string_view(a.lfFaceName, strnlen(a.lfFaceName, LF_FACESIZE)));
    std::copy_n(wide.begin(), std::min<size_t>(wide.size(), LF_FACESIZE - 1), w.lfFaceName);
    return w;
}

// Guards the map returned by States(), which must be touched only with this lock held.
std::mutex g_stateLock;
std::unordered_map<HDC, text::DcState>& States() {
    // Allocated once and not destroyed at exit, so calls during shutdown still find a live map.
    static auto* states = new std::unordered_map<HDC, text::DcState>;
    return *states;
}

HFONT AddFont(const LOGFONTW& lf) {
    return static_cast<HFONT>(AddObject(std::make_shared<FontObject>(lf)));
}

}  // namespace

// Builds a stock font at its first request and hands out the same object afterwards. Ids that
// share a description, such as SYSTEM_FONT and DEVICE_DEFAULT_FONT, still get separate objects
// because the id is the key. An id that is not a font gives null and is not cached.
std::shared_ptr<GdiObject> StockFont(int stockObject) {
    static std::mutex lock;
    static std::map<int, std::shared_ptr<FontObject>> fonts;
    std::lock_guard guard(lock);
    auto it = fonts.find(stockObject);
    if (it != fonts.end()) return it->second;
    LOGFONTW lf;
    switch (stockObject) {
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
            // A positive height is the whole cell; the negative heights below give the em size,
            // without internal leading.
            lf = MakeLogFont(16, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, u"System");
            break;
        case DEFAULT_GUI_FONT:
        case ANSI_VAR_FONT:
            lf = MakeLogFont(-11, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS,
                             u"MS Sans Serif");
            break;
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT:
            lf = MakeLogFont(-13, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, u"Courier");
            break;
        case OEM_FIXED_FONT:
            lf = MakeLogFont(-13, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, u"Courier");
            break;
        default:
            return nullptr;
    }
    auto font = std::make_shared<FontObject>(lf);
    // Set while the lock is still held, before another thread can get the object from the map.
    font->stock = true;
    fonts.emplace(stockObject, font);
    return font;
}

LOGFONTW SystemLogFontW(SystemFontKind kind) {
    switch (kind) {
        case SystemFontKind::Caption:
            return MakeLogFont(-13, FW_BOLD, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, u"System");
        case SystemFontKind::SmallCaption:
            return MakeLogFont(-11, FW_BOLD, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS,
                               u"MS Sans Serif");
        // Kinds other than the two captions share one plain font.
        default:
            return MakeLogFont(-11, FW_NORMAL, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS,
                               u"MS Sans Serif");
    }
}

LOGFONTA SystemLogFontA(SystemFontKind kind) {
    return ToLogFontA(SystemLogFontW(kind));
}

// Gives the ANSI form, cut to the caller's size. Null asks for the full size and a negative size
// copies nothing; 28 bytes hold just the numeric fields before the face name.
int FontObject::Describe(int size, void* out) const {
    if (!out) return sizeof(LOGFONTA);
    LOGFONTA a = ToLogFontA(logFont);
    int n = std::clamp<int>(size, 0, sizeof(LOGFONTA));
    std::memcpy(out, &a, n);
    return n;
}

int GetFontObjectW(HGDIOBJ font, int cb, void* buffer) {
    auto object = LookupObjectAs<FontObject>(font);
    // An unknown handle, or one of another object type, gives 0.
    if (!object) return 0;
    if (!buffer) return sizeof(LOGFONTW);
    int n = std::clamp<int>(cb, 0, sizeof(LOGFONTW));
    std::memcpy(buffer, &object->logFont, n);
    return n;
}

int GetFontObjectA(HGDIOBJ font, int cb, void* buffer) {
    auto object = LookupObjectAs<FontObject>(font);
    return object ? object->Describe(buffer ? cb : 0, buffer) : 0;
}

// Must run when a DC goes away; otherwise a later DC with the same handle value would inherit its
// justification.
void ForgetTextState(HDC dc) {
    std::lock_guard guard(g_stateLock);
    States().erase(dc);
}

std::shared_ptr<const RealizedFont> RealizeFontForDC(HDC dc) {
    text::DcText d;
    if (!text::PrepareDc(dc, &d)) return nullptr;
    return d.font;
}

namespace text {

DcState GetDcState(HDC dc) {
    std::lock_guard guard(g_stateLock);
    auto it = States().find(dc);
    // A DC without an entry reads as a default state, and looking does not create one. The result
    // is a copy, so changes need SetDcState.
    return it == States().end() ? DcState{} : it->second;
}

void SetDcState(HDC dc, const DcState& state) {
    std::lock_guard guard(g_stateLock);
    // Replaces the whole entry; to change one field, read the state first as SetTextJustification
    // does.
    States()[dc] = state;
}

LOGFONTW LogFontOf(HFONT font) {
    if (font)
        if (auto object = LookupObjectAs<FontObject>(font)) return object->logFont;
    // A null handle or one that no longer names a font falls back to the system font, so callers
    // always get a usable description.
    return std::static_pointer_cast<FontObject>(StockFont(SYSTEM_FONT))->logFont;
}

bool PrepareDc(HDC dc, DcText* out) {
    if (!dc || !GetTextTarget(dc, &out->target)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    out->dc = dc;
    POINT o = LogicalToDevice(dc, {0, 0});
    // Measuring over 1000 units keeps fractions that a single unit would lose: 1500 pixels give a
    // scale of 1.5. Subtracting the mapped origin removes the offset, and abs drops mirroring.
    POINT px = LogicalToDevice(dc, {1000, 0});
    out->sx = std::abs(px.x - o.x) / 1000.0;
    out->sy = std::abs(LogicalToDeviceHeight(dc, 1000)) / 1000.0;
    // A mapping that collapses to nothing would give a zero scale; 1 is used instead.
    if (out->sx <= 0) out->sx = 1;
    if (out->sy <= 0) out->sy = 1;
    LOGFONTW lf = LogFontOf(out->target.font);
    auto scale = [](LONG v, double s) -> LONG {
        // Zero means a default size in a LOGFONT and must stay zero.
        if (v == 0 || s == 1) return v;
        LONG r = static_cast<LONG>(std::lround(v * s));
        // A small size must not round to zero and turn into the default, so it stops at 1 or -1.
        // The sign is kept because it tells cell from em height: -11 at 1.5 becomes -17.
        return r != 0 ? r : (v < 0 ? -1 : 1);
    };
    lf.lfHeight = scale(lf.lfHeight, out->sy);
    lf.lfWidth = scale(lf.lfWidth, out->sx);
    out->font = RealizeFont(lf);
    DcState st = GetDcState(dc);
    // Spacing is stored in logical units and converted at each preparation, so a later change of
    // mapping takes effect.
    out->charExtra = out->DeviceX(out->target.charExtra);
    out->breakExtra = out->DeviceX(st.breakExtra);
    out->breakCount = st.breakCount;
    return true;
}

std::u16string DcText::Wide(const char* text, int count, std::vector<int>* charOfByte) const {
    // Decodes in the font's own code page. charOfByte, when given, receives for each byte the
    // index of its character.
    return NarrowToWide(std::string_view(text, count), font->CodePage(), charOfByte);
}

// Reads one code point and moves the index past it; the index must be inside the text. The pair
// D83D DE00 gives 1F600 and moves by two. A surrogate without its partner is returned as it is.
char32_t NextChar(std::u16string_view text, size_t* i) {
    char32_t ch = text[*i];
    ++*i;
    if (ch >= 0xD800 && ch < 0xDC00 && *i < text.size() && text[*i] >= 0xDC00 &&
        text[*i] < 0xE000) {
        ch = 0x10000 + ((ch - 0xD800) << 10) + (text[*i] - 0xDC00);
        ++*i;
    }
    return ch;
}

std::vector<int> Advances(const DcText& d, std::u16string_view text) {
    // One entry per UTF-16 unit. The second half of a surrogate pair keeps its 0, so sums over the
    // array stay right.
    std::vector<int> adv(text.size(), 0);
    const RealizedFont& f = *d.font;
    char16_t breakChar = f.Metrics().tmBreakChar;
    int breaks = 0;
    for (size_t i = 0; i < text.size();) {
        size_t at = i;
        char32_t ch = NextChar(text, &i);
        int a = f.Advance(ch) + d.charExtra;
        if (d.breakCount > 0 && ch == breakChar) {
            // Spreads the extra over the breaks and gives the remainder to the first ones: 10
            // pixels over 3 breaks become 4, 3 and 3.
            a += d.breakExtra / d.breakCount + (breaks < d.breakExtra % d.breakCount ? 1 : 0);
            ++breaks;
        }
        adv[at] = a;
    }
    return adv;
}

}  // namespace text
}  // namespace plat::gdi

using namespace plat::gdi;

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGFONTW lf = *lplf;
    // The caller's array may lack a terminator; ending the copy here bounds later reads of the
    // name.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return AddFont(lf);
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AddFont(ToLogFontW(*lplf));
}

HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                         DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
    LOGFONTW lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    // Any nonzero flag becomes 1, since a plain cast to BYTE would turn a value such as 0x100 into
    // 0.
    lf.lfItalic = bItalic ? 1 : 0;
    lf.lfUnderline = bUnderline ? 1 : 0;
    lf.lfStrikeOut = bStrikeOut ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    if (pszFaceName)
        for (int i = 0; i < LF_FACESIZE - 1 && pszFaceName[i]; ++i)
            lf.lfFaceName[i] = pszFaceName[i];
    return AddFont(lf);
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                         DWORD iPitchAndFamily, LPCSTR pszFaceName) {
    // A null name becomes an empty string, which CreateFontW stores just as it would a null.
    std::u16string face = pszFaceName ? plat::AnsiToWide(pszFaceName) : std::u16string();
    return CreateFontW(cHeight, cWidth, cEscapement, cOrientation, cWeight, bItalic, bUnderline,
                       bStrikeOut, iCharSet, iOutPrecision, iClipPrecision, iQuality,
                       iPitchAndFamily, face.c_str());
}

BOOL WINAPI SetTextJustification(HDC hdc, int extra, int count) {
    text::DcText d;
    if (!text::PrepareDc(hdc, &d)) return FALSE;
    text::DcState st = text::GetDcState(hdc);
    // A count of zero or less clears the justification, including the extra, and so keeps Advances
    // from dividing by zero.
    st.breakExtra = count > 0 ? extra : 0;
    st.breakCount = count > 0 ? count : 0;
    text::SetDcState(hdc, st);
    return TRUE;
}
