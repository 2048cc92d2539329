// Line runs: how far one underline or frame reaches across neighbouring letters, and how each
// letter draws its part of it (its draw mode). The runs themselves are LETTER::GetRunStart,
// LETTER::GetRunEnd and LETTER::IsVisible; a letter reads its look's line-detail flags (bit 0
// underline under letters, bit 1 under spaces, bit 2 frame behind letters, bit 3 behind spaces).
#pragma once
#include "scene/LETTER.h"

class DETAIL;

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

// The run description of a detail of a look: an UNDERLINE or FRAME with its spaces byte, any
// other detail as such, under the given scope.
LINE_DETAIL LineDetailOf(const DETAIL* detail, int scope);

// Draw modes.
enum : int { DRAW_RUN_FIRST = 1, DRAW_RUN_INSIDE = 2, DRAW_RUN_LAST = 3, DRAW_ALONE = 4 };
