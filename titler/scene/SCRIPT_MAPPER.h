// SCRIPT_MAPPER: how a typeface's script turns typed keys into letters and letters into the face's
// glyph codes. The default mapper serves every character set but Hebrew and Arabic; the script
// mappers rewrite the keys of a Latin keyboard into their script's letters. Four instances live
// for the whole program; typefaces choose theirs by character set or keyboard layout.
#pragma once
#include <afx.h>

class CWnd;

class SCRIPT_MAPPER : public CObject {
public:
    ~SCRIPT_MAPPER() override;

    // The sample characters of a font preview by character set: 128 gives U+3042 U+3041, 134
    // U+5B57 U+4F53, 178 U+0627 U+0628, any other 'A' 'a'.
    virtual void GetSampleChars(unsigned int* first, unsigned int* second, int charset) const;
    // Offered every typed character before the view handles it; 1 when the mapper handled it.
    virtual BOOL PreTranslateChar(CWnd* view, unsigned int ch, unsigned int repeat,
                                  unsigned int flags) const;
    // A typed code to the character it types: codes below 256 from the ANSI code page (kept when
    // the page has none), larger ones as they are.
    virtual unsigned int TranslateChar(unsigned int code) const;
    // A character to the face's glyph code: the code itself.
    virtual unsigned int UnicodeToGlyphCode(unsigned int code) const;
    // The two letters that show the script; FALSE for the default mapper, which has none.
    virtual BOOL GetScriptSampleChars(unsigned int* first, unsigned int* second) const;
};

// Key tables: 256 entries indexed by the typed code; this entry leaves the code as it is.
#define SCRIPT_KEY_UNCHANGED 0xFFFF
// What the Hebrew glyph table answers for a code it does not hold.
#define SCRIPT_NO_GLYPH 0xFFFF

SCRIPT_MAPPER* GetDefaultMapper();
SCRIPT_MAPPER* GetHebrewMapper();
SCRIPT_MAPPER* GetArabicMapper();
SCRIPT_MAPPER* GetArabicLayoutMapper();
// 177 Hebrew, 178 Arabic, 179 and 180 the Arabic layout mapper, else the default mapper.
SCRIPT_MAPPER* GetMapperForCharset(int charset);
// "0000040D" Hebrew, "00000C01" the Arabic layout mapper, else the default mapper.
SCRIPT_MAPPER* GetMapperForLayout(const char* layoutName);
