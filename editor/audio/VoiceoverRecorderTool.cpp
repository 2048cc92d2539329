/*
 * Works from a 100 ms timer that Activate starts and kills: each tick compares the player's
 * position with the movie, may end the recording, then refreshes the lamp and the meter. The panel
 * holds no recording state of its own but asks the recorder each time, and button clicks and
 * slider moves leave as commands. Lamp and countdown share one rectangle, so m_nLampShown
 * remembers which lamp is there and m_bCountingDown keeps the lamp from covering the count. The
 * countdown and the wait before an automatic stop sleep on the calling thread, so no messages are
 * handled meanwhile.
 */
#include "audio/VoiceoverRecorderTool.h"

#include "audio/VoiceoverRecordCommand.h"
#include "audio/VoiceoverRecorder.h"
#include "audio/VoiceoverStopCommand.h"
#include "audio/VoiceoverVolumeCommand.h"
#include "media/Player.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

// The order must match the lamp values of the header, because DrawLamp uses them as indexes into
// m_lamps.
const char* const kLampNames[4] = {"TOOL_VOICEOVER_STANDBY_ON", "TOOL_VOICEOVER_STANDBY_OFF",
                                   "TOOL_VOICEOVER_RECORDING_ON", "TOOL_VOICEOVER_RECORDING_OFF"};
const char* const kCountdownNames[3] = {"TOOL_VOICEOVER_3", "TOOL_VOICEOVER_2", "TOOL_VOICEOVER_1"};
// How long each countdown picture stays.
const UINT kCountdownSteps[3] = {1000, 1000, 500};
const UINT kRecordCaption = 1276, kStopCaption = 1271, kRecordTip = 50656, kStopTip = 50657;

VoiceoverRecorder* Recorder() { return VoiceoverRecorder::Get(); }

// Without a recorder the panel behaves as if one were idle.
int RecorderState() {
    VoiceoverRecorder* recorder = Recorder();
    return recorder ? recorder->GetState() : VoiceoverRecorder::stateIdle;
}

}  // namespace

IMPLEMENT_DYNAMIC(VoiceoverRecorderTool, Tool)

BEGIN_MESSAGE_MAP(VoiceoverRecorderTool, Tool)
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_BN_CLICKED(VoiceoverRecorderTool::idRecord, VoiceoverRecorderTool::OnRecord)
    ON_MESSAGE(WM_RANGE_POSITION, VoiceoverRecorderTool::OnSliderMoved)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, VoiceoverRecorderTool::OnRecorderToolTip)
END_MESSAGE_MAP()

VoiceoverRecorderTool::VoiceoverRecorderTool(CWnd* parent) : Tool(IDD, parent) {}

VoiceoverRecorderTool::~VoiceoverRecorderTool() = default;

void VoiceoverRecorderTool::DoDataExchange(CDataExchange* dx) {
    Tool::DoDataExchange(dx);
    DDX_Control(dx, idRecord, m_record);
}

