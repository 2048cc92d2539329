#include "output/ClipMaker.h"

#include <KestorEffect.h>
#include <Kestor.h>

#include <algorithm>
#include <cstdarg>

#include "capture/HardwareManager.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "media/PlayerWnd.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "output/FramePoll.h"
#include "output/IRDeck.h"
#include "output/TapeMaker.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

IMPLEMENT_DYNCREATE(ClipMaker, RefObject)
IMPLEMENT_DYNCREATE(PrimaryMaker, ClipMaker)
IMPLEMENT_DYNCREATE(SceneMaker, PrimaryMaker)
IMPLEMENT_DYNCREATE(GraphicMaker, PrimaryMaker)
IMPLEMENT_DYNCREATE(TransitionMaker, ClipMaker)
IMPLEMENT_DYNCREATE(PrimaryInMaker, TransitionMaker)
IMPLEMENT_DYNCREATE(PrimaryOutMaker, TransitionMaker)
IMPLEMENT_DYNCREATE(OverlayMaker, ClipMaker)
IMPLEMENT_DYNCREATE(OverlayInMaker, TransitionMaker)
IMPLEMENT_DYNCREATE(OverlayOutMaker, TransitionMaker)

namespace {

// Effects are released this long after their transition's end.
const int kAfterEnd = 15;

// The box plays an effect's part from the frame after the one it is run in (its run waits for the
// field pulse in the middle of that frame and the field list changes at the next frame): a part
// due to show from a frame is run between the field pulses of the two frames before it, from a
// pass two frames ahead (TapeMaker::TriggerEffectFor).
Timecode RunFrameFor(Timecode due) { return due - 2; }
// How late the sound starts after a seek, measured once and kept for the process.
std::atomic<int> g_audioDelay{0};

template <class T>
T* As(ClipMaker* maker) {
    return dynamic_cast<T*>(maker);
}

// The frames a fade takes to black: the first half of a fade through black, or the whole of a
// fade that ends the movie (nothing comes after it to fade in).
int FadeOutFrames(Clip* fade) {
    const int frames = fade->GetDuration().GetValue();
    Clip* next = fade->GetNext();
    while (next && next->GetTrack() != fade->GetTrack())
        next = next->GetNext();
    return next ? frames / 2 : frames;
}

BOOL IsStill(Clip* clip) { return clip && clip->GetAssetType() == Asset::typeGraphic; }
BOOL IsScene(Clip* clip) { return clip && clip->GetAssetType() == Asset::typeScene; }

SourceTape* TapeOf(Clip* clip) {
    Scene* scene = clip ? clip->GetScene() : NULL;
    return scene ? scene->GetSourceTape() : NULL;
}

Transition* TransitionOf(ClipMaker* maker) {
    Clip* clip = maker ? maker->GetClip() : NULL;
    return clip ? clip->GetTransition() : NULL;
}

BOOL IsFadeMaker(ClipMaker* maker) {
    Transition* t = TransitionOf(maker);
    return t && t->IsFade();
}

// The picture of a clip at the box's size: the asset's picture and, for an overlay, its alpha.
RefPtr<Dib> PictureAtTv(TapeMaker* maker, Clip* clip) {
    Asset* asset = clip ? clip->GetAsset() : NULL;
    if (!asset)
        return nullptr;
    return asset->GetPicture(maker->GetTvWidth(), maker->GetTvHeight(), maker->GetAspectFactor());
}

RefPtr<Dib> AlphaAtTv(TapeMaker* maker, Clip* clip) {
    GraphicAsset* graphic = clip ? clip->GetGraphicAsset() : NULL;
    if (!graphic)
        return nullptr;
    return graphic->GetAlpha(maker->GetTvWidth(), maker->GetTvHeight(), maker->GetAspectFactor());
}

}  // namespace

// ---- the base ---------------------------------------------------------------------------------

Timecode ClipMaker::SegStart() const { return m_pMaker->GetSegmentStart(); }
Timecode ClipMaker::SegEnd() const { return m_pMaker->GetSegmentEnd(); }
Timecode ClipMaker::Now() const { return m_pMaker->GetLastPosition(); }
Transition* ClipMaker::GetTransition() const { return m_pClip ? m_pClip->GetTransition() : NULL; }
BOOL ClipMaker::IsFade() const { return GetTransition() && GetTransition()->IsFade(); }
Timecode ClipMaker::ClipStart() const { return m_pClip->GetStart(); }
Timecode ClipMaker::ClipEnd() const { return m_pClip->GetEnd(); }

void ClipMaker::Trace(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    m_pMaker->Step(text);
}

// ---- the primary makers -----------------------------------------------------------------------

int PrimaryMaker::GetAudioDelay() { return g_audioDelay.load(); }

Timecode PrimaryMaker::GetPosition(Timecode* position) {
    if (position)
        *position = 0;
    return 0;
}

int PrimaryMaker::Load() {
    const int delay = CalculateAudioDelay(SegStart()).GetValue();
    const int preroll = Timecode::GetFramesPerSecond() + m_pMaker->GetRecordDelay();
    Timecode audioPosition = SegStart() - preroll;
    m_audioStart = audioPosition - delay;
    if (m_audioStart < 0) {
        audioPosition = audioPosition - m_audioStart;
        m_audioStart = 0;
    }
    Trace("Audio position: %s, start: %s, delay: %d, preroll: %d", (LPCTSTR)audioPosition.FormatShort(),
          (LPCTSTR)m_audioStart.FormatShort(), delay, preroll);
    if (PlayerWnd* player = m_pMaker->GetPlayerWnd())
        player->SetPosition(audioPosition);
    return 0;
}

