/*
 * Runs one DirectShow filter graph and shows its video inside a host window. StartGraph creates
 * the graph and two worker threads, the caller adds filters, SetVideoWindow marks the graph as
 * built, and until then Play, Pause, Stop and seeks do nothing. One thread polls or steps the
 * position about ten times a second, the other waits for graph events; both share the atomic state
 * with the caller and take m_graphLock before moving the graph. They reach the notify window by
 * posted messages only, and a failure text waits for TakeWorkerError. StopGraph must see both
 * threads ended before it releases the interfaces they use.
 */
#include "media/QuartzWnd.h"

#include <mmsystem.h>

#include <cstdio>

#include "media/MediaTypes.h"
#include "shell/MessageLog.h"

namespace {

// Clears the pointer before releasing the object, so code that runs during Release finds null and
// not a dying object. A null pointer is left alone, so calling it twice does no harm.
template <class T>
void ReleaseAndClear(T*& p) {
    if (p) {
        T* old = p;
        p = nullptr;
        old->Release();
    }
}

Timecode FramesOf(REFERENCE_TIME time) {
    Timecode frames;
    frames.FromReferenceTime(time);
    return frames;
}

}  // namespace

// When the notify window exists, a child host window is made at the given rectangle and becomes
// the video owner. If there is no notify window, or the host cannot be created, the owner stays
// the notify window and the rectangle stays in its coordinates.
QuartzWnd::QuartzWnd(DWORD style, DWORD exStyle, const RECT& rect, CWnd* notify)
    : m_dwStyle(style), m_dwExStyle(exStyle), m_videoRect(rect), m_pNotify(notify), m_pVideoOwner(notify) {
    if (notify && notify->GetSafeHwnd()) {
        CRect area(rect);
        if (m_hostWindow.CreateEx(0, AfxRegisterWndClass(0), "QuartzWnd", style, area, notify, 0)) {
            m_pVideoOwner = &m_hostWindow;
            // The video now sits in the host's own coordinates, so only the size is kept: a
            // rectangle of (10, 20, 330, 260) becomes (0, 0, 320, 240).
            m_videoRect = {0, 0, area.Width(), area.Height()};
        }
    }
}

QuartzWnd::~QuartzWnd() {
    // The graph goes first: StopGraph detaches the video window from its owner, which has to
    // happen while the host window still exists.
    StopGraph();
    if (m_hostWindow.GetSafeHwnd())
        m_hostWindow.DestroyWindow();
}

// ---- graph life ------------------------------------------------------------------------------

int QuartzWnd::StartGraph() {
    // No worker of an earlier graph may still be running here, because the interfaces, events and
    // states reset below are the ones it would be using. StopGraph is what guarantees that.
    m_graphBuilder.CoCreateInstance(TRUE);
    ReleaseAndClear(m_pMediaEvent);
    m_graphBuilder.QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_pMediaEvent), "IMediaEvent", TRUE);
    ReleaseAndClear(m_pMediaControl);
    m_graphBuilder.QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl), "IMediaControl",
                                  TRUE);
    ReleaseAndClear(m_pMediaSeeking);
    m_graphBuilder.QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pMediaSeeking), "IMediaSeeking",
                                  TRUE);
    // The graph hands out the video window and the volume of its renderers, which the derived
    // class adds after this; they are asked for again when the graph is built.
    ReleaseAndClear(m_pVideoWindow);
    m_graphBuilder.Get()->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_pVideoWindow));
    ReleaseAndClear(m_pBasicAudio);
    m_graphBuilder.Get()->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_pBasicAudio));

    OAEVENT handle = 0;
    CheckHResult(m_pMediaEvent->GetEventHandle(&handle), "_media_event->GetEventHandle", TRUE);
    // The handle belongs to the graph, so this class only borrows it: it is never closed here and
    // StopGraph just forgets it.
    m_hEventHandle = reinterpret_cast<HANDLE>(handle);
    ResetEvent(m_hEventHandle);

    m_quitEvent.ResetEvent();
    m_stopEvent.ResetEvent();
    // Both threads count as running from here on, so that a StopGraph that comes before a thread
    // has begun still ends it.
    m_nEventThreadState = 1;
    m_nPositionThreadState = 1;
    m_eventThreadEnded.ResetEvent();
    m_positionThreadEnded.ResetEvent();
    // If the thread cannot be started, its state and ended event are put back at once; otherwise
    // StopGraph would wait forever for a thread that never ran.
    if (!AfxBeginThread(&QuartzWnd::EventThreadEntry, this)) {
        m_nEventThreadState = 0;
        m_eventThreadEnded.SetEvent();
    }
    if (!AfxBeginThread(&QuartzWnd::PositionThreadEntry, this)) {
        m_nPositionThreadState = 0;
        m_positionThreadEnded.SetEvent();
    }
    return 1;
}

