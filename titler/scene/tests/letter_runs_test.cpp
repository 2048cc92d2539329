// Character classes and control names, the walks over a field's letters by rows, words and
// separators, and the line runs that decide how underlines and frames join across letters.
#include <gtest/gtest.h>

#include <plat/CodePage.h>
#include <plat/System.h>

#include <string>
#include <vector>

#include "scene/CharacterClasses.h"
#include "scene/GlyphCodes.h"
#include "scene/LetterWalks.h"
#include "scene/LineRuns.h"
#include "glyph_test_font.h"

namespace {

class CharacterClasses : public ::testing::Test {
protected:
    void TearDown() override {
        plat::ResetAnsiCodePage();
        plat::ResetUserLocale();
    }
};

TEST_F(CharacterClasses, ClassesUnderTheWesternPage) {
    plat::SetAnsiCodePage(1252);
    struct Case {
        unsigned code;
        bool word, lower, upper, combining, control, tabLike, separator;
    };
    const Case cases[] = {
        // code    word   lower  upper  comb   ctrl   tab    sep
        {'a',      true,  true,  false, false, false, false, false},
        {'Z',      true,  false, true,  false, false, false, false},
        {'7',      true,  false, false, false, false, false, false},
        {'?',      true,  false, false, false, false, false, false},
        {' ',      true,  false, false, false, false, false, true},
        {0xE9,     true,  true,  false, false, false, false, false},
        {0xC9,     true,  false, true,  false, false, false, false},
        {'^',      true,  false, false, true,  false, false, false},
        {0xB4,     true,  false, false, true,  false, false, false},
        {0xB8,     true,  false, false, true,  false, false, false},
        // Letters the page lacks are classified as its '?'.
        {0x05D0,   true,  false, false, false, false, false, false},
        {0x0301,   true,  false, false, false, false, false, false},
        {0x0430,   true,  false, false, false, false, false, false},
        // The layout controls.
        {1,        false, false, false, false, true,  true,  true},
        {2,        false, false, false, false, true,  true,  true},
        {3,        false, false, false, false, true,  true,  true},
        {5,        false, false, false, false, true,  true,  true},
        {6,        false, false, false, false, true,  false, true},
        {9,        false, false, false, false, true,  true,  true},
        {10,       false, false, false, false, true,  false, true},
        {11,       false, false, false, false, true,  true,  true},
        {12,       false, false, false, false, true,  false, true},
        {16,       false, false, false, false, true,  false, true},
        // 4 and 13 are no controls of the layout: their character type decides.
        {4,        false, false, false, false, false, false, false},
        {13,       false, false, false, false, false, false, false},
        {17,       false, false, false, false, false, false, false},
        {0,        false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWordCharacter(c.code), c.word) << c.code;
        EXPECT_EQ(IsLowerCaseChar(c.code), c.lower) << c.code;
        EXPECT_EQ(IsUpperCaseChar(c.code), c.upper) << c.code;
        EXPECT_EQ(IsCombiningCharacter(c.code), c.combining) << c.code;
        EXPECT_EQ(IsControlCode(c.code), c.control) << c.code;
        EXPECT_EQ(IsTabLikeCode(c.code), c.tabLike) << c.code;
        EXPECT_EQ(IsSeparatorCode(c.code), c.separator) << c.code;
    }
}

TEST_F(CharacterClasses, LettersOfOtherScriptsUnderTheirPages) {
    plat::SetAnsiCodePage(1255);
    EXPECT_TRUE(IsWordCharacter(0x05D0));
    EXPECT_FALSE(IsLowerCaseChar(0x05D0));
    EXPECT_EQ(GetCharType(0x05D0, CT_CTYPE2), static_cast<unsigned>(C2_RIGHTTOLEFT));
    EXPECT_TRUE(IsCombiningCharacter(0x05B8));  // qamats
    EXPECT_EQ(GetCharType('a', CT_CTYPE2), static_cast<unsigned>(C2_LEFTTORIGHT));
    plat::SetAnsiCodePage(1256);
    EXPECT_EQ(GetCharType(0x0628, CT_CTYPE2), static_cast<unsigned>(C2_RIGHTTOLEFT));
    EXPECT_NE(GetCharType(0x0640, CT_CTYPE3) & C3_KASHIDA, 0u);
    plat::SetAnsiCodePage(1252);
    EXPECT_EQ(GetCharType(0x0628, CT_CTYPE2), GetCharType('?', CT_CTYPE2));
    // Kana and ideographs are known where the page holds them, as pairs of bytes.
    EXPECT_FALSE(IsKanaOrIdeograph(0x3042));
    plat::SetAnsiCodePage(932);
    EXPECT_TRUE(IsKanaOrIdeograph(0x3042));
    EXPECT_TRUE(IsKanaOrIdeograph(0x30A2));
    EXPECT_TRUE(IsKanaOrIdeograph(0x5B57));
    EXPECT_FALSE(IsKanaOrIdeograph('a'));
}

TEST_F(CharacterClasses, CodesMatchExactlyOrWithoutCase) {
    plat::SetAnsiCodePage(1252);
    EXPECT_TRUE(CodesMatch('a', 'A', false));
    EXPECT_TRUE(CodesMatch(0xE9, 0xC9, false));
    EXPECT_FALSE(CodesMatch('a', 'A', true));
    EXPECT_TRUE(CodesMatch('a', 'a', true));
    EXPECT_FALSE(CodesMatch('a', 'b', false));
}

TEST_F(CharacterClasses, ControlAndLetterNames) {
    plat::SetAnsiCodePage(1252);
    const std::pair<unsigned, const char*> controls[] = {
        {10, "newline"}, {9, "tab"},  {11, "left"}, {1, "center"}, {2, "right"},
        {3, "decimal"},  {5, "centerrow"}, {6, "spacer"}, {7, "nl"}, {8, "snd"},
        {12, "tab"},     {14, "lf"},  {16, "ctr"},  {15, "rt"},    {4, ""},
        {13, ""},        {0, ""},     {'a', ""},    {255, ""},     {0x10A, ""}};
    for (auto [code, name] : controls)
        EXPECT_STREQ(GetControlName(code), name) << code;

    const std::pair<unsigned, const char*> names[] = {
        {9, "tab"},      {12, "tab"},   {32, "space"}, {'a', "a (97)"}, {0xE9, "\xE9 (233)"},
        {4, "  4"},      {13, " 13"},   {0, "  0"},    {127, "127"},    {0x05D0, "? (1488)"}};
    for (auto [code, name] : names)
        EXPECT_STREQ(GetLetterDisplayName(code), name) << code;
    plat::SetAnsiCodePage(1255);
    EXPECT_STREQ(GetLetterDisplayName(0x05D0), "\xE0 (1488)");
}

// ---- walks --------------------------------------------------------------------------------------

// Letters of a text: '|' stands for a newline, '~' for a wrap-break space, '>' for a wrapped tab.
LETTER_CELLS Letters(const std::string& text) {
    LETTER_CELLS cells;
    for (char c : text) {
        LETTER_CELL cell;
        switch (c) {
        case '|':
            cell.code = 10;
            cell.flags = LETTER_CELL_SEPARATOR | LETTER_CELL_NEWLINE | LETTER_CELL_CONTROL;
            break;
        case '~':
            cell.code = ' ';
            cell.flags = LETTER_CELL_SEPARATOR | LETTER_CELL_WRAP_BREAK;
            break;
        case '>':
            cell.code = 9;
            cell.flags = LETTER_CELL_SEPARATOR | LETTER_CELL_TAB_LIKE | LETTER_CELL_CONTROL |
                         LETTER_CELL_WRAPPED_TAB;
            break;
        default:
            cell.code = static_cast<unsigned char>(c);
            cell.flags = c == ' ' ? LETTER_CELL_SEPARATOR : 0;
        }
        cells.push_back(cell);
    }
    return cells;
}

TEST(LetterWalks, RowsAndRunEnds) {
    //                               012345678901
    const LETTER_CELLS cells = Letters("ab|cd~ef>gh|");
    struct Case {
        int from, rowStart, rowEnd, previousRowStart, nextAfterRun;
    };
    const Case cases[] = {
        {0, 0, 2, -1, 3},  {1, 0, 2, -1, 3},   {2, 0, 2, -1, 3},   {3, 3, 5, 0, 6},
        {5, 3, 5, 0, 6},   {6, 6, 8, 3, 9},    {8, 6, 8, 3, 9},    {9, 9, 11, 6, -1},
        {11, 9, 11, 6, -1}, {-1, -1, -1, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetRowStart(cells, c.from), c.rowStart) << c.from;
        EXPECT_EQ(GetRowEnd(cells, c.from), c.rowEnd) << c.from;
        EXPECT_EQ(GetPreviousRowStart(cells, c.from), c.previousRowStart) << c.from;
        EXPECT_EQ(GetNextAfterRun(cells, c.from), c.nextAfterRun) << c.from;
    }
    // Without a run end the row ends at the last letter, and no letter follows it.
    const LETTER_CELLS open = Letters("abc");
    EXPECT_EQ(GetRowEnd(open, 0), 2);
    EXPECT_EQ(GetNextAfterRun(open, 1), -1);
}

TEST(LetterWalks, WordsAndSeparators) {
    //                               012345678
    const LETTER_CELLS cells = Letters("ab  cd|ef");
    struct Case {
        int from, wordStart, wordEnd, skipBack, skipForward;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0},  // the first letter of the field is its own word start
        // A separator belongs to the word before it, and the word after it to the one after.
        {1, 0, 1, 1, 1}, {2, 0, 2, 1, 4}, {3, 3, 5, 1, 4},
        {4, 4, 5, 4, 4},  // right after a space the word starts at the letter
        {5, 4, 5, 5, 5}, {6, 4, 8, 5, 7}, {8, 7, 8, 8, 8},  {-1, -1, -1, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetWordStart(cells, c.from), c.wordStart) << c.from;
        EXPECT_EQ(GetWordEnd(cells, c.from), c.wordEnd) << c.from;
        EXPECT_EQ(SkipSeparatorsBack(cells, c.from), c.skipBack) << c.from;
        EXPECT_EQ(SkipSeparatorsForward(cells, c.from), c.skipForward) << c.from;
    }
    // All separators: the walks stop at the last letter they visit.
    const LETTER_CELLS spaces = Letters("  ");
    EXPECT_EQ(SkipSeparatorsBack(spaces, 1), 0);
    EXPECT_EQ(SkipSeparatorsForward(spaces, 0), 1);
}