Timecode PrimaryMaker::CalculateAudioDelay(Timecode position) {
    PlayerWnd* player = m_pMaker->GetPlayerWnd();
    if (!player)
        return g_audioDelay.load();
    player->SetPosition(position);
    ::Sleep(1000);
    Timecode got = player->GetMediaPosition();
    if (got != position)
        LogMessage("CalculateAudioDelay: set: %s, get: %s\n", (LPCTSTR)position.FormatShort(),
                   (LPCTSTR)got.FormatShort());
    const DWORD started = ::timeGetTime();
    player->Play();
    BOOL reached = FALSE;
    // The player's position is asked again when it may have moved on by a frame.
    FramePoll poll;
    for (;;) {
        got = player->GetMediaPosition();
        if (got >= position + Timecode(2, 0)) {
            reached = TRUE;
            break;
        }
        if (!player->IsRunning())
            break;
        const DWORD now = ::timeGetTime();
        if (now - started > 6000)
            break;
        poll.Pace(got.GetValue(), now);
    }
    const DWORD elapsed = ::timeGetTime() - started;
    player->Pause();
    if (!reached) {
        LogMessage("TestAudioPlayback timeout\n");
        return g_audioDelay.load();
    }
    // Milliseconds to frames at the frame rate, rounded.
    const int frames = TapeMaker::MsToFrames(elapsed);
    const int delay = frames - (got - position).GetValue();
    Trace("CalculateAudioDelay: frames: %d, elapse_ms: %d, elapse_tc: %d", delay, static_cast<int>(elapsed), frames);
    g_audioDelay.store(delay);
    return delay;
}

int PrimaryMaker::Run() {
    const int R = m_pMaker->GetRecordDelay();
    const int P = m_pMaker->GetPauseDelay();
    Timecode now = GetPosition(NULL);
    const Timecode recordTime = SegStart() - R;
    const Timecode pauseTime = P > 0 ? SegEnd() - P : SegEnd();

    if (!m_playerStarted && now >= m_audioStart) {
        m_playerStarted = TRUE;
        if (PlayerWnd* player = m_pMaker->GetPlayerWnd())
            player->Play();
    }
    if (!m_recordingStarted) {
        if (now < recordTime) {
            // The command goes out from the pass that comes right after its frame begins.
            if (now == recordTime - 1)
                m_pMaker->WakeAt(recordTime);
            return 1;
        }
        m_recordingStarted = TRUE;
        // The position read right before the command goes: the frame the command goes out in
        // is the one read, however long the pass took since its first reading, and the deck
        // counts from that frame. (Counted in whole frames of time since the pass's reading, a
        // command that slipped into the next frame less than a frame after it was not held for.)
        // A command held back on its way goes out later by the frames the position moved
        // meanwhile, at most the frames its time rounds to.
        const Timecode sent = GetPosition(NULL);
        const DWORD from = ::timeGetTime();
        m_pMaker->StartRecording();
        const int late = (sent - recordTime).GetValue() + FramesHeldOnTheWay(sent, from, ::timeGetTime());
        if (late > 0)
            HoldRun(late);
        Settings* settings = GetSettings();
        if (!settings || settings->GetVideoStabilizationFilter())
            m_pMaker->SetVideoSync(1);
        Trace("PrimaryMaker::Run: Recording at time=%s, seg start=%s, rec delay=%d", (LPCTSTR)sent.FormatShort(),
              (LPCTSTR)SegStart().FormatShort(), R);
    }
    if (!m_paused) {
        if (now < pauseTime) {
            if (now == pauseTime - 1)
                m_pMaker->WakeAt(pauseTime);
            return 1;
        }
        PrimaryOutMaker* out = As<PrimaryOutMaker>(m_pMaker->GetPrimaryOut());
        if (out && out->GetClipToGrab() == m_pClip) {
            if (P > 0 && SetupGrabDuringIrSend(now)) {
                m_pMaker->PauseRecording();
                FinalFrameTaken();
            } else if (pauseTime < SegEnd() - 1) {
                // The pause goes out at its frame and the grab waits for its own, a pass at a
                // time: the other makers run meanwhile (a title's out part may fall between).
                m_pMaker->PauseAt(pauseTime);
                m_grabPending = TRUE;
            } else {
                m_pMaker->TargetPauseAndGrab(GetPosition(NULL), SegEnd() - P, SegEnd() - 1);
                FinalFrameTaken();
            }
        } else {
            if (P < 0)
                m_pMaker->WaitForMakePosition(SegEnd() - P);
            // Read right before the command, as the record's: the frames it goes out late the
            // record deck writes on.
            const int late = (GetPosition(NULL) - (P < 0 ? SegEnd() - P : pauseTime)).GetValue();
            const BOOL recording = m_pMaker->IsRecording();
            m_pMaker->PauseRecording();
            if (recording && late > 0)
                m_pMaker->NotePauseLate(late);
        }
        m_paused = TRUE;
    }
    if (m_grabPending) {
        // The grab waits within the frame before its own at most.
        if (now < SegEnd() - 2)
            return 1;
        m_grabPending = FALSE;
        m_pMaker->GrabAt(SegEnd() - 1);
        if (m_pMaker->GetPanel())
            m_pMaker->PrepareRecordCommand(23);
        FinalFrameTaken();
    }
    if (!m_liveAgain) {
        if (now <= SegEnd() + kAfterEnd)
            return 1;
        m_pMaker->SetVideoSync(0);
        m_liveAgain = TRUE;
    }
    return 0;
}

