// The row layout of a text field: letters on rows, word wrap, tab stops, the justification of each
// row and of the block of rows, the baseline curve's caches and the automatic-size matrix.
#include <windows.h>

#include <cmath>

#include "imaging/PATH_XFORM.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/CharacterClasses.h"

// The curve is converted again when the baseline's serial is newer than the stamp. A conversion
// that gave no spline is not taken as cached, so the next layout tries again.
void FIELD::UpdateBaselineSpline() {
    if (!m_baseline) {
        // With the baseline gone the caches are emptied and stamped once; later calls find nothing
        // to clear and leave the stamp alone.
        if (m_baselineSpline || !m_rowLengths.empty()) {
            m_baselineSpline = nullptr;
            m_baselineTable.clear();
            m_rowLengths.clear();
            m_baselineStamp = next_kobj_id();
        }
        return;
    }
    if (m_baselineSpline && m_baselineStamp >= m_baseline->GetSerial())
        return;
    m_baselineStamp = next_kobj_id();
    m_baselineSpline = outline2spl_xform(m_baseline, 0.01, 1, 1);
    m_baselineTable.clear();
    m_rowLengths.clear();
    if (!m_baselineSpline)
        return;
    spl_euclid_xform(m_baselineSpline);
    m_baselineTable = spline_param_pairs(m_baselineSpline);
    m_rowLengths = spline_subpath_ends(m_baselineSpline);
}

// The stored ends are running totals along the curve, so a row's length is the difference of two
// neighbours: ends of 100 and 250 give rows of 100 and 150. Rows past the last subpath reuse its
// length. Without a baseline the box gives the length.
double FIELD::GetRowLength(int row) {
    if (m_rowLengths.empty() || row < 0) {
        const WRECT box = GetBoxRect();
        return IsVertical() ? box.top - box.bottom : box.right - box.left;
    }
    const int last = static_cast<int>(m_rowLengths.size()) - 1;
    if (row > last)
        row = last;
    return row == 0 ? m_rowLengths[0] : m_rowLengths[static_cast<size_t>(row)] - m_rowLengths[static_cast<size_t>(row - 1)];
}

// Gives the distance along the curve at which row n begins, which is the end of the subpath before
// it: with ends of 100 and 250, row 1 starts at 100. Higher rows stay at the last end.
double FIELD::GetRowPosition(int n) const {
    if (n < 1 || m_rowLengths.empty())
        return 0;
    const size_t i = static_cast<size_t>(n - 1);
    return i < m_rowLengths.size() ? m_rowLengths[i] : m_rowLengths.back();
}

double FIELD::GetRowHeightAt(LETTER* letter) {
    // The font of the letter before the row is asked first, then the field's font, and the row's
    // own letter comes last. With none of them the height is 0.
    LETTER* before = letter ? letter->Prev() : nullptr;
    FONT* f = before ? before->GetFont() : nullptr;
    if (!f)
        f = m_font;
    if (!f && letter)
        f = letter->GetFont();
    if (!f)
        return 0;
    const BOOL vertical = IsVertical();
    // A line height of 1.2 at a scale of 40 gives 48, and a leading of 25 percent on an end letter
    // of the same scale adds 10, so the row takes 58. A row without an end letter gets no leading.
    double height = f->GetTypefaceLineHeight() * (vertical ? f->GetXScale() : f->GetYScale());
    // The row's end letter carries the row's leading.
    for (LETTER* l = letter; l; l = l->Next()) {
        if (l->Is(LF_RUN_END)) {
            if (FONT* e = l->GetFont())
                height += (vertical ? e->GetXScale() : e->GetYScale()) * e->m_leading * 0.01;
            break;
        }
    }
    return height;
}