// Ends the workers and the graph in a fixed order: the position thread, the graph itself, the
// video window, the event thread, then the interfaces. It may be called after a failed build too,
// since each step checks what exists.
void QuartzWnd::StopGraph() {
    // Each thread's end is waited for by its event alone: one that ended by itself (a failure)
    // set its state before its last act, and a thread not started has the event set already.
    if (m_nPositionThreadState.load() != 0) {
        // The state changes before the event is set, so a thread woken by the event already reads
        // 2 and leaves its loop.
        m_nPositionThreadState = 2;
        m_stopEvent.SetEvent();
    }
    WaitForSingleObject(m_positionThreadEnded.m_hObject, INFINITE);
    // With the position thread gone, nothing steps or polls the graph while it is being stopped.
    // In the file mode Pause returns without doing anything and the graph goes straight to Stop.
    if (m_bBuilt.load()) {
        Pause();
        CheckHResult(m_pMediaControl->Stop(), "_media_control->Stop", FALSE);
    }
    // The renderer's window must be hidden and lose its owner before the graph is released, or it
    // would stay tied to a parent that may be destroyed next.
    if (m_pVideoWindow && m_pVideoOwner) {
        m_pVideoWindow->put_Visible(0);
        m_pVideoWindow->put_Owner(0);
        m_pVideoWindow->put_WindowStyle(WS_CLIPCHILDREN);
    }
    if (m_nEventThreadState.load() != 0) {
        m_nEventThreadState = 2;
        m_quitEvent.SetEvent();
        // Wakes the thread through the graph's handle as well as the quit event; either is enough,
        // because the thread tests its state after each wake-up.
        if (!m_hEventHandle || !SetEvent(m_hEventHandle))
            LogMessage("~QuartzWnd: can't set _event_handle\n");
    }
    WaitForSingleObject(m_eventThreadEnded.m_hObject, INFINITE);
    // Only now is it possible to release: the event thread calls m_pMediaEvent and, through
    // OnComplete, the control and seeking interfaces until it has ended.
    ReleaseInterfaces();
    m_graphBuilder.Release();
    m_hEventHandle = nullptr;
    m_dStepRate = 0.0;
    m_position = 0;
    m_bRunning = FALSE;
    m_duration = 0;
    m_nStepStartTick = 0;
    m_bBuilt = FALSE;
}

void QuartzWnd::ReleaseInterfaces() {
    ReleaseAndClear(m_pMediaEvent);
    ReleaseAndClear(m_pMediaControl);
    ReleaseAndClear(m_pMediaSeeking);
    ReleaseAndClear(m_pVideoWindow);
    ReleaseAndClear(m_pBasicAudio);
}

