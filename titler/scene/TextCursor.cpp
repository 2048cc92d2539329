// The text cursor of a title document: the moves of the current field's cursor letter by letter,
// word, row, tab and point, and the commands that run them.
#include "scene/TextCursor.h"

#include <algorithm>
#include <cmath>

#include "app/PREFERENCE.h"
#include "app/STYLE_DOC.h"
#include "imaging/D4MATRIX.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KBindings.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/Selection.h"

namespace {

// The most empty rows one move appends.
constexpr int kMaxNewRows = 1000;

// A null letter or one without a font gives 0, and then every quarter-space threshold built on it
// is 0 too.
double SpaceAdvance(LETTER* letter) {
    FONT* font = letter ? letter->GetFont() : nullptr;
    return font ? font->GetSpaceAdvance() : 0;
}

// The length of the letter's advance along its row (downwards in a vertical field).
double Blank(const FIELD* field, const LETTER* letter) {
    // The y axis points up, so a vertical field's downward advance is a negative m_dy; the sign is
    // turned to make the length positive in both kinds of field.
    return field->IsVertical() ? -letter->m_dy : letter->m_dx;
}

// Moves the cursor onto the letter; null leaves it where it is, so callers can pass on a failed
// lookup.
void Go(LETTER* letter) {
    if (letter)
        letter->SetCursor(FALSE);
}

// Whether a field of the document scrolls along its rows.
BOOL ScrollsAlongRows(const KGEN_DOC* doc, const FIELD* field) {
    // The rows of a vertical field run down the page, so there it is the vertical scroll that lies
    // along them.
    return field->IsVertical() ? doc->IsVerticalScroll() : doc->IsHorizontalScroll();
}

// True when the field's rows are not justified down the box. CursorRowUp and CursorPrevRow fill
// the box with empty rows only in such a field.
BOOL VerticalOff(const FIELD* field) {
    return field->m_vertical == JUST_OFF || field->m_vertical == JUST_LEFT;
}

// A newline appended as a new empty row. Below the box it is refused (taken away again) unless
// the document scrolls vertically or the caller does not refuse.
LETTER* NewRowLetter(KGEN_DOC* doc, FIELD* field, BOOL refusable) {
    LETTER* letter = field->MakeEmptyFieldLetter();
    // The letter has no usable place until the layout has run, and the box test below reads that
    // place.
    field->UpdateLayout();
    if (!refusable || doc->IsVerticalScroll())
        return letter;
    const WRECT box = field->GetBoxRect();
    // The rows of a vertical field stand side by side, so its new row is tested in x against both
    // sides of the box; otherwise the far edge of the row is tested against the bottom. The 1e-6
    // lets a row that just touches the edge pass despite rounding.
    const BOOL outside = field->IsVertical()
                             ? (letter->m_x < std::min(box.left, box.right) - 1e-6 ||
                                letter->m_x > std::max(box.left, box.right) + 1e-6)
                             : letter->GetAcrossEnd() < std::min(box.top, box.bottom) - 1e-6;
    if (!outside)
        return letter;
    // A second layout is needed so that the remaining letters lose the trace of the refused row.
    letter->DetachFromDoc(0);
    field->UpdateLayout();
    return nullptr;
}

// Appends rows until one is refused. A vertically scrolling document refuses none and would get
// all kMaxNewRows, so both callers rule that out first.
void FillBoxWithRows(KGEN_DOC* doc, FIELD* field) {
    for (int i = 0; i < kMaxNewRows; i++)
        if (!NewRowLetter(doc, field, TRUE))
            break;
}

// Counts the tabs from one letter up to, but not including, the stop; a null stop counts to the
// end of the row. The run-end letter is itself counted before the walk ends. A wrapped tab in
// first place is a run end of the row before, as TabRowStart hands it over, and must not end the
// walk at once.
int CountTabs(LETTER* from, LETTER* stop) {
    int n = 0;
    for (LETTER* l = from; l && l != stop; l = l->Next()) {
        if (l->GetCode() == 9)
            n++;
        if (l->Is(LF_RUN_END) && !(l == from && l->Is(LF_WRAPPED_TAB)))
            break;
    }
    return n;
}

// The first letter of the cursor's row for tab counting: a wrapped tab before the row counts.
LETTER* TabRowStart(LETTER* letter) {
    LETTER* start = LETTER::GetRowStart(letter);
    if (start && start->Prev() && start->Prev()->Is(LF_WRAPPED_TAB))
        start = start->Prev();
    return start;
}

// The current field (made if there is none) and its cursor letter; no cursor, no field.
struct FieldCursor {
    FIELD* field;
    LETTER* cursor;
};
// The field is made when missing, so a null cursor is the one thing callers need to test before
// they use either member.
FieldCursor CurrentTextCursor(KGEN_DOC* doc) {
    FIELD* field = doc->GetCurrentField(TRUE);
    return {field, field ? GetCursorLetter(doc) : nullptr};
}

// The cursor moves to the target's row, keeping to its place across the rows.
void KeepPlaceTowards(FIELD* field, LETTER* target) {
    D2POINT point;
    // The call both fills in the point and returns the alignment, and the move needs the two as a
    // pair.
    const int alignment = field->GetCursorBox(&point);
    field->MoveCursorTowards(target, point, alignment);
}

// An arrow key's move in the current field: the right-to-left move (if any) in a right-to-left
// field, the vertical move in a vertical field, the plain move otherwise.
using CursorMove = void (KGEN_DOC::*)();
// Direction is tested before orientation, so a right-to-left move wins even in a vertical field.
// Up and down pass null for it and so act alike in both directions.
void ArrowMove(KGEN_DOC* doc, CursorMove rightToLeft, CursorMove vertical, CursorMove plain) {
    FIELD* field = doc->GetCurrentField(TRUE);
    if (!field)
        return;
    if (rightToLeft && field->GetDirection() == ORIENT_RTL)
        (doc->*rightToLeft)();
    else if (field->IsVertical())
        (doc->*vertical)();
    else
        (doc->*plain)();
}

}  // namespace

