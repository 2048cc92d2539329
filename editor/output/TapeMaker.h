// The make-tape engine. A run records the movie onto the record deck: it copies the movie's clip
// list, checks the decks and the box, cues the source deck to the right tape, arms or sends the
// record deck's record pause and walks the movie segment by segment on a worker thread. Every
// segment gets its clip makers (the primary clip, the transitions around it, an overlay from the
// title track and its transitions), driven through four phases; the makers act only through the
// named steps of this class: the source transport, the box's modes, buffers and effect, frozen
// frames, the record deck's record and pause, the make clock and the source positioning.
//
// The box has one frame buffer, one alpha buffer and one loaded effect; the tape maker records
// which clip holds each so that the makers of a segment share them without overwriting each other.
//
// The worker shows its message boxes and the change-tape dialog, and updates the panel and the
// player, through the thread that started the run, waiting for each answer in order; the record
// deck's commands, timed to a frame, it sends itself.
#pragma once
#include <afx.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "model/ClipList.h"
#include "model/Dib.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"
#include "output/UiRelay.h"

class Clip;
class ClipMaker;
class Kestor;
class KestorEffect;
class PlayerWnd;
class SourceTape;
class TapeConformer;
struct tagBITMAPINFO;

class TapeMaker {
public:
    // The panel that shows the run (null without one) and the box.
    TapeMaker(TapeConformer* panel, Kestor* box);
    // Ends a run still going (its dialogs are still answered here), then lets everything go.
    virtual ~TapeMaker();
    TapeMaker(const TapeMaker&) = delete;
    TapeMaker& operator=(const TapeMaker&) = delete;

    // ---- the run ----
    // Prepares and starts a run over made (the movie's positions shown through movie, which may be
    // null); an end of 0 or past the list means its length. FALSE when it stops before the worker.
    BOOL DoMakeTape(ClipList* movie, ClipList* made, Timecode start, Timecode end, int resume);
    // Stops the run at the next check, leaving the record deck paused, ready to resume.
    void Pause();
    void Cancel() { m_cancel.store(1); }
    BOOL IsCancelled() const { return m_cancel.load(); }
    BOOL IsCompleted() const { return m_completed.load(); }
    BOOL IsBusy() const { return m_busy.load(); }
    BOOL IsRecording() const { return m_recording.load(); }
    BOOL GetResume() const { return m_resume.load(); }
    // Where a paused run goes on, in the made list: where the record deck stopped writing.
    Timecode GetResumePosition() const { return Timecode(m_resumePosition.load()); }
    Timecode GetSegmentStart() const { return Timecode(m_segmentStart.load()); }
    Timecode GetSegmentEnd() const { return Timecode(m_segmentEnd.load()); }
    Timecode GetStart() const { return m_start; }
    Timecode GetEnd() const { return m_end; }
    // Waits for the worker of the last run (answering its dialogs meanwhile).
    void WaitForWorker();
    // An event set while no run is busy, for a wait that handles its thread's messages itself.
    HANDLE GetIdleEvent() const { return m_hIdle; }
    void ReleasePlayer();
    void Reset();
    void ShowStatus(UINT id);
    void ShowStatusText(const CString& text);
    TapeConformer* GetPanel() const { return m_pPanel; }
    PlayerWnd* GetPlayerWnd() const { return m_pPlayerWnd; }
    ClipList* GetMadeList() const { return m_madeList; }

    // ---- the step hook: every step's name and the makers' traces ----
    virtual void Step(const CString& name);

