/*
 * Turns typed Latin keys into Hebrew letters and characters into the glyph codes of a Hebrew face.
 * The two ways are separate: TranslateChar reads a key table built at compile time, while
 * UnicodeToGlyphCode takes the range rules of LookUpGlyph and shifts their result.
 */
#include "scene/HEBREW_MAPPER.h"

#include <array>

#include "app/TARSO_APP.h"

namespace {

using KeyTable = std::array<uint16_t, 256>;

constexpr KeyTable MakeKeyTable() {
    KeyTable t{};
    for (uint16_t& entry : t)
        entry = SCRIPT_KEY_UNCHANGED;
    t['%'] = 0x0024;
    t['\''] = 0x002C;
    t[','] = 0x05EA;
    t['.'] = 0x05E5;
    t['/'] = 0x002C;
    t[';'] = 0x05E3;
    // Both cases of a letter key type the same Hebrew letter; q and w type nothing of their own.
    const struct {
        char key;
        uint16_t letter;
    } letters[] = {{'a', 0x05E9}, {'b', 0x05E0}, {'c', 0x05D1}, {'d', 0x05D2}, {'e', 0x05E7},
                   {'f', 0x05DB}, {'g', 0x05E2}, {'h', 0x05D9}, {'i', 0x05DF}, {'j', 0x05D7},
                   {'k', 0x05DC}, {'l', 0x05DA}, {'m', 0x05E6}, {'n', 0x05DE}, {'o', 0x05DD},
                   {'p', 0x05E4}, {'r', 0x05E8}, {'s', 0x05D3}, {'t', 0x05D0}, {'u', 0x05D5},
                   {'v', 0x05D4}, {'x', 0x05E1}, {'y', 0x05D8}, {'z', 0x05D6}};
    // The cast keeps the index unsigned; 't' and 'T' both get 0x05D0.
    for (const auto& l : letters) {
        t[static_cast<unsigned char>(l.key)] = l.letter;
        t[static_cast<unsigned char>(l.key - 'a' + 'A')] = l.letter;
    }
    return t;
}

constexpr KeyTable kKeys = MakeKeyTable();

}  // namespace

unsigned int HEBREW_MAPPER::TranslateChar(unsigned int code) const {
    // The range test comes first because the table ends at 255.
    if (code > 255 || kKeys[code] == SCRIPT_KEY_UNCHANGED)
        return code;
    return kKeys[code];
}

unsigned int HEBREW_MAPPER::LookUpGlyph(unsigned int code) {
    // The gaps are deliberate in effect: the colon, the backquote and the Latin letters fall
    // through to SCRIPT_NO_GLYPH.
    if ((code >= 0x20 && code <= 0x39) || (code >= 0x3B && code <= 0x40) ||
        (code >= 0x5B && code <= 0x5F) || (code >= 0x7B && code <= 0x7E))
        return code;
    if (code == 0x00D7)
        return 0x00AA;
    if (code == 0x00F7)
        return 0x00BA;
    // The 27 letters map in order, from 0x05D0 at 0xE0 to 0x05EA at 0xFA.
    if (code >= 0x05D0 && code <= 0x05EA)
        return code - 0x05D0 + 0x00E0;
    return SCRIPT_NO_GLYPH;
}

unsigned int HEBREW_MAPPER::UnicodeToGlyphCode(unsigned int code) const {
    const unsigned int g = LookUpGlyph(code);
    // A code without an entry has no glyph; the offset belongs to the codes of the table only.
    if (g == SCRIPT_NO_GLYPH || TARSO_APP::IsNT351())
        return g;
    // The mask comes before the addition, so results can pass 255: alef goes from 0xE0 to 0x100.
    return (g & 0xFF) + 32;
}

// Both pointers are written without a test, so they must be valid.
BOOL HEBREW_MAPPER::GetScriptSampleChars(unsigned int* first, unsigned int* second) const {
    *first = 0x05D0;
    *second = 0x05D1;
    return TRUE;
}