// ---- letter by letter ----

void KGEN_DOC::CursorBack() {
    // Steps back by a space through blank the cursor floats in, then by letters, then to the row
    // before. While selecting, a floating cursor drops straight back onto its letter instead.
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    const double a = SpaceAdvance(cursor);
    const double offset = field->GetRowAdvance();
    const BOOL floating = cursor->Is(LF_RUN_END) && offset != 0;
    if (m_selectionMode == 1 && floating) {
        field->SetCursorX(0);
        return;
    }
    LETTER* prev = cursor->Prev();
    if (m_selectionMode != 1 || !prev) {
        // With a space of 8, an offset of 20 is set to 12, while an offset of 2 or less counts as
        // standing on the letter and the move goes on to the one before.
        if (offset > a / 4) {
            field->SetCursorX(offset - a);
            return;
        }
        if (!prev) {
            if (m_selectionMode != 1)
                CursorPrevRow();
            return;
        }
    }
    // The letter before ends another row, so the row move takes over; it knows whether to float at
    // that row's end.
    if (prev->Is(LF_RUN_END)) {
        CursorPrevRow();
        return;
    }
    Go(prev);
    // Coming back over a break, the cursor enters the blank from its far side, one space short of
    // the end: a blank of 30 and a space of 8 put it at 22. CursorForward walks the same blank the
    // other way.
    if (m_selectionMode != 1 && LETTER::IsBreakAfter(prev)) {
        const double blank = Blank(field, prev);
        if (blank > a)
            field->SetCursorX(blank - a);
    }
}

// Steps through row-end blank, then letter by letter, then onto a new row. When the box takes no
// more rows the cursor goes round to the first letter. A selecting move makes no rows and stops at
// the last letter.
void KGEN_DOC::CursorForward() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    const double a = SpaceAdvance(cursor);
    const double offset = field->GetRowAdvance();
    // With a blank of 30 and a space of 8 the cursor is set to 8, 16 and 24; from 24 the remainder
    // is -2, so it goes on to the next letter. A document that scrolls along the rows has no such
    // limit, and the cursor keeps stepping outwards.
    if (m_selectionMode != 1 && LETTER::IsBreakAfter(cursor)) {
        // Into the row-end blank in steps of a space while more than a quarter space remains.
        if (ScrollsAlongRows(this, field) || Blank(field, cursor) - (offset + a) > a / 4) {
            field->SetCursorX(offset + a);
            return;
        }
    }
    // Selecting past a final break has no letter to land on, so the cursor floats one space beyond
    // it. For a run-end letter cmd_text_cursor reads that nonzero advance as a floating caret when
    // it works out the selected range.
    if (m_selectionMode == 1 && cursor == field->GetLastLetter(FALSE) && cursor->Is(LF_BREAK) &&
        offset == 0) {
        field->SetCursorX(a);
        return;
    }
    if (LETTER* next = cursor->Next()) {
        Go(next);
        return;
    }
    if (m_selectionMode == 1)
        return;
    LETTER* row = NewRowLetter(this, field, TRUE);
    Go(row ? row : field->GetFirstLetter(TRUE));
}

