// Drawing helpers over the platform's device contexts that the title designer's fonts use.
//
// Character codes: the title designer keeps 16-bit character codes. The platform's narrow calls
// take codes of the ANSI code page, so a code is narrowed here, and only here: a code that the
// current ANSI code page holds as one byte goes to the narrow call as that byte; any other code
// goes to the wide call as it is, so that the font is asked for the character itself instead of
// the code page's '?'.
#pragma once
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
// SetGraphicsMode.
int TarsoSetGraphicsMode(HDC dc, int mode);
