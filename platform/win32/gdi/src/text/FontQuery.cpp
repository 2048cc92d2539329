// What a DC's font answers: metrics, face, measuring, character widths, kerning, glyph outlines.
#include "text/Engine.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "plat/CodePage.h"
#include "text/TextDc.h"
#include "w32kernel.h"
#include "winerror.h"

using namespace plat::gdi;
using plat::gdi::text::DcText;
using plat::gdi::text::PrepareDc;

namespace {

// Answers questions about the font selected in a DC. Each query fills a DcText through PrepareDc,
// reads the realized font in device pixels and turns results into logical units with LogicalX and
// LogicalY; glyph outlines and bitmaps are the exception and stay in device space. Narrow
// functions first map codes through the font's code page, then share the wide code. Functions that
// touch the FreeType face directly hold text::Lock() while they do. Several calls accept a null
// buffer to ask for the size needed.
TEXTMETRICW LogicalMetrics(const DcText& d) {
    TEXTMETRICW tm = d.font->Metrics();
    if (d.sx == 1 && d.sy == 1) return tm;
    for (LONG* v :
         {&tm.tmHeight, &tm.tmAscent, &tm.tmDescent, &tm.tmInternalLeading, &tm.tmExternalLeading})
        *v = d.LogicalY(*v);
    for (LONG* v : {&tm.tmAveCharWidth, &tm.tmMaxCharWidth, &tm.tmOverhang}) *v = d.LogicalX(*v);
    return tm;
}

TEXTMETRICA Narrow(const TEXTMETRICW& w) {
    TEXTMETRICA a{};
    // Both forms agree up to tmFirstChar; from there the narrow one holds bytes, so the rest is
    // assigned by name. The character limits are fixed values because the wide ones may not fit a
    // byte.
    std::memcpy(&a, &w, offsetof(TEXTMETRICW, tmFirstChar));
    a.tmFirstChar = 0x20;
    a.tmLastChar = 0xFF;
    a.tmDefaultChar = 0x1F;
    a.tmBreakChar = 0x20;
    a.tmItalic = w.tmItalic;
    a.tmUnderlined = w.tmUnderlined;
    a.tmStruckOut = w.tmStruckOut;
    a.tmPitchAndFamily = w.tmPitchAndFamily;
    a.tmCharSet = w.tmCharSet;
    return a;
}

bool IsDbcsPage(UINT page) {
    // The Windows code pages whose characters may take two bytes; NarrowCode tries a lead and
    // trail byte only for these.
    return page == 932 || page == 936 || page == 949 || page == 950;
}

// A narrow character code of the font's code page (a double-byte code as lead * 256 + trail)
// as a character; codes that are neither are taken as Unicode.
char32_t NarrowCode(const DcText& d, UINT code) {
    // In page 932, 0x8260 is split into 0x82 and 0x60 and decodes to U+FF21. The lead byte is
    // tested first, so a larger value that is no double-byte code passes through as Unicode.
    UINT page = d.font->CodePage();
    if (code <= 0xFF) {
        char c = static_cast<char>(code);
        return d.Wide(&c, 1)[0];
    }
    if (IsDbcsPage(page) && code <= 0xFFFF &&
        plat::IsLeadByte(static_cast<unsigned char>(code >> 8), page)) {
        char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        return d.Wide(bytes, 2)[0];
    }
    return code;
}

// The narrow code of a character in a page; false when the page has none.
bool CodeOf(char16_t ch, UINT page, WORD* code) {
    if (page == 0) {
        // With page 0 the character's value is its code, provided it fits in one byte.
        if (ch > 0xFF) return false;
        *code = ch;
        return true;
    }
    std::string narrow = plat::WideToAnsi(std::u16string_view(&ch, 1), page);
    if (narrow.empty() || narrow.size() > 2) return false;
    std::vector<int> map;
    // Converts back and compares, because a conversion may put a substitute for a character the
    // page lacks. A two-byte result is then packed with the lead byte high, the form NarrowCode
    // reads.
    if (NarrowToWide(narrow, page, &map) != std::u16string(1, ch)) return false;
    *code = narrow.size() == 1 ? static_cast<unsigned char>(narrow[0])
                               : static_cast<WORD>(static_cast<unsigned char>(narrow[0]) << 8 |
                                                   static_cast<unsigned char>(narrow[1]));
    return true;
}

int32_t FixedOf(const FIXED& f) {
    // Joins the signed whole part and the fraction into 16.16: value -1 with fract 0x8000 gives
    // -0.5. The shift is done unsigned so that a negative whole part is no problem.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(f.value)) << 16 |
                                f.fract);
}