int PrimaryMaker::FramesHeldOnTheWay(Timecode sent, DWORD from, DWORD to) {
    const int took = TapeMaker::MsToFrames(to - from);
    return std::max(std::min((GetPosition(NULL) - sent).GetValue(), took), 0);
}

void PrimaryMaker::FinalFrameTaken() {
    // A grab that missed its frame holds nothing: the next segment grabs the last frame.
    m_finalFrameGrabbed = m_pMaker->GetFbufClip() == m_pClip;
    if (m_finalFrameGrabbed && TapeMaker::GetUseTapeSync())
        m_pMaker->SaveFrozenFrame(m_pClip);
}

void PrimaryMaker::HoldRun(int frames) {
    Trace("PrimaryMaker::Run: the record command went out %d frames late; the run waits as long", frames);
    // Whole frames of the video's rate, timed from when what the make position follows stood
    // still (a source deck's pause takes effect when its command is through, which the light of
    // an infrared send can hold up) and slept for, not spun: rounded to the millisecond, never
    // to whole milliseconds a frame, which over ten frames would leave it short by a third of one.
    HoldPosition(TRUE, frames);
    const long long framesPer1000s = TapeMaker::ClockFramesPer1000s();
    const DWORD until = ::timeGetTime() + static_cast<DWORD>((frames * 1000000000LL / framesPer1000s + 500) / 1000);
    PlayerWnd* player = m_playerStarted ? m_pMaker->GetPlayerWnd() : NULL;
    if (player)
        player->Pause();
    for (int left = static_cast<int>(until - ::timeGetTime()); left > 0 && !m_pMaker->IsCancelled();
         left = static_cast<int>(until - ::timeGetTime()))
        ::Sleep(static_cast<DWORD>(std::min(left, 50)));
    HoldPosition(FALSE, frames);
    if (player)
        player->Play();
}

BOOL PrimaryMaker::SetupGrabDuringIrSend(Timecode now) {
    HardwareManager* hardware = GetHardwareManager();
    IRRecordDeck* deck = hardware ? dynamic_cast<IRRecordDeck*>(hardware->GetRecordDeck(FALSE, FALSE)) : NULL;
    ClipMaker* out = m_pMaker->GetPrimaryOut();
    if (!deck || !out)
        return FALSE;
    const Timecode grab = out->GetClip()->GetStart() - 1;
    const int sendDelay = TapeMaker::MsToFrames(deck->SendIrCommand(3));
    Trace("PrimaryMaker::SetupGrabDuringIrSend(): IR send delay = %d frames", sendDelay);
    const int offset = (grab - now).GetValue();
    if (offset < 0 || offset > sendDelay)
        return FALSE;
    const int actual = deck->DoIrCallbackNext(Timecode::FramesToMilliseconds(offset));
    Trace("PrimaryMaker::SetupGrabDuringIrSend(): IR send offset=%d, actual offset=%d", offset, actual);
    return actual != 0;
}

int PrimaryMaker::Stop() {
    if (PlayerWnd* player = m_pMaker->GetPlayerWnd())
        player->Pause();
    return 0;
}

// ---- scenes -----------------------------------------------------------------------------------

Timecode SceneMaker::GetPosition(Timecode* position) {
    Timecode source;
    m_pMaker->GetSourcePosition(&source);
    const Timecode made = ClipStart() + (source - m_pClip->GetTapePosition());
    m_pMaker->SetLastPosition(made);
    if (position)
        *position = made;
    return made;
}

Clip* SceneMaker::GetNextStill() const {
    Clip* next = m_pClip->GetNext();
    if (next && next->GetAssetType() == Asset::typeTransition)
        next = next->GetNext();
    return IsStill(next) ? next : NULL;
}

int SceneMaker::Load() {
    PrimaryMaker::Load();
    if (TapeMaker::GetUseTapeSync()) {
        // Nobody loads the box before the synchronised seek of Start, which uses it.
        m_pMaker->MarkEffectHeld();
        m_pMaker->HoldPrimaryBuffers();
    }
    m_pMaker->ClearPreloadedGraphic();
    ClipMaker* out = m_pMaker->GetPrimaryOut();
    Transition* outTransition = TransitionOf(out);
    if (GetNextStill() && outTransition && !outTransition->IsFade() && out->GetClip()->GetStart() < SegEnd()) {
        ClipMaker* in = m_pMaker->GetPrimaryIn();
        const BOOL buffersNeededEarlier = (in && !IsFadeMaker(in)) || m_pMaker->GetOverlay();
        const Timecode outStart = out->GetClip()->GetStart();
        if (buffersNeededEarlier && BuffersFreeAt() + m_pMaker->GetTotalLoadTime() > outStart &&
            outStart > SegStart()) {
            // The box's buffers are not free in time to load the still before the transition:
            // the segment ends where the transition begins, and the scene's next segment,
            // with nothing else in the box, loads the still before it records and makes it.
            m_pMaker->SetSegmentEnd(outStart);
        } else if (buffersNeededEarlier)
            m_loadStillInRun = TRUE;
        else if (TapeMaker::GetUseTapeSync())
            m_loadStillAtStart = TRUE;
        else
            m_pMaker->PreloadGraphic(GetNextStill());
    }
    return 0;
}

