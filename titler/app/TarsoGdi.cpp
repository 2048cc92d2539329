#include "app/TarsoGdi.h"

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
    if (n != 1 || defaulted)
        return false;
    WCHAR back = 0;
    if (MultiByteToWideChar(CP_ACP, 0, bytes, 1, &back, 1) != 1 || back != wide)
        return false;
    *narrow = static_cast<unsigned char>(bytes[0]);
    return true;
}

BOOL TarsoGetCharWidth(HDC dc, UINT first, UINT last, int32_t* widths) {
    if (!widths || last < first)
        return FALSE;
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
    GLYPHMETRICS local{};
    if (!metrics)
        metrics = &local;
    unsigned char narrow = 0;
    if (TarsoNarrowGlyphCode(code, &narrow))
        return GetGlyphOutlineA(dc, narrow, format, metrics, size, buffer, matrix);
    return GetGlyphOutlineW(dc, code, format, metrics, size, buffer, matrix);
}

int TarsoSetGraphicsMode(HDC dc, int mode) { return SetGraphicsMode(dc, mode); }
