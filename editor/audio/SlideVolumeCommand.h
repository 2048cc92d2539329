// A ramp of the volume tool: the track's level slides from where it stood at the ramp start to
// the target and holds there up to the next point. Its undo puts the whole envelope back.
#pragma once
#include "audio/VolumeCommand.h"

class SlideVolumeCommand : public VolumeCommand {
    DECLARE_SERIAL(SlideVolumeCommand)
public:
    SlideVolumeCommand() = default;
    SlideVolumeCommand(int track, VolumeSetting target, Timecode rampStart)
        : VolumeCommand(track, -1, target), m_rampStart(rampStart) {}

    // The base fields, then the ramp start.
    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50342; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    Timecode m_rampStart = 0;
};