Timecode SceneMaker::BuffersFreeAt() const {
    // The in-transition and the overlay hold the box's buffers until their effects are let go.
    Timecode free = SegStart();
    if (ClipMaker* in = m_pMaker->GetPrimaryIn())
        if (!IsFadeMaker(in) && in->GetClip()->GetEnd() + kAfterEnd > free)
            free = in->GetClip()->GetEnd() + kAfterEnd;
    if (ClipMaker* overlay = m_pMaker->GetOverlay())
        if (overlay->GetClip()->GetEnd() + kAfterEnd > free)
            free = overlay->GetClip()->GetEnd() + kAfterEnd;
    return free;
}

void SceneMaker::LoadNextGraphic() {
    m_pMaker->Step("SceneMaker::LoadNextGraphic()\n");
    Clip* still = GetNextStill();
    if (!still)
        return;
    if (m_pMaker->IsRecording())
        m_pMaker->GetKestor()->GrabPicon(1);
    m_pMaker->PreloadGraphic(still);
    if (ClipMaker* out = m_pMaker->GetPrimaryOut())
        out->Load();
}

int SceneMaker::Start() {
    const Timecode preroll = m_pMaker->GetPreroll();
    Trace("SceneMaker::Start(): SegStart=%d, MovieStart=%d, SceneStart=%d, Preroll=%d\n", SegStart().GetValue(),
          ClipStart().GetValue(), m_pClip->GetTapePosition().GetValue(), preroll.GetValue());
    Scene* scene = m_pClip->GetScene();
    Timecode cue = m_pClip->GetTapePosition() + (SegStart() - ClipStart()) - preroll;
    // A scene near the tape's start has less tape before it than the preroll: the deck cannot
    // seek to before the tape, and would play on from wherever it stood. It is cued at the start
    // of the captured tape instead, and the run holds for the frames the preroll lacks.
    if (cue < 0)
        cue = 0;
    m_pMaker->SourcePlayAndSync(scene ? scene->GetSourceTape() : NULL, cue);
    if (m_pMaker->IsCancelled())
        return 0;
    GetPosition(NULL);
    if (m_loadStillAtStart) {
        m_pMaker->SourcePause(TRUE);
        LoadNextGraphic();
        m_loadStillAtStart = FALSE;
    }
    // The seek leaves the deck paused at the cue; the preroll runs up to the segment from there.
    m_pMaker->SourcePlay(TRUE);
    GetPosition(NULL);
    return 0;
}

int SceneMaker::Run() {
    const Timecode now = GetPosition(NULL);
    // Played since Start: a deck that reports stop has run to its tape's end. The frames the
    // segment still waits for are not on the tape, and the position never gets to them.
    if (SourceTapeEnded())
        return EndWithTheSourceTape(now);
    if (m_loadStillInRun && m_recordingStarted && !m_pMaker->IsEffectHeld() && !m_pMaker->IsOverlayWaiting()) {
        m_loadStillInRun = FALSE;
        ClipMaker* out = m_pMaker->GetPrimaryOut();
        if (out && now + m_pMaker->GetTotalLoadTime() > out->GetClip()->GetStart()) {
            // Too late to load the still before the transition: the next segment makes it.
            m_pMaker->SetSegmentEnd(now);
            return 0;
        }
        LoadNextGraphic();
    }
    OverlayMaker* overlay = As<OverlayMaker>(m_pMaker->GetOverlay());
    if (overlay && overlay->IsDone()) {
        if (m_pMaker->LoadOverlayMakers(now, SegEnd()) && m_pMaker->IsRecording())
            m_pMaker->GetKestor()->GrabPicon(1);
    }
    return PrimaryMaker::Run();
}

BOOL SceneMaker::SourceTapeEnded() const {
    // An infrared source deck tells no state of its own.
    Settings* settings = GetSettings();
    if (settings && settings->GetSourceDeckType() == Deck::typeIrSource)
        return FALSE;
    return m_pMaker->GetLastSourceState() == 1;
}

int SceneMaker::EndWithTheSourceTape(Timecode now) {
    if (!m_liveAgain) {
        Trace("SceneMaker::Run: the source tape ended at %s; the segment ends there", (LPCTSTR)now.FormatShort());
        if (m_recordingStarted && !m_paused)
            m_pMaker->PauseRecording();
        m_recordingStarted = m_paused = TRUE;
        m_grabPending = FALSE;
        m_pMaker->SetVideoSync(0);
        m_liveAgain = TRUE;
    }
    return 0;
}

void SceneMaker::HoldPosition(BOOL hold, int) {
    if (hold)
        m_pMaker->SourcePause(FALSE);
    else
        m_pMaker->SourcePlay(FALSE);
}

int SceneMaker::Stop() {
    PrimaryMaker::Stop();
    m_pMaker->SourcePause(TRUE);
    return 0;
}

void SceneMaker::LoadFinalFrame() {
    m_pMaker->Step("SceneMaker::LoadFinalFrame()\n");
    Scene* scene = m_pClip->GetScene();
    m_pMaker->SourcePlayAndSync(scene ? scene->GetSourceTape() : NULL,
                                m_pClip->GetTapePosition() + m_pClip->GetDuration() - 1);
    m_pMaker->GrabFrame(m_pClip);
}

// ---- stills -----------------------------------------------------------------------------------

Timecode GraphicMaker::GetPosition(Timecode* position) { return m_pMaker->GetCurrentPosition(position); }

void GraphicMaker::SetFinalGraphic(Clip* clip) { m_finalGraphic = clip; }

