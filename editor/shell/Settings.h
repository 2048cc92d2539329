// The editor's single store of preferences. The constructor loads every cached value from the
// registry (writing back the default of each value that is missing); getters answer from memory
// unless they re-read, and setters write at once, so nothing is saved at exit.
#pragma once
#include <afxwin.h>
#include <afxcoll.h>
#include <afxtempl.h>

// Getters with a body here return the member loaded at construction, so they do not notice a value
// that another program changes in the registry later. Some values, such as the install values and
// the audio mixer names, have no member at all, so no cached copy of them can go stale. The class
// holds no lock, so use from several threads needs one outside it.
class Settings {
public:
    Settings();
    ~Settings();

    // A second copy would keep its own cached values, and a setter called on one object would
    // leave the other's getters answering with the old ones.
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Registry access under the base path plus a section; a missing value, or one of another type,
    // is written back with the default. No key stays open between calls.
    CString GetRegString(HKEY root, LPCTSTR section, LPCTSTR value, LPCTSTR defaultValue);
    // Because a missing value is written back, a read can change the registry and the first
    // default wins: reading an absent value with default 5 stores 5, and a later read with default
    // 8 still gives 5.
    int GetRegInt(HKEY root, LPCTSTR section, LPCTSTR value, int defaultValue);
    // The root is an argument because some values belong to the user and others to the machine. A
    // number written under HKEY_CURRENT_USER is not seen by a read under HKEY_LOCAL_MACHINE.
    void SetRegInt(HKEY root, LPCTSTR section, LPCTSTR value, int number);
    // Text written directly through here reaches the registry but not a cached member, so an
    // inline getter goes on returning the old text. Where a value has a setter of its own, use
    // that one.
    void SetRegString(HKEY root, LPCTSTR section, LPCTSTR value, LPCTSTR text);

    CString GetBasePath() const { return m_basePath; }
    CString GetMainFolder() const { return m_mainFolder; }

    // ---- Preferences (per user)
    BOOL GetMaximized() const { return m_maximized; }
    void SetMaximized(BOOL maximized);
    CRect GetWindowPosition() const { return m_windowPosition; }
    void SetWindowPosition(const CRect& rect);
    int GetForceResolution() const { return m_forceResolution; }
    BOOL GetLargeThumbnails() const { return m_largeThumbnails; }
    void SetLargeThumbnails(BOOL large);
    int GetMode() const { return m_mode; }
    void SetMode(int mode);
    int GetMovieView() const { return m_movieView; }
    void SetMovieView(int view);
    CString GetCapturedVideoFile();
    void SetCapturedVideoFile(LPCTSTR path);
    int GetCaptureMinutes() const { return m_captureMinutes; }
    void SetCaptureMinutes(int minutes);
    CString GetGraphicFile() const { return m_graphicFile; }
    void SetGraphicFile(LPCTSTR path);
    CString GetSoundFile() const { return m_soundFile; }
    void SetSoundFile(LPCTSTR path);
    CString GetMovieFile() const { return m_movieFile; }
    void SetMovieFile(LPCTSTR path);
    CString GetCdName() const { return m_cdName; }
    void SetCdName(LPCTSTR name);
    int GetAutoTrimAmount() const { return m_autoTrimAmount; }
    void SetAutoTrimAmount(int frames);
    BOOL GetDisplayAutoTrim() const { return m_displayAutoTrim; }
    void SetDisplayAutoTrim(BOOL display);
    int GetVolumeFadeDuration() const { return m_volumeFadeDuration; }
    // A count of frames, so its length in time depends on the television standard: 30 frames last
    // about 1 second at 29.97 NTSC frames a second, but 1.2 seconds at 25 PAL frames.
    void SetVolumeFadeDuration(int frames);
    int GetTransitionDuration() const { return m_transitionDuration; }
    void SetTransitionDuration(int frames);
    int GetGraphicDuration() const { return m_graphicDuration; }
    void SetGraphicDuration(int frames);
    BOOL GetToolTips() const { return m_toolTips; }
    void SetToolTips(BOOL on);
    int GetGrabberSource() const { return m_grabberSource; }
    void SetGrabberSource(int source);
    CString GetGrabberPath() const { return m_grabberPath; }
    void SetGrabberPath(LPCTSTR path);
    BOOL GetUseIndeo();
    void SetUseIndeo(BOOL use);
    int GetCdRecordLevel() const { return m_cdRecordLevel; }
    void SetCdRecordLevel(int level);
    int GetMicrophoneRecordLevel() const { return m_microphoneRecordLevel; }
    void SetMicrophoneRecordLevel(int level);
    int GetMidiRecordLevel() const { return m_midiRecordLevel; }
    int GetWaveAudioVolume();
    BOOL GetForceHalfFrameRateCapture();
    // Separate from SetUseHalfFrameRate further down, which stands with the mixer key that other
    // libraries share. The names are close, so check which of the two a caller needs.
    void SetHalfFrameRate(BOOL flag);
    BOOL GetUseQuorvin();
    void SetUseQuorvin(BOOL use);
    CString GetSmartSoundFolder();

