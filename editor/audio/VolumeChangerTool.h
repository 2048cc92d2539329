// The toolbox's volume panel (template 1011): like the faders of a mixing desk, a vertical slider
// and a level meter for each audio track (the scenes' sound, sound effects, music) and a fade in
// and a fade out button. A slider ridden while the movie plays draws the envelope live at the play
// position and is heard at once; the ride is recorded as ramps, one undoable step for each run
// in one direction and each pause of at least a quarter second. The meters show the track's level
// at the play position: the envelope's level times the sound's peak there.
#pragma once
#include "audio/VolumeList.h"
#include "audio/VolumeSetting.h"
#include "model/RefPtr.h"
#include "shell/Caliper.h"
#include "shell/DibButton.h"
#include "shell/DibProgress.h"
#include "views/Tool.h"

class Track;

class VolumeChangerTool : public Tool {
    DECLARE_DYNAMIC(VolumeChangerTool)
public:
    enum { IDD = 1011 };
    enum { idSlider0 = 1916, idSlider3 = 1917, idSlider4 = 1918 };
    enum { idFadeIn0 = 1919, idFadeOut0 = 1920, idFadeIn3 = 1921, idFadeOut3 = 1922, idFadeIn4 = 1923, idFadeOut4 = 1924 };
    // Slider positions this close to the default level snap to it.
    enum { kDetent = 50 };

    explicit VolumeChangerTool(CWnd* parent = NULL);
    ~VolumeChangerTool() override;

    // The ride's tick, the meters, which fade buttons and sliders can be used at the play position.
    void Refresh() override;

    // The sliding track's slider at the play position; near the middle the slider snaps to 500.
    VolumeSetting GetSliderSetting();
    // Whether the track has a real clip where a fade would begin (a fade out ends at t).
    BOOL CanFade(int track, Timecode t, Timecode length, BOOL fadeIn);
    void UpdateMeter(int track, Timecode t);
    // The sound's amplitude on the track at t, 0 to 1.
    double PeakAt(Timecode t, int track);
    void Fade(int track, BOOL fadeIn);
    // The ride of a slider: begun on a track with a clip at the play position, applied live at each
    // tick, committed as a ramp at each change of direction and at the release.
    BOOL BeginSlide(int track);
    void OnSlideTick();
    void ApplySlide();
    void CommitSlide();

    int GetSlidingTrack() const { return m_nSlidingTrack; }
    Slider& GetSlider(int track) { return m_sliders[Column(track)]; }
    DibProgress& GetMeter(int track) { return m_meters[Column(track)]; }
    DibButton& GetFadeButton(int track, BOOL fadeIn) { return m_buttons[Column(track) * 2 + (fadeIn ? 0 : 1)]; }
    // A quarter second in frames.
    static Timecode GetStep();
    // The column of a track number (0, 3, 4).
    static int Column(int track) { return track == 0 ? 0 : track == 3 ? 1 : 2; }

protected:
    BOOL OnInitDialog() override;

    afx_msg void OnFadeButton(UINT id);
    afx_msg LRESULT OnSliderMessage(WPARAM id, LPARAM position);
    DECLARE_MESSAGE_MAP()

private:
    // The timeline's window of a track number (the scenes' sound on the primary audio row).
    static Track* TrackWindow(int track);

    int m_nSlidingTrack = -1;
    VolumeSetting m_rampStart;
    VolumeSetting m_lastApplied;
    RefPtr<VolumeList> m_snapshot;
    // In the order of the columns: fade in and fade out of each.
    DibButton m_buttons[6];
    Slider m_sliders[3];
    DibProgress m_meters[3];
};
