/*
 * Wraps the GDI calls for characters, blits, world transforms and point lists, and holds one set
 * of pens and brushes for the whole program. Character codes first pass a test that chooses
 * between the ANSI and the wide call. The shared pens and brushes are made together on first
 * request, the two pattern brushes one by one. The set owns its handles: callers must not delete
 * them, and must not use them after DeleteSharedGdiObjects, though a later request makes new ones.
 */
#include "app/TarsoGdi.h"

#include <array>

// Succeeds only for a character that is exactly one byte in the program's code page, and writes
// *narrow only then. In code page 1252 the euro sign 0x20AC becomes 0x80, while 0x4E00 has no byte
// and fails.
bool TarsoNarrowGlyphCode(unsigned code, unsigned char* narrow) {
    if (code < 0x80) {
        *narrow = static_cast<unsigned char>(code);
        return true;
    }
    if (code > 0xFFFF)
        return false;
    const WCHAR wide = static_cast<WCHAR>(code);
    char bytes[4] = {};
    BOOL defaulted = FALSE;
    const int n =
        WideCharToMultiByte(CP_ACP, 0, &wide, 1, bytes, sizeof bytes, nullptr, &defaulted);
    // More than one byte means a double-byte character; defaulted means that a replacement was put
    // in.
    if (n != 1 || defaulted)
        return false;
    // Windows may choose a similar letter without reporting it: in code page 1252, 0x0100 becomes
    // a plain A. Converting back gives 0x41, not 0x0100, and shows the difference.
    WCHAR back = 0;
    if (MultiByteToWideChar(CP_ACP, 0, bytes, 1, &back, 1) != 1 || back != wide)
        return false;
    *narrow = static_cast<unsigned char>(bytes[0]);
    return true;
}

BOOL TarsoGetCharWidth(HDC dc, UINT first, UINT last, int32_t* widths) {
    if (!widths || last < first)
        return FALSE;
    // Codes are measured one at a time, as neighbours may need different calls. The caller's array
    // needs last - first + 1 entries; on failure those before the failing code are already filled.
    for (UINT code = first; code <= last; ++code) {
        INT width = 0;
        unsigned char narrow = 0;
        const BOOL ok = TarsoNarrowGlyphCode(code, &narrow)
                            ? GetCharWidthA(dc, narrow, narrow, &width)
                            : GetCharWidthW(dc, code, code, &width);
        if (!ok)
            return FALSE;
        widths[code - first] = width;
    }
    return TRUE;
}

DWORD TarsoGetGlyphOutline(HDC dc, UINT code, UINT format, GLYPHMETRICS* metrics, DWORD size,
                           void* buffer, const MAT2* matrix) {
    // GDI needs a metrics structure even when the caller does not want the metrics.
    GLYPHMETRICS local{};
    if (!metrics)
        metrics = &local;
    unsigned char narrow = 0;
    if (TarsoNarrowGlyphCode(code, &narrow))
        return GetGlyphOutlineA(dc, narrow, format, metrics, size, buffer, matrix);
    return GetGlyphOutlineW(dc, code, format, metrics, size, buffer, matrix);
}


// While this is 1, the two functions below leave the DC alone and return 0, which is also GDI's
// failure value. With any other value SetGraphicsMode must select GM_ADVANCED before
// SetWorldTransform can work.
int g_tarsoNoWorldTransform = 1;
int g_tarsoGdiBatchLimit = 1000;

int TarsoSetGraphicsMode(HDC dc, int mode) { return g_tarsoNoWorldTransform == 1 ? 0 : SetGraphicsMode(dc, mode); }

int TarsoSetWorldTransform(HDC dc, const XFORM* matrix) {
    return g_tarsoNoWorldTransform == 1 ? 0 : SetWorldTransform(dc, matrix);
}

BOOL TarsoBitBlt(HDC dest, HDC source, const RECT& rect, const POINT* sourcePoint, DWORD rop) {
    const POINT from = sourcePoint ? *sourcePoint : POINT{0, 0};
    // The right and bottom edges are excluded: left 10 and right 30 give a width of 20.
    return BitBlt(dest, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, from.x, from.y,
                  rop);
}

BOOL TarsoPatBlt(HDC dc, const RECT& rect, DWORD rop) {
    return PatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, rop);
}

BOOL TarsoMaskBlt(HDC dest, HDC source, const RECT& rect, POINT sourcePoint, HBITMAP mask, POINT maskPoint,
                  DWORD foreground, DWORD background) {
    // The foreground operation applies where the mask bit is 1, the background operation where it
    // is 0.
    return MaskBlt(dest, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, sourcePoint.x,
                   sourcePoint.y, mask, maskPoint.x, maskPoint.y, MAKEROP4(foreground, background));
}

