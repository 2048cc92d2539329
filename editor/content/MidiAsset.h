// The asset of a MIDI file on the music track: its length is read through the sequencer device; it
// plays through the MIDI chain of the preview (no media file, no working file).
#pragma once
#include "model/Asset.h"

class MidiAsset : public Asset {
    DECLARE_SERIAL(MidiAsset)
public:
    MidiAsset() = default;
    // An asset of the file, measured.
    explicit MidiAsset(const CString& name);
    MidiAsset(const CString& name, Timecode start, Timecode duration) : Asset(name, start, duration) {}
    MidiAsset(const MidiAsset& other) : Asset(other) {}
    ~MidiAsset() override = default;

    // The duration from the file's length; 0 (and a trace) when the device does not open.
    void Initialize();

    MidiAsset* Clone() const override { return new MidiAsset(*this); }
    int GetType() const override { return typeMidi; }
    // The kind's name, as lists of clips show it.
    CString GetTypeName(Clip* clip = NULL) override;
    CString GetInfoText(Clip* clip = NULL) override;
    int GetDefaultTrack() const override { return 4; }
    Dib* GetSelectedFrameDib() override;
    Dib* GetFrameDib() override;
};

// Whether a file extension (with its dot) names a MIDI file: ".MID" or ".RMI" in any case.
BOOL IsMidiExtension(const CString& extension);
