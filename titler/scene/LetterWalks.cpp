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
