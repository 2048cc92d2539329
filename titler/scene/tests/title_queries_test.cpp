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
// break becomes a newline), then the row end carries the leading.
TEST_F(TitleQueries, LeadingTurnsTheWrapBreaksOfItsRowsIntoNewlines) {
    FIELD* field = cmd_field(new FBOX(0, 100, 9, 0), nullptr, nullptr, font.Get(), nullptr, nullptr, JUST_OFF,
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
    ASSERT_NE(first->m_row, last->m_row);
    const double before = LETTER::GetRowEnd(breaks[0]->Next(), FALSE)->GetLeadingHeight();
    doc->ApplyLeading(1.0, first, last, first, TRUE);
    for (LETTER* b : breaks)
        EXPECT_EQ(b->GetCode(), static_cast<unsigned>('\n'));
    EXPECT_NE(LETTER::GetRowEnd(breaks[0]->Next(), FALSE)->GetLeadingHeight(), before);
}

}  // namespace
