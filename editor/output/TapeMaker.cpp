#include "output/TapeMaker.h"

#include <algorithm>

#include <KestorEffect.h>
#include <Kestor.h>
#include <KestorPlus.h>

#include <map>
#include <memory>
#include <mutex>

#include "audio/AudioMixer.h"
#include "capture/HardwareManager.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "capture/TapeAlbum.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "output/ClipMaker.h"
#include "output/FramePoll.h"
#include "output/AudioPreRender.h"
#include "output/Deck.h"
#include "output/IRDeck.h"
#include "output/TapeConformer.h"
#include "output/TapeDialogs.h"
#include "output/TapeSync.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

enum {
    kNoSourceDeck = 50448,
    kNoRecordDeck = 50449,
    kRewinding = 50693,
    kRecordPauseSent = 50694,
    kCueing = 50695,
    kRecording = 50696,
    kPaused = 50697,
    kLoadingPicture = 50698,
    kWinding = 50701,
    kSavingFrame = 50732,
    kInsertTape = 50735,
    kInsertTapeCaption = 50736,
    kTapeWithTimecode = 50760,
    kTapeWithoutTimecode = 50761,
    kDeckNotAnswering = 50792,
};

std::atomic<int> g_useTapeSync{1};
std::atomic<TapeMaker*> g_seekMaker{nullptr};
std::atomic<DWORD> g_pollTimeout{120000};
std::atomic<DWORD> g_lastYield{0};

// The box every operation uses when the tape maker has none.
Kestor* DefaultBox() {
    static std::unique_ptr<Kestor> box;
    static std::once_flag made;
    std::call_once(made, [] { box.reset(new Kestor(static_cast<KR_VIDEO_STANDARD>(0), KR_INPUT_1)); });
    return box.get();
}

// Bitmap and alpha uploads over the port take long: give the processor away every 100 ms.
int LoadProgress(double) {
    const DWORD now = ::timeGetTime();
    if (now - g_lastYield.load() > 100) {
        ::Sleep(0);
        g_lastYield.store(now);
    }
    return 1;
}

const char* SyncName(int sync) {
    switch (sync) {
    case 0: return "SetVideoSync LIVE";
    case 1: return "SetVideoSync TAPE";
    case 2: return "SetVideoSync KR_REVIEW";
    default: return "SetVideoSync ???";
    }
}

const char* ModeName(int mode) {
    switch (mode) {
    case 0: return "SetVideoMode VIDEO ONLY";
    case 1: return "SetVideoMode GRAPHIC ONLY";
    case 2: return "SetVideoMode GRAPHIC OVER VIDEO";
    default: return "SetVideoMode ???";
    }
}

CString FormatId(UINT id, const CString& argument) {
    CString text;
    text.Format(LoadResString(id), static_cast<LPCTSTR>(argument));
    return text;
}

SourceTape* TapeOf(Clip* clip) {
    Scene* scene = clip ? clip->GetScene() : NULL;
    return scene ? scene->GetSourceTape() : NULL;
}

BOOL HasTimecode(SourceTape* tape) { return tape && (tape->GetFlags() & SourceTape::flagHasTimecode); }

// The list a run makes: a copy of the list given whose scenes stand on tapes of the run's own.
// The run loads each tape's counter data, corrects it by what the source deck shows and drops it
// at its end; on tapes shared with the movie that would change the tape positions the movie's
// scenes report (the text list shows them) while the run goes, and drop counter data the movie's
// tapes held before it. A scene shared by clips stays shared, and each copy keeps the index of
// the movie clip it stands for; `given` maps each copy to the clip of `made` it stands for.
RefPtr<ClipList> ListOnTapesOfItsOwn(const ClipList& made, std::map<const Clip*, Clip*>& given) {
    RefPtr<ClipList> own(new ClipList);
    own->CopyFrom(made, FALSE, FALSE);
    std::map<Scene*, RefPtr<Scene>> scenes;
    std::map<SourceTape*, RefPtr<SourceTape>> tapes;
    given.clear();
    POSITION from = made.GetClips().GetHeadPosition();
    for (POSITION pos = own->GetClips().GetHeadPosition(); pos && from;) {
        Clip* copy = own->GetClips().GetNext(pos);
        Clip* original = made.GetClips().GetNext(from);
        given[copy] = original;
        copy->SetSourceIndex(original->GetSourceIndex());
        Scene* scene = copy->GetScene();
        SourceTape* tape = scene ? scene->GetSourceTape() : NULL;
        if (!tape)
            continue;
        RefPtr<Scene>& ownScene = scenes[scene];
        if (!ownScene) {
            RefPtr<SourceTape>& ownTape = tapes[tape];
            if (!ownTape)
                ownTape = SourceTape::SourceTapeCopy(*tape);
            ownScene = scene->Clone();
            ownScene->SetSourceTape(ownTape);
        }
        copy->SetAsset(ownScene);
    }
    return own;
}

HardwareManager* Hardware() { return GetHardwareManager(); }

}  // namespace

// ---- construction -----------------------------------------------------------------------------

TapeMaker::TapeMaker(TapeConformer* panel, Kestor* box) : m_pBox(box), m_pPanel(panel) {
    m_hIdle = ::CreateEventA(NULL, TRUE, TRUE, NULL);
    if (Settings* settings = GetSettings()) {
        m_tvWidth = settings->GetMixerVideoWidth();
        m_tvHeight = settings->GetMixerVideoHeight();
    }
    Reset();
    m_preroll = Timecode(5, 0);
}

TapeMaker::~TapeMaker() {
    Cancel();
    WaitForWorker();
    delete m_pEffect;
    m_pEffect = NULL;
    ReleasePlayer();
    Reset();
    m_madeList = NULL;
    m_currentTape = NULL;
    if (g_seekMaker.load() == this)
        g_seekMaker.store(nullptr);
    if (m_hIdle)
        ::CloseHandle(m_hIdle);
}

void TapeMaker::WaitForWorker() {
    // The worker may be waiting for this thread to show a dialog; keep answering meanwhile. The
    // wait sleeps until the run ends or the worker sends or posts this thread something.
    while (m_busy.load() && m_worker.joinable()) {
        UiRelay::Pump();
        if (!m_busy.load() || !m_hIdle)
            break;
        ::MsgWaitForMultipleObjects(1, &m_hIdle, FALSE, INFINITE, QS_POSTMESSAGE);
    }
    if (m_worker.joinable())
        m_worker.join();
}

int TapeMaker::MsToFrames(long long ms) { return static_cast<int>((ms * Timecode::GetFramesPerSecond() + 500) / 1000); }

BOOL TapeMaker::GetUseTapeSync() { return g_useTapeSync.load(); }
void TapeMaker::SetUseTapeSync(BOOL use) { g_useTapeSync.store(use ? 1 : 0); }
DWORD TapeMaker::GetPollTimeout() { return g_pollTimeout.load(); }
void TapeMaker::SetPollTimeout(DWORD ms) { g_pollTimeout.store(ms); }

void TapeMaker::Reset() {
    m_hasPrimary.store(0);
    m_primary = m_primaryIn = m_primaryOut = NULL;
    m_overlay = m_overlayIn = m_overlayOut = NULL;
    m_fbufClip = m_abufClip = m_effectClip = m_fbufGraphic = NULL;
    m_fbufHeld = m_abufHeld = m_effectHeld = FALSE;
    m_irCallbackInstalled = FALSE;
    m_resume.store(0);
    m_graphicPreloaded = FALSE;
    m_effectRanIn = FALSE;
    m_recording.store(0);
    m_clockTime.store(0);
    m_lastMakePosition.store(0);
    m_wakeFor.store(-1);
    Settings* settings = GetSettings();
    SetUseTapeSync(settings ? settings->GetUseQuorvin() : TRUE);
}