// ---- between rows ----

void KGEN_DOC::CursorRowUp() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    // The letter before the row's first one is the last of the row above; null means the cursor is
    // already in the first row.
    LETTER* target = LETTER::GetRowStart(cursor)->Prev();
    if (!target) {
        if (m_selectionMode == 1 || IsVerticalScroll() || !VerticalOff(field))
            return;
        // From the first row the cursor goes round to the bottom of the box, which must have rows
        // down to there before the last letter is looked up.
        FillBoxWithRows(this, field);
        target = field->GetLastLetter(TRUE);
    }
    KeepPlaceTowards(field, target);
}

// Below the last row a new one is appended, also while selecting. If the box refuses it, a plain
// move goes round to the first letter and a selecting one stays put.
void KGEN_DOC::CursorRowDown() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    LETTER* target = LETTER::GetRowEnd(cursor, FALSE)->Next();
    if (!target)
        target = NewRowLetter(this, field, TRUE);
    if (!target && m_selectionMode != 1)
        target = field->GetFirstLetter(TRUE);
    if (!target)
        return;
    KeepPlaceTowards(field, target);
}

// In right-to-left text the next letter lies to the left, and in a vertical field the next row
// does, so left means forward or row down there. CursorRight is the mirror image.
void KGEN_DOC::CursorLeft() {
    ArrowMove(this, &KGEN_DOC::CursorForward, &KGEN_DOC::CursorRowDown, &KGEN_DOC::CursorBack);
}

void KGEN_DOC::CursorRight() {
    ArrowMove(this, &KGEN_DOC::CursorBack, &KGEN_DOC::CursorRowUp, &KGEN_DOC::CursorForward);
}

// In a vertical field the letters follow each other down the page, so up and down move by letters
// instead of rows.
void KGEN_DOC::CursorUp() { ArrowMove(this, nullptr, &KGEN_DOC::CursorBack, &KGEN_DOC::CursorRowUp); }

void KGEN_DOC::CursorDown() { ArrowMove(this, nullptr, &KGEN_DOC::CursorForward, &KGEN_DOC::CursorRowDown); }

// ---- ends of the field ----

void KGEN_DOC::CursorFieldStart() {
    if (FIELD* field = GetCurrentField(TRUE))
        Go(field->GetFirstLetter(TRUE));
}

void KGEN_DOC::CursorFieldEnd() {
    if (FIELD* field = GetCurrentField(TRUE))
        Go(field->GetLastLetter(TRUE));
}

void KGEN_DOC::CursorHomeScroll() {
    // The cursor has to move first, because the box tested below is that of the letter it lands
    // on.
    CursorFieldStart();
    // A rolling title whose first letter lies wholly on the canvas shows its top.
    LETTER* cursor = GetCursorLetter(this);
    if (!IsVerticalScroll() || !cursor)
        return;
    WRECT box;
    cursor->GetWorldLayoutBox(box);
    const WRECT& canvas = CANVAS::Current();
    if (box.left >= canvas.left && box.right <= canvas.right && box.top <= canvas.top && box.bottom >= canvas.bottom)
        if (KGEN_VIEW* view = GetKgenView(this))
            view->ScrollToTop();
}

void KGEN_DOC::CursorEndScroll() {
    CursorFieldEnd();
    // A rolling title shows its bottom when the last letter has no box or lies within the text's
    // bounds grown by a canvas height upwards.
    LETTER* cursor = GetCursorLetter(this);
    if (!IsVerticalScroll() || !cursor)
        return;
    WRECT box, bounds;
    cursor->GetWorldLayoutBox(box);
    GetSelectionBounds(bounds);
    bounds.top += CANVAS::Current().Height();
    const BOOL inside = box.left >= bounds.left && box.right <= bounds.right && box.top <= bounds.top &&
                        box.bottom >= bounds.bottom;
    if (box.IsEmpty() || inside)
        if (KGEN_VIEW* view = GetKgenView(this))
            view->ScrollToBottom();
}