    // ---- Preferences (per machine)
    int GetCamcorderAudioIn();
    BOOL IsCamcorderAudioIn();
    // Takes a BOOL, while the value can be read back as an int or as a BOOL. No member holds it,
    // so there is no cached copy to keep in step.
    void SetCamcorderAudioIn(BOOL throughSoundCard);
    CString GetAudioMixerLineIn();
    CString GetAudioMixerMic();
    CString GetAudioMixerCd();
    CString GetAudioMixerWave();

    // ---- Capture
    int GetVideoBrightness() const { return m_videoBrightness; }
    void SetVideoBrightness(int brightness);
    int GetCaptureAudioVolume() const { return m_captureAudioVolume; }
    void SetCaptureAudioVolume(int volume);
    int GetCaptureAudioRate();
    // Rate, bits and channels together describe one PCM format. They are set by three separate
    // calls, so a reader that comes between them can see a mix of the old and the new format.
    void SetCaptureAudioRate(int rate);
    int GetCaptureAudioBits();
    void SetCaptureAudioBits(int bits);
    int GetCaptureAudioChannels();
    void SetCaptureAudioChannels(int channels);
    int GetCaptureQuality() const { return m_captureQuality; }
    void SetCaptureQuality(int quality);
    BOOL GetReduceFlicker() const { return m_reduceFlicker; }
    void SetReduceFlicker(BOOL reduce);
    int GetVoiceoverRate();
    void SetVoiceoverRate(int rate);
    int GetVoiceoverBits();
    void SetVoiceoverBits(int bits);
    int GetVoiceoverChannels();
    void SetVoiceoverChannels(int channels);

    // ---- Make movie
    BOOL GetConformer() const { return m_conformer; }
    void SetConformer(BOOL file);
    CString GetOutputFile();
    void SetOutputFile(LPCTSTR path);
    CString GetVideoCompressor() const { return m_videoCompressor; }
    void SetVideoCompressor(LPCTSTR name);
    BOOL GetEnableVideo() const { return m_enableVideo; }
    void SetEnableVideo(BOOL enable);
    int GetMakeMovieVideoWidth() const { return m_makeMovieVideoWidth; }
    void SetMakeMovieVideoWidth(int width);
    int GetMakeMovieVideoHeight() const { return m_makeMovieVideoHeight; }
    void SetMakeMovieVideoHeight(int height);
    int GetVideoRate() const { return m_videoRate; }
    void SetVideoRate(int rate);
    int GetVideoScale() const { return m_videoScale; }
    void SetVideoScale(int scale);
    int GetVideoQuality() const { return m_videoQuality; }
    void SetVideoQuality(int quality);
    CString GetAudioCompressor() const { return m_audioCompressor; }
    void SetAudioCompressor(LPCTSTR name);
    BOOL GetEnableAudio() const { return m_enableAudio; }
    void SetEnableAudio(BOOL enable);
    int GetMakeMovieAudioRate();
    void SetMakeMovieAudioRate(int rate);
    int GetMakeMovieAudioBits();
    void SetMakeMovieAudioBits(int bits);
    int GetMakeMovieAudioChannels();
    void SetMakeMovieAudioChannels(int channels);
    CString GetMakeMovieLog() const { return m_makeMovieLog; }

