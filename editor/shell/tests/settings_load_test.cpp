// Loading the settings: the first start's write-back of every default, the folders the defaults
// name, the mapping of stored values, normalising getters and a machine hive that cannot be written.
#include <cstring>
#include <fstream>

#include "plat/Registry.h"
#include "settings_kit.h"
#include "shell/PathUtil.h"

using namespace settings_kit;

namespace {

// Checks what building a Settings object does to the registry and to its own cached values. A test
// plants raw values or INI files, starts the settings, then compares the getters with what the
// registry holds afterwards. The two can differ on purpose: a missing value or one of the wrong
// type is written back as its default, while an odd number is usually corrected in memory and left
// as stored. Since loading happens in the constructor, planted values must come before
// StartSettings, and each new call reloads everything.
#define HKCU HKEY_CURRENT_USER
#define HKLM HKEY_LOCAL_MACHINE

// One expected registry number: the hive, the section below the product's key, the value name and
// the number. The hive is part of the expectation, as some section names, such as Preferences,
// occur in both.
struct NumberValue {
    HKEY root;
    const char* section;
    const char* name;
    DWORD value;
};

// Every number the first start writes, at 30 frames per second.
const NumberValue kNumberDefaults[] = {
    {HKCU, "Preferences", "Maximized", 1},
    {HKCU, "Preferences", "Force resolution", 0},
    {HKCU, "Preferences", "Large thumbnails", 0},
    {HKCU, "Preferences", "Mode", 0},
    {HKCU, "Preferences", "Movie view", 1},
    {HKCU, "Preferences", "Capture minutes", 120},
    {HKCU, "Preferences", "Auto-trim amount", 4},
    {HKCU, "Preferences", "Display auto-trim", 0},
    {HKCU, "Preferences", "Volume fade duration", 60},
    {HKCU, "Preferences", "Transition duration", 30},
    {HKCU, "Preferences", "Graphic duration", 120},
    {HKCU, "Preferences", "Tool tips", 1},
    {HKCU, "Preferences", "Grabber source", 0},
    {HKCU, "Preferences", "Use Indeo", 0},
    {HKCU, "Preferences", "CD record level", 65},
    {HKCU, "Preferences", "Microphone record level", 100},
    {HKCU, "Preferences", "MIDI record level", 10},
    {HKCU, "Preferences", "Wave audio volume", 20},
    {HKCU, "Preferences", "Force half frame rate capture", 0},
    {HKCU, "Preferences", "Use Quorvin", 1},
    {HKLM, "Preferences", "Camcorder audio in", 1},
    {HKCU, "Capture", "Video brightness", 50},
    {HKCU, "Capture", "Audio volume", 75},
    {HKCU, "Capture", "Audio rate", 11025},
    {HKCU, "Capture", "Audio bits", 8},
    {HKCU, "Capture", "Audio channels", 1},
    {HKCU, "Capture", "Capture quality", 85},
    {HKCU, "Capture", "Reduce flicker", 1},
    {HKCU, "Capture", "Voiceover rate", 11025},
    {HKCU, "Capture", "Voiceover bits", 16},
    {HKCU, "Capture", "Voiceover channels", 1},
    {HKCU, "Make movie", "Conformer", 0},
    {HKCU, "Make movie", "Enable video", 1},
    {HKCU, "Make movie", "Video width", 160},
    {HKCU, "Make movie", "Video height", 120},
    {HKCU, "Make movie", "Video rate", 15},
    {HKCU, "Make movie", "Video scale", 1},
    {HKCU, "Make movie", "Video quality", 50},
    {HKCU, "Make movie", "Enable audio", 1},
    {HKCU, "Make movie", "Audio rate", 11025},
    {HKCU, "Make movie", "Audio bits", 16},
    {HKCU, "Make movie", "Audio channels", 1},
    {HKLM, "Kavlo Mixer", "Video standard", 0},
    {HKLM, "Kavlo Mixer", "Video format", 0},
    {HKLM, "Kavlo Mixer", "Video sync", 0},
    {HKLM, "Kavlo Mixer", "Video width", 720},
    {HKLM, "Kavlo Mixer", "Video height", 480},
    {HKLM, "Kavlo Mixer", "Port", 0},
    {HKLM, "Kavlo Mixer", "Graphic load", 120},
    {HKLM, "Kavlo Mixer", "Alpha load", 60},
    {HKLM, "Kavlo Mixer", "Effect load", 30},
    {HKLM, "Kavlo Mixer", "Using ECP", 0},
    {HKLM, "Kavlo Mixer", "Mixer out stream", 0},
    {HKLM, "Kavlo Mixer", "Capture out stream", 0},
    {HKLM, "Kavlo Mixer", "Gamma correction", 13},
    {HKLM, "Kavlo Mixer", "Timecode", 0},
    {HKLM, "Kavlo Mixer", "NTSC frame time threshold", 46},
    {HKLM, "Kavlo Mixer", "PAL frame time threshold", 58},
    {HKLM, "Kavlo Mixer", "Speed limit 1", 7},
    {HKLM, "Kavlo Mixer", "Speed limit 2", 12},
    {HKLM, "Kavlo Mixer", "Use half frame rate", 0},
    {HKLM, "Vornic", "Port", 0},
    {HKLM, "Vornic", "Cable type", 1},
    {HKLM, "Vornic", "Source", 0},
    {HKLM, "Vornic", "Record", 4},  // the installation's infrared record deck
    {HKLM, "Source Deck", "TimeCode", 0},
    {HKLM, "Make tape", "Record delay", 45},
    {HKLM, "Make tape", "Pause delay", 3},
    {HKLM, "Make tape", "Rec Pause timeout", 4},
    {HKLM, "Make tape", "Rec hold", 0},
    {HKLM, "Make tape", "Infrared bursts", 3},
    {HKLM, "Make tape", "IR-Record sound", 1},
    {HKLM, "Make tape", "Video Stabilization Filter", 1},
    {HKLM, "Make tape", "Send initial Rec Pause", 1},
    {HKLM, "Make tape", "Send final stop", 1},
    {HKLM, "Make tape", "Use high speed seek", 1},
    {HKLM, "Make tape", "Start from current pos", 0},
    {HKLM, "Make tape", "Render CD audio", 1},
    {HKLM, "Make tape", "Make tape constraints", 1},
    {HKLM, "Make tape", "CD audio rate", 22050},
    {HKLM, "Make tape", "CD audio bits", 16},
    {HKLM, "Make tape", "CD audio channels", 2},
    {HKLM, "Make tape", "Master volume", 100},
    {HKLM, "First-Time Setup", "Source Deck", 0},
    {HKLM, "First-Time Setup", "Record Deck", 0},
    {HKLM, "First-Time Setup", "Mixer", 0},
    {HKLM, "First-Time Setup", "Auto-Calibration", 0},
    {HKLM, "First-Time Setup", "Video stream", 0},
    {HKLM, "First-Time Setup", "Calibrate mixer", 0},
};

// The same for texts. An empty text means that the value exists and is empty, which differs from a
// value that is absent.
struct TextValue {
    HKEY root;
    const char* section;
    const char* name;
    const char* text;
};

// Folder defaults are written out in full, without a closing backslash, although the main folder
// itself is reported with one.
const TextValue kTextDefaults[] = {
    {HKCU, "Preferences", "Window position", "None"},
    {HKCU, "Preferences", "Captured video file", ""},
    {HKCU, "Preferences", "Graphic file", ""},
    {HKCU, "Preferences", "Sound file", ""},
    {HKCU, "Preferences", "Movie file", ""},
    {HKCU, "Preferences", "CD name", ""},
    {HKCU, "Preferences", "Grabber path", "C:\\PROGRAM FILES\\KAVLO 400\\Grabber"},
    {HKCU, "Preferences", "SmartSound Folder", "C:\\PROGRAM FILES\\KAVLO 400\\SmartSound"},
    {HKLM, "Preferences", "Audio mixer line-in", "Line"},
    {HKLM, "Preferences", "Audio mixer mic", "Mic"},
    {HKLM, "Preferences", "Audio mixer CD", "CD"},
    {HKLM, "Preferences", "Audio mixer wave", "Wave"},
    {HKCU, "Make movie", "Output file", ""},
    {HKCU, "Make movie", "Video compressor", "Intel Indeo(R) Video R3.2"},
    {HKCU, "Make movie", "Audio compressor", "PCM"},
    {HKCU, "Make movie", "Make movie log", "C:\\PROGRAM FILES\\KAVLO 400\\Kavlo400Movies.log"},
};

// A machine the editor has never run on: the first-time set-up not marked done either.
class SettingsLoadTest : public ShellTest {
protected:
    // The options are filled by position, so the false goes to the second member; a member
    // inserted before it would silently change the machine this fixture builds.
    SettingsLoadTest() : ShellTest(plat::LayoutOptions{{}, false}) {}
};

TEST_F(SettingsLoadTest, FirstStartWritesEveryValueWithItsDefault) {
    Settings& s = StartSettings();
    for (const NumberValue& v : kNumberDefaults) {
        // The helper returns nullopt also for a value of another type or size, so the check covers
        // the type as well as the number.
        std::optional<DWORD> stored = Dword(v.root, v.section, v.name);
        // Must be fatal: dereferencing an empty optional on the next line would be undefined.
        ASSERT_TRUE(stored.has_value()) << v.section << " / " << v.name;
        EXPECT_EQ(*stored, v.value) << v.section << " / " << v.name;
    }
    for (const TextValue& v : kTextDefaults) {
        std::optional<std::string> stored = Text(v.root, v.section, v.name);
        ASSERT_TRUE(stored.has_value()) << v.section << " / " << v.name;
        EXPECT_EQ(*stored, v.text) << v.section << " / " << v.name;
    }
    // Per-user values never land in the machine hive and the other way round.
    EXPECT_FALSE(Dword(HKLM, "Preferences", "Maximized").has_value());
    // Absent here means that either the value or its whole section is missing, since the helper
    // does not tell the two apart.
    EXPECT_FALSE(Dword(HKCU, "Kavlo Mixer", "Video standard").has_value());
    EXPECT_FALSE(KeyExists(HKCU, "Make tape"));
    // The one-shot mark belongs to the capture hand-over, never to loading.
    EXPECT_FALSE(Dword(HKLM, "Kavlo Mixer", "Open from Zandor").has_value());

    EXPECT_EQ(s.GetMainFolder(), "C:\\PROGRAM FILES\\KAVLO 400\\");
    // The stored word "None" is read as a null rectangle.
    EXPECT_TRUE(s.GetWindowPosition().IsRectNull());
    EXPECT_EQ(s.GetTransitionDuration(), 30);
    // The sum of the graphic, alpha and effect loads: 120 + 60 + 30 = 210 frames, or 7 seconds at
    // 30 frames per second.
    EXPECT_EQ(s.GetTotalLoadTime(), 210);
    EXPECT_EQ(Timecode::GetFramesPerSecond(), 30);
    EXPECT_EQ(Timecode::GetFramesPerSample(), 2);
}

TEST_F(SettingsLoadTest, PalCountsTheDurationsAtTwentyFiveFrames) {
    // The standard has to be known before the durations get their defaults, because these are
    // lengths of time counted in frames.
    PutDword(HKLM, "Kavlo Mixer", "Video standard", 1);
    Settings& s = StartSettings();
    EXPECT_TRUE(s.GetVideoStandard());
    EXPECT_EQ(Timecode::GetFramesPerSecond(), 25);
    // Two seconds, so 60 frames at 30 per second become 50 at 25. In the same way the transition
    // goes from 30 to 25 and the graphic from 120 to 100.
    EXPECT_EQ(s.GetVolumeFadeDuration(), 50);
    EXPECT_EQ(s.GetTransitionDuration(), 25);
    EXPECT_EQ(s.GetGraphicDuration(), 100);
    // The same 7 seconds as the 210 frames of the other standard: 7 x 25 = 175.
    EXPECT_EQ(s.GetGraphicLoad() + s.GetAlphaLoad() + s.GetEffectLoad(), 175);
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Video height"), 572u);
    EXPECT_EQ(s.GetMixerVideoHeight(), 572);
}

TEST_F(SettingsLoadTest, AnUnknownStandardIsNtscAndRewritesTheFrameSize) {
    // Nonsense in all three values, to show that the frame size follows the standard and is not
    // taken from the registry.
    PutDword(HKLM, "Kavlo Mixer", "Video standard", 7);
    PutDword(HKLM, "Kavlo Mixer", "Video height", 999);
    PutDword(HKLM, "Kavlo Mixer", "Video width", 1);
    Settings& s = StartSettings();
    EXPECT_FALSE(s.GetVideoStandard());
    // Unlike most odd values, an unknown standard is corrected in the registry too, so 7 becomes
    // 0.
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Video standard"), 0u);
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Video height"), 480u);
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Video width"), 720u);
    EXPECT_EQ(s.GetMixerVideoWidth(), 720);
}

// Each folder a setting points at until the user chooses another is there in a fresh root, so the
// first capture, grab or music search with the defaults finds it; the defaults lie in the program
// folder.
TEST_F(SettingsLoadTest, AFreshRootHoldsTheFolderEachSettingDefaultsTo) {
    Settings& s = StartSettings();
    const CString main = s.GetMainFolder();
    // The first entry is stored as an empty text at the first start, yet its getter has to name a
    // folder that exists.
    const struct {
        const char* setting;
        CString folder;
    } folders[] = {
        {"Captured video file", s.GetCapturedVideoFile()},
        {"Grabber path", s.GetGrabberPath()},
        {"SmartSound Folder", s.GetSmartSoundFolder()},
        {"the deck driver's folder", s.GetVornicFolder()},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.setting);
        // The main folder ends in a backslash, so a neighbouring folder whose name merely begins
        // the same way does not pass.
        EXPECT_EQ(f.folder.Left(main.GetLength()), main) << f.folder;
        const DWORD attributes = GetFileAttributesA(f.folder);
        // The failure value has all bits set, so the directory bit alone would also look set for a
        // missing path. It has to be ruled out first.
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << f.folder;
    }
}