BOOL TarsoTextOutChar(HDC dc, WCHAR character) { return TextOutW(dc, 0, 0, &character, 1); }

void TarsoGdiBatchOn() { GdiSetBatchLimit(static_cast<DWORD>(g_tarsoGdiBatchLimit)); }

void TarsoGdiBatchOff() {
    // Flushing first carries out the calls still waiting. A limit of 0 then restores the system's
    // default limit; it does not turn batching off.
    GdiFlush();
    GdiSetBatchLimit(0);
}

// The types are the PT_ values of GDI: 6 moves, 2 draws a line, 4 a curve; 3 and 5 are drawn just
// as 2 and 4. Drawing stops at the first failing call, and what was drawn before stays.
BOOL TarsoPolyDraw(HDC dc, const POINT* points, const BYTE* types, int count) {
    BOOL result = TRUE;
    for (int i = 0; i < count; i++) {
        switch (types[i]) {
        case 6:
            result = MoveToEx(dc, points[i].x, points[i].y, nullptr);
            break;
        case 4:
        case 5:
            // A curve takes three points, two controls and the end, and starts at the current
            // position. At i = 4 it needs a count of at least 7.
            if (i + 2 >= count)
                return FALSE;
            result = PolyBezierTo(dc, points + i, 3);
            // Together with the loop's own step this passes all three points of the curve.
            i += 2;
            break;
        case 2:
        case 3:
            result = LineTo(dc, points[i].x, points[i].y);
            break;
        default:
            continue;
        }
        if (!result)
            break;
    }
    return result;
}

namespace {

HPEN MakePen(TARSO_PEN which) {
    switch (which) {
    case TP_WHITE_DOTTED:
        return CreatePen(PS_DOT, 1, RGB(255, 255, 255));
    case TP_RED:
        return CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    case TP_RED_DOTTED:
        return CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    case TP_BLACK_DASHED:
        return CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    case TP_YELLOW:
        return CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    case TP_WHITE_DASH: {
        FPEN pen(0xFFFFFFFF, 1, PS_SOLID, 1, 3);
        // Detach takes the handle out of the local object, whose destructor would otherwise delete
        // the pen being returned.
        return static_cast<HPEN>(pen.Detach());
    }
    case TP_INACTIVE_CAPTION:
        return CreatePen(PS_SOLID, 1, GetSysColor(COLOR_INACTIVECAPTION));
    default:
        return nullptr;
    }
}

HBRUSH MakeBrush(TARSO_BRUSH which) {
    static const COLORREF kPure[] = {RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 255, 0),
                                     RGB(255, 0, 255), RGB(0, 0, 255), RGB(0, 255, 255)};
    static const int kSystem[] = {COLOR_APPWORKSPACE, COLOR_HIGHLIGHT, COLOR_WINDOW,  COLOR_WINDOWFRAME,
                                  COLOR_BTNFACE,      COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    // The tables follow the order of the enum: the pure colours come before TB_APPWORKSPACE, the
    // system colours from there to TB_COUNT. A new enum value needs its entry at the same place.
    if (which < TB_APPWORKSPACE)
        return CreateSolidBrush(kPure[which]);
    if (which < TB_COUNT)
        return CreateSolidBrush(GetSysColor(kSystem[which - TB_APPWORKSPACE]));
    return nullptr;
}

// A pattern brush of a one-bit bitmap of the rows given (each row one byte, 16-bit aligned).
HBRUSH MonoPatternBrush(int width, int height, const BYTE* rows) {
    // There is room for 8 rows of one word each. The row's byte is the word's first byte in
    // memory, which holds the leftmost 8 pixels, so the width may be at most 8.
    WORD bits[8] = {};
    for (int i = 0; i < height; i++)
        bits[i] = rows[i];
    HBITMAP bitmap = CreateBitmap(width, height, 1, 1, bits);
    HBRUSH brush = CreatePatternBrush(bitmap);
    // The brush does not own the bitmap, so deleting the brush later would not free it.
    DeleteObject(bitmap);
    return brush;
}

}  // namespace

namespace {

// The pens and brushes every window shares; the system colours are the ones in force when they
// are made.
struct SHARED_GDI {
    std::array<HPEN, TP_COUNT> pens{};
    std::array<HBRUSH, TB_COUNT> brushes{};
    HBRUSH checker = nullptr;
    HBRUSH bkColor = nullptr;
    // Covers the two arrays only; checker and bkColor are tested by their own handles.
    bool made = false;
};

SHARED_GDI& SharedGdi() {
    static SHARED_GDI shared;
    return shared;
}

}  // namespace

