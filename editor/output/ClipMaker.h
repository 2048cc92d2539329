// The clip makers of a tape run. A segment is one primary clip of the video track (a scene played
// from the source deck, or a still held in the box) with the transitions before and after it and
// an overlay from the title track with its transitions; each of these gets a maker. The tape maker
// calls all makers of the segment in four phases, Load, Start, Run and Stop, and repeats a phase
// while any maker returns non-zero (it wants to be called again). The makers decide when, relative
// to the moving tape, the record deck records and pauses, the sound starts, the box's buffers and
// effect are loaded and the effects are triggered; they act only through the tape maker.
#pragma once
#include "model/RefObject.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

class Clip;
class TapeMaker;
class Transition;

class ClipMaker : public RefObject {
    DECLARE_DYNCREATE(ClipMaker)
public:
    ClipMaker() = default;
    ClipMaker(TapeMaker* maker, Clip* clip) : m_pMaker(maker), m_pClip(clip) {}
    ClipMaker* Clone() const override { return new ClipMaker(*this); }

    virtual int Load() { return 0; }
    virtual int Start() { return 0; }
    virtual int Run() { return 0; }
    virtual int Stop() { return 0; }

    Clip* GetClip() const { return m_pClip; }
    TapeMaker* GetTapeMaker() const { return m_pMaker; }

protected:
    // The segment's bounds and the current make position of the tape maker.
    Timecode SegStart() const;
    Timecode SegEnd() const;
    Timecode Now() const;
    Transition* GetTransition() const;
    BOOL IsFade() const;
    Timecode ClipStart() const;
    Timecode ClipEnd() const;
    // Steps with a formatted trace.
    void Trace(const char* format, ...) const;

    TapeMaker* m_pMaker = NULL;
    Clip* m_pClip = NULL;
};

class PrimaryMaker : public ClipMaker {
    DECLARE_DYNCREATE(PrimaryMaker)
public:
    PrimaryMaker() = default;
    PrimaryMaker(TapeMaker* maker, Clip* clip) : ClipMaker(maker, clip) {}
    PrimaryMaker* Clone() const override { return new PrimaryMaker(*this); }

    int Load() override;
    int Run() override;
    int Stop() override;
    virtual void LoadFinalFrame() {}
    virtual Timecode GetPosition(Timecode* position);
    // When a look at the make position first shows frame `made` (timeGetTime), from the frame
    // edges of what the make position follows; 0 when they are not known (a scene's source deck:
    // its frames are found by looking, with the poll's lead for a reading's way back).
    virtual DWORD FrameLookAt(Timecode) { return 0; }
    virtual void SetFinalGraphic(Clip*) {}

    // How late the player's sound starts after a seek to position, in frames (kept process-wide).
    Timecode CalculateAudioDelay(Timecode position);
    BOOL SetupGrabDuringIrSend(Timecode now);
    static int GetAudioDelay();

    BOOL IsRecordingStarted() const { return m_recordingStarted; }
    BOOL IsPaused() const { return m_paused; }
    BOOL IsLiveAgain() const { return m_liveAgain; }
    BOOL IsFinalFrameGrabbed() const { return m_finalFrameGrabbed; }
    Timecode GetAudioStart() const { return m_audioStart; }

protected:
    // The record deck writes the record delay after its command: a command that went out late
    // would start the tape that many frames into the segment. The run stands still for as long
    // instead (what the make position follows, and the sound), so that it starts on its frame.
    void HoldRun(int frames);
    // Stops what the make position follows, or lets it go on from where it stood, `frames`
    // frames behind.
    virtual void HoldPosition(BOOL, int /*frames*/) {}
    // The frames more than `sent`'s own (the make position read right before the record command)
    // the record deck counts the command late by, when it was handed over between `from` and `to`
    // (timeGetTime): a command held back on its way goes out later by the frames the position
    // moved meanwhile, at most the frames its time rounds to.
    virtual int FramesHeldOnTheWay(Timecode sent, DWORD from, DWORD to);
    // After the grab of the clip's last frame for the out-transition (or its miss).
    void FinalFrameTaken();

    BOOL m_recordingStarted = FALSE, m_paused = FALSE, m_liveAgain = FALSE, m_finalFrameGrabbed = FALSE,
         m_playerStarted = FALSE, m_grabPending = FALSE;
    Timecode m_audioStart;
};

class SceneMaker : public PrimaryMaker {
    DECLARE_DYNCREATE(SceneMaker)
public:
    SceneMaker() = default;
    SceneMaker(TapeMaker* maker, Clip* clip) : PrimaryMaker(maker, clip) {}
    SceneMaker* Clone() const override { return new SceneMaker(*this); }

    int Load() override;
    int Start() override;
    int Run() override;
    int Stop() override;
    void LoadFinalFrame() override;
    Timecode GetPosition(Timecode* position) override;
    // The still that follows the scene, directly or after a transition; null when none.
    Clip* GetNextStill() const;
    BOOL LoadsStillDuringRun() const { return m_loadStillInRun; }
    BOOL LoadsStillAtStart() const { return m_loadStillAtStart; }

protected:
    // The source deck pauses, and plays again.
    void HoldPosition(BOOL hold, int frames) override;

private:
    void LoadNextGraphic();
    // When the in-transition and the overlay let the box's buffers go.
    Timecode BuffersFreeAt() const;
    // Whether the source deck has stopped by itself, at its tape's end.
    BOOL SourceTapeEnded() const;
    // The rest of the segment is not on the source tape: the recording pauses where the tape
    // ended (it does not begin when it has not yet) and the segment is done.
    int EndWithTheSourceTape(Timecode now);