// Attaches the renderer's window to the owner and marks the graph as built; call it once the
// filters are connected. It returns 0 when video is wanted but the graph offers no video window.
// Without video the window setup is skipped and the graph still counts as built.
int QuartzWnd::SetVideoWindow(BOOL hasVideo) {
    if (!m_pVideoWindow && m_graphBuilder.Get())
        m_graphBuilder.Get()->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_pVideoWindow));
    if (!m_pBasicAudio && m_graphBuilder.Get())
        m_graphBuilder.Get()->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_pBasicAudio));
    if (hasVideo && m_pVideoOwner) {
        if (!m_pVideoWindow)
            return 0;
        CClientDC ownerDC(m_pVideoOwner);
        // Only palette displays need this: the renderer then realizes its palette in the
        // background and does not take the system colours from the rest of the program.
        if (ownerDC.GetDeviceCaps(RASTERCAPS) & RC_PALETTE) {
            if (CheckHResult(m_pVideoWindow->put_BackgroundPalette(-1), "_ivideo_window->put_BackgroundPalette",
                             FALSE))
                return 0;
        }
        CheckHResult(m_pVideoWindow->put_Owner(reinterpret_cast<OAHWND>(m_pVideoOwner->GetSafeHwnd())),
                     "_video_window->put_Owner", TRUE);
        CheckHResult(m_pVideoWindow->put_WindowStyle(static_cast<long>(m_dwStyle)), "_ivideo_window->put_WindowStyle",
                     TRUE);
        CheckHResult(m_pVideoWindow->put_WindowStyleEx(static_cast<long>(m_dwExStyle)),
                     "_ivideo_window->put_WindowStyleEx", TRUE);
        CheckHResult(m_pVideoWindow->SetWindowPosition(m_videoRect.left, m_videoRect.top,
                                                       m_videoRect.right - m_videoRect.left,
                                                       m_videoRect.bottom - m_videoRect.top),
                     "_ivideo_window->SetWindowPosition", TRUE);
    }
    m_duration = m_bBuilt.load() ? static_cast<int>(GetDuration()) : 0;
    Pause();
    m_bBuilt = TRUE;
    return 1;
}

// Starts a graph for one file and lets the source filter's output be rendered. A return of 0
// leaves the graph and its threads alive but not built, so StopGraph is still needed before
// another start.
int QuartzWnd::RenderFile(CString name) {
    StartGraph();
    m_sourceFileName = name;
    EFilter source = m_graphBuilder.AddSourceFilter(name, FALSE);
    if (source.IsEmpty())
        return 0;
    if (!source.Render(0, FALSE))
        return 0;
    if (!m_pVideoWindow)
        m_graphBuilder.Get()->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_pVideoWindow));
    if (!m_pVideoWindow)
        return 0;
    return SetVideoWindow(TRUE);
}

// ---- transport -------------------------------------------------------------------------------

void QuartzWnd::Play() {
    if (!m_bBuilt.load())
        return;
    // A rate other than normal does not run the graph. Play only notes the start frame and tick,
    // and the position thread then seeks from frame to frame in StepPosition. The lock keeps that
    // thread from pairing a new start frame with an old tick.
    if (m_dStepRate.load() != 0.0) {
        CSingleLock lock(&m_graphLock, TRUE);
        m_stepStartPosition = m_position.load();
        // The multimedia time is never 0 once the clock has run; 0 means not stepping.
        DWORD now = timeGetTime();
        m_nStepStartTick = now ? now : 1;
        return;
    }
    CSingleLock lock(&m_graphLock, TRUE);
    // Both flags are set before Run because the event thread changes them without the lock when a
    // file run aborts; set afterwards, they could wipe out an abort that came at once.
    m_bRunning = TRUE;
    m_bAborted = FALSE;
    // A graph that does not run (a file writer that cannot open its file) is not reported as
    // running: whoever waits for the end would wait forever.
    if (CheckHResult(m_pMediaControl->Run(), "_media_control->Run", FALSE))
        m_bRunning = FALSE;
}