    // ---- Kavlo Mixer, the key shared with the hardware library, the thunk library and the codec
    BOOL GetVideoStandard() const { return m_videoStandard; }
    // Takes an int while the getter returns a BOOL and ApplyVideoStandard takes a PAL flag. BOOL
    // is itself an int in the Windows headers, so the compiler accepts numbers other than 0 and 1
    // without a word.
    void SetVideoStandard(int standard);
    BOOL GetVideoFormat() const { return m_videoFormat; }
    void SetVideoFormat(BOOL format);
    int GetVideoSync() const { return m_videoSync; }
    int GetMixerVideoWidth() const { return m_mixerVideoWidth; }
    void SetMixerVideoWidth(int width);
    int GetMixerVideoHeight() const { return m_mixerVideoHeight; }
    void SetMixerVideoHeight(int height);
    int GetMixerPort() const { return m_mixerPort; }
    void SetMixerPort(int port);
    int GetGraphicLoad() const { return m_graphicLoad; }
    int GetAlphaLoad() const { return m_alphaLoad; }
    int GetEffectLoad() const { return m_effectLoad; }
    // Write-only for callers: the value has no getter of its own, and m_usingEcp is private.
    void SetUsingEcp(BOOL usingEcp);
    int GetMixerOutStream();
    void SetMixerOutStream(int mode);
    int GetCaptureOutStream();
    void SetCaptureOutStream(int mode);
    // Gives a double, while m_gammaCorrection is a whole number that starts at 13, so the two must
    // not be compared or exchanged directly.
    double GetGammaCorrection();
    void SetOpenFromZandor();
    BOOL GetTimecode();
    // The raw "Timecode" value (2 asks the stream set-up for its full evaluation).
    int GetTimecodeMode();
    // NTSC and PAL have a threshold each, and their frames differ in length: 1001/30000 of a
    // second is about 33.4 ms, 1/25 of a second is 40 ms.
    int GetNtscFrameTimeThreshold();
    int GetPalFrameTimeThreshold();
    int GetSpeedLimit1();
    int GetSpeedLimit2();
    BOOL GetUseHalfFrameRate();
    void SetUseHalfFrameRate(BOOL use);
    BOOL IsHalfFrameRate();

    // ---- Vornic (deck-control cable)
    int GetVornicPort() const { return m_vornicPort; }
    void SetVornicPort(int port);
    int GetCableType() const { return m_cableType; }
    void SetCableType(int type);
    int GetSourceDeckType() const { return m_sourceDeckType; }
    void SetSourceDeckType(int type);
    int GetRecordDeckType() const { return m_recordDeckType; }
    // Static, so it can be called without a Settings object and has no cached members at hand:
    // what it needs to know comes in as the argument.
    static int ToCableType(int type);
    static int ToDeckType(int type);
    static CString GetDeckTypeName(int type);
    static CString GetDeckTypeDisplayName(int type);

    // ---- Source Deck
    BOOL GetSourceDeckTimeCode() const { return m_sourceDeckTimeCode; }
    void SetSourceDeckTimeCode(BOOL timeCode);

    // ---- Make tape
    int GetRecordDelay() const { return m_recordDelay; }
    void SetRecordDelay(int delay);
    int GetPauseDelay() const { return m_pauseDelay; }
    void SetPauseDelay(int delay);
    int GetRecPauseTimeout() const { return m_recPauseTimeout; }
    void SetRecPauseTimeout(int timeout);
    int GetRecHold() const { return m_recHold; }
    void SetRecHold(int hold);
    int GetInfraredBursts() const { return m_infraredBursts; }
    void SetInfraredBursts(int bursts);
    BOOL GetIrRecordSound() const { return m_irRecordSound; }
    void SetIrRecordSound(BOOL sound);
    BOOL GetVideoStabilizationFilter() const { return m_videoStabilizationFilter; }
    void SetVideoStabilizationFilter(BOOL filter);
    BOOL GetSendInitialRecPause() const { return m_sendInitialRecPause; }
    void SetSendInitialRecPause(BOOL send);
    BOOL GetSendFinalStop() const { return m_sendFinalStop; }
    void SetSendFinalStop(BOOL send);
    BOOL GetUseHighSpeedSeek() const { return m_useHighSpeedSeek; }
    void SetUseHighSpeedSeek(BOOL use);
    int GetStartFromCurrentPos() const { return m_startFromCurrentPos; }
    void SetStartFromCurrentPos(int fromCurrent);
    BOOL GetRenderCdAudio() const { return m_renderCdAudio; }
    void SetRenderCdAudio(BOOL render);
    BOOL GetMakeTapeConstraints() const { return m_makeTapeConstraints; }
    void SetMakeTapeConstraints(BOOL constraints);
    int GetCdAudioRate();
    void SetCdAudioRate(int rate);
    int GetCdAudioBits();
    void SetCdAudioBits(int bits);
    int GetCdAudioChannels();
    void SetCdAudioChannels(int channels);
    int GetMasterVolume() const { return m_masterVolume; }
    void SetMasterVolume(int volume);

    // ---- First-Time Setup
    BOOL GetSetupSourceDeck() const { return m_setupSourceDeck; }
    void SetSetupSourceDeck(BOOL done);
    BOOL GetSetupRecordDeck() const { return m_setupRecordDeck; }
    void SetSetupRecordDeck(BOOL done);
    BOOL GetSetupMixer() const { return m_setupMixer; }
    void SetSetupMixer(BOOL done);
    BOOL GetSetupAutoCalibration() const { return m_setupAutoCalibration; }
    void SetSetupAutoCalibration(BOOL done);
    BOOL GetSetupVideoStream() const { return m_setupVideoStream; }
    void SetSetupVideoStream(BOOL done);
    // Of the six setup flags this is the one without a setter.
    BOOL GetSetupCalibrateMixer() const { return m_setupCalibrateMixer; }

