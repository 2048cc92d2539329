// What a title's letters answer: a letter's far edge, and the leading command across rows that a
// wrap ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "letter_field_kit.h"
#include "render/KCOLOR.h"
#include "render/LOOK.h"
#include "scene/FACE.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/Justify.h"

namespace {

class TitleQueries : public TypedField {};

// The far edge is the end plus the advance at the glyph's scale; a break letter answers for the
// letter before it.
TEST_F(TitleQueries, RightEdgeAddsTheAdvanceAndBreaksLookBack) {
    FIELD* field = TypedFieldOf("ab c");
    std::vector<LETTER*> letters = Letters(field);
    ASSERT_GE(letters.size(), 4u);
    LETTER* b = letters[1];
    LETTER* blank = letters[2];
    const double right = b->GetEndX(FALSE) + b->m_glyphAdvance * b->m_glyphMatrix.m00;
    EXPECT_DOUBLE_EQ(b->GetRightX(FALSE), right);
    EXPECT_GT(b->GetRightX(FALSE), b->GetEndX(FALSE));
    EXPECT_DOUBLE_EQ(b->GetRightY(FALSE), b->GetEndY(FALSE) + b->m_glyphAdvance * b->m_glyphMatrix.m11);
    if (blank->Is(LF_BREAK) && !blank->Is(LF_SPACER))
        EXPECT_DOUBLE_EQ(blank->GetRightX(FALSE), right);
}

// Leading across rows that word wrap ended: each such row first gets its newline letters (a wrap
// break becomes a newline), then the row end carries the leading: the first row its distance from
// the anchor's row times the step, every later row the step, which is the amount itself for rows
// spaced one by one and the amount spread over the rows' steps otherwise.
TEST_F(TitleQueries, LeadingTurnsTheWrapBreaksOfItsRowsIntoNewlines) {
    const struct {
        const char* name;
        double amount;
        BOOL individual;
        bool anchorLast;
        double expected[4];  // each row end's leading added
    } cases[] = {
        {"one by one from the first row", 1.0, TRUE, false, {0.0, 1.0, 1.0, 1.0}},
        {"spread, from the last row", 3.0, FALSE, true, {-3.0, 1.0, 1.0, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FIELD* field = cmd_field(new FBOX(0, 100, 5, 0), nullptr, nullptr, font.Get(), nullptr, nullptr, JUST_OFF,
                                 JUST_OFF, 4.0, 1, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(field);
        TypeKeys("aaa bbb ccc ddd");
        if (field->IsLayoutDirty())
            field->UpdateLayout();
        std::vector<LETTER*> letters = Letters(field);
        std::vector<LETTER*> breaks;
        for (LETTER* l : letters)
            if (l->Is(LF_WRAP_BREAK) && l->GetCode() != '\n')
                breaks.push_back(l);
        ASSERT_GE(breaks.size(), 1u) << "the text should wrap into several rows";
        LETTER* first = LETTER::GetRowEnd(letters.front(), FALSE);
        LETTER* last = LETTER::GetRowEnd(letters.back(), FALSE);
        // The first letter of each row, to find the row's end again after its breaks are mended.
        std::vector<LETTER*> rows;
        for (LETTER* l : letters)
            if (rows.empty() || l->m_row != rows.back()->m_row)
                rows.push_back(l);
        ASSERT_EQ(rows.size(), 4u) << "a word to a row";
        ASSERT_EQ(last->m_row - first->m_row, 3);
        std::vector<double> before;
        for (LETTER* row : rows)
            before.push_back(LETTER::GetRowEnd(row, FALSE)->GetLeadingHeight());
        doc->ApplyLeading(c.amount, first, last, c.anchorLast ? last : first, c.individual);
        for (LETTER* b : breaks)
            EXPECT_EQ(b->GetCode(), static_cast<unsigned>('\n'));
        for (size_t i = 0; i < rows.size(); i++)
            EXPECT_DOUBLE_EQ(LETTER::GetRowEnd(rows[i], FALSE)->GetLeadingHeight() - before[i], c.expected[i])
                << "row " << i;
    }
}

}  // namespace
