// The keys of the graphic view as commands: text cursor moves, typing keys, deletion, layers and
// the nudges of the selection (move, size, rotate and skew, kern and leading) in the display and
// coordinate modes of the title document. Every change runs as the user's command, recorded for
// undo and the macro recorder.
#pragma once
#include <afx.h>

class KGEN_DOC;

// The modifier keys held with a key: Alt, Shift, Control and the three extra keys 0xD4 to 0xD6.
struct GRAPHIC_KEY_MODIFIERS {
    bool alt = false, shift = false, control = false;
    bool extra1 = false, extra2 = false, extra3 = false;
};

// What only the view can do for a key.
class GRAPHIC_KEY_VIEW {
public:
    virtual ~GRAPHIC_KEY_VIEW() = default;
    // A menu command sent to the view (layer order).
    virtual void SendMenuCommand(UINT id) = 0;
    // A page of scrolling: vertical or horizontal, -1 up or left, +1 down or right.
    virtual void ScrollPage(BOOL horizontal, int direction) = 0;
    // Esc while a mouse press is in progress: the press is cancelled (or, already cancelled,
    // the key swallowed); false when no press is in progress.
    virtual BOOL CancelPress() = 0;
};

// Answers whether the key was handled. A key that changes the title asks the linked-edit
// confirmation first; a refusal changes nothing and counts as handled.
BOOL DispatchGraphicKey(KGEN_DOC* doc, UINT key, const GRAPHIC_KEY_MODIFIERS& modifiers, GRAPHIC_KEY_VIEW* view);

// One nudge of the selection (or, with nothing selected, of the text at the cursor) in a
// direction (the arrow key's code), within a scope; heightOnly sizes along y alone.
BOOL NudgeGraphic(KGEN_DOC* doc, UINT arrow, int scope, BOOL heightOnly);