void FIELD::BeginLayout() {
    // StartRow() counts up before it uses the index, so the first row becomes 0.
    m_rowIndex = -1;
    const int option = m_font ? m_font->GetOptionByte() : ORIENT_LTR;
    m_orientation = option >= ORIENT_LTR && option <= ORIENT_TTB_ROTATED ? option : ORIENT_LTR;
    m_direction = m_orientation;
    const WRECT box = GetBoxRect();
    if (!IsVertical()) {
        m_runDirection = m_orientation;
        m_currentBaseline = box.top;
        // StartRow() takes a whole row height off this value. Starting higher by line height minus
        // cap height leaves the first baseline one cap height below the top: with a top of 100, a
        // line height of 1.2, a cap height of 0.7 and a scale of 40, it starts at 120, loses 48
        // and ends at 72, which is 100 - 28.
        if (m_font)
            m_currentBaseline += (m_font->GetTypefaceLineHeight() - m_font->GetTypefaceCapHeight()) * m_font->GetYScale();
    } else {
        m_runDirection = 1;
        m_currentBaseline = box.right;
    }
    LETTER* first = GetFirstLetter(FALSE);
    StartRow(first);
    m_firstBaseline = m_currentBaseline;
    // StartRow() has taken off the first row's leading as part of its height; it is added back
    // here, so m_firstBaseline does not depend on it.
    for (LETTER* l = first; l; l = l->Next())
        if (l->Is(LF_RUN_END)) {
            m_firstBaseline += l->GetLeadingHeight();
            break;
        }
}

// Opens the next row and resets what belongs to a single row: the tab count, the tab flags and the
// pen. A null first letter is allowed, as in an empty field.
void FIELD::StartRow(LETTER* first) {
    if (first)
        first->SelectGlyphCode();
    m_rowIndex++;
    m_rowFirst = first;
    m_rowTabFlags = 0;
    m_tabNumber = 0;
    const WRECT box = GetBoxRect();
    const double length = GetRowLength(m_rowIndex);
    const double height = GetRowHeightAt(first);
    // Rows go down the box in horizontal fields, and columns go from right to left in vertical
    // ones, so the height is subtracted in both.
    m_currentBaseline -= height;
    if (IsVertical()) {
        m_rowStart = box.top;
        m_rowEnd = m_rowStart - length;
        m_penY = m_rowStart;
        m_penX = m_currentBaseline;
    } else {
        m_rowStart = box.left;
        m_rowEnd = m_rowStart + length;
        // m_rowStart stays the left edge in right-to-left rows too; what changes is that the pen
        // begins at m_rowEnd.
        m_penX = m_orientation == ORIENT_RTL ? m_rowEnd : m_rowStart;
        m_penY = m_currentBaseline;
    }
}

void FIELD::UpdateLayout() {
    // Cleared before the work, so a GetFitMatrix() call during the pass does not start another
    // layout.
    m_layoutDirty = 0;
    UpdateBaselineSpline();
    BeginLayout();
    BOOL anySelected = FALSE;
    LETTER* last = nullptr;
    // One pass places the letters in text order, and the place routines close and open rows as
    // they go. m_row is therefore set before the letter is placed, while m_rowIndex still names
    // the row it arrived in.
    for (LETTER* l = GetFirstLetter(FALSE); l; l = l->Next()) {
        last = l;
        anySelected |= l->IsSelected();
        l->SelectGlyphCode();
        l->m_row = m_rowIndex;
        if (l->m_code == '\n')
            EndRow(l);
        else if (l->Is(LF_TABLIKE))
            PlaceControlLetter(l);
        else if (l->Is(LF_SPACER))
            PlaceFixedLetter(l);
        else
            PlaceLetter(l);
        LETTER::IsVisible(l);
    }
    // EndRow() justifies the rows it closes, but text that stops without '\n' can leave its last
    // row open, so that row is justified here.
    if (last && last->m_code != '\n')
        JustifyRow();
    const WRECT before = m_textRect;
    JustifyBlock();
    // A changed text rectangle makes the automatic-size matrix outdated; a zero stamp makes
    // GetFitMatrix() build it again.
    if (m_autoSize != AUTOSIZE_OFF && memcmp(&before, &m_textRect, sizeof before) != 0)
        m_fitStamp = 0;
    if (m_cursor && m_cursor->GetParent() != this)
        m_cursor = nullptr;
    // The cursor follows its letter to where the layout put it, keeping its float.
    if (m_cursor) {
        // Must be read before CopyCursorPosition(), which sets the float to zero.
        const double along = GetRowAdvance();
        CopyCursorPosition(m_cursor);
        if (along != 0)
            SetCursorX(along);
    }
    if (anySelected)
        if (KGEN_DOC* doc = GetDoc())
            doc->SetLayoutPending();
}