// ---- words ----

void KGEN_DOC::CursorWordBegin() { Go(LETTER::GetWordStart(GetCursorLetter(this))); }

// The cursor stands on the letter after the word. At the end of the text an empty letter is
// appended to give it a place.
void KGEN_DOC::CursorWordEnd() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    LETTER* end = LETTER::GetWordEnd(cursor);
    LETTER* after = end ? end->Next() : nullptr;
    Go(after ? after : field->MakeEmptyFieldLetter());
}

void KGEN_DOC::CursorNextWord() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    // From inside a word the search starts after its end; from a separator it starts right there.
    // When only separators or nothing follow, the cursor goes round to the first letter.
    LETTER* from = cursor->Is(LF_SEPARATOR) ? cursor : LETTER::GetWordEnd(cursor)->Next();
    LETTER* target = from ? LETTER::SkipSeparatorsForward(from) : nullptr;
    if (!target || target->Is(LF_SEPARATOR))
        target = field->GetFirstLetter(TRUE);
    Go(target);
}

void KGEN_DOC::CursorPrevWord() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    // Inside a word the first press goes to that word's start. From the start, or from a
    // separator, the separators before are skipped and the word behind them is taken; without one
    // the cursor goes round to the last letter.
    LETTER* start = LETTER::GetWordStart(cursor);
    if (start != cursor && !cursor->Is(LF_SEPARATOR)) {
        Go(start);
        return;
    }
    LETTER* back = LETTER::SkipSeparatorsBack(cursor->Prev());
    LETTER* target = back && !back->Is(LF_SEPARATOR) ? LETTER::GetWordStart(back) : nullptr;
    if (!target || target->Is(LF_SEPARATOR))
        target = field->GetLastLetter(TRUE);
    Go(target);
}

// ---- rows ----

void KGEN_DOC::CursorRowBegin() { Go(LETTER::GetRowStart(GetCursorLetter(this))); }

namespace {
// The cursor floats to the far end of the letter's row.
void FloatToRowEnd(FIELD* field, LETTER* letter) {
    // The far end of a row is its right in a horizontal field and its bottom in a vertical one, so
    // the corner chosen has the extreme coordinate along the row in either case.
    const WRECT box = field->GetBoxRect();
    D2POINT corner;
    corner.x = field->IsVertical() ? box.left : box.right;
    corner.y = box.bottom;
    field->MoveCursorTowards(letter, corner, 'R');
}
}  // namespace

void KGEN_DOC::CursorRowEnd() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    LETTER* end = LETTER::GetRowEnd(cursor, TRUE);
    // A row whose end letter is also its start, such as an empty one, has no letters to run along,
    // so in a left-justified field the cursor floats to the far side instead of staying still.
    if (LETTER::GetRowStart(end) == end && field->m_horizontal == JUST_LEFT)
        FloatToRowEnd(field, end);
    else
        Go(end);
}

// Goes to the end of the row above, unlike CursorRowUp, which keeps the place across the rows.
// CursorBack and CursorPrevTab rely on this. From the first row it goes round to the last letter,
// after filling the box where rows may be added.
void KGEN_DOC::CursorPrevRow() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    LETTER* target = LETTER::GetRowStart(cursor)->Prev();
    if (!target) {
        if (!IsVerticalScroll() && VerticalOff(field))
            FillBoxWithRows(this, field);
        target = field->GetLastLetter(TRUE);
    }
    // A selecting move must land on a real letter, so only a plain move floats out into the blank.
    if (m_selectionMode != 1 && (field->m_horizontal == JUST_LEFT || field->m_horizontal == JUST_OFF))
        FloatToRowEnd(field, target);
    else
        Go(target);
}

// Lands on the first letter of the next row, appending a row when there is none and going round to
// the first letter when the box refuses it.
void KGEN_DOC::CursorNextRow() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    LETTER* target = LETTER::GetRowEnd(cursor, FALSE)->Next();
    if (!target)
        target = NewRowLetter(this, field, TRUE);
    Go(target ? target : field->GetFirstLetter(TRUE));
}

