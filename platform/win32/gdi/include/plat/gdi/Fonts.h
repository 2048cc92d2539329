// The font engine behind the font and text functions, for the other layers: the window layer's
// system fonts, the controls' measuring, and the title designer's glyph outlines and metrics.
//
// Face mapping: "Arial", "MS Sans Serif", "MS Shell Dlg" -> Liberation Sans; "Courier",
// "Courier New" -> Liberation Mono; "Times New Roman" -> Liberation Serif; "System", "Arial Black"
// -> DejaVu Sans Bold (always bold). Names compare without case; a leading '@' (the vertical
// variant) is ignored for the choice of file. Any other face goes to fontconfig's best match for
// the name, weight, slant, pitch and family and the language of the character set.
//
// Heights follow the platform: a positive lfHeight is the cell height (ascent + descent), a
// negative one the em size, 0 a 16-pixel cell. Rendering is at 96 dpi with hinted integer metrics;
// monochrome unless the quality is ANTIALIASED_QUALITY or CLEARTYPE_QUALITY (grey levels).
//
// Stock fonts:
//   SYSTEM_FONT, DEVICE_DEFAULT_FONT            "System" cell 16, bold
//   DEFAULT_GUI_FONT, ANSI_VAR_FONT            "MS Sans Serif" -11 (8 points at 96 dpi)
//   ANSI_FIXED_FONT, SYSTEM_FIXED_FONT         "Courier" -13, FF_MODERN | FIXED_PITCH
//   OEM_FIXED_FONT                             the same with OEM_CHARSET (code page 437)
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../wingdi.h"
#include "Objects.h"

namespace plat::gdi {

// A logical font: what CreateFontIndirect was given (the face name in UTF-16).
class FontObject : public GdiObject {
public:
    explicit FontObject(const LOGFONTW& lf) : GdiObject(ObjectKind::Font), logFont(lf) {}
    int Describe(int size, void* out) const override;  // GetObjectA: a LOGFONTA
    LOGFONTW logFont;
};

// GetObject of a font handle: fills a LOGFONTA/W (or as much of it as cb allows) and answers the
// bytes written; with a null buffer the size of the structure. 0 when the handle is no font.
int GetFontObjectA(HGDIOBJ font, int cb, void* buffer);
int GetFontObjectW(HGDIOBJ font, int cb, void* buffer);

// The fonts of the window frame (SPI_GETNONCLIENTMETRICS, SPI_GETICONTITLELOGFONT):
//   Caption       "System" -13 bold (cell 15: fits the 18-pixel caption bar of a 19-pixel caption)
//   SmallCaption  "MS Sans Serif" -11 bold
//   Menu, Status, Message, Icon  "MS Sans Serif" -11 normal (the DEFAULT_GUI_FONT)
enum class SystemFontKind { Caption, SmallCaption, Menu, Status, Message, Icon };
LOGFONTA SystemLogFontA(SystemFontKind kind);
LOGFONTW SystemLogFontW(SystemFontKind kind);

// Forgets the per-DC justification (SetTextJustification) kept by this layer; the drawing core
// calls it when a DC is deleted or released.
void ForgetTextState(HDC dc);

// A point of an outline in device pixels as 16.16 fixed values, y up.
struct OutlinePoint {
    int32_t x, y;
};
// A run of an outline contour: TT_PRIM_LINE (points on the curve), TT_PRIM_QSPLINE (off-curve
// controls, the last point on the curve) or TT_PRIM_CSPLINE (control, control, end; repeated).
struct OutlineCurve {
    int type;
    std::vector<OutlinePoint> points;
};
struct OutlineContour {
    OutlinePoint start;
    std::vector<OutlineCurve> curves;  // closed back to start implicitly
};

// Black box and advance of a glyph in device pixels (y up from the baseline).
struct GlyphBox {
    int advance = 0;  // includes synthetic bold
    int left = 0;     // left edge of the black box from the origin (the A width)
    int top = 0;      // top edge above the baseline
    int width = 0;    // 0 for a glyph without ink
    int height = 0;
};

struct KernPair {
    char16_t first, second;
    int amount;  // device pixels
};

// A font made real at a pixel size (MM_TEXT units): what every text function of a DC goes through.
class RealizedFont {
public:
    struct Impl;
    explicit RealizedFont(std::unique_ptr<Impl> impl);
    ~RealizedFont();

    const TEXTMETRICW& Metrics() const;  // tmHeight == tmAscent + tmDescent
    std::u16string FaceName() const;     // what GetTextFace answers
    std::string FilePath() const;        // the font file in use
    BYTE CharSet() const;                // DEFAULT_CHARSET resolved to the ANSI code page's
    UINT CodePage() const;               // narrow text of this font converts with this page
    int UnitsPerEm() const;
    int EmPixels() const;  // the vertical pixels per em
    // Underline and strike-out: offset of the bar's top edge above the baseline (negative: below)
    // and its thickness, in pixels.
    int UnderlinePosition() const;
    int UnderlineThickness() const;
    int StrikeoutPosition() const;
    int StrikeoutThickness() const;

    uint32_t GlyphIndex(char32_t ch) const;  // 0 (the missing-glyph box) when the font lacks it
    GlyphBox Glyph(uint32_t glyphIndex) const;
    int Advance(char32_t ch) const { return Glyph(GlyphIndex(ch)).advance; }
    // Width of a text (UTF-16) in pixels: the sum of advances, no extra spacing.
    int Measure(std::u16string_view text) const;
    // The glyph's outline at this size, not hinted, synthetic bold and italic applied, transformed
    // by the 2x2 matrix (16.16: xx, xy, yx, yy; x' = xx*x + xy*y, y' = yx*x + yy*y). False when the
    // glyph cannot be loaded; an empty list for a glyph without contours.
    bool Outline(uint32_t glyphIndex, std::vector<OutlineContour>* contours,
                 const int32_t matrix[4] = nullptr) const;
    // Pairs of the font's kerning table for the characters of its cmap, in pixels, sorted.
    std::vector<KernPair> KerningPairs() const;

    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The font a LOGFONT gives at its size in pixels (as in an MM_TEXT DC). Never null: a face that is
// missing falls back to fontconfig's default.
std::shared_ptr<const RealizedFont> RealizeFont(const LOGFONTW& lf);
std::shared_ptr<const RealizedFont> RealizeFont(const LOGFONTA& lf);
// The font selected into a DC at the DC's mapping (the system font when none is); null for a
// handle that is no DC.
std::shared_ptr<const RealizedFont> RealizeFontForDC(HDC dc);

// The face a name resolves to, for diagnostics and tests: the family and file chosen.
struct FaceChoice {
    std::string family;
    std::string file;
    bool bold = false;       // the face file is bold
    bool italic = false;     // the face file is italic or oblique
    bool synthBold = false;  // bold is drawn by emboldening
    bool synthItalic = false;
};
FaceChoice ResolveFace(const LOGFONTW& lf);

// Narrow text of a font's code page to UTF-16, keeping for each narrow byte the index of the wide
// character it belongs to (both bytes of a double-byte character point to the same one).
std::u16string NarrowToWide(std::string_view text, UINT codePage, std::vector<int>* charOfByte);
// The code page that narrow text of a character set converts with (DEFAULT_CHARSET: the ANSI code
// page; SYMBOL_CHARSET: 0, bytes are the character codes).
UINT CodePageOfCharSet(BYTE charset);

}  // namespace plat::gdi