TEST_F(SettingsLoadTest, StoredValuesAreMappedIntoTheCacheOnly) {
    // The replacement for an unknown value need not be the default: Mode defaults to 0 but 5 is
    // read as 1, and the cable type defaults to 1 but 5 is read as 2.
    PutDword(HKCU, "Preferences", "Mode", 5);
    PutDword(HKCU, "Preferences", "Movie view", 0);
    PutDword(HKLM, "Kavlo Mixer", "Video sync", 7);
    PutDword(HKLM, "Vornic", "Cable type", 5);
    PutDword(HKLM, "Vornic", "Record", 9);
    PutDword(HKCU, "Make movie", "Conformer", 2);
    Settings& s = StartSettings();
    EXPECT_EQ(s.GetMode(), 1);
    EXPECT_EQ(s.GetMovieView(), 1);
    EXPECT_EQ(s.GetVideoSync(), 0);
    EXPECT_EQ(s.GetCableType(), 2);
    EXPECT_EQ(s.GetRecordDeckType(), 0);
    EXPECT_FALSE(s.GetConformer());  // only 1 is the file conformer
    // The odd numbers stay in the registry, so each later start has to map them again.
    EXPECT_EQ(Dword(HKCU, "Preferences", "Mode"), 5u);
    EXPECT_EQ(Dword(HKLM, "Vornic", "Cable type"), 5u);

    // Values inside the range come through unchanged, which shows that the mapping above does not
    // flatten everything to one number.
    PutDword(HKCU, "Preferences", "Mode", 2);
    PutDword(HKCU, "Preferences", "Movie view", 3);
    PutDword(HKLM, "Kavlo Mixer", "Video sync", 2);
    // StartSettings destroys the object before it, so the reference s is dangling from here on and
    // only again may be used.
    Settings& again = StartSettings();
    EXPECT_EQ(again.GetMode(), 2);
    EXPECT_EQ(again.GetMovieView(), 3);
    EXPECT_EQ(again.GetVideoSync(), 2);
}

