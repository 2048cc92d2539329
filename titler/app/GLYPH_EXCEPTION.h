// GLYPH_EXCEPTION: the failure of rendering one glyph: a language-level exception (code 0) that the
// render state catches, ending the glyph instead of the command.
#pragma once
#include "app/TARSO_EXCEPTION.h"

class GLYPH_EXCEPTION : public TARSO_EXCEPTION {
    DECLARE_DYNAMIC(GLYPH_EXCEPTION)
public:
    explicit GLYPH_EXCEPTION(LPCTSTR text) : TARSO_EXCEPTION(text, 0) {}
};

// Throws the text of a string id of the language library as a glyph exception.
[[noreturn]] void ThrowGlyphError(UINT id);
// Throws the text as a glyph exception.
[[noreturn]] void ThrowGlyphException(const char* text);
