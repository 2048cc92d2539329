/*
 * Sorts letter codes into classes by narrowing them to the ANSI code page and asking Windows for
 * the type bits of the result. GetCharType does that work for the case, kana, word and combining
 * tests, while the layout controls are recognised by number alone. Word and name queries test for
 * those controls before they ask for a type.
 */
#include "scene/CharacterClasses.h"

#include <windows.h>

#include "app/TarsoGdi.h"
#include "lang/KUtil.h"
#include "scene/GlyphCodes.h"

namespace {

constexpr LCID kKoreanLocale = 1042;

struct ControlName {
    unsigned code;
    const char* name;
};
// In the order the command language lists them; 9 and 12 share their name.
constexpr ControlName kControlNames[] = {
    {10, "newline"}, {9, "tab"},     {11, "left"}, {1, "center"}, {2, "right"},
    {3, "decimal"},  {5, "centerrow"}, {6, "spacer"}, {7, "nl"},  {8, "snd"},
    {12, "tab"},     {14, "lf"},     {16, "ctr"},  {15, "rt"}};

bool KoreanUser() { return GetUserDefaultLCID() == kKoreanLocale; }

// The byte the ANSI code page holds for the code; '?' when it holds none.
char AnsiByte(unsigned code) {
    unsigned char narrow = 0;
    if (!TarsoNarrowGlyphCode(code & 0xFFFF, &narrow))
        narrow = '?';
    return static_cast<char>(narrow);
}

}  // namespace

// Tries one byte first, then a double-byte pair; if neither holds the character, the '?' from
// AnsiByte stays in place and is classified. A failed type query gives 0, which callers read as
// "no type".
unsigned GetCharType(unsigned code, unsigned infoType) {
    char bytes[2] = {AnsiByte(code), 0};
    int length = 1;
    unsigned char narrow = 0;
    if (!TarsoNarrowGlyphCode(code & 0xFFFF, &narrow)) {
        // A double-byte page holds the character as a pair.
        const WCHAR wide = static_cast<WCHAR>(code);
        char pair[2] = {};
        BOOL defaulted = FALSE;
        // Only a full pair without a substituted default character counts. On code page 932,
        // U+3042 becomes the bytes 0x82 0xA0.
        if (WideCharToMultiByte(CP_ACP, 0, &wide, 1, pair, 2, nullptr, &defaulted) == 2 &&
            !defaulted) {
            bytes[0] = pair[0];
            bytes[1] = pair[1];
            length = 2;
        }
    }
    WORD types[2] = {};
    if (!GetStringTypeA(LOCALE_USER_DEFAULT, infoType, bytes, length, types))
        return 0;
    return types[0];
}

bool IsWordCharacter(unsigned code) {
    if (IsControlCode(code))
        return false;
    // A type of 0 has no control bit either, so it is decided separately before the bit test.
    const unsigned type = GetCharType(code, CT_CTYPE1);
    if (type == 0)
        return KoreanUser();
    return (type & C1_CNTRL) == 0;
}

bool IsKanaOrIdeograph(unsigned code) {
    // Every code page keeps the ASCII range, which holds no kana or ideograph.
    if ((code & 0xFFFF) < 0x80)
        return false;
    return (GetCharType(code, CT_CTYPE3) & (C3_KATAKANA | C3_HIRAGANA | C3_IDEOGRAPH)) != 0;
}

bool IsLowerCaseChar(unsigned code) { return (GetCharType(code, CT_CTYPE1) & C1_LOWER) != 0; }

bool IsUpperCaseChar(unsigned code) { return (GetCharType(code, CT_CTYPE1) & C1_UPPER) != 0; }

bool IsCombiningCharacter(unsigned code) {
    if (SpacingAccentMark(code) != 0)
        return true;
    const unsigned type = GetCharType(code, CT_CTYPE3);
    return (type & C3_NONSPACING) != 0 && (type & C3_ALPHA) == 0;
}

bool IsControlCode(unsigned code) { return code >= 1 && code <= 16 && code != 4 && code != 13; }

bool IsTabLikeCode(unsigned code) {
    switch (code) {
    case 1: case 2: case 3: case 5: case 9: case 11:
        return true;
    default:
        return false;
    }
}

bool CodesMatch(unsigned a, unsigned b, bool exact) {
    if (exact)
        return a == b;
    return char_to_upper(a) == char_to_upper(b);
}

const char* GetControlName(unsigned code) {
    for (const ControlName& row : kControlNames)
        if (row.code == code)
            return row.name;
    return "";
}

CString GetLetterDisplayName(unsigned code) {
    if (IsControlCode(code))
        return GetControlName(code);
    // Printed by the last format below, a space would be an unseen character before "(32)".
    if (code == 32)
        return "space";
    const unsigned type = GetCharType(code, CT_CTYPE1);
    CString name;
    // Code 4 is no layout control but has the control bit, so it shows as a padded number; 65
    // shows as "A (65)".
    if ((type & C1_CNTRL) != 0 || (type == 0 && !KoreanUser()))
        name.Format("%3d", static_cast<int>(code));
    else
        name.Format("%c (%d)", AnsiByte(code), static_cast<int>(code));
    return name;
}