void KGEN_DOC::CursorInsertRow() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    // The breaks are settled before the row's start is looked up, since the newline goes in at
    // that start and takes its font and look.
    LETTER::FixRowBreaks(cursor, FALSE);
    LETTER* start = LETTER::GetRowStart(cursor);
    Go(start);
    // The counted pointer keeps the newline alive through the insertion and the layout, as it is
    // used again afterwards.
    KPTR<LETTER> newline(new LETTER('\n', start->GetFont(), start->GetLook(), 0, 0, 1));
    FIELD::InsertLetter(newline, start, 1);
    if (field->IsLayoutDirty())
        field->UpdateLayout();
    // The cursor stands on the new, empty row above the old one.
    Go(LETTER::GetRowStart(newline));
}

void KGEN_DOC::CursorGotoRow(int row) {
    FIELD* field = GetCurrentField(TRUE);
    if (!field)
        return;
    // Callers count rows from 1 and m_row counts from 0, so row 3 looks for index 2; anything
    // below 1 means the first row.
    const int index = row < 1 ? 0 : row - 1;
    LETTER* letter = field->GetFirstLetter(TRUE);
    // m_row is only current after a layout, so a dirty one is run before the walk compares it.
    if (field->IsLayoutDirty())
        field->UpdateLayout();
    // A scrolling document takes rows past its box: a move makes no more than kMaxNewRows.
    int made = 0;
    while (letter && letter->m_row != index) {
        LETTER* next = LETTER::GetNextAfterRun(letter);
        // Existing rows are walked freely; the counter goes up only when the text has run out. At
        // the limit, or when the box refuses a row, next stays null and the walk ends without a
        // letter.
        if (!next && made++ < kMaxNewRows)
            next = NewRowLetter(this, field, TRUE);
        letter = next;
    }
    if (letter) {
        const WRECT box = field->GetBoxRect();
        D2POINT corner;
        corner.x = box.left;
        corner.y = box.top;
        field->MoveCursorTowards(letter, corner, 'L');
        return;
    }
    // The row cannot be reached: from the first letter, a step back goes round to the end of the
    // text. CursorRowUp stays on the first row when selecting, in a vertically scrolling document,
    // or when the rows are justified down the box.
    Go(field->GetFirstLetter(TRUE));
    if (field->IsVertical())
        CursorBack();
    else
        CursorRowUp();
}

void KGEN_DOC::CursorGotoRowColumn(int column, int row) {
    // The row comes first because the column is counted in the row the cursor then stands in. Zero
    // or less leaves that part of the position alone.
    if (row > 0)
        CursorGotoRow(row);
    if (column > 0)
        CursorToTabColumn(column);
}

// ---- tabs ----

void KGEN_DOC::CursorToTabColumn(int n) {
    // Column n begins after the row's nth tab. If the row has that tab, the cursor goes behind it
    // and the column's text is selected; if not, the missing tabs are added at the row's end.
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor || n < 1)
        return;
    LETTER* start = TabRowStart(cursor);
    int count = 0;
    LETTER* tab = nullptr;
    for (LETTER* l = start; l; l = l->Next()) {
        if (l->GetCode() == 9 && ++count == n) {
            tab = l;
            break;
        }
        // The row ends at its run end; a wrapped tab that opens the row belongs to it.
        if (l->Is(LF_RUN_END) && !(l == start && l->Is(LF_WRAPPED_TAB)))
            break;
    }
    if (!tab) {
        // The end is looked up from the row's own start, since `start` may be a wrapped tab
        // belonging to the row before. The tabs go in before the end letter, where the cursor
        // stays: with 1 tab present and n at 3, count runs from 1 and two are added.
        LETTER* end = LETTER::GetRowEnd(LETTER::GetRowStart(cursor), TRUE);
        Go(end);
        for (; count < n; count++) {
            KPTR<LETTER> inserted(new LETTER(9, end->GetFont(), end->GetLook(), 0, 0, 1));
            FIELD::InsertLetter(inserted, end, 1);
        }
        return;
    }
    LETTER* after = tab->Next();
    if (!after)
        after = field->MakeEmptyFieldLetter();
    Go(after);
    // A break right after the tab means an empty column, with nothing to select.
    if (after->Is(LF_BREAK))
        return;
    LETTER* last = after;
    // The range runs up to the letter before the next break; a break that is also a spacer does
    // not end it.
    while (last->Next() && !(last->Next()->Is(LF_BREAK) && !last->Next()->Is(LF_SPACER)))
        last = last->Next();
    SelectSiblingRange(after, last, 1);
    RecountSelected();
}

