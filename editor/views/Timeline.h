// The movie along a horizontal time axis (template 824): a ruler over five track windows, a scroll
// slider with two step buttons under them, and the scrubber (the play head) across ruler and
// tracks. The time line owns the visible range (start and span, in frames) and with it the one
// time-to-pixel mapping that the ruler and every track use.
#pragma once
#include <memory>

#include "model/Dib.h"
#include "model/Timecode.h"
#include "shell/Caliper.h"
#include "shell/DibButton.h"
#include "views/MovieView.h"

class Ruler;
class Track;
class WaveformBuilder;

class Timeline : public MovieView {
public:
    enum {
        idStepRight = 1708,
        idStepLeft = 1709,
        idSlider = 1710,
        idCancelDrag = 32807,
        kNearPixels = 5,
        kAutoScrollInterval = 50,
        kMinimumSpan = 16,
        kInitialSpan = 3600,
    };
    // The skin bitmaps, in the order they are kept.
    enum {
        skinLeft, skinLeftMargin, skinPanel, skinBottomLeft, skinRight, skinRightMargin, skinBottomRight,
        skinBottom, skinTrackBackground, skinTrackSeparator, skinVideoIcon, skinTitleIcon,
        skinSoundEffectIcon, skinMusicIcon, skinCount
    };

    Timeline();
    ~Timeline() override;

    // Creates the window in the movie window's view area and its children; FALSE on failure.
    BOOL CreateView(CWnd* parent);
    BOOL OnInitDialog();

    // ---- tracks ----
    // Index 0 video, 1 graphic, 2 primary audio, 3 sound effects, 4 music; null for other values.
    Track* GetTrack(int index) const;
    int GetTrackCount() const { return 5; }

    // ---- the time axis ----
    // Pixel of a time in track client coordinates, saturated at +-16000 before rounding.
    int TimeToX(Timecode t) const;
    // Time at a pixel; the pixel is first held inside the track area.
    Timecode XToTime(int x) const;
    Timecode XToTimeUnclamped(int x) const;
    int DurationToPixels(int frames) const;
    int GetNearPixels() const { return kNearPixels; }
    // The frames that five pixels cover at the current zoom: the tracks' closeness tolerance.
    Timecode GetNearDistance() const { return m_nearDistance; }
    // The track area: the video track's client rectangle.
    CRect GetTrackArea() const;

    // ---- the visible range ----
    void SetTimeRange(double start, double span, BOOL clamp);
    // The start as given (no clamping), the span kept.
    void SetStart(double start);
    double GetStart() const { return m_start; }
    double GetSpan() const { return m_span; }
    // Keeps the range from before a zoom, for the zoom's undo.
    void SaveRange() { m_savedStart = m_start, m_savedSpan = m_span; }
    double GetSavedStart() const { return m_savedStart; }
    double GetSavedSpan() const { return m_savedSpan; }
    // Scrolls so that the time shows, when it does not.
    void ScrollToTime(Timecode t);
    // How far the slider reaches, in frames.
    double GetScrollExtent() const;
    // The movie fits twice into the range shown from its start.
    bool IsShortMovie() const;
    double GetScrollStep(bool fast) const;
    bool IsTimeVisible(Timecode t) const;
    // Scrolls while a drag is near an end of the track area; true when it scrolled.
    bool AutoScroll(int x);
    // One scroll step as an undoable command.
    void StepLeft();
    void StepRight();
    WaveformBuilder* GetWaveformBuilder() const { return m_waveformBuilder.get(); }

    // The slider as the range sets it.
    struct SliderState {
        int minimum, maximum, position;
        double thumb;
    };
    SliderState GetSliderState() const;

    // ---- written by the tracks ----
    void SetDropTime(Timecode time, int track) { m_dropTime = time, m_nDropTrack = track; }
    Timecode GetDropTime() const { return m_dropTime; }
    int GetDropTrack() const { return m_nDropTrack; }
    void SetGrabPoint(POINT point) { m_grabPoint = point; }
    POINT GetGrabPoint() const { return m_grabPoint; }
    // 1 exactly while the trimmer drags a clip edge.
    void SetTrimming(BOOL trimming) { m_bTrimming = trimming; }
    BOOL IsTrimming() const { return m_bTrimming; }
    // While set, the sound tracks draw their clips' boxes without waveforms and volume envelopes.
    void SetHideWaveforms(BOOL hide) { m_bHideWaveforms = hide; }
    BOOL HidesWaveforms() const { return m_bHideWaveforms; }