// Halts both ways of playing, the running graph and the stepping, and falls back to the normal
// rate. A special rate must therefore be set after a pause and before Play. In the file mode it
// does nothing.
void QuartzWnd::Pause() {
    if (!m_bBuilt.load() || m_nMode == modeFile)
        return;
    // The graph lock is a mutex, which its owning thread may take again, so Pause can be called
    // from SetMediaPosition or OnComplete while they hold it.
    CSingleLock lock(&m_graphLock, TRUE);
    CheckHResult(m_pMediaControl->Pause(), "_media_control->Pause", FALSE);
    if (m_bRunning.load()) {
        // The timeout of 0 asks without waiting, and the answer only decides whether a line is
        // logged.
        OAFilterState state = State_Paused;
        CheckHResult(m_pMediaControl->GetState(0, &state), "_media_control->GetState", FALSE);
        if (state != State_Paused)
            LogMessage("QuartzWnd::Pause: NOT PAUSED\n");
        // The cached position can be one poll old, so it is refreshed while m_bRunning is still
        // set. A graph that was not running keeps its cached frame, which came from a seek or a
        // step.
        GetMediaPosition();
    }
    m_bRunning = FALSE;
    m_nStepStartTick = 0;
    SetRate(1.0);
}

void QuartzWnd::Stop() {
    if (!m_bBuilt.load())
        return;
    Pause();
    CheckHResult(m_pMediaControl->Stop(), "_media_control->Stop", FALSE);
}

// Normal speed is stored as 0.0, the value Play takes as "run the graph"; 2.0 or -1.0 is stored as
// it is and selects stepping. A rate of 0.0 thus also means normal play.
void QuartzWnd::SetRate(double rate) { m_dStepRate = rate == 1.0 ? 0.0 : rate; }

// Asks the graph for its position and refreshes the cache; before the graph is built the cached
// value is returned. When the query fails the result is 0 and the cache keeps its old value.
Timecode QuartzWnd::GetMediaPosition() {
    if (!m_pMediaSeeking || !m_bBuilt.load())
        return Timecode(m_position.load());
    CSingleLock lock(&m_graphLock, TRUE);
    LONGLONG current = 0;
    if (CheckHResult(m_pMediaSeeking->GetCurrentPosition(&current), "_media_seeking->GetCurrentPosition", FALSE))
        return Timecode(0);
    int position = FramesOf(current);
    int duration = m_duration.load();
    // The last valid frame is duration - 1. With a duration of 100, position 100 quietly becomes
    // 99, as happens at the end of play, while 103 is logged first. File making is not clipped, so
    // its progress is reported as the graph gives it.
    if (position >= duration && m_nMode != modeFile) {
        if (position > duration)
            LogMessage("QuartzWnd::GetMediaPosition position(%d) > duration(%d)\n", position, duration);
        position = duration - 1;
    }
    m_position = position;
    return Timecode(position);
}

// Seeks to a frame and leaves a running graph paused, so the caller has to call Play again to go
// on.
void QuartzWnd::SetMediaPosition(Timecode position) {
    if (!m_bBuilt.load())
        return;
    int p = position;
    int duration = m_duration.load();
    // The test for p > 0 lets a seek to the start through unchanged even when the duration is 0,
    // where duration - 1 would be -1.
    if (p > 0 && p >= duration) {
        LogMessage("QuartzWnd::SetMediaPosition: clipping position(%d) to duration(%d)-1\n", p, duration);
        p = duration - 1;
    }
    CSingleLock lock(&m_graphLock, TRUE);
    if (m_bRunning.load())
        Pause();
    // Stored after the pause, because Pause overwrites the cache with the position where the graph
    // halted.
    m_position = p;
    LONGLONG current = Timecode(p).ToReferenceTime(1);
    CheckHResult(m_pMediaSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr,
                                               AM_SEEKING_NoPositioning),
                 "_media_seeking->PutPositions", FALSE);
}

Timecode QuartzWnd::GetDuration() {
    if (!m_bBuilt.load() || !m_pMediaSeeking)
        return Timecode(0);
    LONGLONG duration = 0;
    if (CheckHResult(m_pMediaSeeking->GetDuration(&duration), "_media_seeking->GetDuration", FALSE))
        return Timecode(0);
    return FramesOf(duration);
}

