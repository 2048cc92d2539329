// The text cursor commands: text_cursor moves the cursor of the current field by a move code,
// diddle moves it right and left.
#pragma once

class KGEN_DOC;

// Whether a control letter lies from the cursor letter up to (not including) its row end.
int RowHasTab(KGEN_DOC* doc);

int cmd_text_cursor(int direction, double x, double y, int select, int pixel);
int cmd_diddle(int count);
void register_cursor_commands();
