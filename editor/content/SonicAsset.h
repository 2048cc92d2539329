// The asset of a generated background-music clip: a wave asset whose sound file the music kit
// makes from a request (style, song, version, the asset's duration and the library it came from)
// into the asset working folder. Movies keep only the request; the music is made again whenever
// the file is missing: after loading, after a change of length and after an edit.
#pragma once
#include "audio/WaveAsset.h"

class SonicAsset : public WaveAsset {
    DECLARE_SERIAL(SonicAsset)
public:
    SonicAsset();
    SonicAsset(const CString& style, const CString& song, const CString& version, const CString& location,
               const CString& libraryName);
    // The request, not the file: a copy makes its own music.
    SonicAsset(const SonicAsset& other);
    // Deletes the generated file.
    ~SonicAsset() override;

    void Serialize(CArchive& ar) override;
    SonicAsset* Clone() const override { return new SonicAsset(*this); }
    void SetFileName(const CString& name) override { Asset::SetFileName(name); }
    BOOL HasWaveformData() override { return FALSE; }
    int GetType() const override { return typeSonic; }
    // The sound code treats it as a wave file.
    int GetKind() const override { return typeWave; }
    int GetDefaultTrack() const override { return 4; }
    CString GetTypeName(Clip* clip = NULL) override;
    CString GetDisplayName(Clip* clip = NULL) override;
    // The generated file, made first when there is none (never after a failed attempt, and never
    // off the thread of the music kit's front end); null when there is no music.
    MediaFile* GetDefaultMedia() override;

    CString GetStyle() const { return m_style; }
    CString GetSong() const { return m_song; }
    CString GetVersion() const { return m_version; }
    CString GetLibraryLocation() const { return m_location; }
    CString GetLibraryName() const { return m_libraryName; }
    CString GetGeneratedFile() const { return m_generatedFile; }
    BOOL HasGenerationFailed() const { return m_bGenerationFailed; }

    // Drops the music made so far and makes it again; whether there is music now.
    BOOL Regenerate();
    // Drops the generated file without making another.
    void DeleteGeneratedFile();

private:
    CString m_style;
    CString m_song;
    CString m_version;
    CString m_location;
    CString m_libraryName;
    CString m_generatedFile;
    BOOL m_bGenerationFailed = FALSE;
};