void TapeMaker::ReleasePlayer() {
    PlayerWnd* player = m_pPlayerWnd;
    m_pPlayerWnd = NULL;
    if (player)
        OnUiThread([player] { delete player; });
    m_playerList = NULL;
    m_movieList = NULL;
}

void TapeMaker::Pause() {
    m_resume.store(1);
    m_cancel.store(1);
}

// ---- the user interface thread ----------------------------------------------------------------

void TapeMaker::OnUiThread(const std::function<void()>& work) { m_relay.Call(work); }

int TapeMaker::Ask(const std::function<int()>& question) {
    int answer = 0;
    m_relay.Call([&] { answer = question(); });
    return answer;
}

void TapeMaker::ShowStatus(UINT id) { ShowStatusText(LoadResString(id)); }

void TapeMaker::ShowStatusText(const CString& text) {
    if (!m_pPanel)
        return;
    // Shown when the user interface thread comes to it: the run does not wait on its way to a
    // frame it times.
    m_relay.Post([text] {
        if (Player* player = GetPlayer())
            player->SetStatusText(text);
    });
}

void TapeMaker::ShowTroubleId(UINT id) {
    Ask([id] { return ShowTroubleBoxId(id, 7); });
}

void TapeMaker::Step(const CString& name) { LogMessage("%s\n", static_cast<LPCTSTR>(name)); }

// ---- starting and finishing a run -------------------------------------------------------------

BOOL TapeMaker::DoMakeTape(ClipList* movie, ClipList* made, Timecode start, Timecode end, int resume) {
    if (m_busy.load() || !made)
        return FALSE;
    if (m_worker.joinable())
        m_worker.join();
    m_relay.Attach();
    m_busy.store(1);
    if (m_hIdle)
        ::ResetEvent(m_hIdle);
    LogMessage("*****\n*****  Make Tape Begins: start=%s, end=%s\n*****\n", (LPCTSTR)start.FormatShort(),
               (LPCTSTR)end.FormatShort());
    Reset();
    if (resume)
        m_resume.store(1);
    if (m_pPanel)
        m_pPanel->EnableSourcePanel(FALSE);

    m_movieList = movie;
    m_madeList = ListOnTapesOfItsOwn(*made, m_givenClips);
    made = m_madeList;
    m_titlesOff.clear();
    m_cutsForTitles.clear();
    made->UnifySourceTapes(TRUE);
    m_start = start;
    const Timecode length = made->GetLength();
    m_end = (end.GetValue() == 0 || end > length) ? length : end;

    // The player of the run plays a copy of the list for the sound.
    m_playerList = new ClipList;
    m_playerList->CopyFrom(*made, FALSE, FALSE);
    delete m_pPlayerWnd;
    m_pPlayerWnd = new PlayerWnd(0, 0, CRect(0, 0, 16, 16), NULL);
    m_pPlayerWnd->SetMode(4);
    if (Settings* settings = GetSettings()) {
        MovieFormat& format = m_pPlayerWnd->GetMovieFormat();
        format.m_nAudioRate = settings->GetCdAudioRate();
        format.m_nAudioBits = settings->GetCdAudioBits();
        format.m_nAudioChannels = settings->GetCdAudioChannels();
    }
    m_pPlayerWnd->SetClipList(m_playerList);
    m_pPlayerWnd->SetPosition(0);

    HardwareManager* hardware = Hardware();
    if (!hardware || !hardware->GetSourceDeck(TRUE, TRUE)) {
        ShowTroubleId(kNoSourceDeck);
        FinishMakeTape();
        return FALSE;
    }
    if (!hardware->GetRecordDeck(TRUE, TRUE)) {
        ShowTroubleId(kNoRecordDeck);
        FinishMakeTape();
        return FALSE;
    }
    // A run opens the box through the connection manager.
    m_pBox = hardware->GetKestor(TRUE);
    if (!hardware->m_bKestorOpen)
        hardware->OpenKestorPort();
    if (!hardware->m_bKestorOpen || !m_pBox) {
        LogMessage("TapeMaker::DoMakeTape(): Kestor not initialized!\n");
        FinishMakeTape();
        return FALSE;
    }
    GetKestor()->SetAlpha(255);

    // An opening transition out of black.
    for (POSITION pos = made->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = made->GetClips().GetNext(pos);
        if (clip->GetTrack() != 0)
            continue;
        Transition* transition = clip->GetTransition();
        if (transition && !transition->IsFade() && start < clip->GetEnd()) {
            Kestor* box = GetKestor();
            RefPtr<Dib> black(new Dib(box->GetWidth(), box->GetHeight(), 24));
            black->Set(0);
            box->WriteBitmap(black->GetInfo(), black->GetBits(), 0, KR_RGB, NULL);
        }
        break;
    }
    SetVideoMode(0);
    if (Settings* settings = GetSettings())
        if (settings->GetRecordDeckType() == Deck::typeIrRecord)
            hardware->ApplyIrRecordSettings();

    delete m_pEffect;
    m_pEffect = NULL;
    if (Player* player = GetPlayer())
        player->SetPlaySelection(FALSE);
    m_cancel.store(0);
    m_worker = std::thread([this] {
        // The run's record, pause and effect commands are timed to the frame: its worker goes
        // ahead of the machine's other work where the system allows it, so that a busy machine
        // cannot hold it back past a frame.
        ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        MakeTapeThread();
        FinishMakeTape();
    });
    return TRUE;
}

void TapeMaker::MakeTapeThread() {
    m_completed.store(0);
    AudioMixer mixer;
    mixer.SetRecordingMode(0);

    m_currentTape = FirstSourceTape();
    if (m_currentTape && !m_resume.load()) {
        if (!CheckSourceTape(m_currentTape) || !RecalibrateTape(m_currentTape, TRUE, TRUE))
            return;
    }

    Settings* settings = GetSettings();
    if ((!settings || settings->GetSendInitialRecPause()) && !m_resume.load()) {
        RecordCommand(23);
        ShowStatus(kRecordPauseSent);
        m_recording.store(0);
        ::Sleep(1000);
    } else {
        PrepareRecordCommand(23);
    }

    m_resume.store(0);
    SetSegmentStart(m_start);
    while (GetSegmentStart() < m_end && !m_cancel.load()) {
        m_segmentEnd.store(m_end.GetValue());
        ShowPosition(GetSegmentStart());
        if (!LoadNextSegment()) {
            // Past the last picture of the movie (its sound or a title may run on longer) the
            // whole movie is on the tape: the run has reached its end.
            if (!PicturesAfter(GetSegmentStart()))
                SetSegmentStart(m_end);
            break;
        }
        if (!ChangeTape(m_primary->GetClip())) {
            m_cancel.store(1);
            break;
        }
        if (settings && !settings->GetRenderCdAudio())
            CheckCdClip();
        if (!RunSegment())
            break;
        SetSegmentStart(NextSegmentStart());
    }
    ShowPosition(GetSegmentStart());

    if (!m_resume.load()) {
        if (!settings || settings->GetSendFinalStop()) {
            ::Sleep(300);
            RecordCommand(1);
        }
    } else if (m_recording.load()) {
        // The next run goes on where the record deck stops writing: the pause delay after the
        // frame the command goes out in (from the segment's first frame when the pause came
        // before it). The command goes out at the start of the frame after the last one the run
        // saw, with the position read right before it: a command that went out a frame after the
        // position it was counted from left a frame on the tape that the next run did not know
        // of, written after the source had stopped. The editor's player stands there then
        // (mapped to the movie as the run's positions are shown); the run's own player only
        // plays the sound.
        WaitForMakePosition(ReadMakePosition() + 1, TRUE);
        const Timecode paused = ReadMakePosition();
        RecordCommand(3);
        m_resumePosition.store(std::max(paused.GetValue() + GetPauseDelay(), GetSegmentStart().GetValue()));
        ShowPosition(GetResumePosition(), TRUE);
        // The deck writes on until then: the source plays on meanwhile, so that those frames
        // hold the movie and not what the box shows once the run has let it go.
        WaitForMakePosition(GetResumePosition(), TRUE);
        ShowStatus(kPaused);
        m_recording.store(0);
    }
    m_completed.store(GetSegmentStart() >= m_end ? 1 : 0);
    LogMessage("TapeMaker::DoMakeTape() Ended. completed_OK=%d, cancel_thread=%d\n", m_completed.load(),
               m_cancel.load());
}

