/*
 * Runs the options dialog: five property pages that edit one OptionsCommand::Record. DoModal reads
 * the current record, lets the pages copy their parts into members and shows the sheet, while
 * DoDataExchange moves the members to and from the controls. After OK the pages write their
 * members into a copy of the record, which is executed as a command. The capture page applies
 * brightness, volume and camcorder audio while the sheet is open, so DoModal puts the opening
 * values back whichever way it closes.
 */
#include "shell/OptionsPages.h"

#include <algorithm>
#include <cstdlib>

#include "audio/AudioMixer.h"
#include "content/Transition.h"
#include "model/MovieFormat.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "shell/ZandorApp.h"
#include "views/MovieMakerWnd.h"

namespace {

// Places of the values in the option record.
enum {
    // LoadSettings and SaveInto of a page must use the same places. 34 and 40 have no name here
    // and are written by no page.
    rBrightness = 0, rHalfRate = 1, rCamcorderAudioIn = 2, rCaptureRate = 3, rCaptureBits = 4,
    rCaptureChannels = 5, rCaptureVolume = 6, rTransition = 7, rGraphic = 8, rVolumeFade = 9,
    rAutoTrimAmount = 10, rDisplayAutoTrim = 11, rLargeThumbnails = 12, rVoiceRate = 13, rVoiceBits = 14,
    rVoiceChannels = 15, rQuorvin = 16, rStabilization = 17, rStartPosition = 18, rHighSpeedSeek = 19,
    rRecordDelay = 20, rPauseDelay = 21, rRecPauseTimeout = 22, rRecHold = 23, rInfraredBursts = 24,
    rInitialRecPause = 25, rFinalStop = 26, rMasterVolume = 27, rIrRecordSound = 28, rCdLevel = 29,
    rRenderCd = 30, rCdRate = 31, rCdBits = 32, rCdChannels = 33, rVideoRate = 35, rVideoScale = 36,
    rWidth = 37, rHeight = 38, rQuality = 39, rFileRate = 41, rFileBits = 42, rFileChannels = 43
};

const UINT kHelpContext = 4;

int Value(const OptionsCommand::Record& r, int i) { return static_cast<int>(r.values[i]); }

// Each page's three-part audio choice as the lists show it.
CString FormatText(const OptionsCommand::Record& r, int channels, int bits) {
    // Channels and bits share one list text; the rate has a list of its own, so callers convert it
    // separately with AudioRateText.
    return MovieFormat::AudioFormatText(Value(r, channels), Value(r, bits));
}

// A slider's value text is painted over its own part of the page's background picture where it
// stands now, so that a new value replaces the old one instead of being drawn over it.
void PaintOverPageBackground(CWnd* page, XStatic& text) {
    // GetWindowRect answers in screen coordinates, but the background part is cut in the page's
    // client coordinates. Call this after the text has been moved, or it paints the picture of its
    // old place.
    CRect place;
    text.GetWindowRect(&place);
    page->ScreenToClient(&place);
    text.SetBackground(place, &GetDialogBitmap(dialogBgd));
    text.Invalidate();
}

// Undoes FormatText and AudioRateText by parsing the list texts back into numbers. The places are
// passed as channels, bits, rate, while the record holds them as rate, bits, channels (3, 4, 5 for
// capture). All three are plain ints, so the compiler does not notice a swap.
void StoreFormat(OptionsCommand::Record& r, const CString& format, const CString& rate, int channels, int bits,
                 int rateIndex) {
    r.values[channels] = MovieFormat::ParseAudioChannels(format);
    r.values[bits] = MovieFormat::ParseAudioBits(format);
    r.values[rateIndex] = MovieFormat::ParseAudioRate(rate);
}

}  // namespace

// ---- OptionsPage -------------------------------------------------------------------------------

BOOL OptionsPage::OnKillActive() {
    // SaveInto reads members, not controls, and runs after the sheet's windows are gone, so the
    // page has to be read when it is left. A failed exchange returns FALSE and keeps the user on
    // the page.
    if (!UpdateData(TRUE))
        return FALSE;
    return TPropertyPage::OnKillActive();
}