int GraphicMaker::Load() {
    PrimaryMaker::Load();
    if (m_pMaker->GetPrimary() == this) {
        ClipMaker* out = m_pMaker->GetPrimaryOut();
        if (out && !IsFadeMaker(out)) {
            Timecode end = ClipEnd();
            if (out->GetClip()->GetStart() < end)
                end = out->GetClip()->GetStart();
            m_pMaker->SetSegmentEnd(end);
        }
        if (ClipMaker* overlay = m_pMaker->GetOverlay())
            SetFinalGraphic(overlay->GetClip());
    }
    if (!m_pMaker->IsOverlayWaiting() || m_finalGraphic) {
        // A still that the scene before preloaded is written again all the same: the
        // out-transition that showed it loaded an effect, and the box keeps that effect's mixer
        // image (a wipe's keys the whole frame buffer out) until a picture is written.
        if (!m_pictureLoaded) {
            RefPtr<Dib> picture = PictureAtTv(m_pMaker, m_pClip);
            if (picture && m_finalGraphic) {
                RefPtr<Dib> overlay = PictureAtTv(m_pMaker, m_finalGraphic);
                RefPtr<Dib> alpha = AlphaAtTv(m_pMaker, m_finalGraphic);
                // The asset may hand out the picture it keeps: the title goes into a copy, or it
                // would stay in the still for every later use and run.
                RefPtr<Dib> composed(new Dib(picture->Width(), picture->Height(), 24));
                if (overlay && alpha && composed->Copy(*picture) && composed->Composite(*overlay, *alpha))
                    picture = composed;
            }
            m_pMaker->LoadGraphic(picture, m_pClip, m_finalGraphic);
            m_pictureLoaded = TRUE;
        }
    }
    return 0;
}

int GraphicMaker::Start() {
    if (!m_pMaker->IsEffectHeld()) {
        m_pMaker->SetVideoInput(FALSE);
        m_pMaker->SetVideoMode(1);
        m_pMaker->SourceStop();
    }
    m_pMaker->StartClock(SegStart() - m_pMaker->GetPreroll() - 4);
    return 0;
}

int GraphicMaker::Run() { return PrimaryMaker::Run(); }

DWORD GraphicMaker::FrameLookAt(Timecode made) { return m_pMaker->ClockFrameBegins(made); }

int GraphicMaker::FramesHeldOnTheWay(Timecode sent, DWORD from, DWORD to) {
    // The make clock turns in the middle of the video's frames: a command that goes out in the
    // second half of the frame it read goes out in the video's next frame, which the record deck
    // counts from, while the make position still reads the same. The frames of the video begun
    // since the clock's turn are counted by the time: those begun before the command was handed
    // over, and of those begun while it was, at most the frames its time rounds to.
    const DWORD turn = m_pMaker->ClockFrameBegins(sent);
    if (!turn)
        return PrimaryMaker::FramesHeldOnTheWay(sent, from, to);
    const long long frameUs = 1000000000LL / TapeMaker::ClockFramesPer1000s();
    auto begun = [&](DWORD at) {
        const long long us = static_cast<long long>(static_cast<int>(at - turn)) * 1000 + frameUs / 2;
        return us > 0 ? static_cast<int>(us / frameUs) : 0;
    };
    const int before = begun(from);
    return before + std::min(begun(to) - before, TapeMaker::MsToFrames(to - from));
}

void GraphicMaker::HoldPosition(BOOL hold, int frames) {
    // Shifted by whole frames, the clock keeps its frames' edges on the box's field pulse.
    if (!hold)
        m_pMaker->ShiftClock(frames);
}

int GraphicMaker::Stop() {
    PrimaryMaker::Stop();
    m_pMaker->ReleaseFbuf(m_pClip);
    m_pMaker->SetVideoInput(TRUE);
    m_pMaker->SetVideoMode(0);
    m_pictureLoaded = FALSE;
    return 0;
}

void GraphicMaker::LoadFinalFrame() {
    m_pMaker->Step("GraphicMaker::LoadFinalFrame()\n");
    RefPtr<Dib> picture = PictureAtTv(m_pMaker, m_pClip);
    m_pMaker->LoadGraphic(picture, m_pClip, NULL);
}

// ---- transitions ------------------------------------------------------------------------------

int TransitionMaker::Run() {
    const Timecode now = Now();
    if (!m_pMaker->IsEffectHeld())
        return 0;
    Timecode trigger = ClipStart();
    if (IsFade() && ClipStart() > m_pMaker->GetStart())
        trigger = ClipStart() + m_pClip->GetDuration().GetValue() / 2;
    if (!m_triggered && now >= RunFrameFor(trigger)) {
        m_triggered = TRUE;
        m_pMaker->TriggerEffectFor(trigger);
        return 1;
    }
    if (m_triggered && now >= ClipEnd() + kAfterEnd) {
        if (m_pMaker->GetEffectClip() == m_pClip)
            m_pMaker->ClearEffectClip();
        return 0;
    }
    return 1;
}

