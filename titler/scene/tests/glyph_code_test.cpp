// Glyph codes of letters: composition with accents and marks, lam-alef, the Arabic contextual
// forms, small capitals, reading direction and the measured advance, with the ANSI code page set
// as a user of the script would have it.
#include <gtest/gtest.h>

#include <plat/CodePage.h>
#include <plat/System.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene/CharacterClasses.h"
#include "lang/KPTR.h"
#include "lang/KError.h"
#include "render/CANVAS.h"
#include "scene/FONT.h"
#include "scene/GlyphCodes.h"
#include "glyph_test_font.h"

namespace {

// The letters of a text with the flags that letters of those codes carry.
LETTER_CELLS Cells(const std::u16string& text, GLYPH_FONT* font) {
    LETTER_CELLS cells;
    for (char16_t c : text) {
        LETTER_CELL cell;
        cell.code = c;
        cell.font = font;
        if (IsSeparatorCode(c))
            cell.flags |= LETTER_CELL_SEPARATOR;
        if (IsControlCode(c))
            cell.flags |= LETTER_CELL_CONTROL;
        if (IsTabLikeCode(c))
            cell.flags |= LETTER_CELL_TAB_LIKE;
        if (c == 10)
            cell.flags |= LETTER_CELL_NEWLINE;
        cells.push_back(cell);
    }
    return cells;
}

// Chooses the glyph of every letter in order, as the row layout does.
std::vector<unsigned> Glyphs(LETTER_CELLS& cells) {
    for (int i = 0; i < static_cast<int>(cells.size()); ++i)
        SelectGlyphCode(cells, i);
    std::vector<unsigned> glyphs;
    for (const LETTER_CELL& cell : cells)
        glyphs.push_back(cell.glyph_code);
    return glyphs;
}

std::vector<unsigned> GlyphsOf(const std::u16string& text, GLYPH_FONT* font) {
    LETTER_CELLS cells = Cells(text, font);
    return Glyphs(cells);
}

class GlyphCodes : public ::testing::Test {
protected:
    void TearDown() override {
        plat::ResetAnsiCodePage();
        plat::ResetUserLocale();
    }
    GlyphTestFont font_;
};

using Codes = std::vector<unsigned>;

TEST_F(GlyphCodes, AccentsComposeIntoTheLetterBefore) {
    plat::SetAnsiCodePage(1252);
    struct Case {
        std::u16string text;
        Codes glyphs;
    };
    const Case cases[] = {
        {u"e\u00B4", {0xE9}},          // acute accent
        {u"e\u00A8", {0xEB}},          // diaeresis
        {u"a`", {0xE0}},               // grave accent
        {u"n~", {0xF1}},               // tilde
        {u"c\u00B8", {0xE7}},          // cedilla
        {u"A\u00B0", {0xC5}},          // ring
        {u"o^x", {0xF4, 'x'}},
        {u"x\u00B4", {'x', 0xB4}},     // nothing to compose into
        {u" \u00B4", {' ', 0xB4}},     // a separator takes no accent
        {u"e\n\u00B4", {'e', 10, 0xB4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphsOf(c.text, &font_), c.glyphs) << std::string(c.text.begin(), c.text.end());
}

TEST_F(GlyphCodes, CompositionRewritesTheLetterOnce) {
    LETTER_CELLS cells = Cells(u"e\u00B4", &font_);
    EXPECT_EQ(SelectGlyphCode(cells, 0), 1);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].code, 0xE9u);
    EXPECT_TRUE(cells[0].bounds_stale);
    // Chosen again, nothing changes: the accent letter is gone.
    cells[0].bounds_stale = false;
    SelectGlyphCodeOnly(cells, 0);
    EXPECT_EQ(cells[0].glyph_code, 0xE9u);
    EXPECT_FALSE(cells[0].bounds_stale);
}

TEST_F(GlyphCodes, AFontWithoutTheComposedLetterKeepsBoth) {
    font_.missing = {0xE9};
    LETTER_CELLS cells = Cells(u"e\u00B4", &font_);
    EXPECT_EQ(Glyphs(cells), (Codes{'e', 0xB4}));
    EXPECT_EQ(cells[1].flags & LETTER_CELL_OVERLAY_MARK, 0u);
}

TEST_F(GlyphCodes, CompositionOfCharactersWithMarks) {
    EXPECT_EQ(ComposeCharacters('e', 0x0301), 0xE9u);
    EXPECT_EQ(ComposeCharacters('e', 0x0308), 0xEBu);
    EXPECT_EQ(ComposeCharacters('q', 0x0301), 0u);
    EXPECT_EQ(GetCombiningMark(0x00B4), 0x0301u);
    EXPECT_EQ(GetCombiningMark(0x00B0), 0x030Au);
    EXPECT_EQ(GetCombiningMark('e'), 0u);
}

TEST_F(GlyphCodes, MarksAreKnownByTheAnsiCodePage) {
    // Under the Western page a combining acute is a '?': it stays a letter of its own.
    plat::SetAnsiCodePage(1252);
    EXPECT_EQ(GetCombiningMark(0x0301), 0u);
    EXPECT_EQ(GlyphsOf(u"e\u0301", &font_), (Codes{'e', 0x0301}));
    // Under the Arabic page the vowel marks are marks; the tatweel is not.
    plat::SetAnsiCodePage(1256);
    EXPECT_EQ(GetCombiningMark(0x064E), 0x064Eu);
    EXPECT_TRUE(IsCombiningCharacter(0x064E));
    EXPECT_EQ(GetCombiningMark(0x0640), 0u);
    EXPECT_EQ(GetCombiningMark(0x0628), 0u);
}

TEST_F(GlyphCodes, AMarkThatDoesNotComposeIsDrawnOverTheLetterWithoutKerning) {
    plat::SetAnsiCodePage(1256);
    font_.pairs[{0xFE8F, 0x064E}] = 0.2;
    font_.kerning = 10;
    LETTER_CELLS cells = Cells(u"\u0628\u064E", &font_);  // beh, fatha
    Glyphs(cells);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_NE(cells[1].flags & LETTER_CELL_OVERLAY_MARK, 0u);
    EXPECT_EQ(cells[0].flags & LETTER_CELL_OVERLAY_MARK, 0u);
    // The mark is skipped as a neighbour: the beh stands alone.
    EXPECT_EQ(cells[0].glyph_code, 0xFE8Fu);
    EXPECT_DOUBLE_EQ(cells[0].advance, cells[0].glyph_advance);
}

TEST_F(GlyphCodes, ArabicFormsOfBehSequences) {
    plat::SetAnsiCodePage(1256);
    struct Case {
        std::u16string text;
        Codes glyphs;
    };
    const Case cases[] = {
        {u"\u0628", {0xFE8F}},
        {u"\u0628\u0628", {0xFE91, 0xFE90}},
        {u"\u0628\u0628\u0628", {0xFE91, 0xFE92, 0xFE90}},
        // Alef does not join forwards.
        {u"\u0628\u0627\u0628", {0xFE91, 0xFE8E, 0xFE8F}},
        // Hamza joins on neither side.
        {u"\u0628\u0621\u0628", {0xFE8F, 0xFE80, 0xFE8F}},
        // A joined letter before a hamza ends its word in its final form.
        {u"\u0628\u0628\u0621", {0xFE91, 0xFE90, 0xFE80}},
        {u"\u0628\u0628\u0621\u0628\u0628", {0xFE91, 0xFE90, 0xFE80, 0xFE91, 0xFE90}},
        // A tatweel between joining letters takes its medial private code.
        {u"\u0628\u0640\u0628", {0xFE91, 0xE008, 0xFE90}},
        {u"\u0640", {0xE005}},
        // A space ends the word: each side takes its own forms.
        {u"\u0628\u0628 \u0628", {0xFE91, 0xFE90, ' ', 0xFE8F}},
        // A Latin letter does not join.
        {u"\u0628a\u0628", {0xFE8F, 'a', 0xFE8F}},
        // Lam and alef become one letter.
        {u"\u0644\u0627", {0xFEFB}},
        {u"\u0628\u0644\u0627", {0xFE91, 0xFEFC}},
        {u"\u0644\u0623", {0xFEF7}},
        {u"\u0644\u0628", {0xFEDF, 0xFE90}},
    };
    for (const Case& c : cases) {
        LETTER_CELLS cells = Cells(c.text, &font_);
        EXPECT_EQ(Glyphs(cells), c.glyphs) << c.glyphs.size();
    }
}

TEST_F(GlyphCodes, LamAlefIsOneLetterWithItsPrivateCode) {
    plat::SetAnsiCodePage(1256);
    LETTER_CELLS cells = Cells(u"\u0644\u0627", &font_);
    Glyphs(cells);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].code, 0xE001u);
    EXPECT_EQ(FindLamAlef(0x0644, 0x0625), 0xE004u);
    EXPECT_EQ(FindLamAlef(0x0627, 0x0644), 0u);
    // A face without the ligature keeps the two letters, joined.
    font_.missing = {0xE001};
    LETTER_CELLS apart = Cells(u"\u0644\u0627", &font_);
    EXPECT_EQ(Glyphs(apart), (Codes{0xFEDF, 0xFE8E}));
}