TEST_F(SettingsLoadTest, NormalisingGettersReplaceOddValuesInMemoryOnly) {
    // A row pairs a stored value with the getter that normalises it and the setter that writes it,
    // so one table serves both directions.
    struct Case {
        HKEY root;
        const char* section;
        const char* name;
        DWORD stored;
        int (Settings::*get)();
        void (Settings::*set)(int);
        int expected;
    };
    // Odd rates become 22050, bits 16 and channels 1, whatever the value's own default is: the
    // capture rate defaults to 11025, yet 32000 gives 22050. The match is exact, as 11024, one
    // below an allowed rate, shows.
    const Case cases[] = {
        {HKCU, "Capture", "Audio rate", 32000, &Settings::GetCaptureAudioRate, &Settings::SetCaptureAudioRate, 22050},
        {HKCU, "Capture", "Audio bits", 12, &Settings::GetCaptureAudioBits, &Settings::SetCaptureAudioBits, 16},
        {HKCU, "Capture", "Audio channels", 6, &Settings::GetCaptureAudioChannels, &Settings::SetCaptureAudioChannels, 1},
        {HKCU, "Capture", "Voiceover rate", 8000, &Settings::GetVoiceoverRate, &Settings::SetVoiceoverRate, 22050},
        {HKCU, "Capture", "Voiceover bits", 24, &Settings::GetVoiceoverBits, &Settings::SetVoiceoverBits, 16},
        {HKCU, "Capture", "Voiceover channels", 0, &Settings::GetVoiceoverChannels, &Settings::SetVoiceoverChannels, 1},
        {HKCU, "Make movie", "Audio rate", 48000, &Settings::GetMakeMovieAudioRate, &Settings::SetMakeMovieAudioRate, 22050},
        {HKCU, "Make movie", "Audio bits", 0, &Settings::GetMakeMovieAudioBits, &Settings::SetMakeMovieAudioBits, 16},
        {HKCU, "Make movie", "Audio channels", 3, &Settings::GetMakeMovieAudioChannels, &Settings::SetMakeMovieAudioChannels, 1},
        {HKLM, "Make tape", "CD audio rate", 11024, &Settings::GetCdAudioRate, &Settings::SetCdAudioRate, 22050},
        {HKLM, "Make tape", "CD audio bits", 32, &Settings::GetCdAudioBits, &Settings::SetCdAudioBits, 16},
        {HKLM, "Make tape", "CD audio channels", 4, &Settings::GetCdAudioChannels, &Settings::SetCdAudioChannels, 1},
    };
    for (const Case& c : cases)
        PutDword(c.root, c.section, c.name, c.stored);
    Settings& s = StartSettings();
    for (const Case& c : cases) {
        // The parentheses are needed, because a call binds tighter than the .* operator.
        EXPECT_EQ((s.*c.get)(), c.expected) << c.section << " / " << c.name;
        EXPECT_EQ(Dword(c.root, c.section, c.name), c.stored) << "kept until a setter writes: " << c.name;
    }
    // Allowed values pass unchanged, and a setter writes what it is given.
    for (const Case& c : cases) {
        (s.*c.set)(2);
        // Setters do no checking: 2 is stored even as a sampling rate, and correcting it is left
        // to the getter.
        EXPECT_EQ(Dword(c.root, c.section, c.name), 2u) << c.name;
    }
    s.SetCaptureAudioRate(44100);
    s.SetCaptureAudioBits(8);
    s.SetCaptureAudioChannels(2);
    EXPECT_EQ(s.GetCaptureAudioRate(), 44100);
    EXPECT_EQ(s.GetCaptureAudioBits(), 8);
    EXPECT_EQ(s.GetCaptureAudioChannels(), 2);
}

