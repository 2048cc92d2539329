/*
 * Holds the settings for a movie made into a file and moves them between the application's
 * settings, an archive and the texts of combo boxes. A new object starts from SetDefaults, and
 * LoadFromSettings and SaveToSettings copy the fields to and from the settings object. The frame
 * rate is a quotient of rate and scale, so its text is read back by two parsers that must agree.
 * The audio texts come from string resources, and their parsers compare against those same
 * resources.
 */
#include "model/MovieFormat.h"

#include <cstdio>

#include "capture/DeviceEnumerator.h"
#include "output/CodecArray.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "views/MovieMakerBar.h"
#include "views/MovieMakerWnd.h"

// With VERSIONABLE_SCHEMA, MFC passes an object of another schema to Serialize instead of refusing
// it, so new stored fields need a raised number and a GetObjectSchema check there.
IMPLEMENT_SERIAL(MovieFormat, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// The media platform's audio compressor category.
const CLSID kAudioCompressorCategory = {0x33D9A761, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

// Clearing first keeps a second call from doubling the entries; a null combo box is ignored.
void Fill(CWnd* combo, const CString* texts, int count) {
    if (!combo)
        return;
    combo->SendMessage(CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; i++)
        combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(texts[i])));
}

// Takes a leading number and ignores what follows, so "15 fps" gives 15. Null or text without a
// leading number returns false.
BOOL ReadNumber(const char* text, double& number) { return text && sscanf(text, "%lf", &number) == 1; }

}  // namespace

MovieFormat::MovieFormat() { SetDefaults(); }

// CObject cannot be copied, so its default constructor is named here and the assignment fills the
// fields.
MovieFormat::MovieFormat(const MovieFormat& other) : CObject() { *this = other; }

// m_waveFormat is left out because GetWaveFormat rebuilds it from the audio fields. A new stored
// field must be added here, in operator== and in Serialize.
MovieFormat& MovieFormat::operator=(const MovieFormat& other) {
    m_outputFile = other.m_outputFile;
    m_bEnableVideo = other.m_bEnableVideo;
    m_videoCompressor = other.m_videoCompressor;
    m_nVideoWidth = other.m_nVideoWidth;
    m_nVideoHeight = other.m_nVideoHeight;
    m_nVideoRate = other.m_nVideoRate;
    m_nVideoScale = other.m_nVideoScale;
    m_nVideoQuality = other.m_nVideoQuality;
    m_bEnableAudio = other.m_bEnableAudio;
    m_audioCompressor = other.m_audioCompressor;
    m_nAudioRate = other.m_nAudioRate;
    m_nAudioBits = other.m_nAudioBits;
    m_nAudioChannels = other.m_nAudioChannels;
    return *this;
}

bool MovieFormat::operator==(const MovieFormat& o) const {
    return m_outputFile == o.m_outputFile && m_bEnableVideo == o.m_bEnableVideo &&
           m_videoCompressor == o.m_videoCompressor && m_nVideoWidth == o.m_nVideoWidth &&
           m_nVideoHeight == o.m_nVideoHeight && m_nVideoRate == o.m_nVideoRate && m_nVideoScale == o.m_nVideoScale &&
           m_nVideoQuality == o.m_nVideoQuality && m_bEnableAudio == o.m_bEnableAudio &&
           m_audioCompressor == o.m_audioCompressor && m_nAudioRate == o.m_nAudioRate &&
           m_nAudioBits == o.m_nAudioBits && m_nAudioChannels == o.m_nAudioChannels;
}

void MovieFormat::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_outputFile << static_cast<DWORD>(m_bEnableVideo) << m_videoCompressor;
        // The casts fix the stored types, and the loading half below must read them in exactly
        // this order.
        ar << static_cast<LONG>(m_nVideoWidth) << static_cast<LONG>(m_nVideoHeight)
           << static_cast<LONG>(m_nVideoRate) << static_cast<LONG>(m_nVideoScale)
           << static_cast<LONG>(m_nVideoQuality) << static_cast<DWORD>(m_bEnableAudio);
        ar << m_audioCompressor;
        ar << static_cast<LONG>(m_nAudioRate) << static_cast<LONG>(m_nAudioBits) << static_cast<LONG>(m_nAudioChannels);
        return;
    }
    DWORD enableVideo = 0, enableAudio = 0;
    LONG width, height, rate, scale, quality, audioRate, bits, channels;
    ar >> m_outputFile >> enableVideo >> m_videoCompressor;
    ar >> width >> height >> rate >> scale >> quality >> enableAudio;
    ar >> m_audioCompressor;
    ar >> audioRate >> bits >> channels;
    m_bEnableVideo = static_cast<BOOL>(enableVideo);
    m_nVideoWidth = width;
    m_nVideoHeight = height;
    m_nVideoRate = rate;
    m_nVideoScale = scale;
    m_nVideoQuality = quality;
    m_bEnableAudio = static_cast<BOOL>(enableAudio);
    m_nAudioRate = audioRate;
    m_nAudioBits = bits;
    m_nAudioChannels = channels;
}

