#include "scene/LetterWalks.h"

#include <cmath>

namespace {

bool NotNearZero(double value) { return std::fabs(value) > 1e-6; }

int Last(const LETTER_CELLS& cells) { return static_cast<int>(cells.size()) - 1; }

}  // namespace

bool IsRunEndCell(const LETTER_CELL& cell) { return (cell.flags & LETTER_CELL_RUN_END) != 0; }

bool IsSeparatorCell(const LETTER_CELL& cell) { return (cell.flags & LETTER_CELL_SEPARATOR) != 0; }

int GetRowStart(const LETTER_CELLS& cells, int index) {
    if (index < 0)
        return -1;
    while (index > 0 && !IsRunEndCell(cells[index - 1]))
        --index;
    return index;
}

int GetRowEnd(const LETTER_CELLS& cells, int index) {
    if (index < 0)
        return -1;
    while (index < Last(cells) && !IsRunEndCell(cells[index]))
        ++index;
    return index;
}

int GetPreviousRowStart(const LETTER_CELLS& cells, int index) {
    const int start = GetRowStart(cells, index);
    return start > 0 ? GetRowStart(cells, start - 1) : -1;
}

int GetNextAfterRun(const LETTER_CELLS& cells, int index) {
    if (index < 0)
        return -1;
    while (index <= Last(cells) && !IsRunEndCell(cells[index]))
        ++index;
    return index < Last(cells) ? index + 1 : -1;
}

int GetWordStart(const LETTER_CELLS& cells, int index) {
    if (index < 0)
        return -1;
    while (index > 0 && !IsSeparatorCell(cells[index - 1]))
        --index;
    return index;
}

int GetWordEnd(const LETTER_CELLS& cells, int index) {
    if (index < 0)
        return -1;
    while (index < Last(cells) && !IsSeparatorCell(cells[index + 1]))
        ++index;
    return index;
}

int SkipSeparatorsBack(const LETTER_CELLS& cells, int index) {
    if (index < 0)
        return -1;
    while (index > 0 && IsSeparatorCell(cells[index]))
        --index;
    return index;
}

int SkipSeparatorsForward(const LETTER_CELLS& cells, int index) {
    if (index < 0)
        return -1;
    while (index < Last(cells) && IsSeparatorCell(cells[index]))
        ++index;
    return index;
}

bool IsBreakAfter(unsigned code, bool inField, int horizontalJustification) {
    if (!inField)
        return false;
    return code == 11 || (code == 10 && (horizontalJustification == 1 || horizontalJustification == 2));
}

bool HasRunEndAcross(const LETTER_CELL& cell) {
    return cell.font && (NotNearZero(cell.tx) || NotNearZero(cell.font->Kerning()));
}

bool HasRunEndAlong(const LETTER_CELL& cell) {
    return cell.font && (NotNearZero(cell.ty) || NotNearZero(cell.font->Leading()));
}

bool HasRunEndSpacing(const LETTER_CELL& cell) {
    if (!IsRunEndCell(cell))
        return false;
    if (NotNearZero(cell.tx) || NotNearZero(cell.ty))
        return true;
    return HasRunEndAcross(cell) || HasRunEndAlong(cell);
}

LETTER_CELL NewlineCellLike(const LETTER_CELL& style) {
    LETTER_CELL newline;
    newline.code = 10;
    newline.flags = LETTER_CELL_SEPARATOR | LETTER_CELL_NEWLINE | LETTER_CELL_CONTROL;
    newline.font = style.font;
    newline.line_flags = style.line_flags;
    return newline;
}

int GetRowEnd(LETTER_CELLS& cells, int index, ROW_END_FIELD& field) {
    if (index < 0)
        return -1;
    if (!cells.empty() && (cells.back().flags & LETTER_CELL_WRAPPED_TAB) != 0)
        cells.push_back(NewlineCellLike(cells.back()));
    const int end = GetRowEnd(static_cast<const LETTER_CELLS&>(cells), index);
    if (IsRunEndCell(cells[end]))
        return end;
    cells.push_back(field.MakeEmptyFieldLetter());
    return Last(cells);
}

int FixRowBreaks(LETTER_CELLS& cells, int index, bool joinEnd, ROW_END_FIELD& field) {
    if (index < 0)
        return -1;
    const int start = GetRowStart(cells, index);
    int before = start - 1;
    int end = GetRowEnd(cells, index, field);

    if (before >= 0) {
        LETTER_CELL& previousEnd = cells[before];
        if ((previousEnd.flags & LETTER_CELL_WRAPPED_TAB) != 0) {
            cells.insert(cells.begin() + before, NewlineCellLike(previousEnd));
            ++index;
            ++end;
        } else if ((previousEnd.flags & LETTER_CELL_WRAP_BREAK) != 0) {
            field.Checkpoint(previousEnd);
            if (previousEnd.code != 10) {
                previousEnd.code = 10;
                previousEnd.flags = (previousEnd.flags & ~0xFFu) | LETTER_CELL_SEPARATOR |
                                    LETTER_CELL_NEWLINE | LETTER_CELL_CONTROL;
            }
        }
    }
    if ((cells[end].flags & LETTER_CELL_WRAPPED_TAB) != 0) {
        cells.insert(cells.begin() + end, NewlineCellLike(cells[end]));
        if (index >= end)
            ++index;
        ++end;
    }
    LETTER_CELL& rowEnd = cells[end];
    if (joinEnd && (rowEnd.flags & LETTER_CELL_WRAP_BREAK) != 0) {
        field.Checkpoint(rowEnd);
        if (rowEnd.code != 10)
            rowEnd.flags &= ~LETTER_CELL_WRAP_BREAK;
    }
    return index;
}