void TapeMaker::FinishMakeTape() {
    SourceStop();
    SetVideoMode(0);
    SetVideoInput(TRUE);
    if (m_pPanel) {
        TapeConformer* panel = m_pPanel;
        OnUiThread([panel] { panel->EnableSourcePanel(TRUE); });
    }
    if (m_madeList) {
        m_madeList->UnifySourceTapes(FALSE);
        m_madeList = NULL;
    }
    m_givenClips.clear();
    {
        AudioMixer mixer;
        mixer.SetRecordingMode(1);
    }
    m_busy.store(0);
    if (m_hIdle)
        ::SetEvent(m_hIdle);
}

void TapeMaker::CheckCdClip() {
    for (POSITION pos = m_madeList->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = m_madeList->GetClips().GetNext(pos);
        if (clip->GetAssetType() == Asset::typeCd && clip->GetEnd() > GetSegmentStart() &&
            clip->GetStart() < GetSegmentEnd()) {
            Ask([clip] { return CheckCdDisc(clip); });
            return;
        }
    }
}

// ---- the source tape --------------------------------------------------------------------------

BOOL TapeMaker::PicturesAfter(Timecode position) {
    for (POSITION pos = m_madeList->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = m_madeList->GetClips().GetNext(pos);
        if (clip->GetTrack() == 0 && clip->GetEnd() > position &&
            (clip->GetAssetType() == Asset::typeScene || clip->GetAssetType() == Asset::typeGraphic))
            return TRUE;
    }
    return FALSE;
}

SourceTape* TapeMaker::FirstSourceTape() {
    for (POSITION pos = m_madeList->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = m_madeList->GetClips().GetNext(pos);
        if (clip->GetTrack() != 0 || !clip->GetScene() || clip->GetEnd() < m_start)
            continue;
        return clip->GetStart() <= m_end ? TapeOf(clip) : NULL;
    }
    return NULL;
}

BOOL TapeMaker::UsesOtherTapes(SourceTape* tape) {
    for (POSITION pos = m_madeList->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = m_madeList->GetClips().GetNext(pos);
        if (clip->GetTrack() == 0 && clip->GetScene() && !TapeOf(clip)->IsSameTape(tape))
            return TRUE;
    }
    return FALSE;
}

BOOL TapeMaker::CheckSourceTape(SourceTape* tape) {
    if (!tape)
        return TRUE;
    TapeAlbum* album = GetTapeAlbum();
    SourceTape* current = album ? album->GetCurrentTape() : NULL;
    // The last captured tape is the one of the captured file the album shows.
    Settings* settings = GetSettings();
    const BOOL lastCaptured = current && settings &&
                              current->GetName().CompareNoCase(settings->GetCapturedVideoFile()) == 0;
    if (current && lastCaptured && tape->IsSameTape(current) && !UsesOtherTapes(tape))
        return TRUE;
    return AskForSourceTape(tape, LoadResString(kInsertTapeCaption));
}

BOOL TapeMaker::AskForSourceTape(SourceTape* tape, const CString& caption) {
    const CString text = FormatId(kInsertTape, tape->GetDisplayName());
    return Ask([&] { return ShowMessageBox(text, caption, MB_OKCANCEL | MB_ICONINFORMATION); }) != IDCANCEL;
}

BOOL TapeMaker::ChangeTape(Clip* clip) {
    SourceTape* tape = TapeOf(clip);
    if (!tape)
        return TRUE;
    if (!m_currentTape || m_currentTape->IsSameTape(tape)) {
        m_currentTape = tape;
        return TRUE;
    }
    const CString name = tape->GetDisplayName();
    if (Ask([&] {
            ChangeTapeDlg dialog(name);
            return static_cast<int>(dialog.DoModal());
        }) == IDCANCEL)
        return FALSE;
    m_currentTape = tape;
    return RecalibrateTape(tape, TRUE, TRUE);
}

void TapeMaker::ShowPosition(Timecode position, BOOL move) {
    ClipList* movieList = m_movieList;
    ClipList* made = m_madeList;
    OnUiThread([position, movieList, made, move] {
        Movie* movie = Movie::GetCurrent();
        Player* player = GetPlayer();
        if (!movieList) {
            if (movie)
                movie->SetPlayerTime(position);
            if (player)
                player->ShowClipFrame(position);
            return;
        }
        Timecode shown = movieList->GetLength() - 1;
        Clip* clip = made ? made->FindClipAt(position, -1, 0, 0) : NULL;
        if (clip) {
            Clip* original = movieList->GetAt(clip->GetSourceIndex());
            if (original)
                shown = original->GetStart() + (position - clip->GetStart());
        }
        LogMessage("TapeMaker::ShowPosition: make: %d orig: %d\n", position.GetValue(), shown.GetValue());
        Conformer::ShowMoviePosition(shown);
        // The seek only shows the movie there; a move puts the player itself there.
        if (move && player)
            player->SetPosition(shown);
        if (player)
            player->ShowClipFrame(shown);
    });
}

// ---- planning and running segments ------------------------------------------------------------

void TapeMaker::SetSegmentStart(Timecode t) {
    m_segmentStart.store(t.GetValue());
    Step("SetSegmentStart " + t.FormatShort());
}

void TapeMaker::SetSegmentEnd(Timecode t) {
    if (t > m_end)
        t = m_end;
    m_segmentEnd.store(t.GetValue());
    Step("SetSegmentEnd " + t.FormatShort());
}

Timecode TapeMaker::NextSegmentStart() {
    // A segment cut back to before its own start (a still whose out-transition starts earlier)
    // would make the walk go round for ever: the walk goes on after the primary clip instead.
    const Timecode end = GetSegmentEnd();
    if (end > GetSegmentStart() || !m_primary)
        return end;
    const Timecode after = m_primary->GetClip()->GetEnd();
    return after > GetSegmentStart() ? after : GetSegmentStart() + 1;
}