// A field that hands out its empty-field letter and records what is checkpointed.
class RecordingField : public ROW_END_FIELD {
public:
    LETTER_CELL MakeEmptyFieldLetter() override {
        LETTER_CELL letter = NewlineCellLike(LETTER_CELL{});
        letter.line_flags = 0x0F;
        return letter;
    }
    void Checkpoint(const LETTER_CELL& letter) override { checkpointed.push_back(letter.code); }
    std::vector<unsigned> checkpointed;
};

// The text of letters in the notation of Letters().
std::string Text(const LETTER_CELLS& cells) {
    std::string text;
    for (const LETTER_CELL& cell : cells) {
        if (cell.flags & LETTER_CELL_WRAPPED_TAB)
            text += '>';
        else if (cell.flags & LETTER_CELL_WRAP_BREAK)
            text += '~';
        else if (cell.code == 10)
            text += '|';
        else
            text += static_cast<char>(cell.code);
    }
    return text;
}

TEST(LetterWalks, RowEndsThatAreMade) {
    RecordingField field;
    struct Case {
        const char* text;
        int from;
        const char* after;
        int end;
    };
    const Case cases[] = {
        {"ab", 0, "ab|", 2},        // the empty-field letter is appended and ends the row
        {"ab|cd", 1, "ab|cd", 2},   // a row with an end keeps it
        {"ab|cd", 3, "ab|cd|", 5},
        {"ab>", 0, "ab>|", 2},      // a wrapped tab at the field's end gets a newline after it
    };
    for (const Case& c : cases) {
        LETTER_CELLS cells = Letters(c.text);
        EXPECT_EQ(GetRowEnd(cells, c.from, field), c.end) << c.text;
        EXPECT_EQ(Text(cells), c.after) << c.text;
    }
    LETTER_CELLS cells = Letters("ab");
    GetRowEnd(cells, 0, field);
    EXPECT_EQ(cells[2].line_flags, 0x0F);  // in the field's style
    EXPECT_TRUE(field.checkpointed.empty());
}

