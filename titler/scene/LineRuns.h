// Line runs: how far one underline or frame reaches across neighbouring letters, and how each
// letter draws its part of it (its draw mode). The letters are LETTER_CELLs in field order; each
// carries its look's line-detail flags (bit 0 underline under letters, bit 1 under spaces, bit 2
// frame behind letters, bit 3 behind spaces).
#pragma once
#include "scene/GlyphCodes.h"

// The kind of line detail a run is asked for.
enum LINE_DETAIL_KIND { LINE_DETAIL_OTHER = 0, LINE_DETAIL_UNDERLINE = 1, LINE_DETAIL_FRAME = 2 };

// The scope codes a detail's run follows.
inline constexpr int LINE_SCOPE_WORD = 23;
inline constexpr int LINE_SCOPE_ROW = 24;

// What a run reads of one underline or frame detail.
struct LINE_DETAIL {
    LINE_DETAIL_KIND kind = LINE_DETAIL_OTHER;
    int scope = 0;   // 23 word, 24 row, any other: the letter alone
    int spaces = 0;  // 1: drawn under (behind) spaces too
};

// Draw modes.
enum : int { DRAW_RUN_FIRST = 1, DRAW_RUN_INSIDE = 2, DRAW_RUN_LAST = 3, DRAW_ALONE = 4 };

// Whether the letter continues an underline (a frame) of its look.
bool ContinuesUnderline(const LETTER_CELL& cell);
bool ContinuesFrame(const LETTER_CELL& cell);
// Either kind.
bool CarriesLineDetail(const LETTER_CELL& cell);

// The first and last letter of the run one detail spans from the letter.
int GetRunStart(const LETTER_CELLS& cells, int index, const LINE_DETAIL& detail);
int GetRunEnd(const LETTER_CELLS& cells, int index, const LINE_DETAIL& detail);

// Sets the letter's draw mode; answers 0 when it carries no line detail, 1 inside a run that
// goes on, else its draw mode (3 or 4).
int IsVisible(LETTER_CELLS& cells, int index);