Timecode TapeMaker::SegmentEnd(Clip* clip, Timecode position) {
    Timecode end = clip->GetEnd();
    CDWordArray times;
    if (m_madeList->GetOverlayTimes(times, clip))
        for (INT_PTR i = 0; i < times.GetSize(); i++)
            if (Timecode(static_cast<int>(times[i])) > position) {
                end = Timecode(static_cast<int>(times[i]));
                break;
            }
    if (clip->GetAssetType() == Asset::typeGraphic) {
        // A still carries the titles over it in its own picture: its segment ends where one of
        // them begins or ends, the end of one that began before the still among them, so that
        // each segment's picture holds just the titles over its frames.
        for (POSITION pos = m_madeList->GetClips().GetHeadPosition(); pos;) {
            Clip* title = m_madeList->GetClips().GetNext(pos);
            if (title->GetTrack() != 1 || title->GetAssetType() == Asset::typeTransition ||
                title->GetDuration() <= 0)
                continue;
            for (Timecode edge : {title->GetStart(), title->GetEnd()})
                if (edge > position && edge < end)
                    end = edge;
        }
    }
    Timecode handover;
    if (HandedOverTransition(clip, &handover) && handover > position && handover < end)
        end = handover;
    return end;
}

Clip* TapeMaker::HandedOverTransition(Clip* clip, Timecode* handover) {
    // A transition over the end of the clip that the next clip's in-maker makes: into a scene
    // (from the grabbed last frame, or after fading to black), or a fade into a still. A scene
    // dissolving into a still is made by the out-maker from the preloaded still, and a trailing
    // transition only fades to black, so both stay with this clip's segment.
    Clip* transition = clip->GetNext();
    if (!transition || transition->GetAssetType() != Asset::typeTransition ||
        transition->GetStart() >= clip->GetEnd())
        return NULL;
    Clip* next = transition->GetNext();
    if (!next || next->GetTrack() != clip->GetTrack())
        return NULL;
    const BOOL fade = transition->GetTransition()->IsFade();
    if (next->GetAssetType() != Asset::typeScene && !(fade && next->GetAssetType() == Asset::typeGraphic))
        return NULL;
    // A fade hands over at its middle, in black; any other transition at its start.
    *handover = transition->GetStart() + (fade ? static_cast<int>(transition->GetDuration()) / 2 : 0);
    return transition;
}

ClipMaker* TapeMaker::MakePrimaryMaker(Clip* clip) {
    if (clip->GetAssetType() == Asset::typeScene)
        return new SceneMaker(this, clip);
    return new GraphicMaker(this, clip);
}

BOOL TapeMaker::LoadNextSegment() {
    m_hasPrimary.store(0);
    m_primary = m_primaryIn = m_primaryOut = NULL;
    const Timecode at = GetSegmentStart();
    Clip* graphic = m_madeList->FindClipAt(at, 0, Asset::typeGraphic, 0);
    Clip* scene = m_madeList->FindClipAt(at, 0, Asset::typeScene, 0);
    Clip* clip = scene ? scene : graphic;
    if (!clip)
        return FALSE;
    // Past the moment the transition over its end hands over, the clip after it is made.
    Timecode handover;
    for (Clip* transition = HandedOverTransition(clip, &handover); transition && handover <= at;
         transition = HandedOverTransition(clip, &handover))
        clip = transition->GetNext();
    SetSegmentEnd(SegmentEnd(clip, at));
    m_primary = MakePrimaryMaker(clip);
    m_hasPrimary.store(m_primary.Get() ? 1 : 0);

    Clip* before = clip->GetPrev();
    if (before && before->GetAssetType() == Asset::typeTransition && before->GetEnd() > at)
        m_primaryIn = new PrimaryInMaker(this, before);
    Clip* after = clip->GetNext();
    if (after && after->GetAssetType() == Asset::typeTransition && after->GetStart() <= GetSegmentEnd()) {
        // A trailing transition is made only as a fade to black.
        const BOOL last = after->GetNext() == NULL;
        if (!last || after->GetTransition()->IsFade())
            m_primaryOut = new PrimaryOutMaker(this, after);
    }
    LoadOverlayMakers(at, GetSegmentEnd());
    return TRUE;
}

BOOL TapeMaker::LoadOverlayMakers(Timecode from, Timecode to) {
    m_overlay = m_overlayIn = m_overlayOut = NULL;
    Clip* clip = m_madeList->FindClipAt(from, to - 1, 1, 7, 0, FALSE);
    if (!clip)
        return FALSE;
    m_overlay = new OverlayMaker(this, clip);
    Clip* before = clip->GetPrev();
    if (before && before->GetAssetType() == Asset::typeTransition && before->GetEnd() >= clip->GetStart() &&
        before->GetEnd() > GetSegmentStart())
        m_overlayIn = new OverlayInMaker(this, before);
    Clip* after = clip->GetNext();
    if (after && after->GetAssetType() == Asset::typeTransition && after->GetStart() <= clip->GetEnd() &&
        after->GetStart() < GetSegmentEnd())
        m_overlayOut = new OverlayOutMaker(this, after);
    return TRUE;
}

BOOL TapeMaker::RunSegment() {
    typedef int (ClipMaker::*Phase)();
    const Phase phases[] = {&ClipMaker::Load, &ClipMaker::Start, &ClipMaker::Run, &ClipMaker::Stop};
    for (Phase phase : phases) {
        m_runPhase = phase == &ClipMaker::Run;
        BOOL cancelled = FALSE;
        // The passes wait for the tape to reach a moment; a tape that stops moving would keep them
        // waiting for ever, so a make position that stands still too long ends the run.
        int lastMade = m_lastMakePosition.load();
        DWORD movedAt = ::timeGetTime();
        // Between passes the worker sleeps until the make position's next frame is near; right
        // after a move, as many passes as there are makers run at once, so that what one maker
        // did in that frame reaches the others within it.
        FramePoll poll(6);
        m_wakeFor.store(-1);
        int lastLate = -1;  // the frame the log last told a late pass for
        for (;;) {
            int again = 0;
            // The primary maker reads the make position first in the pass: the poll times the
            // next frame from here, not from the pass's end.
            const DWORD looked = ::timeGetTime();
            // The makers of a pass, held: the primary maker may put new overlay makers in place.
            RefPtr<ClipMaker> makers[] = {m_primary, m_primaryIn, m_primaryOut, m_overlay, m_overlayIn, m_overlayOut};
            for (RefPtr<ClipMaker>& maker : makers) {
                if (!maker)
                    continue;
                if (m_cancel.load()) {
                    cancelled = TRUE;
                    break;
                }
                again |= (static_cast<ClipMaker*>(maker)->*phase)();
            }
            if (cancelled || !again)
                break;
            const int wake = m_wakeFor.exchange(-1);
            // A command of the next pass is timed to the frame `wake`: the pass comes as that
            // frame begins (when it is known when; else the poll's looks find it).
            if (wake >= 0 && phase == &ClipMaker::Run && lastMade < wake) {
                int past = 0;
                if (SleepUntilFrame(Timecode(wake), &past))
                    continue;
                if (past > 0 && wake != lastLate) {
                    lastLate = wake;
                    // The pass ran into the command's frame: the log tells by how much.
                    CString text;
                    text.Format("TapeMaker::RunSegment(): the pass before frame %d ended %d ms into it", wake, past);
                    Step(text);
                }
            }
            const DWORD now = ::timeGetTime();
            if (m_lastMakePosition.load() != lastMade) {
                lastMade = m_lastMakePosition.load();
                movedAt = now;
            } else if (phase == &ClipMaker::Run && now - movedAt > GetPollTimeout()) {
                Step("TapeMaker::RunSegment(): the tape stopped moving");
                ShowTroubleId(kNoSourceDeck);
                m_cancel.store(1);
                return FALSE;
            }
            poll.Pace(lastMade, now, looked);
        }
        if (cancelled)
            return FALSE;
    }
    return !m_cancel.load();
}

