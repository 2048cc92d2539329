// Prepares a voice-over and starts it: after the tool's countdown the movie plays and the
// microphone records. Undo ends the recording; redo starts nothing.
#pragma once
#include "model/ClipListCommand.h"

class VoiceoverRecordCommand : public ClipListCommand {
    DECLARE_SERIAL(VoiceoverRecordCommand)
public:
    VoiceoverRecordCommand() = default;

    void Serialize(CArchive&) override {}
    UINT GetNameId() override { return 50470; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;
    // Keeps the step and records nothing: a recording is the user's own, made as the movie
    // plays, and a redo that began a new one (with its countdown) would have the redo of the stop
    // that follows put that new, empty recording in place of the one that was made.
    void Redo(CArchive& ar) override;
};