int PrimaryInMaker::Load() {
    m_pFromClip = IsFade() ? NULL : m_pClip->GetPrev();
    m_fadePair = FALSE;
    if (m_pMaker->IsEffectHeld()) {
        // A title going on from the segment before keeps the box it holds: this transition is
        // not made, and the tape cuts from one picture to the other.
        Clip* holder = m_pMaker->GetEffectClip();
        if (holder && holder != m_pClip && holder->GetTrack() == 1) {
            m_cut = TRUE;
            m_pMaker->NoteCutForTitle(m_pClip);
        }
        return 0;
    }
    Clip* primary = m_pMaker->GetPrimary()->GetClip();
    Transition* transition = GetTransition();
    KestorEffect* effect = NULL;
    if (IsStill(primary)) {
        if (!IsFade() || m_stillFadeLoaded)
            return 0;
        m_stillFadeLoaded = TRUE;
        m_pMaker->SetVideoSync(0);
        m_pMaker->SetVideoInput(FALSE);
        m_pMaker->SetVideoMode(1);
        effect = m_pMaker->NewEffect();
        const int half = m_pClip->GetDuration().GetValue() / 2;
        TransitionMaker* out = As<TransitionMaker>(m_pMaker->GetPrimaryOut());
        if (out && IsFadeMaker(out)) {
            effect->SetInEffect(half, KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(0), 0);
            effect->SetOutEffect(FadeOutFrames(out->GetClip()), KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(5),
                                 0);
            out->SetLoaded(TRUE);
            m_fadePair = TRUE;
        } else {
            effect->SetInEffect(0, KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(5), 0);
            effect->SetOutEffect(half, KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(0), 0);
        }
    } else {
        if (m_pFromClip && m_pMaker->GetFbufClip() != m_pFromClip) {
            RefPtr<ClipMaker> from(m_pMaker->MakePrimaryMaker(m_pFromClip));
            BOOL paused = FALSE;
            if (IsStill(m_pFromClip) && m_pMaker->GetSourceState() == 2) {
                m_pMaker->SourcePause(TRUE);
                paused = TRUE;
            }
            static_cast<PrimaryMaker*>(static_cast<ClipMaker*>(from))->LoadFinalFrame();
            if (paused)
                m_pMaker->SourcePlay(TRUE);
        }
        BOOL paused = FALSE;
        if (!m_alphaLoaded && transition && transition->IsAlphaWipe()) {
            if (m_pMaker->GetSourceState() == 2) {
                m_pMaker->SourcePause(TRUE);
                paused = TRUE;
            }
            RefPtr<Dib> pattern = transition->GetCachedPicture(m_pMaker->GetTvWidth(), m_pMaker->GetTvHeight(),
                                                               m_pMaker->GetAspectFactor());
            m_pMaker->LoadAbuf(pattern, m_pClip);
            m_alphaLoaded = TRUE;
        }
        if (paused)
            m_pMaker->SourcePlay(TRUE);
        effect = m_pMaker->NewEffect();
        if (transition) {
            transition->LoadInEffect(effect, NULL);
            transition->LoadOutEffect(effect, m_pClip);
            // A fade through black, run from its midpoint once the picture before it went to
            // black in the first half, comes back in the frames that are left, as in the movie
            // file (the whole length would end it frames after the fade).
            if (IsFade() && ClipStart() > m_pMaker->GetStart()) {
                const int frames = m_pClip->GetDuration().GetValue();
                effect->SetOutEffect(frames - frames / 2, KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(2), 0);
            }
        }
    }
    m_pMaker->LoadEffect(effect, m_pClip);
    m_loaded = TRUE;
    return 0;
}

int PrimaryInMaker::Start() {
    if (IsFade() && m_pMaker->GetOverlay())
        return 0;
    DoStart();
    return 0;
}

void PrimaryInMaker::DoStart() {
    Trace("PrimaryInMaker::DoStart(): SegStart=%d, MovieStart=%d, MovieEnd=%d\n", SegStart().GetValue(),
          ClipStart().GetValue(), ClipEnd().GetValue());
    if (m_pFromClip && m_pFromClip == m_pMaker->GetFrozenClip()) {
        m_pMaker->SourcePause(TRUE);
        m_pMaker->LoadFrozenFrame();
        m_loaded = FALSE;
        Load();
        m_pMaker->SourcePlay(TRUE);
    } else if (!m_loaded) {
        Load();
    }
    // Running the title's effect here would take it off the box as the title's own maker runs
    // it in, and back at the transition's start: it stays the title's to run.
    if (m_pMaker->IsEffectHeld() && !m_started && !m_fadePair && !m_cut) {
        m_pMaker->TriggerEffect();
        m_started = TRUE;
    }
}

int PrimaryInMaker::Run() {
    if (m_cut)
        return Now() < ClipEnd() + kAfterEnd ? 1 : 0;
    const int again = TransitionMaker::Run();
    if (!again && !m_released) {
        m_released = TRUE;
        // Only what this maker put into the box: the from clip's last picture, and the wipe's
        // pattern. A fade has neither, and a transition other than an alpha wipe loads no pattern;
        // releasing a buffer another clip holds would take it from that clip.
        if (m_pFromClip)
            m_pMaker->ReleaseFbuf(m_pFromClip);
        if (m_alphaLoaded)
            m_pMaker->ReleaseAbuf(m_pClip);
    }
    return again;
}