// ---- the box and the decks --------------------------------------------------------------------

Kestor* TapeMaker::GetKestor() { return m_pBox ? m_pBox : DefaultBox(); }

Timecode TapeMaker::GetSourcePosition(Timecode* position) {
    int pos = 0, state = 0;
    if (HardwareManager* hardware = Hardware())
        hardware->GetSourceStatus(&pos, &state);
    NoteSourceFrame(pos, state);
    if (position)
        *position = pos;
    return Timecode(pos);
}

namespace {
// The moment `frames` frames after one at `from` (timeGetTime), rounded up to the millisecond.
DWORD FramesAfter(DWORD from, int frames, long long framesPer1000s) {
    const long long us = (static_cast<long long>(frames) * 1000000000LL + framesPer1000s - 1) / framesPer1000s;
    return from + static_cast<DWORD>((us + 999) / 1000);
}
}  // namespace

void TapeMaker::NoteSourceFrame(int position, int state) {
    // A playing deck that tells a new frame has just begun it: the moment the frames of the video
    // begin, which the make clock keeps in step with.
    if (state == 2 && m_lastSourceState.load() == 2 && position == m_lastSourcePosition.load() + 1) {
        m_frameSeenAt.store(::timeGetTime());
        m_frameSeen.store(1);
    }
    m_lastSourcePosition.store(position);
    m_lastSourceState.store(state);
}

BOOL TapeMaker::InSeenFrame() const {
    if (!m_frameSeen.load())
        return TRUE;
    // A command takes a frame's time to go out, with a margin: the last two milliseconds of a frame
    // are too late for it.
    const long long period = 1000000 / ClockFramesPer1000s();
    return static_cast<long long>(static_cast<DWORD>(::timeGetTime() - m_frameSeenAt.load())) < period - 2;
}

int TapeMaker::GetSourceState() {
    int pos = 0, state = 0;
    if (HardwareManager* hardware = Hardware())
        hardware->GetSourceStatus(&pos, &state);
    NoteSourceFrame(pos, state);
    return state;
}

// Play and pause: only what the deck is not doing already (its state has the command's number),
// with the box's sync for it.
void TapeMaker::SourceTransport(const char* name, int command, int syncWith, BOOL sync) {
    Step(name);
    if (GetSourceState() == command)
        return;
    if (HardwareManager* hardware = Hardware())
        hardware->SourceCommand(command);
    if (sync)
        SetVideoSync(syncWith);
}

void TapeMaker::SourcePlay(BOOL sync) { SourceTransport("SourcePlay", 2, 0, sync); }

void TapeMaker::SourcePause(BOOL sync) { SourceTransport("SourcePause", 3, 2, sync); }

void TapeMaker::SourceStop() {
    Step("SourceStop");
    if (HardwareManager* hardware = Hardware())
        hardware->SourceCommand(1);
    SetVideoSync(0);
}

void TapeMaker::SetVideoSync(int sync) {
    Step(SyncName(sync));
    GetKestor()->SetVideoSync(static_cast<KR_VIDEO_SYNC>(sync));
}

void TapeMaker::SetVideoMode(int mode) {
    Step(ModeName(mode));
    GetKestor()->SetVideoMode(static_cast<KR_VIDEO_MODE>(mode));
}

void TapeMaker::SetVideoInput(BOOL enable) {
    Step(enable ? "SetVideoInput ENABLE" : "SetVideoInput DISABLE");
    Settings* settings = GetSettings();
    const int format = enable ? (settings ? settings->GetVideoFormat() : 0) : KR_INPUT_OFF;
    GetKestor()->SetVideoFormat(static_cast<KR_VIDEO_FORMAT>(format));
}

void TapeMaker::GrabFrame(Clip* clip) {
    Step("GrabFrame");
    FbufTaken(clip);
    m_fbufClip = clip;
    m_fbufHeld = TRUE;
    m_fbufGraphic = NULL;
    m_abufClip = NULL;
    m_abufHeld = FALSE;
    m_effectClip = NULL;
    m_effectHeld = FALSE;
    GetKestor()->GrabFrame(0, 1);
}

void TapeMaker::LoadAbuf(Dib* alpha, Clip* clip) {
    Step("LoadAbuf");
    m_abufClip = clip;
    m_abufHeld = TRUE;
    if (alpha)
        GetKestor()->WriteAlpha(alpha->GetInfo(), alpha->GetBits(), 1, &LoadProgress);
}

void TapeMaker::ReleaseFbuf(Clip* clip) {
    if (clip && clip != static_cast<Clip*>(m_fbufClip))
        Step("ReleaseFbuf wrong clip!");
    m_graphicPreloaded = FALSE;
    m_fbufHeld = FALSE;
}

void TapeMaker::ReleaseAbuf(Clip* clip) {
    if (clip && clip != static_cast<Clip*>(m_abufClip))
        Step("ReleaseAbuf wrong clip!");
    m_abufHeld = FALSE;
}

void TapeMaker::LoadEffect(KestorEffect* effect, Clip* clip) {
    Step("LoadEffect()");
    m_effectClip = clip;
    m_effectHeld = TRUE;
    m_effectRanIn = FALSE;
    if (m_pEffect)
        m_pEffect->Load();
    (void)effect;
}

void TapeMaker::TriggerEffect() {
    if (!m_pEffect) {
        Step("TapeMaker::TriggerEffect(): Effect is NULL");
        return;
    }
    if (m_effectRanIn) {
        Step("TriggerEffect: Run Out");
        m_pEffect->RunOutEffect();
        m_effectRanIn = FALSE;
    } else {
        Step("TriggerEffect: Run In");
        m_pEffect->RunInEffect();
        m_effectRanIn = TRUE;
    }
}

void TapeMaker::TriggerEffectFor(Timecode due) {
    HardwareManager* hardware = Hardware();
    KestorPlus* box = hardware && m_pBox && m_pBox == hardware->m_pKestor ? static_cast<KestorPlus*>(m_pBox) : NULL;
    // The run waits for the field pulse in the middle of a frame. A scene's positions come from
    // the source deck and turn half a frame before their frame begins: at due - 2 the next pulse
    // is still that position's own, and one more is waited for. A still's come from the make
    // clock, which turns on the pulse: at due - 2 the next pulse is already the frame before due's.
    const int waitBelow = dynamic_cast<GraphicMaker*>(static_cast<ClipMaker*>(m_primary)) ? due.GetValue() - 2
                                                                                       : due.GetValue() - 1;
    if (box && m_pEffect && GetLastPosition().GetValue() < waitBelow)
        box->FrameWait(1);
    TriggerEffect();
}

void TapeMaker::EndPendingEffect() {
    if (m_pEffect && m_effectRanIn) {
        m_pEffect->RunOutEffect();
        m_pEffect->Load();
        m_effectRanIn = FALSE;
    }
}

KestorEffect* TapeMaker::NewEffect() {
    EndPendingEffect();
    delete m_pEffect;
    m_pEffect = new KestorEffect(*GetKestor());
    m_effectNumber++;
    m_effectRanIn = FALSE;
    return m_pEffect;
}

