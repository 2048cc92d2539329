// The preview player panel (dialog template 828): it plays one playee at a time through its graph
// window, keeps the positions of the graph, the playee and its controls in step, and shows the
// counter, the transport, the progress bars, the captured time and a still picture.
#pragma once
#include <afxmt.h>
#include <afxwin.h>

#include "model/RefPtr.h"
#include "model/Subscriber.h"
#include "model/Timecode.h"

#include "model/DibSection.h"
#include "model/TimecodeCtrl.h"
#include "shell/Caliper.h"
#include "shell/DibButton.h"
#include "shell/DibProgress.h"
#include "shell/XDC.h"

class ClipList;
class Notifier;
class Playee;
class PlayerWnd;

// The panel's still picture, shown in place of the video window (the credits draw into it).
class StillView : public CStatic {
public:
    DibSection m_picture;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

class Player : public CWnd, public Subscriber {
public:
    explicit Player(CWnd* parent = NULL);
    ~Player() override;

    // ---- what plays
    // Points the player at the playee: subscribes to its list, takes its play-selection flag and
    // moves to its position. After Close (no graph window) nothing changes.
    void SetPlayee(Playee* playee);
    void SetPlayeeById(int id);
    Playee* GetPlayee() const { return m_pPlayee; }
    // Called by a playee being destroyed: when it is the current one, stops and lets go of it.
    void ForgetPlayee(Playee* playee);
    // Rebuilds the play lists from the playee when they are dirty.
    void Reload();
    // The lists are rebuilt before their next use; ends a suspension.
    void Invalidate();
    // The current playee was given another list: the player follows it and rebuilds from it.
    void FollowClipList();
    // Stops, and ignores position changes until the next Invalidate.
    void Suspend();
    // The current playee's list changed.
    void Update(Notifier* notifier) override;
    void NotifierDeleted(Notifier* notifier) override;

    // ---- positions (full-list time unless named otherwise)
    Timecode GetPosition();
    // Moves the playing playee and the graph there; stops first.
    void SetPosition(Timecode position);
    // Full-list time to play-list time and back; the same time unless the playee's
    // play-selection flag is on.
    Timecode GetSelectedPosition(Timecode position);
    Timecode GetUnselectedPosition(Timecode position);
    // The play list's last position: its length less one frame (the lists rebuilt first when dirty).
    Timecode GetDuration() {
        Reload();
        return m_lastPosition;
    }

    // ---- transport
    // Starts playing from the current position at the set rate.
    void Play();
    // Plays in a loop (tools and the transition album).
    void PlayPreview();
    // Pauses the graph on the current frame and keeps the position; the rate returns to 1.0.
    void Stop();
    // Stops through a recorded step when playing; views call it before an edit or a drag.
    void ExecuteStop();
    void SetRate(double rate);
    // The rate of fast play; reverse plays at its negative.
    double GetRate() const { return m_dFastRate; }
    // The rate the graph plays at now.
    double GetPlayRate() const { return m_dRate; }
    BOOL IsPlaying() const { return m_nPlayState != stateStopped; }
    int GetPlayState() const { return m_nPlayState; }
    void SetPlayState(int state);
    // With FALSE (start-up, minimise) stops playing and stops the graph; TRUE does nothing.
    void Activate(BOOL active);
    void SetPlaySelection(BOOL playSelection);
    void SetGraphMode(int mode);
    // Tears the media graph down so that capture and the grabber can use the devices and files
    // can be overwritten; the next use builds it again.
    void ReleaseGraph();
    // The graph lock.
    CSyncObject* GetSyncObject();
    // Plays a media file with the player's own playee; 0 when it cannot be opened or is empty.
    BOOL PlayMediaFile(const char* path);
    // Lets go of the playee, the lists and the graph before the window goes away.
    void Close();
    PlayerWnd* GetPlayerWnd() const { return m_pPlayerWnd; }
    Playee* GetOwnPlayee() const { return m_pOwnPlayee; }
    ClipList* GetPlayList() const { return m_playList; }
    ClipList* GetSelectionList() const { return m_selectionList; }
    BOOL IsDirty() const { return m_bDirty; }
    BOOL IsSuspended() const { return m_bSuspended; }

    enum { stateStopped = 0, statePlaying = 1, stateFastForward = 2, stateFastReverse = 3, statePreviewing = 4 };
    enum { ownPlayeeId = 828 };