// Adds up device advances and reports them in logical units. dx, when given, needs room for one
// entry per UTF-16 unit and is filled to the end of the text, even past the fit.
BOOL ExtentW(const DcText& d, std::u16string_view text, int maxExtent, LPINT fit, LPINT dx,
             LPSIZE size) {
    std::vector<int> adv = text::Advances(d, text);
    int total = 0, fitted = 0;
    bool fitting = true;
    for (size_t i = 0; i < adv.size(); ++i) {
        total += adv[i];
        // Converts the running total, not the single advance, so rounding errors do not add up
        // along the line.
        int logical = d.LogicalX(total);
        if (dx) dx[i] = logical;
        // Stops counting at the first overrun, so a later negative advance cannot bring characters
        // back in. Advances of 7, 7 and 7 against a limit of 15 fit 2. The second half of a
        // surrogate pair adds nothing and so fits along with the first.
        if (fitting && logical <= maxExtent)
            fitted = static_cast<int>(i) + 1;
        else
            fitting = false;
    }
    if (fit) *fit = fitted;
    if (size) {
        size->cx = d.LogicalX(total);
        size->cy = d.LogicalY(d.font->Metrics().tmHeight);
    }
    return TRUE;
}

// Returns the length with its terminator, for the size query as for the copy. "Courier" into 4
// bytes writes "Cou" and returns 4.
int WriteString(const std::string& s, int c, LPSTR out) {
    if (!out) return static_cast<int>(s.size()) + 1;
    if (c <= 0) return 0;
    int n = std::min<int>(static_cast<int>(s.size()), c - 1);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
    return n + 1;
}

}  // namespace

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    DcText d;
    if (!lptm || !PrepareDc(hdc, &d)) return FALSE;
    *lptm = LogicalMetrics(d);
    return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
    DcText d;
    // The null check comes first, so a missing structure fails before the DC is looked at.
    if (!lptm || !PrepareDc(hdc, &d)) return FALSE;
    *lptm = Narrow(LogicalMetrics(d));
    return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
    DcText d;
    if (!PrepareDc(hdc, &d)) return 0;
    std::u16string face = d.font->FaceName();
    // The count includes the terminator, so a caller can allocate exactly what is returned.
    if (!lpName) return static_cast<int>(face.size()) + 1;
    if (c <= 0) return 0;
    int n = std::min<int>(static_cast<int>(face.size()), c - 1);
    std::copy_n(face.begin(), n, lpName);
    lpName[n] = 0;
    return n + 1;
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
    DcText d;
    if (!PrepareDc(hdc, &d)) return 0;
    return WriteString(plat::WideToAnsi(d.font->FaceName()), c, lpName);
}

int WINAPI GetTextCharset(HDC hdc) {
    DcText d;
    // DEFAULT_CHARSET serves as the failure value here, not zero, because zero is ANSI_CHARSET.
    if (!PrepareDc(hdc, &d)) return DEFAULT_CHARSET;
    return d.font->CharSet();
}

int WINAPI GetTextCharsetInfo(HDC hdc, LPFONTSIGNATURE lpSig, DWORD dwFlags) {
    DcText d;
    if (!PrepareDc(hdc, &d)) return DEFAULT_CHARSET;
    if (lpSig) {
        *lpSig = FONTSIGNATURE{};
        // The OS/2 table belongs to the face, so the lock is held while it is read. A font without
        // the table leaves the signature zeroed.
        std::lock_guard guard(text::Lock());
        FT_Face face = d.font->impl().face;
        auto* os2 = face ? static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
        if (os2 && os2->version != 0xFFFF) {
            lpSig->fsUsb[0] = static_cast<DWORD>(os2->ulUnicodeRange1);
            lpSig->fsUsb[1] = static_cast<DWORD>(os2->ulUnicodeRange2);
            lpSig->fsUsb[2] = static_cast<DWORD>(os2->ulUnicodeRange3);
            lpSig->fsUsb[3] = static_cast<DWORD>(os2->ulUnicodeRange4);
            lpSig->fsCsb[0] = static_cast<DWORD>(os2->ulCodePageRange1);
            lpSig->fsCsb[1] = static_cast<DWORD>(os2->ulCodePageRange2);
        }
    }
    return d.font->CharSet();
}