TEST_F(SettingsLoadTest, AValueOfAnotherTypeIsReplacedByTheDefault) {
    // A text where a number belongs, and on the next line a number where a text belongs.
    PutText(HKCU, "Preferences", "Maximized", "yes");
    PutDword(HKCU, "Preferences", "Movie file", 7);
    Settings& s = StartSettings();
    EXPECT_TRUE(s.GetMaximized());
    EXPECT_EQ(Dword(HKCU, "Preferences", "Maximized"), 1u);
    EXPECT_EQ(s.GetMovieFile(), "");
    // The helper accepts only REG_SZ, so this also proves that the number was replaced by a value
    // of the right type.
    EXPECT_EQ(Text(HKCU, "Preferences", "Movie file"), "");
}

TEST_F(SettingsLoadTest, AStringOf260BytesOrMoreCountsAsMissing) {
    // 3 + 300 + 9 = 312 characters, well past the limit.
    std::string longPath = "C:\\" + std::string(300, 'm') + "\\film.zdr";
    PutText(HKCU, "Preferences", "Movie file", longPath);
    Settings& s = StartSettings();
    EXPECT_EQ(std::string(s.GetMovieFile()), "");
    // The long path is overwritten and not just ignored, so it is gone after one start.
    EXPECT_EQ(Text(HKCU, "Preferences", "Movie file"), "");
}