int PrimaryOutMaker::Load() {
    Trace("PrimaryOutMaker::Load(): SegStart=%d, MovieStart=%d, MovieEnd=%d\n", SegStart().GetValue(),
          ClipStart().GetValue(), ClipEnd().GetValue());
    Clip* primary = m_pMaker->GetPrimary()->GetClip();
    Transition* transition = GetTransition();
    if (IsFade()) {
        if (m_pMaker->IsEffectHeld())
            return 0;
        KestorEffect* effect = m_pMaker->NewEffect();
        int inFade = 3, outFade = 2;
        if (IsStill(primary)) {
            m_pMaker->SetVideoInput(FALSE);
            m_pMaker->SetVideoMode(1);
            inFade = 5;
            outFade = 0;
        }
        effect->SetInEffect(FadeOutFrames(m_pClip), KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(inFade), 0);
        effect->SetOutEffect(0, KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(outFade), 0);
        m_pMaker->LoadEffect(effect, m_pClip);
        m_loaded = TRUE;
        m_effect = m_pMaker->GetEffectNumber();
        return 0;
    }
    if (!IsScene(primary))
        return 0;
    Clip* next = m_pClip->GetNext();
    if (!next || next->GetStart() > SegEnd())
        return 0;
    if (!m_pMaker->IsGraphicPreloaded()) {
        // A title over the scene's last frame holds the frame buffer in that frame, and a grab
        // there would take the title's place on the tape: the next segment grabs the last frame
        // from the deck standing on it instead. (From the same tape only: once the tape is
        // changed that frame is gone.)
        ClipList* made = m_pMaker->GetMadeList();
        const BOOL titled = made && made->FindClipAt(ClipStart() - 1, 1, 0, 0);
        if (IsScene(next) && (!titled || !TapeOf(next) || !TapeOf(primary) || !TapeOf(next)->IsSameTape(TapeOf(primary))))
            m_pClipToGrab = primary;
    } else if (!m_loaded) {
        KestorEffect* effect = m_pMaker->NewEffect();
        if (transition) {
            transition->LoadInEffect(effect, m_pClip);
            transition->LoadOutEffect(effect, NULL);
            if (transition->IsAlphaWipe()) {
                RefPtr<Dib> pattern = transition->GetCachedPicture(m_pMaker->GetTvWidth(), m_pMaker->GetTvHeight(),
                                                                   m_pMaker->GetAspectFactor());
                m_pMaker->LoadAbuf(pattern, m_pClip);
                m_alphaLoaded = TRUE;
            }
        }
        m_pMaker->LoadEffect(effect, m_pClip);
        m_loaded = TRUE;
    }
    return 0;
}

int PrimaryOutMaker::Run() {
    const Timecode now = Now();
    if (now < RunFrameFor(ClipStart())) {
        // A title before the fade loads its own effect in the box: once it lets the effect go,
        // the fade is loaded again.
        if (m_effect && m_effect != m_pMaker->GetEffectNumber() && !m_pMaker->IsEffectHeld() &&
            !m_pMaker->IsOverlayWaiting()) {
            m_loaded = FALSE;
            m_effect = 0;
            Load();
            return 1;
        }
        // A fade soon after another transition: that transition's effect has played to its end,
        // but its maker keeps the box some frames more, and the fade would run that effect again.
        // The fade takes the box.
        if (IsFade() && !m_loaded && m_pMaker->IsEffectHeld()) {
            Clip* holder = m_pMaker->GetEffectClip();
            if (holder && holder != m_pClip && holder->GetTransition() && now >= holder->GetEnd()) {
                m_pMaker->ClearEffectClip();
                Load();
                return 1;
            }
        }
        if (m_loaded || m_pClipToGrab || m_pMaker->IsEffectHeld() || m_pMaker->IsOverlayWaiting() || m_loadTried)
            return 1;
        m_loadTried = TRUE;
        Load();
        return 1;
    }
    if (!m_triggered && (IsFade() || m_pMaker->IsGraphicPreloaded())) {
        m_pMaker->TriggerEffectFor(ClipStart());
        m_triggered = TRUE;
    }
    if (m_alphaLoaded && now > ClipEnd()) {
        m_pMaker->ReleaseAbuf(m_pClip);
        m_alphaLoaded = FALSE;
    }
    if (m_triggered) {
        if (now <= ClipEnd() + kAfterEnd)
            return 1;
        m_pMaker->ClearEffectClip();
    }
    return 0;
}

// ---- overlays ---------------------------------------------------------------------------------

BOOL OverlayMaker::OverStill() const {
    ClipMaker* primary = m_pMaker->GetPrimary();
    return primary && IsStill(primary->GetClip());
}

void OverlayMaker::LoadDefaultEffect() {
    KestorEffect* effect = m_pMaker->NewEffect();
    effect->SetInEffect(0, KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(0), 0);
    ClipMaker* out = m_pMaker->GetOverlayOut();
    Transition* outTransition = TransitionOf(out);
    if (outTransition)
        outTransition->LoadOutEffect(effect, out->GetClip());
    else
        effect->SetOutEffect(0, KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(1), 0);
    m_pMaker->LoadEffect(effect, m_pClip);
    m_effectLoadedLate = TRUE;
    m_triggered = FALSE;
}

int OverlayMaker::Load() {
    if (OverStill())
        return 0;
    if (m_pMaker->GetFbufClip() == m_pClip && m_pMaker->GetAbufClip() == m_pClip) {
        // The overlay goes on from the segment before, which left its picture and alpha in the
        // box; cueing the source set the box's effect back to its start, so it is loaded afresh
        // and runs in again before the recording reaches the segment.
        m_done = FALSE;
        if (!m_pMaker->GetOverlayIn() && !IsFadeMaker(m_pMaker->GetPrimaryIn()))
            LoadDefaultEffect();
        return 0;
    }
    if (m_pMaker->IsFbufHeld() || m_pMaker->IsAbufHeld())
        return 0;
    m_done = FALSE;
    BOOL paused = FALSE;
    if (!m_pMaker->IsRecording() && m_pMaker->GetSourceState() == 2) {
        m_pMaker->SourcePause(TRUE);
        paused = TRUE;
    }
    // An effect left with its out part pending (a wipe into a still) is loaded again when it is
    // run out: a wipe's pattern takes the alpha plane back as its own, and the title written
    // before would show its whole picture.
    m_pMaker->EndPendingEffect();
    RefPtr<Dib> picture = PictureAtTv(m_pMaker, m_pClip);
    m_pMaker->LoadGraphic(picture, m_pClip, NULL);
    RefPtr<Dib> alpha = AlphaAtTv(m_pMaker, m_pClip);
    m_pMaker->LoadAbuf(alpha, m_pClip);
    if (paused)
        m_pMaker->SourcePlay(TRUE);
    if (!m_pMaker->GetOverlayIn() && !IsFadeMaker(m_pMaker->GetPrimaryIn()))
        LoadDefaultEffect();
    return 0;
}

