// Removes one point of a track's envelope (a point dragged far above or below the track).
#pragma once
#include "audio/VolumeCommand.h"

class DeleteVolumeSettingCommand : public VolumeCommand {
    DECLARE_SERIAL(DeleteVolumeSettingCommand)
public:
    DeleteVolumeSettingCommand() = default;
    DeleteVolumeSettingCommand(int track, int index) : VolumeCommand(track, index, VolumeSetting()) {}

    UINT GetNameId() override { return 50341; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;
};
