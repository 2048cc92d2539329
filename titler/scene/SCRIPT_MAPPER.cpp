/*
 * Holds the default script mapper and the four shared mapper objects, with the lookups that choose
 * one by character set or keyboard layout. The default passes characters through, apart from
 * turning single-byte codes into wide characters. Callers get pointers to static objects and must
 * not delete them.
 */
#include "scene/SCRIPT_MAPPER.h"

#include <cstring>

#include "lang/KUtil.h"
#include "scene/ARABIC_LAYOUT_MAPPER.h"
#include "scene/HEBREW_MAPPER.h"

SCRIPT_MAPPER::~SCRIPT_MAPPER() = default;

void SCRIPT_MAPPER::GetSampleChars(unsigned int* first, unsigned int* second, int charset) const {
    // Both pointers are written in every case, so neither may be null.
    switch (charset) {
    case 128: *first = 0x3042; *second = 0x3041; break;
    case 134: *first = 0x5B57; *second = 0x4F53; break;
    case 178: *first = 0x0627; *second = 0x0628; break;
    default: *first = 'A'; *second = 'a'; break;
    }
}

BOOL SCRIPT_MAPPER::PreTranslateChar(CWnd*, unsigned int, unsigned int, unsigned int) const {
    return FALSE;
}

unsigned int SCRIPT_MAPPER::TranslateChar(unsigned int code) const {
    if (code >= 256)
        return code;
    // 0xFFFF marks a byte without a character, and the typed code is then kept; a code such as
    // 0x3042 has already returned above.
    const unsigned int wide = char_to_wide(static_cast<unsigned char>(code));
    return wide == 0xFFFF ? code : wide;
}

unsigned int SCRIPT_MAPPER::UnicodeToGlyphCode(unsigned int code) const { return code; }

// The outputs are left untouched, so callers must test the answer before reading them.
BOOL SCRIPT_MAPPER::GetScriptSampleChars(unsigned int*, unsigned int*) const { return FALSE; }

namespace {
// Made at start-up and gone at exit, like every static object.
SCRIPT_MAPPER g_default;
HEBREW_MAPPER g_hebrew;
ARABIC_MAPPER g_arabic;
ARABIC_LAYOUT_MAPPER g_arabicLayout;
}  // namespace

SCRIPT_MAPPER* GetDefaultMapper() { return &g_default; }
SCRIPT_MAPPER* GetHebrewMapper() { return &g_hebrew; }
SCRIPT_MAPPER* GetArabicMapper() { return &g_arabic; }
SCRIPT_MAPPER* GetArabicLayoutMapper() { return &g_arabicLayout; }

SCRIPT_MAPPER* GetMapperForCharset(int charset) {
    switch (charset) {
    case 177: return &g_hebrew;
    case 178: return &g_arabic;
    case 179:
    case 180: return &g_arabicLayout;
    default: return &g_default;
    }
}

SCRIPT_MAPPER* GetMapperForLayout(const char* layoutName) {
    // The match is exact and case-sensitive; a null name falls through to the default mapper.
    if (layoutName && strcmp(layoutName, "0000040D") == 0)
        return &g_hebrew;
    if (layoutName && strcmp(layoutName, "00000C01") == 0)
        return &g_arabicLayout;
    return &g_default;
}
