// Character classes of letter codes: what a word is made of, which codes are the layout controls,
// letter case, marks drawn over the letter before them, and the names that the letter dialogs and
// the command language show for codes. A 16-bit code is classified as the ANSI code page holds it:
// a character the page lacks is classified as the page's '?'.
#pragma once
#include <afx.h>

// The type bits of one kind (CT_CTYPE1, CT_CTYPE2 or CT_CTYPE3) for the user's default locale.
unsigned GetCharType(unsigned code, unsigned infoType);

// False for the layout controls; otherwise whether the code has a type without the control bit
// (a code without any type counts under a Korean user locale).
bool IsWordCharacter(unsigned code);
bool IsKanaOrIdeograph(unsigned code);
bool IsLowerCaseChar(unsigned code);
bool IsUpperCaseChar(unsigned code);
// A spacing accent that stands for a combining mark, or a non-spacing mark that is not a letter.
bool IsCombiningCharacter(unsigned code);
// The layout controls: 1 to 16 but 4 and 13.
bool IsControlCode(unsigned code);
// The controls that move to a tab or alignment position: 1, 2, 3, 5, 9 and 11.
bool IsTabLikeCode(unsigned code);
// Equal codes, or with exact clear, equal after upper-casing.
bool CodesMatch(unsigned a, unsigned b, bool exact);

// The command-language name of a layout control; empty for any other code.
const char* GetControlName(unsigned code);
// The name a letter shows: a control's name, "space", the number of a code without a printable
// character, else the character and its number.
CString GetLetterDisplayName(unsigned code);