    // ---- painting and the scrubber ----
    // t = -1 is the movie's player time.
    void SetScrubberPosition(Timecode t);
    // The time the scrubber was last asked to show.
    Timecode GetScrubberPosition() const { return m_scrubberTime; }
    int GetScrubberMode() const { return m_nScrubberMode; }
    int GetScrubberX() const { return m_nScrubberX; }
    bool HitScrubberHead(int x, int y) const;
    // Head and tail of the scrubber, in screen coordinates, and their pictures.
    const RECT& GetHeadRect() const { return m_headRect; }
    const RECT& GetTailRect() const { return m_tailRect; }
    Dib& GetScrubberHead() { return m_scrubberHead; }
    Dib& GetScrubberTail() { return m_scrubberTail; }
    // Repaints ruler and tracks in one pass; false when that pass is running already.
    bool UpdateTracks();
    // Drop and edit markers across the tracks.
    void MarkRange(int x1, int x2, Track* target, int kind);
    void ClearMarks();
    void InvalidateAudioTrackRange(int x1, int x2);
    int GetAutoScrollInterval() const { return kAutoScrollInterval; }
    Ruler* GetRuler() const { return m_ruler.get(); }

    // ---- the movie view ----
    Timecode SelectViaKeyboard(int kind, int extend) override;
    Timecode SelectViaMouse(int index, int keyFlags, int preview) override;
    Timecode SelectViaTrackerRect(RECT rect, int keyFlags, int preview) override;
    void EnsureVisible(Timecode t, bool showClip) override;
    void ShowClip(int index) override;
    void UpdateAll() override;
    void RedrawChangedClips(bool commit) override;
    bool CanPageDown() override;
    bool CanPageUp() override;
    void PageDown() override;
    void PageUp() override;
    void RecalcLayout() override;

    // ---- selection and editing keys ----
    void TrackerSelect(UINT keyFlags, CPoint screenPoint);
    void KeyTrim(bool startEdge, bool overlap, int delta);
    void OnCancelDrag();

    // Until the window exists, range, slider and mapping work from the screen layout alone.
    Timecode m_scrubberTime = 0;
    double m_start = 0.0;
    double m_span = kMinimumSpan;
    double m_savedStart = 0.0;
    double m_savedSpan = kMinimumSpan;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg LRESULT OnSliderMessage(WPARAM id, LPARAM position);
    afx_msg LRESULT OnStepButtonMessage(WPARAM id, LPARAM);
    afx_msg LRESULT OnSliderPageMessage(WPARAM forward, LPARAM);
    afx_msg BOOL OnToolTipNeedText(UINT id, NMHDR* header, LRESULT* result);
    afx_msg void OnKeyTrim(UINT id);
    afx_msg void OnCancelDragCommand() { OnCancelDrag(); }
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;
    DECLARE_MESSAGE_MAP()

private:
    void UpdateSlider();
    // Ruler range, slider position, scrubber and tracks after the start moved.
    void FollowStart();
    void PlaceChildren();
    void BuildPanelBitmap();
    void ApplyRange(double start, double span);

    StepButton m_stepLeft;
    StepButton m_stepRight;
    Slider m_slider;
    InvisibleButton m_hotSpots[5];
    std::unique_ptr<Ruler> m_ruler;
    std::unique_ptr<Track> m_tracks[5];
    Timecode m_dropTime = 0;
    int m_nDropTrack = 0;
    Dib m_skin[skinCount];
    POINT m_grabPoint = {0, 0};
    Timecode m_nearDistance = 0;
    BOOL m_bTrimming = FALSE;
    BOOL m_bHideWaveforms = FALSE;
    int m_nScrubberMode = 0;
    int m_nScrubberX = 0;
    RECT m_headRect = {0, 0, 0, 0};
    RECT m_tailRect = {0, 0, 0, 0};
    Dib m_scrubberHead;
    Dib m_scrubberTail;
    std::unique_ptr<WaveformBuilder> m_waveformBuilder;
};

// The movie window's time line; null without a movie window.
Timeline* GetTimeline();
