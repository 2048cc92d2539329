// Walks over the letters of a field by rows, words and separators (the cursor, the selection
// scopes, find and replace and the row layout use them) are members of LETTER; this header keeps
// the walk over the scene tree that finds letters from any node.
#pragma once
#include "scene/LETTER.h"

class KVAL;

// The last letter of the text cursor's row in the current graphic document's current field (a
// newline letter is appended when the row has no end), as a pointer or a K value; null without
// a cursor.
LETTER* GetCursorRowEnd();
void GetCursorRowEndValue(KVAL* value);
// The last letter of the row after the cursor's: a new empty row's letter when the cursor's row
// is the last.
LETTER* GetNextRowEnd();
