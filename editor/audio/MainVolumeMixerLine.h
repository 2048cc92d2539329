// The playback destination, whose own controls are the main volume and mute.
#pragma once
#include "audio/DestMixerLine.h"

class MainVolumeMixerLine : public DestMixerLine {
public:
    explicit MainVolumeMixerLine(MixerDevice& device) : DestMixerLine(device, purposePlayback) {}
};
