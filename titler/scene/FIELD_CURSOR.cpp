// The text cursor's geometry in a field: the cursor letter, the rectangle the cursor is drawn in
// and the float that lets it stand inside the blank of a row-end letter.
#include <cmath>

#include "lang/KStrings.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/TABLIST.h"

namespace {
// Offsets smaller than this count as zero, so rounding noise cannot pass for a real float of the
// cursor.
constexpr double kTiny = 1e-6;
double Snap(double v) { return std::fabs(v) < kTiny ? 0 : v; }
double CursorSpaceAdvance(LETTER* letter) {
    FONT* font = letter ? letter->GetFont() : nullptr;
    return font ? font->GetSpaceAdvance() : 0;
}
}  // namespace

LETTER* FIELD::LtrCursor(BOOL allowNone) {
    // A letter that has gone to another parent no longer belongs to this field's cursor, so the
    // stale pointer is dropped here before it is handed out.
    if (m_cursor && m_cursor->GetParent() != this)
        m_cursor = nullptr;
    if (!m_cursor && !allowNone)
        debug_printf("FIELD::LtrCursor(): no cursor!!\n");
    return m_cursor;
}

// Elements 0 and 1 take the letter's place on the row, elements 2 and 3 the same point plus the
// letter's own offset, which a control letter does not add. A null letter clears the float but
// leaves the rectangle where it was.
void FIELD::CopyCursorPosition(LETTER* letter) {
    m_cursorOffset[0] = m_cursorOffset[1] = 0;
    if (!letter)
        return;
    m_cursorRect[0] = m_cursorRect[2] = letter->m_x;
    m_cursorRect[1] = m_cursorRect[3] = letter->m_y;
    if (!letter->Is(LF_CONTROL)) {
        m_cursorRect[2] += letter->m_tx;
        m_cursorRect[3] += letter->m_ty;
    }
}

void FIELD::SetCursorLetter(LETTER* letter) {
    m_cursor = letter;
    CopyCursorPosition(letter);
    if (letter && m_tablist)
        SetCurrentTablist(m_tablist);
}

void FIELD::SetCursorX(double d) {
    if (d < 0 || std::fabs(d) < kTiny)
        d = 0;
    // Read before the offsets are cleared, because the rectangle moves by the difference: with 3
    // here and d at 5, it shifts by 2.
    const double before = GetRowAdvance();
    m_cursorOffset[0] = m_cursorOffset[1] = 0;
    if (IsVertical()) {
        m_cursorOffset[1] = d;
        m_cursorRect[1] -= d - before;
        m_cursorRect[3] -= d - before;
    } else {
        m_cursorOffset[0] = d;
        m_cursorRect[0] += d - before;
        m_cursorRect[2] += d - before;
    }
}

// Clamps the move to the direction in which the text runs: in a left-to-right field a dx of -4
// becomes 0. The result is TRUE when nothing is left of dy after that.
BOOL FIELD::MoveCursorBy(double dx, double dy) {
    dx = Snap(dx);
    dy = Snap(dy);
    if (IsVertical()) {
        dx = std::max(dx, 0.0);
        dy = std::min(dy, 0.0);
    } else if (m_orientation == ORIENT_RTL) {
        dx = std::min(dx, 0.0);
        dy = std::max(dy, 0.0);
    } else {
        dx = std::max(dx, 0.0);
        dy = std::max(dy, 0.0);
    }
    m_cursorOffset[0] = dx;
    m_cursorOffset[1] = dy;
    m_cursorRect[0] += dx;
    m_cursorRect[2] += dx;
    m_cursorRect[1] += dy;
    m_cursorRect[3] += dy;
    return dy == 0;
}

int FIELD::GetCursorBox(D2POINT* point) {
    LETTER* cursor = LtrCursor(TRUE);
    D2POINT p;
    p.x = m_cursorRect[2];
    p.y = m_cursorRect[3];
    int alignment = 'L';
    if (cursor) {
        const double a = CursorSpaceAdvance(cursor);
        LETTER* prev = cursor->Prev();
        if (!prev || prev->Is(LF_BREAK)) {
            alignment = 'L';
        } else if (cursor->Is(LF_BREAK)) {
            if (IsVertical())
                p.y -= a / 2;
            else
                p.x += a / 2;
            alignment = 'C';
        } else if (!IsVertical()) {
            // With a space advance of 10, a letter 12 wide moves the point by 10 and gives 'R',
            // one 7 wide moves it by 5 and gives 'C', and one 5 wide leaves it with 'L'.
            const double w = std::fabs(cursor->m_dx);
            if (w > std::fabs(a)) {
                p.x += a;
                alignment = 'R';
            } else if (w <= std::fabs(a) / 2) {
                alignment = 'L';
            } else {
                p.x += a / 2;
                alignment = 'C';
            }
        } else if (std::fabs(cursor->m_dy) < std::fabs(a)) {
            p.y -= a;
            alignment = 'R';
        }
    }
    if (point)
        *point = p;
    return alignment;
}

void FIELD::MoveCursorTowards(LETTER* letter, const D2POINT& point, int alignment) {
    if (!letter)
        return;
    if (IsLayoutDirty())
        UpdateLayout();
    LETTER* first = LETTER::GetRowStart(letter);
    // A tab that wrapped heads its row, so the search starts at the letter after it.
    if (first && first->Is(LF_WRAPPED_TAB) && first->Next())
        first = first->Next();
    const BOOL vertical = IsVertical();
    // Along the row: x, or -y in a vertical field, so that the same comparisons serve both.
    const double g0 = vertical ? -point.y : point.x;
    // The letter of the row whose extent along the row holds the point; else the row's end.
    LETTER* hit = nullptr;
    for (LETTER* l = first; l; l = l->Next()) {
        const double start = vertical ? -l->m_y : l->m_x;
        const double advance = vertical ? -l->m_dy : l->m_dx;
        // Sorting the two ends lets letters with a negative advance be tested alike. The upper end
        // is excluded, so a point on the border of two letters goes to the one that starts there.
        const double lo = std::min(start, start + advance);
        const double hi = std::max(start, start + advance);
        if (!l->Is(LF_RUN_END) && g0 >= lo && g0 < hi) {
            hit = l;
            break;
        }
        if (l->Is(LF_RUN_END) || !l->Next()) {
            hit = l;
            break;
        }
    }
    if (!hit)
        return;
    hit->SetCursor(FALSE);
    if (LtrCursor(TRUE) != hit)
        SetCursorLetter(hit);
    if (!hit->Is(LF_RUN_END))
        return;
    // The row-end letter's blank: the cursor floats into it.
    const double a = CursorSpaceAdvance(hit);
    const double h = vertical ? -hit->m_y : hit->m_x;
    const double l = h + (vertical ? -hit->m_dy : hit->m_dx);
    // Takes back the share of a space that GetCursorBox() added for this alignment.
    double g = g0 - (alignment == 'R' ? a : alignment == 'C' ? a / 2 : 0);
    // With h at 100, l at 150 and a at 10, a g of 103 goes back to 100, 107 goes to 110 and 123
    // stays. The first space is thus taken whole or not at all.
    if (l >= h) {
        if (g < h + a / 2)
            g = h;
        else if (g < h + a)
            g = h + a;
        g = std::min(g, l);
        g = std::max(g, h);
    } else {
        if (g > h + a / 2)
            g = h;
        g = std::max(g, l);
    }
    if (vertical)
        MoveCursorBy(0, -(g - h));
    else
        MoveCursorBy(g - h, 0);
}
