// Stops a voice-over and puts the recording on the sound-effect track where recording began, as
// long as the movie played. Undo takes the clip out; redo outside a recording only resets the
// recorder.
#pragma once
#include "model/ClipListCommand.h"

class VoiceoverStopCommand : public ClipListCommand {
    DECLARE_SERIAL(VoiceoverStopCommand)
public:
    VoiceoverStopCommand() = default;

    void Serialize(CArchive&) override {}
    UINT GetNameId() override { return 50471; }
    void Do(CArchive& ar) override;
};
