#include "scene/LineRuns.h"

#include "scene/LetterWalks.h"

namespace {

constexpr unsigned kSpace = 32;

// A control or wrap-break letter interrupts every line.
bool BreaksLines(const LETTER_CELL& cell) {
    return (cell.flags & (LETTER_CELL_CONTROL | LETTER_CELL_WRAP_BREAK)) != 0;
}

bool Spans(const LETTER_CELL& cell, uint8_t spaceBits, uint8_t letterBits) {
    if (BreaksLines(cell))
        return false;
    return (cell.line_flags & (cell.code == kSpace ? spaceBits : letterBits)) != 0;
}

bool ContinuesDetail(const LETTER_CELL& cell, LINE_DETAIL_KIND kind) {
    return kind == LINE_DETAIL_UNDERLINE ? ContinuesUnderline(cell) : ContinuesFrame(cell);
}

// The letter is where a word-scope run of the detail stops at once.
bool StopsWordRun(const LETTER_CELL& cell, const LINE_DETAIL& detail) {
    if (!IsSeparatorCell(cell))
        return false;
    if (detail.kind == LINE_DETAIL_OTHER || detail.spaces != 1)
        return true;
    return cell.code != kSpace;  // spaces carry the line when it is drawn under spaces
}

// Walks from the letter one step at a time (step -1 back, +1 forward) and answers the run's end
// on that side.
int RunLimit(const LETTER_CELLS& cells, int index, const LINE_DETAIL& detail, int step) {
    if (index < 0)
        return -1;
    const int last = static_cast<int>(cells.size()) - 1;
    auto inside = [&](int i) { return step < 0 ? i > 0 : i < last; };
    if (detail.scope == LINE_SCOPE_ROW) {
        if (step < 0)
            return GetRowStart(cells, index);
        return GetRowEnd(cells, index);
    }
    if (detail.scope != LINE_SCOPE_WORD)
        return index;
    if (StopsWordRun(cells[index], detail))
        return index;
    if (detail.kind == LINE_DETAIL_OTHER) {
        while (inside(index) && !IsSeparatorCell(cells[index + step]))
            index += step;
        return index;
    }
    while (inside(index)) {
        const LETTER_CELL& neighbour = cells[index + step];
        if (IsSeparatorCell(neighbour) && !ContinuesDetail(neighbour, detail.kind))
            break;
        index += step;
    }
    return index;
}

}  // namespace

bool ContinuesUnderline(const LETTER_CELL& cell) { return Spans(cell, 0x02, 0x01); }

bool ContinuesFrame(const LETTER_CELL& cell) { return Spans(cell, 0x08, 0x04); }

bool CarriesLineDetail(const LETTER_CELL& cell) { return Spans(cell, 0x0A, 0x05); }

int GetRunStart(const LETTER_CELLS& cells, int index, const LINE_DETAIL& detail) {
    return RunLimit(cells, index, detail, -1);
}

int GetRunEnd(const LETTER_CELLS& cells, int index, const LINE_DETAIL& detail) {
    return RunLimit(cells, index, detail, +1);
}

int IsVisible(LETTER_CELLS& cells, int index) {
    LETTER_CELL& letter = cells[index];
    if (!CarriesLineDetail(letter)) {
        letter.draw_mode = DRAW_ALONE;
        return 0;
    }
    letter.draw_mode = DRAW_RUN_INSIDE;
    if (index == 0 || BreaksLines(cells[index - 1]) || !CarriesLineDetail(cells[index - 1]))
        letter.draw_mode = DRAW_RUN_FIRST;
    const int last = static_cast<int>(cells.size()) - 1;
    if (index < last && !BreaksLines(cells[index + 1]) && CarriesLineDetail(cells[index + 1]))
        return 1;
    letter.draw_mode = letter.draw_mode == DRAW_RUN_FIRST ? DRAW_ALONE : DRAW_RUN_LAST;
    return letter.draw_mode;
}
