// Glyph codes: what a letter draws for the character it holds. A character is composed with a
// following combining mark or spacing accent, lam and alef become one ligature letter, an Arabic
// letter takes the isolated, final, initial or medial form its neighbours ask for, and a small
// capital font draws lower-case letters as capitals. Also the letter's reading direction and its
// measured advance.
//
// The operations here run over a sequence of LETTER_CELLs (the letters of a field in order):
// each cell holds what the choice reads and writes of one letter, and its font answers through
// GLYPH_FONT. Indexes of cells stand for letters; -1 is no letter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/D4MATRIX.h"

class FONT;
struct XFORM_DATA;

// Letter flag bits.
enum : uint32_t {
    LETTER_CELL_SEPARATOR = 0x01,
    LETTER_CELL_TAB_LIKE = 0x02,
    LETTER_CELL_NEWLINE = 0x04,
    LETTER_CELL_SPACER = 0x08,
    LETTER_CELL_CONTROL = 0x10,
    LETTER_CELL_WRAPPED_TAB = 0x20,
    LETTER_CELL_WRAP_BREAK = 0x40,
    LETTER_CELL_OVERLAY_MARK = 0x80,
    LETTER_CELL_RUN_END = 0x64,  // any of newline, wrapped tab and wrap break ends a row
    LETTER_CELL_ON_CURVE = 0x10000,
    LETTER_CELL_RESELECT = 0x20000,
};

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

// What choosing and measuring glyph codes asks of a letter's font.
class GLYPH_FONT {
public:
    virtual ~GLYPH_FONT() = default;
    virtual bool HasCharacter(unsigned code) = 0;
    // The face's glyph code of a character; NO_GLYPH_CODE when the face has none.
    virtual unsigned MapToGlyph(unsigned code) = 0;
    virtual bool SmallCaps() = 0;
    // The orientation option (1 left_to_right, 2 right_to_left, 3 and 4 top to bottom).
    virtual int Orientation() = 0;
    // The spacing option (0 proportional, 1 monospace, 2 digits).
    virtual int Spacing() = 0;
    // Kerning and leading in per cent of the em.
    virtual double Kerning() = 0;
    virtual double Leading() = 0;
    // Face measures in em units.
    virtual double CharWidth(unsigned glyphCode, int smallCap) = 0;
    virtual double PairKerning(unsigned first, unsigned second) = 0;
    virtual double FigureWidth() = 0;
    virtual double LineHeight() = 0;
    // The letter transform of the font's size, width, rotation and skew.
    virtual const XFORM_DATA& Transform() = 0;
};

// A GLYPH_FONT over a FONT and its face.
class FONT_GLYPHS : public GLYPH_FONT {
public:
    explicit FONT_GLYPHS(FONT* font) : m_font(font) {}
    bool HasCharacter(unsigned code) override;
    unsigned MapToGlyph(unsigned code) override;
    bool SmallCaps() override;
    int Orientation() override;
    int Spacing() override;
    double Kerning() override;
    double Leading() override;
    double CharWidth(unsigned glyphCode, int smallCap) override;
    double PairKerning(unsigned first, unsigned second) override;
    double FigureWidth() override;
    double LineHeight() override;
    const XFORM_DATA& Transform() override;

private:
    FONT* m_font;
};

// What glyph-code choice, line runs and walks keep of one letter.
struct LETTER_CELL {
    unsigned code = 0;
    unsigned glyph_code = 0;
    uint32_t flags = 0;
    GLYPH_FONT* font = nullptr;  // null: the letter has no font
    uint8_t line_flags = 0;      // the look's line-detail flags
    int draw_mode = 0;
    double tx = 0;               // manual offsets across and along the row
    double ty = 0;
    double glyph_advance = 0;
    double advance = 0;
    double center_offset = 0;
    bool bounds_stale = false;   // the glyph changed: the node's bounds are to be recomputed
    int direction = 1;
    int layout_mode = 1;
    D4MATRIX glyph_matrix;
    double dx = 0;               // the advance vector
    double dy = 0;
};
using LETTER_CELLS = std::vector<LETTER_CELL>;

// Nearest letters before and after that are not drawn as overlay marks; -1 for none.
int PrevJoiningCell(const LETTER_CELLS& cells, int index);
int NextJoiningCell(const LETTER_CELLS& cells, int index);

// Composition of a letter with the next one: the letter takes the precomposed character or the
// lam-alef ligature and the next letter leaves the sequence; a mark that does not compose stays a
// letter drawn over the one before it. Answers whether the glyph code or an overlay bit changed.
int ComposeWithNext(LETTER_CELLS& cells, int index);

// The form the neighbours ask for (letters drawn as overlay marks are skipped): 1 isolated,
// 2 final, 3 initial, 4 medial.
int ArabicForm(const LETTER_CELLS& cells, int index);
// The form after falling back to those the face has: medial to final, final and initial to
// isolated.
int AvailableArabicForm(const LETTER_CELLS& cells, int index, int form);
// The form to draw; the letter's own code when no form applies. A letter whose next letter does
// not join backwards does not join forwards either.
unsigned ArabicContextualCode(const LETTER_CELLS& cells, int index);

// The glyph code from the code: composition, the Arabic form and small capitals, without
// measuring. Answers whether anything changed.
int SelectGlyphCodeOnly(LETTER_CELLS& cells, int index);

// 1 left to right or 2 right to left. fieldDirection is the field's direction, 0 outside a field.
int GetDirection(const LETTER_CELLS& cells, int index, int fieldDirection);

// glyph_advance, advance and center_offset, after choosing the next letter's glyph code; answers
// whether any of them changed.
int MeasureAdvance(LETTER_CELLS& cells, int index);

// Where a letter stands when its glyph matrix is built.
struct LETTER_PLACE {
    bool in_field = false;
    bool vertical = false;    // the field sets its rows top to bottom
    int field_direction = 1;  // 1 left to right, 2 right to left
};

// glyph_matrix (the font's transform with the letter's centring and manual offsets), direction,
// layout_mode and, unless the letter is a spacer, the advance vector.
void BuildGlyphMatrix(LETTER_CELLS& cells, int index, const LETTER_PLACE& place);

// The glyph code and the measures of one letter (the choice above, then MeasureAdvance); clears
// the reselect bit. Answers whether anything changed.
int SelectGlyphCode(LETTER_CELLS& cells, int index);