int QuartzWnd::SetStopPosition(Timecode position) {
    if (!m_bBuilt.load())
        return 0;
    LONGLONG stop = position.ToReferenceTime(-1);
    CheckHResult(m_pMediaSeeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop,
                                               AM_SEEKING_AbsolutePositioning),
                 "_media_seeking->PutPositions", TRUE);
    return 0;
}

// Waits up to the given number of milliseconds for a state change to finish. Without a graph the
// answer is paused.
int QuartzWnd::GetState(DWORD timeout) {
    OAFilterState state = State_Paused;
    if (m_pMediaControl)
        CheckHResult(m_pMediaControl->GetState(static_cast<LONG>(timeout), &state), "_media_control->GetState", FALSE);
    return static_cast<int>(state);
}

// Maps the renderer's volume, in hundredths of a decibel with 0 as full, to a scale where 1.0 is
// full: -500 gives 0.5 and -1000 gives 0.0. The result is also 0.0 when there is no built graph,
// no audio interface or a failed query.
double QuartzWnd::GetVolume() {
    if (!m_bBuilt.load() || !m_pBasicAudio)
        return 0.0;
    long volume = 0;
    if (CheckHResult(m_pBasicAudio->get_Volume(&volume), "_basic_audio->get_Volume", FALSE))
        return 0.0;
    return (volume + 1000) * 0.001;
}

void QuartzWnd::SetVolume(double volume) {
    if (!m_bBuilt.load() || !m_pBasicAudio)
        return;
    // The inverse of GetVolume: 1.0 is sent as 0, 0.5 as -500 and 0.0 as -1000, which is 10 dB
    // below full.
    CheckHResult(m_pBasicAudio->put_Volume(static_cast<long>(volume * 1000 - 1000)), "_basic_audio->put_Volume",
                 FALSE);
}

void QuartzWnd::ShowVideoWindow() {
    if (m_pNotify && m_bBuilt.load() && m_hostWindow.GetSafeHwnd())
        m_hostWindow.ShowWindow(SW_SHOW);
}

void QuartzWnd::HideVideoWindow() {
    if (m_pNotify && m_hostWindow.GetSafeHwnd())
        m_hostWindow.ShowWindow(SW_HIDE);
}

// Posted and not sent, because the workers call this: a sent message would make them wait for the
// window's thread, which may itself be waiting for them in StopGraph.
void QuartzWnd::PostEnded() {
    if (m_pNotify && m_pNotify->GetSafeHwnd())
        m_pNotify->PostMessage(msgEnded, 0, 0);
}

// ---- threads ---------------------------------------------------------------------------------

std::string QuartzWnd::TakeWorkerError() {
    std::lock_guard<std::mutex> guard(m_errorLock);
    std::string text;
    text.swap(m_workerError);
    return text;
}

// Runs on the failing worker. Only the latest failure is kept for TakeWorkerError, while the log
// receives each one.
void QuartzWnd::ReportWorkerFailure(const char* thread, const std::string& text) {
    LogMessage("QuartzWnd::%s ended by a failure: %s\n", thread, text.c_str());
    std::lock_guard<std::mutex> guard(m_errorLock);
    m_workerError = std::string(thread) + ": " + text;
}

// Catches what the thread body throws, since an exception must not leave a thread function. The
// exit code stays 1 after a failure and is 0 after a normal end.
UINT AFX_CDECL QuartzWnd::EventThreadEntry(LPVOID host) {
    auto* self = static_cast<QuartzWnd*>(host);
    UINT result = 1;
    try {
        result = self->EventThread();
    } catch (const ComException& e) {
        self->ReportWorkerFailure("EventThread", e.m_callText + " (" + e.m_errorText + ")");
    } catch (...) {
        self->ReportWorkerFailure("EventThread", "unexpected exception");
    }
    self->m_nEventThreadState = 0;
    // The last act: from here on StopGraph may tear the window down.
    ::SetEvent(self->m_eventThreadEnded.m_hObject);
    return result;
}

