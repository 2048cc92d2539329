/*
 * Throws glyph failures as heap-allocated exceptions, worded by string id or by the caller.
 */
#include "app/GLYPH_EXCEPTION.h"

#include "lang/KStrings.h"

IMPLEMENT_DYNAMIC(GLYPH_EXCEPTION, TARSO_EXCEPTION)

void ThrowGlyphError(UINT id) {
    CString text;
    load_string(text, id);
    throw new GLYPH_EXCEPTION(text);
}

// Null text becomes an empty message.
void ThrowGlyphException(const char* text) { throw new GLYPH_EXCEPTION(text ? text : ""); }
