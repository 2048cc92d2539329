// The text_delete command: the cursor letter, the letter before it (backspace), or every letter
// and node of a scope (word, row, rest of the row, tab field, field, all text, selection) of the
// current title. Undo comes from the records that detaching and checkpointing make.
#pragma once

class KGEN_DOC;
class LETTER;

// The choices of what: letter 21, previous 30, and the scope codes of KGEN_DOC::ForEachInScope.
enum {
    TEXT_DELETE_ROWEND = 10,
    TEXT_DELETE_LETTER = 21,
    TEXT_DELETE_PREVIOUS = 30,
    TEXT_DELETE_SELECTED = 31,
};

// The command's body: text_delete on the current title, when there is one.
void cmd_text_delete(int what);
void text_delete(KGEN_DOC* document, int what);
// One letter: a field's last row end stays; the cursor's row end in a field whose cursor floats
// past the text becomes a spacer reaching to the cursor; a spacer at the cursor shrinks by a line
// and goes once less than half a line is left; anything else is detached.
void delete_text_node(KGEN_DOC* document, LETTER* letter);
// Backspace alone.
void delete_previous_letter(KGEN_DOC* document);
void register_text_delete_command();