// The signed sum of the advances: a run against the base direction has advances of the other
// sign, so taking it off the pen puts the pen at the run's far end (or back past it).
double FIELD::RunBackWidth(LETTER* letter) {
    const int base = m_orientation == ORIENT_RTL ? 2 : 1;
    double width = 0;
    // In a left-to-right row, two right-to-left letters with advances of -10 and -12 sum to -22.
    // With the pen at 100, subtracting gives 122, from where the run works its way back to 100. At
    // the next left-to-right letter the run behind is summed, and the pen goes to 122 again, past
    // the run.
    if (letter->m_direction != base) {
        // The letters ahead have not been placed in this pass yet: their advances come with their glyphs.
        for (LETTER* l = letter; l && l->m_direction != base && !l->Is(LF_RUN_END); l = l->Next()) {
            l->SelectGlyphCode();
            width += Along(l->m_dx, l->m_dy);
        }
    } else {
        for (LETTER* l = letter->Prev(); l && l->m_direction != base && !l->Is(LF_RUN_END); l = l->Prev())
            width += Along(l->m_dx, l->m_dy);
    }
    return width;
}

// A change of run direction: the pen goes back by the opposite-direction run (along x in
// horizontal fields, along y in rotated vertical ones; upright vertical columns do not turn).
void FIELD::TurnRun(LETTER* letter, double* along) {
    // Recorded at the turn, so the following letters of the same run do not move the pen again.
    m_runDirection = letter->m_direction;
    if (!IsVertical() || m_orientation == ORIENT_TTB_ROTATED)
        *along -= RunBackWidth(letter);
}

void FIELD::PlaceLetter(LETTER* letter) {
    letter->UpdateLayoutBox();
    if (letter->m_direction != m_runDirection)
        TurnRun(letter, IsVertical() ? &m_penY : &m_penX);
    // An overlay is set back by its own advance and then adds it again: with the pen at 50 and an
    // advance of 12 it stands at 38, over the letter before, and the pen ends at 50 as if nothing
    // had been placed.
    if (letter->Is(LF_OVERLAY)) {
        m_penX -= letter->m_dx;
        m_penY -= letter->m_dy;
    }
    letter->m_x = m_penX;
    letter->m_y = m_penY;
    m_penX += letter->m_dx;
    m_penY += letter->m_dy;
    // A row can wrap after a space, a kana or an ideograph, so after other letters no look-ahead
    // is needed.
    if (letter->m_code != ' ' && !IsKanaOrIdeograph(letter->m_code))
        return;
    if (WordExceedsRow(letter)) {
        // A letter that already carries the break from an earlier layout needs no refresh, but its
        // row still has to be ended below.
        if (!letter->Is(LF_WRAP_BREAK)) {
            // The break ends the line run of the letter before it as well: both draw modes are
            // refreshed now, not at the next layout.
            letter->SetHiddenSpace(TRUE);
            letter->m_layoutBoxStamp = 0;
            LETTER::IsVisible(letter);
            if (LETTER* prev = letter->Prev()) {
                prev->m_layoutBoxStamp = 0;
                LETTER::IsVisible(prev);
            }
        }
        EndRow(letter);
    } else if (letter->Is(LF_WRAP_BREAK)) {
        letter->SetHiddenSpace(FALSE);
        letter->m_layoutBoxStamp = 0;
    }
}

