// The asset kind of generated music: a wave file the music kit renders at the clip's length. A
// clip whose length changes gets its own copy of the asset and the old rendering is dropped, so
// the music is made again at the new length. Generation joins with the music subsystem.
#pragma once
#include "model/Asset.h"

class SonicAsset : public Asset {
    DECLARE_SERIAL(SonicAsset)
public:
    SonicAsset() = default;
    SonicAsset(const SonicAsset& other) : Asset(other), m_generatedFile(other.m_generatedFile) {}
    ~SonicAsset() override = default;

    SonicAsset* Clone() const override { return new SonicAsset(*this); }
    int GetType() const override { return typeSonic; }
    // The kind's name, as lists of clips show it.
    CString GetTypeName(Clip* clip = NULL) override;
    // The sound code treats it as a wave file.
    int GetKind() const override { return typeWave; }
    int GetDefaultTrack() const override { return 4; }

    // Drops the rendered media, deletes the generated file and forgets its name; whether the
    // asset still has media to play.
    BOOL DeleteFile();
    CString GetGeneratedFile() const { return m_generatedFile; }
    void SetGeneratedFile(const CString& name) { m_generatedFile = name; }

private:
    CString m_generatedFile;
};