TEST_F(SettingsLoadTest, WindowPositionIsLeftTopWidthHeight) {
    struct Case {
        const char* stored;
        CRect expected;
    };
    // The stored numbers are left, top, width and height, while CRect takes right and bottom: 10
    // 20 300 200 gives right 10 + 300 = 310 and bottom 20 + 200 = 220. Negative positions are
    // kept.
    const Case cases[] = {
        {"10 20 300 200", CRect(10, 20, 310, 220)},
        {"None", CRect(0, 0, 0, 0)},
        {"", CRect(0, 0, 0, 0)},
        {"-4 -4 808 608", CRect(-4, -4, 804, 604)},
        {"5 6", CRect(5, 6, 5, 6)},  // the missing width and height count as 0
    };
    for (const Case& c : cases) {
        PutText(HKCU, "Preferences", "Window position", c.stored);
        // Each row reloads the settings, because the position is read when the object is built.
        EXPECT_EQ(StartSettings().GetWindowPosition(), c.expected) << c.stored;
    }
    // Uses the object left by the last pass of the loop. Right 4 and bottom 6 are turned back into
    // width 4 - 1 = 3 and height 6 - 2 = 4.
    settings->SetWindowPosition(CRect(1, 2, 4, 6));
    EXPECT_EQ(Text(HKCU, "Preferences", "Window position"), "1 2 3 4");
    EXPECT_EQ(StartSettings().GetWindowPosition(), CRect(1, 2, 4, 6));
}