// Places a spacer at the pen without the run turn and the wrap test of PlaceLetter(), so a row
// does not break at the spacer itself. WordExceedsRow() still counts its width when it looks ahead
// from an earlier letter.
void FIELD::PlaceFixedLetter(LETTER* letter) {
    letter->UpdateLayoutBox();
    letter->m_x = m_penX;
    letter->m_y = m_penY;
    // Only the advance along the row counts.
    if (IsVertical())
        letter->m_dx = 0;
    else
        letter->m_dy = 0;
    m_penX += letter->m_dx;
    m_penY += letter->m_dy;
}

// Tries out the letters after this one on a copy of the pen, up to the next place where the word
// ends, and tells whether they reach the row's end. The flag value 1 means that the row has met
// only stops other than left ones; such rows do not wrap.
BOOL FIELD::WordExceedsRow(LETTER* letter) {
    if (!m_wordwrap || m_rowTabFlags == 1)
        return FALSE;
    double x = m_penX, y = m_penY;
    const int base = m_orientation == ORIENT_RTL ? 2 : 1;
    for (LETTER* l = letter->Next(); l; l = l->Next()) {
        if (l->m_code == TAB_RIGHT || l->m_code == TAB_LEFT) {
            const double w = RunWidth(l, 0);
            l->SetRowPosition(IsVertical() ? 0 : w, IsVertical() ? -w : 0);
        } else if (l->Is(LF_SEPARATOR)) {
            return FALSE;
        } else {
            l->SelectGlyphCode();
        }
        if (!l->Is(LF_OVERLAY)) {
            // Letters against the base direction have advances of the other sign, so they are
            // turned round: -8 in a left-to-right row takes up 8.
            const double sign = l->m_direction != base ? -1 : 1;
            x += sign * l->m_dx;
            y += sign * l->m_dy;
        }
        // Reaching the edge exactly counts as too far: with a row end of 200, an x of 200 wraps.
        // Vertical and right-to-left rows run towards smaller values, hence the reversed
        // comparisons.
        const BOOL over = IsVertical() ? y <= m_rowEnd
                          : m_orientation == ORIENT_RTL ? x <= m_rowStart
                                                        : x >= m_rowEnd;
        if (over)
            return TRUE;
        // The look-ahead ends at such a character, since text of this kind has no spaces to mark
        // its words.
        if (IsKanaOrIdeograph(l->m_code) || (GetCharType(l->m_code, CT_CTYPE3) & C3_SYMBOL) != 0)
            return FALSE;
    }
    return FALSE;
}

// Closes the row at this letter and opens the next one if more text follows. A wrapping letter
// keeps its own advance; '\n' is placed here first and given the rest of the row.
void FIELD::EndRow(LETTER* letter) {
    if (letter->m_code == '\n') {
        letter->UpdateLayoutBox();
        letter->m_x = m_penX;
        letter->m_y = m_penY;
        // The turn is applied to the letter's own position and not to the pen, which the next row
        // sets afresh.
        if (letter->m_direction != m_runDirection)
            TurnRun(letter, IsVertical() ? &letter->m_y : &letter->m_x);
        if (IsVertical())
            letter->SetRowPosition(0, m_rowEnd - letter->m_y);
        else if (m_orientation == ORIENT_RTL)
            letter->SetRowPosition(m_rowStart - letter->m_x, 0);
        else
            letter->SetRowPosition(m_rowEnd - letter->m_x, 0);
    }
    JustifyRow();
    if (LETTER* next = letter->Next())
        StartRow(next);
}

// Measures the text after the letter up to the next break letter or the stop code, which is not
// counted: with '.' as the stop, "12.50" gives the width of "12". A stop of 0 measures the whole
// run. The own offsets of the first and last letter count by their difference, as shifting both
// alike does not change the width.
double FIELD::RunWidth(LETTER* letter, unsigned stop) {
    double width = 0;
    LETTER* first = nullptr;
    LETTER* last = nullptr;
    for (LETTER* l = letter->Next(); l && !l->Is(LF_BREAK) && (stop == 0 || l->m_code != stop); l = l->Next()) {
        l->SelectGlyphCode();
        width += Along(l->m_dx, l->m_dy);
        if (!first)
            first = l;
        last = l;
    }
    if (first)
        width += IsVertical() ? last->m_ty - first->m_ty : last->m_tx - first->m_tx;
    // Signed: a right-to-left run is negative, a column runs down.
    return width;
}

