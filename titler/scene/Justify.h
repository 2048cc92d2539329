// Justification of the current text field: the justify command, the keypad anchor that stands
// for a pair of codes, and what the justification toolbar and its windows show and set.
#pragma once
#include <cstdint>

class FIELD;

// The keypad position (7 8 9 / 4 5 6 / 1 2 3) of the field's text in its box; 0 when the codes
// name none.
int GetJustifyAnchor(FIELD* field);
// The codes an anchor sets (1 to 9; anything else: off, off). The same in every orientation.
void GetAnchorCodes(int anchor, int* horizontal, int* vertical);
// The anchor of the current field of the current title (0 without one).
int GetCurrentJustifyAnchor();
// The current field's horizontal code; off without a field.
int GetCurrentHorizontalJustification();
// justify with the code, or off when the field has it already; the vertical code is kept.
void ToggleHorizontalJustification(int code);
// justify off, off when the field stands at the anchor already, else with the codes given.
void ToggleJustifyAnchor(int anchor, int horizontal, int vertical);

// The body of justify; nothing without a current field.
int cmd_justify(int horizontal, int vertical);
// Runs justify from code, recorded like typed command text.
intptr_t perform_justify(int flags, int horizontal, int vertical);

// The three commands of the justification toolbar.
enum { JUSTIFY_CMD_ANCHOR = 34125, JUSTIFY_CMD_ROW = 34126, JUSTIFY_CMD_CROSS = 34127 };
// What a toolbar button shows for the current field: its image and whether it is pressed.
struct JUSTIFY_BUTTON_STATE {
    int image = 0;
    bool pressed = false;
};
JUSTIFY_BUTTON_STATE GetJustifyButtonState(FIELD* field, int command);

// The anchor window's keys (digits and keypad digits): 0 turns both codes off, 1 to 9 act as the
// anchor buttons. Answers whether the key was taken (the window then closes).
bool JustifyAnchorKey(unsigned virtualKey);
// The anchor window's button 1000 + k (k = 0 turns both codes off).
void JustifyAnchorButton(int id);
// The row justification window's buttons (control id to horizontal code; 0 for other ids).
int JustifyPopupCode(int id);
void JustifyPopupButton(int id);

void register_justify_commands();
