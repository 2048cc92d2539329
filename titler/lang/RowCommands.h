// The row commands of the text: shifting the cursor row's baseline and kerning a scope's letters.
#pragma once
#include <cstdint>

// The cursor row moves by the amount (lines with pixel): its leading height loses the amount and
// the field's vertical justification becomes automatic.
int cmd_shift_row(double amount, int pixel);
// The selected letters of each run share the amount (pixels with pixel): every one but the last
// is kerned by amount / (n - 1), a single letter by the whole amount; left (3) then moves the
// selection left by the amount. Another scope than selected (31) is selected for the command only.
int cmd_kern(double amount, int direction, int what, int pixel);
intptr_t perform_shift_row(int flags, double amount, int pixel);
intptr_t perform_kern(int flags, double amount, int direction, int what, int pixel);
// The cursor's row and the row above (5) or below (6) change places; the cursor stays on its
// letter.
int cmd_row_exchange(int direction);
intptr_t perform_row_exchange(int flags, int direction);
void register_row_commands();
