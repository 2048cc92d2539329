// HEBREW_MAPPER: Hebrew letters from the keys of a Latin keyboard, and the glyph codes of Hebrew
// faces, which keep their letters at the positions of the Hebrew code page.
#pragma once
#include "scene/SCRIPT_MAPPER.h"

class HEBREW_MAPPER : public SCRIPT_MAPPER {
public:
    // Codes up to 255 through the Hebrew key table.
    unsigned int TranslateChar(unsigned int code) const override;
    // The code's entry in the Hebrew glyph table; on Windows NT 3.50 the entry itself, elsewhere
    // its low byte + 32. A code the table does not hold has no glyph (SCRIPT_NO_GLYPH) everywhere.
    unsigned int UnicodeToGlyphCode(unsigned int code) const override;
    BOOL GetScriptSampleChars(unsigned int* first, unsigned int* second) const override;

    // The table's entry for a code, SCRIPT_NO_GLYPH when absent.
    static unsigned int LookUpGlyph(unsigned int code);
};
