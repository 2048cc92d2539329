// Prepares a voice-over and starts it: after the tool's countdown the movie plays and the
// microphone records. Undo ends the recording; redo prepares and records anew.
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
};
