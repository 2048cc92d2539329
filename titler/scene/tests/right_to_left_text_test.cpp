// Text in the scripts that read right to left, typed through the command language into fields
// under the user's code page: accented letters composed, the Arabic contextual forms of beh
// sequences with hamza and tatweel, lam-alef, and the order and places of the letters of a row.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/STYLE_DOC.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "letter_field_kit.h"

namespace {

using Codes = std::vector<unsigned>;

class RightToLeftText : public LetterField {
protected:
    // A font made by the `font` command; it becomes the style's font, which typed letters take.
    KPTR<FONT> StyleFont(const char* options) {
        KVAL result;
        const std::string command = std::string("font typeface=\"DejaVu Sans\" size=2 ") + options;
        kval_copy(eval_command_text(command.c_str()), &result);
        KPTR<FONT> f(dynamic_cast<FONT*>(result.Object()));
        if (STYLE_DOC* style = GetStyleDoc())
            style->SetStyle(f, style->GetLook());
        return f;
    }
    // Each code typed with the `letter` command.
    static void TypeCodes(const std::u16string& text) {
        for (char16_t c : text) {
            const std::string command = "letter code=" + std::to_string(static_cast<unsigned>(c));
            execute_command_text(command.c_str());
        }
    }
    // The typed letters, without the field's closing newline, after a layout.
    static std::vector<LETTER*> Typed(FIELD* field) {
        field->UpdateLayout();
        std::vector<LETTER*> out;
        for (LETTER* l : Letters(field))
            if (l->Next() || l->GetCode() != '\n')
                out.push_back(l);
        return out;
    }
    static Codes GlyphCodesOf(const std::vector<LETTER*>& letters) {
        Codes out;
        for (LETTER* l : letters)
            out.push_back(l->m_glyphCode);
        return out;
    }
    // Each letter starts where the one before it ends: right to left, each step is the letter's
    // advance to the left.
    static void ExpectLaidOutRightToLeft(const std::vector<LETTER*>& letters, double right) {
        ASSERT_FALSE(letters.empty());
        EXPECT_NEAR(letters[0]->m_x, right, 1e-9);
        for (size_t i = 0; i < letters.size(); ++i) {
            EXPECT_EQ(letters[i]->m_direction, 2) << i;
            EXPECT_LT(letters[i]->m_dx, 0) << i;
            if (i > 0 && !letters[i]->Is(LF_OVERLAY)) {
                EXPECT_NEAR(letters[i]->m_x, letters[i - 1]->m_x + letters[i - 1]->m_dx, 1e-9) << i;
                EXPECT_LT(letters[i]->m_x, letters[i - 1]->m_x) << i;
            }
        }
    }
};

TEST_F(RightToLeftText, AccentedLettersComposeAsTheyAreTyped) {
    plat::SetAnsiCodePage(1252);
    KPTR<FONT> style = StyleFont("");
    FIELD* field = Field(style);
    execute_command_text("type \"e\xB4"
                         "a\xA8"
                         "c\xB8 x\xB4\"");
    EXPECT_EQ(GlyphCodesOf(Typed(field)), (Codes{0xE9, 0xE4, 0xE7, ' ', 'x', 0xB4}));
    // The letters hold the composed characters; the accents left the field.
    EXPECT_EQ(Typed(field)[0]->GetCode(), 0xE9u);
    EXPECT_EQ(Typed(field).size(), 6u);
}

TEST_F(RightToLeftText, ArabicFormsInAFieldUnderTheArabicPage) {
    plat::SetAnsiCodePage(1256);
    KPTR<FONT> style = StyleFont("orientation=right_to_left");
    FIELD* field = Field(style);
    ASSERT_EQ(field->GetDirection(), ORIENT_RTL);
    // beh beh hamza beh tatweel beh, a space, lam alef, beh lam alef
    TypeCodes(u"\u0628\u0628\u0621\u0628\u0640\u0628 \u0644\u0627 \u0628\u0644\u0627");
    const std::vector<LETTER*> letters = Typed(field);
    EXPECT_EQ(GlyphCodesOf(letters),
              (Codes{0xFE91, 0xFE90, 0xFE80, 0xFE91, 0xE008, 0xFE90, ' ', 0xFEFB, ' ', 0xFE91, 0xFEFC}));
    // The ligatures are one letter each with their private code.
    EXPECT_EQ(letters[7]->GetCode(), 0xE001u);
    EXPECT_EQ(letters[10]->GetCode(), 0xE001u);
    // The row runs from the right edge of the box to the left, in typed order.
    ExpectLaidOutRightToLeft(letters, field->GetBoxRect().right);
    for (LETTER* l : letters)
        EXPECT_GT(l->m_advance, 0) << l->m_glyphCode;
}

TEST_F(RightToLeftText, TypingNextToALetterChangesItsForm) {
    plat::SetAnsiCodePage(1256);
    KPTR<FONT> style = StyleFont("orientation=right_to_left");
    FIELD* field = Field(style);
    TypeCodes(u"\u0628");
    EXPECT_EQ(GlyphCodesOf(Typed(field)), (Codes{0xFE8F}));
    TypeCodes(u"\u0628");
    EXPECT_EQ(GlyphCodesOf(Typed(field)), (Codes{0xFE91, 0xFE90}));
    TypeCodes(u"\u0628");
    EXPECT_EQ(GlyphCodesOf(Typed(field)), (Codes{0xFE91, 0xFE92, 0xFE90}));
    // Taking the last one out gives the middle one its final form again.
    Typed(field)[2]->Detach();
    EXPECT_EQ(GlyphCodesOf(Typed(field)), (Codes{0xFE91, 0xFE90}));
}

TEST_F(RightToLeftText, HebrewRowUnderTheHebrewPage) {
    plat::SetAnsiCodePage(1255);
    KPTR<FONT> style = StyleFont("orientation=right_to_left");
    FIELD* field = Field(style);
    TypeCodes(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
    const std::vector<LETTER*> letters = Typed(field);
    // Hebrew letters have no contextual forms.
    EXPECT_EQ(GlyphCodesOf(letters),
              (Codes{0x05E9, 0x05DC, 0x05D5, 0x05DD, ' ', 0x05E2, 0x05D5, 0x05DC, 0x05DD}));
    ExpectLaidOutRightToLeft(letters, field->GetBoxRect().right);
    // The closing newline reads as its field does.
    EXPECT_EQ(field->GetLastLetter(FALSE)->GetDirection(), 2);
}

TEST_F(RightToLeftText, HebrewLettersInALeftToRightFieldStillStepLeft) {
    plat::SetAnsiCodePage(1255);
    KPTR<FONT> style = StyleFont("");
    FIELD* field = Field(style);
    TypeCodes(u"\u05D0\u05D1");
    const std::vector<LETTER*> letters = Typed(field);
    EXPECT_EQ(field->GetDirection(), ORIENT_LTR);
    EXPECT_EQ(letters[0]->m_direction, 2);
    EXPECT_LT(letters[0]->m_dx, 0);
    EXPECT_EQ(field->GetLastLetter(FALSE)->GetDirection(), 1);
}

}  // namespace

// A run of left-to-right letters in a right-to-left row ends at the row's end on the first layout too,
// when none of its letters has been measured yet, and a second layout leaves it there.
TEST_F(RightToLeftText, LatinRunEndsAtTheRowEndOnTheFirstLayout) {
    KPTR<FONT> style = StyleFont("orientation=right_to_left");
    FIELD* field = Field(style, 0, 40);
    execute_command_text("type \"qr\"");
    field->RequestLayout();
    const std::vector<LETTER*> letters = Typed(field);
    ASSERT_EQ(letters.size(), 2u);
    const double right = field->GetBoxRect().right;
    EXPECT_NEAR(letters[1]->m_x + letters[1]->m_dx, right, 1e-9);
    EXPECT_NEAR(letters[0]->m_x + letters[0]->m_dx, letters[1]->m_x, 1e-9);
    const double first = letters[0]->m_x;
    field->RequestLayout();
    field->UpdateLayout();
    EXPECT_NEAR(letters[0]->m_x, first, 1e-9);
}

namespace {

// The letters' places along the row: the start and end edge of each (a right-to-left letter is
// drawn to the left of its position).
struct Span {
    double from, to;
};
Span SpanOf(const LETTER* l, bool vertical = false) {
    const double at = vertical ? l->m_y : l->m_x;
    const double step = vertical ? l->m_dy : l->m_dx;
    return {std::min(at, at + step), std::max(at, at + step)};
}

// A Hebrew run in a left-to-right row stands between the letters around it, in its own order:
// a b | bet alef | c d.
TEST_F(RightToLeftText, AnOppositeRunStandsBetweenItsNeighbours) {
    plat::SetAnsiCodePage(1255);
    KPTR<FONT> style = StyleFont("");
    FIELD* field = Field(style);
    TypeCodes(u"ab\u05D0\u05D1cd");
    const std::vector<LETTER*> l = Typed(field);
    ASSERT_EQ(l.size(), 6u);
    const double left = field->GetBoxRect().left;
    EXPECT_NEAR(SpanOf(l[0]).from, left, 1e-9);
    // Left to right on the page: a, b, bet, alef, c, d, each meeting the next.
    const int order[] = {0, 1, 3, 2, 4, 5};
    for (int i = 1; i < 6; i++)
        EXPECT_NEAR(SpanOf(l[order[i]]).from, SpanOf(l[order[i - 1]]).to, 1e-9) << i;
}

// In a right-to-left field the run after a centering letter is centred, and the run after a
// left tab starts at the stop.
TEST_F(RightToLeftText, RightToLeftRunsAlignOnTheirStops) {
    plat::SetAnsiCodePage(1255);
    KPTR<FONT> style = StyleFont("orientation=right_to_left");
    const double right = 40;
    {
        FIELD* field = Field(style, 0, right);
        execute_command_text("text_control code=centerrow");
        TypeCodes(u"\u05D0\u05D1");
        const std::vector<LETTER*> l = Typed(field);
        ASSERT_EQ(l.size(), 3u);
        const double from = SpanOf(l[2]).from, to = SpanOf(l[1]).to;
        EXPECT_NEAR((from + to) / 2, right / 2, 1e-9);
    }
    {
        FIELD* field = Field(style, 0, right);
        execute_command_text("$t = tablist left 50");
        field->SetTablist(dynamic_cast<TABLIST*>(k_object(eval_command_text("$t"))));
        execute_command_text("text_control code=tab");
        TypeCodes(u"\u05D0\u05D1");
        const std::vector<LETTER*> l = Typed(field);
        ASSERT_EQ(l.size(), 3u);
        EXPECT_NEAR(SpanOf(l[2]).from, right / 2, 1e-9);
    }
}

}  // namespace
namespace {

// Rotated columns turn at a run of the other direction as rows do, downwards: a b | bet alef | c d.
// Upright columns do not turn.
TEST_F(RightToLeftText, RotatedColumnsTurnAtAnOppositeRun) {
    plat::SetAnsiCodePage(1255);
    for (const char* orientation : {"orientation=top_to_bottom_rotated", "orientation=top_to_bottom"}) {
        const bool rotated = std::string(orientation).find("rotated") != std::string::npos;
        KPTR<FONT> style = StyleFont(orientation);
        FIELD* field = Field(style);
        TypeCodes(u"ab\u05D0\u05D1cd");
        const std::vector<LETTER*> l = Typed(field);
        ASSERT_EQ(l.size(), 6u);
        const std::vector<int> order = rotated ? std::vector<int>{0, 1, 3, 2, 4, 5} : std::vector<int>{0, 1, 2, 3, 4, 5};
        for (size_t i = 1; i < order.size(); i++)
            EXPECT_NEAR(SpanOf(l[static_cast<size_t>(order[i])], true).to,
                        SpanOf(l[static_cast<size_t>(order[i - 1])], true).from, 1e-9)
                << orientation << " " << i;
        field->DetachFromDoc(0);
    }
}

}  // namespace