    BOOL m_loadStillInRun = FALSE, m_loadStillAtStart = FALSE;
};

class GraphicMaker : public PrimaryMaker {
    DECLARE_DYNCREATE(GraphicMaker)
public:
    GraphicMaker() = default;
    GraphicMaker(TapeMaker* maker, Clip* clip) : PrimaryMaker(maker, clip) {}
    GraphicMaker* Clone() const override { return new GraphicMaker(*this); }

    int Load() override;
    int Start() override;
    int Run() override;
    int Stop() override;
    void LoadFinalFrame() override;
    Timecode GetPosition(Timecode* position) override;
    DWORD FrameLookAt(Timecode made) override;
    void SetFinalGraphic(Clip* clip) override;
    BOOL IsPictureLoaded() const { return m_pictureLoaded; }

protected:
    // The make clock counts on as many frames later.
    void HoldPosition(BOOL hold, int frames) override;
    int FramesHeldOnTheWay(Timecode sent, DWORD from, DWORD to) override;

private:
    BOOL m_pictureLoaded = FALSE;
    RefPtr<Clip> m_finalGraphic;
};

class TransitionMaker : public ClipMaker {
    DECLARE_DYNCREATE(TransitionMaker)
public:
    TransitionMaker() = default;
    TransitionMaker(TapeMaker* maker, Clip* clip) : ClipMaker(maker, clip) {}
    TransitionMaker* Clone() const override { return new TransitionMaker(*this); }

    int Run() override;
    BOOL IsTriggered() const { return m_triggered; }
    BOOL IsLoaded() const { return m_loaded; }
    void SetLoaded(BOOL loaded) { m_loaded = loaded; }

protected:
    BOOL m_triggered = FALSE, m_loaded = FALSE;
};

class PrimaryInMaker : public TransitionMaker {
    DECLARE_DYNCREATE(PrimaryInMaker)
public:
    PrimaryInMaker() = default;
    PrimaryInMaker(TapeMaker* maker, Clip* clip) : TransitionMaker(maker, clip) {}
    PrimaryInMaker* Clone() const override { return new PrimaryInMaker(*this); }

    int Load() override;
    int Start() override;
    int Run() override;
    void DoStart();
    BOOL IsStarted() const { return m_started; }
    BOOL IsFadePair() const { return m_fadePair; }
    Clip* GetFromClip() const { return m_pFromClip; }

private:
    Clip* m_pFromClip = NULL;
    BOOL m_alphaLoaded = FALSE, m_started = FALSE, m_fadePair = FALSE, m_stillFadeLoaded = FALSE, m_released = FALSE;
    // A title holds the box: the transition is a cut, and the title's effect is left to it.
    BOOL m_cut = FALSE;
};

class PrimaryOutMaker : public TransitionMaker {
    DECLARE_DYNCREATE(PrimaryOutMaker)
public:
    PrimaryOutMaker() = default;
    PrimaryOutMaker(TapeMaker* maker, Clip* clip) : TransitionMaker(maker, clip) {}
    PrimaryOutMaker* Clone() const override { return new PrimaryOutMaker(*this); }

    int Load() override;
    int Run() override;
    Clip* GetClipToGrab() const { return m_pClipToGrab; }

private:
    Clip* m_pClipToGrab = NULL;
    BOOL m_alphaLoaded = FALSE, m_loadTried = FALSE;
    int m_effect = 0;  // the run's number of the fade this maker loaded, 0 for none
};

class OverlayMaker : public ClipMaker {
    DECLARE_DYNCREATE(OverlayMaker)
public:
    OverlayMaker() = default;
    OverlayMaker(TapeMaker* maker, Clip* clip) : ClipMaker(maker, clip) {}
    OverlayMaker* Clone() const override { return new OverlayMaker(*this); }

    int Load() override;
    int Run() override;
    void LoadDefaultEffect();
    BOOL IsDone() const { return m_done; }
    BOOL IsTriggered() const { return m_triggered; }

private:
    BOOL OverStill() const;

    BOOL m_done = FALSE, m_triggered = FALSE, m_effectLoadedLate = FALSE, m_outRun = FALSE;
};

class OverlayInMaker : public TransitionMaker {
    DECLARE_DYNCREATE(OverlayInMaker)
public:
    OverlayInMaker() = default;
    OverlayInMaker(TapeMaker* maker, Clip* clip) : TransitionMaker(maker, clip) {}
    OverlayInMaker* Clone() const override { return new OverlayInMaker(*this); }

    int Load() override;
    int Run() override;
};

class OverlayOutMaker : public TransitionMaker {
    DECLARE_DYNCREATE(OverlayOutMaker)
public:
    OverlayOutMaker() = default;
    OverlayOutMaker(TapeMaker* maker, Clip* clip) : TransitionMaker(maker, clip) {}
    OverlayOutMaker* Clone() const override { return new OverlayOutMaker(*this); }

    int Run() override;
};