int TapeMaker::LoadFrozenFrame() {
    if (!m_frozenFrame)
        return 0;
    Step("LoadFrozenFrame()");
    FbufTaken(m_frozenClip);
    m_fbufClip = m_frozenClip;
    m_fbufHeld = TRUE;
    m_fbufGraphic = NULL;
    ShowStatus(kLoadingPicture);
    GetKestor()->WriteBitmap(m_frozenFrame->GetInfo(), m_frozenFrame->GetBits(), 1, KR_RGB, &LoadProgress);
    m_frozenFrame = NULL;
    m_frozenClip = NULL;
    return 1;
}

int TapeMaker::SaveFrozenFrame(Clip* clip) {
    Step("SaveFrozenFrame()");
    Kestor* box = GetKestor();
    m_frozenClip = clip;
    m_frozenFrame = new Dib(box->GetWidth(), box->GetHeight(), 24);
    ShowStatus(kSavingFrame);
    return box->ReadBitmap(m_frozenFrame->GetInfo(), m_frozenFrame->GetBits(), 0, KR_RGB, NULL);
}

void TapeMaker::LoadGraphic(Dib* picture, Clip* clip, Clip* graphic) {
    FbufTaken(clip);
    m_fbufClip = clip;
    m_fbufGraphic = graphic;
    m_fbufHeld = TRUE;
    ShowStatus(kLoadingPicture);
    if (picture)
        GetKestor()->WriteBitmap(picture->GetInfo(), picture->GetBits(), 1, KR_RGB, &LoadProgress);
}

// The record deck's commands are timed to a frame: they go out on this thread, through the panel,
// which shows them when the user interface thread comes to it.
void TapeMaker::RecordCommand(int command) {
    if (m_pPanel)
        m_pPanel->RecordDeckCommand(command);
    else if (HardwareManager* hardware = Hardware())
        hardware->RecordCommand(command);
}

void TapeMaker::PrepareRecordCommand(int command) {
    if (m_pPanel) {
        m_pPanel->PrepareRecordCommand(command);
    } else if (HardwareManager* hardware = Hardware()) {
        if (Deck* deck = hardware->GetRecordDeck(FALSE, TRUE))
            deck->PrepareCommand(command);
    }
}

void TapeMaker::StartRecording() {
    if (m_recording.load())
        return;
    RecordCommand(22);
    ShowStatus(kRecording);
    m_recording.store(1);
}

void TapeMaker::PauseRecording() {
    if (!m_recording.load())
        return;
    RecordCommand(3);
    ShowStatus(kPaused);
    m_recording.store(0);
}

Timecode TapeMaker::ReadMakePosition() {
    PrimaryMaker* primary = dynamic_cast<PrimaryMaker*>(static_cast<ClipMaker*>(m_primary));
    return primary ? primary->GetPosition(NULL) : GetCurrentPosition(NULL);
}

Timecode TapeMaker::WaitForMakePosition(Timecode target, BOOL evenCancelled) {
    Timecode now = ReadMakePosition();
    const DWORD limit = ::timeGetTime() + GetPollTimeout();
    FramePoll poll;
    while (now < target && (evenCancelled || !m_cancel.load()) && static_cast<int>(::timeGetTime() - limit) < 0) {
        // In the last frame before the target: a sleep to the target's edge, or the poll's.
        if (now != target - 1 || !SleepUntilFrame(target))
            poll.Pace(now.GetValue(), ::timeGetTime());
        now = ReadMakePosition();
    }
    return now;
}

BOOL TapeMaker::SleepUntilFrame(Timecode frame, int* past) {
    PrimaryMaker* primary = dynamic_cast<PrimaryMaker*>(static_cast<ClipMaker*>(m_primary));
    const DWORD at = primary ? primary->FrameLookAt(frame) : ClockFrameBegins(frame);
    if (!at)
        return FALSE;
    const int left = static_cast<int>(at - ::timeGetTime());
    if (past)
        *past = -left;
    // Due now, or more than a frame ahead (not this frame's next edge): the caller looks instead.
    if (left <= 0 || left > 1000000 / ClockFramesPer1000s())
        return FALSE;
    ::Sleep(static_cast<DWORD>(left));
    return TRUE;
}

void TapeMaker::WakeAt(Timecode frame) {
    const int wanted = frame.GetValue();
    int armed = m_wakeFor.load();
    while ((armed < 0 || wanted < armed) && !m_wakeFor.compare_exchange_weak(armed, wanted)) {
    }
}

void TapeMaker::TargetPauseAndGrab(Timecode now, Timecode pause, Timecode grab) {
    LogMessage("TapeMaker::TargetPauseAndGrab: current_time=%d, pause_time=%d, grab_time=%d\n", now.GetValue(),
               pause.GetValue(), grab.GetValue());
    if (pause < grab) {
        PauseAt(pause);
        GrabAt(grab);
    } else {
        GrabAt(grab);
        PauseAt(pause);
    }
    if (m_pPanel)
        PrepareRecordCommand(23);
}

void TapeMaker::NotePauseLate(int frames) {
    CString text;
    text.Format("TapeMaker: the pause went out %d frames late", frames);
    Step(text);
}

void TapeMaker::PauseAt(Timecode pause) {
    WaitForMakePosition(pause);
    if (m_recording.load()) {
        // Read right before the command: the frame it goes out in is the one read.
        const int late = (ReadMakePosition() - pause).GetValue();
        if (HardwareManager* hardware = Hardware())
            hardware->RecordCommand(3);
        if (late > 0)
            NotePauseLate(late);
        m_recording.store(0);
    }
}

BOOL TapeMaker::GrabAt(Timecode grab) {
    PrimaryOutMaker* out = dynamic_cast<PrimaryOutMaker*>(static_cast<ClipMaker*>(m_primaryOut));
    Clip* grabbed = out ? out->GetClipToGrab() : NULL;
    // The grab takes the frame the box shows while it comes, and a frame of the scene is shown
    // while the source deck tells its position: the grab goes in the frame that shows the grab
    // time, found by the make position. (Timed from the infrared send's deadline instead, it took
    // the frame as many frames early as the send of the pause lasts.) When the run comes to it
    // too late for that frame it grabs nothing, and the transition's own maker grabs the scene's
    // last frame afresh from the deck standing on it.
    const Timecode before = WaitForMakePosition(grab);
    if (before != grab || !InSeenFrame()) {
        Step("TapeMaker::TargetPauseAndGrab(): the grab time went by");
        if (GetFbufClip() == grabbed)
            ReleaseFbuf(grabbed);
        return FALSE;
    }
    GrabFrame(grabbed);
    return TRUE;
}

// ---- the make clock and shared state ----------------------------------------------------------

// The video's frames go by at 30000 / 1001 a second in NTSC (whose timecode counts 30) and at 25
// in PAL: the make clock counts them at that rate, so that a still is as long on the tape as in
// the movie.
long long TapeMaker::ClockFramesPer1000s() {
    const int fps = Timecode::GetFramesPerSecond();
    return fps == 30 ? 29970 : 1000LL * fps;
}

