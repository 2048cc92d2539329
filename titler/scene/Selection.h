// Selection helpers over the letters of a field and the select command.
#pragma once

class DNODE;
class LETTER;

// The first letter of the letter's row.
LETTER* RowStartLetter(LETTER* letter);
// The last letter of the letter's row; with skipBreaks the row's closing newline or wrap break is
// left out.
LETTER* RowEndLetter(LETTER* letter, int skipBreaks);
// Every node from one along the sibling chain to the other (or the chain's end) set to on.
void SelectSiblingRange(DNODE* from, DNODE* to, int on);

// The select command: the current document's selection changed by the code, then the style
// document takes its style from the selection.
int cmd_select(int what);
// Plugs select, the tree walks, the transform commands and the selected-text variable.
void register_selection_commands();
