// Drawing helpers over the platform's device contexts: the font calls of the title designer, the
// thin GDI object wrappers (FBITMAP, FBRUSH, FPEN), the pens and brushes every window shares, and
// the blit, batch and path wrappers.
//
// Character codes: the title designer keeps 16-bit character codes. The platform's narrow calls
// take codes of the ANSI code page, so a code is narrowed here, and only here: a code that the
// current ANSI code page holds as one byte goes to the narrow call as that byte; any other code
// goes to the wide call as it is, so that the font is asked for the character itself instead of
// the code page's '?'.
#pragma once
#include <afxwin.h>
#include <windows.h>

#include <cstdint>

// The byte of the code in the ANSI code page; false when the page has no single byte for it.
bool TarsoNarrowGlyphCode(unsigned code, unsigned char* narrow);

// The advances of the codes first to last (each narrowed as above); non-zero on success.
BOOL TarsoGetCharWidth(HDC dc, UINT first, UINT last, int32_t* widths);
// The glyph-outline call for one code (narrowed as above); with no buffer it answers the size
// needed; GDI_ERROR or 0 mean no outline.
DWORD TarsoGetGlyphOutline(HDC dc, UINT code, UINT format, GLYPHMETRICS* metrics, DWORD size,
                           void* buffer, const MAT2* matrix);

// 1 (the start value): world transforms are not used, and the two calls below do nothing.
extern int g_tarsoNoWorldTransform;
// The batch limit TarsoGdiBatchOn sets.
extern int g_tarsoGdiBatchLimit;
int TarsoSetGraphicsMode(HDC dc, int mode);
int TarsoSetWorldTransform(HDC dc, const XFORM* matrix);

// BitBlt of the rectangle from the source point (0, 0 when none).
BOOL TarsoBitBlt(HDC dest, HDC source, const RECT& rect, const POINT* sourcePoint, DWORD rop);
BOOL TarsoPatBlt(HDC dc, const RECT& rect, DWORD rop);
// MaskBlt with the foreground and background operations combined as MAKEROP4.
BOOL TarsoMaskBlt(HDC dest, HDC source, const RECT& rect, POINT sourcePoint, HBITMAP mask, POINT maskPoint,
                  DWORD foreground, DWORD background);
BOOL TarsoTextOutChar(HDC dc, WCHAR character);
// Around a burst of small drawing calls: batches them, then flushes and goes back to the default.
void TarsoGdiBatchOn();
void TarsoGdiBatchOff();
// Moves (type 6), Bezier curves through this and the next two points (4 or 5) and lines (2 or 3);
// other types are skipped. Stops at the first call that fails; the last call's result.
BOOL TarsoPolyDraw(HDC dc, const POINT* points, const BYTE* types, int count);

// The shared pens and brushes, made once and kept until the program ends.
enum TARSO_PEN {
    TP_WHITE_DOTTED,
    TP_RED,
    TP_RED_DOTTED,
    TP_BLACK_DASHED,
    TP_YELLOW,
    TP_WHITE_DASH,  // 1 pixel on, 3 off
    TP_INACTIVE_CAPTION,
    TP_COUNT
};
enum TARSO_BRUSH {
    TB_RED,
    TB_YELLOW,
    TB_GREEN,
    TB_MAGENTA,
    TB_BLUE,
    TB_CYAN,
    TB_APPWORKSPACE,
    TB_HIGHLIGHT,
    TB_WINDOW,
    TB_WINDOWFRAME,
    TB_BTNFACE,
    TB_BTNSHADOW,
    TB_BTNHIGHLIGHT,
    TB_COUNT
};
// The shared pens and brushes: made at start-up (with the system colours of that moment) and
// deleted at exit; a getter used outside those makes them.
void CreateSharedGdiObjects();
void DeleteSharedGdiObjects();
HPEN TarsoPen(TARSO_PEN which);
HBRUSH TarsoBrush(TARSO_BRUSH which);
HPEN GetWhitePen();
HBRUSH GetNullBrush();
HBRUSH GetWhiteBrush();
HBRUSH GetBlackBrush();
// An 8 by 8 checkerboard (rows 0x55 and 0xAA) in the DC's text and background colours.
HBRUSH GetCheckerBrush();
// Paints in the DC's background colour (for PATINVERT markers).
HBRUSH GetBkColorBrush();

// A device-dependent bitmap made from a bitmap record.
class FBITMAP : public CBitmap {
public:
    BOOL CreateFromDib(const BITMAPINFO* bitmap, HDC dc);
};

// A solid brush of a packed colour (alpha ignored), or a brush of a style.
class FBRUSH : public CBrush {
public:
    FBRUSH() = default;
    explicit FBRUSH(uint32_t packed);
    static FBRUSH* OfStyle(UINT style);
};

// With dash and gap both set, a cosmetic 1-pixel pen drawing dash pixels on and gap pixels off;
// else an ordinary pen.
class FPEN : public CPen {
public:
    FPEN(uint32_t packed, int width, int style, int dash, int gap);
};

// The Windows colour of a packed colour (blue in the low byte, alpha on top).
inline COLORREF PackedToColorRef(uint32_t packed) {
    return RGB((packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF);
}