void FIELD::PlaceControlLetter(LETTER* letter) {
    letter->UpdateLayoutBox();
    // Cleared on each layout, because edits can bring a wrapped tab back within its row's stops.
    letter->SetFlag(LF_WRAPPED_TAB, FALSE);
    double px = m_penX, py = m_penY;
    // The tab starts where the letter before it is seen, own offset included. The pen is not
    // touched, so the tab's advance, set at the end, makes up for the difference.
    if (LETTER* prev = letter->Prev(); prev && !prev->Is(LF_BREAK)) {
        if (IsVertical())
            py += prev->m_ty;
        else
            px += prev->m_tx;
    }
    letter->m_x = px;
    letter->m_y = py;
    double t = 0;
    int kind = TAB_LEFT;
    const unsigned code = letter->m_code;
    if (code == 5) {
        t = (m_rowStart + m_rowEnd) / 2;
        kind = TAB_CENTER;
    } else if (code == '\t') {
        // Without tab stops a tab is as wide as one space of its font and leaves the tab flags
        // alone.
        if (GetTabCount() == 0) {
            FONT* font = letter->GetFont() ? letter->GetFont() : m_font.Get();
            const double space = font ? font->GetSpaceAdvance() : 0;
            letter->SetRowPosition(IsVertical() ? 0 : space, IsVertical() ? -space : 0);
            m_penX += letter->m_dx;
            m_penY += letter->m_dy;
            return;
        }
        // A tab beyond the last stop moves to the next row and uses its first stop. EndRow() comes
        // first, because its StartRow() sets m_tabNumber to 0 and would undo the 1.
        if (++m_tabNumber > GetTabCount()) {
            letter->SetFlag(LF_WRAPPED_TAB, TRUE);
            EndRow(letter);
            m_tabNumber = 1;
        }
        const TAB_STOP& stop = GetTabStop(m_tabNumber);
        // Stops are stored in percent of the row: in a row from 0 to 400, a position of 25 lies at
        // 100. In a vertical field the difference is negative, so the same formula goes down the
        // column.
        t = m_rowStart + (m_rowEnd - m_rowStart) * stop.position * 0.01;
        kind = stop.kind;
    } else {
        t = m_rowStart + (IsVertical() ? letter->m_ty : letter->m_tx);
        kind = static_cast<int>(code);
    }
    // Any nonzero value keeps JustifyRow() off this row, and a value of exactly 1 also turns off
    // word wrap in WordExceedsRow().
    m_rowTabFlags |= kind == TAB_LEFT ? 2 : 1;
    // A right stop pulls the run back only in left-to-right rows and a left stop only in
    // right-to-left ones: each is where the run starts in the other direction.
    switch (kind) {
    // A run 60 wide centred on 200 starts at 170.
    case TAB_CENTER: t -= RunWidth(letter, 0) / 2; break;
    case TAB_RIGHT:
        if (m_orientation == ORIENT_LTR)
            t -= RunWidth(letter, 0);
        break;
    case TAB_DECIMAL: {
        const unsigned decimal = m_tablist ? static_cast<unsigned char>(m_tablist->m_decimalChar) : '.';
        t -= RunWidth(letter, decimal);
        break;
    }
    case TAB_LEFT:
        if (m_orientation == ORIENT_RTL)
            t -= RunWidth(letter, 0);
        break;
    default: break;
    }
    if (IsVertical())
        m_penY = t;
    else
        m_penX = t;
    // The advance spans the gap from the tab to where the text after it begins.
    letter->SetRowPosition(m_penX - letter->m_x, m_penY - letter->m_y);
}

