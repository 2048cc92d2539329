// GLYPH_EXCEPTION: the exception that ends the rendering of one glyph; a TARSO_EXCEPTION with a
// text and code 0. Thrown as a pointer, freed with Delete().
#pragma once
#include "app/TARSO_EXCEPTION.h"

class GLYPH_EXCEPTION : public TARSO_EXCEPTION {
    DECLARE_DYNAMIC(GLYPH_EXCEPTION)
public:
    explicit GLYPH_EXCEPTION(LPCTSTR text) : TARSO_EXCEPTION(text, 0) {}
};