// Fills the fixed part under the lock, then appends four strings behind it and copies out as much
// as the caller allows. Returns 0 for a font without a face, and the full size for a null buffer.
UINT WINAPI GetOutlineTextMetricsA(HDC hdc, UINT cjCopy, LPOUTLINETEXTMETRICA potm) {
    DcText d;
    if (!PrepareDc(hdc, &d)) return 0;
    OUTLINETEXTMETRICA o{};
    std::string family, face, style, full;
    {
        std::lock_guard guard(text::Lock());
        const RealizedFont::Impl& f = d.font->impl();
        if (!f.face) return 0;
        FT_Face ft = f.face;
        const long upem = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        // Version 0xFFFF is FreeType's mark for an absent table; clearing the pointer lets the
        // tests below choose the fallbacks.
        if (os2 && os2->version == 0xFFFF) os2 = nullptr;
        auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
        auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HEAD));
        // Font units to logical units at this size.
        auto scaleY = [&](long v) {
            return d.LogicalY(
                    static_cast<int>(std::lround(static_cast<double>(v) * f.size.ppemY / upem)));
        };
        auto scaleX = [&](long v) {
            return d.LogicalX(
                    static_cast<int>(std::lround(static_cast<double>(v) * f.size.ppemX / upem)));
        };

        o.otmTextMetrics = Narrow(LogicalMetrics(d));
        if (os2) std::memcpy(&o.otmPanoseNumber, os2->panose, sizeof(PANOSE));
        bool bold = o.otmTextMetrics.tmWeight >= FW_BOLD;
        bool italic = o.otmTextMetrics.tmItalic != 0;
        // Uses the fsSelection bits of the OS/2 table, but takes them from the realized font and
        // the request, so synthesized styles and underlines show up too.
        o.otmfsSelection = (italic ? 1 : 0) | (f.lf.lfUnderline ? 2 : 0) |
                           (f.lf.lfStrikeOut ? 16 : 0) | (bold ? 32 : 0);
        o.otmfsType = os2 ? os2->fsType : 0;
        // The post table holds degrees in 16.16, negative for a lean to the right.
        double angle = post ? post->italicAngle / 65536.0 : 0;
        // A slant made by shearing is not in the file, so its angle is worked out from the shear
        // instead.
        if (f.resolved.choice.synthItalic)
            angle = -std::atan(text::kItalicShear / 65536.0) * 180 / 3.14159265358979;
        // Reported in tenths of a degree: -12 degrees become -120.
        o.otmItalicAngle = static_cast<int>(std::lround(angle * 10));
        o.otmsCharSlopeRise = 1;
        o.otmsCharSlopeRun = 0;
        if (angle != 0) {
            o.otmsCharSlopeRise = 1000;
            // The caret slope as run over a rise of 1000: -12 degrees give 213. An upright font
            // keeps the vertical 1 to 0 set above.
            o.otmsCharSlopeRun =
                    static_cast<int>(std::lround(-std::tan(angle * 3.14159265358979 / 180) * 1000));
        }
        o.otmEMSquare = static_cast<UINT>(upem);
        o.otmAscent = scaleY(os2 ? os2->sTypoAscender : ft->ascender);
        o.otmDescent = scaleY(os2 ? os2->sTypoDescender : ft->descender);
        // The field is unsigned, so a negative gap is clamped to 0 where it would otherwise turn
        // into a huge number. The other unsigned sizes here do the same.
        o.otmLineGap = static_cast<UINT>(std::max(0, scaleY(os2 ? os2->sTypoLineGap : 0)));
        // The OS/2 table has cap height and x-height from version 2 on; older tables give 0.
        o.otmsCapEmHeight = static_cast<UINT>(
                std::max(0, scaleY(os2 && os2->version >= 2 ? os2->sCapHeight : 0)));
        o.otmsXHeight = static_cast<UINT>(
                std::max(0, scaleY(os2 && os2->version >= 2 ? os2->sxHeight : 0)));
        // Order is left, top, right, bottom with y growing upward, so the top takes yMax.
        o.otmrcFontBox = {scaleX(ft->bbox.xMin), scaleY(ft->bbox.yMax), scaleX(ft->bbox.xMax),
                          scaleY(ft->bbox.yMin)};
        o.otmMacAscent = scaleY(hhea ? hhea->Ascender : ft->ascender);
        o.otmMacDescent = scaleY(hhea ? hhea->Descender : ft->descender);
        o.otmMacLineGap = static_cast<UINT>(std::max(0, scaleY(hhea ? hhea->Line_Gap : 0)));
        // Already a pixel size, so it is not scaled.
        o.otmusMinimumPPEM = head ? head->Lowest_Rec_PPEM : 0;
        if (os2) {
            o.otmptSubscriptSize = {scaleX(os2->ySubscriptXSize), scaleY(os2->ySubscriptYSize)};
            o.otmptSubscriptOffset = {scaleX(os2->ySubscriptXOffset),
                                      scaleY(os2->ySubscriptYOffset)};
            o.otmptSuperscriptSize = {scaleX(os2->ySuperscriptXSize),
                                      scaleY(os2->ySuperscriptYSize)};
            o.otmptSuperscriptOffset = {scaleX(os2->ySuperscriptXOffset),
                                        scaleY(os2->ySuperscriptYOffset)};
            o.otmsStrikeoutSize = static_cast<UINT>(std::max(0, scaleY(os2->yStrikeoutSize)));
            o.otmsStrikeoutPosition = scaleY(os2->yStrikeoutPosition);
        }
        o.otmsUnderscoreSize = scaleY(post ? post->underlineThickness : ft->underline_thickness);
        o.otmsUnderscorePosition = scaleY(post ? post->underlinePosition : ft->underline_position);

        std::u16string name = d.font->FaceName();
        family = plat::WideToAnsi(name);
        // Named after the realized weight and slant, not the file's own style name, so it agrees
        // with the metrics above.
        style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
        face = style == "Regular" ? family : family + " " + style;
        full = face;
    }
    UINT size = sizeof(OUTLINETEXTMETRICA);
    std::string strings;
    // Adds a string and returns its byte offset from the start of the structure; the pointer
    // fields carry these offsets, not addresses. After a family name "Abc" of 4 bytes, the face
    // name starts 4 bytes further on. The order of the calls is the order in memory.
    auto place = [&](const std::string& s) {
        UINT offset = size + static_cast<UINT>(strings.size());
        strings += s;
        strings.push_back('\0');
        return reinterpret_cast<PSTR>(static_cast<uintptr_t>(offset));
    };
    o.otmpFamilyName = place(family);
    o.otmpFaceName = place(face);
    o.otmpStyleName = place(style);
    o.otmpFullName = place(full);
    UINT needed = size + static_cast<UINT>(strings.size());
    o.otmSize = needed;
    if (!potm) return needed;
    UINT n = std::min(cjCopy, needed);
    if (n == 0) return 0;
    // The whole block is put together first, so a short buffer gets a plain prefix wherever the
    // cut falls. otmSize still gives the full size.
    std::vector<char> all(needed);
    std::memcpy(all.data(), &o, size);
    std::memcpy(all.data() + size, strings.data(), strings.size());
    std::memcpy(potm, all.data(), n);
    return n;
}