TEST(LetterWalks, FixRowBreaks) {
    struct Case {
        const char* text;
        int from;
        bool joinEnd;
        const char* after;
        int index;
        std::vector<unsigned> checkpointed;
    };
    const Case cases[] = {
        // The wrap break before the row becomes a newline.
        {"ab~cd|", 3, false, "ab|cd|", 3, {' '}},
        // Joining the end: the wrap-break space at the row's end rejoins the next row.
        {"ab~cd|", 1, true, "ab cd|", 1, {' '}},
        {"ab~cd|", 1, false, "ab~cd|", 1, {}},
        // A wrapped tab before the row gets a newline before it.
        {"ab>cd|", 3, false, "ab|>cd|", 4, {}},
        // A wrapped tab ending the row too, and the field gets its end after it.
        {"ab>", 1, false, "ab|>|", 1, {}},
        {"ab>", 2, false, "ab|>|", 3, {}},
        // Without breaks nothing changes but the row's end.
        {"ab|cd", 4, false, "ab|cd|", 4, {}},
    };
    for (const Case& c : cases) {
        RecordingField field;
        LETTER_CELLS cells = Letters(c.text);
        EXPECT_EQ(FixRowBreaks(cells, c.from, c.joinEnd, field), c.index) << c.text << c.from;
        EXPECT_EQ(Text(cells), c.after) << c.text << c.from;
        EXPECT_EQ(field.checkpointed, c.checkpointed) << c.text << c.from;
    }
    // The rejoined space stays a separator.
    RecordingField field;
    LETTER_CELLS cells = Letters("ab~cd|");
    FixRowBreaks(cells, 0, true, field);
    EXPECT_EQ(cells[2].flags, static_cast<uint32_t>(LETTER_CELL_SEPARATOR));
    // The hard newline has a newline's flags.
    cells = Letters("ab~cd|");
    FixRowBreaks(cells, 3, false, field);
    EXPECT_EQ(cells[2].code, 10u);
    EXPECT_EQ(cells[2].flags, static_cast<uint32_t>(LETTER_CELL_SEPARATOR | LETTER_CELL_NEWLINE |
                                                     LETTER_CELL_CONTROL));
}