int OverlayMaker::Run() {
    if (OverStill())
        return 0;
    const Timecode now = Now();
    // An overlay that goes on past the segment into a scene stays in the box for the scene's
    // segment, which makes the rest of it: this one does not wait for its end. Into a still,
    // which carries it, it ends with the segment.
    Timecode end = ClipEnd();
    if (end > SegEnd()) {
        ClipList* made = m_pMaker->GetMadeList();
        if (made && made->FindClipAt(SegEnd(), 0, Asset::typeScene, 0)) {
            if (now >= SegEnd())
                return 0;
        } else {
            end = SegEnd();
        }
    }
    PrimaryInMaker* in = As<PrimaryInMaker>(m_pMaker->GetPrimaryIn());
    if (!m_effectLoadedLate && !m_pMaker->GetOverlayIn() && in && in->IsStarted() && !m_pMaker->IsEffectHeld())
        LoadDefaultEffect();
    // Recording here means the record deck writes the segment's frames: it goes on writing for
    // the pause delay after the pause command, so a title that begins in a segment shorter than
    // that runs in after the command went out.
    PrimaryMaker* primary = As<PrimaryMaker>(m_pMaker->GetPrimary());
    const BOOL recording = m_pMaker->IsRecording() || (primary && primary->IsRecordingStarted() && now < SegEnd());
    if (now >= RunFrameFor(ClipStart()) && !m_pMaker->GetOverlayIn() && m_pMaker->GetFbufClip() == m_pClip &&
        m_pMaker->GetEffectClip() == m_pClip && !m_triggered && recording) {
        if (m_pMaker->IsTitleOff(m_pClip)) {
            // Loaded again once the frame buffer was free: a part run late shows from the frame
            // after the pass's (a scene's positions turn half a frame before their frame).
            const Timecode shown = now + 1 > ClipStart() ? now + 1 : ClipStart();
            m_pMaker->NoteTitleBack(m_pClip, shown);
        }
        m_pMaker->TriggerEffectFor(ClipStart());
        m_triggered = TRUE;
        return 1;
    }
    // The overlay's end is the first frame without it: its out part shows from then on.
    if (now < RunFrameFor(end)) {
        if (m_pMaker->IsFbufHeld()) {
            // Another clip's picture holds the box's one frame buffer past the moment the title
            // was due: it waits, and is loaded again as soon as the buffer is free.
            if (!m_triggered && m_pMaker->GetFbufClip() != m_pClip && now >= RunFrameFor(ClipStart()))
                m_pMaker->NoteTitleOff(m_pClip, now + 1 > SegStart() ? now + 1 : SegStart());
            return 1;
        }
        Load();
        if (in && IsFadeMaker(in))
            in->DoStart();
        return 1;
    }
    if (!m_outRun) {
        m_outRun = TRUE;
        if (!m_pMaker->GetOverlayOut() && m_pMaker->IsEffectHeld()) {
            m_pMaker->TriggerEffectFor(end);
            m_pMaker->ClearEffectClip();
        }
    }
    if (now > end + kAfterEnd && !m_done) {
        m_done = TRUE;
        // Only what the title still holds: a scene's last frame grabbed over it for the
        // transition after it is that transition's, and letting it go would lose it.
        if (m_pMaker->GetFbufClip() == m_pClip)
            m_pMaker->ReleaseFbuf(m_pClip);
        if (m_pMaker->GetAbufClip() == m_pClip)
            m_pMaker->ReleaseAbuf(m_pClip);
    }
    return 0;
}

int OverlayInMaker::Load() {
    if (m_pMaker->IsEffectHeld())
        return 0;
    Transition* transition = GetTransition();
    KestorEffect* effect = m_pMaker->NewEffect();
    ClipMaker* out = m_pMaker->GetOverlayOut();
    if (transition)
        transition->LoadInEffect(effect, m_pClip);
    if (Transition* outTransition = TransitionOf(out))
        outTransition->LoadOutEffect(effect, out->GetClip());
    else if (transition)
        transition->LoadOutEffect(effect, NULL);
    m_pMaker->LoadEffect(effect, out ? out->GetClip() : m_pClip);
    m_loaded = TRUE;
    return 0;
}

int OverlayInMaker::Run() {
    const Timecode now = Now();
    if (now > ClipEnd())
        return 0;
    if (!m_loaded && !m_pMaker->IsEffectHeld())
        Load();
    if (!m_triggered && now >= RunFrameFor(ClipStart())) {
        m_triggered = TRUE;
        m_pMaker->TriggerEffectFor(ClipStart());
    }
    return 1;
}

int OverlayOutMaker::Run() {
    const Timecode now = Now();
    if (!m_triggered && now >= RunFrameFor(ClipStart()) && now <= ClipEnd()) {
        m_triggered = TRUE;
        m_pMaker->TriggerEffectFor(ClipStart());
    }
    if (now > ClipEnd() + kAfterEnd && m_pMaker->GetEffectClip() == m_pClip)
        m_pMaker->ClearEffectClip();
    return 0;
}