UINT AFX_CDECL QuartzWnd::PositionThreadEntry(LPVOID host) {
    auto* self = static_cast<QuartzWnd*>(host);
    UINT result = 1;
    try {
        result = self->PositionThread();
    } catch (const ComException& e) {
        self->ReportWorkerFailure("PositionThread", e.m_callText + " (" + e.m_errorText + ")");
    } catch (...) {
        self->ReportWorkerFailure("PositionThread", "unexpected exception");
    }
    self->m_nPositionThreadState = 0;
    // The last act: from here on StopGraph may tear the window down.
    ::SetEvent(self->m_positionThreadEnded.m_hObject);
    return result;
}

// Waits for the graph lock but gives up when the stop handle is set. TRUE means the caller owns
// the lock and must unlock it; FALSE means it does not. The stop handle stands first because the
// lowest index wins when both are ready.
BOOL QuartzWnd::LockUnless(HANDLE stop) {
    HANDLE handles[2] = {stop, m_graphLock.m_hObject};
    DWORD result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    // An abandoned mutex counts as taken: its former owner ended without unlocking, and ownership
    // has passed to this thread.
    return result == WAIT_OBJECT_0 + 1 || result == WAIT_ABANDONED_0 + 1;
}

UINT QuartzWnd::PositionThread() {
    // StartGraph reset the stop event and set the state before the thread began: doing it here
    // would undo a StopGraph that came first.
    while (m_nPositionThreadState.load() == 1) {
        if (!LockUnless(m_stopEvent.m_hObject))
            break;
        {
            // Given back however the pass ends.
            struct Held {
                CMutex& lock;
                ~Held() { lock.Unlock(); }
            } held{m_graphLock};
            // The state is read again because a stop may have come between the loop's test and
            // getting the lock.
            if (m_nPositionThreadState.load() != 1)
                break;
            PositionPass();
        }
        // The poll interval passes without the lock, so the user is never kept waiting for it.
        WaitForSingleObject(m_stopEvent.m_hObject, 100);
    }
    m_nPositionThreadState = 0;
    return 0;
}

// One poll under the graph lock. Stepping comes before running, and the window hears of a position
// only when it differs from the last one reported, whichever thread moved it. At the end of
// stepping the ended message is posted ahead of the last position.
void QuartzWnd::PositionPass() {
    if (m_nStepStartTick.load() != 0) {
        if (StepPosition())
            PostEnded();
    } else if (m_bRunning.load()) {
        GetMediaPosition();
    }
    int position = m_position.load();
    if (position != m_lastReported.load()) {
        m_lastReported = position;
        if (m_pNotify && m_pNotify->GetSafeHwnd())
            m_pNotify->PostMessage(msgPosition, 0, position);
    }
}

BOOL QuartzWnd::StepPosition() {
    CSingleLock lock(&m_graphLock, TRUE);
    DWORD start = m_nStepStartTick.load();
    if (start == 0)
        return FALSE;
    // Unsigned 32-bit subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
    // gives 32 ms.
    long long elapsed = static_cast<long long>(static_cast<DWORD>(timeGetTime() - start));
    int fps = Timecode::GetFramesPerSecond();
    int delta = static_cast<int>(fps * m_dStepRate.load() * static_cast<double>(elapsed) * 0.001);
    int duration = m_duration.load();
    int position = m_stepStartPosition.load() + delta;
    if (position < 0)
        position = 0;
    if (position >= duration - 1)
        position = duration - 1;
    m_position = position;
    LONGLONG current = Timecode(position).ToReferenceTime(1);
    CheckHResult(m_pMediaSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr,
                                               AM_SEEKING_NoPositioning),
                 "_media_seeking->PutPositions", FALSE);
    // Ended under the lock, so that exactly one pass reports the end.
    if ((delta < 0 && position == 0) || (delta >= 0 && position == duration - 1)) {
        m_nStepStartTick = 0;
        return TRUE;
    }
    return FALSE;
}

