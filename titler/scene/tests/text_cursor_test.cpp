// The text cursor driven through command text: every move code, the floating cursor in the blank
// of a row end, empty rows made on the way, tabs, and the row_number variable.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/DOC_MANAGER.h"
#include "app/PREFERENCE.h"
#include "app/STYLE_DOC.h"
#include "lang/KError.h"
#include "letter_field_kit.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "lang/UNDOER.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"
#include "scene/TABLIST.h"
#include "scene/TextCursor.h"

namespace {

int EvalInt(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return kval_int(&result);
}

class TextCursor : public TypedField {
protected:
    // A current field holding the text, typed; '|' is a newline and '^' a tab.
    FIELD* Field(const char* text, int horizontal = JUST_OFF, int vertical = JUST_OFF) {
        FIELD* field = TypedFieldOf(text, horizontal, vertical);
        field->UpdateLayout();
        return field;
    }
    static int IndexOf(FIELD* field, LETTER* letter) {
        std::vector<LETTER*> l = Letters(field);
        for (size_t i = 0; i < l.size(); i++)
            if (l[i] == letter)
                return static_cast<int>(i);
        return -1;
    }
    // The field's text, control letters as '|' (newline) and '^' (tab).
    static std::string Text(FIELD* field) {
        std::string s;
        for (LETTER* l : Letters(field))
            s += l->GetCode() == 9 ? '^' : l->GetCode() < 32 ? '|' : static_cast<char>(l->GetCode());
        return s;
    }
    static std::string Selected(FIELD* field) {
        std::string s;
        for (LETTER* l : Letters(field))
            if (l->IsSelected())
                s += l->GetCode() == 9 ? '^' : l->GetCode() < 32 ? '|' : static_cast<char>(l->GetCode());
        return s;
    }
    // The world point at the middle of the letter's box, moved by (dx, dy) of its own units.
    static D2POINT Centre(LETTER* l, double dx = 0, double dy = 0) {
        D4MATRIX m = l->GetMatrix();
        D4MATRIX outer;
        l->GetField()->GetWorldMatrix(outer);
        m.Multiply(outer);
        D2POINT c = l->GetLayoutBox().Center();
        c.x += dx;
        c.y += dy;
        c.Transform(m);
        return c;
    }
    static std::string At(const char* direction, const D2POINT& p) {
        return std::string("text_cursor direction=") + direction + " x=" + std::to_string(p.x) +
               " y=" + std::to_string(p.y);
    }
    void Put(FIELD* field, int index) { Letters(field)[static_cast<size_t>(index)]->SetCursor(FALSE); }
    int Cursor(FIELD* field) { return IndexOf(field, field->LtrCursor(TRUE)); }
};

TEST_F(TextCursor, EachMoveCodeLandsOnItsLetter) {
    //                     0123456 789 0 1
    FIELD* field = Field("ab cd|ef gh");
    ASSERT_EQ(Text(field), "ab cd|ef gh|");
    struct Case {
        const char* direction;
        int from;
        int to;
    } cases[] = {
        {"home", 4, 0},      {"end", 2, 11},      {"right", 0, 1},     {"left", 1, 0},
        {"wordbegin", 4, 3}, {"wordend", 3, 5},   {"rowbegin", 4, 0},  {"rowend", 1, 5},
        {"nextword", 0, 3},  {"nextword", 2, 3},  {"prevword", 4, 3},  {"prevword", 3, 0},
        {"nextrow", 1, 6},   {"down", 1, 7},      {"up", 7, 1},        {"left", 6, 5},
        {"right", 4, 5},     {"rowend", 7, 11},   {"nextword", 9, 0},  {"prevword", 0, 11},
    };
    for (const Case& c : cases) {
        Put(field, c.from);
        Exec(std::string("text_cursor direction=") + c.direction);
        EXPECT_EQ(Cursor(field), c.to) << c.direction << " from " << c.from;
    }
    // Back from a row's start lands in the blank at the far end of the row before.
    Put(field, 6);
    Exec("text_cursor direction=prevrow");
    EXPECT_EQ(Cursor(field), 5);
    EXPECT_GT(field->GetRowAdvance(), 0);
    EXPECT_EQ(Text(field), "ab cd|ef gh|");
}

TEST_F(TextCursor, FloatsIntoTheRowEndBlankInSpaceSteps) {
    FIELD* field = Field("ab|cd", JUST_LEFT);
    const double a = font->GetSpaceAdvance();
    ASSERT_GT(a, 0);
    Put(field, 2);
    const double start = field->m_cursorRect[0];
    Exec("text_cursor direction=right");
    EXPECT_EQ(Cursor(field), 2);
    EXPECT_NEAR(field->GetRowAdvance(), a, 1e-9);
    Exec("text_cursor direction=right");
    EXPECT_NEAR(field->GetRowAdvance(), 2 * a, 1e-9);
    EXPECT_NEAR(field->m_cursorRect[0] - start, 2 * a, 1e-9);
    Exec("text_cursor direction=left");
    EXPECT_NEAR(field->GetRowAdvance(), a, 1e-9);
    Exec("text_cursor direction=left");
    EXPECT_EQ(Cursor(field), 2);
    EXPECT_EQ(field->GetRowAdvance(), 0);
    Exec("text_cursor direction=left");
    EXPECT_EQ(Cursor(field), 1);
    // The float grows only while the blank reaches a quarter space past it.
    Put(field, 2);
    const double blank = Letters(field)[2]->m_dx;
    for (int i = 0; i < 1000 && field->GetRowAdvance() + a + a / 4 < blank; i++)
        Exec("text_cursor direction=right");
    const double last = field->GetRowAdvance();
    Exec("text_cursor direction=right");
    EXPECT_EQ(Cursor(field), 3) << "past the blank the cursor goes on to the next row";
    EXPECT_LE(last, blank);
    // Typing at a floating cursor: the letter stands where the cursor is, and the float ends.
    Put(field, 2);
    Exec("text_cursor direction=right");
    Exec("text_cursor direction=right");
    const double at = field->m_cursorRect[2];
    Exec("type \"x\"");
    EXPECT_EQ(field->GetRowAdvance(), 0);
    EXPECT_EQ(Text(field), "ab|x|cd|");
    EXPECT_EQ(Letters(field)[2]->GetCode(), 11u);
    field->UpdateLayout();
    EXPECT_NEAR(Letters(field)[3]->m_x, at, 1e-6) << "the letter stands where the cursor was";
    // The cursor rectangle follows its letter when the row is laid out again.
    LETTER* cursor = field->LtrCursor(FALSE);
    ASSERT_TRUE(cursor);
    EXPECT_NEAR(field->m_cursorRect[0], cursor->m_x, 1e-9);
    Put(field, 1);
    Exec("text_cursor direction=right");
    Exec("text_cursor direction=right");
    const double floated = field->m_cursorRect[0] - field->LtrCursor(FALSE)->m_x;
    Put(field, 0);
    Exec("type \"w\"");
    Put(field, 5);
    Exec("text_cursor direction=right");
    field->UpdateLayout();
    EXPECT_NEAR(field->m_cursorRect[0] - field->LtrCursor(FALSE)->m_x, font->GetSpaceAdvance(), 1e-9);
    EXPECT_GT(floated, 0);
}

TEST_F(TextCursor, TheCursorMatrixFollowsTheFloatAndTheStylesFont) {
    FIELD* field = Field("ab|cd", JUST_LEFT);
    Put(field, 2);
    doc->SetRedrawLevel(3);
    doc->UpdateNodes();
    LETTER* end = field->LtrCursor(FALSE);
    ASSERT_TRUE(end);
    D4MATRIX outer;
    field->GetWorldMatrix(outer);
    // A matrix's origin and its unit upward, in the field's own units.
    auto origin = [&](const D4MATRIX& m) {
        D2POINT p{0, 0}, local;
        p.Transform(m);
        p.InverseTransform(local, outer);
        return local;
    };
    auto height = [&](const D4MATRIX& m) {
        D2POINT a{0, 0}, b{0, 1};
        a.Transform(m);
        b.Transform(m);
        return a.Distance(b);
    };
    // On its letter the cursor takes the letter's own place.
    const D4MATRIX own = end->GetCursorMatrix(FALSE);
    const D4MATRIX& world = end->GetCachedWorldMatrix();
    EXPECT_DOUBLE_EQ(own.m30, world.m30);
    EXPECT_DOUBLE_EQ(own.m31, world.m31);
    // Floating into the blank, it moves along the row by the float.
    Exec("text_cursor direction=right");
    ASSERT_GT(field->GetRowAdvance(), 0);
    const D4MATRIX floated = end->GetCursorMatrix(FALSE);
    EXPECT_NEAR(origin(floated).x - origin(own).x, field->GetRowAdvance(), 1e-6);
    EXPECT_NEAR(origin(floated).y, origin(own).y, 1e-6);
    // In the style's font of twice the letters' size, twice as tall.
    STYLE_DOC style;
    ASSERT_EQ(GetStyleDoc(), &style);
    KPTR<FONT> big = dynamic_cast<FONT*>(Eval("font typeface=\"DejaVu Sans Mono\" size=4").Get());
    ASSERT_TRUE(big);
    style.SetStyle(big, style.GetLook());
    EXPECT_NEAR(height(end->GetCursorMatrix(TRUE)), 2 * height(floated), 1e-3 * height(floated));
}

TEST_F(TextCursor, AFrozenTabBecomesASpacerThatKeepsTheTextAfterItInPlace) {
    FIELD* field = Field("a^b|c", JUST_LEFT);
    KPTR<TABLIST> stops(new TABLIST);
    stops->m_stops = {{TAB_LEFT, 20}};
    field->SetTablist(stops);
    field->UpdateLayout();
    std::vector<LETTER*> letters = Letters(field);
    LETTER* tab = letters[1];
    ASSERT_EQ(tab->GetCode(), 9u);
    const double b = letters[2]->m_x;
    ASSERT_GT(b - letters[0]->m_x, 2 * font->GetSpaceAdvance()) << "the tab stretches";
    // Only tab-like letters freeze.
    letters[0]->FreezeAsSpacer();
    letters[3]->FreezeAsSpacer();
    EXPECT_EQ(Text(field), "a^b|c|");
    tab->FreezeAsSpacer();
    EXPECT_EQ(tab->GetCode(), 6u);
    field->UpdateLayout();
    EXPECT_NEAR(Letters(field)[2]->m_x, b, 1e-6);
}

TEST_F(TextCursor, RowEndOfALoneLetterFloatsToTheFarEnd) {
    FIELD* field = Field("ab||cd", JUST_LEFT);
    Put(field, 3);
    Exec("text_cursor direction=rowend");
    EXPECT_EQ(Cursor(field), 3);
    const double a = font->GetSpaceAdvance();
    LETTER* newline = Letters(field)[3];
    EXPECT_NEAR(field->GetRowAdvance(), std::min(newline->m_dx, field->GetBoxRect().right - a - newline->m_x), 1e-6);
    EXPECT_GT(field->GetRowAdvance(), a);
    // Back from the start of the next row: the float at the far end of the row above.
    Put(field, 4);
    Exec("text_cursor direction=left");
    EXPECT_EQ(Cursor(field), 3);
    EXPECT_GT(field->GetRowAdvance(), a);
}

TEST_F(TextCursor, DiddleLeavesTheCursorWhereItWas) {
    FIELD* field = Field("abc def");
    Put(field, 3);
    Exec("diddle");
    EXPECT_EQ(Cursor(field), 3);
    EXPECT_EQ(field->GetRowAdvance(), 0);
    Exec("diddle count=0");
    EXPECT_EQ(Cursor(field), 3);
}

TEST_F(TextCursor, SelectExtendsFromTheOldCursor) {
    FIELD* field = Field("abcd ef");
    Put(field, 1);
    Exec("text_cursor direction=right select=1");
    Exec("text_cursor direction=right select=1");
    EXPECT_EQ(Selected(field), "bc");
    EXPECT_EQ(doc->m_selectedCount, 2);
    Exec("text_cursor direction=left select=1");
    EXPECT_EQ(Selected(field), "b");
    // A move without select clears the selection.
    Exec("text_cursor direction=right");
    EXPECT_EQ(Selected(field), "");
    Put(field, 0);
    Exec("text_cursor direction=wordend select=1");
    EXPECT_EQ(Selected(field), "abcd");
}

TEST_F(TextCursor, GotoRowColumnInsertsMissingTabs) {
    FIELD* field = Field("a^b|c|d");
    Put(field, 0);
    Exec("text_cursor direction=goto_row_column x=2 y=3");
    EXPECT_EQ(Text(field), "a^b|c|d^^|");
    EXPECT_EQ(Cursor(field), 9);
    EXPECT_EQ(EvalInt("@row_number"), 3);
    // A row with the tabs: the cursor goes after the second and its column is selected.
    FIELD* tabs = Field("x^yy^zz|w");
    Put(tabs, 0);
    Exec("text_cursor direction=goto_row_column x=2 y=1");
    EXPECT_EQ(Cursor(tabs), 5);
    EXPECT_EQ(Selected(tabs), "zz");
    Exec("text_cursor direction=goto_row_column x=1 y=0");
    EXPECT_EQ(Cursor(tabs), 2);
    EXPECT_EQ(Selected(tabs), "yy");
}

TEST_F(TextCursor, RowNumberReadsAndMovesTheCursor) {
    FIELD* field = Field("ab|cd|ef");
    Put(field, 4);
    EXPECT_EQ(EvalInt("@row_number"), 2);
    Exec("@row_number = 3");
    EXPECT_EQ(Cursor(field), 6);
    EXPECT_EQ(EvalInt("@row_number"), 3);
    // 0 and negative rows are refused and change nothing.
    for (const char* ignored : {"@row_number = 0", "@row_number = -2"}) {
        EXPECT_EQ(RunFailure(ignored), "Invalid assignment to @row_number") << ignored;
        EXPECT_EQ(Cursor(field), 6) << ignored;
    }
    // A row past the text is made, as long as it fits the box.
    Exec("@row_number = 5");
    EXPECT_EQ(EvalInt("@row_number"), 5);
    EXPECT_EQ(Text(field), "ab|cd|ef|||");
    // A scrolling document takes rows past the box, but one move makes no more than 1000.
    doc->m_scrollFlags = 1;
    Exec("@row_number = 100000");
    EXPECT_EQ(field->GetRowCount(), 5 + 1000);
    Exec("text_cursor direction=goto_row_column y=30");
    EXPECT_EQ(EvalInt("@row_number"), 30);
    doc->m_scrollFlags = 0;
    // Without a cursor letter the row reads -1.
    field->SetCursorLetter(nullptr);
    EXPECT_EQ(EvalInt("@row_number"), -1);
}

TEST_F(TextCursor, InsertRowOpensAnEmptyRowAboveTheCursorRow) {
    FIELD* field = Field("ab|cd");
    Put(field, 4);
    Exec("text_cursor direction=insert_row");
    EXPECT_EQ(Text(field), "ab||cd|");
    EXPECT_EQ(Cursor(field), 3);
    EXPECT_EQ(EvalInt("@row_number"), 2);
}

TEST_F(TextCursor, UpFromTheFirstRowFillsTheBoxAndWraps) {
    FIELD* field = Field("ab|cd");
    Put(field, 1);
    Exec("text_cursor direction=up");
    const int rows = field->GetRowCount();
    EXPECT_GT(rows, 3);
    EXPECT_EQ(EvalInt("@row_number"), rows);
    // Every row made lies inside the box.
    const WRECT box = field->GetBoxRect();
    for (LETTER* l : Letters(field))
        EXPECT_GE(l->GetAcrossEnd(), box.bottom - 1e-6);
    // Down from the last row finds the box full and wraps to the first letter.
    Exec("text_cursor direction=down");
    EXPECT_EQ(EvalInt("@row_number"), 1);
    // The next row from the last row of a full box goes round to the first letter too.
    Exec("text_cursor direction=end");
    Exec("text_cursor direction=nextrow");
    EXPECT_EQ(Cursor(field), 0);
    EXPECT_EQ(field->GetRowCount(), rows);
}

TEST_F(TextCursor, NextTabWithoutStopsGoesToTheNextField) {
    FIELD* first = Field("ab");
    FIELD* second = Field("cd");
    Put(first, 0);
    doc->m_insertMode = FALSE;
    Exec("text_cursor direction=nexttab");
    EXPECT_EQ(doc->GetCurrentField(FALSE), second);
    EXPECT_EQ(Cursor(second), 2);
    EXPECT_EQ(Selected(second), "cd");
    doc->m_insertMode = TRUE;
    Exec("text_cursor direction=nexttab");
    EXPECT_EQ(doc->GetCurrentField(FALSE), first);
    EXPECT_EQ(Cursor(first), 0);
    EXPECT_EQ(Selected(second), "");
}

TEST_F(TextCursor, TabStopsStepBetweenColumns) {
    FIELD* field = Field("a^b^c|d");
    KVAL v;
    kval_copy(eval_command_text("tablist 20 40"), &v);
    field->SetTablist(dynamic_cast<TABLIST*>(v.Object()));
    ASSERT_EQ(field->GetTabCount(), 2);
    Put(field, 0);
    Exec("text_cursor direction=nexttab");
    EXPECT_EQ(Cursor(field), 2);
    Exec("text_cursor direction=nexttab");
    EXPECT_EQ(Cursor(field), 4);
    Exec("text_cursor direction=prevtab");
    EXPECT_EQ(Cursor(field), 2);
    EXPECT_TRUE(RowHasTab(doc));
    Put(field, 4);
    EXPECT_FALSE(RowHasTab(doc)) << "after the last tab of its row";
}

TEST_F(TextCursor, EachMoveIsOneUndoStep) {
    FIELD* field = Field("abc");
    Put(field, 0);
    Exec("text_cursor direction=right");
    Exec("text_cursor direction=right");
    EXPECT_EQ(Cursor(field), 2);
    cmd_undo();
    EXPECT_EQ(Cursor(field), 1);
    // The rows a move makes go with its undo.
    FIELD* rows = Field("ab|cd");
    Put(rows, 1);
    const int before = rows->GetRowCount();
    Exec("text_cursor direction=up");
    ASSERT_GT(rows->GetRowCount(), before);
    cmd_undo();
    EXPECT_EQ(Text(rows), "ab|cd|");
    EXPECT_EQ(rows->GetRowCount(), before);
    EXPECT_EQ(Cursor(rows), 1);
}

TEST_F(TextCursor, NearestTakesTheLetterAtThePoint) {
    FIELD* field = Field("ab cd|ef");
    std::vector<LETTER*> l = Letters(field);
    Put(field, 0);
    Exec(At("nearest", Centre(l[3])));
    EXPECT_EQ(Cursor(field), 3);
    EXPECT_EQ(field->GetRowAdvance(), 0);
    // Past the end of a row the cursor floats in the newline's blank, out to the point.
    const double space = font->GetSpaceAdvance();
    Exec(At("nearest", Centre(l[5], 6 * font->GetTypefaceSpaceWidth(), 0)));
    EXPECT_EQ(Cursor(field), 5);
    EXPECT_GT(field->GetRowAdvance(), space);
    // Far below the text: empty rows are made down to the point.
    Exec(At("nearest", Centre(l[8], 0, -8 * l[8]->GetLineHeight())));
    EXPECT_GT(EvalInt("@row_number"), 4);
    EXPECT_EQ(Cursor(field), static_cast<int>(Letters(field).size()) - 1);
    // A point beside no letter at all, for scroll: nothing moves.
    Put(field, 1);
    Exec("text_cursor direction=scroll x=-5000 y=-5000");
    EXPECT_EQ(Cursor(field), 1);
}

TEST_F(TextCursor, SetPositionPutsTheCursorAtThePoint) {
    FIELD* field = Field("ab");
    const D2POINT mid = Centre(Letters(field)[0], 0, -10 * Letters(field)[0]->GetLineHeight());
    D2POINT target;
    target.x = 150;
    target.y = mid.y;
    Exec(At("set_position", target));
    // A new empty row, and before its newline a tab position out to the point.
    EXPECT_EQ(Text(field), "ab|||");
    std::vector<LETTER*> l = Letters(field);
    EXPECT_EQ(l[3]->GetCode(), 11u);
    EXPECT_EQ(Cursor(field), 4);
    EXPECT_NEAR(l[3]->m_tx, 150 - field->GetBoxRect().left, 1e-9);
    EXPECT_NEAR(Centre(l[4]).y, mid.y, l[4]->GetLineHeight());
    EXPECT_GT(Centre(l[4]).x, Centre(l[1]).x + 100);
}

TEST_F(TextCursor, LeftFollowsTheTextDirection) {
    // Right to left: left goes on in the text's order.
    {
        KVAL v;
        kval_copy(eval_command_text("font typeface=\"DejaVu Sans Mono\" size=2 orientation=right_to_left"), &v);
        font = dynamic_cast<FONT*>(v.Object());
        ASSERT_TRUE(font);
        FIELD* rtl = Field("abc");
        ASSERT_EQ(rtl->GetDirection(), ORIENT_RTL);
        Put(rtl, 1);
        Exec("text_cursor direction=left");
        EXPECT_EQ(Cursor(rtl), 2);
        Exec("text_cursor direction=right");
        EXPECT_EQ(Cursor(rtl), 1);
    }
    // A vertical field: left goes on to the next column, right back.
    KVAL v;
    kval_copy(eval_command_text("font typeface=\"DejaVu Sans Mono\" size=2 orientation=top_to_bottom"), &v);
    font = dynamic_cast<FONT*>(v.Object());
    ASSERT_TRUE(font);
    FIELD* field = Field("ab|cd");
    ASSERT_TRUE(field->IsVertical());
    Put(field, 1);
    Exec("text_cursor direction=left");
    EXPECT_EQ(EvalInt("@row_number"), 2);
    Exec("text_cursor direction=down");
    Exec("text_cursor direction=up");
    EXPECT_EQ(EvalInt("@row_number"), 2);
}

// The style follows the letters the cursor selects; a plain move after a selection brings back the
// style saved when the cursor left its letter, unless the style follows the text anyway
// (auto_select).
TEST_F(TextCursor, StyleFollowsTheSelectionAndComesBackAfterIt) {
    STYLE_DOC style;
    ASSERT_EQ(GetStyleDoc(0), &style);
    style.SetStyle(font, nullptr);
    TypedFieldOf("ab");
    KPTR<FONT> big(dynamic_cast<FONT*>(Eval("font typeface=\"DejaVu Sans Mono\" size=5").Get()));
    ASSERT_TRUE(big);
    style.SetStyle(big, nullptr);
    TypeKeys("cd");
    FIELD* field = doc->GetCurrentField(FALSE);
    ASSERT_EQ(Text(field), "abcd|");
    FONT* small = Letters(field)[0]->GetFont();
    FONT* large = Letters(field)[2]->GetFont();
    ASSERT_NE(small, large);

    Exec("text_cursor direction=home");
    Exec("text_cursor direction=right select=1");
    EXPECT_TRUE(style.GetFont()->IsEqual(small));
    Exec("text_cursor direction=right");
    Exec("text_cursor direction=right select=1");
    ASSERT_EQ(Selected(field), "c");
    EXPECT_TRUE(style.GetFont()->IsEqual(large));
    // auto_select on: the style stays with the text the cursor left.
    Exec("text_cursor direction=right");
    EXPECT_TRUE(style.GetFont()->IsEqual(large));

    PREFERENCE* preference = GetPreference();
    const int autoSelect = preference->m_autoSelect;
    preference->m_autoSelect = 0;
    // Typing on in the small style, the user selects a large letter and moves on.
    style.SetStyle(small, nullptr);
    Exec("text_cursor direction=left select=1");
    ASSERT_EQ(Selected(field), "d");
    EXPECT_TRUE(style.GetFont()->IsEqual(large));
    Exec("text_cursor direction=left");
    EXPECT_EQ(Selected(field), "");
    EXPECT_TRUE(style.GetFont()->IsEqual(small));

    // select: all letters give the first one's style; nothing selected and the style locked, the
    // saved one comes back.
    preference->m_autoSelect = autoSelect;
    style.SetStyle(big, nullptr);
    Exec("select what=all");
    EXPECT_TRUE(style.GetFont()->IsEqual(small));
    style.SetStyle(big, nullptr);
    style.SetLocked(1);
    Exec("select what=none");
    EXPECT_TRUE(style.GetFont()->IsEqual(small));
    style.SetLocked(0);
}

}  // namespace