    // ---- the panel
    // Bits: 1 counter, 2 its step buttons, 4 transport, 8 progress bars, 16 captured time.
    // Shows and hides only the parts whose bit changed.
    void ShowControls(int mask);
    // Shows a position of the full list: the counter, the slider, the to-start button and the
    // owner's views.
    void ShowPosition(Timecode position);
    void SetCounter(Timecode time);
    // The captured time while capturing; repaints only when it changed.
    void SetCapturedTime(Timecode time);
    Timecode GetCapturedTime() const { return m_capturedTime; }
    // Enables the transport by what the player can do now and shows the play state.
    void UpdateControls();
    // A message over the video; an empty text hides it.
    void SetStatusText(CString text);
    void SetStatusTextId(UINT id);
    // The two progress bars shown while a movie is made.
    void SetClipProgressRange(int minimum, int maximum);
    void SetClipProgress(int position);
    void SetMovieProgressRange(int minimum, int maximum);
    void SetMovieProgress(int position);
    // The still picture over the video preview; made with the panel's window, else null.
    StillView* GetStillView();
    // The still picture in place of the video (tape output).
    void ShowStillView(BOOL on);
    // The movie's frame at the position in the still view.
    void ShowClipFrame(Timecode position);

    // Panel controls.
    enum { idStatusText = 2021, idCounter = 1290, idSlider = 1291, idToStart = 1292, idPlay = 1293, idFastForward = 1295, idFastReverse = 1821 };
    TimecodeCtrl m_counter;
    // The play-list position in samples.
    Slider m_slider;
    DibButton m_toStart, m_play, m_fastForward, m_fastReverse;
    DibProgress m_clipProgress, m_movieProgress;
    XStatic m_statusText;
    int m_nControlsMask = 0;
    // The captured time composed over its background, as last painted.
    DibSection m_capturedTimeSurface;

protected:
    // The panel never paints over its video, still view and controls.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnTransport(UINT id);
    afx_msg void OnPlayCommand();
    afx_msg void OnIgnoredCommand() {}
    afx_msg BOOL OnToolTipText(UINT, NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnCounterTime(WPARAM, LPARAM time);
    afx_msg LRESULT OnCounterReapply(WPARAM, LPARAM);
    afx_msg LRESULT OnCounterEditStart(WPARAM, LPARAM);
    // From the graph host: 3029 the position changed, 3028 the end.
    afx_msg LRESULT OnPositionTick(WPARAM, LPARAM frame);
    afx_msg LRESULT OnPlayEnded(WPARAM, LPARAM);
    afx_msg LRESULT OnStepButton(WPARAM id, LPARAM lParam);
    afx_msg LRESULT OnSliderPosition(WPARAM id, LPARAM samples);
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    DECLARE_MESSAGE_MAP()

private:
    // Seeks from the panel: the own playee directly, any other through a recorded step.
    void Seek(Timecode position);
    // Pauses under the graph lock and shows where it stopped (the stop inside PlayMediaFile).
    void StopInline();
    void UpdateLastPosition();
    void PlayStateFromRate();
    void Detach();
    // A graph window over the video area of the panel; the lists must reach it.
    void MakeGraphWindow();
    void DrawCapturedTime(CDC* dc);
    void PrepareCapturedTimeBackground();

    // Engine.
    PlayerWnd* m_pPlayerWnd = NULL;
    Playee* m_pPlayee = NULL;
    Notifier* m_pNotifier = NULL;
    RefPtr<ClipList> m_selectionList;
    RefPtr<ClipList> m_playList;
    Timecode m_lastPosition = 0;
    BOOL m_bDirty = FALSE;
    BOOL m_bPlaySelection = FALSE;
    int m_nPlayState = stateStopped;
    double m_dRate = 1.0;
    double m_dFastRate = 10.0;
    BOOL m_bSuspended = FALSE;
    Playee* m_pOwnPlayee = NULL;
    RefPtr<ClipList> m_ownList;
    // Set while a position tick is being shown: the owner's views may pump messages.
    BOOL m_bShowingTick = FALSE;
    // The lock while there is no graph window (before the panel is made, after Close).
    CMutex m_detachedLock;

    // Panel.
    Dib m_background;
    Dib m_counterBackground;
    Dib m_separator;
    DibSection m_capturedTimeBackground;
    Timecode m_capturedTime = 0;
    StillView m_still;
};

// The main view's player; null before the main view has made it.
Player* GetPlayer();
