// The preview player panel (dialog template 828). Until the media graph joins, it keeps its
// current playee, its play state and a lock, and counts the requests it gets.
#pragma once
#include <afxmt.h>
#include <afxwin.h>

#include "model/Timecode.h"

#include "model/DibSection.h"
#include "model/TimecodeCtrl.h"
#include "shell/Caliper.h"
#include "shell/DibButton.h"
#include "shell/DibProgress.h"
#include "shell/XDC.h"

class Playee;

// The panel's still picture, shown in place of the video window (the credits draw into it).
class StillView : public CStatic {
public:
    DibSection m_picture;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

class Player : public CWnd {
public:
    explicit Player(CWnd* parent = NULL);

    BOOL IsPlaying() const { return m_bPlaying; }
    // Stops playing and keeps the position.
    void Stop();
    // Stops playing and blocks position changes until the next Invalidate.
    void Suspend();
    // Called before an edit, a drag or a menu, so that nothing changes under a playing movie.
    void ExecuteStop();
    void Invalidate();
    // The live position, in the time of the playee's full list.
    Timecode GetPosition() const;
    // Points the player at the playee and takes its play-selection flag and position.
    void SetPlayee(Playee* playee);
    // Called by a playee being destroyed: when it is the current one, stops and lets go of it.
    void ForgetPlayee(Playee* playee);
    void SetPlayeeById(int id);
    Playee* GetPlayee() const { return m_pPlayee; }
    void SetPosition(Timecode position);
    // Starts playing from the current position at the set rate.
    void Play() {
        m_bPlaying = m_pPlayee != NULL;
        UpdateControls();
    }
    void SetRate(double rate) { m_dRate = rate; }
    // The rate of fast play; reverse plays at its negative.
    double GetRate() const { return 10.0; }
    double GetPlayRate() const { return m_dRate; }
    // The play list's length: the selected video clips when only the selection plays, else the
    // whole list.
    Timecode GetDuration() const;
    // Full-list time to play-list time and back; the same time unless the playee's
    // play-selection flag is on.
    Timecode GetSelectedPosition(Timecode position) const;
    Timecode GetUnselectedPosition(Timecode position) const;
    CCriticalSection* GetSyncObject() { return &m_sync; }
    // With FALSE (start-up, minimise) stops playing; TRUE does nothing.
    void Activate(BOOL active);
    // Lets go of the current play source.
    void Close();
    // Tears the media graph down so that its files can be overwritten or deleted.
    void ReleaseGraph() { m_nGraphReleases++; }
    // Bits: 1 counter, 2 its step buttons, 4 transport, 8 progress bars, 16 captured time.
    // Shows and hides only the parts whose bit changed.
    void ShowControls(int mask);
    // Shows a position of the full list: the counter, the to-start button and the owner's views.
    void ShowPosition(Timecode position);
    void SetCounter(Timecode time);
    // Enables the transport by what the player can do now.
    void UpdateControls();
    // A message over the video; an empty text hides it.
    void SetStatusText(CString text);
    void SetStatusTextId(UINT id);
    // The two progress bars shown while a movie is made.
    void SetClipProgressRange(int minimum, int maximum);
    void SetClipProgress(int position);
    void SetMovieProgressRange(int minimum, int maximum);
    void SetMovieProgress(int position);

    // Panel controls.
    enum { idStatusText = 2021, idCounter = 1290, idSlider = 1291, idToStart = 1292, idPlay = 1293, idFastForward = 1295, idFastReverse = 1821 };
    TimecodeCtrl m_counter;
    // The play-list position in samples.
    Slider m_slider;
    DibButton m_toStart, m_play, m_fastForward, m_fastReverse;
    DibProgress m_clipProgress, m_movieProgress;
    XStatic m_statusText;
    // The still picture over the video preview; made with the panel's window, else null.
    StillView* GetStillView();
    // Plays a media file with a play source of its own; zero when it cannot be opened, which
    // until the media graph joins is always.
    BOOL PlayMediaFile(CString path) {
        (void)path;
        return FALSE;
    }

    BOOL m_bPlaying = FALSE;
    BOOL m_bSuspended = FALSE;
    int m_nStops = 0;
    int m_nInvalidates = 0;
    int m_nControlsMask = 0;
    int m_nCloses = 0;
    int m_nGraphReleases = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnTransport(UINT id);
    afx_msg BOOL OnToolTipText(UINT, NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnCounterTime(WPARAM, LPARAM time);
    // From the graph host: 3029 a position tick (lParam the play-list frame), 3028 the end.
    afx_msg LRESULT OnPositionTick(WPARAM, LPARAM frame);
    afx_msg LRESULT OnPlayEnded(WPARAM, LPARAM);
    afx_msg LRESULT OnStepButton(WPARAM id, LPARAM lParam);
    afx_msg LRESULT OnSliderPosition(WPARAM id, LPARAM samples);
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    DECLARE_MESSAGE_MAP()

private:
    Dib m_background;
    Dib m_counterBackground;
    Dib m_separator;
    Playee* m_pPlayee = NULL;
    Timecode m_position = 0;
    double m_dRate = 1.0;
    CCriticalSection m_sync;
    StillView m_still;
};

// The main view's player; null before the main view has made it.
Player* GetPlayer();