TEST_F(GlyphCodes, FormsTheFaceLacksFallBack) {
    plat::SetAnsiCodePage(1256);
    // Without the medial form the middle beh is final; it still joins backwards, so the first
    // beh keeps its initial form, and the last one stands alone.
    font_.unmapped = {0xFE92};
    EXPECT_EQ(GlyphsOf(u"\u0628\u0628\u0628", &font_), (Codes{0xFE91, 0xFE90, 0xFE8F}));
    // Without initial forms a beh before a beh stands alone, and so does the second.
    font_.unmapped = {0xFE91};
    EXPECT_EQ(GlyphsOf(u"\u0628\u0628", &font_), (Codes{0xFE8F, 0xFE8F}));
    // Without even the isolated form the letter draws its own code.
    font_.unmapped = {0xFE8F, 0xFE91, 0xFE90, 0xFE92};
    EXPECT_EQ(GlyphsOf(u"\u0628", &font_), (Codes{0x0628}));
    EXPECT_EQ(FindArabicRow(0x06A9)->letter, 0);  // letters beyond the table draw their own code
    EXPECT_EQ(GlyphsOf(u"\u06A9", &font_), (Codes{0x06A9}));
}

TEST_F(GlyphCodes, LettersWithoutFontZeroOrSeparatorsKeepTheirCode) {
    plat::SetAnsiCodePage(1256);
    LETTER_CELLS cells = Cells(u"\u0628\u0628", nullptr);
    EXPECT_EQ(Glyphs(cells), (Codes{0x0628, 0x0628}));
    cells = Cells(std::u16string(1, u'\0') + u"\t", &font_);
    EXPECT_EQ(Glyphs(cells), (Codes{0, 9}));
}

