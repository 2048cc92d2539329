/*
 * Answers questions about a stretch of tape (file name, sound, pictures, captions) by passing them
 * to the source tape it holds a reference on; without a tape the answers are empty or null. The
 * sound and waveform answers are kept as -1 (not asked yet), 0 or 1. HasAudio fills both at once,
 * and SetFileName puts them back to -1.
 */
#include "capture/Scene.h"

#include "content/MediaFile.h"
#include "model/Clip.h"
#include "model/Dib.h"
#include "model/DibSection.h"
#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(Scene, Asset, VERSIONABLE_SCHEMA | 1)

Scene::Scene() : m_nHasAudio(-1), m_nHasWaveform(-1) {}

// The copy shares the tape but starts with both answers unknown, so it asks for itself.
Scene::Scene(const Scene& other) : Asset(other), m_tape(other.m_tape), m_nHasAudio(-1), m_nHasWaveform(-1) {}

Scene::~Scene() { m_tape = NULL; }

Scene* Scene::SceneOfTape(SourceTape* tape, Timecode clipStart, Timecode duration) {
    Scene* scene = new Scene;
    scene->m_tape = tape;
    scene->m_clipStart = clipStart;
    scene->m_duration = duration;
    return scene;
}

Scene* Scene::Clone() const { return SceneCopy(*this); }

void Scene::Serialize(CArchive& ar) {
    Asset::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_tape);
        return;
    }
    m_tape = NULL;
    // The order mirrors the storing branch. ReadObject throws when the stored object is of another
    // class, which is what makes the static_cast below valid; a scene stored without a tape reads
    // back null.
    CObject* object = ar.ReadObject(RUNTIME_CLASS(SourceTape));
    m_tape = static_cast<SourceTape*>(object);
}

void Scene::SetFileName(const CString& name) {
    m_nHasAudio = -1;
    m_nHasWaveform = -1;
    if (m_tape)
        m_tape->SetName(name);
}

BOOL Scene::HasAudio() {
    if (m_nHasAudio != -1)
        return m_nHasAudio;
    // Both branches set both flags, since HasWaveformData calls this just to get its own. The
    // waveform flag follows from the file kind alone.
    if (IsMpegFile(GetFileName())) {
        m_nHasAudio = 1;
        m_nHasWaveform = 0;
    } else {
        m_nHasWaveform = 1;
        m_nHasAudio = GetDefaultMedia() ? 1 : 0;
    }
    return m_nHasAudio;
}

BOOL Scene::HasWaveformData() {
    if (m_nHasWaveform == -1)
        HasAudio();
    return m_nHasWaveform;
}

MediaFile* Scene::GetDefaultMedia() { return m_tape ? m_tape->GetSoundMedia() : nullptr; }

MediaFile* Scene::GetMedia() { return m_tape ? m_tape->GetPictureMedia() : nullptr; }

void Scene::AfterSave() {
    if (m_tape)
        m_tape->CloseMedia();
}

CString Scene::GetFileName() const { return m_tape ? m_tape->GetName() : CString(); }

Dib* Scene::GetSelectedFrameDib() { return PictureCellFrame(true); }
Dib* Scene::GetFrameDib() { return PictureCellFrame(false); }

CString Scene::GetTypeName(Clip*) { return LoadResString(50466); }

BOOL Scene::CreatePicon(Dib& picon, Clip* clip, Timecode offset) {
    MediaFile* media = GetMedia();
    if (!media)
        return FALSE;
    // With a clip trimmed to start at 0:10, an offset of 0:02 gives the picture at 0:12; without a
    // clip the scene's own start counts.
    const Timecode position = (clip ? clip->GetTrimStart() : m_clipStart) + offset;
    DibSection frame;
    // A frame that cannot be drawn leaves the picon to its caller (black), not the section's fill.
    if (!frame.LoadFromMediaFile(*media, position, picon.GetRect()))
        return FALSE;
    picon.Copy(frame, NULL, NULL);
    return TRUE;
}

CString Scene::GetInfoText(Clip* clip) {
    if (!clip)
        return CString();
    CString text;
    // The casts pass plain string pointers through Format's variable arguments; the temporaries
    // behind them live until the statement ends.
    text.Format(LoadResString(50455), (LPCTSTR)clip->GetTapePosition().FormatCompact(),
                (LPCTSTR)clip->GetDuration().FormatCompact());
    return text;
}

CString Scene::GetDisplayName(Clip* clip) {
    CString name = PathToBaseName(GetFileName());
    if (clip)
        name += " [" + clip->GetTapePosition().FormatCompact() + "]";
    return name;
}