DWORD WINAPI GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer) {
    DcText d;
    if (!PrepareDc(hdc, &d)) return GDI_ERROR;
    // Held to the end because both table loads below read through the shared face.
    std::lock_guard guard(text::Lock());
    FT_Face face = d.font->impl().face;
    if (!face || !FT_IS_SFNT(face)) return GDI_ERROR;
    // The tag is stored as its bytes in file order.
    FT_ULong tag = dwTable == 0 ? 0
                                : (dwTable & 0xFF) << 24 | (dwTable & 0xFF00) << 8 |
                                          (dwTable >> 8 & 0xFF00) | dwTable >> 24;
    FT_ULong length = 0;
    // A null buffer with length 0 makes FreeType report the table's size. For the tag, the bytes
    // of "cmap" read as 0x70616D63 on a little-endian machine and become 0x636D6170; tag 0 stands
    // for the whole file. An offset beyond the end is an error, one exactly at the end leaves 0
    // bytes.
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || dwOffset > length)
        return GDI_ERROR;
    FT_ULong available = length - dwOffset;
    // The size query answers what is left after the offset, not the table's full length.
    if (!pvBuffer || cjBuffer == 0) return static_cast<DWORD>(available);
    // Clipped to what is there, since FreeType refuses a read that runs past the end.
    FT_ULong n = std::min<FT_ULong>(available, cjBuffer);
    if (n == 0) return 0;
    if (FT_Load_Sfnt_Table(face, tag, static_cast<FT_Long>(dwOffset),
                           static_cast<FT_Byte*>(pvBuffer), &n) != 0)
        return GDI_ERROR;
    return static_cast<DWORD>(n);
}