// Measures the row from its first to its last letter, then moves its letters by a common offset
// and, for the spreading codes, by a gap that grows along the row. A row with tabs is left as the
// stops placed it.
void FIELD::JustifyRow() {
    if (m_rowTabFlags || !m_rowFirst)
        return;
    const BOOL vertical = IsVertical();
    const BOOL rtl = m_orientation == ORIENT_RTL;
    double first = m_rowFirst->GetRowStartEdge();
    double last = m_rowFirst->GetRowEndEdge();
    // Both are gap counts, so the first letter of the row is taken off again after the loop: five
    // letters have four gaps.
    int spaces = 0, letters = 0;
    BOOL wrapped = FALSE;
    LETTER* end = nullptr;
    for (LETTER* l = m_rowFirst; l; l = l->Next()) {
        end = l;
        if (l->Is(LF_TABLIKE))
            return;
        if (l->Is(LF_WRAP_BREAK)) {
            wrapped = TRUE;
            // A space at which the row wrapped ends the row without being measured, so it does not
            // push the text off the edge. An ideograph at the break is visible and is measured
            // before the loop stops.
            if (l->m_code == ' ')
                break;
        } else if (l->Is(LF_RUN_END)) {
            break;
        }
        l->UpdateLayoutBox();
        (l->m_code == ' ' ? spaces : letters)++;
        const double s = l->GetRowStartEdge(), e = l->GetRowEndEdge();
        // A column runs towards smaller y, so its start is the greatest value and its end the
        // smallest.
        if (vertical) {
            first = std::max(first, s);
            last = std::min(last, e);
        } else {
            first = std::min(first, s);
            last = std::max(last, e);
        }
        if (l->Is(LF_WRAP_BREAK))
            break;
    }
    (m_rowFirst->m_code == ' ' ? spaces : letters)--;
    // In a vertical field both differences are negative, so the offsets and gaps worked out from
    // them point down the column.
    const double available = m_rowEnd - m_rowStart;
    const double used = last - first;
    int code = vertical ? m_vertical : m_horizontal;
    // The last row of a paragraph ends without a wrap and is not stretched; JUST_SPREAD stretches
    // it too.
    if (code == JUST_FULL && !wrapped)
        code = vertical ? JUST_TOP : rtl ? JUST_RIGHT : JUST_LEFT;
    double o = 0, g = 0;
    switch (code) {
    case JUST_LEFT:
    case JUST_TOP: o = m_rowStart - first; break;
    case JUST_RIGHT:
    case JUST_BOTTOM: o = m_rowEnd - last; break;
    case JUST_CENTER: o = m_rowStart - first + (available - used) * 0.5; break;
    case JUST_FULL:
    case JUST_SPREAD: {
        spaces = std::max(spaces, 0);
        letters = std::max(letters, 0);
        // A space gap counts as m_extraSpace letter gaps. With 2 spaces, 8 letters and a factor of
        // 6 the weight is 20; 40 of free room gives g = 2, so each space gains 12 and each letter
        // 2, which makes 40 again.
        const double weight = spaces * m_extraSpace + letters;
        // A right-to-left row opens at its spaces alone. The gap is negative because the text
        // moves away from the right edge; without spaces the row is just set against that edge.
        if (rtl && spaces * m_extraSpace != 0) {
            g = -(available - used) / (spaces * m_extraSpace);
            o = m_rowEnd - last;
        } else if (weight != 0) {
            g = (available - used) / weight;
            o = rtl ? m_rowEnd - last : m_rowStart - first;
        } else {
            o = rtl ? m_rowEnd - last : m_rowStart - first;
        }
        break;
    }
    default: return;
    }
    if (o == 0 && g == 0)
        return;
    // Rows follow the horizontal code across and the vertical code down, so each flag bakes its own axis.
    const BOOL bake = vertical ? m_bakeVertical : m_bakeHorizontal;
    double shift = 0;
    BOOL afterEnd = FALSE;
    for (LETTER* l = m_rowFirst; l; l = l->Next()) {
        // The row's end letter takes its gap too: it stands where the next letter would.
        if (l != m_rowFirst && !afterEnd) {
            if (l->m_code == ' ')
                shift += m_extraSpace * g;
            else if (!rtl)
                shift += g;
        }
        const double move = o + shift;
        if (vertical)
            l->m_y += move;
        else
            l->m_x += move;
        // Baking: the move goes into the letter's own offset, so the text stays where it is once the
        // row is no longer justified.
        if (bake && move != 0 && !l->Is(LF_CONTROL)) {
            l->Checkpoint();
            (vertical ? l->m_ty : l->m_tx) += move;
            KOBJ::AssignId(l);
        }
        if (l->Is(LF_RUN_END))
            afterEnd = TRUE;
        if (l == end)
            break;
    }
}