void KGEN_DOC::CursorNextTab() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    if (field->GetTabCount() == 0) {
        // Without tab stops the tab key goes on to the next field, round to the first.
        FIELD* next = nullptr;
        // Fields are numbered from 1 and GetField answers null past the last, which ends the
        // search and also makes the last field lead on to the first.
        for (int i = 1; FIELD* f = GetField(i); i++)
            if (f == field) {
                next = GetField(i + 1);
                break;
            }
        if (!next)
            next = GetField(1);
        if (!next)
            return;
        const BOOL empty = next->CountLetters(TRUE) <= 1;
        // In insert mode, or with no more than one letter there, the cursor just goes to the
        // start. Otherwise it stands on the last letter with everything before it selected.
        if (m_insertMode || empty) {
            Go(next->GetFirstLetter(TRUE));
            return;
        }
        LETTER* last = next->GetLastLetter(TRUE);
        Go(last);
        // A field with a single letter has nothing before the last one, so the range must not be
        // built from its predecessor.
        if (LETTER* first = next->GetFirstLetter(FALSE); first && first != last) {
            SelectSiblingRange(first, last->Prev(), 1);
            RecountSelected();
        }
        return;
    }
    LETTER* start = TabRowStart(cursor);
    // k counts the tabs before the cursor, t those of the whole row. The move stays in the row
    // while another tab or another tab stop remains: with 3 stops and the cursor behind the row's
    // only tab, 1 < 3 gives column 2, and CursorToTabColumn adds the tab. At 3 of 3 it takes the
    // next row's column 1.
    const int k = CountTabs(start, cursor);
    const int t = CountTabs(start, nullptr);
    int column = k + 1;
    if (!(k < t || k < field->GetTabCount())) {
        CursorNextRow();
        column = 1;
    }
    CursorToTabColumn(column);
}

void KGEN_DOC::CursorPrevTab() {
    const auto [field, cursor] = CurrentTextCursor(this);
    if (!cursor)
        return;
    int k = CountTabs(TabRowStart(cursor), cursor);
    // Right behind a tab the cursor is already at its column's start, so the column before is
    // wanted: behind the second tab k goes from 2 to 1. Further into that column k stays 2 and the
    // move goes to its start.
    if (cursor->Prev() && cursor->Prev()->GetCode() == 9)
        k--;
    if (k < 1) {
        CursorPrevRow();
        // The row move has changed the cursor, so it is read afresh. The last column of that row
        // is wanted, and at least 1, so a row without tabs gets one.
        LETTER* now = GetCursorLetter(this);
        k = std::max(1, now ? CountTabs(TabRowStart(now), nullptr) : 1);
    }
    CursorToTabColumn(k);
}

// ---- by point ----

LETTER* KGEN_DOC::HitTestLetter(const D2POINT& point, LETTER* first, LETTER* last, int flags) {
    // A letter whose box holds the point comes before one whose zone after it does.
    LETTER* hit = nullptr;
    LETTER* after = nullptr;
    LETTER* nearest = nullptr;
    double best = 0;
    double bestAfter = 0;
    double nearestDistance = 0;
    // The comparisons are strict, so of two letters at the same distance the earlier one wins.
    // Zones after letters no longer matter once a box has been hit.
    auto consider = [&](LETTER* l) {
        double d = 0;
        if (l->HitDistance(point, &d) && (!hit || d < best)) {
            hit = l;
            best = d;
        }
        double e = 0;
        if (!hit && l->GetEpsilonDistance(point, &e) && (!after || e < bestAfter)) {
            after = l;
            bestAfter = e;
        }
        // The distance left by HitDistance is compared whether or not the box was hit; this
        // candidate counts only when the caller sets bit 0 of flags.
        if (!nearest || d < nearestDistance) {
            nearest = l;
            nearestDistance = d;
        }
    };
    // Without a first letter the whole document is searched and `last` plays no part.
    if (first) {
        for (LETTER* l = first; l; l = l->Next()) {
            consider(l);
            if (l == last)
                break;
        }
    } else {
        for (KNODE* n = GetRoot(); n; n = n->Step('n', FALSE))
            if (auto* l = dynamic_cast<LETTER*>(n))
                consider(l);
    }
    return hit ? hit : after ? after : (flags & 1) ? nearest : nullptr;
}