// ---- measuring ---------------------------------------------------------------------------------

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent,
                                  LPINT lpnFit, LPINT lpnDx, LPSIZE lpSize) {
    DcText d;
    // Checked before the DC so that bad arguments set ERROR_INVALID_PARAMETER. A null string is
    // accepted with a count of 0.
    if (cchString < 0 || (!lpszString && cchString > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!PrepareDc(hdc, &d)) return FALSE;
    // The limit matters only when a fit is asked for; otherwise it is set out of reach.
    return ExtentW(d, std::u16string_view(lpszString ? lpszString : u"", cchString),
                   lpnFit ? nMaxExtent : INT32_MAX, lpnFit, lpnDx, lpSize);
}

BOOL WINAPI GetTextExtentExPointA(HDC hdc, LPCSTR lpszString, int cchString, int nMaxExtent,
                                  LPINT lpnFit, LPINT lpnDx, LPSIZE lpSize) {
    DcText d;
    if (cchString < 0 || (!lpszString && cchString > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!PrepareDc(hdc, &d)) return FALSE;
    std::vector<int> charOfByte;
    // charOfByte links each byte to its character, which lets the wide results be handed back per
    // byte below.
    std::u16string wide = d.Wide(lpszString ? lpszString : "", cchString, &charOfByte);
    std::vector<int> wideDx(wide.size());
    int wideFit = 0;
    ExtentW(d, wide, lpnFit ? nMaxExtent : INT32_MAX, &wideFit, wideDx.data(), lpSize);
    // Both bytes of a double-byte character share its extent; the fit counts bytes.
    int fit = 0;
    // Take one single-byte and one double-byte character, three bytes with the map 0, 1, 1.
    // Extents of 7 and 20 are written as 7, 20, 20. If one character fits, the fit is 1 byte; if
    // both fit, 3.
    for (int i = 0; i < cchString; ++i) {
        int c = charOfByte[i];
        if (lpnDx) lpnDx[i] = wideDx[c];
        if (c < wideFit) fit = i + 1;
    }
    if (lpnFit) *lpnFit = fit;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    // The limit of 0 has no effect because no fit pointer is passed.
    return GetTextExtentExPointW(hdc, lpString, c, 0, nullptr, nullptr, psizl);
}
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
    return GetTextExtentExPointA(hdc, lpString, c, 0, nullptr, nullptr, psizl);
}
BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz) {
    return GetTextExtentExPointW(hdc, lpString, c, 0, nullptr, nullptr, lpsz);
}
BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR lpString, int c, LPSIZE lpsz) {
    return GetTextExtentExPointA(hdc, lpString, c, 0, nullptr, nullptr, lpsz);
}

// ---- character widths --------------------------------------------------------------------------

namespace {

// Calls fn for the codes first to last inclusive, with the slot counted from first, so the
// caller's array must hold last - first + 1 entries.
template <class Fn>
BOOL ForRange(HDC hdc, UINT first, UINT last, bool narrow, Fn fn) {
    // Refuses a reversed range and one longer than the Unicode code space before anything is
    // written.
    if (first > last || last - first > 0x10FFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DcText d;
    if (!PrepareDc(hdc, &d)) return FALSE;
    for (UINT code = first;; ++code) {
        char32_t ch = narrow ? NarrowCode(d, code) : code;
        fn(d, code - first, d.font->Glyph(d.font->GlyphIndex(ch)));
        // The end is tested after the work, so a range ending at the largest UINT stops there; a
        // test with <= would wrap around and go on.
        if (code == last) break;
    }
    return TRUE;
}

BOOL CharWidths(HDC hdc, UINT first, UINT last, LPINT buffer, bool narrow) {
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ForRange(hdc, first, last, narrow, [&](const DcText& d, UINT i, const GlyphBox& g) {
        // Widths are rounded to whole logical units one at a time, so their sum may differ
        // slightly from a text extent, which rounds the total.
        buffer[i] = d.LogicalX(g.advance);
    });
}

BOOL AbcWidths(HDC hdc, UINT first, UINT last, LPABC abc, bool narrow) {
    if (!abc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ForRange(hdc, first, last, narrow, [&](const DcText& d, UINT i, const GlyphBox& g) {
        // A glyph without ink has a black box one pixel wide, as its outline metrics say.
        int a = g.width ? g.left : 0;
        // With left 1, width 6 and advance 8 the parts are 1, 6 and 1. A blank with advance 4
        // gives 0, 1 and 3.
        int b = g.width ? g.width : 1;
        abc[i].abcA = d.LogicalX(a);
        abc[i].abcB = static_cast<UINT>(d.LogicalX(b));
        // What remains of the advance, so the three parts add up to it in device pixels. It is
        // negative where ink reaches past the advance.
        abc[i].abcC = d.LogicalX(g.advance - a - b);
    });
}

}  // namespace

BOOL WINAPI GetCharWidthW(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
    // Wide variants take codes as Unicode; the narrow ones pass true so that ForRange decodes them
    // through the font's code page.
    return CharWidths(hdc, iFirst, iLast, lpBuffer, false);
}
BOOL WINAPI GetCharWidthA(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
    return CharWidths(hdc, iFirst, iLast, lpBuffer, true);
}
BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
    return CharWidths(hdc, iFirst, iLast, lpBuffer, false);
}
BOOL WINAPI GetCharWidth32A(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer) {
    return CharWidths(hdc, iFirst, iLast, lpBuffer, true);
}
BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
    return AbcWidths(hdc, wFirst, wLast, lpABC, false);
}
BOOL WINAPI GetCharABCWidthsA(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
    return AbcWidths(hdc, wFirst, wLast, lpABC, true);
}

