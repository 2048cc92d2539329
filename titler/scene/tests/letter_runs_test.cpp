// Character classes and control names, the walks over a field's letters by rows, words and
// separators, and the line runs that decide how underlines and frames join across letters.
#include <gtest/gtest.h>

#include <plat/CodePage.h>
#include <plat/System.h>

#include <string>
#include <vector>

#include "imaging/FBOX.h"
#include "scene/CharacterClasses.h"
#include "letter_field_kit.h"
#include "scene/FRAME.h"
#include "scene/GlyphCodes.h"
#include "scene/LetterWalks.h"
#include "scene/LineRuns.h"
#include "scene/UNDERLINE.h"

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

// A field of letters in a notation: '|' a newline, '~' a wrap-break space, '>' a wrapped tab. The
// letters are attached as they stand (no closing newline is added and nothing is laid out).
class LetterWalks : public LetterField {
protected:
    FIELD* Make(const std::string& text, LOOK* look = nullptr) {
        FIELD* field = Field();
        for (char c : text) {
            const unsigned code = c == '|' ? 10 : c == '~' ? ' ' : c == '>' ? 9 : static_cast<unsigned char>(c);
            KPTR<LETTER> letter(new LETTER(code, font, look ? look : field->GetLook(), 0, 0, 1));
            field->AttachChild(letter, 'e');
            if (c == '~')
                letter->SetFlag(LF_WRAP_BREAK, TRUE);
            if (c == '>')
                letter->SetFlag(LF_WRAPPED_TAB, TRUE);
        }
        return field;
    }
    // The letter at an index; null for -1.
    static LETTER* At(FIELD* field, int index) {
        return index < 0 ? nullptr : Letters(field)[static_cast<size_t>(index)];
    }
    // The index of a letter; -1 for null.
    static int Index(FIELD* field, LETTER* letter) {
        const std::vector<LETTER*> all = Letters(field);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == letter)
                return static_cast<int>(i);
        return -1;
    }
    // The codes of the field's letters: '|' a newline, '>' a tab, '~' a wrap-break space.
    static std::string Text(FIELD* field) {
        std::string text;
        for (LETTER* l : Letters(field))
            text += l->GetCode() == 10 ? '|' : l->GetCode() == 9 ? '>' : l->Is(LF_WRAP_BREAK) ? '~'
                                                                          : static_cast<char>(l->GetCode());
        return text;
    }
};

TEST_F(LetterWalks, RowsAndRunEnds) {
    //                      012345678901
    FIELD* field = Make("ab|cd~ef>gh|");
    struct Case {
        int from, rowStart, rowEnd, previousRowStart, nextAfterRun;
    };
    const Case cases[] = {
        {0, 0, 2, -1, 3},  {1, 0, 2, -1, 3},   {2, 0, 2, -1, 3},   {3, 3, 5, 0, 6},
        {5, 3, 5, 0, 6},   {6, 6, 8, 3, 9},    {8, 6, 8, 3, 9},    {9, 9, 11, 6, -1},
        {11, 9, 11, 6, -1}, {-1, -1, -1, -1, -1}};
    for (const Case& c : cases) {
        LETTER* from = At(field, c.from);
        EXPECT_EQ(Index(field, LETTER::GetRowStart(from)), c.rowStart) << c.from;
        EXPECT_EQ(Index(field, LETTER::GetRowEnd(from, FALSE)), c.rowEnd) << c.from;
        EXPECT_EQ(Index(field, LETTER::GetPreviousRowStart(from)), c.previousRowStart) << c.from;
        EXPECT_EQ(Index(field, LETTER::GetNextAfterRun(from)), c.nextAfterRun) << c.from;
    }
    // Without a run end the row ends at the last letter, and no letter follows it.
    FIELD* open = Make("abc");
    EXPECT_EQ(Index(open, LETTER::GetRowEnd(At(open, 0), FALSE)), 2);
    EXPECT_EQ(LETTER::GetNextAfterRun(At(open, 1)), nullptr);
}