void MovieFormat::SetDefaults() {
    m_outputFile = LoadResString(50841);
    m_bEnableVideo = TRUE;
    m_videoCompressor.Empty();
    m_nVideoWidth = 160;
    m_nVideoHeight = 120;
    // The thumbnail size replaces 160 by 120 when there are settings; without them the fixed size
    // stays.
    if (Settings* settings = GetSettings()) {
        m_nVideoWidth = settings->GetThumbnailWidth();
        m_nVideoHeight = settings->GetThumbnailHeight();
    }
    m_nVideoRate = 15;
    m_nVideoScale = 1;
    m_nVideoQuality = 50;
    m_bEnableAudio = TRUE;
    m_audioCompressor.Empty();
    m_nAudioRate = 11025;
    m_nAudioBits = 16;
    m_nAudioChannels = 1;
}

void MovieFormat::SetDefaults22kStereo() {
    // Must come first, since it sets 11025 Hz and one channel, which the next lines replace.
    SetDefaults();
    m_nAudioRate = 22050;
    m_nAudioBits = 16;
    m_nAudioChannels = 2;
}

// The reference is to a member that each call fills again, so a caller that needs the old values
// after a later call must copy them.
const WaveFormat& MovieFormat::GetWaveFormat() {
    m_waveFormat.SetPcm(m_nAudioRate, m_nAudioBits, m_nAudioChannels);
    return m_waveFormat;
}

// Without a settings object the fields keep what they had. The frame size here is the make-movie
// one, not the thumbnail size that SetDefaults takes.
void MovieFormat::LoadFromSettings() {
    Settings* settings = GetSettings();
    if (!settings)
        return;
    m_outputFile = settings->GetOutputFile();
    m_bEnableVideo = settings->GetEnableVideo();
    m_videoCompressor = settings->GetVideoCompressor();
    m_nVideoWidth = settings->GetMakeMovieVideoWidth();
    m_nVideoHeight = settings->GetMakeMovieVideoHeight();
    m_nVideoRate = settings->GetVideoRate();
    m_nVideoScale = settings->GetVideoScale();
    m_nVideoQuality = settings->GetVideoQuality();
    m_bEnableAudio = settings->GetEnableAudio();
    m_audioCompressor = settings->GetAudioCompressor();
    m_nAudioRate = settings->GetMakeMovieAudioRate();
    m_nAudioBits = settings->GetMakeMovieAudioBits();
    m_nAudioChannels = settings->GetMakeMovieAudioChannels();
}

void MovieFormat::SaveToSettings() {
    Settings* settings = GetSettings();
    if (!settings)
        return;
    settings->SetOutputFile(m_outputFile);
    settings->SetEnableVideo(m_bEnableVideo);
    settings->SetVideoCompressor(m_videoCompressor);
    settings->SetMakeMovieVideoWidth(m_nVideoWidth);
    settings->SetMakeMovieVideoHeight(m_nVideoHeight);
    settings->SetVideoRate(m_nVideoRate);
    settings->SetVideoScale(m_nVideoScale);
    settings->SetVideoQuality(m_nVideoQuality);
    settings->SetEnableAudio(m_bEnableAudio);
    settings->SetAudioCompressor(m_audioCompressor);
    settings->SetMakeMovieAudioRate(m_nAudioRate);
    settings->SetMakeMovieAudioBits(m_nAudioBits);
    settings->SetMakeMovieAudioChannels(m_nAudioChannels);
}

