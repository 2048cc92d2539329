// The recording destination, whose controls choose and level what is recorded.
#pragma once
#include "audio/DestMixerLine.h"

class MainRecordingMixerLine : public DestMixerLine {
public:
    explicit MainRecordingMixerLine(MixerDevice& device) : DestMixerLine(device, purposeRecording) {}
};
