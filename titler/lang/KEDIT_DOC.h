// KEDIT_DOC: the macro editor's document (type 2). So far its class, the lookup of the open macro
// document and the macro recorder's hooks; the editor itself comes later.
#pragma once
#include "app/TARSO_DOC.h"

class KEDIT_DOC : public TARSO_DOC {
    DECLARE_SERIAL(KEDIT_DOC)
public:
    KEDIT_DOC();
};

// The open macro document of the mode, or null (none until the document manager exists).
KEDIT_DOC* get_macro_doc(int mode);
// The open macro document whose path is the given one (case ignored), or null.
KEDIT_DOC* find_open_macro_doc(const char* path);

// The macro recorder: on while recording and not paused. Off until the macro editor exists.
BOOL macro_recorder_on();
// Puts the text on a new line at the macro document's caret (when_recording: only while the
// recorder is on). A hook lets tests and the editor see the texts.
void RecordCommandText(const char* text, BOOL whenRecording, BOOL scroll);
void RecordText(const char* text);
void set_macro_recorder(BOOL on, void (*sink)(const char* text));