void TapeMaker::StartClock(Timecode position) {
    DWORD now = ::timeGetTime();
    // The connection manager's box is the one with the field pulse.
    HardwareManager* hardware = Hardware();
    KestorPlus* box = hardware && m_pBox && m_pBox == hardware->m_pKestor ? static_cast<KestorPlus*>(m_pBox) : NULL;
    if (box && box->FrameWait(1)) {
        // The box's field pulse rises half a frame into each frame of the video: the clock counts
        // its frames from there, so that a record or pause command timed on it goes out in the
        // middle of a frame, where a millisecond either way changes nothing, however late the
        // run saw the source deck's frames before.
        now = ::timeGetTime();
    } else if (m_frameSeen.load()) {
        // The decks take their frames in step with the source deck's: the clock counts its frames
        // from half a frame after one of them began, so that a record or pause command timed on
        // it goes out in the middle of a frame, where a millisecond either way changes nothing.
        const long long rate = ClockFramesPer1000s();
        const long long since = static_cast<long long>(static_cast<DWORD>(now - m_frameSeenAt.load()));
        // Half frames since then, and the last mark at an odd one (half a frame into a frame).
        long long halves = since * 2 * rate / 1000000;
        if (halves % 2 == 0)
            --halves;
        now = m_frameSeenAt.load() + static_cast<DWORD>(halves * 1000000 / (2 * rate));
    }
    m_clockTime.store(now ? now : 1);
    m_clockPosition = position;
    m_lastMakePosition.store(position.GetValue());
}

DWORD TapeMaker::ClockFrameBegins(Timecode made) {
    const DWORD started = m_clockTime.load();
    if (!started || made < m_clockPosition)
        return 0;
    return FramesAfter(started, (made - m_clockPosition).GetValue(), ClockFramesPer1000s());
}

void TapeMaker::ShiftClock(int frames) {
    const DWORD started = m_clockTime.load();
    if (!started || frames <= 0)
        return;
    const long long us = static_cast<long long>(frames) * 1000000000LL / ClockFramesPer1000s();
    const DWORD moved = started + static_cast<DWORD>((us + 500) / 1000);
    m_clockTime.store(moved ? moved : 1);
}

Timecode TapeMaker::GetCurrentPosition(Timecode* position) {
    Timecode made(0);
    const DWORD started = m_clockTime.load();
    if (started > 0)
        made = m_clockPosition + static_cast<int>(ClockFramesPer1000s() *
                                                  static_cast<DWORD>(::timeGetTime() - started) / 1000000);
    m_lastMakePosition.store(made.GetValue());
    if (position)
        *position = made;
    return made;
}

void TapeMaker::FbufTaken(Clip* by) {
    Clip* held = GetFbufClip();
    if (!held || held == by || held->GetTrack() != 1)
        return;
    // Before the run's passes the make position is still the last segment's: the picture goes in
    // before this segment's frames.
    NoteTitleOff(held, m_runPhase ? GetLastPosition() : GetSegmentStart());
}

Clip* TapeMaker::GivenClip(Clip* clip) const {
    auto found = m_givenClips.find(clip);
    return found == m_givenClips.end() ? clip : found->second;
}

void TapeMaker::NoteTitleOff(Clip* title, Timecode from) {
    const int first = std::max(from.GetValue(), title->GetStart().GetValue());
    if (first >= title->GetEnd().GetValue() || IsTitleOff(title))
        return;
    m_titlesOff.push_back({GivenClip(title), first, static_cast<int>(title->GetEnd().GetValue())});
    CString text;
    text.Format("the box's one frame buffer: title not shown from %d", first);
    Step(text);
}

void TapeMaker::NoteTitleBack(Clip* title, Timecode from) {
    for (TitleOff& off : m_titlesOff)
        if (off.title == GivenClip(title) && off.to == title->GetEnd().GetValue()) {
            off.to = std::max(off.from, std::min(off.to, from.GetValue()));
            CString text;
            text.Format("the box's one frame buffer: title shown again from %d", off.to);
            Step(text);
        }
}

void TapeMaker::NoteCutForTitle(Clip* transition) {
    const Clip* given = GivenClip(transition);
    if (std::find(m_cutsForTitles.begin(), m_cutsForTitles.end(), given) != m_cutsForTitles.end())
        return;
    m_cutsForTitles.push_back(given);
    CString text;
    text.Format("the box held by a title: transition at %d made as a cut", transition->GetStart().GetValue());
    Step(text);
}

BOOL TapeMaker::IsTitleOff(Clip* title) const {
    for (const TitleOff& off : m_titlesOff)
        if (off.title == GivenClip(title) && off.to == title->GetEnd().GetValue())
            return TRUE;
    return FALSE;
}

BOOL TapeMaker::IsOverlayWaiting() {
    OverlayMaker* overlay = dynamic_cast<OverlayMaker*>(static_cast<ClipMaker*>(m_overlay));
    return overlay && !overlay->IsDone();
}

void TapeMaker::HoldPrimaryBuffers() {
    Clip* clip = m_primary ? m_primary->GetClip() : NULL;
    m_fbufClip = clip;
    m_abufClip = clip;
    m_fbufHeld = m_abufHeld = TRUE;
}

void TapeMaker::PreloadGraphic(Clip* clip) {
    RefPtr<GraphicMaker> maker(new GraphicMaker(this, clip));
    maker->Load();
    m_graphicPreloaded = maker->IsPictureLoaded();
}

int TapeMaker::GetRecordDelay() {
    Settings* settings = GetSettings();
    return settings ? settings->GetRecordDelay() : 45;
}

int TapeMaker::GetPauseDelay() {
    Settings* settings = GetSettings();
    return settings ? settings->GetPauseDelay() : 3;
}

int TapeMaker::GetTotalLoadTime() {
    Settings* settings = GetSettings();
    return settings ? settings->GetTotalLoadTime() : 0;
}

double TapeMaker::GetAspectFactor() const {
    return m_tvWidth > 0 ? static_cast<double>(m_tvHeight) * 4 / (static_cast<double>(m_tvWidth) * 3) : 1.0;
}

int WINAPI TapeMaker::IrSendCallback(int, int) {
    TapeConformer* panel = GetTapeConformer();
    TapeMaker* maker = panel ? panel->GetTapeMaker() : NULL;
    if (!maker)
        return 0;
    PrimaryOutMaker* out = dynamic_cast<PrimaryOutMaker*>(maker->GetPrimaryOut());
    maker->GrabFrame(out ? out->GetClipToGrab() : NULL);
    LogMessage("TapeMaker::IrSendCallback(): Wow! We actually made it here!\n");
    return 0;
}

// ---- source positioning -----------------------------------------------------------------------

int TapeMaker::SeekCallback(int, int) {
    TapeMaker* maker = g_seekMaker.load();
    if (!maker)
        return 0;
    ::Sleep(0);
    return maker->m_cancel.load();
}

BOOL TapeMaker::WaitForRewind(BOOL irSource) {
    const DWORD limit = ::timeGetTime() + GetPollTimeout();
    const int tapeStart = -40 * Timecode::GetFramesPerSecond();
    // The deck is asked again when its position may have moved on, a frame after it last did.
    FramePoll poll;
    for (;;) {
        if (irSource) {
            if (GetSourcePosition(NULL) <= tapeStart)
                return TRUE;
        } else if (GetSourceState() == 1) {
            return TRUE;
        }
        if (m_cancel.load())
            return FALSE;
        const DWORD now = ::timeGetTime();
        if (static_cast<int>(now - limit) > 0) {
            // A deck that never gets there ends the run instead of holding it for ever.
            Step("TapeMaker::RecalibrateTape(): the source deck did not finish rewinding");
            ShowTroubleId(kDeckNotAnswering);
            return FALSE;
        }
        poll.Pace(m_lastSourcePosition.load(), now);
    }
}

