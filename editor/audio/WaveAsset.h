// The asset kind of a sound-effect wave file. Only what the clips and the clip lists ask of every asset kind is here
// so far (type code, default track, working-file answer); the kind's own data joins with the audio
// subsystem.
#pragma once
#include "model/Asset.h"

class WaveAsset : public Asset {
    DECLARE_SERIAL(WaveAsset)
public:
    WaveAsset() = default;
    WaveAsset(const CString& name, Timecode start, Timecode duration) : Asset(name, start, duration) {}
    WaveAsset(const WaveAsset& other) : Asset(other) {}
    ~WaveAsset() override = default;

    WaveAsset* Clone() const override { return new WaveAsset(*this); }
    int GetType() const override { return 4; }
    // The kind's name, as lists of clips show it.
    CString GetTypeName(Clip* clip = NULL) override;
    int GetDefaultTrack() const override { return 3; }
    BOOL NeedsWorkingFileCopy() const override { return FALSE; }
    // The sound's picture in the sound-effect album, selected or not: skin pictures loaded on
    // first use and shared by every wave asset.
    Dib* GetSelectedFrameDib() override;
    Dib* GetFrameDib() override;
};
