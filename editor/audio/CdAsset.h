// The asset kind of a track of an audio CD. Only what the clips and the clip lists ask of every asset kind is here
// so far (type code, default track, working-file answer); the kind's own data joins with the audio
// subsystem.
#pragma once
#include "model/Asset.h"

class CdAsset : public Asset {
    DECLARE_SERIAL(CdAsset)
public:
    CdAsset() = default;
    CdAsset(const CString& name, Timecode start, Timecode duration) : Asset(name, start, duration) {}
    CdAsset(const CdAsset& other) : Asset(other) {}
    ~CdAsset() override = default;

    CdAsset* Clone() const override { return new CdAsset(*this); }
    int GetType() const override { return 6; }
    // The kind's name, as lists of clips show it.
    CString GetTypeName(Clip* clip = NULL) override;
    int GetDefaultTrack() const override { return 4; }
    BOOL NeedsWorkingFileCopy() const override { return FALSE; }
};