    // ---- named steps on the source deck and the box ----
    void SourcePlay(BOOL sync);
    void SourcePause(BOOL sync);
    void SourceStop();
    void SetVideoSync(int sync);
    void SetVideoMode(int mode);
    void SetVideoInput(BOOL enable);
    void GrabFrame(Clip* clip);
    void LoadAbuf(Dib* alpha, Clip* clip);
    void ReleaseFbuf(Clip* clip);
    void ReleaseAbuf(Clip* clip);
    void LoadEffect(KestorEffect* effect, Clip* clip);
    void TriggerEffect();
    // Runs the effect's next part so that the box shows it from the frame `due`: in a pass two
    // frames ahead it first waits for that frame's field pulse, so that the part's own wait
    // catches the pulse of the frame just before `due`.
    void TriggerEffectFor(Timecode due);
    int LoadFrozenFrame();
    int SaveFrozenFrame(Clip* clip);
    void LoadGraphic(Dib* picture, Clip* clip, Clip* graphic);
    KestorEffect* NewEffect();
    // An effect whose out part is still pending is run out, so that the box ends where the
    // effect leaves it (and loading it again cannot undo what is written into the box after).
    void EndPendingEffect();
    KestorEffect* GetEffect() const { return m_pEffect; }
    // How many effects the run has made: a maker tells its own from a later one by it.
    int GetEffectNumber() const { return m_effectNumber; }
    void StartRecording();
    void PauseRecording();
    // A pause that went out frames after its own: the deck wrote as many frames more, and the
    // run's log tells it.
    void NotePauseLate(int frames);
    void TargetPauseAndGrab(Timecode now, Timecode pause, Timecode grab);
    // Its two halves: the record pause at its frame, and the grab of the scene's last frame in
    // the frame that shows it (FALSE when that frame went by).
    void PauseAt(Timecode pause);
    BOOL GrabAt(Timecode grab);
    // Arms a record deck command for a later timed send.
    void PrepareRecordCommand(int command);
    // Waits until the primary maker's make position (or the make clock) reaches the target; the
    // position then (earlier only when the run was cancelled, unless `evenCancelled`, or the tape
    // stopped).
    Timecode WaitForMakePosition(Timecode target, BOOL evenCancelled = FALSE);
    // The primary maker's make position (or the make clock's) read now.
    Timecode ReadMakePosition();
    // Sleeps until a look at the make position shows frame `frame` (its moment from the primary
    // maker's frame edges): FALSE, without sleeping, when that moment is not known, has come, or
    // lies more than a frame ahead. A command timed to that frame goes out right after it, from
    // a thread that slept: the scheduler runs a thread that wakes from a sleep at once, where a
    // busy machine can keep one that looks time after time waiting past the frame.
    // `past`, when given: the milliseconds by which that moment has gone by (negative: ahead).
    BOOL SleepUntilFrame(Timecode frame, int* past = nullptr);
    // Asked in a pass: when the pass is over, the worker sleeps until `frame` begins and runs the
    // next pass then, whatever the poll would wait.
    void WakeAt(Timecode frame);

    Kestor* GetKestor();
    Timecode GetSourcePosition(Timecode* position);
    int GetSourceState();
    // The state of the source deck's latest reading, without a new one.
    int GetLastSourceState() const { return m_lastSourceState.load(); }
    // Keeps what a reading of the source deck's status told: its position, its state, and when a
    // playing deck began its latest frame.
    void NoteSourceFrame(int position, int state);
    // Whether the frame the source deck was last seen to begin is still going on (TRUE when none
    // was seen), with time for a command to go out in it.
    BOOL InSeenFrame() const;
    Clip* GetFbufClip() const { return m_fbufHeld ? static_cast<Clip*>(m_fbufClip) : NULL; }
    Clip* GetAbufClip() const { return m_abufHeld ? static_cast<Clip*>(m_abufClip) : NULL; }
    Clip* GetEffectClip() const { return m_effectHeld ? static_cast<Clip*>(m_effectClip) : NULL; }
    BOOL IsEffectHeld() const { return m_effectHeld; }
    BOOL IsFbufHeld() const { return m_fbufHeld; }
    BOOL IsAbufHeld() const { return m_abufHeld; }
    void ClearEffectClip() { m_effectHeld = FALSE; }
    void MarkEffectHeld() { m_effectHeld = TRUE; }
    BOOL HasEffectRunIn() const { return m_effectRanIn; }
    Clip* GetFrozenClip() const { return m_frozenClip; }
    BOOL HasFrozenFrame() const { return static_cast<Dib*>(m_frozenFrame) != nullptr; }