TEST(LetterWalks, BreakAfter) {
    EXPECT_TRUE(IsBreakAfter(11, true, 3));
    EXPECT_TRUE(IsBreakAfter(10, true, 1));
    EXPECT_TRUE(IsBreakAfter(10, true, 2));
    EXPECT_FALSE(IsBreakAfter(10, true, 3));
    EXPECT_FALSE(IsBreakAfter(10, true, 5));
    EXPECT_FALSE(IsBreakAfter(11, false, 2));
    EXPECT_FALSE(IsBreakAfter('a', true, 2));
}

TEST(LetterWalks, RunEndSpacing) {
    GlyphTestFont font;
    LETTER_CELLS cells = Letters("a|");
    LETTER_CELL& end = cells[1];
    EXPECT_FALSE(HasRunEndSpacing(end));  // no font, no offsets
    end.font = &font;
    EXPECT_FALSE(HasRunEndSpacing(end));
    font.kerning = 5e-7;  // within the tolerance
    EXPECT_FALSE(HasRunEndAcross(end));
    font.kerning = -2;
    EXPECT_TRUE(HasRunEndSpacing(end));
    EXPECT_TRUE(HasRunEndAcross(end));
    EXPECT_FALSE(HasRunEndAlong(end));
    EXPECT_FALSE(HasRunEndSpacing(cells[0]));  // only run ends carry spacing
    font.kerning = 0;
    font.leading = 10;
    EXPECT_TRUE(HasRunEndAlong(end));
    font.leading = 0;
    end.ty = 0.5;
    EXPECT_TRUE(HasRunEndAlong(end));
    end.font = nullptr;
    EXPECT_TRUE(HasRunEndSpacing(end));
    EXPECT_FALSE(HasRunEndAlong(end));
}

// ---- line runs ----------------------------------------------------------------------------------

LETTER_CELLS Looked(const std::string& text, uint8_t lineFlags) {
    LETTER_CELLS cells = Letters(text);
    for (LETTER_CELL& cell : cells)
        cell.line_flags = lineFlags;
    return cells;
}

std::vector<int> DrawModes(LETTER_CELLS& cells) {
    std::vector<int> modes;
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        IsVisible(cells, i);
        modes.push_back(cells[i].draw_mode);
    }
    return modes;
}