void KGEN_DOC::CursorNearest(const D2POINT& point, int restrict, int code) {
    FIELD* field = GetCurrentField(FALSE);
    // An unrestricted call, or a field without letters, leaves first null and so searches the
    // whole document.
    LETTER* first = restrict && field ? field->GetFirstLetter(FALSE) : nullptr;
    LETTER* last = restrict && field ? field->GetLastLetter(FALSE) : nullptr;
    // Code 19 settles for the nearest letter when none is hit; any other code needs a real hit and
    // otherwise leaves the cursor alone.
    LETTER* hit = HitTestLetter(point, first, last, code == 19 ? 1 : 0);
    if (!hit)
        return;
    // A click below the text of the current field: empty rows down to the point.
    if (code == 19 && field && hit == field->GetLastLetter(FALSE)) {
        for (int i = 0; i < kMaxNewRows; i++) {
            // The point is taken relative to the newest row each time. With a scale of 40 and a
            // line height of 1 the reach is 10: for rows 40 apart, a point 95 below gets a row, 55
            // and 15 get two more, and -25 ends the loop.
            const D2POINT local = hit->ToLocal(point);
            const double reach = (hit->GetFont() ? hit->GetFont()->GetYScale() : 1) * hit->GetLineHeight() / 4;
            const double below = field->IsVertical() ? local.x : -local.y;
            if (below <= reach)
                break;
            LETTER* row = NewRowLetter(this, field, TRUE);
            if (!row)
                break;
            hit = row;
        }
    }
    SetCurrentObject(hit);
    // Floating off the letter applies only when it belongs to the field that was current before
    // the move.
    if (field && hit->GetField() == field) {
        if (const double d = hit->DistanceTo(point); d != 0)
            field->SetCursorX(d);
    }
}

// Puts the cursor at a free point by giving the last row extra leading and a positioning letter,
// instead of filling the way there with rows and spaces.
void KGEN_DOC::CursorFieldEndAt(const D2POINT& point) {
    FIELD* field = GetCurrentField(TRUE);
    if (!field)
        return;
    LETTER* last = field->GetLastLetter(TRUE);
    if (field->IsLayoutDirty())
        field->UpdateLayout();
    // The last letter must stand alone in its row, or the added leading would shift text that is
    // already placed.
    if (LETTER::GetRowStart(last) != last) {
        last = field->MakeEmptyFieldLetter();
        field->UpdateLayout();
    }
    Go(last);
    D4MATRIX world;
    field->GetWorldMatrix(world);
    // Leading and offset are measured in the field's own coordinates, so the point is brought back
    // through the field's world matrix.
    D2POINT p;
    point.InverseTransform(p, world);
    // With the row at y 100 and the point at 70 the leading grows by 30, which lowers the row by
    // that much.
    last->SetLeadingHeight(last->GetLeadingHeight() + (last->m_y - p.y));
    const WRECT box = field->GetBoxRect();
    // Both are layout control codes, which have no character in a face. The letter carries the
    // distance from the box's left side: a point at 150 in a box starting at 50 gives 100.
    const unsigned code = field->GetDirection() == ORIENT_RTL ? 2 : 11;
    KPTR<LETTER> position(new LETTER(code, last->GetFont(), last->GetLook(), p.x - box.left, 0, 1));
    last->AttachChild(position, 'l');
    last->LetterChanged();
    field->UpdateLayout();
}

// Looks for LF_CONTROL letters from the cursor up to the one before the row's end; letters before
// the cursor are not looked at.
int RowHasTab(KGEN_DOC* doc) {
    LETTER* cursor = GetCursorLetter(doc);
    if (!cursor)
        return FALSE;
    LETTER* end = LETTER::GetRowEnd(cursor, FALSE);
    for (LETTER* l = cursor; l && l != end; l = l->Next())
        if (l->Is(LF_CONTROL))
            return TRUE;
    return FALSE;
}

// ---- commands ----