// ---- kerning -----------------------------------------------------------------------------------

namespace {

DWORD CopyPairs(const DcText& d, std::vector<KernPair> pairs, DWORD nPairs, LPKERNINGPAIR out) {
    // A null array asks for the number of pairs. Otherwise the smaller of the caller's room and
    // the list is copied, with amounts converted to logical units.
    if (!out) return static_cast<DWORD>(pairs.size());
    DWORD n = std::min<DWORD>(nPairs, static_cast<DWORD>(pairs.size()));
    for (DWORD i = 0; i < n; ++i)
        out[i] = {pairs[i].first, pairs[i].second, d.LogicalX(pairs[i].amount)};
    return n;
}

}  // namespace

DWORD WINAPI GetKerningPairsW(HDC hdc, DWORD nPairs, LPKERNINGPAIR lpKernPair) {
    DcText d;
    if (!PrepareDc(hdc, &d)) return 0;
    return CopyPairs(d, d.font->KerningPairs(), nPairs, lpKernPair);
}

DWORD WINAPI GetKerningPairsA(HDC hdc, DWORD nPairs, LPKERNINGPAIR lpKernPair) {
    DcText d;
    if (!PrepareDc(hdc, &d)) return 0;
    UINT page = d.font->CodePage();
    // Remembers the code found for each character, as one character tends to occur in many pairs
    // and CodeOf converts both ways.
    std::map<char16_t, WORD> codes;
    std::vector<KernPair> narrow;
    auto code = [&](char16_t ch, WORD* out) {
        auto it = codes.find(ch);
        if (it == codes.end()) {
            WORD c = 0;
            // Zero marks a character without a code in the page, so it is looked up once and its
            // pairs are dropped.
            it = codes.emplace(ch, CodeOf(ch, page, &c) ? c : 0).first;
        }
        *out = it->second;
        return it->second != 0;
    };
    for (const KernPair& p : d.font->KerningPairs()) {
        WORD a, b;
        // Both halves need a code; a pair with one missing half could not be expressed to a narrow
        // caller.
        if (code(p.first, &a) && code(p.second, &b)) narrow.push_back({a, b, p.amount});
    }
    // Order by Unicode value is not order by code, so the list is sorted again after the mapping.
    std::sort(narrow.begin(), narrow.end(), [](const KernPair& x, const KernPair& y) {
        return x.first != y.first ? x.first < y.first : x.second < y.second;
    });
    return CopyPairs(d, std::move(narrow), nPairs, lpKernPair);
}

// ---- glyph outlines ----------------------------------------------------------------------------