    // ---- Install
    CString GetMainPath();
    CString GetCaptureDriverName();
    int GetKavlo200Upgrade();
    int GetKavlo200RecordDelay();
    int GetKavlo200PauseDelay();
    BOOL GetWarn640x480();
    void SetWarn640x480(BOOL warn);
    BOOL GetWarn256Colors();
    void SetWarn256Colors(BOOL warn);
    CString GetInstalledFrom();
    int GetUpdateVersion();
    CString GetInstallStatus();
    CString GetLanguage();
    void SetLanguage(LPCTSTR language);

    // ---- Fixed values
    int GetThumbnailWidth() const { return 160; }
    int GetThumbnailHeight() const { return 120; }
    // Added up at each call from the three members, so it cannot disagree with them: loads of 3, 2
    // and 5 give 10.
    int GetTotalLoadTime() const { return m_graphicLoad + m_alphaLoad + m_effectLoad; }
    // A constant 0 that reads no setting, so a branch that depends on it is not taken.
    int AlwaysFalse() const { return 0; }

    // ---- Per-CD records
    CString GetCdTitlesKey(LPCTSTR id) const;
    static CString GetTrackValueName(int index);
    BOOL HasCdTitle(LPCTSTR id, LPCTSTR text);
    CString GetCdTitle(LPCTSTR id);
    CString GetCdPlayerIniTitle(LPCTSTR id);
    void SetCdTitle(LPCTSTR id, LPCTSTR title);
    int GetCdTrackCount(LPCTSTR id);
    void SetCdTrackCount(LPCTSTR id, int count);
    // The lengths come back through the caller's own array because an MFC CArray derives from
    // CObject and cannot be copied, which rules out handing it over by value as the CString
    // getters do.
    void GetCdTrackLengths(LPCTSTR id, CArray<int, int>& lengths);
    void SetCdTrackLengths(LPCTSTR id, const CArray<int, int>& lengths);
    void GetCdPlayerTrackTitles(LPCTSTR id, CStringArray& titles);
    void EnumerateCdTitles(CStringArray& titles);
    CString FindCdByTitle(LPCTSTR title);
    CString GetSmartSoundCdKey(LPCTSTR id) const;
    CString GetSmartSoundCdVolume(LPCTSTR id);
    void SetSmartSoundCdVolume(LPCTSTR id, LPCTSTR text);

    // ---- INI files
    int GetDriverIniInt(LPCTSTR section, LPCTSTR key, int defaultValue);
    CString GetVornicFolder() const;
    CString GetInfraredRemoteFile();
    CString GetInfraredSourceRemoteFile();

    // ---- Folders and texts
    CString GetProgramFolder() const;
    CString GetQuillboxFolder() const;
    CString GetVideoFileExtension() const;
    CString GetVideoFileFilter() const;
    CString GetVersionText() const;
    CString GetProductName() const;
    static CString GetVersionString(LPCTSTR path, LPCTSTR name);

private:
    void Load();
    void ApplyVideoStandard(BOOL pal);
    // Takes the registry place and a reference to the cached member in one call, so that a setter
    // can keep both in step. As BOOL is an int in the Windows headers, this has the same signature
    // as SetRegNumber, and the compiler will not notice when one is used for the other.
    void SetRegFlag(HKEY root, LPCTSTR section, LPCTSTR value, BOOL& member, BOOL flag);
    void SetRegNumber(HKEY root, LPCTSTR section, LPCTSTR value, int& member, int number);
    void SetRegText(HKEY root, LPCTSTR section, LPCTSTR value, CString& member, LPCTSTR text);
    CString GetDeckDriverFolder();
    CString ReadDeckSourceDriver();

    CString m_basePath;
    CString m_mainFolder;

