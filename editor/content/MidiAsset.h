// The asset kind of a MIDI file on the music track. The kind's playback joins with the media
// subsystem; here are its answers to what every asset is asked.
#pragma once
#include "model/Asset.h"

class MidiAsset : public Asset {
    DECLARE_SERIAL(MidiAsset)
public:
    MidiAsset() = default;
    MidiAsset(const CString& name, Timecode start, Timecode duration) : Asset(name, start, duration) {}
    MidiAsset(const MidiAsset& other) : Asset(other) {}
    ~MidiAsset() override = default;

    MidiAsset* Clone() const override { return new MidiAsset(*this); }
    int GetType() const override { return typeMidi; }
    // The kind's name, as lists of clips show it.
    CString GetTypeName(Clip* clip = NULL) override;
    int GetDefaultTrack() const override { return 4; }
};