CString MovieFormat::RateText(int rate, int scale) {
    CString text;
    if (scale == 0) {
        // No quotient: shown as nothing per second rather than dividing by zero.
        text = "0.000";
        return text;
    }
    // Integer division picks the case: 15 / 1 gives 15 and the text "15", while 7500 / 1000 gives
    // 7, which is not listed, so the text is "7.500".
    int whole = rate / scale;
    switch (whole) {
    case 5:
    case 10:
    case 12:
    case 15:
    case 25:
    case 30:
        text.Format("%d", whole);
        break;
    default:
        text.Format("%.3f", static_cast<double>(rate) / scale);
        break;
    }
    return text;
}

// Gives the numerator that belongs to ParseRateScale's result for the same text: "15" gives 15
// over 1, "7.5" gives 7500 over 1000. Unreadable text gives 0 over 1.
int MovieFormat::ParseRate(const char* text) {
    double number = 0;
    if (!ReadNumber(text, number))
        return 0;
    if (number == static_cast<int>(number))
        return static_cast<int>(number);
    return static_cast<int>(number * 1000);
}

// Uses the same whole-number test as ParseRate; changing one without the other would make rates
// wrong by a factor of 1000.
int MovieFormat::ParseRateScale(const char* text) {
    double number = 0;
    if (!ReadNumber(text, number))
        return 1;
    return number == static_cast<int>(number) ? 1 : 1000;
}

// Four strings cover the choices: 50417 and 50418 are mono at 8 and 16 bits, 50419 and 50420
// stereo. Other channel counts are shown as mono, other bit depths as 8.
CString MovieFormat::AudioFormatText(int channels, int bits) {
    if (channels == 2)
        return LoadResString(bits == 16 ? 50420 : 50419);
    return LoadResString(bits == 16 ? 50418 : 50417);
}

// The whole text must equal one of the two stereo strings; anything else counts as mono.
// ParseAudioBits falls back to 8 in the same way.
int MovieFormat::ParseAudioChannels(const char* text) {
    CString t(text ? text : "");
    return t == LoadResString(50419) || t == LoadResString(50420) ? 2 : 1;
}

int MovieFormat::ParseAudioBits(const char* text) {
    CString t(text ? text : "");
    return t == LoadResString(50418) || t == LoadResString(50420) ? 16 : 8;
}

// A rate outside the three listed gets the 11025 text, so 48000 would be read back by
// ParseAudioRate as 11025.
CString MovieFormat::AudioRateText(int rate) {
    return LoadResString(rate == 22050 ? 50422 : rate == 44100 ? 50423 : 50421);
}

int MovieFormat::ParseAudioRate(const char* text) {
    CString t(text ? text : "");
    if (t == LoadResString(50422))
        return 22050;
    if (t == LoadResString(50423))
        return 44100;
    return 11025;
}

void MovieFormat::FillRateList(CWnd* combo) {
    const CString texts[] = {"5", "10", "12", "15", "25", "30"};
    Fill(combo, texts, 6);
}

void MovieFormat::FillAudioFormatList(CWnd* combo) {
    const CString texts[] = {AudioFormatText(1, 8), AudioFormatText(2, 8), AudioFormatText(1, 16),
                             AudioFormatText(2, 16)};
    Fill(combo, texts, 4);
}

void MovieFormat::FillAudioRateList(CWnd* combo) {
    const CString texts[] = {AudioRateText(11025), AudioRateText(22050), AudioRateText(44100)};
    Fill(combo, texts, 3);
}

void MovieFormat::FillVideoCompressorList(CWnd* combo) {
    if (!combo)
        return;
    combo->SendMessage(CB_RESETCONTENT, 0, 0);
    CodecArray codecs;
    for (int i = 0; i < codecs.GetSize(); i++)
        combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(codecs.GetAt(i).name)));
}

void MovieFormat::FillAudioCompressorList(CWnd* combo) {
    if (!combo)
        return;
    combo->SendMessage(CB_RESETCONTENT, 0, 0);
    DeviceEnumerator devices(kAudioCompressorCategory);
    // There is no count to ask for: the index rises until Select refuses it.
    for (int i = 0; devices.Select(i); i++) {
        CString name = devices.GetFriendlyName();
        combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(name)));
    }
}

// Null while there is no make-movie window, so callers must check.
CWnd* GetConformerWindow() {
    MovieMakerWnd* maker = GetMovieMakerWnd();
    return maker ? maker->GetMovieMakerBar(TRUE) : NULL;
}