class SourceDeckFallbackTest : public ShellTest {
protected:
    // Replaces the whole file and closes it at the end of the statement, ahead of the
    // StartSettings that reads it.
    void WriteMertil(const std::string& text) {
        std::ofstream(OnC("WINDOWS/mertil2.ini"), std::ios::trunc) << text;
    }
};

TEST_F(SourceDeckFallbackTest, SourceZeroTakesTheDeckDriversChoiceIntoMemoryOnly) {
    struct Case {
        const char* driver;
        int expected;
    };
    // Names match without regard to case, but only as a whole: "pan5" gives 2, while "lancx" gives
    // 0 although it begins like a known name. An empty name gives 0 too.
    const Case cases[] = {{"LANC", 1}, {"pan5", 2}, {"IrSrc", 3}, {"cTrLs", 0}, {"", 0}, {"lancx", 0}};
    for (const Case& c : cases) {
        WriteMertil(std::string("[General]\r\nPath=C:\\VORNIC\r\n[Drivers]\r\nSrcDriver=") + c.driver + "\r\n");
        EXPECT_EQ(StartSettings().GetSourceDeckType(), c.expected) << c.driver;
        // The 0 must stay stored. If the deck found were written back, the next start would take
        // it as the user's choice and no longer follow the driver's file.
        EXPECT_EQ(Dword(HKLM, "Vornic", "Source"), 0u);
    }
    // A deck chosen by the set-up wizard wins over the driver's file.
    PutDword(HKLM, "Vornic", "Source", 4);
    EXPECT_EQ(StartSettings().GetSourceDeckType(), 4);
    // A stored number outside the known decks is read as 0.
    PutDword(HKLM, "Vornic", "Source", 9);
    EXPECT_EQ(StartSettings().GetSourceDeckType(), 0);
}