TEST_F(LetterWalks, WordsAndSeparators) {
    //                      012345678
    FIELD* field = Make("ab  cd|ef");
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
        LETTER* from = At(field, c.from);
        EXPECT_EQ(Index(field, LETTER::GetWordStart(from)), c.wordStart) << c.from;
        EXPECT_EQ(Index(field, LETTER::GetWordEnd(from)), c.wordEnd) << c.from;
        EXPECT_EQ(Index(field, LETTER::SkipSeparatorsBack(from)), c.skipBack) << c.from;
        EXPECT_EQ(Index(field, LETTER::SkipSeparatorsForward(from)), c.skipForward) << c.from;
    }
    // All separators: the walks stop at the last letter they visit.
    FIELD* spaces = Make("  ");
    EXPECT_EQ(Index(spaces, LETTER::SkipSeparatorsBack(At(spaces, 1))), 0);
    EXPECT_EQ(Index(spaces, LETTER::SkipSeparatorsForward(At(spaces, 0))), 1);
}

TEST_F(LetterWalks, FindLetterStepsThroughTheTree) {
    FIELD* field = Make("abc");
    EXPECT_EQ(FindLetter(field, 1), At(field, 0));
    EXPECT_EQ(FindLetter(At(field, 0), 2), At(field, 2));
    EXPECT_EQ(FindLetterBack(At(field, 2), 1), At(field, 1));
    EXPECT_EQ(FindLetterBack(At(field, 0), 1), nullptr);
    EXPECT_EQ(FindLetter(nullptr, 1), nullptr);
}

TEST_F(LetterWalks, RowEndsThatAreMade) {
    struct Case {
        const char* text;
        int from;
        const char* after;
        int end;
    };
    const Case cases[] = {
        {"ab", 0, "ab|", 2},       // the empty-field letter is appended and ends the row
        {"ab|cd", 1, "ab|cd", 2},  // a row with an end keeps it
        {"ab|cd", 3, "ab|cd|", 5},
        {"ab>", 0, "ab>|", 2},     // a wrapped tab at the field's end gets a newline after it
    };
    for (const Case& c : cases) {
        FIELD* field = Make(c.text);
        EXPECT_EQ(Index(field, LETTER::GetRowEnd(At(field, c.from), TRUE)), c.end) << c.text;
        EXPECT_EQ(Text(field), c.after) << c.text;
    }
    // In the field's style.
    FIELD* field = Make("ab");
    LETTER* end = LETTER::GetRowEnd(At(field, 0), TRUE);
    EXPECT_EQ(end->GetFont(), field->GetFont());
    EXPECT_EQ(end->GetLook(), field->GetLook());
}

TEST_F(LetterWalks, FixRowBreaks) {
    struct Case {
        const char* text;
        int from;
        BOOL joinEnd;
        const char* after;
    };
    // The field is laid out afterwards without word wrap: the soft breaks left are undone by the
    // layout, so only the hard ones made here remain.
    const Case cases[] = {
        // The wrap break before the row becomes a newline.
        {"ab~cd|", 3, FALSE, "ab|cd|"},
        // Joining the end: the wrap-break space at the row's end rejoins the next row.
        {"ab~cd|", 1, TRUE, "ab cd|"},
        // A wrapped tab before the row gets a newline before it.
        {"ab>cd|", 3, FALSE, "ab|>cd|"},
        // A wrapped tab ending the row too, and the field gets its end after it.
        {"ab>", 1, FALSE, "ab|>|"},
        {"ab>", 2, FALSE, "ab|>|"},
        // Without breaks nothing changes but the row's end.
        {"ab|cd", 4, FALSE, "ab|cd|"},
    };
    for (const Case& c : cases) {
        FIELD* field = Make(c.text);
        LETTER* from = At(field, c.from);
        LETTER::FixRowBreaks(from, c.joinEnd);
        EXPECT_EQ(Text(field), c.after) << c.text << c.from;
        EXPECT_EQ(from->GetField(), field);
        EXPECT_FALSE(field->IsLayoutDirty());
    }
    // The hard newline has a newline's flags; the rejoined space stays a separator.
    FIELD* field = Make("ab~cd|");
    LETTER::FixRowBreaks(At(field, 3), FALSE);
    EXPECT_EQ(At(field, 2)->GetCode(), 10u);
    EXPECT_EQ(At(field, 2)->GetFlags() & 0xFF, static_cast<uint32_t>(LF_SEPARATOR | LF_NEWLINE | LF_CONTROL));
    field = Make("ab~cd|");
    LETTER::FixRowBreaks(At(field, 0), TRUE);
    EXPECT_EQ(At(field, 2)->GetFlags() & 0xFF, static_cast<uint32_t>(LF_SEPARATOR));
}