BOOL VoiceoverRecorderTool::OnInitDialog() {
    Tool::OnInitDialog();
    m_background.LoadResource("TOOL_VOICEOVER_RECORDER_BGD");
    for (int i = 0; i < 4; ++i)
        m_lamps[i].LoadResource(kLampNames[i]);
    for (int i = 0; i < 3; ++i)
        m_countdown[i].LoadResource(kCountdownNames[i]);
    ScreenLayout* layout = GetScreenLayout();
    // If the button cannot be set up, the slider and the meter are still made.
    if (m_record.GetSafeHwnd() && m_record.Initialize(DibButton::styleCheck, DibButton::kindNamed)) {
        m_record.DrawToggleCaptions(LoadResString(kRecordCaption), LoadResString(kStopCaption));
        if (layout)
            m_record.SetWindowPos(NULL, layout->GetVoiceoverRecorderToolRect1()->left,
                                  layout->GetVoiceoverRecorderToolRect1()->top, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const CRect sliderRect = layout ? CRect(*layout->GetVoiceoverRecorderToolVolumeSliderRect()) : CRect(0, 0, 24, 170);
    if (m_slider.Create(NULL, "", WS_CHILD | WS_VISIBLE, sliderRect, this, idSlider)) {
        m_slider.Initialize("TOOL_VOLUME_SLIDER_BGD", "TOOL_VOLUME_SLIDER_THUMB", FALSE, FALSE, FALSE, &sliderRect);
        // The same scale as the voice-over level, since OnSliderMoved passes the position on
        // unconverted.
        m_slider.SetRange(0, 1000);
        VoiceoverRecorder* recorder = Recorder();
        m_slider.SetPos(recorder ? recorder->GetVoiceoverLevel() : 1000);
    }
    const CRect meterRect = layout ? CRect(*layout->GetVoiceoverRecorderToolVolumeMeterRect()) : CRect(0, 0, 12, 170);
    if (m_meter.Create(WS_CHILD | WS_VISIBLE, meterRect, this, 0)) {
        m_meter.Initialize("TOOL_VOLUME_METER_BGD", "TOOL_VOLUME_METER_FGD", 0, 1, 2);
        // Matches the 0 to 100 that GetLevel returns.
        m_meter.SetRange(0, 100);
        m_meter.SetPos(0);
    }
    return TRUE;
}

CRect VoiceoverRecorderTool::GetLampRect() const {
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetVoiceoverRecorderToolRect2()) : CRect(0, 0, 64, 64);
}

// The lamp is on for the first 1400 ms of every 1600: tick 2900 leaves 1300 and is on, tick 3100
// leaves 1500 and is off.
int VoiceoverRecorderTool::LampFor(int state, DWORD tick) {
    const bool on = tick % kBlinkPeriod < kBlinkOn;
    switch (state) {
    case VoiceoverRecorder::stateStandby:
    case VoiceoverRecorder::stateBusy:
        return on ? lampStandbyOn : lampStandbyOff;
    case VoiceoverRecorder::stateRecording:
        return on ? lampRecordingOn : lampRecordingOff;
    default:
        return lampRecordingOff;
    }
}

void VoiceoverRecorderTool::Activate(bool activate, bool animated) {
    CWaitCursor wait;
    Tool::Activate(activate, animated);
    if (activate) {
        // m_nTimer is also the sign that the tool is active, so a repeated activation keeps the
        // running timer.
        if (GetSafeHwnd() && !m_nTimer)
            m_nTimer = SetTimer(kTimerId, 100, NULL);
    } else {
        if (m_nTimer && GetSafeHwnd())
            KillTimer(m_nTimer);
        // Cleared before the stop below, so that an Update arriving during it returns at once; the
        // button is therefore unchecked here by hand.
        m_nTimer = 0;
        // Closing the tool ends the recording it started.
        if (RecorderState() == VoiceoverRecorder::stateRecording) {
            m_record.SetCheck(0);
            VoiceoverStopCommand().Execute(TRUE);
        }
    }
    if (GetSafeHwnd())
        UpdateWindow();
}

// Only the idle state is handled: during a recording the same button is the way to stop and must
// not be disabled because of a clip.
void VoiceoverRecorderTool::Refresh() {
    if (RecorderState() == VoiceoverRecorder::stateIdle && m_record.GetSafeHwnd())
        m_record.EnableWindow(!VoiceoverRecorder::IsOverVoiceoverClip());
}

void VoiceoverRecorderTool::Update() {
    if (!m_nTimer || !m_record.GetSafeHwnd())
        return;
    const int state = RecorderState();
    // Standby and busy take no clicks; recording does, because the button then stops it.
    m_record.EnableWindow(state == VoiceoverRecorder::stateIdle || state == VoiceoverRecorder::stateRecording);
    m_record.SetCheck(state != VoiceoverRecorder::stateIdle);
    if (!m_bCountingDown)
        DrawLamp(state == VoiceoverRecorder::stateIdle        ? lampRecordingOff
                 : state == VoiceoverRecorder::stateRecording ? lampRecordingOn
                                                              : lampStandbyOn);
}

// The user waits for the count with the editor: nothing else happens until it ends, so that the
// recording begins within the same command.
void VoiceoverRecorderTool::Countdown() {
    if (!GetSafeHwnd())
        return;
    // Set before the first picture, so that neither a tick, an erase nor Update draws the lamp
    // over the count.
    m_bCountingDown = TRUE;
    for (int step = 0; step < 3; ++step) {
        // Drawn directly to the window, because no paint message is handled while the thread
        // sleeps.
        DrawPicture(m_countdown[step]);
        ::Sleep(kCountdownSteps[step]);
    }
    m_bCountingDown = FALSE;
    // The last picture stays until the lamp is drawn again.
    m_nLampShown = kLampNone;
}

// The level can change while the panel has no slider window; OnInitDialog then takes it from the
// recorder.
void VoiceoverRecorderTool::SetVolume(int level) {
    if (m_slider.GetSafeHwnd())
        m_slider.SetPos(level);
}

BOOL VoiceoverRecorderTool::OnEraseBkgnd(CDC* dc) {
    Tool::OnEraseBkgnd(dc);
    // Erasing removes the lamp picture. Without this reset DrawLamp would take it as still shown
    // and skip it.
    m_nLampShown = kLampNone;
    if (!m_bCountingDown)
        DrawLamp(LampFor(RecorderState(), ::GetTickCount()));
    return TRUE;
}

void VoiceoverRecorderTool::DrawLamp(int index) {
    // Skipping the picture already shown avoids redrawing on every tick, and the range test keeps
    // kLampNone out of the array.
    if (index == m_nLampShown || index < 0 || index >= 4)
        return;
    m_nLampShown = index;
    DrawPicture(m_lamps[index]);
}

void VoiceoverRecorderTool::DrawPicture(Dib& picture) {
    if (!GetSafeHwnd() || picture.IsEmpty())
        return;
    CClientDC dc(this);
    CRect lamp = GetLampRect();
    picture.Draw(&dc, &lamp);
}

void VoiceoverRecorderTool::OnTimer(UINT id) {
    switch (id) {
    case kTimerId:
        OnTick();
        break;
    default:
        Tool::OnTimer(id);
        break;
    }
}

void VoiceoverRecorderTool::OnTick() {
    VoiceoverRecorder* recorder = Recorder();
    Player* player = GetPlayer();
    if (recorder && player && recorder->GetState() == VoiceoverRecorder::stateRecording) {
        // With a duration of 300, e is 299, so a position of 299 already counts as the end.
        const Timecode p = player->GetPosition();
        // One frame before the play list's last position: a player that stops at its end may never
        // report the last one.
        const Timecode e = player->GetDuration() - 1;
        // The running recording is not on the track until it is stopped, so a clip found here is
        // another one. Without a movie only the end of the play list stops the recording.
        Movie* movie = Movie::GetCurrent();
        ClipList* clips = movie ? movie->GetClipList() : nullptr;
        const bool overClip = clips && clips->FindClipAt(p, VoiceoverRecorder::kTrack, 0, 0) != nullptr;
        // Half a second more is recorded, the editor waiting with it, before the stop.
        if ((p < e && overClip) || p >= e) {
            ::Sleep(kAutoStopDelay);
            // The stop command reads the player's position when it executes, which is after the
            // wait.
            StopRecording();
        }
    }
    // The state is asked again, since the stop above may have changed it.
    if (!m_bCountingDown)
        DrawLamp(LampFor(RecorderState(), ::GetTickCount()));
    if (recorder && m_meter.GetSafeHwnd())
        m_meter.SetPos(recorder->GetLevel(), TRUE);
}

void VoiceoverRecorderTool::StopRecording() {
    m_record.SetCheck(0);
    // Paints the button now, as the command runs before the next paint message is handled.
    UpdateWindow();
    VoiceoverStopCommand().Execute(TRUE);
}

void VoiceoverRecorderTool::OnRecord() {
    // The player's mode decides, not the recorder's state, because VoiceoverStopCommand makes the
    // same test before it takes the recording.
    if (VoiceoverRecorder::GetPlayerMode() == VoiceoverRecorder::modeRecording) {
        StopRecording();
        return;
    }
    m_record.SetCheck(1);
    UpdateWindow();
    VoiceoverRecordCommand().Execute(TRUE);
}

LRESULT VoiceoverRecorderTool::OnSliderMoved(WPARAM, LPARAM position) {
    VoiceoverVolumeCommand(static_cast<int>(position)).Execute(TRUE);
    return 0;
}

BOOL VoiceoverRecorderTool::OnRecorderToolTip(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    TOOLTIPTEXTA* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
    Settings* settings = GetSettings();
    // Tips are shown when there are no settings. The flag says that idFrom holds a window handle,
    // which GetDlgCtrlID below needs.
    if ((settings && !settings->GetToolTips()) || !(tip->uFlags & TTF_IDISHWND))
        return FALSE;
    if (static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom))) != idRecord)
        return ToolTipFromControlId(header);
    CString text = LoadResString(m_record.GetCheck() ? kStopTip : kRecordTip);
    if (text.IsEmpty())
        return FALSE;
    // szText has room for 80 characters, so a longer text is cut to 79 and the terminator.
    lstrcpyn(tip->szText, text, 80);
    return TRUE;
}
