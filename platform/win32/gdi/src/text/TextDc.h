// What the text functions need of a DC: its drawing state, the font realized at its mapping, the
// text state this layer keeps per DC, and the drawing of a laid-out run.
#pragma once
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "plat/gdi/Fonts.h"

namespace plat::gdi::text {

// Kept here per DC: SetTextJustification's extra space for the break characters (logical).
struct DcState {
    int breakExtra = 0, breakCount = 0;
};
DcState GetDcState(HDC dc);
void SetDcState(HDC dc, const DcState& state);

// The logical font of a handle; the system font for a null or unknown handle.
LOGFONTW LogFontOf(HFONT font);

struct DcText {
    HDC dc = nullptr;
    TextTarget target;
    std::shared_ptr<const RealizedFont> font;
    double sx = 1, sy = 1;               // device pixels per logical unit, magnitudes
    int charExtra = 0;                   // device
    int breakExtra = 0, breakCount = 0;  // device

    int LogicalX(int device) const {
        return sx == 1 ? device : static_cast<int>(std::lround(device / sx));
    }
    int LogicalY(int device) const {
        return sy == 1 ? device : static_cast<int>(std::lround(device / sy));
    }
    int DeviceX(int logical) const {
        return sx == 1 ? logical : static_cast<int>(std::lround(logical * sx));
    }
    int DeviceY(int logical) const {
        return sy == 1 ? logical : static_cast<int>(std::lround(logical * sy));
    }
    // Narrow text in the font's code page.
    std::u16string Wide(const char* text, int count, std::vector<int>* charOfByte = nullptr) const;
};
// False (with ERROR_INVALID_HANDLE) when the handle is no DC.
bool PrepareDc(HDC dc, DcText* out);

// One code point of UTF-16 text at i; i moves past it.
char32_t NextChar(std::u16string_view text, size_t* i);

// Advances of a text in device pixels, one per UTF-16 unit (the second unit of a surrogate pair
// gets 0), with the DC's character extra and justification.
std::vector<int> Advances(const DcText& d, std::u16string_view text);

// A laid-out run in device pixels.
struct Run {
    std::vector<uint32_t> glyphs;
    std::vector<int> dx;                          // advance of each glyph along the baseline
    std::vector<int> dy;                          // per glyph, y down (ETO_PDY); empty otherwise
    std::vector<bool> hidden;                     // glyphs not drawn (expanded tabs)
    std::vector<std::pair<int, int>> underlines;  // extra underlined spans (prefix characters)
    int Width() const;
};
// Run of a text: glyphs of its code points, advances from `advances` (per UTF-16 unit).
Run MakeRun(const DcText& d, std::u16string_view text, const std::vector<int>& advances);

// Draws the run. ref: device point the alignment refers to; align: TA_ flags (TA_UPDATECP is
// handled by the caller); options: ETO_OPAQUE and ETO_CLIPPED with rect in device pixels.
void DrawRun(const DcText& d, POINT ref, UINT align, UINT options, const RECT* rect,
             const Run& run);

}  // namespace plat::gdi::text
