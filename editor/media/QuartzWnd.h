// The host of one media graph: the graph's control, seeking, event, video-window and audio
// interfaces, a child window that owns the graph's video window, a thread that drains the graph's
// events and a thread that polls the position every 100 ms and tells the notify window about it
// (3029, lParam the frame) and about the end of playback (3028). Positions are frames.
//
// Lock order. The graph lock (a recursive mutex) comes first: the host, the player window, the
// player and the playees take it around graph work, and under it the platform's graph and filter
// locks are taken; no one takes the graph lock while holding a filter lock.
// - The event thread never waits for the graph lock alone: its completion handler waits for the
//   lock or the quit event, which StopGraph sets before it waits for the thread. A teardown that
//   runs under the graph lock therefore drops the completion of the dying graph instead of
//   deadlocking with it.
// - The position thread waits for the lock or its stop event, makes one pass under the lock and
//   sleeps its 100 ms without it, so the user's calls wait at most for one pass, never the sleep.
// - The running flag, positions and step fields are atomics shared by the three threads.
// - A failure raised on a worker thread ends that thread cleanly: it is traced and kept for
//   TakeWorkerError, never lost.
#pragma once
#include <afxmt.h>
#include <afxwin.h>

#include <atomic>
#include <mutex>
#include <string>

#include "dshow.h"
#include "media/EFilter.h"
#include "model/Timecode.h"

class QuartzWnd {
public:
    enum { msgEnded = 3028, msgPosition = 3029 };
    enum { modePreview = 2, modeFile = 5 };

    // With a notify window the host window is made as its child and owns the video window.
    QuartzWnd(DWORD style, DWORD exStyle, const RECT& rect, CWnd* notify);
    virtual ~QuartzWnd();

    QuartzWnd(const QuartzWnd&) = delete;
    QuartzWnd& operator=(const QuartzWnd&) = delete;

    // A new graph manager with its interfaces and both threads; 1.
    int StartGraph();
    // Ends both threads, stops the graph and lets everything go; the host may start again.
    void StopGraph();
    // Sets up the video window and marks the graph built; 0 when the video window is missing or
    // its palette cannot be set.
    int SetVideoWindow(BOOL hasVideo);
    // Runs the graph, or starts stepping when a step rate is set. A graph that refuses to run is
    // left not running.
    void Play();
    // Pauses and refreshes the position; ends stepping. Never while a file is made.
    void Pause();
    void Stop();
    // 1.0 is normal play; any other rate is done by stepping.
    void SetRate(double rate);
    Timecode GetMediaPosition();
    // Seeks; a position at or past the end is clipped to the last frame.
    void SetMediaPosition(Timecode position);
    Timecode GetDuration();
    BOOL IsRunning() const { return m_bRunning.load(); }
    // A file graph that gave up on an error (a full drive): it no longer runs, and what it wrote
    // stays as written.
    BOOL HasAborted() const { return m_bAborted.load(); }
    void ShowVideoWindow();
    void HideVideoWindow();
    // Plays one file without the program's filters; 1 when built.
    int RenderFile(CString name);
    void PostEnded();
    // 0 stopped, 1 paused, 2 running.
    int GetState(DWORD timeout);
    // 0 on success; not built: 0 as well, without a call.
    int SetStopPosition(Timecode position);
    double GetRate() const { return m_dGraphRate; }
    // 1.0 full volume, 0.0 ten decibels below it.
    double GetVolume();
    void SetVolume(double volume);

    int GetMode() const { return m_nMode; }
    void SetMode(int mode) { m_nMode = mode; }
    BOOL IsBuilt() const { return m_bBuilt.load(); }
    double GetStepRate() const { return m_dStepRate.load(); }
    BOOL IsStepping() const { return m_nStepStartTick.load() != 0; }
    // The graph lock: recursive; the derived class and the player take it around graph work.
    CSyncObject* GetGraphLock() { return &m_graphLock; }
    EGraphBuilder& GetGraphBuilder() { return m_graphBuilder; }
    CWnd* GetHostWindow() { return m_hostWindow.GetSafeHwnd() ? &m_hostWindow : nullptr; }
    // The text of the last failure that ended a worker thread, emptied by the call.
    std::string TakeWorkerError();

protected:
    // The position thread's body: passes until StopGraph asks it to end.
    virtual UINT PositionThread();
    // One pass of the position thread: a step or a position query, and 3029 on a change. The
    // caller holds the graph lock.
    void PositionPass();
    // Moves a stepped playback to where the clock says; true when it reached an end.
    BOOL StepPosition();
    UINT EventThread();
    void OnComplete();

    EGraphBuilder m_graphBuilder;
    IMediaEvent* m_pMediaEvent = nullptr;
    IMediaControl* m_pMediaControl = nullptr;
    IMediaSeeking* m_pMediaSeeking = nullptr;
    IVideoWindow* m_pVideoWindow = nullptr;
    IBasicAudio* m_pBasicAudio = nullptr;
    HANDLE m_hEventHandle = nullptr;
    std::atomic<BOOL> m_bBuilt{FALSE};
    std::atomic<int> m_position{0};
    std::atomic<int> m_duration{0};
    int m_nMode = modePreview;
    DWORD m_dwStyle;
    DWORD m_dwExStyle;
    RECT m_videoRect = {0, 0, 0, 0};
    CWnd* m_pNotify = nullptr;
    CString m_sourceFileName;
    double m_dGraphRate = 1.0;
    CWnd m_hostWindow;
    CWnd* m_pVideoOwner = nullptr;
    std::atomic<int> m_nEventThreadState{0};
    std::atomic<int> m_nPositionThreadState{0};
    CEvent m_stopEvent{FALSE, TRUE};
    // Set by StopGraph before it waits for the event thread, so that a completion waiting for the
    // graph lock gives up instead of blocking a teardown that holds the lock.
    CEvent m_quitEvent{FALSE, TRUE};
    // Set by each of the two threads as its very last act, cleared as they start, set while they
    // do not run (manual reset): StopGraph waits on them, whatever the clock does meanwhile. A wait
    // that slept until the state changed moved a held clock on by every sleep while a busy machine
    // kept the thread from running.
    CEvent m_eventThreadEnded{TRUE, TRUE};
    CEvent m_positionThreadEnded{TRUE, TRUE};
    CMutex m_graphLock;
    std::atomic<BOOL> m_bRunning{FALSE};
    std::atomic<BOOL> m_bAborted{FALSE};
    std::atomic<int> m_lastReported{0};
    std::atomic<double> m_dStepRate{0.0};
    std::atomic<DWORD> m_nStepStartTick{0};
    std::atomic<int> m_stepStartPosition{0};

private:
    static UINT AFX_CDECL EventThreadEntry(LPVOID host);
    static UINT AFX_CDECL PositionThreadEntry(LPVOID host);
    void ReportWorkerFailure(const char* thread, const std::string& text);
    // Takes the graph lock unless the stop event (or quit event) is set first; TRUE when held.
    BOOL LockUnless(HANDLE stop);
    void ReleaseInterfaces();

    std::mutex m_errorLock;
    std::string m_workerError;
};
