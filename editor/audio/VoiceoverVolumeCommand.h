// Sets the voice-over level. Consecutive changes merge, so a slider drag is one undo step whose
// undo brings back the level from before the drag.
#pragma once
#include "model/Command.h"

class VoiceoverVolumeCommand : public Command {
    DECLARE_SERIAL(VoiceoverVolumeCommand)
public:
    VoiceoverVolumeCommand() = default;
    explicit VoiceoverVolumeCommand(int level) : m_nLevel(level) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50494; }
    BOOL CanMerge() override { return TRUE; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    int m_nLevel = 500;
};