TEST_F(SourceDeckFallbackTest, CableTypeDefaultComesFromTheDriversIni) {
    std::ofstream(OnC("PROGRAM FILES/KAVLO 400/Vornic/drivers/driver.ini"), std::ios::trunc) << "[Vornic]\r\nNew Cable=3\r\n";
    EXPECT_EQ(StartSettings().GetCableType(), 3);
    // The number found in the driver's file is written back as the default, so from the next start
    // on the registry decides.
    EXPECT_EQ(Dword(HKLM, "Vornic", "Cable type"), 3u);

    // Without a deck-driver installation the default is 1.
    DeleteValue(HKLM, "Vornic", "Cable type");
    // This text has no [General] section with a Path, which is what leads to the driver's file.
    WriteMertil("[Drivers]\r\nSrcDriver=LANC\r\n");
    EXPECT_EQ(StartSettings().GetCableType(), 1);
    // The driver's file still holds New Cable=3, but it can no longer be reached, so the caller's
    // default comes back.
    EXPECT_EQ(settings->GetDriverIniInt("Vornic", "New Cable", 42), 42);
}

TEST_F(SettingsLoadTest, WithAReadOnlyMachineHiveDefaultsAreUsedAndNothingIsWritten) {
    // The expected main folder when the installed one cannot be read. The backslash is added
    // because the main folder is reported with one.
    CString programParent = GetProgramParentFolder();
    AddBackslash(programParent);
    {
        // Makes the hive writable again on every way out of the block. It is declared before the
        // settings and so destroyed after them, which keeps the hive read-only for their whole
        // life.
        struct ReadOnly {
            ReadOnly() { plat::SetMachineHiveReadOnly(true); }
            ~ReadOnly() { plat::SetMachineHiveReadOnly(false); }
        } readOnly;
        // Even the installed values cannot be read: the sections are opened for writing.
        Settings s;
        EXPECT_EQ(s.GetMainFolder(), programParent);
        EXPECT_EQ(s.GetRecordDelay(), 45);
        EXPECT_EQ(s.GetLanguage(), "Us");
        s.SetRecordDelay(60);
        EXPECT_EQ(s.GetRecordDelay(), 60);  // the cache follows, the registry cannot
        s.SetVideoBrightness(75);
        // The stored form is tenths, so the default 13 reads as 1.3.
        EXPECT_DOUBLE_EQ(s.GetGammaCorrection(), 1.3);  // re-read: the default
        // The title has nowhere to go: its record cannot be created, the call fails quietly and
        // the list below stays empty.
        s.SetCdTitle("cd1", "Songs");
        CStringArray titles;
        s.EnumerateCdTitles(titles);
        EXPECT_EQ(titles.GetSize(), 0);
        // The per-user values are written as usual.
        EXPECT_EQ(Dword(HKCU, "Capture", "Video brightness"), 75u);
    }
    // Checked after the block, so a section that is absent was not created at any point while the
    // hive was read-only.
    for (const char* section : {"Kavlo Mixer", "Source Deck", "Make tape", "First-Time Setup", "CD titles"})
        EXPECT_FALSE(KeyExists(HKLM, section)) << section;
    // The installation configured the record deck; the settings added nothing to it.
    EXPECT_FALSE(Dword(HKLM, "Vornic", "Cable type").has_value());
    EXPECT_FALSE(Dword(HKLM, "Vornic", "Port").has_value());
    EXPECT_FALSE(Dword(HKLM, "Preferences", "Camcorder audio in").has_value());
}

}  // namespace