TEST_F(LetterWalks, BreakAfter) {
    FIELD* field = Make("a|\x0B");
    LETTER* newline = At(field, 1);
    LETTER* left = At(field, 2);
    struct Case {
        int justification;
        BOOL newlineBreaks, leftBreaks;
    };
    const Case cases[] = {{JUST_OFF, TRUE, TRUE}, {JUST_LEFT, TRUE, TRUE}, {JUST_RIGHT, FALSE, TRUE},
                          {JUST_FULL, FALSE, TRUE}};
    for (const Case& c : cases) {
        field->m_horizontal = static_cast<BYTE>(c.justification);
        EXPECT_EQ(LETTER::IsBreakAfter(newline), c.newlineBreaks) << c.justification;
        EXPECT_EQ(LETTER::IsBreakAfter(left), c.leftBreaks) << c.justification;
        EXPECT_FALSE(LETTER::IsBreakAfter(At(field, 0)));
    }
    KPTR<LETTER> alone(new LETTER(11, font, nullptr, 0, 0, 1));
    EXPECT_FALSE(LETTER::IsBreakAfter(alone));  // not in a field
}

TEST_F(LetterWalks, RunEndSpacing) {
    FIELD* field = Make("a|");
    LETTER* end = At(field, 1);
    end->SetFont(nullptr);
    EXPECT_FALSE(LETTER::HasRunEndSpacing(end));  // no font, no offsets
    KPTR<FONT> own = Font("DejaVu Sans");
    end->SetFont(own);
    EXPECT_FALSE(LETTER::HasRunEndSpacing(end));
    own->m_kerning = 5e-7;  // within the tolerance
    EXPECT_FALSE(LETTER::HasRunEndAcross(end));
    own->m_kerning = -2;
    EXPECT_TRUE(LETTER::HasRunEndSpacing(end));
    EXPECT_TRUE(LETTER::HasRunEndAcross(end));
    EXPECT_FALSE(LETTER::HasRunEndAlong(end));
    At(field, 0)->SetFont(own);
    EXPECT_FALSE(LETTER::HasRunEndSpacing(At(field, 0)));  // only run ends carry spacing
    own->m_kerning = 0;
    own->m_leading = 10;
    EXPECT_TRUE(LETTER::HasRunEndAlong(end));
    own->m_leading = 0;
    end->m_ty = 0.5;
    EXPECT_TRUE(LETTER::HasRunEndAlong(end));
    end->SetFont(nullptr);
    EXPECT_TRUE(LETTER::HasRunEndSpacing(end));
    EXPECT_FALSE(LETTER::HasRunEndAlong(end));
}

// ---- line runs ----------------------------------------------------------------------------------

// Looks with the line-detail flags of the old notation: bit 0 underline under letters, bit 1 under
// spaces, bit 2 frame behind letters, bit 3 behind spaces.
KPTR<LOOK> LookOf(int underline, int frame) {
    KPTR<LOOK> look(new LOOK);
    if (underline) {
        auto* u = new UNDERLINE;
        u->m_spaces = underline == 2 ? 1 : 0;
        look->AddDetail(u);
    }
    if (frame) {
        auto* f = new FRAME;
        f->m_spaces = frame == 2 ? 1 : 0;
        look->AddDetail(f);
    }
    return look;
}