TEST_F(GlyphCodes, SmallCapitalsDrawLowerCaseAsCapitals) {
    plat::SetAnsiCodePage(1252);
    font_.smallCaps = true;
    EXPECT_EQ(GlyphsOf(u"aB1\u00E9", &font_), (Codes{'A', 'B', '1', 0xC9}));
}

TEST_F(GlyphCodes, HebrewUnderItsCodePage) {
    plat::SetAnsiCodePage(1255);
    // Hebrew letters have no contextual forms: their glyph is their code.
    EXPECT_EQ(GlyphsOf(u"\u05D0\u05D1\u05DA", &font_), (Codes{0x05D0, 0x05D1, 0x05DA}));
    LETTER_CELLS cells = Cells(u"\u05D0 .a", &font_);
    EXPECT_EQ(GetDirection(cells, 0, 0), 2);
    EXPECT_EQ(GetDirection(cells, 1, 0), 2);  // neutrals follow the letter before
    EXPECT_EQ(GetDirection(cells, 2, 0), 2);
    EXPECT_EQ(GetDirection(cells, 3, 0), 1);
    // Under the Western page the same letter is a '?', a neutral.
    plat::SetAnsiCodePage(1252);
    EXPECT_EQ(GetDirection(cells, 0, 0), 1);
    font_.orientation = 2;
    EXPECT_EQ(GetDirection(cells, 0, 0), 2);
}

TEST_F(GlyphCodes, Direction) {
    plat::SetAnsiCodePage(1256);
    LETTER_CELLS cells = Cells(u" \u0628 a\n", &font_);
    cells[4].flags |= LETTER_CELL_NEWLINE;
    EXPECT_EQ(GetDirection(cells, 0, 0), 1);  // no letter before, left-to-right font
    font_.orientation = 2;
    EXPECT_EQ(GetDirection(cells, 0, 0), 2);
    EXPECT_EQ(GetDirection(cells, 1, 0), 2);
    EXPECT_EQ(GetDirection(cells, 2, 0), 2);
    EXPECT_EQ(GetDirection(cells, 3, 0), 1);
    // A run end takes the field's direction whatever its character.
    EXPECT_EQ(GetDirection(cells, 4, 2), 2);
    EXPECT_EQ(GetDirection(cells, 4, 1), 1);
    cells[3].flags |= LETTER_CELL_WRAP_BREAK;
    EXPECT_EQ(GetDirection(cells, 3, 2), 2);
}

