// Adds one point to a track's envelope (a press between points on the track, then release).
#pragma once
#include "audio/VolumeCommand.h"

class AddVolumeSettingCommand : public VolumeCommand {
    DECLARE_SERIAL(AddVolumeSettingCommand)
public:
    AddVolumeSettingCommand() = default;
    AddVolumeSettingCommand(int track, VolumeSetting setting) : VolumeCommand(track, -1, setting) {}

    UINT GetNameId() override { return 50340; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;
};