BOOL TapeMaker::RecalibrateTape(SourceTape* tape, BOOL playCheck, BOOL askForRewind) {
    HardwareManager* hardware = Hardware();
    Settings* settings = GetSettings();
    if (!hardware)
        return FALSE;
    const BOOL irSource = settings && settings->GetSourceDeckType() == Deck::typeIrSource;
    if (!irSource && playCheck) {
        hardware->SourceCommand(2);
        ::Sleep(1000);
        if (!m_irCallbackInstalled) {
            IRRecordDeck* recorder = dynamic_cast<IRRecordDeck*>(hardware->GetRecordDeck(FALSE, TRUE));
            TapeConformer* panel = GetTapeConformer();
            if (recorder && panel && panel->GetTapeMaker()) {
                TapeMaker* maker = panel->GetTapeMaker();
                maker->GrabFrame(NULL);
                ::Sleep(50);
                recorder->SetSendCallback(&TapeMaker::IrSendCallback);
                maker->ReleaseFbuf(NULL);
            }
            m_irCallbackInstalled = TRUE;
        }
        ::Sleep(1000);
        if (GetSourceState() != 2) {
            ShowTroubleId(kNoSourceDeck);
            return FALSE;
        }
        Deck* deck = hardware->GetSourceDeck(FALSE, TRUE);
        if (deck && deck->IsUsingTimecode()) {
            Step("TapeMaker::RecalibrateTape(): Lanc Deck is using timecode");
            if (tape && !HasTimecode(tape)) {
                const CString text = FormatId(kTapeWithoutTimecode, tape->GetDisplayName());
                if (Ask([&] { return ShowMessageBox(text, CString(), MB_OKCANCEL | MB_ICONEXCLAMATION); }) ==
                    IDCANCEL) {
                    hardware->SourceCommand(1);
                    return FALSE;
                }
            }
            if (settings)
                settings->SetSourceDeckTimeCode(TRUE);
            SetUseTapeSync(FALSE);
            hardware->SourceCommand(1);
            return TRUE;
        }
        if (tape && HasTimecode(tape)) {
            const CString text = FormatId(kTapeWithTimecode, tape->GetDisplayName());
            if (Ask([&] { return ShowMessageBox(text, CString(), MB_OKCANCEL | MB_ICONEXCLAMATION); }) == IDCANCEL)
                return FALSE;
        }
        if (settings) {
            settings->SetSourceDeckTimeCode(FALSE);
            SetUseTapeSync(settings->GetUseQuorvin());
        }
    }

    hardware->SourceCommand(1);
    ::Sleep(500);
    hardware->SourceCommand(4);
    if (irSource) {
        if (askForRewind) {
            if (Ask([] {
                    RewindIrDlg dialog(RewindIrDlg::kResyncId, CString());
                    return static_cast<int>(dialog.DoModal());
                }) == IDCANCEL)
                return FALSE;
            hardware->SourceCommand(1);
            ::Sleep(300);
        } else {
            ShowStatus(kRewinding);
            if (!WaitForRewind(TRUE))
                return FALSE;
            ::Sleep(5000);
            hardware->SourceCommand(1);
            ::Sleep(300);
        }
    } else {
        ShowStatus(kRewinding);
        ::Sleep(300);
        if (!WaitForRewind(FALSE))
            return FALSE;
        ::Sleep(5000);
    }
    hardware->SourceCommand(24);
    if (tape && GetUseTapeSync())
        if (TapeSync* sync = tape->GetTapeSync())
            sync->ClearTapeOffset();
    return TRUE;
}

BOOL TapeMaker::SourcePlayAndSync(SourceTape* tape, Timecode position) {
    m_lastSourcePosition.store(position.GetValue());
    g_seekMaker.store(this);
    ShowStatusText(FormatId(GetUseTapeSync() ? kCueing : kWinding, position.FormatShort()));
    HardwareManager* hardware = Hardware();
    Deck* deck = hardware ? hardware->GetSourceDeck(FALSE, TRUE) : NULL;
    if (HasTimecode(tape) || GetSourceState() == 3) {
        SourcePlay(TRUE);
        ::Sleep(1000);
    }
    SetVideoSync(2);
    Settings* settings = GetSettings();
    const int flags = (!settings || settings->GetUseHighSpeedSeek()) ? 1 : 5;
    BOOL result = FALSE;
    if (position > 0 && GetUseTapeSync() && tape && !HasTimecode(tape)) {
        result = SyncToPosition(tape, position, flags);
        // The synchronisation used the box.
        m_fbufHeld = m_abufHeld = m_effectHeld = FALSE;
    } else if (deck) {
        result = deck->SeekTo(position.GetValue(), flags, &TapeMaker::SeekCallback);
    }
    SetVideoSync(0);
    return result;
}

BOOL TapeMaker::SyncToPosition(SourceTape* tape, Timecode position, int flags) {
    TapeSync* sync = tape ? tape->GetTapeSync() : NULL;
    if (!sync) {
        LogMessage("TapeMaker::SyncToPosition: no TapeSync\n");
        return FALSE;
    }
    Step("SyncToPosition(" + position.FormatShort() + ")");
    g_seekMaker.store(this);
    HardwareManager* hardware = Hardware();
    Settings* settings = GetSettings();
    const char* rewindStep = "SyncToPosition: Doing rewind to start followed by regular seek";
    int correction = 0;
    if (position < Timecode(kShortSeekSeconds * Timecode::GetFramesPerSecond())) {
        Step(rewindStep);
        SourceStop();
        if (!RecalibrateTape(tape, FALSE, FALSE))
            return FALSE;
        ShowStatusText(FormatId(kWinding, position.FormatShort()));
    } else {
        // The sampling uses the box; the run gives it up meanwhile.
        m_pBox = NULL;
        TapeSync::SetSyncWindow(settings && settings->GetSourceDeckType() == Deck::typeIrSource ? 16 : 10);
        CString text;
        if (sync->SyncTo(position, this, (flags & 4) != 0, &TapeMaker::SeekCallback, FALSE)) {
            correction = sync->GetTapeOffset().GetValue();
            text.Format("SyncToPosition: tape_sync->SyncTo(%s) returned %d", (LPCTSTR)position.FormatShort(),
                        correction);
            Step(text);
        } else {
            text.Format("  !! SyncToPosition: tape_sync->SyncTo(%s) failed", (LPCTSTR)position.FormatShort());
            Step(text);
            if (position < Timecode(kLongSyncSeconds * Timecode::GetFramesPerSecond())) {
                Step(rewindStep);
                if (!RecalibrateTape(tape, FALSE, FALSE)) {
                    m_pBox = hardware ? hardware->GetKestor(TRUE) : NULL;
                    return FALSE;
                }
            }
        }
        m_pBox = hardware ? hardware->GetKestor(TRUE) : NULL;
    }
    if (m_cancel.load())
        return FALSE;
    const Timecode target = position + correction;
    CString text;
    text.Format("SyncToPosition: seeking to corrected position = %s (%d frames)", (LPCTSTR)target.FormatShort(),
                target.GetValue());
    Step(text);
    Deck* deck = hardware ? hardware->GetSourceDeck(FALSE, TRUE) : NULL;
    const BOOL result = deck ? deck->SeekTo(target.GetValue(), flags, &TapeMaker::SeekCallback) : FALSE;
    Step("   Seek complete");
    return result;
}