UINT QuartzWnd::EventThread() {
    // The state was set to 1 by StartGraph before the thread began.
    // The quit event is waited for too: reading the last queued event resets the graph's event
    // handle, which could swallow the wake-up a stop gives it.
    const HANDLE handles[2] = {m_quitEvent.m_hObject, m_hEventHandle};
    for (;;) {
        DWORD wait = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (wait == WAIT_FAILED) {
            LogMessage("QuartzWnd::EventThread: WAIT_FAILED\n");
            break;
        }
        if (wait == WAIT_OBJECT_0 || m_nEventThreadState.load() != 1)
            break;
        long code = 0;
        LONG_PTR first = 0, second = 0;
        // Takes one event for each wake-up without waiting. The graph keeps its handle set while
        // more are queued, so the next wait returns at once.
        HRESULT hr = m_pMediaEvent->GetEvent(&code, &first, &second, 0);
        // A wake-up with nothing queued is not a failure: the queue was drained meanwhile.
        if (hr == E_ABORT)
            continue;
        CheckHResult(hr, "GetEvent", TRUE);
        switch (code) {
        case EC_COMPLETE:
            OnComplete();
            break;
        case EC_USERABORT:
            LogMessage("GetEvent: EC_USERABORT\n");
            break;
        case EC_ERRORABORT:
            LogMessage("GetEvent: EC_ERRORABORT\n");
            // A file that cannot be written further ends the run: nobody waits for an end that
            // will not come.
            if (m_nMode == modeFile) {
                // The abort flag is set before the running flag falls, so whoever sees the run end
                // can already tell that it was aborted.
                m_bAborted = TRUE;
                m_bRunning = FALSE;
            }
            break;
        case EC_TIME:
            LogMessage("GetEvent: EC_TIME\n");
            break;
        case EC_REPAINT:
            LogMessage("GetEvent: EC_REPAINT\n");
            break;
        case EC_STREAM_ERROR_STOPPED:
            LogMessage("GetEvent: EC_STREAM_ERROR_STOPPED\n");
            break;
        case EC_STREAM_ERROR_STILLPLAYING:
            LogMessage("GetEvent: EC_STREAM_ERROR_STILLPLAYING\n");
            break;
        case EC_ERROR_STILLPLAYING:
            LogMessage("GetEvent: EC_STILLPLAYING\n");
            break;
        // Listed only to keep these codes out of the default branch, which would log each of them.
        case 9:
        case 10:
        case 11:
        case 13:
            break;
        case EC_SHUTTING_DOWN:
            LogMessage("GetEvent: EC_SHUTTING_DOWN\n");
            break;
        case EC_OPENING_FILE:
            LogMessage("GetEvent: EC_OPENING_FILE\n");
            break;
        case EC_BUFFERING_DATA:
            LogMessage("GetEvent: EC_BUFFERING_DATA\n");
            break;
        default:
            LogMessage("GetEvent: code %x\n", static_cast<unsigned>(code));
            break;
        }
        // Frees what GetEvent attached to the event. The cases have to leave by break and not by
        // return or continue, or those parameters would leak.
        CheckHResult(m_pMediaEvent->FreeEventParams(code, first, second), "FreeEventParams", TRUE);
    }
    m_nEventThreadState = 0;
    return 0;
}

// Handles the end of play on the event thread. In the file mode it only clears m_bRunning and
// posts nothing, so a maker has to watch that flag; otherwise the graph is paused, put on its last
// frame and the window is told.
void QuartzWnd::OnComplete() {
    // A teardown in progress may hold the lock while it waits for this thread: the end of a graph
    // that is going away is dropped.
    if (!LockUnless(m_quitEvent.m_hObject))
        return;
    struct Held {
        CMutex& lock;
        ~Held() { lock.Unlock(); }
    } held{m_graphLock};
    if (m_nMode == modeFile) {
        m_bRunning = FALSE;
    } else {
        Pause();
        int last = m_duration.load() - 1;
        // With a duration of 100 this shows frame 99; an empty graph goes to frame 0 instead of
        // -1.
        SetMediaPosition(Timecode(last < 0 ? 0 : last));
        PostEnded();
    }
}