// A click beside the thumb jumps there; the window takes the channel image's size.
void OptionsPage::SizeToChannel(Slider& slider) {
    // A DIB's height can be negative for rows stored top-down, hence the absolute value. Without a
    // window or an image the slider keeps its size from the template.
    const Dib& surface = slider.GetSurface();
    if (slider.GetSafeHwnd() && !surface.IsEmpty())
        slider.SetWindowPos(NULL, 0, 0, surface.Width(), std::abs(surface.Height()),
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Prepares a slider running from 0 to 100 and the text that shows its value. The order counts: the
// slider takes its channel's size before the text is placed below it, and the text's background is
// taken last, from where the text finally stands.
void OptionsPage::SetUpSlider(Slider& slider, XStatic& text, BOOL horizontal) {
    slider.Initialize(horizontal ? "DIALOG_H_SLIDER_BGD" : "DIALOG_SLIDER_BGD",
                      horizontal ? "DIALOG_H_SLIDER_THUMB" : "DIALOG_SLIDER_THUMB", FALSE, FALSE, horizontal);
    SizeToChannel(slider);
    slider.SetRange(0, 100);
    if (Fonts* fonts = GetFonts())
        text.m_pFont = fonts->GetSansSerif10();
    text.m_textFlags = DT_RIGHT | DT_BOTTOM | DT_WORDBREAK;
    if (!horizontal)
        PlaceBelowSlider(&slider, &text);
    PaintOverPageBackground(this, text);
}

void OptionsPage::SelectText(CComboBox& list, const CString& text) {
    // The search covers the whole list. A text that is not in it, such as a compressor that is no
    // longer offered, falls back to entry 0, and the next save of the page then reads that entry.
    // In an empty list nothing gets selected.
    int index = list.FindStringExact(-1, text);
    list.SetCurSel(index >= 0 ? index : 0);
}

CString OptionsPage::SelectedText(CComboBox& list) {
    CString text;
    // GetCurSel gives -1 when nothing is selected; the result is then an empty string.
    int index = list.GetCurSel();
    if (index >= 0)
        list.GetLBText(index, text);
    return text;
}

// ---- capture -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(OptionsCapturePage, OptionsPage)
    ON_MESSAGE(WM_RANGE_POSITION, OptionsCapturePage::OnSliderPosition)
    ON_COMMAND_RANGE(2025, 2026, OptionsCapturePage::OnCamcorderAudio)
END_MESSAGE_MAP()

OptionsCapturePage::OptionsCapturePage()
    : OptionsPage(IDD),
      m_brightness(0), m_volume(0), m_halfRate(0), m_camcorderAudioIn(0),
      m_openBrightness(0), m_openVolume(0), m_openCamcorderAudioIn(0),
      m_pMixer(new AudioMixer) {}

// The page owns the mixer from its constructor on. It has to last beyond the page's window,
// because DoModal calls RestoreLiveSettings after the sheet has closed.
OptionsCapturePage::~OptionsCapturePage() {
    m_pMixer->Close();
    delete m_pMixer;
}

void OptionsCapturePage::LoadSettings(const OptionsCommand::Record& r) {
    // The m_open copies stay as loaded while the working values follow the controls;
    // RestoreLiveSettings needs them. The half-rate choice is not applied while the sheet is open,
    // so it has no such copy.
    m_openBrightness = m_brightness = Value(r, rBrightness);
    m_openVolume = m_volume = Value(r, rCaptureVolume);
    m_openCamcorderAudioIn = m_camcorderAudioIn = Value(r, rCamcorderAudioIn);
    m_halfRate = Value(r, rHalfRate);
    m_format = FormatText(r, rCaptureChannels, rCaptureBits);
    m_rate = MovieFormat::AudioRateText(Value(r, rCaptureRate));
}

void OptionsCapturePage::SaveInto(OptionsCommand::Record& r) {
    r.values[rBrightness] = m_brightness;
    r.values[rCaptureVolume] = m_volume;
    r.values[rCamcorderAudioIn] = m_camcorderAudioIn;
    r.values[rHalfRate] = m_halfRate;
    StoreFormat(r, m_format, m_rate, rCaptureChannels, rCaptureBits, rCaptureRate);
}

void OptionsCapturePage::DoDataExchange(CDataExchange* dx) {
    OptionsPage::DoDataExchange(dx);
    // DDX_Control attaches a control on the first exchange and leaves it alone later. It comes
    // before the branch because both directions use the control objects.
    DDX_Control(dx, 1984, m_brightnessSlider);
    DDX_Control(dx, 1994, m_volumeSlider);
    DDX_Control(dx, 1996, m_brightnessText);
    DDX_Control(dx, 1997, m_volumeText);
    DDX_Control(dx, 1965, m_formatList);
    DDX_Control(dx, 1966, m_rateList);
    if (dx->m_bSaveAndValidate) {
        m_brightness = m_brightnessSlider.GetPos();
        m_volume = m_volumeSlider.GetPos();
        m_format = SelectedText(m_formatList);
        m_rate = SelectedText(m_rateList);
    } else {
        m_brightnessSlider.SetPos(m_brightness);
        m_volumeSlider.SetPos(m_volume);
        SetNumberText(&m_brightnessText, m_brightness);
        SetNumberText(&m_volumeText, m_volume);
        SelectText(m_formatList, m_format);
        SelectText(m_rateList, m_rate);
    }
    // DDX_Radio works with the index of a button in its group, so a non-zero value is first
    // brought to 1: a stored 5 selects the second button. When saving, the call puts the chosen
    // index into the local, and the lines below carry it to the member.
    int half = m_halfRate ? 1 : 0, audioIn = m_camcorderAudioIn ? 1 : 0;
    DDX_Radio(dx, 2030, half);
    DDX_Radio(dx, 2025, audioIn);
    m_halfRate = half;
    m_camcorderAudioIn = audioIn;
}

BOOL OptionsCapturePage::OnInitDialog() {
    // The base call makes a first exchange that attaches the controls, but the lists are still
    // empty then. They are filled below, and the UpdateData(FALSE) at the end selects the loaded
    // texts and shows the values.
    TPropertyPage::OnInitDialog();
    SetUpSlider(m_brightnessSlider, m_brightnessText, FALSE);
    SetUpSlider(m_volumeSlider, m_volumeText, FALSE);
    MovieFormat::FillAudioFormatList(&m_formatList);
    MovieFormat::FillAudioRateList(&m_rateList);
    Settings* settings = GetSettings();
    // The half-rate choice names the frame rates of the video standard.
    BOOL pal = settings && settings->GetVideoStandard();
    SetItemTextId(2030, pal ? 50853 : 50855);
    SetItemTextId(2031, pal ? 50854 : 50856);
    // Disabled buttons still take part in the exchange, so the stored choice passes through
    // unchanged. Without a Settings object the buttons stay enabled.
    if (settings && (settings->GetUseHalfFrameRate() || !settings->GetSetupVideoStream())) {
        GetDlgItem(2030)->EnableWindow(FALSE);
        GetDlgItem(2031)->EnableWindow(FALSE);
    }
    UpdateData(FALSE);
    return TRUE;
}

// Moving a slider takes effect at once: brightness goes to the settings, volume to the mixer.
// Whatever is applied here must also be put back in RestoreLiveSettings, or Cancel would leave it
// changed.
LRESULT OptionsCapturePage::OnSliderPosition(WPARAM id, LPARAM) {
    if (id == 1984) {
        m_brightness = m_brightnessSlider.GetPos();
        if (Settings* settings = GetSettings())
            settings->SetVideoBrightness(m_brightness);
        SetNumberText(&m_brightnessText, m_brightness);
    } else if (id == 1994) {
        m_volume = m_volumeSlider.GetPos();
        m_pMixer->SetRecordLevel(m_volume);
        SetNumberText(&m_volumeText, m_volume);
    }
    return 0;
}

// The ids 2025 and 2026 stand for the radio indexes 0 and 1, so the comparison with 2026 gives the
// same value that DoDataExchange stores. The setting changes at once, and the record level is then
// set again from the slider.
void OptionsCapturePage::OnCamcorderAudio(UINT id) {
    UpdateData(TRUE);
    AudioMixer mixer;
    if (Settings* settings = GetSettings())
        settings->SetCamcorderAudioIn(id == 2026);
    mixer.SetRecordLevel(m_volumeSlider.GetPos());
    m_pMixer->SetRecordLevel(m_volumeSlider.GetPos());
    mixer.Close();
}

// Puts back what the page applied while open. It touches no controls, so DoModal can call it after
// the windows are gone, also when this page was never shown.
void OptionsCapturePage::RestoreLiveSettings() {
    if (Settings* settings = GetSettings()) {
        settings->SetVideoBrightness(m_openBrightness);
        settings->SetCamcorderAudioIn(m_openCamcorderAudioIn);
    }
    m_pMixer->SetRecordLevel(m_openVolume);
}

// ---- edit --------------------------------------------------------------------------------------

void OptionsEditPage::LoadSettings(const OptionsCommand::Record& r) {
    m_displayAutoTrim = Value(r, rDisplayAutoTrim);
    m_largeThumbnails = Value(r, rLargeThumbnails);
    m_format = FormatText(r, rVoiceChannels, rVoiceBits);
    m_rate = MovieFormat::AudioRateText(Value(r, rVoiceRate));
    // The order here is the order of m_durations and m_timecodes: 0 transition, 1 graphic, 2
    // volume fade, 3 auto-trim amount. SaveInto repeats the array, and OnInitDialog sets limits by
    // index, so a change in one place must be made in the others.
    const int places[4] = {rTransition, rGraphic, rVolumeFade, rAutoTrimAmount};
    for (int i = 0; i < 4; ++i)
        m_durations[i] = Value(r, places[i]);
}

void OptionsEditPage::SaveInto(OptionsCommand::Record& r) {
    r.values[rDisplayAutoTrim] = m_displayAutoTrim;
    r.values[rLargeThumbnails] = m_largeThumbnails;
    StoreFormat(r, m_format, m_rate, rVoiceChannels, rVoiceBits, rVoiceRate);
    const int places[4] = {rTransition, rGraphic, rVolumeFade, rAutoTrimAmount};
    for (int i = 0; i < 4; ++i)
        r.values[places[i]] = m_durations[i];
}

void OptionsEditPage::DoDataExchange(CDataExchange* dx) {
    OptionsPage::DoDataExchange(dx);
    // Control ids are unique only within a page: 1980 is a check box here and a number field on
    // the tape video page.
    DDX_Check(dx, 1979, m_displayAutoTrim);
    DDX_Check(dx, 1980, m_largeThumbnails);
    DDX_Control(dx, 1961, m_formatList);
    DDX_Control(dx, 1963, m_rateList);
    if (dx->m_bSaveAndValidate) {
        m_format = SelectedText(m_formatList);
        m_rate = SelectedText(m_rateList);
        // A timecode control that could not be created has no window; its duration then keeps the
        // loaded value and is saved back as it was.
        for (int i = 0; i < 4; ++i)
            if (m_timecodes[i].GetSafeHwnd())
                m_durations[i] = m_timecodes[i].GetTime();
    } else {
        SelectText(m_formatList, m_format);
        SelectText(m_rateList, m_rate);
        // The first exchange runs before the timecode controls exist, so they are skipped then and
        // get their times from the last UpdateData(FALSE) in OnInitDialog.
        for (int i = 0; i < 4; ++i)
            if (m_timecodes[i].GetSafeHwnd())
                m_timecodes[i].SetTime(Timecode(m_durations[i]));
    }
}

// Creates one timecode field with its two step buttons where the template has a placeholder. If
// the layout, the placeholder or the background picture is missing, the field is left out, and
// DoDataExchange passes over it.
void OptionsEditPage::CreateTimecodeControl(int index) {
    const UINT ids[4] = {1967, 1968, 1969, 1970};
    const UINT placeholders[4] = {1971, 1972, 1973, 1974};
    ScreenLayout* layout = GetScreenLayout();
    CWnd* placeholder = GetDlgItem(placeholders[index]);
    if (!layout || !placeholder || m_timecodeBackground.IsEmpty())
        return;
    CRect place;
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
    // The placeholder gives only the top left corner and the picture gives the size: a placeholder
    // at (20, 30) with a picture of 90 by 24 makes the rectangle (20, 30, 110, 54).
    place.right = place.left + m_timecodeBackground.Width();
    place.bottom = place.top + m_timecodeBackground.Height();
    TimecodeCtrl& control = m_timecodes[index];
    // The longest time is 59 seconds counted in frames: at 30 frames per second, 59 * 30 = 1770.
    Timecode maximum(59 * Timecode::GetFramesPerSecond());
    if (!control.Create(ids[index], this, place, TRUE, FALSE, maximum, &m_timecodeBackground, CPoint(0, 0),
                        *layout->GetOptionsEditPageTimecodeRect(), layout->GetMediaToolColor1(),
                        layout->GetMediaToolColor2(), layout->GetMediaToolColor3(), layout->GetMediaToolColor4()))
        return;
    control.CreateStepButton(TRUE, *layout->GetOptionsEditPageTimecodeButtonRect(), "TRIMMER_FLAT_PLUS_");
    control.CreateStepButton(FALSE, *layout->GetOptionsEditPageTimecodeButtonRect2(), "TRIMMER_FLAT_MINUS_");
}

BOOL OptionsEditPage::OnInitDialog() {
    TPropertyPage::OnInitDialog();
    MovieFormat::FillAudioFormatList(&m_formatList);
    MovieFormat::FillAudioRateList(&m_rateList);
    // The picture must be there before the loop, since CreateTimecodeControl gives up without it.
    // The controls receive its address, so it is a member rather than a local.
    if (m_timecodeBackground.IsEmpty())
        m_timecodeBackground.LoadResource("DIALOG_TIMECODE_BGD");
    for (int i = 0; i < 4; ++i)
        CreateTimecodeControl(i);
    // The auto-trim amount may go down to zero, and the transition may not be longer than the
    // default duration. Both limits are set before UpdateData(FALSE) puts the times in.
    if (m_timecodes[3].GetSafeHwnd())
        m_timecodes[3].SetMinimumFrames(0);
    if (m_timecodes[0].GetSafeHwnd())
        m_timecodes[0].SetMaximum(Transition::DefaultDuration());
    UpdateData(FALSE);
    return TRUE;
}

// ---- make tape: video --------------------------------------------------------------------------

void OptionsMakeTapeVideoPage::LoadSettings(const OptionsCommand::Record& r) {
    m_recordDelay = Value(r, rRecordDelay);
    m_pauseDelay = Value(r, rPauseDelay);
    m_recPauseTimeout = Value(r, rRecPauseTimeout);
    m_recHold = Value(r, rRecHold);
    m_infraredBursts = Value(r, rInfraredBursts);
    m_initialRecPause = Value(r, rInitialRecPause);
    m_finalStop = Value(r, rFinalStop);
    m_highSpeedSeek = Value(r, rHighSpeedSeek);
    m_quorvin = Value(r, rQuorvin);
    m_stabilization = Value(r, rStabilization);
    // The start position is kept as the index of a radio button, counted from 0, and goes to and
    // from DDX_Radio without conversion.
    m_startPosition = Value(r, rStartPosition);
}

void OptionsMakeTapeVideoPage::SaveInto(OptionsCommand::Record& r) {
    r.values[rRecordDelay] = m_recordDelay;
    r.values[rPauseDelay] = m_pauseDelay;
    r.values[rRecPauseTimeout] = m_recPauseTimeout;
    r.values[rRecHold] = m_recHold;
    r.values[rInfraredBursts] = m_infraredBursts;
    r.values[rInitialRecPause] = m_initialRecPause;
    r.values[rFinalStop] = m_finalStop;
    r.values[rHighSpeedSeek] = m_highSpeedSeek;
    r.values[rQuorvin] = m_quorvin;
    r.values[rStabilization] = m_stabilization;
    r.values[rStartPosition] = m_startPosition;
}

void OptionsMakeTapeVideoPage::DoDataExchange(CDataExchange* dx) {
    OptionsPage::DoDataExchange(dx);
    // DDX_Text fails on text that is not a whole number. UpdateData then returns FALSE, and
    // OptionsPage::OnKillActive keeps the page open.
    DDX_Text(dx, 1977, m_recordDelay);
    DDX_Text(dx, 1978, m_pauseDelay);
    DDX_Text(dx, 1980, m_recPauseTimeout);
    DDX_Text(dx, 1981, m_recHold);
    DDX_Text(dx, 1983, m_infraredBursts);
    DDX_Check(dx, 1989, m_initialRecPause);
    DDX_Check(dx, 1990, m_finalStop);
    DDX_Check(dx, 1993, m_highSpeedSeek);
    DDX_Check(dx, 1994, m_quorvin);
    DDX_Check(dx, 1996, m_stabilization);
    DDX_Radio(dx, 2032, m_startPosition);
}

// ---- make tape: audio --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(OptionsMakeTapeAudioPage, OptionsPage)
    ON_BN_CLICKED(1982, OptionsMakeTapeAudioPage::OnRenderCd)
    ON_MESSAGE(WM_RANGE_POSITION, OptionsMakeTapeAudioPage::OnSliderPosition)
END_MESSAGE_MAP()

void OptionsMakeTapeAudioPage::LoadSettings(const OptionsCommand::Record& r) {
    // Unlike on the capture page, nothing here is applied before OK, so no opening values are kept
    // for Cancel.
    m_renderCd = Value(r, rRenderCd);
    m_irRecordSound = Value(r, rIrRecordSound);
    m_cdLevel = Value(r, rCdLevel);
    m_masterVolume = Value(r, rMasterVolume);
    m_format = FormatText(r, rCdChannels, rCdBits);
    m_rate = MovieFormat::AudioRateText(Value(r, rCdRate));
}

void OptionsMakeTapeAudioPage::SaveInto(OptionsCommand::Record& r) {
    r.values[rRenderCd] = m_renderCd;
    r.values[rIrRecordSound] = m_irRecordSound;
    r.values[rCdLevel] = m_cdLevel;
    r.values[rMasterVolume] = m_masterVolume;
    StoreFormat(r, m_format, m_rate, rCdChannels, rCdBits, rCdRate);
}

void OptionsMakeTapeAudioPage::DoDataExchange(CDataExchange* dx) {
    OptionsPage::DoDataExchange(dx);
    // The check box is exchanged before the lists are enabled or disabled at the end, so in both
    // directions they follow the box as it stands now.
    DDX_Check(dx, 1982, m_renderCd);
    DDX_Check(dx, 2034, m_irRecordSound);
    DDX_Control(dx, 2001, m_formatList);
    DDX_Control(dx, 2004, m_rateList);
    DDX_Control(dx, 1995, m_cdLevelSlider);
    DDX_Control(dx, 2028, m_masterSlider);
    DDX_Control(dx, 1998, m_cdLevelText);
    DDX_Control(dx, 2029, m_masterText);
    if (dx->m_bSaveAndValidate) {
        m_format = SelectedText(m_formatList);
        m_rate = SelectedText(m_rateList);
        m_cdLevel = m_cdLevelSlider.GetPos();
        m_masterVolume = m_masterSlider.GetPos();
    } else {
        SelectText(m_formatList, m_format);
        SelectText(m_rateList, m_rate);
        m_cdLevelSlider.SetPos(m_cdLevel);
        m_masterSlider.SetPos(m_masterVolume);
        SetNumberText(&m_cdLevelText, m_cdLevel);
        SetNumberText(&m_masterText, m_masterVolume);
    }
    // The CD format matters only while CD audio is rendered.
    m_formatList.EnableWindow(m_renderCd);
    m_rateList.EnableWindow(m_renderCd);
}

BOOL OptionsMakeTapeAudioPage::OnInitDialog() {
    TPropertyPage::OnInitDialog();
    SetUpSlider(m_cdLevelSlider, m_cdLevelText, FALSE);
    SetUpSlider(m_masterSlider, m_masterText, FALSE);
    MovieFormat::FillAudioFormatList(&m_formatList);
    MovieFormat::FillAudioRateList(&m_rateList);
    UpdateData(FALSE);
    return TRUE;
}

// Reading the page is enough to switch the format lists, because DoDataExchange enables or
// disables them when saving too.
void OptionsMakeTapeAudioPage::OnRenderCd() { UpdateData(TRUE); }

// Only the number beside the slider changes while it moves; the members take the positions in
// DoDataExchange.
LRESULT OptionsMakeTapeAudioPage::OnSliderPosition(WPARAM id, LPARAM) {
    if (id == 1995)
        SetNumberText(&m_cdLevelText, m_cdLevelSlider.GetPos());
    else if (id == 2028)
        SetNumberText(&m_masterText, m_masterSlider.GetPos());
    return 0;
}

// ---- make file ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(OptionsMakeFilePage, OptionsPage)
    ON_EN_KILLFOCUS(1246, OptionsMakeFilePage::OnHeightLeft)
    ON_EN_KILLFOCUS(1245, OptionsMakeFilePage::OnWidthLeft)
    ON_MESSAGE(WM_RANGE_POSITION, OptionsMakeFilePage::OnSliderPosition)
END_MESSAGE_MAP()

void OptionsMakeFilePage::LoadSettings(const OptionsCommand::Record& r) {
    m_videoCompressor = r.texts[OptionsCommand::kVideoCompressor];
    m_audioCompressor = r.texts[OptionsCommand::kAudioCompressor];
    // The video rate is two record values shown as one text. SaveInto parses both from that same
    // text, so they stay a matching pair.
    m_rateText = MovieFormat::RateText(Value(r, rVideoRate), Value(r, rVideoScale));
    m_format = FormatText(r, rFileChannels, rFileBits);
    m_rate = MovieFormat::AudioRateText(Value(r, rFileRate));
    m_width = Value(r, rWidth);
    m_height = Value(r, rHeight);
    m_quality = Value(r, rQuality);
}

void OptionsMakeFilePage::SaveInto(OptionsCommand::Record& r) {
    r.texts[OptionsCommand::kVideoCompressor] = m_videoCompressor;
    r.texts[OptionsCommand::kAudioCompressor] = m_audioCompressor;
    r.values[rVideoRate] = MovieFormat::ParseRate(m_rateText);
    r.values[rVideoScale] = MovieFormat::ParseRateScale(m_rateText);
    StoreFormat(r, m_format, m_rate, rFileChannels, rFileBits, rFileRate);
    r.values[rWidth] = m_width;
    r.values[rHeight] = m_height;
    r.values[rQuality] = m_quality;
}

void OptionsMakeFilePage::DoDataExchange(CDataExchange* dx) {
    OptionsPage::DoDataExchange(dx);
    DDX_Control(dx, 1250, m_videoList);
    DDX_Control(dx, 1251, m_audioList);
    DDX_Control(dx, 1252, m_rateList);
    DDX_Control(dx, 1253, m_formatList);
    DDX_Control(dx, 1254, m_audioRateList);
    DDX_Control(dx, 2009, m_qualitySlider);
    DDX_Control(dx, 1264, m_qualityText);
    DDX_Text(dx, 1245, m_width);
    DDX_Text(dx, 1246, m_height);
    // The two arrays run in parallel: the list and the member at one index belong together, and a
    // new list needs an entry in both and a new count in the loop.
    CComboBox* lists[5] = {&m_videoList, &m_audioList, &m_rateList, &m_formatList, &m_audioRateList};
    CString* values[5] = {&m_videoCompressor, &m_audioCompressor, &m_rateText, &m_format, &m_rate};
    for (int i = 0; i < 5; ++i) {
        if (dx->m_bSaveAndValidate)
            *values[i] = SelectedText(*lists[i]);
        else
            SelectText(*lists[i], *values[i]);
    }
    if (dx->m_bSaveAndValidate) {
        m_quality = m_qualitySlider.GetPos();
    } else {
        m_qualitySlider.SetPos(m_quality);
        // Called directly so that the percent text matches the loaded quality before the user
        // moves the slider. It reads the slider, so SetPos has to come first.
        OnSliderPosition(2009, 0);
    }
}

BOOL OptionsMakeFilePage::OnInitDialog() {
    TPropertyPage::OnInitDialog();
    {
        // The wait cursor lasts until the closing brace, which covers the filling of the lists and
        // nothing after it.
        CWaitCursor wait;
        MovieFormat::FillVideoCompressorList(&m_videoList);
        MovieFormat::FillAudioCompressorList(&m_audioList);
        MovieFormat::FillRateList(&m_rateList);
        MovieFormat::FillAudioFormatList(&m_formatList);
        MovieFormat::FillAudioRateList(&m_audioRateList);
    }
    // This page does not use SetUpSlider, because its quality text stands to the right of the
    // slider instead of below it.
    m_qualitySlider.Initialize("DIALOG_H_SLIDER_BGD", "DIALOG_H_SLIDER_THUMB", FALSE, FALSE, TRUE);
    SizeToChannel(m_qualitySlider);
    m_qualitySlider.SetRange(0, 100);
    if (Fonts* fonts = GetFonts())
        m_qualityText.m_pFont = fonts->GetSansSerif10();
    m_qualityText.m_textFlags = DT_RIGHT | DT_BOTTOM | DT_WORDBREAK;
    CRect slider, text;
    m_qualitySlider.GetWindowRect(&slider);
    ScreenToClient(&slider);
    m_qualityText.GetWindowRect(&text);
    // The text starts half its own width to the right of the slider, with its top 18 pixels above
    // the slider's bottom edge. A slider ending at (200, 150) and a text 40 wide give (220, 132).
    // SWP_NOSIZE makes the two zeros for the size count for nothing.
    m_qualityText.SetWindowPos(NULL, slider.right + text.Width() / 2, slider.bottom - 18, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PaintOverPageBackground(this, m_qualityText);
    UpdateData(FALSE);
    return TRUE;
}

// Leaving the height field sets the width to 4:3. A height over 240 or below 0 becomes 240, which
// gives 320. Adding 0.5 before the cast rounds to the nearest whole number: a height of 50 gives
// 66.67 and so a width of 67.
void OptionsMakeFilePage::OnHeightLeft() {
    UpdateData(TRUE);
    if (m_height > 240 || m_height < 0)
        m_height = 240;
    m_width = static_cast<int>(m_height * 4.0 / 3.0 + 0.5);
    UpdateData(FALSE);
}

// The counterpart for the width, which is held to 320: a width of 101 gives 75.75 and so a height
// of 76. The field left last decides the other one.
void OptionsMakeFilePage::OnWidthLeft() {
    UpdateData(TRUE);
    if (m_width > 320 || m_width < 0)
        m_width = 320;
    m_height = static_cast<int>(m_width * 3.0 / 4.0 + 0.5);
    UpdateData(FALSE);
}

LRESULT OptionsMakeFilePage::OnSliderPosition(WPARAM id, LPARAM) {
    if (id == 2009) {
        CString text;
        text.Format("%d%%", m_qualitySlider.GetPos());
        m_qualityText.SetWindowText(text);
    }
    return 0;
}

// ---- OptionsSheet ------------------------------------------------------------------------------

int OptionsSheet::s_lastPage = -1;

// Id 9 is IDHELP, the command of a property sheet's own Help button.
BEGIN_MESSAGE_MAP(OptionsSheet, TPropertySheet)
    ON_COMMAND(9, OptionsSheet::OnHelp)
    ON_COMMAND(33050, OptionsSheet::OnHelp)
END_MESSAGE_MAP()

OptionsSheet::OptionsSheet(UINT captionId, CWnd* parent, UINT firstPage)
    : TPropertySheet(captionId, parent, firstPage) {}

// An index of -1 means that the sheet itself is asked for its active page. s_lastPage is static,
// so the choice lasts from one sheet to the next within a run.
void OptionsSheet::OnPageActivated(int index) { s_lastPage = index == -1 ? GetActiveIndex() : index; }

LRESULT OptionsSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The page showing when the sheet closes is the one it opens on next time.
    if (message == WM_DESTROY && GetActiveIndex() >= 0)
        s_lastPage = GetActiveIndex();
    return TPropertySheet::WindowProc(message, wParam, lParam);
}

void OptionsSheet::OnHelp() {
    if (ZandorApp* app = GetApp())
        app->ShowHelp(HELP_CONTEXT, kHelpContext);
}

// Shows the sheet and turns the choices into a command. The sheet keeps pointers to the pages,
// which are locals of this call, so an OptionsSheet object serves for one DoModal.
int OptionsSheet::DoModal() {
    OptionsCapturePage capture;
    OptionsEditPage edit;
    OptionsMakeTapeVideoPage tapeVideo;
    OptionsMakeTapeAudioPage tapeAudio;
    OptionsMakeFilePage file;
    // The order of the array gives the page numbers used for the start page below: 0 capture, 1
    // edit, 2 tape video, 3 tape audio, 4 file.
    OptionsPage* pages[5] = {&capture, &edit, &tapeVideo, &tapeAudio, &file};
    OptionsCommand::Record record = OptionsCommand::Current();
    for (OptionsPage* page : pages) {
        // Pages are loaded before they have windows. A page the user never opens keeps these
        // values and writes them back on OK.
        page->LoadSettings(record);
        AddPage(page);
    }
    int start = s_lastPage;
    // Until a page has been remembered, the program's mode picks the first one: 0 for capture, 1
    // for edit, also when there is no app object. In the remaining modes it is 4 if the movie
    // maker window exists and has conformer type 1, otherwise 2.
    if (start < 0) {
        ZandorApp* app = GetApp();
        int mode = app ? app->GetMode() : ZandorApp::modeEdit;
        MovieMakerWnd* maker = mode == ZandorApp::modeMakeMovie ? GetMovieMakerWnd() : NULL;
        start = mode == ZandorApp::modeCapture ? 0
                : mode == ZandorApp::modeEdit  ? 1
                : (maker && maker->m_nConformerType == 1 ? 4 : 2);
    }
    // This replaces the firstPage that was given to the constructor.
    m_psh.nStartPage = start;
    int result = TPropertySheet::DoModal();
    if (result == IDOK) {
        // The capture page's live values go back first, so that undoing the command returns to
        // the values the sheet opened with, not to the ones it applied while open.
        capture.RestoreLiveSettings();
        // Starting from a copy of the opening record keeps the values that no page writes, such as
        // places 34 and 40.
        OptionsCommand::Record chosen = record;
        for (OptionsPage* page : pages)
            page->SaveInto(chosen);
        OptionsCommand(chosen).Execute(TRUE);
    } else {
        // Closing without OK executes no command, but what the capture page has already applied
        // must still be taken back.
        capture.RestoreLiveSettings();
    }
    return result;
}
