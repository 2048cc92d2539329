// Removes every change of a track's volume in a range (the main view's menu command); removals one
// after the other undo as one, and the undo puts the envelope back.
#pragma once
#include "audio/VolumeCommand.h"

class RemoveVolumeSettingsCommand : public VolumeCommand {
    DECLARE_SERIAL(RemoveVolumeSettingsCommand)
public:
    RemoveVolumeSettingsCommand() = default;
    RemoveVolumeSettingsCommand(int track, Timecode start, Timecode length)
        : VolumeCommand(track, -1, VolumeSetting()), m_start(start), m_length(length) {}

    // The base fields, then start and length.
    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50501; }
    BOOL CanMerge() override { return TRUE; }
    // Whether the range holds a point other than the default one at 0.
    BOOL CanDo() override;
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    Timecode m_start = 0;
    Timecode m_length = 0;
};
