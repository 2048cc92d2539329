// The asset kind of a sound file (sound effects, voice-over recordings). Made from a file, it
// measures the file: its duration in frames, rounded up, and whether it holds sound. Its media
// file is the process-wide cached sound file, opened only while it is needed.
#pragma once
#include "model/Asset.h"

class MediaFile;

class WaveAsset : public Asset {
    DECLARE_SERIAL(WaveAsset)
public:
    WaveAsset();
    WaveAsset(const CString& name, Timecode start, Timecode duration);
    // The copy opens its own media and measures the file again.
    WaveAsset(const WaveAsset& other);
    ~WaveAsset() override;

    // A new asset of the file, clip start 0, measured; a file that cannot be read leaves it 0 long.
    static WaveAsset* WaveAssetOfFile(const CString& name);

    WaveAsset* Clone() const override;
    // A new name drops the media of the old file and measures the new one.
    void SetFileName(const CString& name) override;
    BOOL HasAudio() override { return TRUE; }
    // Whether the file holds sound the waveform can show; measured on the first question only, so
    // a file that cannot be opened then answers FALSE from then on.
    BOOL HasWaveformData() override;
    int GetType() const override { return 4; }
    // The kind's name, as lists of clips show it.
    CString GetTypeName(Clip* clip = NULL) override;
    // The tip of the sound in the album: how long it is.
    CString GetInfoText(Clip* clip = NULL) override;
    int GetDefaultTrack() const override { return 3; }
    BOOL NeedsWorkingFileCopy() const override { return FALSE; }
    // The sound's picture in the sound-effect album, selected or not: skin pictures loaded on
    // first use and shared by every wave asset.
    Dib* GetSelectedFrameDib() override;
    Dib* GetFrameDib() override;
    // The sound file, opened on demand through the shared cache; null when it cannot be opened.
    MediaFile* GetDefaultMedia() override;
    // After the movie is saved the sound file is closed and let go; it reopens on demand.
    void AfterSave() override;
    // -1 until measured, else whether the file holds sound.
    int GetSoundFlag() const { return m_nSound; }

protected:
    // The sound file held open while it is used.
    RefPtr<MediaFile> m_media;

private:
    // Duration from the file's length and rate, rounded up to whole frames; the sound flag.
    void Measure();

    int m_nSound = -1;
};

// Whether a file's extension (given with its dot, any case) is that of sound files.
BOOL IsWaveFileName(const CString& extension);
