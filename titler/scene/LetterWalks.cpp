/*
 * Finds rows and words by walking the letter chain, and edits the letters that end rows. A row's
 * last letter carries LF_RUN_END and words are parted by LF_SEPARATOR letters, so the walks need
 * no index of their own. With its create argument set, GetRowEnd may add letters, and the cursor
 * functions pass it on, so asking for a row end can change the field. FixRowBreaks settles the
 * breaks around a row, and FreezeAsSpacer relies on it before measuring a gap.
 */
#include "scene/LetterWalks.h"

#include <cmath>

#include "lang/KVAL.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"

namespace {

bool NotNearZero(double value) { return std::fabs(value) > 1e-6; }

// A newline letter in the style of another letter, put before it.
LETTER* InsertNewlineBefore(LETTER* letter) {
    KPTR<LETTER> newline(new LETTER('\n', letter->GetFont(), letter->GetLook(), 0, 0, 1));
    FIELD::InsertLetter(newline, letter, TRUE);
    return newline;
}

}  // namespace

// The letter's own run-end flag is not tested, because a row end belongs to the row it closes. In
// "ab", newline, "cd", both b and the newline answer a, while d answers c.
LETTER* LETTER::GetRowStart(LETTER* letter) {
    if (!letter)
        return nullptr;
    for (LETTER* prev = letter->Prev(); prev && !prev->Is(LF_RUN_END); prev = prev->Prev())
        letter = prev;
    return letter;
}

LETTER* LETTER::GetRowEnd(LETTER* letter, BOOL create) {
    if (!letter)
        return nullptr;
    FIELD* field = letter->GetField();
    if (create && field) {
        LETTER* last = field->GetLastLetter(FALSE);
        // This looks at the field's last letter, whichever row was asked about, and runs before
        // the walk so that the walk can reach the new newline.
        if (last && last->Is(LF_WRAPPED_TAB)) {
            KPTR<LETTER> newline(new LETTER('\n', last->GetFont(), last->GetLook(), 0, 0, 1));
            field->AttachChild(newline, 'e');
            field->Changed();
        }
    }
    while (!letter->Is(LF_RUN_END) && letter->Next())
        letter = letter->Next();
    // Without create, an unfinished last row answers its last letter, which then has no run-end
    // flag.
    if (letter->Is(LF_RUN_END) || !create || !field)
        return letter;
    return field->MakeEmptyFieldLetter();
}

// Steps over the row end before this row and finds that row's start; the first row answers null.
LETTER* LETTER::GetPreviousRowStart(LETTER* letter) {
    LETTER* start = GetRowStart(letter);
    return start && start->Prev() ? GetRowStart(start->Prev()) : nullptr;
}

// Answers the next row's first letter, or null when the row is the field's last.
LETTER* LETTER::GetNextAfterRun(LETTER* letter) {
    if (!letter)
        return nullptr;
    while (!letter->Is(LF_RUN_END) && letter->Next())
        letter = letter->Next();
    return letter->Next();
}

// A separator counts with the word before it here and with the word after it in GetWordEnd. In "to
// be" the space gives t as its start and e as its end.
LETTER* LETTER::GetWordStart(LETTER* letter) {
    if (!letter)
        return nullptr;
    for (LETTER* prev = letter->Prev(); prev && !prev->Is(LF_SEPARATOR); prev = prev->Prev())
        letter = prev;
    return letter;
}

LETTER* LETTER::GetWordEnd(LETTER* letter) {
    if (!letter)
        return nullptr;
    for (LETTER* next = letter->Next(); next && !next->Is(LF_SEPARATOR); next = next->Next())
        letter = next;
    return letter;
}

// Can still answer a separator when nothing but separators lies between the letter and the field's
// start; the forward walk does the same at the field's end.
LETTER* LETTER::SkipSeparatorsBack(LETTER* letter) {
    if (!letter)
        return nullptr;
    while (letter->Is(LF_SEPARATOR) && letter->Prev())
        letter = letter->Prev();
    return letter;
}

LETTER* LETTER::SkipSeparatorsForward(LETTER* letter) {
    if (!letter)
        return nullptr;
    while (letter->Is(LF_SEPARATOR) && letter->Next())
        letter = letter->Next();
    return letter;
}

// Code 11 counts as a break under any justification, a newline only when the field's horizontal
// justification is off or left.
BOOL LETTER::IsBreakAfter(const LETTER* letter) {
    FIELD* field = letter ? letter->GetField() : nullptr;
    if (!field)
        return FALSE;
    return letter->m_code == 11 ||
           (letter->m_code == '\n' && (field->m_horizontal == JUST_OFF || field->m_horizontal == JUST_LEFT));
}

BOOL LETTER::HasRunEndAcross(const LETTER* letter) {
    return letter && letter->m_font && (NotNearZero(letter->m_tx) || NotNearZero(letter->m_font->m_kerning));
}

BOOL LETTER::HasRunEndAlong(const LETTER* letter) {
    return letter && letter->m_font && (NotNearZero(letter->m_ty) || NotNearZero(letter->m_font->m_leading));
}

BOOL LETTER::HasRunEndSpacing(const LETTER* letter) {
    if (!letter || !letter->Is(LF_RUN_END))
        return FALSE;
    // The letter's own offsets are tested first because they count even without a font, which both
    // helpers require.
    if (NotNearZero(letter->m_tx) || NotNearZero(letter->m_ty))
        return TRUE;
    return HasRunEndAcross(letter) || HasRunEndAlong(letter);
}

