// A destination of the mixer: made for a destination index, or for a purpose, playback (0) or
// recording (1), in which case the destination whose name says so is chosen.
#pragma once
#include "audio/MixerLine.h"

class DestMixerLine : public MixerLine {
public:
    enum Purpose { purposePlayback = 0, purposeRecording = 1 };

    DestMixerLine(MixerDevice& device, DWORD destination);
    DestMixerLine(MixerDevice& device, Purpose purpose);

    CString GetTypeName() const override { return "Destination"; }
    // The first destination whose long name holds the text.
    BOOL FindByName(const char* text) override;
    // The first destination named "Vol" (playback) or "Rec" (recording), else destination 0 or 1.
    virtual BOOL SelectDestination(int purpose);
};
