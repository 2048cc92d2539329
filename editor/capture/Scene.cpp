#include "capture/Scene.h"

#include "model/Clip.h"
#include "model/Dib.h"
#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(Scene, Asset, VERSIONABLE_SCHEMA | 1)

Scene::Scene() : m_nHasAudio(-1), m_nHasWaveform(-1) {}

Scene::Scene(const Scene& other) : Asset(other), m_tape(other.m_tape), m_nHasAudio(-1), m_nHasWaveform(-1) {}

Scene::~Scene() { m_tape = NULL; }

Scene* Scene::SceneOfTape(SourceTape* tape, Timecode clipStart, Timecode duration) {
    Scene* scene = new Scene;
    scene->m_tape = tape;
    scene->m_clipStart = clipStart;
    scene->m_duration = duration;
    return scene;
}

Scene* Scene::Clone() const { return new Scene(*this); }

void Scene::Serialize(CArchive& ar) {
    Asset::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_tape);
        return;
    }
    m_tape = NULL;
    CObject* object = ar.ReadObject(RUNTIME_CLASS(SourceTape));
    m_tape = static_cast<SourceTape*>(object);
}

void Scene::SetFileName(const CString& name) {
    m_nHasAudio = -1;
    m_nHasWaveform = -1;
    if (m_tape)
        m_tape->SetName(name);
}

CString Scene::GetFileName() const { return m_tape ? m_tape->GetName() : CString(); }

namespace {

// The four skin bitmaps, loaded on first use and shared by every scene.
Dib* FrameDib(bool selected) {
    static Dib frames[4];
    static BOOL loaded[4];
    Settings* settings = GetSettings();
    bool large = settings && settings->GetLargeThumbnails();
    static const char* const names[4] = {"STORYBOARD_SMALL_CLIP", "STORYBOARD_SMALL_CLIP_SELECTED",
                                         "STORYBOARD_BIG_CLIP", "STORYBOARD_BIG_CLIP_SELECTED"};
    int i = (large ? 2 : 0) + (selected ? 1 : 0);
    if (!loaded[i])
        loaded[i] = frames[i].LoadResource(names[i]);
    return loaded[i] ? &frames[i] : NULL;
}

}  // namespace

Dib* Scene::GetSelectedFrameDib() { return FrameDib(true); }
Dib* Scene::GetFrameDib() { return FrameDib(false); }

CString Scene::GetTypeName(Clip*) { return LoadResString(50466); }

CString Scene::GetDisplayName(Clip* clip) {
    CString name = PathToBaseName(GetFileName());
    if (clip)
        name += " [" + clip->GetTapePosition().FormatCompact() + "]";
    return name;
}
