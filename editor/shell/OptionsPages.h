// The options sheet: five pages over the editor's preferences. OK applies every value as one
// undoable OptionsCommand; Cancel changes nothing, except that the capture page puts back the
// brightness, the record level and the camcorder-audio choice it applied while it was open.
#pragma once
#include "model/OptionsCommand.h"
#include "model/TimecodeCtrl.h"
#include "shell/Caliper.h"
#include "shell/PropertySheets.h"
#include "shell/XDC.h"

class AudioMixer;

// A page's share of the option record: filled before the sheet opens, read back after OK.
class OptionsPage : public TPropertyPage {
public:
    explicit OptionsPage(UINT templateId) : TPropertyPage(templateId) {}
    virtual void LoadSettings(const OptionsCommand::Record& record) = 0;
    virtual void SaveInto(OptionsCommand::Record& record) = 0;
    BOOL OnKillActive() override;

protected:
    // A vertical or horizontal bitmap slider 0..100 with its value text below it.
    void SetUpSlider(Slider& slider, XStatic& text, BOOL horizontal);
    static void SizeToChannel(Slider& slider);
    // The list's entry whose text is value's, else the first.
    static void SelectText(CComboBox& list, const CString& text);
    static CString SelectedText(CComboBox& list);
};

class OptionsCapturePage : public OptionsPage {
public:
    enum { IDD = 1385 };
    OptionsCapturePage();
    ~OptionsCapturePage() override;

    void LoadSettings(const OptionsCommand::Record& record) override;
    void SaveInto(OptionsCommand::Record& record) override;
    // Cancel: the three values applied while the page was open go back.
    void RestoreLiveSettings();

    int m_brightness, m_volume, m_halfRate, m_camcorderAudioIn;
    CString m_format, m_rate;
    int m_openBrightness, m_openVolume, m_openCamcorderAudioIn;
    Slider m_brightnessSlider, m_volumeSlider;
    XStatic m_brightnessText, m_volumeText;
    CComboBox m_formatList, m_rateList;
    AudioMixer* m_pMixer;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg LRESULT OnSliderPosition(WPARAM id, LPARAM);
    afx_msg void OnCamcorderAudio(UINT id);
    DECLARE_MESSAGE_MAP()
};

class OptionsEditPage : public OptionsPage {
public:
    enum { IDD = 1386 };
    OptionsEditPage() : OptionsPage(IDD) {}

    void LoadSettings(const OptionsCommand::Record& record) override;
    void SaveInto(OptionsCommand::Record& record) override;

    int m_displayAutoTrim, m_largeThumbnails;
    CString m_format, m_rate;
    int m_durations[4];  // transition, graphic, volume fade, auto-trim (frames)
    CComboBox m_formatList, m_rateList;
    TimecodeCtrl m_timecodes[4];
    Dib m_timecodeBackground;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void CreateTimecodeControl(int index);
};

class OptionsMakeTapeVideoPage : public OptionsPage {
public:
    enum { IDD = 1388 };
    OptionsMakeTapeVideoPage() : OptionsPage(IDD) {}

    void LoadSettings(const OptionsCommand::Record& record) override;
    void SaveInto(OptionsCommand::Record& record) override;

    int m_recordDelay, m_pauseDelay, m_recPauseTimeout, m_recHold, m_infraredBursts;
    int m_initialRecPause, m_finalStop, m_highSpeedSeek, m_quorvin, m_stabilization, m_startPosition;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class OptionsMakeTapeAudioPage : public OptionsPage {
public:
    enum { IDD = 1387 };
    OptionsMakeTapeAudioPage() : OptionsPage(IDD) {}

    void LoadSettings(const OptionsCommand::Record& record) override;
    void SaveInto(OptionsCommand::Record& record) override;

    int m_renderCd, m_irRecordSound, m_cdLevel, m_masterVolume;
    CString m_format, m_rate;
    CComboBox m_formatList, m_rateList;
    Slider m_cdLevelSlider, m_masterSlider;
    XStatic m_cdLevelText, m_masterText;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg void OnRenderCd();
    afx_msg LRESULT OnSliderPosition(WPARAM id, LPARAM);
    DECLARE_MESSAGE_MAP()
};

class OptionsMakeFilePage : public OptionsPage {
public:
    enum { IDD = 1392 };
    OptionsMakeFilePage() : OptionsPage(IDD) {}

    void LoadSettings(const OptionsCommand::Record& record) override;
    void SaveInto(OptionsCommand::Record& record) override;

    CString m_videoCompressor, m_audioCompressor, m_rateText, m_format, m_rate;
    int m_width, m_height, m_quality;
    CComboBox m_videoList, m_audioList, m_rateList, m_formatList, m_audioRateList;
    Slider m_qualitySlider;
    XStatic m_qualityText;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg void OnHeightLeft();
    afx_msg void OnWidthLeft();
    afx_msg LRESULT OnSliderPosition(WPARAM id, LPARAM);
    DECLARE_MESSAGE_MAP()
};

class OptionsSheet : public TPropertySheet {
public:
    OptionsSheet(UINT captionId, CWnd* parent, UINT firstPage);

    // IDOK after the values went in as one command; IDCANCEL otherwise.
    int DoModal() override;
    void OnPageActivated(int index) override;

    // The page the sheet opens on next; -1 until a page was active.
    static int s_lastPage;
    // The file conformer's options button opens the sheet on the make-file page.
    static void OpenOnMakeFilePage() { s_lastPage = 4; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()
};
