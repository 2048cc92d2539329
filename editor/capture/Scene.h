// The asset kind of a stretch of a captured source tape: its range of frames in the tape's
// captured file. The file name is the tape's; the pictures and the sound come from the tape's
// captured file.
#pragma once
#include "capture/SourceTape.h"
#include "model/Asset.h"
#include "model/RefPtr.h"

class Scene : public Asset {
    DECLARE_SERIAL(Scene)
public:
    Scene();
    Scene(const Scene& other);
    ~Scene() override;

    static Scene* SceneOfTape(SourceTape* tape, Timecode clipStart, Timecode duration);
    // The asset's copy, on the same tape.
    static Scene* SceneCopy(const Scene& other) { return new Scene(other); }

    Scene* Clone() const override;
    // The asset body, then the tape as an object.
    void Serialize(CArchive& ar) override;
    void SetFileName(const CString& name) override;
    CString GetFileName() const override;
    int GetType() const override { return typeScene; }
    // The kind's name, as lists of clips show it.
    CString GetTypeName(Clip* clip = NULL) override;
    // The tape's file name without folder and extension, then the clip's tape position in
    // brackets ("holiday [0:01:02.03]"); the name alone without a clip.
    CString GetDisplayName(Clip* clip = NULL) override;
    int GetDefaultTrack() const override { return 0; }
    // The frame at the clip's trim start plus the offset, scaled into the picon; 0 without pictures.
    BOOL CreatePicon(Dib& picon, Clip* clip, Timecode offset) override;
    // The clip's tape position and duration in text 50455.
    CString GetInfoText(Clip* clip = NULL) override;
    // Whether the captured file holds sound, asked once and kept. An MPEG capture counts as having
    // sound without its file being opened, but shows no waveform.
    BOOL HasAudio() override;
    BOOL HasWaveformData() override;
    // The tape's sound; null without a tape.
    MediaFile* GetDefaultMedia() override;
    // The tape's pictures; null without a tape.
    MediaFile* GetMedia() override;
    // Closes the tape's media after the movie is saved.
    void AfterSave() override;
    // The storyboard cell's frame, big or small after the "Large thumbnails" setting.
    Dib* GetSelectedFrameDib() override;
    Dib* GetFrameDib() override;

    // No reference is taken.
    SourceTape* GetSourceTape() const { return m_tape; }
    // Takes a reference on the new tape and lets the old one go.
    void SetSourceTape(SourceTape* tape) { m_tape = tape; }

private:
    RefPtr<SourceTape> m_tape;
    int m_nHasAudio;
    int m_nHasWaveform;
};