// Takes the rectangle around the text and counts the row-end letters, both needed by
// GetBlockOffset(). An empty field takes the box itself as its text rectangle, which leaves
// nothing to move or scale.
void FIELD::MeasureText() {
    m_rowCount = 0;
    LETTER* first = GetFirstLetter(FALSE);
    if (!first) {
        m_textRect = GetBoxRect();
        return;
    }
    first->UpdateLayoutBox();
    WRECT r;
    r.left = r.right = first->GetBoxLeftX();
    r.top = first->GetAcrossStart();
    r.bottom = first->GetAcrossEnd();
    const BOOL vertical = IsVertical();
    for (LETTER* l = first; l; l = l->Next()) {
        l->UpdateLayoutBox();
        r.top = std::max(r.top, l->GetAcrossStart());
        r.bottom = std::min(r.bottom, l->GetAcrossEnd());
        // A row-end letter counts for the rows' height but not for the width, because its advance
        // may fill the blank up to the end of the row.
        if (l->Is(LF_RUN_END)) {
            m_rowCount++;
            continue;
        }
        r.left = std::min(r.left, l->GetBoxLeftX());
        r.right = std::max(r.right, vertical ? l->GetTextRight() : l->GetBoxLeftX() + l->m_dx);
    }
    m_textRect = r;
}

double FIELD::GetBlockOffset(double* extra) {
    MeasureText();
    *extra = 0;
    const int n = m_rowCount;
    const WRECT box = GetBoxRect();
    const WRECT& t = m_textRect;
    if (!IsVertical()) {
        int code = m_vertical;
        // Spreading needs a gap between two rows; with fewer, n - 1 could be 0 and the block goes
        // to the top.
        if (code == JUST_FULL && n < 2)
            code = JUST_TOP;
        switch (code) {
        // With a box from 100 down to 0 and text from 90 to 50 this is 10 - 30 = -20, which puts
        // the text at 70 to 30.
        case JUST_CENTER: return (box.top - t.top) - ((box.top - box.bottom) - (t.top - t.bottom)) * 0.5;
        // The free height is shared by the gaps between rows: a box of 100 with 40 of text in 4
        // rows gives 20 for each gap.
        case JUST_FULL:
            *extra = ((box.top - box.bottom) - (t.top - t.bottom)) / (n - 1);
            return box.top - t.top;
        case JUST_TOP: return box.top - t.top;
        case JUST_BOTTOM:
        case JUST_BASELINE: return box.bottom - t.bottom;
        default: return 0;
        }
    }
    int code = m_horizontal;
    if (code == JUST_FULL && n < 2)
        code = JUST_TOP;  // not a horizontal code: no offset
    switch (code) {
    case JUST_LEFT:
    case JUST_BASELINE: return box.left - t.left;
    case JUST_CENTER: return (box.right - t.right) - ((box.right - box.left) - (t.right - t.left)) * 0.5;
    case JUST_FULL:
        *extra = ((box.right - box.left) - (t.right - t.left)) / (n - 1);
        return box.right - t.right;
    case JUST_RIGHT: return box.right - t.right;
    default: return 0;
    }
}

