// Glyph codes: what a letter draws for the character it holds. A character is composed with a
// following combining mark or spacing accent, lam and alef become one ligature letter, an Arabic
// letter takes the isolated, final, initial or medial form its neighbours ask for, and a small
// capital font draws lower-case letters as capitals. Also the letter's reading direction and its
// measured advance.
//
// Here are the tables and the code-level rules; the choice for one letter among its neighbours is
// LETTER::SelectGlyphCode.
#pragma once
#include <cstdint>

// The Arabic forms.
enum : int { ARABIC_ISOLATED = 1, ARABIC_FINAL = 2, ARABIC_INITIAL = 3, ARABIC_MEDIAL = 4 };

// No form, no glyph.
inline constexpr unsigned NO_GLYPH_CODE = 0xFFFF;

// One row of the Arabic form table: the letter and its four forms (NO_GLYPH_CODE for none).
struct ARABIC_FORM_ROW {
    uint16_t letter;
    uint16_t isolated;
    uint16_t final_form;
    uint16_t initial;
    uint16_t medial;
    // The code of a form (1 to 4); NO_GLYPH_CODE for any other.
    unsigned FormCode(int form) const;
};

// The table row of an Arabic letter; the end row (letter 0) when the code has none.
const ARABIC_FORM_ROW* FindArabicRow(unsigned code);
// The ligature letter of lam and an alef; 0 for any other pair.
unsigned FindLamAlef(unsigned first, unsigned second);
// The combining mark a spacing accent stands for; 0 for any other code.
unsigned SpacingAccentMark(unsigned code);
// The combining mark a code stands for (a spacing accent's mark, or a non-spacing mark that is
// neither a kashida nor a letter); 0 for any other code.
unsigned GetCombiningMark(unsigned code);
// 1 to 3, 5 to 12, 14 to 16 and the space.
bool IsSeparatorCode(unsigned code);
// The one precomposed character of a character followed by a combining mark; 0 when the pair
// does not fold into one character.
unsigned ComposeCharacters(unsigned base, unsigned mark);

class LETTER;

// The form the neighbours of a letter ask for (letters drawn as overlay marks are skipped):
// 1 isolated, 2 final, 3 initial, 4 medial.
int ArabicForm(const LETTER* letter);
// The form after falling back to those the face has: medial to final, final and initial to
// isolated.
int AvailableArabicForm(const LETTER* letter, int form);
// The form to draw; the letter's own code when no form applies. A letter whose next letter does
// not join backwards does not join forwards either.
unsigned ArabicContextualCode(const LETTER* letter);
