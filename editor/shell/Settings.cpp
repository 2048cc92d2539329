/*
 * Keeps the program's settings in the Windows registry, with a copy of many of them in members.
 * The constructor runs Load, which must set the base path first, then the main folder, then the
 * video standard, because later reads and defaults are built on those three. Setters go through
 * the SetReg helpers, which update the member, where the value has one, before writing. Some
 * getters read the registry again, and others bring a loaded value into range. A few values come
 * from INI files of the deck driver and the CD player, and records per disc sit in subkeys named
 * by the disc's id.
 */
#include "shell/Settings.h"

#include <cstdio>
#include <vector>

#include "capture/FrameGrabberTool.h"
#include "model/Timecode.h"
#include "shell/RegKey.h"
#include "shell/PathUtil.h"
#include "shell/StringUtil.h"
#include "views/Toolbox.h"

namespace {

// Ends in a backslash because section names are appended to it directly, as in m_basePath +
// section.
const char kBasePath[] = "Software\\Velmora Systems\\Kavlo 400\\";

const char kPreferences[] = "Preferences";
const char kCapture[] = "Capture";
const char kMakeMovie[] = "Make movie";
const char kMixer[] = "Kavlo Mixer";
const char kVornic[] = "Vornic";
const char kSourceDeck[] = "Source Deck";
const char kMakeTape[] = "Make tape";
const char kFirstTimeSetup[] = "First-Time Setup";
const char kInstall[] = "Install";
const char kCdTitles[] = "CD titles";
const int kMaxCdTracks = 99;
const char kSmartSoundCds[] = "SmartSound CDs";

// Values under HKCU belong to the current user, those under HKLM to the whole machine. A value
// must be read and written under the same root, or the setter changes one entry while the getter
// goes on reading another.
#define HKCU HKEY_CURRENT_USER
#define HKLM HKEY_LOCAL_MACHINE

// A rate outside the three listed becomes 22050, so 48000 gives 22050. This differs from the
// default of a missing value: Load uses 11025 for several rates, and that passes through
// unchanged.
int ToRate(int rate) { return rate == 11025 || rate == 22050 || rate == 44100 ? rate : 22050; }
// Sample sizes other than 8 and 16 become 16; 24 gives 16, for example.
int ToBits(int bits) { return bits == 8 || bits == 16 ? bits : 16; }
// A channel count other than 1 or 2 becomes 1, so 0 and 6 both end as mono.
int ToChannels(int channels) { return channels == 1 || channels == 2 ? channels : 1; }

// Returns the folder as Windows reports it, normally without a closing backslash, so callers add
// one. An empty result means the folder could not be found, and callers pass that emptiness on
// instead of building a path from it.
CString WindowsFolder() {
    char buffer[MAX_PATH + 1];
    UINT n = ::GetWindowsDirectoryA(buffer, sizeof buffer);
    // On failure the call returns 0; when the buffer is too small it returns the size needed, not
    // the length copied. Both cases must be caught before n is used as a length.
    if (n == 0 || n > MAX_PATH)
        return CString();
    return CString(buffer, static_cast<int>(n));
}

// Reads one text from an INI file, cut to maxChars characters. A missing file, section or key
// gives an empty string, and so does an empty file name, which is how the path helpers report that
// there is no folder.
CString IniString(LPCTSTR section, LPCTSTR key, const CString& file, int maxChars) {
    if (file.IsEmpty())
        return CString();
    // One extra place holds the closing zero, which the returned count leaves out: with maxChars
    // 40 the buffer has 41 bytes and n is at most 40.
    std::vector<char> buffer(static_cast<size_t>(maxChars) + 1);
    DWORD n = ::GetPrivateProfileStringA(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
    return CString(buffer.data(), static_cast<int>(n));
}

// Takes its argument by value, so the backslash goes on a copy and the caller's string stays as it
// was.
CString WithBackslash(CString path) {
    AddBackslash(path);
    return path;
}

// The deck driver's own settings file in the Windows folder; empty when there is no such folder.
CString DeckIniPath() {
    CString windows = WindowsFolder();
    return windows.IsEmpty() ? windows : WithBackslash(windows) + "mertil2.ini";
}

}  // namespace

// Creating a Settings object does more than read: Load also writes the video standard and picture
// size to the registry and sets the shared Timecode state.
Settings::Settings() {
    Load();
}

Settings::~Settings() = default;

// ---------------------------------------------------------------- registry access

CString Settings::GetRegString(HKEY root, LPCTSTR section, LPCTSTR value, LPCTSTR defaultValue) {
    RegKey key;
    // If the section cannot be opened, the caller's default is returned, so a caller cannot tell a
    // missing value from a failed read. Load counts on reads made this way to leave the default in
    // the registry.
    if (!key.Open(root, m_basePath + section, TRUE))
        return CString(defaultValue);
    return key.GetString(value, defaultValue, TRUE);
}

// Works like GetRegString for numbers. It checks no range; callers bring odd values into line
// themselves, either in Load or in a getter.
int Settings::GetRegInt(HKEY root, LPCTSTR section, LPCTSTR value, int defaultValue) {
    RegKey key;
    if (!key.Open(root, m_basePath + section, TRUE))
        return defaultValue;
    return key.GetInt(value, defaultValue, TRUE);
}

// A section that cannot be opened is passed over without a report. As the helpers below set the
// member first, the new value then holds for this run only, and the next Load gets the old one.
void Settings::SetRegInt(HKEY root, LPCTSTR section, LPCTSTR value, int number) {
    RegKey key;
    if (key.Open(root, m_basePath + section, TRUE))
        key.SetInt(value, number);
}

void Settings::SetRegString(HKEY root, LPCTSTR section, LPCTSTR value, LPCTSTR text) {
    RegKey key;
    if (key.Open(root, m_basePath + section, TRUE))
        key.SetString(value, text);
}

// Stores exactly 1 or 0, so a caller may pass a nonzero value such as 4 and both member and
// registry get 1.
void Settings::SetRegFlag(HKEY root, LPCTSTR section, LPCTSTR value, BOOL& member, BOOL flag) {
    member = flag ? TRUE : FALSE;
    SetRegInt(root, section, value, member);
}

// Stores the number as given, with no range check. Where a range matters it is applied by the
// caller, by the getter or at the next Load.
void Settings::SetRegNumber(HKEY root, LPCTSTR section, LPCTSTR value, int& member, int number) {
    member = number;
    SetRegInt(root, section, value, number);
}

// A null text counts as empty. The registry is written from the member, not from the argument, so
// the null never reaches SetRegString.
void Settings::SetRegText(HKEY root, LPCTSTR section, LPCTSTR value, CString& member, LPCTSTR text) {
    member = text ? text : "";
    SetRegString(root, section, value, member);
}

// ---------------------------------------------------------------- loading

void Settings::ApplyVideoStandard(BOOL pal) {
    // Besides storing the choice, this resets the picture size to that of the standard, replacing
    // a width or height stored before. It also sets Timecode, which is shared state, so it must
    // run before GetFramesPerSecond is asked.
    m_videoStandard = pal;
    SetRegInt(HKLM, kMixer, "Video standard", pal ? 1 : 0);
    Timecode::SetFramesPerSample(2);
    Timecode::SetVideoStandard(pal ? 1 : 0);
    SetRegNumber(HKLM, kMixer, "Video width", m_mixerVideoWidth, 720);
    SetRegNumber(HKLM, kMixer, "Video height", m_mixerVideoHeight, pal ? 572 : 480);
}

// Reads the settings in a fixed order, since later steps use m_basePath, m_mainFolder and the
// frame rate from earlier ones. Values that choose between cases are mostly brought into range
// here, while the audio formats stay as stored until their getters are called.
void Settings::Load() {
    // 1. Folders. The main folder needs the base path to be read.
    m_basePath = kBasePath;
    CString mainPath = GetRegString(HKLM, kInstall, "Main Path", "");
    // Without an installed path, the parent of the program's folder stands in. The closing
    // backslash is needed because folder and file names are later added straight to m_mainFolder.
    m_mainFolder = WithBackslash(mainPath.IsEmpty() ? GetProgramParentFolder() : mainPath);

    // 2. The video standard fixes the frame rate every default in frames is counted in.
    ApplyVideoStandard(GetRegInt(HKLM, kMixer, "Video standard", 0) == 1);
    // Must come after ApplyVideoStandard, which sets up Timecode. At 25 frames a second, for
    // instance, the default fade is 50 frames, the transition 25 and the graphic 100.
    const int fps = Timecode::GetFramesPerSecond();

    // 3. Preferences of the user.
    m_maximized = GetRegInt(HKCU, kPreferences, "Maximized", 1);
    {
        // The text holds left, top, width and height, as SetWindowPosition writes them. "None" is
        // the default and leaves the rectangle empty, which means that no position has been saved.
        CString text = GetRegString(HKCU, kPreferences, "Window position", "None");
        m_windowPosition.SetRectEmpty();
        if (!text.IsEmpty() && text != "None") {
            // Missing numbers count as 0.
            int left = 0, top = 0, width = 0, height = 0;
            std::sscanf(text, "%d %d %d %d", &left, &top, &width, &height);
            // Turns the size back into corners: "10 20 640 480" gives left 10, top 20, right 650,
            // bottom 500. A text with only "10 20" gives a rectangle with no width or height.
            m_windowPosition.SetRect(left, top, left + width, top + height);
        }
    }
    m_forceResolution = GetRegInt(HKCU, kPreferences, "Force resolution", 0);
    m_largeThumbnails = GetRegInt(HKCU, kPreferences, "Large thumbnails", 0);
    {
        int mode = GetRegInt(HKCU, kPreferences, "Mode", 0);
        // Only 0 and 2 are kept and other numbers become 1, though a missing value gives 0.
        // SetMode makes no such check, so an odd number passed to it is corrected only at the next
        // Load.
        m_mode = mode == 0 || mode == 2 ? mode : 1;
        int view = GetRegInt(HKCU, kPreferences, "Movie view", 1);
        // Views 2 and 3 are kept and other numbers become 1, so a stored 0 or 7 gives view 1.
        m_movieView = view == 2 || view == 3 ? view : 1;
    }
    // An empty result is left as it is here; GetCapturedVideoFile fills in the folder when it is
    // first asked.
    m_capturedVideoFile = GetRegString(HKCU, kPreferences, "Captured video file", "");
    m_captureMinutes = GetRegInt(HKCU, kPreferences, "Capture minutes", 120);
    m_graphicFile = GetRegString(HKCU, kPreferences, "Graphic file", "");
    m_soundFile = GetRegString(HKCU, kPreferences, "Sound file", "");
    m_movieFile = GetRegString(HKCU, kPreferences, "Movie file", "");
    m_cdName = GetRegString(HKCU, kPreferences, "CD name", "");
    m_autoTrimAmount = GetRegInt(HKCU, kPreferences, "Auto-trim amount", 4);
    m_displayAutoTrim = GetRegInt(HKCU, kPreferences, "Display auto-trim", 0) != 0;
    // The durations are counted in frames, not seconds. A stored count is used as it is, so the
    // multiple of fps matters only while the value is missing.
    m_volumeFadeDuration = GetRegInt(HKCU, kPreferences, "Volume fade duration", 2 * fps);
    m_transitionDuration = GetRegInt(HKCU, kPreferences, "Transition duration", 1 * fps);
    m_graphicDuration = GetRegInt(HKCU, kPreferences, "Graphic duration", 4 * fps);
    m_toolTips = GetRegInt(HKCU, kPreferences, "Tool tips", 1) != 0;
    m_grabberSource = GetRegInt(HKCU, kPreferences, "Grabber source", 0) != 0 ? 1 : 0;
    // The default is built from m_mainFolder, so step 1 must have run. Once a path is in the
    // registry it is used instead and no longer depends on the main folder.
    m_grabberPath = GetRegString(HKCU, kPreferences, "Grabber path", m_mainFolder + "Grabber");
    m_useIndeo = GetRegInt(HKCU, kPreferences, "Use Indeo", 0) != 0;
    m_cdRecordLevel = GetRegInt(HKCU, kPreferences, "CD record level", 65);
    m_microphoneRecordLevel = GetRegInt(HKCU, kPreferences, "Microphone record level", 100);
    m_midiRecordLevel = GetRegInt(HKCU, kPreferences, "MIDI record level", 10);
    m_waveAudioVolume = GetRegInt(HKCU, kPreferences, "Wave audio volume", 20);

    // 4. Make movie.
    m_conformer = GetRegInt(HKCU, kMakeMovie, "Conformer", 0) == 1;
    m_outputFile = GetRegString(HKCU, kMakeMovie, "Output file", "");
    m_videoCompressor = GetRegString(HKCU, kMakeMovie, "Video compressor", "Intel Indeo(R) Video R3.2");
    m_enableVideo = GetRegInt(HKCU, kMakeMovie, "Enable video", 1) != 0;
    m_makeMovieVideoWidth = GetRegInt(HKCU, kMakeMovie, "Video width", 160);
    m_makeMovieVideoHeight = GetRegInt(HKCU, kMakeMovie, "Video height", 120);
    m_videoRate = GetRegInt(HKCU, kMakeMovie, "Video rate", 15);
    m_videoScale = GetRegInt(HKCU, kMakeMovie, "Video scale", 1);
    m_videoQuality = GetRegInt(HKCU, kMakeMovie, "Video quality", 50);
    m_audioCompressor = GetRegString(HKCU, kMakeMovie, "Audio compressor", "PCM");
    m_enableAudio = GetRegInt(HKCU, kMakeMovie, "Enable audio", 1) != 0;
    // The audio formats are loaded unchecked here and in the capture and tape sections. The
    // matching getters put them into range through ToRate, ToBits and ToChannels, so code in this
    // class should read them through the getters and not from the members.
    m_makeMovieAudioRate = GetRegInt(HKCU, kMakeMovie, "Audio rate", 11025);
    m_makeMovieAudioBits = GetRegInt(HKCU, kMakeMovie, "Audio bits", 16);
    m_makeMovieAudioChannels = GetRegInt(HKCU, kMakeMovie, "Audio channels", 1);
    m_makeMovieLog = GetRegString(HKCU, kMakeMovie, "Make movie log", m_mainFolder + "Kavlo400Movies.log");

    // 5. Capture.
    m_videoBrightness = GetRegInt(HKCU, kCapture, "Video brightness", 50);
    m_captureAudioVolume = GetRegInt(HKCU, kCapture, "Audio volume", 75);
    m_captureAudioRate = GetRegInt(HKCU, kCapture, "Audio rate", 11025);
    m_captureAudioBits = GetRegInt(HKCU, kCapture, "Audio bits", 8);
    m_captureAudioChannels = GetRegInt(HKCU, kCapture, "Audio channels", 1);
    m_captureQuality = GetRegInt(HKCU, kCapture, "Capture quality", 85);
    m_reduceFlicker = GetRegInt(HKCU, kCapture, "Reduce flicker", 1) != 0;
    m_voiceoverRate = GetRegInt(HKCU, kCapture, "Voiceover rate", 11025);
    m_voiceoverBits = GetRegInt(HKCU, kCapture, "Voiceover bits", 16);
    m_voiceoverChannels = GetRegInt(HKCU, kCapture, "Voiceover channels", 1);

    // 6. The box key.
    m_mixerPort = GetRegInt(HKLM, kMixer, "Port", 0);
    m_videoFormat = GetRegInt(HKLM, kMixer, "Video format", 0) == 1;
    {
        int sync = GetRegInt(HKLM, kMixer, "Video sync", 0);
        m_videoSync = sync == 1 || sync == 2 ? sync : 0;
    }
    // ApplyVideoStandard has written both sizes during this same Load, so these reads normally
    // return the values of the standard. The defaults count only if that write did not succeed.
    m_mixerVideoWidth = GetRegInt(HKLM, kMixer, "Video width", 720);
    m_mixerVideoHeight = GetRegInt(HKLM, kMixer, "Video height", 480);
    m_graphicLoad = GetRegInt(HKLM, kMixer, "Graphic load", 4 * fps);
    m_alphaLoad = GetRegInt(HKLM, kMixer, "Alpha load", 2 * fps);
    m_effectLoad = GetRegInt(HKLM, kMixer, "Effect load", 1 * fps);
    m_usingEcp = GetRegInt(HKLM, kMixer, "Using ECP", 0) != 0;
    m_mixerOutStream = GetRegInt(HKLM, kMixer, "Mixer out stream", 0);
    m_captureOutStream = GetRegInt(HKLM, kMixer, "Capture out stream", 0);
    m_gammaCorrection = GetRegInt(HKLM, kMixer, "Gamma correction", 13);

    // 7. The deck-control cable; its defaults come from the deck driver's own files.
    {
        // The serial port the cable was found on, -1 for none; any other value names no port.
        const int port = GetRegInt(HKLM, kVornic, "Port", 0);
        // Accepts -1 to 3 and turns other numbers into -1, so a stored 7 means no port. A missing
        // value gives port 0.
        m_vornicPort = port >= -1 && port <= 3 ? port : -1;
    }
    // The driver's file is consulted at every load, since the default is worked out before the
    // call, but its number counts only while the registry has no cable type. If the file gives
    // nothing either, the type is 1.
    m_cableType = ToCableType(GetRegInt(HKLM, kVornic, "Cable type", GetDriverIniInt("Vornic", "New Cable", 1)));
    {
        int source = GetRegInt(HKLM, kVornic, "Source", 0);
        if (source == 0) {
            // The registry keeps 0, so a later change of the driver's choice is still followed.
            CString driver = ReadDeckSourceDriver();
            // Lower case makes the comparison ignore how the driver's name is written, so "LANC"
            // matches too. A name not listed leaves source at 0, the type called "None".
            driver.MakeLower();
            if (driver == "lanc")
                source = 1;
            else if (driver == "pan5")
                source = 2;
            else if (driver == "irsrc")
                source = 3;
        }
        // The three numbers chosen above must agree with the order of the table in
        // GetDeckTypeName: 1 is LANC, 2 is Pan5, 3 is IRSRC.
        m_sourceDeckType = ToDeckType(source);
    }
    m_recordDeckType = ToDeckType(GetRegInt(HKLM, kVornic, "Record", 0));

    // 8. Source deck, tape output and the set-up steps done.
    m_sourceDeckTimeCode = GetRegInt(HKLM, kSourceDeck, "TimeCode", 0) != 0;
    m_recordDelay = GetRegInt(HKLM, kMakeTape, "Record delay", 45);
    m_pauseDelay = GetRegInt(HKLM, kMakeTape, "Pause delay", 3);
    m_recPauseTimeout = GetRegInt(HKLM, kMakeTape, "Rec Pause timeout", 4);
    m_recHold = GetRegInt(HKLM, kMakeTape, "Rec hold", 0);
    m_infraredBursts = GetRegInt(HKLM, kMakeTape, "Infrared bursts", 3);
    m_sendInitialRecPause = GetRegInt(HKLM, kMakeTape, "Send initial Rec Pause", 1) != 0;
    m_sendFinalStop = GetRegInt(HKLM, kMakeTape, "Send final stop", 1) != 0;
    m_useHighSpeedSeek = GetRegInt(HKLM, kMakeTape, "Use high speed seek", 1) != 0;
    m_startFromCurrentPos = GetRegInt(HKLM, kMakeTape, "Start from current pos", 0) != 0 ? 1 : 0;
    m_renderCdAudio = GetRegInt(HKLM, kMakeTape, "Render CD audio", 1) != 0;
    m_makeTapeConstraints = GetRegInt(HKLM, kMakeTape, "Make tape constraints", 1) != 0;
    m_cdAudioRate = GetRegInt(HKLM, kMakeTape, "CD audio rate", 22050);
    m_cdAudioBits = GetRegInt(HKLM, kMakeTape, "CD audio bits", 16);
    m_cdAudioChannels = GetRegInt(HKLM, kMakeTape, "CD audio channels", 2);
    m_masterVolume = GetRegInt(HKLM, kMakeTape, "Master volume", 100);
    m_irRecordSound = GetRegInt(HKLM, kMakeTape, "IR-Record sound", 1) != 0;
    m_videoStabilizationFilter = GetRegInt(HKLM, kMakeTape, "Video Stabilization Filter", 1) != 0;
    m_setupSourceDeck = GetRegInt(HKLM, kFirstTimeSetup, "Source Deck", 0) != 0;
    m_setupRecordDeck = GetRegInt(HKLM, kFirstTimeSetup, "Record Deck", 0) != 0;
    m_setupMixer = GetRegInt(HKLM, kFirstTimeSetup, "Mixer", 0) != 0;
    m_setupAutoCalibration = GetRegInt(HKLM, kFirstTimeSetup, "Auto-Calibration", 0) != 0;
    m_setupVideoStream = GetRegInt(HKLM, kFirstTimeSetup, "Video stream", 0) != 0;
    m_setupCalibrateMixer = GetRegInt(HKLM, kFirstTimeSetup, "Calibrate mixer", 0) != 0;

    // The values read only on demand are read once here too, so that after the first start every
    // value of these sections is in the registry with its default.
    GetForceHalfFrameRateCapture();
    // The results of these calls are dropped on purpose; only the reading counts. A new value of
    // these sections that is read on demand needs a call here as well, or its default will not be
    // in the registry after the first start.
    GetUseQuorvin();
    GetSmartSoundFolder();
    GetCamcorderAudioIn();
    GetAudioMixerLineIn();
    GetAudioMixerMic();
    GetAudioMixerCd();
    GetAudioMixerWave();
    GetTimecode();
    GetNtscFrameTimeThreshold();
    GetPalFrameTimeThreshold();
    GetSpeedLimit1();
    GetSpeedLimit2();
    GetUseHalfFrameRate();
}

// ---------------------------------------------------------------- Preferences

void Settings::SetMaximized(BOOL maximized) {
    // Goes through SetRegNumber, so unlike the flags stored by SetRegFlag the value is kept as
    // given and not reduced to 1 or 0.
    SetRegNumber(HKCU, kPreferences, "Maximized", m_maximized, maximized);
}

// Writes width and height rather than right and bottom, and Load depends on that. A rectangle from
// (10, 20) to (650, 500) is stored as "10 20 640 480".
void Settings::SetWindowPosition(const CRect& rect) {
    m_windowPosition = rect;
    CString text;
    text.Format("%d %d %d %d", rect.left, rect.top, rect.Width(), rect.Height());
    SetRegString(HKCU, kPreferences, "Window position", text);
}

void Settings::SetLargeThumbnails(BOOL large) {
    SetRegFlag(HKCU, kPreferences, "Large thumbnails", m_largeThumbnails, large);
}

void Settings::SetMode(int mode) { SetRegNumber(HKCU, kPreferences, "Mode", m_mode, mode); }

void Settings::SetMovieView(int view) { SetRegNumber(HKCU, kPreferences, "Movie view", m_movieView, view); }

// Fills an empty member on the first call and returns it from then on. As only the member changes,
// the next start finds the registry value still empty and works out the folder again.
CString Settings::GetCapturedVideoFile() {
    // Not written back: the folder follows "Main Path" until the user picks one.
    if (m_capturedVideoFile.IsEmpty())
        m_capturedVideoFile = GetMainPath() + "CapturedVideo\\";
    return m_capturedVideoFile;
}

void Settings::SetCapturedVideoFile(LPCTSTR path) {
    SetRegText(HKCU, kPreferences, "Captured video file", m_capturedVideoFile, path);
}

void Settings::SetCaptureMinutes(int minutes) {
    SetRegNumber(HKCU, kPreferences, "Capture minutes", m_captureMinutes, minutes);
}

// The text is put together in a string of its own before SetRegText overwrites m_graphicFile, from
// which the folder may come. Null and an empty path are treated alike.
void Settings::SetGraphicFile(LPCTSTR path) {
    // Clearing the name keeps the folder, so the next file dialog opens there.
    CString text = path && *path ? CString(path) : PathToFolder(m_graphicFile);
    SetRegText(HKCU, kPreferences, "Graphic file", m_graphicFile, text);
}

// Follows the rule of SetGraphicFile: null or an empty path drops the file name and keeps the
// folder of the last sound.
void Settings::SetSoundFile(LPCTSTR path) {
    CString text = path && *path ? CString(path) : PathToFolder(m_soundFile);
    SetRegText(HKCU, kPreferences, "Sound file", m_soundFile, text);
}

// The path is stored whether or not the file exists; only the entry in the recent list depends on
// that. After SetRegText the member is never null, so the checks below use it instead of the
// argument. An empty name skips the disk query by taking the value that means "no such file".
void Settings::SetMovieFile(LPCTSTR path) {
    SetRegText(HKCU, kPreferences, "Movie file", m_movieFile, path);
    // The recent files are movies saved or opened: an untitled movie's name, put in the movie
    // folder, names no file and stays out of the list.
    const DWORD attributes = m_movieFile.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(m_movieFile);
    // AfxGetApp can return null when there is no application object, and a folder has valid
    // attributes too, so both cases are ruled out before the list is touched.
    if (CWinApp* app = AfxGetApp();
        app && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        app->AddToRecentFileList(m_movieFile);
}

void Settings::SetCdName(LPCTSTR name) { SetRegText(HKCU, kPreferences, "CD name", m_cdName, name); }

void Settings::SetAutoTrimAmount(int frames) {
    SetRegNumber(HKCU, kPreferences, "Auto-trim amount", m_autoTrimAmount, frames);
}

void Settings::SetDisplayAutoTrim(BOOL display) {
    SetRegFlag(HKCU, kPreferences, "Display auto-trim", m_displayAutoTrim, display);
}

void Settings::SetVolumeFadeDuration(int frames) {
    SetRegNumber(HKCU, kPreferences, "Volume fade duration", m_volumeFadeDuration, frames);
}

void Settings::SetTransitionDuration(int frames) {
    SetRegNumber(HKCU, kPreferences, "Transition duration", m_transitionDuration, frames);
}

void Settings::SetGraphicDuration(int frames) {
    SetRegNumber(HKCU, kPreferences, "Graphic duration", m_graphicDuration, frames);
}

void Settings::SetToolTips(BOOL on) { SetRegFlag(HKCU, kPreferences, "Tool tips", m_toolTips, on); }

void Settings::SetGrabberSource(int source) {
    SetRegNumber(HKCU, kPreferences, "Grabber source", m_grabberSource, source);
}

void Settings::SetGrabberPath(LPCTSTR path) {
    SetRegText(HKCU, kPreferences, "Grabber path", m_grabberPath, path);
}

// Reads the registry at every call, so a change made elsewhere is seen without a new Load. The
// default 0 is repeated from Load, and the two must be changed together.
BOOL Settings::GetUseIndeo() {
    m_useIndeo = GetRegInt(HKCU, kPreferences, "Use Indeo", 0) != 0;
    return m_useIndeo;
}

void Settings::SetUseIndeo(BOOL use) { SetRegFlag(HKCU, kPreferences, "Use Indeo", m_useIndeo, use); }

void Settings::SetCdRecordLevel(int level) {
    SetRegNumber(HKCU, kPreferences, "CD record level", m_cdRecordLevel, level);
}

void Settings::SetMicrophoneRecordLevel(int level) {
    SetRegNumber(HKCU, kPreferences, "Microphone record level", m_microphoneRecordLevel, level);
}

// Read again at each call like GetUseIndeo; the default 20 must match the one in Load.
int Settings::GetWaveAudioVolume() {
    m_waveAudioVolume = GetRegInt(HKCU, kPreferences, "Wave audio volume", 20);
    return m_waveAudioVolume;
}

BOOL Settings::GetForceHalfFrameRateCapture() {
    return GetRegInt(HKCU, kPreferences, "Force half frame rate capture", 0) != 0;
}

// Stores the user's wish under HKCU. While "Use half frame rate" is set for the machine the call
// changes nothing, and the user's earlier choice stays in the registry. IsHalfFrameRate joins the
// two.
void Settings::SetHalfFrameRate(BOOL flag) {
    // The stream set-up's own choice wins over the user's.
    if (!GetUseHalfFrameRate())
        SetRegInt(HKCU, kPreferences, "Force half frame rate capture", flag ? 1 : 0);
}

BOOL Settings::GetUseQuorvin() { return GetRegInt(HKCU, kPreferences, "Use Quorvin", 1) != 0; }

void Settings::SetUseQuorvin(BOOL use) { SetRegInt(HKCU, kPreferences, "Use Quorvin", use ? 1 : 0); }

CString Settings::GetSmartSoundFolder() {
    return GetRegString(HKCU, kPreferences, "SmartSound Folder", m_mainFolder + "SmartSound");
}

// ---------------------------------------------------------------- Preferences of the machine

int Settings::GetCamcorderAudioIn() { return GetRegInt(HKLM, kPreferences, "Camcorder audio in", 1); }

// Only the value 2 means that the sound comes through the sound card. The default 1 and other
// numbers give FALSE, which fits SetCamcorderAudioIn, where the choice is written as 2 or 1.
BOOL Settings::IsCamcorderAudioIn() { return GetCamcorderAudioIn() == 2; }

void Settings::SetCamcorderAudioIn(BOOL throughSoundCard) {
    SetRegInt(HKLM, kPreferences, "Camcorder audio in", throughSoundCard ? 2 : 1);
}

CString Settings::GetAudioMixerLineIn() { return GetRegString(HKLM, kPreferences, "Audio mixer line-in", "Line"); }
CString Settings::GetAudioMixerMic() { return GetRegString(HKLM, kPreferences, "Audio mixer mic", "Mic"); }
CString Settings::GetAudioMixerCd() { return GetRegString(HKLM, kPreferences, "Audio mixer CD", "CD"); }
CString Settings::GetAudioMixerWave() { return GetRegString(HKLM, kPreferences, "Audio mixer wave", "Wave"); }

// ---------------------------------------------------------------- Capture

void Settings::SetVideoBrightness(int brightness) {
    SetRegNumber(HKCU, kCapture, "Video brightness", m_videoBrightness, brightness);
    // The box and the codec take the brightness as a gamma in tenths.
    int gamma = static_cast<int>(10 * (1.3 + (brightness - 50) * 0.01));
    // Brightness 50 gives 10 * 1.3 = 13, the same as the default gamma; 100 gives 18 and 0 gives
    // 8. The cast drops the fraction, so 75 gives 15.5 and is stored as 15. The brightness is kept
    // per user, but the gamma belongs to the machine.
    SetRegNumber(HKLM, kMixer, "Gamma correction", m_gammaCorrection, gamma);
    // The frame grabber's table follows; neither the toolbox nor the grabber is made for it. The
    // grabber also compares this gamma with its table's before each picture it takes.
    if (Toolbox* toolbox = ::GetToolbox(0))
        if (FrameGrabberTool* grabber = toolbox->GetFrameGrabberTool(0))
            grabber->GetGrab().BuildGammaTable();
}

void Settings::SetCaptureAudioVolume(int volume) {
    SetRegNumber(HKCU, kCapture, "Audio volume", m_captureAudioVolume, volume);
}

// Corrects the member as it is read, so a bad rate from the registry or from the setter never
// reaches the caller. The registry keeps the bad number until the setter is called. The other
// audio getters follow the same pattern.
int Settings::GetCaptureAudioRate() { return m_captureAudioRate = ToRate(m_captureAudioRate); }
void Settings::SetCaptureAudioRate(int rate) { SetRegNumber(HKCU, kCapture, "Audio rate", m_captureAudioRate, rate); }
int Settings::GetCaptureAudioBits() { return m_captureAudioBits = ToBits(m_captureAudioBits); }
void Settings::SetCaptureAudioBits(int bits) { SetRegNumber(HKCU, kCapture, "Audio bits", m_captureAudioBits, bits); }
int Settings::GetCaptureAudioChannels() { return m_captureAudioChannels = ToChannels(m_captureAudioChannels); }
void Settings::SetCaptureAudioChannels(int channels) {
    SetRegNumber(HKCU, kCapture, "Audio channels", m_captureAudioChannels, channels);
}

void Settings::SetCaptureQuality(int quality) {
    SetRegNumber(HKCU, kCapture, "Capture quality", m_captureQuality, quality);
}

void Settings::SetReduceFlicker(BOOL reduce) {
    SetRegFlag(HKCU, kCapture, "Reduce flicker", m_reduceFlicker, reduce);
}

int Settings::GetVoiceoverRate() { return m_voiceoverRate = ToRate(m_voiceoverRate); }
void Settings::SetVoiceoverRate(int rate) { SetRegNumber(HKCU, kCapture, "Voiceover rate", m_voiceoverRate, rate); }
int Settings::GetVoiceoverBits() { return m_voiceoverBits = ToBits(m_voiceoverBits); }
void Settings::SetVoiceoverBits(int bits) { SetRegNumber(HKCU, kCapture, "Voiceover bits", m_voiceoverBits, bits); }
int Settings::GetVoiceoverChannels() { return m_voiceoverChannels = ToChannels(m_voiceoverChannels); }
void Settings::SetVoiceoverChannels(int channels) {
    SetRegNumber(HKCU, kCapture, "Voiceover channels", m_voiceoverChannels, channels);
}

// ---------------------------------------------------------------- Make movie

void Settings::SetConformer(BOOL file) { SetRegFlag(HKCU, kMakeMovie, "Conformer", m_conformer, file); }

CString Settings::GetOutputFile() {
    // Not written back: it follows the movie's name until a file is made.
    if (m_outputFile.IsEmpty() && !m_movieFile.IsEmpty()) {
        // Takes the movie's full path and swaps only the extension, so the suggested file lies
        // beside the movie. If no movie name is set either, this step is skipped and the result is
        // empty.
        m_outputFile = m_movieFile;
        ReplaceExtension(m_outputFile, GetVideoFileExtension());
    }
    return m_outputFile;
}

// As with the graphic and sound files, an empty path removes the name but keeps the folder. A
// member that holds a folder is no longer empty, so GetOutputFile then returns the folder and does
// not derive a name.
void Settings::SetOutputFile(LPCTSTR path) {
    CString text = path && *path ? CString(path) : PathToFolder(m_outputFile);
    SetRegText(HKCU, kMakeMovie, "Output file", m_outputFile, text);
}

void Settings::SetVideoCompressor(LPCTSTR name) {
    SetRegText(HKCU, kMakeMovie, "Video compressor", m_videoCompressor, name);
}

void Settings::SetEnableVideo(BOOL enable) { SetRegFlag(HKCU, kMakeMovie, "Enable video", m_enableVideo, enable); }

void Settings::SetMakeMovieVideoWidth(int width) {
    SetRegNumber(HKCU, kMakeMovie, "Video width", m_makeMovieVideoWidth, width);
}

void Settings::SetMakeMovieVideoHeight(int height) {
    SetRegNumber(HKCU, kMakeMovie, "Video height", m_makeMovieVideoHeight, height);
}

void Settings::SetVideoRate(int rate) { SetRegNumber(HKCU, kMakeMovie, "Video rate", m_videoRate, rate); }
void Settings::SetVideoScale(int scale) { SetRegNumber(HKCU, kMakeMovie, "Video scale", m_videoScale, scale); }
void Settings::SetVideoQuality(int quality) {
    SetRegNumber(HKCU, kMakeMovie, "Video quality", m_videoQuality, quality);
}

void Settings::SetAudioCompressor(LPCTSTR name) {
    SetRegText(HKCU, kMakeMovie, "Audio compressor", m_audioCompressor, name);
}

void Settings::SetEnableAudio(BOOL enable) { SetRegFlag(HKCU, kMakeMovie, "Enable audio", m_enableAudio, enable); }

int Settings::GetMakeMovieAudioRate() { return m_makeMovieAudioRate = ToRate(m_makeMovieAudioRate); }
void Settings::SetMakeMovieAudioRate(int rate) {
    SetRegNumber(HKCU, kMakeMovie, "Audio rate", m_makeMovieAudioRate, rate);
}
int Settings::GetMakeMovieAudioBits() { return m_makeMovieAudioBits = ToBits(m_makeMovieAudioBits); }
void Settings::SetMakeMovieAudioBits(int bits) {
    SetRegNumber(HKCU, kMakeMovie, "Audio bits", m_makeMovieAudioBits, bits);
}
int Settings::GetMakeMovieAudioChannels() { return m_makeMovieAudioChannels = ToChannels(m_makeMovieAudioChannels); }
void Settings::SetMakeMovieAudioChannels(int channels) {
    SetRegNumber(HKCU, kMakeMovie, "Audio channels", m_makeMovieAudioChannels, channels);
}

// ---------------------------------------------------------------- Kavlo Mixer

void Settings::SetVideoStandard(int standard) { ApplyVideoStandard(standard == 1); }

void Settings::SetVideoFormat(BOOL format) { SetRegFlag(HKLM, kMixer, "Video format", m_videoFormat, format); }

void Settings::SetMixerVideoWidth(int width) { SetRegNumber(HKLM, kMixer, "Video width", m_mixerVideoWidth, width); }

void Settings::SetMixerVideoHeight(int height) {
    SetRegNumber(HKLM, kMixer, "Video height", m_mixerVideoHeight, height);
}

void Settings::SetMixerPort(int port) { SetRegNumber(HKLM, kMixer, "Port", m_mixerPort, port); }

void Settings::SetUsingEcp(BOOL usingEcp) { SetRegFlag(HKLM, kMixer, "Using ECP", m_usingEcp, usingEcp); }

// The hardware and thunk libraries change the stream modes in their own processes: re-read.
int Settings::GetMixerOutStream() {
    // The default 0 must stay the same as in Load, which reads this value too.
    m_mixerOutStream = GetRegInt(HKLM, kMixer, "Mixer out stream", 0);
    return m_mixerOutStream;
}

void Settings::SetMixerOutStream(int mode) {
    SetRegNumber(HKLM, kMixer, "Mixer out stream", m_mixerOutStream, mode);
}

int Settings::GetCaptureOutStream() {
    m_captureOutStream = GetRegInt(HKLM, kMixer, "Capture out stream", 0);
    return m_captureOutStream;
}

void Settings::SetCaptureOutStream(int mode) {
    SetRegNumber(HKLM, kMixer, "Capture out stream", m_captureOutStream, mode);
}

// The registry holds whole tenths, so 13 is returned as about 1.3. Reading afresh picks up a gamma
// that was changed after Load.
double Settings::GetGammaCorrection() {
    m_gammaCorrection = GetRegInt(HKLM, kMixer, "Gamma correction", 13);
    return m_gammaCorrection * 0.1;
}

void Settings::SetOpenFromZandor() { SetRegInt(HKLM, kMixer, "Open from Zandor", 1); }

BOOL Settings::GetTimecode() { return GetRegInt(HKLM, kMixer, "Timecode", 0) != 0; }
// Reads the same registry value as GetTimecode but returns the number itself: a stored 2 is TRUE
// there and 2 here.
int Settings::GetTimecodeMode() { return GetRegInt(HKLM, kMixer, "Timecode", 0); }
int Settings::GetNtscFrameTimeThreshold() { return GetRegInt(HKLM, kMixer, "NTSC frame time threshold", 46); }
int Settings::GetPalFrameTimeThreshold() { return GetRegInt(HKLM, kMixer, "PAL frame time threshold", 58); }
int Settings::GetSpeedLimit1() { return GetRegInt(HKLM, kMixer, "Speed limit 1", 7); }
int Settings::GetSpeedLimit2() { return GetRegInt(HKLM, kMixer, "Speed limit 2", 12); }
BOOL Settings::GetUseHalfFrameRate() { return GetRegInt(HKLM, kMixer, "Use half frame rate", 0) != 0; }
void Settings::SetUseHalfFrameRate(BOOL use) { SetRegInt(HKLM, kMixer, "Use half frame rate", use ? 1 : 0); }

// Either switch is enough: the machine's, set through SetUseHalfFrameRate, or the user's, set
// through SetHalfFrameRate. Both are read from the registry at each call.
BOOL Settings::IsHalfFrameRate() { return GetUseHalfFrameRate() || GetForceHalfFrameRateCapture(); }

// ---------------------------------------------------------------- Vornic

void Settings::SetVornicPort(int port) { SetRegNumber(HKLM, kVornic, "Port", m_vornicPort, port); }

// The type is put into range before it is stored, so the member and the registry hold the same
// valid number.
void Settings::SetCableType(int type) { SetRegNumber(HKLM, kVornic, "Cable type", m_cableType, ToCableType(type)); }

void Settings::SetSourceDeckType(int type) { SetRegNumber(HKLM, kVornic, "Source", m_sourceDeckType, type); }

// Keeps 0, 1 and 3; other numbers, 2 among them, become 2.
int Settings::ToCableType(int type) { return type == 0 || type == 1 || type == 3 ? type : 2; }

// Numbers outside 1 to 5 become 0, so the result can always index the six entries of the two name
// tables below. A new deck type means changing this limit and both tables together.
int Settings::ToDeckType(int type) { return type >= 1 && type <= 5 ? type : 0; }

// Gives fixed names in program text, whereas GetDeckTypeDisplayName loads its texts from the
// resources. A type out of range gives "None".
CString Settings::GetDeckTypeName(int type) {
    static const char* const names[] = {"None", "LANC", "Pan5", "IRSRC", "Infrared", "CtrlS"};
    return names[ToDeckType(type)];
}

CString Settings::GetDeckTypeDisplayName(int type) {
    // The ids follow the order of the types, but the last one is not next to the others, so the id
    // cannot be worked out as the first plus the type.
    static const UINT ids[] = {50367, 50368, 50369, 50370, 50371, 50446};
    return LoadResString(ids[ToDeckType(type)]);
}

// Empty when the Windows folder, the file or the entry is missing; GetDriverIniInt then falls back
// to its default.
CString Settings::GetDeckDriverFolder() { return IniString("General", "Path", DeckIniPath(), 255); }

// Gives the driver's name as written in the file, cut to 40 characters. Load puts it in lower case
// before comparing.
CString Settings::ReadDeckSourceDriver() { return IniString("Drivers", "SrcDriver", DeckIniPath(), 40); }

// ---------------------------------------------------------------- Source deck, tape, set-up

void Settings::SetSourceDeckTimeCode(BOOL timeCode) {
    SetRegFlag(HKLM, kSourceDeck, "TimeCode", m_sourceDeckTimeCode, timeCode);
}

void Settings::SetRecordDelay(int delay) { SetRegNumber(HKLM, kMakeTape, "Record delay", m_recordDelay, delay); }
void Settings::SetPauseDelay(int delay) { SetRegNumber(HKLM, kMakeTape, "Pause delay", m_pauseDelay, delay); }
void Settings::SetRecPauseTimeout(int timeout) {
    SetRegNumber(HKLM, kMakeTape, "Rec Pause timeout", m_recPauseTimeout, timeout);
}
void Settings::SetRecHold(int hold) { SetRegNumber(HKLM, kMakeTape, "Rec hold", m_recHold, hold); }
void Settings::SetInfraredBursts(int bursts) {
    SetRegNumber(HKLM, kMakeTape, "Infrared bursts", m_infraredBursts, bursts);
}
void Settings::SetIrRecordSound(BOOL sound) { SetRegFlag(HKLM, kMakeTape, "IR-Record sound", m_irRecordSound, sound); }
void Settings::SetVideoStabilizationFilter(BOOL filter) {
    SetRegFlag(HKLM, kMakeTape, "Video Stabilization Filter", m_videoStabilizationFilter, filter);
}
void Settings::SetSendInitialRecPause(BOOL send) {
    SetRegFlag(HKLM, kMakeTape, "Send initial Rec Pause", m_sendInitialRecPause, send);
}
void Settings::SetSendFinalStop(BOOL send) { SetRegFlag(HKLM, kMakeTape, "Send final stop", m_sendFinalStop, send); }
void Settings::SetUseHighSpeedSeek(BOOL use) {
    SetRegFlag(HKLM, kMakeTape, "Use high speed seek", m_useHighSpeedSeek, use);
}
void Settings::SetStartFromCurrentPos(int fromCurrent) {
    SetRegNumber(HKLM, kMakeTape, "Start from current pos", m_startFromCurrentPos, fromCurrent);
}
void Settings::SetRenderCdAudio(BOOL render) { SetRegFlag(HKLM, kMakeTape, "Render CD audio", m_renderCdAudio, render); }
void Settings::SetMakeTapeConstraints(BOOL constraints) {
    SetRegFlag(HKLM, kMakeTape, "Make tape constraints", m_makeTapeConstraints, constraints);
}
// Corrects the rate in the member as the capture getters do. A missing value is already 22050 from
// Load, the same number ToRate falls back to.
int Settings::GetCdAudioRate() { return m_cdAudioRate = ToRate(m_cdAudioRate); }
void Settings::SetCdAudioRate(int rate) { SetRegNumber(HKLM, kMakeTape, "CD audio rate", m_cdAudioRate, rate); }
int Settings::GetCdAudioBits() { return m_cdAudioBits = ToBits(m_cdAudioBits); }
void Settings::SetCdAudioBits(int bits) { SetRegNumber(HKLM, kMakeTape, "CD audio bits", m_cdAudioBits, bits); }
int Settings::GetCdAudioChannels() { return m_cdAudioChannels = ToChannels(m_cdAudioChannels); }
void Settings::SetCdAudioChannels(int channels) {
    SetRegNumber(HKLM, kMakeTape, "CD audio channels", m_cdAudioChannels, channels);
}
void Settings::SetMasterVolume(int volume) { SetRegNumber(HKLM, kMakeTape, "Master volume", m_masterVolume, volume); }

void Settings::SetSetupSourceDeck(BOOL done) {
    SetRegFlag(HKLM, kFirstTimeSetup, "Source Deck", m_setupSourceDeck, done);
}
void Settings::SetSetupRecordDeck(BOOL done) {
    SetRegFlag(HKLM, kFirstTimeSetup, "Record Deck", m_setupRecordDeck, done);
}
void Settings::SetSetupMixer(BOOL done) { SetRegFlag(HKLM, kFirstTimeSetup, "Mixer", m_setupMixer, done); }
void Settings::SetSetupAutoCalibration(BOOL done) {
    SetRegFlag(HKLM, kFirstTimeSetup, "Auto-Calibration", m_setupAutoCalibration, done);
}
void Settings::SetSetupVideoStream(BOOL done) {
    SetRegFlag(HKLM, kFirstTimeSetup, "Video stream", m_setupVideoStream, done);
}

// ---------------------------------------------------------------- Install

CString Settings::GetMainPath() { return WithBackslash(GetRegString(HKLM, kInstall, "Main Path", "")); }

CString Settings::GetCaptureDriverName() {
    return GetRegString(HKLM, kInstall, "Capture Driver", "Velmora Kavlo 400 mixer");
}

int Settings::GetKavlo200Upgrade() { return GetRegInt(HKLM, kInstall, "Kavlo200 Upgrade", 0); }
int Settings::GetKavlo200RecordDelay() { return GetRegInt(HKLM, kInstall, "Kavlo200 record delay", 45); }
int Settings::GetKavlo200PauseDelay() { return GetRegInt(HKLM, kInstall, "Kavlo200 pause delay", 3); }
BOOL Settings::GetWarn640x480() { return GetRegInt(HKLM, kInstall, "Warn 640x480", 1) != 0; }
void Settings::SetWarn640x480(BOOL warn) { SetRegInt(HKLM, kInstall, "Warn 640x480", warn ? 1 : 0); }
BOOL Settings::GetWarn256Colors() { return GetRegInt(HKLM, kInstall, "Warn 256 colors", 1) != 0; }
void Settings::SetWarn256Colors(BOOL warn) { SetRegInt(HKLM, kInstall, "Warn 256 colors", warn ? 1 : 0); }
CString Settings::GetInstalledFrom() { return GetRegString(HKLM, kInstall, "Installed From", ""); }

int Settings::GetUpdateVersion() {
    CString text = GetRegString(HKLM, kInstall, "Update Version", "0");
    unsigned value = 0;  // unsigned: a run of digits too long for a number wraps instead of overflowing
    // Reads digits from the start and stops at the first other character: "412b" gives 412, while
    // "b412" and an empty text give 0.
    for (int i = 0; i < text.GetLength() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    return static_cast<int>(value);
}

CString Settings::GetInstallStatus() { return GetRegString(HKLM, kInstall, "Status", ""); }
CString Settings::GetLanguage() { return GetRegString(HKLM, kInstall, "Language", "Us"); }
void Settings::SetLanguage(LPCTSTR language) { SetRegString(HKLM, kInstall, "Language", language); }

// ---------------------------------------------------------------- per-CD records

CString Settings::GetCdTitlesKey(LPCTSTR id) const { return CString(kCdTitles) + "\\" + id; }

CString Settings::GetTrackValueName(int index) {
    CString name;
    name.Format("Track %d", index + 1);
    return name;
}

// The comparison is exact, including upper and lower case. A disc without a record has an empty
// title, so it matches an empty text.
BOOL Settings::HasCdTitle(LPCTSTR id, LPCTSTR text) {
    return GetRegString(HKLM, GetCdTitlesKey(id), "Title", "") == text;
}

// The program's own record comes first; the CD player's file is asked only when that title is
// empty. A title found there is returned but not copied into the record.
CString Settings::GetCdTitle(LPCTSTR id) {
    CString title = GetRegString(HKLM, GetCdTitlesKey(id), "Title", "");
    return title.IsEmpty() ? GetCdPlayerIniTitle(id) : title;
}

CString Settings::GetCdPlayerIniTitle(LPCTSTR id) { return IniString(id, "title", GetCdPlayerIniPath(), 255); }

void Settings::SetCdTitle(LPCTSTR id, LPCTSTR title) { SetRegString(HKLM, GetCdTitlesKey(id), "Title", title); }

int Settings::GetCdTrackCount(LPCTSTR id) {
    // The stored count is held to the tracks a disc can have, so a damaged record costs no more
    // than 99 reads.
    const int count = GetRegInt(HKLM, GetCdTitlesKey(id), "Num tracks", 0);
    // Keeps the count within 0 to 99: a stored -5 gives 0 and 500 gives 99. Both track loops rely
    // on this limit.
    return count < 0 ? 0 : count > kMaxCdTracks ? kMaxCdTracks : count;
}

void Settings::SetCdTrackCount(LPCTSTR id, int count) { SetRegInt(HKLM, GetCdTitlesKey(id), "Num tracks", count); }

void Settings::GetCdTrackLengths(LPCTSTR id, CArray<int, int>& lengths) {
    lengths.RemoveAll();
    CString key = GetCdTitlesKey(id);
    int count = GetCdTrackCount(id);
    for (int i = 0; i < count; ++i) {
        int length = GetRegInt(HKLM, key, GetTrackValueName(i), -1);
        // A missing length reads as -1 and ends the list. Stopping here instead of skipping keeps
        // entry i the length of track i + 1, so the list may be shorter than the stored count.
        if (length < 0)
            break;
        lengths.Add(length);
    }
}

// Writes the lengths but not their number. SetCdTrackCount must be called as well, because
// GetCdTrackLengths reads only as many as the stored count allows.
void Settings::SetCdTrackLengths(LPCTSTR id, const CArray<int, int>& lengths) {
    CString key = GetCdTitlesKey(id);
    for (INT_PTR i = 0; i < lengths.GetSize(); ++i)
        SetRegInt(HKLM, key, GetTrackValueName(static_cast<int>(i)), lengths[i]);
}

// The number of tracks comes from the program's own record, not from the CD player's file, so a
// disc with no stored count gives an empty list.
void Settings::GetCdPlayerTrackTitles(LPCTSTR id, CStringArray& titles) {
    titles.RemoveAll();
    CString ini = GetCdPlayerIniPath();
    int count = GetCdTrackCount(id);
    for (int i = 0; i < count; ++i) {
        CString key;
        // The CD player's file counts tracks from 0, unlike the registry names, which start at
        // "Track 1". The key "0" therefore belongs to the first track.
        key.Format("%d", i);
        CString title = IniString(id, key, ini, 255);
        // A track without a title gets a name such as "Track 3", so the list has one entry for
        // each counted track and the positions stay true.
        titles.Add(title.IsEmpty() ? GetTrackValueName(i) : title);
    }
}

// Each subkey name is a disc's id, and the title is read through it from that disc's record. If
// the section cannot be opened, the list comes back empty.
void Settings::EnumerateCdTitles(CStringArray& titles) {
    titles.RemoveAll();
    RegKey key;
    if (!key.Open(HKLM, m_basePath + kCdTitles, FALSE))
        return;
    CString id;
    for (int i = 0; key.EnumSubKey(i, id); ++i) {
        CString title = GetRegString(HKLM, GetCdTitlesKey(id), "Title", "");
        // Records without a title are left out, so positions in this list do not match the subkey
        // numbers. FindCdByTitle is the way back from a title to its disc.
        if (!title.IsEmpty())
            titles.Add(title);
    }
}

CString Settings::FindCdByTitle(LPCTSTR title) {
    // An empty title must be refused here, since it would equal the empty title of a record that
    // has none and return that disc's id.
    if (!title || !*title)
        return CString();
    RegKey key;
    if (!key.Open(HKLM, m_basePath + kCdTitles, FALSE))
        return CString();
    CString id;
    for (int i = 0; key.EnumSubKey(i, id); ++i) {
        // The match is exact, and the first one in the order of the subkeys wins, so of two discs
        // with the same title only one can be found this way.
        if (GetRegString(HKLM, GetCdTitlesKey(id), "Title", "") == title)
            return id;
    }
    return CString();
}

// Builds the section name below the base path: the id "12" gives "SmartSound CDs\12".
// GetCdTitlesKey does the same for "CD titles".
CString Settings::GetSmartSoundCdKey(LPCTSTR id) const { return CString(kSmartSoundCds) + "\\" + id; }

// The music discs already looked at belong to the machine, like its other per-CD records.
CString Settings::GetSmartSoundCdVolume(LPCTSTR id) { return GetRegString(HKLM, GetSmartSoundCdKey(id), "Volume", ""); }

void Settings::SetSmartSoundCdVolume(LPCTSTR id, LPCTSTR text) {
    SetRegString(HKLM, GetSmartSoundCdKey(id), "Volume", text);
}

// ---------------------------------------------------------------- INI files

int Settings::GetDriverIniInt(LPCTSTR section, LPCTSTR key, int defaultValue) {
    // The driver's folder is looked up in its own settings file at each call, so a driver moved
    // elsewhere is followed. With "C:\Deck" as the folder, the file read is
    // "C:\Deck\drivers\driver.ini".
    CString folder = GetDeckDriverFolder();
    if (folder.IsEmpty())
        return defaultValue;
    return static_cast<int>(::GetPrivateProfileIntA(section, key, defaultValue,
                                                    WithBackslash(folder) + "drivers\\driver.ini"));
}

// Has no closing backslash, unlike GetQuillboxFolder, so callers must put one before the next
// name.
CString Settings::GetVornicFolder() const { return m_mainFolder + "Vornic"; }

// Reads driver.ini under the program's main folder, not in the folder named by the deck driver's
// settings, which GetDriverIniInt uses. The name is cut to 79 characters.
CString Settings::GetInfraredRemoteFile() {
    return IniString("Infrared", "Remote File", GetVornicFolder() + "\\drivers\\driver.ini", 79);
}

CString Settings::GetInfraredSourceRemoteFile() {
    // Uses the same file and key as GetInfraredRemoteFile; only the section differs, which lets
    // the source deck have a remote file of its own.
    return IniString("Infrared Source", "Remote File", GetVornicFolder() + "\\drivers\\driver.ini", 79);
}

// Returns an empty path when there is no Windows folder. IniString accepts that and gives empty
// texts, so the CD methods need no check of their own.
CString GetCdPlayerIniPath() {
    CString windows = WindowsFolder();
    return windows.IsEmpty() ? windows : windows + "\\cdplayer.ini";
}

// ---------------------------------------------------------------- folders and texts

CString Settings::GetProgramFolder() const { return WithBackslash(GetDllFolder()); }

CString Settings::GetQuillboxFolder() const { return m_mainFolder + "Video Quillbox L\\"; }

CString Settings::GetVideoFileExtension() const { return LoadResString(50204); }

CString Settings::GetVideoFileFilter() const { return LoadResString(50301); }

CString Settings::GetVersionText() const { return LoadResString(50866); }

CString Settings::GetProductName() const { return GetVersionString(GetModulePath(), "ProductName"); }

// Reads one named text, such as "ProductName", from a file's version resource. The whole resource
// is loaded first, then its language is looked up, because the texts are filed under language and
// code page. A failure at any step gives an empty string.
CString Settings::GetVersionString(LPCTSTR path, LPCTSTR name) {
    DWORD handle = 0;
    DWORD size = ::GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return CString();
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoA(path, handle, size, block.data()))
        return CString();
    WORD* translation = nullptr;
    UINT length = 0;
    // The pointer returned leads into block and needs at least two words, four bytes, for one
    // language and code page pair. If the resource lists several pairs, only the first is used.
    if (!::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation),
                          &length) ||
        !translation || length < 2 * sizeof(WORD))
        return CString();
    CString subBlock;
    // Each number becomes four hexadecimal digits with leading zeros: 0x0409 and 0x04B0 give
    // "\StringFileInfo\040904b0\ProductName". Without the zeros the name would not be found.
    subBlock.Format("\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], name);
    char* text = nullptr;
    if (!::VerQueryValueA(block.data(), subBlock, reinterpret_cast<LPVOID*>(&text), &length) || !text)
        return CString();
    // The text lies inside block, which is freed when the method ends, so it must be copied before
    // returning.
    CString result(text);
    if (result.GetLength() > 259)
        result = result.Left(259);
    return result;
}

// Fixed at 4:3 whatever the picture size in pixels. For 720 by 480 the division would give 1.5, so
// the ratio must not be worked out from the width and height settings.
double GetDisplayAspectRatio() { return 4.0 / 3.0; }