TEST_F(GlyphCodes, AdvancesWithKerningAndFixedWidthDigits) {
    plat::SetAnsiCodePage(1252);
    font_.widths = {{'1', 0.3}, {'+', 0.4}, {'a', 0.45}, {9, 0.25}};
    font_.pairs[{'a', '1'}] = -0.05;
    font_.kerning = 10;
    font_.spacing = 2;
    LETTER_CELLS cells = Cells(u"1+a1\t", &font_);
    Glyphs(cells);
    EXPECT_DOUBLE_EQ(cells[0].glyph_advance, 0.6);
    EXPECT_DOUBLE_EQ(cells[0].center_offset, 0.15);
    EXPECT_DOUBLE_EQ(cells[0].advance, 0.7);  // no pair kerning inside a fixed cell
    EXPECT_DOUBLE_EQ(cells[1].glyph_advance, 0.6);
    EXPECT_DOUBLE_EQ(cells[1].center_offset, 0.1);
    EXPECT_DOUBLE_EQ(cells[2].glyph_advance, 0.45);
    EXPECT_DOUBLE_EQ(cells[2].center_offset, 0);
    EXPECT_DOUBLE_EQ(cells[2].advance, 0.45 + 0.1 - 0.05);
    // A control letter gets no fixed-width cell, even as monospace.
    font_.spacing = 1;
    LETTER_CELLS tab = Cells(u"\t", &font_);
    Glyphs(tab);
    EXPECT_DOUBLE_EQ(tab[0].glyph_advance, 0.25);
    EXPECT_DOUBLE_EQ(tab[0].center_offset, 0);
    // Top-to-bottom letters advance by the line height.
    font_.spacing = 0;
    font_.orientation = 3;
    LETTER_CELLS down = Cells(u"a", &font_);
    EXPECT_EQ(SelectGlyphCode(down, 0), 1);
    EXPECT_DOUBLE_EQ(down[0].advance, 1.2 + 0.1);
    EXPECT_EQ(SelectGlyphCode(down, 0), 0);
}

TEST_F(GlyphCodes, SelectionClearsTheReselectBit) {
    LETTER_CELLS cells = Cells(u"ab", &font_);
    cells[0].flags |= LETTER_CELL_RESELECT;
    SelectGlyphCode(cells, 0);
    EXPECT_EQ(cells[0].flags & LETTER_CELL_RESELECT, 0u);
}

TEST_F(GlyphCodes, GlyphMatrixAndAdvanceVector) {
    plat::SetAnsiCodePage(1255);
    font_.transform.sx = 2;
    font_.transform.sy = 3;
    font_.spacing = 2;
    font_.widths = {{'1', 0.4}};
    LETTER_CELLS cells = Cells(u"1\u05D0\t", &font_);
    Glyphs(cells);
    for (LETTER_CELL& cell : cells) {
        cell.tx = 0.25;
        cell.ty = 0.5;
    }
    const LETTER_PLACE row{true, false, 1};
    BuildGlyphMatrix(cells, 0, row);
    EXPECT_EQ(cells[0].layout_mode, 1);
    EXPECT_DOUBLE_EQ(cells[0].dx, 0.6 * 2);
    EXPECT_NEAR(cells[0].dy, 0, 1e-12);
    EXPECT_DOUBLE_EQ(cells[0].glyph_matrix.m00, 2);
    // Centred in its cell (em units, scaled with the letter), then moved.
    EXPECT_DOUBLE_EQ(cells[0].glyph_matrix.m30, 0.1 * 2 + 0.25);
    EXPECT_DOUBLE_EQ(cells[0].glyph_matrix.m31, 0.5);
    // A right-to-left letter steps backwards.
    BuildGlyphMatrix(cells, 1, row);
    EXPECT_EQ(cells[1].direction, 2);
    EXPECT_DOUBLE_EQ(cells[1].dx, -0.5 * 2);
    // A tab-like letter is placed by its row: no offset across.
    BuildGlyphMatrix(cells, 2, row);
    EXPECT_DOUBLE_EQ(cells[2].glyph_matrix.m30, 0);
    EXPECT_DOUBLE_EQ(cells[2].glyph_matrix.m31, 0.5);
    // In a vertical field the letters step down, and the offset along the column is the row's.
    const LETTER_PLACE column{true, true, 1};
    BuildGlyphMatrix(cells, 0, column);
    EXPECT_EQ(cells[0].layout_mode, 3);
    EXPECT_NEAR(cells[0].dx, 0, 1e-12);
    EXPECT_DOUBLE_EQ(cells[0].dy, -0.6 * 3);
    BuildGlyphMatrix(cells, 2, column);
    EXPECT_DOUBLE_EQ(cells[2].glyph_matrix.m30, 0.25);
    EXPECT_DOUBLE_EQ(cells[2].glyph_matrix.m31, 0);
    // A rotated font turns the advance.
    font_.transform.rz = 90;
    BuildGlyphMatrix(cells, 0, row);
    EXPECT_NEAR(cells[0].dx, 0, 1e-12);
    EXPECT_DOUBLE_EQ(cells[0].dy, 0.6 * 2);
    // A spacer's advance belongs to the row layout.
    cells[0].flags |= LETTER_CELL_SPACER;
    cells[0].dx = 7;
    BuildGlyphMatrix(cells, 0, row);
    EXPECT_EQ(cells[0].dx, 7);
}

