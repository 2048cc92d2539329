// Shared set-up of the asset, clip, clip-list, layout and edit tests: a fresh machine root with an
// application object, its settings and the message log, and small builders for clips.
#pragma once
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "audio/CdAsset.h"
#include "audio/WaveAsset.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"
#include "content/SonicAsset.h"
#include "content/Transition.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/RefObject.h"
#include "model/Timecode.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "log_kit.h"

namespace model_kit {

// Without settings the layout engine works as with the make-tape constraints off and no
// auto-trim; the settings' first start writes every value back, which costs time, so the tests
// that do not need them leave them out.
class ModelTest : public ::testing::Test {
protected:
    explicit ModelTest(bool withSettings = true)
        : m_fps(Timecode::GetFramesPerSecond()),
          m_framesPerSample(Timecode::GetFramesPerSample()),
          m_videoRate(Timecode::GetVideoRate()) {
        Timecode::SetFramesPerSecond(30);
        m_log = std::make_unique<MessageLog>(CString("C:\\model.log"));
        if (withSettings)
            StartSettings();
    }

    Settings& StartSettings() {
        if (!settings) {
            settings = std::make_unique<Settings>();
            app.m_pSettings = settings.get();
            settings->SetMakeTapeConstraints(FALSE);
            settings->SetDisplayAutoTrim(FALSE);
        }
        return *settings;
    }
    ~ModelTest() override {
        app.m_pSettings = NULL;
        settings.reset();
        Timecode::SetFramesPerSecond(m_fps);
        Timecode::SetFramesPerSample(m_framesPerSample);
        Timecode::SetVideoRate(m_videoRate);
    }

    // The traces written after the three header lines.
    std::string Traces() {
        std::string out;
        for (char c : log_kit::TracesAfterHeader("C:\\model.log"))
            if (c != '\r')
                out += c;
        return out;
    }
    bool Traced(const std::string& line) { return Traces().find(line) != std::string::npos; }

    kavlo::test::TempRoot root;
    ZandorApp app;
    std::unique_ptr<Settings> settings;

private:
    int m_fps;
    int m_framesPerSample;
    double m_videoRate;
    std::unique_ptr<MessageLog> m_log;
};

inline RefPtr<SourceTape> Tape(const char* name) { return SourceTape::SourceTapeNamed(name, 0); }

inline RefPtr<Asset> SceneAsset(SourceTape* tape, int clipStart, int duration) {
    return Scene::SceneOfTape(tape, clipStart, duration);
}

// A clip of the asset with its own start, duration and trim start.
inline RefPtr<Clip> MakeClip(Asset* asset, int track, int start, int duration, bool freeStanding = false) {
    RefPtr<Clip> clip(new Clip(asset, start, track));
    clip->SetDuration(duration);
    clip->SetFreeStanding(freeStanding);
    return clip;
}

inline RefPtr<Clip> SceneClip(SourceTape* tape, int track, int start, int duration, int clipStart = 0) {
    return MakeClip(SceneAsset(tape, clipStart, duration * 2 + 100), track, start, duration);
}

inline RefPtr<Clip> TransitionClip(int type, int track, int start, int duration, bool freeStanding = false) {
    RefPtr<Asset> transition(Transition::TransitionOfType(type, 0));
    return MakeClip(transition, track, start, duration, freeStanding);
}

inline RefPtr<Clip> GraphicClip(int track, int start, int duration, bool freeStanding = false) {
    RefPtr<Asset> graphic(GraphicAsset::GraphicAssetNamed("C:\\pics\\still.bmp"));
    return MakeClip(graphic, track, start, duration, freeStanding);
}

// Start and duration of every clip in list order.
inline std::vector<std::pair<int, int>> Times(const ClipList& list) {
    std::vector<std::pair<int, int>> out;
    for (POSITION pos = list.GetClips().GetHeadPosition(); pos;) {
        RefPtr<Clip> clip = list.GetClips().GetNext(pos);
        out.emplace_back(clip->GetStart().GetValue(), clip->GetDuration().GetValue());
    }
    return out;
}

// What an undo must give back: place, length, trim, track, free-standing bit and asset.
typedef std::tuple<int, int, int, int, bool, const Asset*> ClipState;
inline std::vector<ClipState> State(const ClipList& list) {
    std::vector<ClipState> out;
    for (POSITION pos = list.GetClips().GetHeadPosition(); pos;) {
        RefPtr<Clip> c = list.GetClips().GetNext(pos);
        out.emplace_back(c->GetTrack(), c->GetStart().GetValue(), c->GetDuration().GetValue(),
                         c->GetTrimStart().GetValue(), c->IsFreeStanding() != FALSE, c->GetAsset());
    }
    return out;
}

// Bytes of an archive written by the body.
template <class F>
std::vector<BYTE> Store(F body, CDocument* document = NULL) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.m_pDocument = document;
        body(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

template <class F>
void Load(const std::vector<BYTE>& bytes, F body) {
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    body(ar);
    ar.Close();
}

}  // namespace model_kit
