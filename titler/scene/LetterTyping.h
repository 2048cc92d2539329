// Typing into the current field through the letter command, recorded like typed text.
#pragma once
#include <cstdint>

class FONT;
class LOOK;

intptr_t perform_letter(int flags, const char* character, FONT* font, LOOK* look, double tx, double ty, int code,
                        int insert, int show, int attach);
// One typed key: a word character below 255 as its one-character text, any other code as the
// code; the style's font and look, the document's insert mode.
intptr_t TypeCharacter(unsigned code);