void CreateSharedGdiObjects() {
    SHARED_GDI& shared = SharedGdi();
    // A pen or brush that could not be made stays null and is not tried again until the set has
    // been deleted.
    if (shared.made)
        return;
    for (int i = 0; i < TP_COUNT; i++)
        shared.pens[i] = MakePen(static_cast<TARSO_PEN>(i));
    for (int i = 0; i < TB_COUNT; i++)
        shared.brushes[i] = MakeBrush(static_cast<TARSO_BRUSH>(i));
    shared.made = true;
}

// No shared object may still be selected into a DC, as GDI does not delete it then. Clearing the
// handles and the mark makes a second call harmless and lets the set be made anew, with the
// current system colours.
void DeleteSharedGdiObjects() {
    SHARED_GDI& shared = SharedGdi();
    for (HPEN& pen : shared.pens)
        if (pen) {
            DeleteObject(pen);
            pen = nullptr;
        }
    for (HBRUSH& brush : shared.brushes)
        if (brush) {
            DeleteObject(brush);
            brush = nullptr;
        }
    for (HBRUSH* brush : {&shared.checker, &shared.bkColor})
        if (*brush) {
            DeleteObject(*brush);
            *brush = nullptr;
        }
    shared.made = false;
}

HPEN TarsoPen(TARSO_PEN which) {
    // Before start-up (and in programs without it) they are made on first use.
    CreateSharedGdiObjects();
    // A value outside the enum gives null instead of reading past the array.
    return which >= 0 && which < TP_COUNT ? SharedGdi().pens[which] : nullptr;
}

HBRUSH TarsoBrush(TARSO_BRUSH which) {
    CreateSharedGdiObjects();
    return which >= 0 && which < TB_COUNT ? SharedGdi().brushes[which] : nullptr;
}

HPEN GetWhitePen() { return static_cast<HPEN>(GetStockObject(WHITE_PEN)); }
HBRUSH GetNullBrush() { return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); }
HBRUSH GetWhiteBrush() { return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }
HBRUSH GetBlackBrush() { return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)); }

HBRUSH GetCheckerBrush() {
    // 0x55 is 01010101 and 0xAA is 10101010, so each row is shifted one pixel against the last.
    // The colours come from the DC: 0 bits take its text colour, 1 bits its background colour.
    static const BYTE kRows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBRUSH& brush = SharedGdi().checker;
    if (!brush)
        brush = MonoPatternBrush(8, 8, kRows);
    return brush;
}

HBRUSH GetBkColorBrush() {
    // The top bit is the single pixel. As a 1 bit it takes the DC's background colour, so one
    // brush serves whatever colour is set.
    static const BYTE kRow[1] = {0x80};
    HBRUSH& brush = SharedGdi().bkColor;
    if (!brush)
        brush = MonoPatternBrush(1, 1, kRow);
    return brush;
}

BOOL FBITMAP::CreateFromDib(const BITMAPINFO* bitmap, HDC dc) {
    if (!bitmap)
        return FALSE;
    const BITMAPINFOHEADER& header = bitmap->bmiHeader;
    // A count of 0 means a full table: 256 entries for 8 bits, none for 24. The pixels follow it,
    // so a 40-byte header with 16 colours puts them at 40 + 16 * 4 = 104.
    int colours = header.biClrUsed ? static_cast<int>(header.biClrUsed)
                                   : (header.biBitCount <= 8 ? 1 << header.biBitCount : 0);
    // Three colour masks of four bytes each stand in place of the table, the same size as three
    // RGBQUADs.
    if (header.biCompression == BI_BITFIELDS)
        colours = 3;
    const BYTE* bits = reinterpret_cast<const BYTE*>(bitmap) + header.biSize + colours * sizeof(RGBQUAD);
    return Attach(CreateDIBitmap(dc, &header, CBM_INIT, bits, bitmap, DIB_RGB_COLORS));
}

FBRUSH::FBRUSH(uint32_t packed) { CreateSolidBrush(PackedToColorRef(packed)); }

// The caller owns the object and must delete it. It is returned even if GDI made no brush, so its
// handle may be null.
FBRUSH* FBRUSH::OfStyle(UINT style) {
    FBRUSH* brush = new FBRUSH;
    LOGBRUSH log{style, 0, 0};
    brush->CreateBrushIndirect(&log);
    return brush;
}

FPEN::FPEN(uint32_t packed, int width, int style, int dash, int gap) {
    const COLORREF colour = PackedToColorRef(packed);
    // With both lengths given, width and style are ignored: a cosmetic pen must be 1 wide, and the
    // pattern replaces the style. If either is 0, an ordinary pen is made.
    if (dash && gap) {
        LOGBRUSH log{BS_SOLID, colour, 0};
        const DWORD pattern[2] = {static_cast<DWORD>(dash), static_cast<DWORD>(gap)};
        Attach(ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &log, 2, pattern));
    } else {
        CreatePen(style, width, colour);
    }
}