// Moves whole rows: b holds for the letters up to a row end and is then lowered by the extra gap.
// Starting at 0 with an extra of 20, the rows move by 0, -20 and -40.
void FIELD::JustifyBlock() {
    double extra = 0;
    double b = GetBlockOffset(&extra);
    if (b == 0 && extra == 0)
        return;
    const int n = m_rowCount;
    const BOOL vertical = IsVertical();
    double before = 0;  // how far the row before was moved
    for (LETTER* l = GetFirstLetter(FALSE); l; l = l->Next()) {
        double d = 0, moved = b;
        if (vertical) {
            const double h = GetRowHeightAt(l);
            d = n * h - (m_textRect.right - m_textRect.left);
            // Keeps what is left over after whole row heights: 3 columns of 20 measured as 12 wide
            // give 48, of which 8 remain.
            if (n > 1 && h != 0)
                d = (d / h - std::trunc(d / h)) * h;
            moved -= m_horizontal == JUST_RIGHT || m_horizontal == JUST_FULL ? d : 0;
            l->m_x += moved;
        } else {
            l->m_y += moved;
        }
        if (!l->Is(LF_RUN_END))
            continue;
        // Baking: a row's leading takes up how much further it moved than the row before it, so the
        // rows stay where they are once the block is no longer justified (the first row takes the
        // block's move, the later ones the spread of a full block, which would be lost otherwise).
        if (vertical ? m_bakeHorizontal : m_bakeVertical)
            l->SetLeadingHeight(l->GetLeadingHeight() + before - moved);
        // Kept for the next row's leading. When the rows move by 0, -20 and -40, baking adds
        // nothing to the first leading and 20 to each of the other two.
        before = moved;
        if (extra != 0)
            b -= extra - (n > 1 ? d / (n - 1) : 0);
    }
}

void FIELD::UpdateFitMatrix() {
    // Stamped before the early returns, so an identity result is cached as well.
    m_fitStamp = next_kobj_id();
    m_fitMatrix.SetIdentity();
    if (m_autoSize == AUTOSIZE_OFF)
        return;
    const WRECT& t = m_textRect;
    // Text without width or height cannot be scaled to the box, and the divisions below would be
    // by zero.
    if (t.top - t.bottom == 0 || t.right - t.left == 0)
        return;
    const WRECT box = GetBoxRect();
    double sx = (box.right - box.left) / (t.right - t.left);
    double sy = (box.top - box.bottom) / (t.top - t.bottom);
    // A box of 200 by 100 around text of 400 by 100 gives 0.5 and 1; keeping the aspect uses 0.5
    // for both, so the text fits in each direction.
    if (m_maintainAspect)
        sx = sy = std::min(sx, sy);
    // Shrinking does not enlarge. Text that fits already keeps the identity, so it is not moved to
    // the box's corner either.
    if (m_autoSize == AUTOSIZE_SHRINK) {
        sx = std::min(sx, 1.0);
        sy = std::min(sy, 1.0);
        if (sx >= 1 && sy >= 1)
            return;
    }
    D4MATRIX scale;
    scale.SetScale(sx, sy, 1);
    // The order matters: the text's top left corner goes to the origin, is scaled there and then
    // goes to the box's top left corner, so that corner lands exactly on the box's.
    m_fitMatrix.SetTranslation(-t.left, -t.top, 0);
    m_fitMatrix.Multiply(scale);
    D4MATRIX to;
    to.SetTranslation(box.left, box.top, 0);
    m_fitMatrix.Multiply(to);
}

const D4MATRIX& FIELD::GetFitMatrix() {
    // The layout has to come first, as it can reset m_fitStamp when the text rectangle changes.
    if (m_layoutDirty)
        UpdateLayout();
    FBOX* box = GetBox(FALSE);
    if (m_fitStamp == 0 || (box && m_fitStamp < box->GetSerial()) || m_fitStamp < GetSerial())
        UpdateFitMatrix();
    return m_fitMatrix;
}
