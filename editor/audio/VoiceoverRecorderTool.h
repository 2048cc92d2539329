// The toolbox's voice-over panel (dialog template 1013): the record and stop button, the level
// slider, a meter fed by the recording line's peak, and a lamp that blinks while the recorder
// stands by or records, with a countdown of three pictures before recording starts. While it is
// the open tool it also stops a recording that reaches a sound-effect clip or the end of the
// movie, half a second later. The countdown and that wait hold the editor until they end.
#pragma once
#include "model/Dib.h"
#include "shell/Caliper.h"
#include "shell/DibButton.h"
#include "shell/DibProgress.h"
#include "views/Tool.h"

class VoiceoverRecorderTool : public Tool {
    DECLARE_DYNAMIC(VoiceoverRecorderTool)
public:
    enum { IDD = 1013, idRecord = 1843, idSlider = 1844 };
    // The 100 ms tick while active.
    enum { kTimerId = 3042 };
    enum { kBlinkPeriod = 1600, kBlinkOn = 1400, kAutoStopDelay = 500 };
    // The lamp pictures; kLampNone marks that none is shown.
    enum { lampStandbyOn = 0, lampStandbyOff = 1, lampRecordingOn = 2, lampRecordingOff = 3, kLampNone = 4 };

    explicit VoiceoverRecorderTool(CWnd* parent = NULL);
    ~VoiceoverRecorderTool() override;

    // Starts the 100 ms tick (on); off stops it, and a recording in progress is stopped.
    void Activate(bool activate, bool animated) override;
    // While the recorder is idle: recording can start only where no sound-effect clip lies.
    void Refresh() override;
    // The button and the lamp for the recorder's state; nothing while the tool is not active.
    void Update();
    // Shows 3, 2 and 1 (one second, one second, half a second) and returns when they are done.
    void Countdown();
    // Moves the slider to the level.
    void SetVolume(int level);

    // The lamp of a recorder state at a time of the system tick.
    static int LampFor(int state, DWORD tick);
    BOOL IsCountingDown() const { return m_bCountingDown; }
    int GetLampShown() const { return m_nLampShown; }
    BOOL IsActive() const { return m_nTimer != 0; }
    DibButton& GetRecordButton() { return m_record; }
    Slider& GetSlider() { return m_slider; }
    DibProgress& GetMeter() { return m_meter; }
    // Where the lamp and the countdown are drawn.
    CRect GetLampRect() const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT id);
    afx_msg void OnRecord();
    afx_msg LRESULT OnSliderMoved(WPARAM id, LPARAM position);
    afx_msg BOOL OnRecorderToolTip(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    // Stops as the button would while recording.
    void StopRecording();
    void OnTick();
    // Draws the lamp picture unless it is the one shown.
    void DrawLamp(int index);
    void DrawPicture(Dib& picture);

    DibButton m_record;
    Slider m_slider;
    DibProgress m_meter;
    Dib m_lamps[4];
    Dib m_countdown[3];
    UINT_PTR m_nTimer = 0;
    BOOL m_bCountingDown = FALSE;
    int m_nLampShown = lampRecordingOff;
    int m_nMeter = 0;
};