TEST(LineRuns, DrawModes) {
    struct Case {
        std::string text;
        uint8_t lineFlags;
        std::vector<int> modes;
    };
    const Case cases[] = {
        // Underline under letters only: the space breaks the run.
        {"a b", 0x01, {4, 4, 4}},
        // Under spaces too: one run.
        {"a b", 0x03, {1, 2, 3}},
        // Frames the same way.
        {"a b", 0x04, {4, 4, 4}},
        {"a b", 0x0C, {1, 2, 3}},
        {"ab cd", 0x01, {1, 3, 4, 1, 3}},
        // No line detail at all.
        {"ab", 0x00, {4, 4}},
        // Only spaces carry it.
        {"a  b", 0x02, {4, 1, 3, 4}},
        // Controls and wrap breaks interrupt every run.
        {"ab|cd", 0x0F, {1, 3, 4, 1, 3}},
        {"ab~cd", 0x0F, {1, 3, 4, 1, 3}},
    };
    for (const Case& c : cases) {
        LETTER_CELLS cells = Looked(c.text, c.lineFlags);
        EXPECT_EQ(DrawModes(cells), c.modes) << c.text << " " << int(c.lineFlags);
    }
    LETTER_CELLS cells = Looked("abc", 0x01);
    EXPECT_EQ(IsVisible(cells, 0), 1);
    EXPECT_EQ(IsVisible(cells, 2), 3);
    EXPECT_EQ(IsVisible(cells, 1), 1);
    cells = Looked("a", 0x01);
    EXPECT_EQ(IsVisible(cells, 0), 4);
    cells = Looked("a", 0x04);
    cells[0].line_flags = 0;
    EXPECT_EQ(IsVisible(cells, 0), 0);
}

TEST(LineRuns, RunsOfOneDetail) {
    const LINE_DETAIL underlineWord{LINE_DETAIL_UNDERLINE, LINE_SCOPE_WORD, 0};
    const LINE_DETAIL underlineWordSpaces{LINE_DETAIL_UNDERLINE, LINE_SCOPE_WORD, 1};
    const LINE_DETAIL frameWord{LINE_DETAIL_FRAME, LINE_SCOPE_WORD, 0};
    const LINE_DETAIL otherWord{LINE_DETAIL_OTHER, LINE_SCOPE_WORD, 0};
    const LINE_DETAIL underlineRow{LINE_DETAIL_UNDERLINE, LINE_SCOPE_ROW, 0};
    const LINE_DETAIL underlineLetter{LINE_DETAIL_UNDERLINE, 26, 0};
    struct Case {
        const char* text;
        uint8_t lineFlags;
        LINE_DETAIL detail;
        int from, start, end;
    };
    const Case cases[] = {
        // Letters only: the run of 'a' is 'a' alone.
        {"a b", 0x01, underlineWord, 0, 0, 0},
        {"a b", 0x01, underlineWord, 2, 2, 2},
        // Spaces underlined by the look join the words.
        {"a b", 0x03, underlineWord, 0, 0, 2},
        {"a b", 0x03, underlineWord, 2, 0, 2},
        // Started from a separator the run is that letter...
        {"a b", 0x03, underlineWord, 1, 1, 1},
        // ...unless the detail is drawn under spaces and the separator is a space.
        {"a b", 0x03, underlineWordSpaces, 1, 0, 2},
        {"a|b", 0x03, underlineWordSpaces, 1, 1, 1},
        // A frame reads the frame bits.
        {"a b", 0x0C, frameWord, 0, 0, 2},
        {"a b", 0x03, frameWord, 0, 0, 0},
        // Other details: the word around the letter.
        {"ab cd", 0x0F, otherWord, 4, 3, 4},
        {"ab cd", 0x0F, otherWord, 2, 2, 2},
        // Row scope: to the row's ends, whatever the looks.
        {"ab cd|ef", 0x00, underlineRow, 3, 0, 5},
        {"ab cd|ef", 0x00, underlineRow, 7, 6, 7},
        // Any other scope: the letter alone.
        {"ab cd", 0x0F, underlineLetter, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const LETTER_CELLS cells = Looked(c.text, c.lineFlags);
        EXPECT_EQ(GetRunStart(cells, c.from, c.detail), c.start) << c.text << " " << c.from;
        EXPECT_EQ(GetRunEnd(cells, c.from, c.detail), c.end) << c.text << " " << c.from;
    }
}

}  // namespace