    // Preferences
    BOOL m_maximized = TRUE;
    CRect m_windowPosition;
    int m_forceResolution = 0;
    BOOL m_largeThumbnails = FALSE;
    int m_mode = 0;
    int m_movieView = 1;
    CString m_capturedVideoFile;
    int m_captureMinutes = 120;
    CString m_graphicFile;
    CString m_soundFile;
    CString m_movieFile;
    CString m_cdName;
    // In frames: 4 of them last about 0.13 second in NTSC and 0.16 second in PAL.
    int m_autoTrimAmount = 4;
    BOOL m_displayAutoTrim = FALSE;
    int m_volumeFadeDuration = 0;
    int m_transitionDuration = 0;
    int m_graphicDuration = 0;
    BOOL m_toolTips = TRUE;
    int m_grabberSource = 0;
    CString m_grabberPath;
    BOOL m_useIndeo = FALSE;
    int m_cdRecordLevel = 65;
    int m_microphoneRecordLevel = 100;
    int m_midiRecordLevel = 10;
    int m_waveAudioVolume = 20;

    // Make movie
    BOOL m_conformer = FALSE;
    CString m_outputFile;
    CString m_videoCompressor;
    BOOL m_enableVideo = TRUE;
    int m_makeMovieVideoWidth = 160;
    int m_makeMovieVideoHeight = 120;
    // Forms a fraction with m_videoScale, as in AVI stream headers: 15 / 1 is 15 frames a second,
    // and 30000 / 1001 would be about 29.97, which a whole rate alone cannot express.
    int m_videoRate = 15;
    int m_videoScale = 1;
    int m_videoQuality = 50;
    CString m_audioCompressor;
    BOOL m_enableAudio = TRUE;
    // PCM sound takes rate * bits / 8 * channels bytes a second, here 11025 * 2 * 1 = 22050.
    int m_makeMovieAudioRate = 11025;
    int m_makeMovieAudioBits = 16;
    int m_makeMovieAudioChannels = 1;
    CString m_makeMovieLog;

    // Capture
    int m_videoBrightness = 50;
    int m_captureAudioVolume = 75;
    // With 8 bits and one channel this makes 11025 bytes a second. In Windows, 8-bit PCM is
    // unsigned with silence at 128, while 16-bit PCM is signed with silence at 0, so code that
    // fills gaps has to look at the bits as well.
    int m_captureAudioRate = 11025;
    int m_captureAudioBits = 8;
    int m_captureAudioChannels = 1;
    int m_captureQuality = 85;
    BOOL m_reduceFlicker = TRUE;
    int m_voiceoverRate = 11025;
    int m_voiceoverBits = 16;
    int m_voiceoverChannels = 1;

    // Kavlo Mixer
    BOOL m_videoStandard = FALSE;
    BOOL m_videoFormat = FALSE;
    int m_videoSync = 0;
    // 720 by 480 is the NTSC frame size. A PAL frame has 576 lines, so the height has to change
    // along with the television standard.
    int m_mixerVideoWidth = 720;
    int m_mixerVideoHeight = 480;
    int m_mixerPort = 0;
    int m_graphicLoad = 0;
    int m_alphaLoad = 0;
    int m_effectLoad = 0;
    BOOL m_usingEcp = FALSE;
    int m_mixerOutStream = 0;
    int m_captureOutStream = 0;
    int m_gammaCorrection = 13;

    // Vornic
    int m_vornicPort = 0;
    int m_cableType = 1;
    int m_sourceDeckType = 0;
    int m_recordDeckType = 0;

    // Source Deck
    BOOL m_sourceDeckTimeCode = FALSE;

    // Make tape
    int m_recordDelay = 45;
    int m_pauseDelay = 3;
    int m_recPauseTimeout = 4;
    int m_recHold = 0;
    int m_infraredBursts = 3;
    BOOL m_sendInitialRecPause = TRUE;
    BOOL m_sendFinalStop = TRUE;
    BOOL m_useHighSpeedSeek = TRUE;
    int m_startFromCurrentPos = 0;
    BOOL m_renderCdAudio = TRUE;
    BOOL m_makeTapeConstraints = TRUE;
    // With 16 bits and two channels this makes 22050 * 2 * 2 = 88200 bytes a second, half the
    // 176400 of an audio CD, which runs at 44100 samples.
    int m_cdAudioRate = 22050;
    int m_cdAudioBits = 16;
    int m_cdAudioChannels = 2;
    int m_masterVolume = 100;
    BOOL m_irRecordSound = TRUE;
    BOOL m_videoStabilizationFilter = TRUE;

    // First-Time Setup
    BOOL m_setupSourceDeck = FALSE;
    BOOL m_setupRecordDeck = FALSE;
    BOOL m_setupMixer = FALSE;
    BOOL m_setupAutoCalibration = FALSE;
    BOOL m_setupVideoStream = FALSE;
    BOOL m_setupCalibrateMixer = FALSE;
};

// The shape of the television picture the editor shows.
double GetDisplayAspectRatio();
// The system CD player's INI file in the Windows folder; empty when that folder cannot be read.
CString GetCdPlayerIniPath();