    // The make clock: started at a make position, it counts frames of real time from there.
    void StartClock(Timecode position);
    Timecode GetCurrentPosition(Timecode* position);
    // When the make clock's frame `made` begins (timeGetTime); 0 while the clock is not running.
    DWORD ClockFrameBegins(Timecode made);
    // The make clock counts on as if started `frames` frames later: what it stood at it shows as
    // many frames longer, however late the caller comes to it.
    void ShiftClock(int frames);
    void SetLastPosition(Timecode position) { m_lastMakePosition.store(position.GetValue()); }
    Timecode GetLastPosition() const { return Timecode(m_lastMakePosition.load()); }

    BOOL IsOverlayWaiting();
    // The box has one frame buffer: where a transition's picture (a scene's last frame, a still)
    // takes it while a title is due, the title is not on the tape until it is loaded again. The
    // run keeps where that happened, in make positions from `from` up to `to` (not included).
    // Both records name the clips of the list given to the run, not those of its own copy.
    struct TitleOff {
        const Clip* title;
        int from, to;
    };
    void NoteTitleOff(Clip* title, Timecode from);
    void NoteTitleBack(Clip* title, Timecode from);
    BOOL IsTitleOff(Clip* title) const;
    std::vector<TitleOff> GetTitlesOff() const { return m_titlesOff; }
    // A title that runs past the start of a transition between scenes still holds the box's
    // effect and frame buffer: the transition's maker loads nothing and the tape cuts there.
    // The run keeps which transitions it made as cuts.
    void NoteCutForTitle(Clip* transition);
    std::vector<const Clip*> GetCutsForTitles() const { return m_cutsForTitles; }
    void HoldPrimaryBuffers();
    void PreloadGraphic(Clip* clip);
    void ClearPreloadedGraphic() { m_graphicPreloaded = FALSE; }
    BOOL IsGraphicPreloaded() const { return m_graphicPreloaded; }

    int GetRecordDelay();
    int GetPauseDelay();
    int GetTotalLoadTime();
    double GetAspectFactor() const;
    int GetTvWidth() const { return m_tvWidth; }
    int GetTvHeight() const { return m_tvHeight; }
    Timecode GetPreroll() const { return m_preroll; }

    // The infrared record deck's send callback: grabs the clip the panel's run wants to hold.
    static int WINAPI IrSendCallback(int, int);

    // ---- source positioning ----
    BOOL RecalibrateTape(SourceTape* tape, BOOL playCheck, BOOL askForRewind);
    BOOL SourcePlayAndSync(SourceTape* tape, Timecode position);
    BOOL SyncToPosition(SourceTape* tape, Timecode position, int flags);
    static int SeekCallback(int number, int state);

    // ---- the segment's makers ----
    ClipMaker* GetPrimary() const { return m_primary; }
    // Whether the segment has its primary maker yet, for the panel's progress on its own thread.
    BOOL HasPrimary() const { return m_hasPrimary.load(); }
    ClipMaker* GetPrimaryIn() const { return m_primaryIn; }
    ClipMaker* GetPrimaryOut() const { return m_primaryOut; }
    ClipMaker* GetOverlay() const { return m_overlay; }
    ClipMaker* GetOverlayIn() const { return m_overlayIn; }
    ClipMaker* GetOverlayOut() const { return m_overlayOut; }
    ClipMaker* MakePrimaryMaker(Clip* clip);
    BOOL LoadOverlayMakers(Timecode from, Timecode to);
    void SetSegmentStart(Timecode t);
    void SetSegmentEnd(Timecode t);
    BOOL LoadNextSegment();
    Timecode SegmentEnd(Clip* clip, Timecode position);
    // The transition over the clip's end that the next segment makes, and the moment it takes
    // over (the transition's start, or a fade's middle); NULL when this segment makes it.
    Clip* HandedOverTransition(Clip* clip, Timecode* handover);
    // Where the walk goes on after the segment just made: its end, always past its start.
    Timecode NextSegmentStart();
    BOOL RunSegment();

    // Shows a message box or a dialog through the thread that started the run; the answer.
    int Ask(const std::function<int()>& question);
    // Runs work on that thread and waits for it.
    void OnUiThread(const std::function<void()>& work);

    // Deck and tape timing: milliseconds to frames, rounded to the nearest frame.
    static int MsToFrames(long long ms);
    // The video's frames in 1000 seconds, as the make clock counts them (NTSC's 30000 / 1001 a second).
    static long long ClockFramesPer1000s();