class LineRuns : public LetterWalks {
protected:
    // The letters of a text in one look; the spaces in another when given.
    FIELD* Looked(const std::string& text, LOOK* look, LOOK* spaceLook = nullptr) {
        FIELD* field = Make(text, look);
        if (spaceLook)
            for (LETTER* l : Letters(field))
                if (l->GetCode() == ' ')
                    l->AssignLook(spaceLook);
        return field;
    }
    static std::vector<int> DrawModes(FIELD* field) {
        std::vector<int> modes;
        for (LETTER* l : Letters(field)) {
            LETTER::IsVisible(l);
            modes.push_back(l->GetDrawMode());
        }
        return modes;
    }
};

TEST_F(LineRuns, DrawModes) {
    KPTR<LOOK> underLetters = LookOf(1, 0), underAll = LookOf(2, 0);
    KPTR<LOOK> frameLetters = LookOf(0, 1), frameAll = LookOf(0, 2);
    KPTR<LOOK> plain = LookOf(0, 0), both = LookOf(2, 2);
    struct Case {
        std::string text;
        LOOK* look;
        LOOK* spaceLook;
        std::vector<int> modes;
    };
    const Case cases[] = {
        // Underline under letters only: the space breaks the run.
        {"a b", underLetters, nullptr, {4, 4, 4}},
        // Under spaces too: one run.
        {"a b", underAll, nullptr, {1, 2, 3}},
        // Frames the same way.
        {"a b", frameLetters, nullptr, {4, 4, 4}},
        {"a b", frameAll, nullptr, {1, 2, 3}},
        {"ab cd", underLetters, nullptr, {1, 3, 4, 1, 3}},
        // No line detail at all.
        {"ab", plain, nullptr, {4, 4}},
        // Only spaces carry it.
        {"a  b", plain, underAll, {4, 1, 3, 4}},
        // Controls and wrap breaks interrupt every run.
        {"ab|cd", both, nullptr, {1, 3, 4, 1, 3}},
        {"ab~cd", both, nullptr, {1, 3, 4, 1, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrawModes(Looked(c.text, c.look, c.spaceLook)), c.modes) << c.text;
    FIELD* field = Looked("abc", underLetters);
    EXPECT_EQ(LETTER::IsVisible(At(field, 0)), 1);
    EXPECT_EQ(LETTER::IsVisible(At(field, 2)), 3);
    EXPECT_EQ(LETTER::IsVisible(At(field, 1)), 1);
    field = Looked("a", underLetters);
    EXPECT_EQ(LETTER::IsVisible(At(field, 0)), 4);
    field = Looked("a", plain);
    EXPECT_EQ(LETTER::IsVisible(At(field, 0)), 0);
}

TEST_F(LineRuns, TheLayoutSetsDrawModes) {
    KPTR<LOOK> underLetters = LookOf(1, 0);
    FIELD* field = Field();
    Put(field, u"ab c", nullptr, underLetters);
    field->UpdateLayout();
    EXPECT_EQ(DrawModes(field), (std::vector<int>{1, 3, 4, 4, 4}));
    std::vector<int> laidOut;
    field->UpdateLayout();
    for (LETTER* l : Letters(field))
        laidOut.push_back(l->GetDrawMode());
    EXPECT_EQ(laidOut, (std::vector<int>{1, 3, 4, 4, 4}));
    // The details take the new draw mode as drawn.
    LETTER* b = Letters(field)[1];
    b->UpdateDetails();
    EXPECT_EQ(b->m_drawnMode, 3);
}

// A space that word wrap turns into a break ends the underline of the word before it in the same
// layout pass, not one pass later.
TEST_F(LineRuns, AWrapBreakEndsTheRunBeforeItInTheSamePass) {
    KPTR<LOOK> underAll = LookOf(2, 0);
    FIELD* field = Field(nullptr, 1);
    Put(field, u"aaa bbb", nullptr, underAll);
    field->UpdateLayout();
    std::vector<LETTER*> l = Letters(field);
    ASSERT_FALSE(l[3]->Is(LF_WRAP_BREAK));
    // The box narrowed so that "bbb" no longer fits after the space.
    field->SetBox(new FBOX(0, 100, 0.75 * l[6]->GetRowEndEdge(), 0));
    field->Changed();
    field->UpdateLayout();
    ASSERT_TRUE(l[3]->Is(LF_WRAP_BREAK));
    std::vector<int> laidOut;
    for (LETTER* letter : l)
        laidOut.push_back(letter->GetDrawMode());
    EXPECT_EQ(laidOut, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST_F(LineRuns, RunsOfOneDetail) {
    const LINE_DETAIL underlineWord{LINE_DETAIL_UNDERLINE, LINE_SCOPE_WORD, 0};
    const LINE_DETAIL underlineWordSpaces{LINE_DETAIL_UNDERLINE, LINE_SCOPE_WORD, 1};
    const LINE_DETAIL frameWord{LINE_DETAIL_FRAME, LINE_SCOPE_WORD, 0};
    const LINE_DETAIL otherWord{LINE_DETAIL_OTHER, LINE_SCOPE_WORD, 0};
    const LINE_DETAIL underlineRow{LINE_DETAIL_UNDERLINE, LINE_SCOPE_ROW, 0};
    const LINE_DETAIL underlineLetter{LINE_DETAIL_UNDERLINE, 26, 0};
    KPTR<LOOK> underLetters = LookOf(1, 0), underAll = LookOf(2, 0), frameAll = LookOf(0, 2);
    KPTR<LOOK> plain = LookOf(0, 0), both = LookOf(2, 2);
    struct Case {
        const char* text;
        LOOK* look;
        LINE_DETAIL detail;
        int from, start, end;
    };
    const Case cases[] = {
        // Letters only: the run of 'a' is 'a' alone.
        {"a b", underLetters, underlineWord, 0, 0, 0},
        {"a b", underLetters, underlineWord, 2, 2, 2},
        // Spaces underlined by the look join the words.
        {"a b", underAll, underlineWord, 0, 0, 2},
        {"a b", underAll, underlineWord, 2, 0, 2},
        // Started from a separator the run is that letter...
        {"a b", underAll, underlineWord, 1, 1, 1},
        // ...unless the detail is drawn under spaces and the separator is a space.
        {"a b", underAll, underlineWordSpaces, 1, 0, 2},
        {"a|b", underAll, underlineWordSpaces, 1, 1, 1},
        // A frame reads the frame bits.
        {"a b", frameAll, frameWord, 0, 0, 2},
        {"a b", underAll, frameWord, 0, 0, 0},
        // Other details: the word around the letter.
        {"ab cd", both, otherWord, 4, 3, 4},
        {"ab cd", both, otherWord, 2, 2, 2},
        // Row scope: to the row's ends, whatever the looks.
        {"ab cd|ef", plain, underlineRow, 3, 0, 5},
        {"ab cd|ef", plain, underlineRow, 7, 6, 7},
        // Any other scope: the letter alone.
        {"ab cd", both, underlineLetter, 1, 1, 1},
    };
    for (const Case& c : cases) {
        FIELD* field = Looked(c.text, c.look);
        LETTER* from = At(field, c.from);
        EXPECT_EQ(Index(field, LETTER::GetRunStart(from, c.detail)), c.start) << c.text << " " << c.from;
        EXPECT_EQ(Index(field, LETTER::GetRunEnd(from, c.detail)), c.end) << c.text << " " << c.from;
    }
    // A detail of a look describes its own run.
    auto* frame = new FRAME;
    frame->m_spaces = 1;
    KPTR<DETAIL> held(frame);
    const LINE_DETAIL d = LineDetailOf(frame, LINE_SCOPE_ROW);
    EXPECT_EQ(d.kind, LINE_DETAIL_FRAME);
    EXPECT_EQ(d.spaces, 1);
    EXPECT_EQ(d.scope, LINE_SCOPE_ROW);
}

}  // namespace