int cmd_text_cursor(int direction, double x, double y, int select, int pixel) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    // The moves read the nodes' places as the document has them now.
    doc->UpdateNodes();
    D2POINT point;
    point.x = x;
    point.y = y;
    if (pixel == 1) {
        D4MATRIX view;
        view.SetDefault();
        D2POINT in = point;
        in.InverseTransform(point, view);
    }
    // Both are recorded here because everything below may change them.
    record_selection();
    record_cursor();
    FIELD* field = doc->GetCurrentField(TRUE);
    if (!field)
        return 0;
    // The counted pointer keeps the old letter alive, since a move may take letters out of the
    // text. Its floating state must be read now, as the row advance belongs to the cursor and
    // changes with it.
    KPTR<LETTER> old = GetCursorLetter(doc);
    const BOOL oldFloat = old && old->Is(LF_RUN_END) && field->GetRowAdvance() != 0;
    const int savedMode = doc->m_selectionMode;
    int mode = savedMode;
    // Direction 41 counts as a selecting move when there is a selection already, so it does not
    // clear that selection below.
    if (select == 1 || (direction == 41 && doc->HasSelection()))
        mode = 1;
    if (mode == 0 && doc->GetFirstSelected()) {
        // The style taken from the selection gives way to the one saved before it, unless the
        // style follows the text anyway.
        if (!GetPreference()->m_autoSelect)
            if (STYLE_DOC* style = GetStyleDoc(0))
                style->RestoreStyle();
        doc->SelectAll(0);
    }
    doc->m_selectionMode = mode;
    switch (direction) {
    case 1: doc->CursorHomeScroll(); break;
    case 2: doc->CursorEndScroll(); break;
    case 3: doc->CursorLeft(); break;
    case 4: doc->CursorRight(); break;
    case 5: doc->CursorUp(); break;
    case 6: doc->CursorDown(); break;
    case 7: doc->CursorWordBegin(); break;
    case 8: doc->CursorWordEnd(); break;
    case 9: doc->CursorRowBegin(); break;
    case 10: doc->CursorRowEnd(); break;
    case 11: doc->CursorNextWord(); break;
    case 12: doc->CursorPrevWord(); break;
    case 13: doc->CursorNextRow(); break;
    case 14: doc->CursorPrevRow(); break;
    case 15: doc->CursorNextTab(); break;
    case 16: doc->CursorPrevTab(); break;
    case 17: doc->CursorInsertRow(); break;
    // Here x is the tab column and y the row, both cut to whole numbers.
    case 18: doc->CursorGotoRowColumn(static_cast<int>(x), static_cast<int>(y)); break;
    case 19:
    case 41: doc->CursorNearest(point, select, direction); break;
    case 42: doc->CursorFieldEndAt(point); break;
    default: break;
    }
    if (select == 1) {
        // The move may have ended in another field, so the field and cursor are read again.
        FIELD* now = doc->GetCurrentField(FALSE);
        LETTER* cursor = GetCursorLetter(doc);
        const BOOL newFloat = now && cursor && cursor->Is(LF_RUN_END) && now->GetRowAdvance() != 0;
        if (old && cursor)
            doc->SelectBetweenCarets(old, oldFloat, cursor, newFloat);
        doc->RecountSelected();
        if (STYLE_DOC* style = GetStyleDoc(0))
            style->TakeStyleFromSelection();
    }
    // The mode was borrowed for this one move; left changed, it would make later plain moves act
    // as selecting ones.
    doc->m_selectionMode = savedMode;
    return 0;
}

// Moves right and left again, count times; zero or less does nothing. Each move is a full plain
// command, so it drops a selection, and at the end of the text the move to the right may append a
// row.
int cmd_diddle(int count) {
    for (int i = 0; i < count; i++) {
        cmd_text_cursor(4, 0, 0, 0, 0);
        cmd_text_cursor(3, 0, 0, 0, 0);
    }
    return 0;
}

namespace {

// The script passes five values in the order direction, x, y, select, pixel; the count argument is
// ignored, so all five must be there.
int cmd_text_cursor_wrapper(KVAL* a, int) {
    return cmd_text_cursor(kval_int(&a[0]), kval_double(&a[1]), kval_double(&a[2]), kval_int(&a[3]),
                           kval_int(&a[4]));
}
int cmd_diddle_wrapper(KVAL* a, int) { return cmd_diddle(kval_int(&a[0])); }

// The entry of nulls marks the end of the table and must stay last.
const K_BINDING kCursorBindings[] = {
    {"text_cursor", cmd_text_cursor_wrapper, reinterpret_cast<const void*>(&cmd_text_cursor), nullptr},
    {"diddle", cmd_diddle_wrapper, reinterpret_cast<const void*>(&cmd_diddle), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_cursor_commands() { k_plug_commands(kCursorBindings); }
