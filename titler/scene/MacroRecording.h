// The macro recorder's switches as the command layer, the frames and the scene commands see them:
// whether a command's text goes into the macro text now, holding recording back for a while, and
// finding a command by its name.
#pragma once
#include <afx.h>

class KCOMMAND;
class KEDIT_DOC;

// The macro text document.
KEDIT_DOC* GetMacroEditDoc();
BOOL IsRecordingSuspended();
// Sets the hold-back and answers the one before, which the caller puts back afterwards.
BOOL SuspendRecording(BOOL value);
// The recorder is on, not held back, and the running command was typed by the user (or runs from
// a pause, trigger or function frame), not run by a macro.
BOOL IsRecording();
// Not held back, a user-kind frame, and nothing running after the frame's command; the recorder
// switch itself is not asked.
BOOL CanRecordNow();
// The command of that name: the global registry first, then the running programs'; or null.
KCOMMAND* FindCommandByName(const char* name);
