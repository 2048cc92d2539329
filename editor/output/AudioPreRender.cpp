/*
 * Decides whether a clip's disc is ready and builds the recorder that renders its sound to a file.
 * Both go through a replaceable global function first and fall back to the code here when it is
 * empty. A recorder owns one renderer from Record until Stop, and Poll and GetPosition read that
 * renderer.
 */
#include "output/AudioPreRender.h"

#include "audio/CdAsset.h"
#include "audio/WaveRenderer.h"
#include "model/Clip.h"

namespace {

std::function<std::unique_ptr<ClipSoundRecorder>()> g_recorderMaker;
std::function<BOOL(Clip*)> g_discCheck;

// The wave renderer plays the clip's CD track or MIDI file and records the card's input.
class RendererRecorder : public ClipSoundRecorder {
public:
    BOOL Record(Clip* clip, const CString& file, const WAVEFORMATEX* format) override {
        m_renderer = std::make_unique<WaveRenderer>();
        // Setting the file answers 0 whatever it does: only an empty name is refused here.
        if (!clip || file.IsEmpty())
            return FALSE;
        m_renderer->SetOutputFile(file);
        if (format)
            m_renderer->SetFormat(format);
        const Timecode start = clip->GetTrimStart(), length = clip->GetDuration();
        // Stays FALSE for a clip that is neither CD nor MIDI, so Record fails before Prepare.
        BOOL source = FALSE;
        if (CdAsset* cd = clip->GetCdAsset())
            source = m_renderer->SetCdSource(cd->GetTrack(), start, length);
        else if (clip->GetAssetType() == Asset::typeMidi && clip->GetAsset())
            source = m_renderer->SetFileSource(clip->GetAsset()->GetFileName(), start, length);
        // The order matters: each step runs only if the one before it succeeded.
        return source && m_renderer->Prepare() && m_renderer->Record();
    }
    BOOL Poll() override { return m_renderer && m_renderer->Poll(); }
    Timecode GetPosition() override { return m_renderer ? m_renderer->GetPosition() : Timecode(0); }
    void Stop() override {
        if (m_renderer)
            m_renderer->Stop();
        // With the renderer gone, Poll answers FALSE and GetPosition 0, and a second Stop does
        // nothing.
        m_renderer.reset();
    }

private:
    std::unique_ptr<WaveRenderer> m_renderer;
};

}  // namespace

BOOL CheckCdDisc(Clip* clip) {
    if (g_discCheck)
        return g_discCheck(clip);
    CdAsset* cd = clip ? clip->GetCdAsset() : NULL;
    // A null clip or one without a CD needs no disc and passes.
    return !cd || cd->CheckDisc();
}

std::unique_ptr<ClipSoundRecorder> MakeClipSoundRecorder() {
    return g_recorderMaker ? g_recorderMaker() : std::make_unique<RendererRecorder>();
}

void SetClipSoundRecorderMaker(std::function<std::unique_ptr<ClipSoundRecorder>()> maker) {
    g_recorderMaker = std::move(maker);
}

void SetCdDiscCheck(std::function<BOOL(Clip*)> check) { g_discCheck = std::move(check); }