namespace {

// Writes the bytes one by one, lowest first, which works at any alignment, and returns the place
// for the next value.
uint8_t* PutFixed(uint8_t* out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
    return out + 4;
}
uint8_t* PutWord(uint8_t* out, uint16_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    return out + 2;
}

// Quadratic records as cubic ones (GGO_BEZIER): each implied segment becomes one cubic.
void ToBezier(std::vector<OutlineContour>* contours) {
    auto lerp = [](OutlinePoint a, OutlinePoint b, double t) {
        return OutlinePoint{static_cast<int32_t>(std::lround(a.x + (b.x - a.x) * t)),
                            static_cast<int32_t>(std::lround(a.y + (b.y - a.y) * t))};
    };
    // Follows the pen through each contour, because a curve record leaves out its own starting
    // point.
    for (OutlineContour& c : *contours) {
        OutlinePoint cur = c.start;
        for (OutlineCurve& curve : c.curves) {
            if (curve.type == TT_PRIM_QSPLINE) {
                std::vector<OutlinePoint> cubic;
                const auto& q = curve.points;
                // The points are controls followed by one end point, and between two controls lies
                // an implied end at their midpoint. A record of n points therefore becomes n - 1
                // cubics, or 3 * (n - 1) points.
                for (size_t k = 0; k + 1 < q.size(); ++k) {
                    OutlinePoint end = k + 2 == q.size() ? q[k + 1] : lerp(q[k], q[k + 1], 0.5);
                    // Raising the degree puts the new controls two thirds of the way from each end
                    // to the old one: start 0, control 30 and end 60 give 20 and 40.
                    cubic.push_back(lerp(cur, q[k], 2.0 / 3));
                    cubic.push_back(lerp(end, q[k], 2.0 / 3));
                    cubic.push_back(end);
                    cur = end;
                }
                curve.type = TT_PRIM_CSPLINE;
                curve.points = std::move(cubic);
            } else if (!curve.points.empty()) {
                // Straight records are kept, but the pen must still move to their last point or
                // the next curve would start in the wrong place.
                cur = curve.points.back();
            }
        }
    }
}

// The records' size in bytes: per contour a header of four fixed values, per curve a type and a
// count and two fixed values a point.
size_t SerializedSize(const std::vector<OutlineContour>& contours) {
    size_t size = 0;
    for (const OutlineContour& c : contours) {
        // One contour with a single curve of three points takes 16 + 4 + 24 = 44 bytes. Empty
        // curves are left out here and in Serialize alike; the two must agree, since this size is
        // what the buffer is checked against.
        size += 16;
        for (const OutlineCurve& curve : c.curves)
            if (!curve.points.empty()) size += 4 + 8 * curve.points.size();
    }
    return size;
}

// Writes the records into out, which holds SerializedSize(contours) bytes.
void Serialize(const std::vector<OutlineContour>& contours, uint8_t* out) {
    for (const OutlineContour& c : contours) {
        uint8_t* header = out;
        out = PutFixed(out, 0);  // cb, filled below
        out = PutFixed(out, TT_POLYGON_TYPE);
        out = PutFixed(out, c.start.x);
        out = PutFixed(out, c.start.y);
        for (const OutlineCurve& curve : c.curves) {
            if (curve.points.empty()) continue;
            out = PutWord(out, static_cast<uint16_t>(curve.type));
            out = PutWord(out, static_cast<uint16_t>(curve.points.size()));
            for (const OutlinePoint& p : curve.points) {
                out = PutFixed(out, p.x);
                out = PutFixed(out, p.y);
            }
        }
        // The length is known only after the curves are written. It counts the header too, so a
        // reader can step from contour to contour by it.
        PutFixed(header, static_cast<int32_t>(out - header));
    }
}

// Produces records for the outline formats and pixels for the bitmap ones, both under the caller's
// matrix. Metrics are written before the buffer is checked, so a caller gets them with a size
// query or a buffer that is too small.
DWORD GlyphOutline(const DcText& d, uint32_t glyph, UINT format, LPGLYPHMETRICS lpgm,
                   DWORD cjBuffer, LPVOID pvBuffer, const MAT2* mat) {
    // Row by row: m[0] and m[1] make the new x, m[2] and m[3] the new y. The matrix must not be
    // null; both callers check it.
    int32_t m[4] = {FixedOf(mat->eM11), FixedOf(mat->eM21), FixedOf(mat->eM12), FixedOf(mat->eM22)};
    // The modifier bits are removed so that the rest can be compared with the plain formats.
    UINT kind = format & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
    GLYPHMETRICS gm{};
    std::vector<uint8_t> data;
    if (kind == GGO_NATIVE || kind == GGO_BEZIER) {
        // Kept from call to call: the records' storage is written over, not made again.
        thread_local std::vector<OutlineContour> contours;
        if (!d.font->Outline(glyph, &contours, m)) return GDI_ERROR;
        int adv = d.font->Glyph(glyph).advance;
        // The advance runs along x, so only the matrix entries that multiply x matter. A quarter
        // turn with m[0] = 0 and m[2] = 1 moves an advance of 10 from x to y.
        gm.gmCellIncX = static_cast<short>(std::lround(adv * (m[0] / 65536.0)));
        gm.gmCellIncY = static_cast<short>(std::lround(adv * (m[2] / 65536.0)));
        // Black box of the outline's points, in whole pixels.
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        auto grow = [&](OutlinePoint p) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x),
            y1 = std::max(y1, p.y);
        };
        for (const OutlineContour& c : contours) {
            grow(c.start);
            for (const OutlineCurve& curve : c.curves)
                for (OutlinePoint p : curve.points) grow(p);
        }
        // Without contours the box limits still hold their starting extremes, so a box of one
        // pixel is given instead.
        if (contours.empty()) {
            gm.gmBlackBoxX = gm.gmBlackBoxY = 1;
        } else {
            // Rounds outward from 16.16, low sides down and high sides up: x from -0.5 to 5.25
            // becomes -1 to 6, a box 7 wide.
            int left = x0 >> 16, right = (x1 + 0xFFFF) >> 16, bottom = y0 >> 16,
                top = (y1 + 0xFFFF) >> 16;
            gm.gmptGlyphOrigin = {left, top};
            gm.gmBlackBoxX = static_cast<UINT>(std::max(1, right - left));
            gm.gmBlackBoxY = static_cast<UINT>(std::max(1, top - bottom));
        }
        // Comes after the box, which is thus the same for both formats, and before the size, which
        // grows with the added points.
        if (kind == GGO_BEZIER) ToBezier(&contours);
        // The outline goes straight into the caller's block when it fits.
        const size_t size = SerializedSize(contours);
        if (lpgm) *lpgm = gm;
        if (!pvBuffer || cjBuffer == 0) return static_cast<DWORD>(size);
        // Nothing is written to a buffer that is too small; there are no partial records.
        if (cjBuffer < size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return GDI_ERROR;
        }
        Serialize(contours, static_cast<uint8_t*>(pvBuffer));
        return static_cast<DWORD>(size);
    } else if (kind == GGO_METRICS || kind == GGO_BITMAP || kind == GGO_GRAY2_BITMAP ||
               kind == GGO_GRAY4_BITMAP || kind == GGO_GRAY8_BITMAP) {
        text::GlyphImage image;
        POINT advance;
        // GGO_METRICS renders like the one-bit format, so its box matches that bitmap.
        bool mono = kind == GGO_BITMAP || kind == GGO_METRICS;
        if (!text::RenderTransformed(*d.font, glyph, m, mono, &image, &advance)) return GDI_ERROR;
        gm.gmCellIncX = static_cast<short>(advance.x);
        gm.gmCellIncY = static_cast<short>(advance.y);
        // A blank glyph reports a box of one pixel but has no data, so the size returned is 0.
        if (image.width == 0 || image.height == 0) {
            gm.gmBlackBoxX = gm.gmBlackBoxY = 1;
        } else {
            gm.gmBlackBoxX = static_cast<UINT>(image.width);
            gm.gmBlackBoxY = static_cast<UINT>(image.height);
            gm.gmptGlyphOrigin = {image.left, image.top};
            int w = image.width;
            if (kind == GGO_BITMAP || kind == GGO_METRICS) {
                // Rows are padded to 32 bits: a width of 10 takes 4 bytes, 33 takes 8.
                size_t stride = static_cast<size_t>((w + 31) / 32) * 4;
                data.assign(stride * image.height, 0);
                for (int y = 0; y < image.height; ++y)
                    for (int x = 0; x < w; ++x)
                        if (image.coverage[static_cast<size_t>(y) * w + x])
                            data[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else {
                // The highest value equals the level count, so 16 levels give the 17 values 0 to
                // 16. Adding 127 rounds: coverage 128 becomes 8 and 255 becomes 16.
                int levels = kind == GGO_GRAY2_BITMAP ? 4 : kind == GGO_GRAY4_BITMAP ? 16 : 64;
                // One byte a pixel, with rows padded to a multiple of four: a width of 10 takes
                // 12.
                size_t stride = static_cast<size_t>((w + 3) & ~3);
                data.assign(stride * image.height, 0);
                for (int y = 0; y < image.height; ++y)
                    for (int x = 0; x < w; ++x)
                        data[y * stride + x] = static_cast<uint8_t>(
                                (image.coverage[static_cast<size_t>(y) * w + x] * levels + 127) /
                                255);
            }
        }
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    if (lpgm) *lpgm = gm;
    DWORD size = static_cast<DWORD>(data.size());
    // GGO_METRICS leaves the caller's buffer untouched even when one is passed.
    if (kind == GGO_METRICS || !pvBuffer || cjBuffer == 0) return size;
    if (cjBuffer < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return GDI_ERROR;
    }
    std::memcpy(pvBuffer, data.data(), size);
    return size;
}

}  // namespace

DWORD WINAPI GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm,
                              DWORD cjBuffer, LPVOID pvBuffer, const MAT2* lpmat2) {
    DcText d;
    if (!lpmat2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    if (!PrepareDc(hdc, &d)) return GDI_ERROR;
    // With GGO_GLYPH_INDEX the value is already a glyph number and skips the character lookup.
    uint32_t glyph = fuFormat & GGO_GLYPH_INDEX ? uChar : d.font->GlyphIndex(uChar);
    return GlyphOutline(d, glyph, fuFormat, lpgm, cjBuffer, pvBuffer, lpmat2);
}

DWORD WINAPI GetGlyphOutlineA(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm,
                              DWORD cjBuffer, LPVOID pvBuffer, const MAT2* lpmat2) {
    DcText d;
    if (!lpmat2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    if (!PrepareDc(hdc, &d)) return GDI_ERROR;
    // A glyph number has no code page, so the narrow decoding applies only to real character
    // codes.
    uint32_t glyph = fuFormat & GGO_GLYPH_INDEX ? uChar : d.font->GlyphIndex(NarrowCode(d, uChar));
    return GlyphOutline(d, glyph, fuFormat, lpgm, cjBuffer, pvBuffer, lpmat2);
}