    // The process-wide switches of positioning: use tape synchronisation (reset at every run from
    // the preferences, cleared for a deck with timecode) and the limit under which a seek rewinds.
    static BOOL GetUseTapeSync();
    static void SetUseTapeSync(BOOL use);
    enum { kShortSeekSeconds = 30, kLongSyncSeconds = 300 };
    // How long a rewind or a state poll may wait before the run ends with a message.
    static DWORD GetPollTimeout();
    static void SetPollTimeout(DWORD ms);

protected:
    void MakeTapeThread();
    void FinishMakeTape();
    // Whether a scene or a still of the pictures' track still runs past the position.
    BOOL PicturesAfter(Timecode position);
    SourceTape* FirstSourceTape();
    BOOL UsesOtherTapes(SourceTape* tape);
    BOOL CheckSourceTape(SourceTape* tape);
    BOOL AskForSourceTape(SourceTape* tape, const CString& caption);
    BOOL ChangeTape(Clip* clip);
    // Shows the movie at a position of the made list; `move` also moves the editor's player there.
    void ShowPosition(Timecode position, BOOL move = FALSE);
    void RecordCommand(int command);
    // The poll for the end of a rewind; FALSE on cancel or when the deck never gets there.
    BOOL WaitForRewind(BOOL irSource);
    void CheckCdClip();
    void ShowTroubleId(UINT id);
    void SourceTransport(const char* name, int command, int syncWith, BOOL sync);

    Kestor* m_pBox;
    TapeConformer* m_pPanel;
    KestorEffect* m_pEffect = NULL;
    int m_effectNumber = 0;
    std::vector<TitleOff> m_titlesOff;
    std::vector<const Clip*> m_cutsForTitles;
    // While a run goes: the clip of the list given to it that each clip of its own copy stands
    // for. The two records above name the given list's clips.
    std::map<const Clip*, Clip*> m_givenClips;
    Clip* GivenClip(Clip* clip) const;
    BOOL m_runPhase = FALSE;
    // A title that the frame buffer is taken from as a new picture goes into it.
    void FbufTaken(Clip* by);
    Timecode m_start, m_end;
    RefPtr<ClipList> m_madeList;
    RefPtr<ClipList> m_movieList;
    RefPtr<ClipList> m_playerList;
    PlayerWnd* m_pPlayerWnd = NULL;
    RefPtr<SourceTape> m_currentTape;
    int m_tvWidth = 720, m_tvHeight = 480;
    Timecode m_preroll;
    std::atomic<int> m_cancel{0};
    std::atomic<int> m_busy{0};
    HANDLE m_hIdle = NULL;  // set while no run is busy
    std::atomic<int> m_segmentStart{0}, m_segmentEnd{0};
    std::atomic<DWORD> m_clockTime{0};
    Timecode m_clockPosition;
    std::atomic<int> m_lastSourcePosition{0};
    std::atomic<int> m_lastSourceState{0};
    // When the source deck was last seen to begin a frame while it played (timeGetTime).
    std::atomic<DWORD> m_frameSeenAt{0};
    std::atomic<int> m_frameSeen{0};
    std::atomic<int> m_wakeFor{-1};
    std::atomic<int> m_lastMakePosition{0};
    std::atomic<int> m_resumePosition{0};
    RefPtr<ClipMaker> m_primary, m_primaryIn, m_primaryOut, m_overlay, m_overlayIn, m_overlayOut;
    std::atomic<int> m_hasPrimary{0};  // m_primary is set
    RefPtr<Clip> m_fbufClip, m_abufClip, m_effectClip, m_fbufGraphic;
    BOOL m_fbufHeld = FALSE, m_abufHeld = FALSE, m_effectHeld = FALSE, m_effectRanIn = FALSE;
    std::atomic<int> m_completed{0};
    BOOL m_graphicPreloaded = FALSE;
    std::atomic<int> m_recording{0};
    std::thread m_worker;
    RefPtr<Dib> m_frozenFrame;
    RefPtr<Clip> m_frozenClip;
    BOOL m_irCallbackInstalled = FALSE;
    std::atomic<int> m_resume{0};
    UiRelay m_relay;
};