TEST_F(GlyphCodes, RotatedColumnsSetKanaByTheLineHeight) {
    plat::SetAnsiCodePage(932);
    font_.orientation = 4;
    LETTER_CELLS cells = Cells(u"\u3042a", &font_);
    Glyphs(cells);
    const LETTER_PLACE column{true, true, 1};
    BuildGlyphMatrix(cells, 0, column);
    BuildGlyphMatrix(cells, 1, column);
    EXPECT_EQ(cells[0].layout_mode, 4);
    EXPECT_DOUBLE_EQ(cells[0].dy, -1.2);
    EXPECT_DOUBLE_EQ(cells[1].dy, -0.5);
    // Outside a field the font's orientation is the layout mode.
    font_.orientation = 2;
    BuildGlyphMatrix(cells, 1, LETTER_PLACE{});
    EXPECT_EQ(cells[1].layout_mode, 2);
}

// The same choices with an installed face behind a font of the `font` command.
class FaceGlyphCodes : public GlyphCodes {
protected:
    void SetUp() override {
        saved_ = CANVAS::Current();
        CANVAS::Current().Set(10, 4.0 / 3.0);
    }
    void TearDown() override {
        CANVAS::Current() = saved_;
        k_unwind_frames(3);
        GlyphCodes::TearDown();
    }
    static KPTR<FONT> Font(const char* face, int spacing = 0) {
        return KPTR<FONT>(new FONT(face, 1, 100, 0, 0, spacing, 0, 0, 1, 1, 1, "", 0, "", 3, 50, 0,
                                   0, 0, 0, "", 1));
    }
    CANVAS saved_;
};

TEST_F(FaceGlyphCodes, AccentsAndArabicFormsWithAnInstalledFace) {
    KPTR<FONT> font = Font("DejaVu Sans");
    FONT_GLYPHS glyphs(font.Get());
    plat::SetAnsiCodePage(1252);
    EXPECT_EQ(GlyphsOf(u"e\u00B4a\u00A8", &glyphs), (Codes{0xE9, 0xE4}));
    plat::SetAnsiCodePage(1256);
    LETTER_CELLS cells = Cells(u"\u0628\u0628\u0621\u0628\u0640\u0628", &glyphs);
    EXPECT_EQ(Glyphs(cells), (Codes{0xFE91, 0xFE90, 0xFE80, 0xFE91, 0xE008, 0xFE90}));
    for (const LETTER_CELL& cell : cells)
        EXPECT_GT(cell.advance, 0) << cell.glyph_code;
    EXPECT_EQ(GetDirection(cells, 0, 0), 2);
}

TEST_F(FaceGlyphCodes, FixedWidthDigitsOfAnInstalledFace) {
    plat::SetAnsiCodePage(1252);
    KPTR<FONT> font = Font("DejaVu Sans", 2);
    FONT_GLYPHS glyphs(font.Get());
    LETTER_CELLS cells = Cells(u"1+i", &glyphs);
    Glyphs(cells);
    const double figure = font->GetFace()->GetFigureWidth();
    ASSERT_GT(figure, 0);
    EXPECT_DOUBLE_EQ(cells[0].glyph_advance, figure);
    EXPECT_DOUBLE_EQ(cells[1].glyph_advance, figure);
    EXPECT_DOUBLE_EQ(cells[1].center_offset,
                     (figure - font->GetFace()->GetCharWidth('+', 0)) * 0.5);
    EXPECT_DOUBLE_EQ(cells[2].glyph_advance, font->GetFace()->GetCharWidth('i', 0));
    EXPECT_LT(cells[2].glyph_advance, figure);
}

}  // namespace
