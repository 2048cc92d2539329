/*
 * Drives the volume panel by turning slider rides and fade buttons into envelope edits and keeping
 * the controls in step with the play position. Refresh advances a running ride and then redraws
 * from the envelopes the timeline holds. A ride runs from BeginSlide through repeated ApplySlide
 * calls, which preview on a copy of the snapshot, to CommitSlide, which swaps the preview for an
 * undoable command. These steps share the sliding track, the snapshot, the ramp's start and the
 * last applied setting; a snapshot exists whenever a track is sliding.
 */
#include "audio/VolumeChangerTool.h"

#include <cstdlib>
#include <mutex>

#include "audio/FadeVolumeCommand.h"
#include "audio/SlideVolumeCommand.h"
#include "content/MediaFile.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "shell/ResourceLibraries.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "views/Timeline.h"
#include "views/Track.h"

namespace {

// An index here is also the column in m_sliders and m_meters. Column maps the other way and has to
// change together with this table.
const int kTracks[3] = {0, 3, 4};

Timecode PlayerTime() {
    Movie* movie = Movie::GetCurrent();
    return movie ? movie->GetPlayerTime() : Timecode(0);
}

Timecode FadeLength() {
    Settings* settings = GetSettings();
    return Timecode(settings ? settings->GetVolumeFadeDuration() : 0);
}

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

IMPLEMENT_DYNAMIC(VolumeChangerTool, Tool)

BEGIN_MESSAGE_MAP(VolumeChangerTool, Tool)
    ON_COMMAND_RANGE(VolumeChangerTool::idFadeIn0, VolumeChangerTool::idFadeOut4, VolumeChangerTool::OnFadeButton)
    ON_MESSAGE(WM_RANGE_POSITION, VolumeChangerTool::OnSliderMessage)
END_MESSAGE_MAP()

VolumeChangerTool::VolumeChangerTool(CWnd* parent) : Tool(IDD, parent) {}

VolumeChangerTool::~VolumeChangerTool() = default;

// The division is whole: 30 frames per second give a step of 7. The value is worked out at the
// first call and kept from then on.
Timecode VolumeChangerTool::GetStep() {
    static const Timecode step(Timecode::GetFramesPerSecond() / 4);
    return step;
}

// Track 0 is looked up as row 2 of the timeline. The result is NULL without a timeline, so callers
// test it.
Track* VolumeChangerTool::TrackWindow(int track) {
    Timeline* timeline = GetTimeline();
    return timeline ? timeline->GetTrack(track == 0 ? 2 : track) : NULL;
}

BOOL VolumeChangerTool::OnInitDialog() {
    Tool::OnInitDialog();
    m_background.LoadResource("TOOL_VOLUME_CHANGER_BGD");
    ResourceLibraries* libraries = GetResourceLibraries();
    const bool large = !libraries || libraries->GetScreenSize().cx > 800;
    const char* channel = large ? "TOOL_VOLUME_SLIDER_BGD" : "TOOL_VOLUME_SLIDER_BGD_SMALL";
    const char* meterBack = large ? "TOOL_VOLUME_METER_BGD" : "TOOL_VOLUME_METER_BGD_SMALL";
    const char* meterFront = large ? "TOOL_VOLUME_METER_FGD" : "TOOL_VOLUME_METER_FGD_SMALL";
    ScreenLayout* layout = GetScreenLayout();
    // Without a layout none of the controls is set up; the GetSafeHwnd tests in the other methods
    // cover that state.
    if (!layout)
        return TRUE;
    const struct {
        UINT slider;
        const RECT* sliderRect;
        const RECT* meterRect;
        const RECT* fadeIn;
        const RECT* fadeOut;
    } columns[3] = {
        {idSlider0, layout->GetVolumeChangerToolRect1(), layout->GetVolumeChangerToolRect2(),
         layout->GetVolumeChangerToolRect3(), layout->GetVolumeChangerToolRect4()},
        {idSlider3, layout->GetVolumeChangerToolVolumeSliderRect(), layout->GetVolumeChangerToolRect5(),
         layout->GetVolumeChangerToolRect6(), layout->GetVolumeChangerToolRect7()},
        {idSlider4, layout->GetVolumeChangerToolVolumeSliderRect2(), layout->GetVolumeChangerToolRect8(),
         layout->GetVolumeChangerToolRect9(), layout->GetVolumeChangerToolRect10()},
    };
    for (int c = 0; c < 3; ++c) {
        Slider& slider = m_sliders[c];
        if (slider.Create(NULL, "", WS_CHILD | WS_VISIBLE, *columns[c].sliderRect, this, columns[c].slider)) {
            slider.Initialize(channel, "TOOL_VOLUME_SLIDER_THUMB", FALSE, FALSE, FALSE, columns[c].sliderRect);
            slider.SetRange(0, 1000);
            slider.SetPos(VolumeSetting::defaultLevel);
        }
        DibProgress& meter = m_meters[c];
        if (meter.Create(WS_CHILD | WS_VISIBLE, *columns[c].meterRect, this, 0)) {
            meter.Initialize(meterBack, meterFront, 0, 1, 2);
            meter.SetRange(0, 1000);
        }
        const RECT* places[2] = {columns[c].fadeIn, columns[c].fadeOut};
        for (int b = 0; b < 2; ++b) {
            // Buttons and ids both run in pairs, fade in first: column 1 with b = 1 is
            // m_buttons[3] and id 1922. The buttons come from the dialog template, so they are
            // subclassed and moved, not created.
            DibButton& button = m_buttons[c * 2 + b];
            const UINT id = idFadeIn0 + c * 2 + b;
            if (button.SubclassDlgItem(id, this) && button.Initialize(0, DibButton::kindDialog))
                button.SetWindowPos(NULL, places[b]->left, places[b]->top, 0, 0,
                                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    Refresh();
    return TRUE;
}

// Reading can move the slider: 460 is 40 away from the default and is put back to 500, while 450
// is exactly 50 away and stays. Without a ride the result is the default level at the play
// position.
VolumeSetting VolumeChangerTool::GetSliderSetting() {
    const Timecode time = PlayerTime();
    int level = VolumeSetting::defaultLevel;
    if (m_nSlidingTrack >= 0) {
        Slider& slider = GetSlider(m_nSlidingTrack);
        level = slider.GetPos();
        // A detent at the default level.
        if (std::abs(level - VolumeSetting::defaultLevel) < kDetent) {
            slider.SetPos(VolumeSetting::defaultLevel);
            level = VolumeSetting::defaultLevel;
        }
    }
    return VolumeSetting(level, time);
}

// The ride advances first, so the meters and sliders below show the envelope this tick has just
// drawn.
void VolumeChangerTool::Refresh() {
    OnSlideTick();
    const Timecode t = PlayerTime();
    for (int track : kTracks)
        UpdateMeter(track, t);
    const Timecode length = FadeLength();
    for (int track : kTracks) {
        for (BOOL fadeIn : {TRUE, FALSE}) {
            DibButton& button = GetFadeButton(track, fadeIn);
            if (button.GetSafeHwnd())
                button.EnableWindow(CanFade(track, t, length, fadeIn));
        }
        Track* window = TrackWindow(track);
        Slider& slider = GetSlider(track);
        if (slider.GetSafeHwnd())
            slider.EnableWindow(window && window->IsInsideClip(t));
    }
}

// With t at 100 and a length of 30, a fade in needs a clip at 100 and a fade out needs one at 70.
BOOL VolumeChangerTool::CanFade(int track, Timecode t, Timecode length, BOOL fadeIn) {
    if (!fadeIn)
        t = t - length;
    Track* window = TrackWindow(track);
    return window && window->IsInsideClip(t);
}

void VolumeChangerTool::UpdateMeter(int track, Timecode t) {
    const double amplitude = PeakAt(t, track);
    Track* window = TrackWindow(track);
    VolumeList* envelope = window ? window->GetVolumeList() : NULL;
    const int level = envelope ? envelope->GetLevelAt(t) : VolumeSetting::defaultLevel;
    // The sliders of the tracks not being ridden follow their envelopes.
    if (track != m_nSlidingTrack && GetSlider(track).GetSafeHwnd())
        GetSlider(track).SetPos(level);
    Player* player = GetPlayer();
    if (GetMeter(track).GetSafeHwnd())
        GetMeter(track).SetPos(static_cast<int>(level * amplitude * 1.7), player && player->IsPlaying());
}

double VolumeChangerTool::PeakAt(Timecode t, int track) {
    Track* window = TrackWindow(track);
    Clip* clip = window ? window->FindClipAt(t, 7, 0) : NULL;
    if (!clip)
        return 0.0;
    std::lock_guard<std::recursive_mutex> media(MediaFile::SharingLock());
    MediaFile* file = clip->GetMediaSource(1);
    if (!file)
        return 0.0;
    // The position is first taken into the source: for a clip that starts at 100 with a trim start
    // of 20, t = 130 is frame 50 of the file. Frames are then scaled to samples.
    const int sample = static_cast<int>((t - clip->GetStart() + clip->GetTrimStart()).GetValue() * file->GetRate() /
                                        Timecode::GetFramesPerSecond());
    short minimum = 0, maximum = 0;
    if (!file->GetPeaks(sample, sample + 50, &minimum, &maximum))
        return 0.0;
    // The peaks are 16-bit, so they lie at most 65535 apart and the result stays just below 1.
    return (maximum - minimum) * (1.0 / 65536);
}

void VolumeChangerTool::Fade(int track, BOOL fadeIn) {
    const Timecode t = PlayerTime(), length = FadeLength();
    if (!CanFade(track, t, length, fadeIn))
        return;
    FadeVolumeCommand(track, t, length, fadeIn).Execute(TRUE);
    Refresh();
}

// The six ids are consecutive: 1922 - 1919 is 3, which gives column 1, so track 3, and the
// remainder 1 means fade out.
void VolumeChangerTool::OnFadeButton(UINT id) {
    const int column = (id - idFadeIn0) / 2;
    Fade(kTracks[column], (id - idFadeIn0) % 2 == 0);
}

// Messages during a drag begin the ride once and then tick it; a message without a drag ends it.
// When BeginSlide refuses the track, the refresh sets its slider back to the envelope's level.
LRESULT VolumeChangerTool::OnSliderMessage(WPARAM id, LPARAM) {
    int track = -1;
    for (int c = 0; c < 3; ++c)
        if (id == idSlider0 + static_cast<UINT>(c))
            track = kTracks[c];
    if (track < 0)
        return 1;
    if (GetSlider(track).IsDragging()) {
        if (track != m_nSlidingTrack)
            BeginSlide(track);
        Refresh();
    } else {
        // The commit needs m_nSlidingTrack; were it cleared first, CommitSlide would return
        // without recording the ramp.
        CommitSlide();
        m_nSlidingTrack = -1;
        Refresh();
    }
    return 1;
}

BOOL VolumeChangerTool::BeginSlide(int track) {
    Track* window = TrackWindow(track);
    if (!window || !window->IsInsideClip(PlayerTime()))
        return FALSE;
    // Set before GetSliderSetting runs below, which would otherwise return the default level
    // instead of this slider's.
    m_nSlidingTrack = track;
    VolumeList* envelope = window->GetVolumeList();
    m_snapshot = RefPtr<VolumeList>(envelope ? envelope->Clone() : new VolumeList(0));
    m_rampStart = m_lastApplied = GetSliderSetting();
    return TRUE;
}

void VolumeChangerTool::OnSlideTick() {
    if (m_nSlidingTrack < 0)
        return;
    const VolumeSetting p = GetSliderSetting();
    if (p == m_lastApplied)
        return;
    // For a ramp that began at 500 and was last applied at 600, a slider now at 550 turns the
    // direction from 1 to -1: the rise is committed, and the fall becomes a ramp of its own that
    // starts at 600.
    const int oldDirection = Sign(m_lastApplied.GetLevel() - m_rampStart.GetLevel());
    const int newDirection = Sign(p.GetLevel() - m_lastApplied.GetLevel());
    // A short pause in a movement is not yet a hold.
    if (oldDirection != 0 && newDirection == 0 && p.GetTime() - m_lastApplied.GetTime() < GetStep())
        return;
    if (oldDirection != newDirection && m_lastApplied != m_rampStart)
        CommitSlide();
    ApplySlide();
}

void VolumeChangerTool::ApplySlide() {
    if (m_nSlidingTrack < 0 || !m_snapshot)
        return;
    const VolumeSetting p = GetSliderSetting();
    // Each tick draws the whole ramp on a fresh copy of the snapshot; drawing on the previous
    // preview would pile ramp upon ramp.
    RefPtr<VolumeList> live(m_snapshot->Clone());
    live->SlideVolume(p, m_rampStart.GetTime());
    Timeline* timeline = GetTimeline();
    // Track 0 is shown on rows 0 and 2 alike; for the others the second entry is -1 and is passed
    // over.
    for (int kind : {m_nSlidingTrack, m_nSlidingTrack == 0 ? 2 : -1}) {
        Track* window = timeline && kind >= 0 ? timeline->GetTrack(kind) : NULL;
        if (window) {
            window->SetVolumeList(live);
            window->UpdateWindow();
        }
    }
    Player* player = GetPlayer();
    if (player && player->GetPlayerWnd())
        player->GetPlayerWnd()->SetVolumeList(live, m_nSlidingTrack);
    m_lastApplied = p;
}

void VolumeChangerTool::CommitSlide() {
    if (m_nSlidingTrack < 0 || m_lastApplied == m_rampStart)
        return;
    // The live ramp makes way for the command, whose undo keeps the envelope from before the ramp.
    Timeline* timeline = GetTimeline();
    for (int kind : {m_nSlidingTrack, m_nSlidingTrack == 0 ? 2 : -1})
        if (Track* window = timeline && kind >= 0 ? timeline->GetTrack(kind) : NULL)
            window->SetVolumeList(RefPtr<VolumeList>(m_snapshot->Clone()));
    // The command gets the last previewed setting, not the slider's present one, so the record
    // matches the preview.
    SlideVolumeCommand(m_nSlidingTrack, m_lastApplied, m_rampStart.GetTime()).Execute(TRUE);
    Track* window = TrackWindow(m_nSlidingTrack);
    VolumeList* envelope = window ? window->GetVolumeList() : NULL;
    // The ride can go on after a commit, so the next ramp starts where this one ended, on the
    // envelope the command left in the track.
    m_snapshot = RefPtr<VolumeList>(envelope ? envelope->Clone() : new VolumeList(0));
    m_rampStart = m_lastApplied;
}