void LETTER::FixRowBreaks(LETTER* letter, BOOL joinEnd) {
    if (!letter)
        return;
    // Keeps the letter alive through the edits below, as it is used again to reach the field.
    KPTR<LETTER> hold(letter);
    LETTER* start = GetRowStart(letter);
    LETTER* before = start->Prev();
    // The letters on both sides are looked up before any edit, since the edits move row ends.
    LETTER* end = GetRowEnd(letter, TRUE);
    if (before) {
        if (before->Is(LF_WRAPPED_TAB)) {
            InsertNewlineBefore(before);
        } else if (before->Is(LF_WRAP_BREAK)) {
            before->Checkpoint();
            if (before->m_code != '\n') {
                before->m_code = '\n';
                // Turns the wrap break into a real newline: the low eight flag bits are cleared
                // and the newline's own are set, so the row boundary no longer depends on
                // wrapping.
                before->m_flags = (before->m_flags & ~0xFFu) | LF_SEPARATOR | LF_NEWLINE | LF_CONTROL;
                before->LetterChanged();
            }
        }
    }
    if (end && end->Is(LF_WRAPPED_TAB))
        InsertNewlineBefore(end);
    if (joinEnd && end && end->Is(LF_WRAP_BREAK)) {
        end->Checkpoint();
        if (end->m_code != '\n') {
            // Without the wrap flag the row's last letter stops being a break, and the layout may
            // join the next row. A real newline keeps its flag.
            end->SetFlag(LF_WRAP_BREAK, FALSE);
            end->LetterChanged();
        }
    }
    FIELD* field = letter->GetField();
    if (field && field->IsLayoutDirty())
        field->UpdateLayout();
}

// index counts the letters stepped over: 1 is the first letter after (before) the node.
LETTER* FindLetter(KNODE* node, int index) {
    // An index of 1 or less gives the first letter found. Running out of letters gives null, not
    // the last one, and the walk follows the scene tree, so it is not held to one field.
    KNODE* found = node ? node->StepToClass('n', RUNTIME_CLASS(LETTER), FALSE) : nullptr;
    for (int i = 1; found && i < index; ++i)
        found = found->StepToClass('n', RUNTIME_CLASS(LETTER), FALSE);
    return static_cast<LETTER*>(found);
}

LETTER* FindLetterBack(KNODE* node, int index) {
    KNODE* found = node ? node->StepToClass('p', RUNTIME_CLASS(LETTER), FALSE) : nullptr;
    for (int i = 1; found && i < index; ++i)
        found = found->StepToClass('p', RUNTIME_CLASS(LETTER), FALSE);
    return static_cast<LETTER*>(found);
}

// Replaces a tab-like letter by a spacer, code 6, whose fixed width is the gap the tab filled. Row
// breaks are fixed first because that may run the layout, and the positions must be read after it.
void LETTER::FreezeAsSpacer() {
    if (!Is(LF_TABLIKE))
        return;
    KPTR<LETTER> hold(this);
    if (LETTER* rowEnd = GetRowEnd(this, FALSE); rowEnd && rowEnd->Is(LF_TABLIKE))
        FixRowBreaks(this, FALSE);
    FIELD* field = GetField();
    if (!field)
        return;
    Checkpoint();
    const bool vertical = field->IsVertical();
    const bool rtl = !vertical && field->GetDirection() == ORIENT_RTL;
    auto endOf = [vertical](const LETTER* l) { return vertical ? l->GetEndY(FALSE) : l->GetEndX(FALSE); };
    // The far edge of a letter along the row: where it ends after its advance (a column runs down).
    auto farEdge = [&](const LETTER* l) {
        // For example, a position of 10 with advance 5 and scale 2 has its far edge at 20. A
        // column subtracts, because it runs downward.
        return endOf(l) + l->m_glyphAdvance * (vertical ? -l->m_glyphMatrix.m11 : l->m_glyphMatrix.m00);
    };
    LETTER* previous = Prev();
    LETTER* next = Next();
    double start = 0;
    // At the start of a row the gap begins at the row's edge, which is the row end when text runs
    // right to left.
    if (!previous || previous->Is(LF_RUN_END)) {
        start = rtl ? field->GetRowEnd() : field->GetRowStart();
    } else if (!previous->Is(LF_BREAK) || previous->Is(LF_SPACER)) {
        start = farEdge(previous);
    } else if (LETTER* before = previous->Prev(); before && !before->Is(LF_BREAK)) {
        start = farEdge(before);
    } else {
        start = endOf(previous);
    }
    // The next letter's position closes the gap: from a far edge of 20 to a next letter at 50, the
    // spacer is 30 wide. Right to left, the difference comes out negative.
    const double end = next ? endOf(next) : rtl ? field->GetRowStart() : field->GetRowEnd();
    if (vertical) {
        m_ty = 0;
        m_dy = end - start;
    } else {
        m_tx = 0;
        m_dx = end - start;
    }
    SetCharCode(6);
    LetterChanged();
}

LETTER* GetCursorRowEnd() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    // A missing document, field or cursor passes null on, and GetRowEnd answers null for it.
    return LETTER::GetRowEnd(field ? field->LtrCursor(TRUE) : nullptr, TRUE);
}

void GetCursorRowEndValue(KVAL* value) { kval_set_object(GetCursorRowEnd(), value); }

LETTER* GetNextRowEnd() {
    LETTER* end = GetCursorRowEnd();
    if (!end)
        return nullptr;
    if (LETTER* next = end->Next())
        return LETTER::GetRowEnd(next, TRUE);
    FIELD* field = end->GetField();
    return field ? field->MakeEmptyFieldLetter() : nullptr;
}
