// Walks over the letters of a field by rows, words and separators, for the cursor, the selection
// scopes, find and replace and the row layout. The letters are LETTER_CELLs in field order; an
// index stands for a letter and -1 for none (a walk from -1 answers -1).
#pragma once
#include "scene/GlyphCodes.h"

bool IsRunEndCell(const LETTER_CELL& cell);
bool IsSeparatorCell(const LETTER_CELL& cell);

// Back while the letter before is not a run end.
int GetRowStart(const LETTER_CELLS& cells, int index);
// Forward to the first run end (the letter itself when it is one); without one, the last letter.
int GetRowEnd(const LETTER_CELLS& cells, int index);
// What making row ends asks of the field the letters belong to.
class ROW_END_FIELD {
public:
    virtual ~ROW_END_FIELD() = default;
    // The field's empty-field letter: a newline in the field's style.
    virtual LETTER_CELL MakeEmptyFieldLetter() = 0;
    // Called before a letter changes, so that the change is undone with the command.
    virtual void Checkpoint(const LETTER_CELL& letter) = 0;
};

// GetRowEnd that makes sure the row has an end: a field that ends in a wrapped tab gets a
// newline after it first, and a row without any run end gets the empty-field letter appended,
// which is its end.
int GetRowEnd(LETTER_CELLS& cells, int index, ROW_END_FIELD& field);

// Turns the soft breaks around the letter's row into hard ones: a wrapped tab before the row or
// at its end gets a newline (in its style) before it, and a wrap break before the row becomes a
// newline; with joinEnd a wrap break at the row's end loses its wrap-break bit. Answers the
// letter's index afterwards; the caller lays the field out again.
int FixRowBreaks(LETTER_CELLS& cells, int index, bool joinEnd, ROW_END_FIELD& field);

// A newline letter in the style of another letter.
LETTER_CELL NewlineCellLike(const LETTER_CELL& style);

// The start of the row before the letter's row; -1 in the first row.
int GetPreviousRowStart(const LETTER_CELLS& cells, int index);
// The letter after the first run end at or after the letter; -1 when there is none after it.
int GetNextAfterRun(const LETTER_CELLS& cells, int index);
// Back (forward) while the letter before (after) is not a separator.
int GetWordStart(const LETTER_CELLS& cells, int index);
int GetWordEnd(const LETTER_CELLS& cells, int index);
// The first letter at or before (after) the letter that is not a separator; the last letter
// visited when all are.
int SkipSeparatorsBack(const LETTER_CELLS& cells, int index);
int SkipSeparatorsForward(const LETTER_CELLS& cells, int index);

// A run end carries the spacing of its row: whether its offset or its font's kerning (across) or
// leading (along) is not within 1e-6 of 0. A letter without a font has none across or along.
bool HasRunEndSpacing(const LETTER_CELL& cell);
bool HasRunEndAcross(const LETTER_CELL& cell);
bool HasRunEndAlong(const LETTER_CELL& cell);

// A row breaks after the letter: a left control in a field, or a newline in a field whose
// horizontal justification is off (1) or left (2).
bool IsBreakAfter(unsigned code, bool inField, int horizontalJustification);
