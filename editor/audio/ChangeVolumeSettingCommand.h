// Moves one point of a track's envelope to a new time and level; consecutive changes of one track
// undo as one. Its undo puts the whole envelope back, since the moved point may now stand at
// another index.
#pragma once
#include "audio/VolumeCommand.h"

class ChangeVolumeSettingCommand : public VolumeCommand {
    DECLARE_SERIAL(ChangeVolumeSettingCommand)
public:
    ChangeVolumeSettingCommand() = default;
    ChangeVolumeSettingCommand(int track, int index, VolumeSetting setting) : VolumeCommand(track, index, setting) {}

    UINT GetNameId() override { return 50342; }
    BOOL CanMerge() override { return TRUE; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;
};
