// Setters write at once; the special getters and setters; values that another process changes.
#include <functional>

#include "settings_kit.h"

using namespace settings_kit;

namespace {

// The root is part of what each test checks: per-user choices are expected under HKCU and
// per-machine set-up under HKLM, so a setter that writes its value under the wrong root fails.
#define HKCU HKEY_CURRENT_USER
#define HKLM HKEY_LOCAL_MACHINE

// Adds nothing to ShellTest; it only gives these tests a suite name of their own.
class SettingsSetterTest : public ShellTest {};

// One table drives two passes. The first runs each setter and checks the registry and the getter
// straight away; the second starts the settings anew and checks the getters alone. The second pass
// runs after all the setters, so a row belongs here only if no other row's setter changes its
// value.
TEST_F(SettingsSetterTest, EverySetterWritesAtOnceAndANewStartReadsIt) {
    // One setting per row: where it is stored, how to set and read it, and the number expected
    // afterwards. Section and name are needed together, as "Port" occurs under both "Kavlo Mixer"
    // and "Vornic".
    struct Case {
        HKEY root;
        const char* section;
        const char* name;
        // The argument is fixed inside the lambda, so setters with different parameters fit one
        // table. The Settings object is passed in rather than captured, which lets the same row
        // run against the object of the second start.
        std::function<void(Settings&)> set;
        // Flags and numbers both come back as int, so one comparison serves all the rows.
        std::function<int(Settings&)> get;
        // Expected both in the registry and from the getter. It is the stored number, which need
        // not be the argument given to the setter.
        DWORD value;
    };
    // In two rows the stored number differs from the argument: "Camcorder audio in" turns TRUE
    // into 2, and "Cable type" turns 7 into 2, the same fallback that ToCableType gives for 4 and
    // -1. "Source" keeps its 5 unchanged.
    const Case cases[] = {
        {HKCU, "Preferences", "Maximized", [](Settings& s) { s.SetMaximized(FALSE); }, [](Settings& s) { return s.GetMaximized(); }, 0},
        {HKCU, "Preferences", "Large thumbnails", [](Settings& s) { s.SetLargeThumbnails(TRUE); }, [](Settings& s) { return s.GetLargeThumbnails(); }, 1},
        {HKCU, "Preferences", "Mode", [](Settings& s) { s.SetMode(2); }, [](Settings& s) { return s.GetMode(); }, 2},
        {HKCU, "Preferences", "Movie view", [](Settings& s) { s.SetMovieView(3); }, [](Settings& s) { return s.GetMovieView(); }, 3},
        {HKCU, "Preferences", "Capture minutes", [](Settings& s) { s.SetCaptureMinutes(30); }, [](Settings& s) { return s.GetCaptureMinutes(); }, 30},
        {HKCU, "Preferences", "Auto-trim amount", [](Settings& s) { s.SetAutoTrimAmount(9); }, [](Settings& s) { return s.GetAutoTrimAmount(); }, 9},
        {HKCU, "Preferences", "Display auto-trim", [](Settings& s) { s.SetDisplayAutoTrim(TRUE); }, [](Settings& s) { return s.GetDisplayAutoTrim(); }, 1},
        {HKCU, "Preferences", "Volume fade duration", [](Settings& s) { s.SetVolumeFadeDuration(11); }, [](Settings& s) { return s.GetVolumeFadeDuration(); }, 11},
        {HKCU, "Preferences", "Transition duration", [](Settings& s) { s.SetTransitionDuration(12); }, [](Settings& s) { return s.GetTransitionDuration(); }, 12},
        {HKCU, "Preferences", "Graphic duration", [](Settings& s) { s.SetGraphicDuration(13); }, [](Settings& s) { return s.GetGraphicDuration(); }, 13},
        {HKCU, "Preferences", "Tool tips", [](Settings& s) { s.SetToolTips(FALSE); }, [](Settings& s) { return s.GetToolTips(); }, 0},
        {HKCU, "Preferences", "Grabber source", [](Settings& s) { s.SetGrabberSource(1); }, [](Settings& s) { return s.GetGrabberSource(); }, 1},
        {HKCU, "Preferences", "Use Indeo", [](Settings& s) { s.SetUseIndeo(TRUE); }, [](Settings& s) { return s.GetUseIndeo(); }, 1},
        {HKCU, "Preferences", "CD record level", [](Settings& s) { s.SetCdRecordLevel(40); }, [](Settings& s) { return s.GetCdRecordLevel(); }, 40},
        {HKCU, "Preferences", "Microphone record level", [](Settings& s) { s.SetMicrophoneRecordLevel(41); }, [](Settings& s) { return s.GetMicrophoneRecordLevel(); }, 41},
        {HKCU, "Preferences", "Use Quorvin", [](Settings& s) { s.SetUseQuorvin(FALSE); }, [](Settings& s) { return s.GetUseQuorvin(); }, 0},
        {HKLM, "Preferences", "Camcorder audio in", [](Settings& s) { s.SetCamcorderAudioIn(TRUE); }, [](Settings& s) { return s.GetCamcorderAudioIn(); }, 2},
        {HKCU, "Capture", "Audio volume", [](Settings& s) { s.SetCaptureAudioVolume(33); }, [](Settings& s) { return s.GetCaptureAudioVolume(); }, 33},
        {HKCU, "Capture", "Capture quality", [](Settings& s) { s.SetCaptureQuality(70); }, [](Settings& s) { return s.GetCaptureQuality(); }, 70},
        {HKCU, "Capture", "Reduce flicker", [](Settings& s) { s.SetReduceFlicker(FALSE); }, [](Settings& s) { return s.GetReduceFlicker(); }, 0},
        {HKCU, "Make movie", "Conformer", [](Settings& s) { s.SetConformer(TRUE); }, [](Settings& s) { return s.GetConformer(); }, 1},
        {HKCU, "Make movie", "Enable video", [](Settings& s) { s.SetEnableVideo(FALSE); }, [](Settings& s) { return s.GetEnableVideo(); }, 0},
        {HKCU, "Make movie", "Video width", [](Settings& s) { s.SetMakeMovieVideoWidth(320); }, [](Settings& s) { return s.GetMakeMovieVideoWidth(); }, 320},
        {HKCU, "Make movie", "Video height", [](Settings& s) { s.SetMakeMovieVideoHeight(240); }, [](Settings& s) { return s.GetMakeMovieVideoHeight(); }, 240},
        {HKCU, "Make movie", "Video rate", [](Settings& s) { s.SetVideoRate(30000); }, [](Settings& s) { return s.GetVideoRate(); }, 30000},
        {HKCU, "Make movie", "Video scale", [](Settings& s) { s.SetVideoScale(1001); }, [](Settings& s) { return s.GetVideoScale(); }, 1001},
        {HKCU, "Make movie", "Video quality", [](Settings& s) { s.SetVideoQuality(90); }, [](Settings& s) { return s.GetVideoQuality(); }, 90},
        {HKCU, "Make movie", "Enable audio", [](Settings& s) { s.SetEnableAudio(FALSE); }, [](Settings& s) { return s.GetEnableAudio(); }, 0},
        {HKLM, "Kavlo Mixer", "Video format", [](Settings& s) { s.SetVideoFormat(TRUE); }, [](Settings& s) { return s.GetVideoFormat(); }, 1},
        {HKLM, "Kavlo Mixer", "Port", [](Settings& s) { s.SetMixerPort(2); }, [](Settings& s) { return s.GetMixerPort(); }, 2},
        {HKLM, "Kavlo Mixer", "Mixer out stream", [](Settings& s) { s.SetMixerOutStream(4); }, [](Settings& s) { return s.GetMixerOutStream(); }, 4},
        {HKLM, "Kavlo Mixer", "Capture out stream", [](Settings& s) { s.SetCaptureOutStream(2); }, [](Settings& s) { return s.GetCaptureOutStream(); }, 2},
        {HKLM, "Kavlo Mixer", "Use half frame rate", [](Settings& s) { s.SetUseHalfFrameRate(TRUE); }, [](Settings& s) { return s.GetUseHalfFrameRate(); }, 1},
        {HKLM, "Vornic", "Port", [](Settings& s) { s.SetVornicPort(1); }, [](Settings& s) { return s.GetVornicPort(); }, 1},
        {HKLM, "Vornic", "Cable type", [](Settings& s) { s.SetCableType(7); }, [](Settings& s) { return s.GetCableType(); }, 2},
        {HKLM, "Vornic", "Source", [](Settings& s) { s.SetSourceDeckType(5); }, [](Settings& s) { return s.GetSourceDeckType(); }, 5},
        {HKLM, "Source Deck", "TimeCode", [](Settings& s) { s.SetSourceDeckTimeCode(TRUE); }, [](Settings& s) { return s.GetSourceDeckTimeCode(); }, 1},
        {HKLM, "Make tape", "Record delay", [](Settings& s) { s.SetRecordDelay(50); }, [](Settings& s) { return s.GetRecordDelay(); }, 50},
        {HKLM, "Make tape", "Pause delay", [](Settings& s) { s.SetPauseDelay(5); }, [](Settings& s) { return s.GetPauseDelay(); }, 5},
        {HKLM, "Make tape", "Rec Pause timeout", [](Settings& s) { s.SetRecPauseTimeout(6); }, [](Settings& s) { return s.GetRecPauseTimeout(); }, 6},
        {HKLM, "Make tape", "Rec hold", [](Settings& s) { s.SetRecHold(1); }, [](Settings& s) { return s.GetRecHold(); }, 1},
        {HKLM, "Make tape", "Infrared bursts", [](Settings& s) { s.SetInfraredBursts(5); }, [](Settings& s) { return s.GetInfraredBursts(); }, 5},
        {HKLM, "Make tape", "IR-Record sound", [](Settings& s) { s.SetIrRecordSound(FALSE); }, [](Settings& s) { return s.GetIrRecordSound(); }, 0},
        {HKLM, "Make tape", "Video Stabilization Filter", [](Settings& s) { s.SetVideoStabilizationFilter(FALSE); }, [](Settings& s) { return s.GetVideoStabilizationFilter(); }, 0},
        {HKLM, "Make tape", "Send initial Rec Pause", [](Settings& s) { s.SetSendInitialRecPause(FALSE); }, [](Settings& s) { return s.GetSendInitialRecPause(); }, 0},
        {HKLM, "Make tape", "Send final stop", [](Settings& s) { s.SetSendFinalStop(FALSE); }, [](Settings& s) { return s.GetSendFinalStop(); }, 0},
        {HKLM, "Make tape", "Use high speed seek", [](Settings& s) { s.SetUseHighSpeedSeek(FALSE); }, [](Settings& s) { return s.GetUseHighSpeedSeek(); }, 0},
        {HKLM, "Make tape", "Start from current pos", [](Settings& s) { s.SetStartFromCurrentPos(1); }, [](Settings& s) { return s.GetStartFromCurrentPos(); }, 1},
        {HKLM, "Make tape", "Render CD audio", [](Settings& s) { s.SetRenderCdAudio(FALSE); }, [](Settings& s) { return s.GetRenderCdAudio(); }, 0},
        {HKLM, "Make tape", "Make tape constraints", [](Settings& s) { s.SetMakeTapeConstraints(FALSE); }, [](Settings& s) { return s.GetMakeTapeConstraints(); }, 0},
        {HKLM, "Make tape", "Master volume", [](Settings& s) { s.SetMasterVolume(80); }, [](Settings& s) { return s.GetMasterVolume(); }, 80},
        {HKLM, "First-Time Setup", "Source Deck", [](Settings& s) { s.SetSetupSourceDeck(TRUE); }, [](Settings& s) { return s.GetSetupSourceDeck(); }, 1},
        {HKLM, "First-Time Setup", "Record Deck", [](Settings& s) { s.SetSetupRecordDeck(TRUE); }, [](Settings& s) { return s.GetSetupRecordDeck(); }, 1},
        {HKLM, "First-Time Setup", "Mixer", [](Settings& s) { s.SetSetupMixer(TRUE); }, [](Settings& s) { return s.GetSetupMixer(); }, 1},
        {HKLM, "First-Time Setup", "Auto-Calibration", [](Settings& s) { s.SetSetupAutoCalibration(TRUE); }, [](Settings& s) { return s.GetSetupAutoCalibration(); }, 1},
        {HKLM, "First-Time Setup", "Video stream", [](Settings& s) { s.SetSetupVideoStream(TRUE); }, [](Settings& s) { return s.GetSetupVideoStream(); }, 1},
        {HKLM, "Install", "Warn 640x480", [](Settings& s) { s.SetWarn640x480(FALSE); }, [](Settings& s) { return s.GetWarn640x480(); }, 0},
        {HKLM, "Install", "Warn 256 colors", [](Settings& s) { s.SetWarn256Colors(FALSE); }, [](Settings& s) { return s.GetWarn256Colors(); }, 0},
    };
    // This reference serves the first pass only; after the second start the test goes on with the
    // newly returned one.
    Settings& s = StartSettings();
    for (const Case& c : cases) {
        c.set(s);
        // Reads the registry itself, before the next setter runs. A setter that changed only the
        // value held in memory, or put off its write, would fail here even though its getter
        // looked right.
        EXPECT_EQ(Dword(c.root, c.section, c.name), c.value) << c.section << " / " << c.name;
        // The cast makes both sides unsigned. A negative result would turn into a huge number, -1
        // into 4294967295, and so could not match a small expected value.
        EXPECT_EQ(static_cast<DWORD>(c.get(s)), c.value) << c.section << " / " << c.name;
    }
    // Nothing is saved at exit; a new start finds every value.
    Settings& again = StartSettings();
    // The setters are not called again here, so these numbers can only come from what the first
    // pass stored.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<DWORD>(c.get(again)), c.value) << "after a new start: " << c.name;
}

// The same check for text values, all six read back from the registry. Five of them are per-user;
// the language is the one kept per machine, under "Install".
TEST_F(SettingsSetterTest, StringSettersWriteAtOnce) {
    Settings& s = StartSettings();
    s.SetCapturedVideoFile("D:\\Video\\cap.avi");
    s.SetGrabberPath("C:\\Grabs");
    s.SetCdName("Mix");
    s.SetVideoCompressor("Cinepak");
    s.SetAudioCompressor("IMA ADPCM");
    s.SetLanguage("DE");
    EXPECT_EQ(Text(HKCU, "Preferences", "Captured video file"), "D:\\Video\\cap.avi");
    EXPECT_EQ(Text(HKCU, "Preferences", "Grabber path"), "C:\\Grabs");
    EXPECT_EQ(Text(HKCU, "Preferences", "CD name"), "Mix");
    EXPECT_EQ(Text(HKCU, "Make movie", "Video compressor"), "Cinepak");
    EXPECT_EQ(Text(HKCU, "Make movie", "Audio compressor"), "IMA ADPCM");
    EXPECT_EQ(Text(HKLM, "Install", "Language"), "DE");
    // The getters must agree with the registry at once, without a new start; one per-machine and
    // one per-user text stand for the rest.
    EXPECT_EQ(s.GetLanguage(), "DE");
    EXPECT_EQ(s.GetCapturedVideoFile(), "D:\\Video\\cap.avi");
}

// One setter feeds two values: the brightness as given, stored per user, and a gamma derived from
// it, stored per machine as a whole number of tenths. The expected pairs fit 8 + brightness / 10
// in integer division: 60 gives 8 + 6 = 14, which reads back as 1.4.
TEST_F(SettingsSetterTest, BrightnessSetsTheGammaInTenths) {
    Settings& s = StartSettings();
    // 75 is the row that settles the rounding: 75 / 10 is cut to 7 and gives 15, where rounding to
    // the nearest would give 16. 0 and 100 pin the two ends, 8 and 18.
    const struct {
        int brightness;
        DWORD gamma;
    } cases[] = {{0, 8}, {50, 13}, {75, 15}, {100, 18}, {60, 14}, {20, 10}};
    for (const auto& c : cases) {
        s.SetVideoBrightness(c.brightness);
        EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Gamma correction"), c.gamma) << c.brightness;
        EXPECT_EQ(Dword(HKCU, "Capture", "Video brightness"), static_cast<DWORD>(c.brightness));
        // The getter returns the real gamma, not the stored tenths, so 18 reads as 1.8. Tenths
        // have no exact binary form, hence the comparison that tolerates a few units in the last
        // place.
        EXPECT_DOUBLE_EQ(s.GetGammaCorrection(), c.gamma * 0.1);
    }
}

// One call has to keep four things in step: the stored standard, the stored frame height, the
// getters and the frame rate in Timecode. Going to 1 first and then away from it shows that the
// second call really switches the values back.
TEST_F(SettingsSetterTest, VideoStandardSetsTheRateAndTheFrameSize) {
    Settings& s = StartSettings();
    s.SetVideoStandard(1);
    EXPECT_TRUE(s.GetVideoStandard());
    // The rate is static state of Timecode and not part of the Settings object, so setting the
    // standard affects all code in the process that asks Timecode for it.
    EXPECT_EQ(Timecode::GetFramesPerSecond(), 25);
    EXPECT_EQ(Timecode::GetFramesPerSample(), 2);
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Video standard"), 1u);
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Video height"), 572u);
    // 3 is nonzero but must count as the other standard: it is stored as 0 and reads back as
    // FALSE. A setter that took any nonzero number as TRUE would fail here.
    s.SetVideoStandard(3);
    EXPECT_FALSE(s.GetVideoStandard());
    EXPECT_EQ(Timecode::GetFramesPerSecond(), 30);
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Video standard"), 0u);
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Video height"), 480u);
    EXPECT_EQ(s.GetMixerVideoHeight(), 480);
}

// Clearing cuts the old value after its last backslash instead of emptying it, so "C:\Pics\a.bmp"
// becomes "C:\Pics\". A full name therefore has to be set first, and the shortened text must reach
// the registry as well as the getter.
TEST_F(SettingsSetterTest, ClearingAFileNameKeepsItsFolder) {
    Settings& s = StartSettings();
    s.SetGraphicFile("C:\\Pics\\a.bmp");
    s.SetGraphicFile("");
    EXPECT_EQ(s.GetGraphicFile(), "C:\\Pics\\");
    EXPECT_EQ(Text(HKCU, "Preferences", "Graphic file"), "C:\\Pics\\");
    s.SetSoundFile("D:\\Sfx\\boom.wav");
    // NULL has to be accepted as a way to clear the name, with the same result as an empty text.
    s.SetSoundFile(NULL);
    EXPECT_EQ(Text(HKCU, "Preferences", "Sound file"), "D:\\Sfx\\");
    s.SetOutputFile("C:\\Out\\film.avi");
    s.SetOutputFile("");
    EXPECT_EQ(Text(HKCU, "Make movie", "Output file"), "C:\\Out\\");
}

TEST_F(SettingsSetterTest, DerivedNamesAreCachedButNotWritten) {
    // Stored before the settings start, because the output name is built from the movie name: the
    // folder and "trip" stay, and ".zdr" gives way to the video extension.
    PutText(HKCU, "Preferences", "Movie file", "C:\\Movies\\trip.zdr");
    StartLibraries();  // the video file extension is a text of the resource libraries
    Settings& s = StartSettings();
    // The default is the main path with "CapturedVideo\" appended. Only the getter shows it; the
    // check that follows makes sure that asking for it stored nothing.
    EXPECT_EQ(s.GetCapturedVideoFile(), "C:\\PROGRAM FILES\\KAVLO 400\\CapturedVideo\\");
    EXPECT_EQ(Text(HKCU, "Preferences", "Captured video file"), "");
    EXPECT_EQ(s.GetOutputFile(), "C:\\Movies\\trip.avi");
    EXPECT_EQ(Text(HKCU, "Make movie", "Output file"), "");

    // With an empty "Main Path" the captured video folder is relative.
    PutText(HKLM, "Install", "Main Path", "");
    // A new start is needed because the earlier object keeps the folder it has already derived.
    // The parts are joined without an added separator; an extra one would give "\CapturedVideo\",
    // a folder at the root of the drive.
    EXPECT_EQ(StartSettings().GetCapturedVideoFile(), "CapturedVideo\\");
}

// Two flags feed IsHalfFrameRate: the user's choice, stored per user, and the stream set-up's
// flag, stored per machine. Either one is enough to make it TRUE, and the set-up's flag also
// blocks writes of the user's choice.
TEST_F(SettingsSetterTest, HalfFrameRateFollowsTheStreamSetUpFirst) {
    Settings& s = StartSettings();
    EXPECT_FALSE(s.IsHalfFrameRate());
    s.SetHalfFrameRate(TRUE);
    EXPECT_EQ(Dword(HKCU, "Preferences", "Force half frame rate capture"), 1u);
    EXPECT_TRUE(s.IsHalfFrameRate());
    // The user's choice is switched off first, so the TRUE that follows can come only from the
    // stream set-up. It also leaves a 0 in the registry for the last check.
    s.SetHalfFrameRate(FALSE);
    s.SetUseHalfFrameRate(TRUE);
    EXPECT_TRUE(s.IsHalfFrameRate());
    // While the stream set-up asks for half rate the user's choice is not written.
    s.SetHalfFrameRate(TRUE);
    // Still the 0 from the earlier SetHalfFrameRate(FALSE); had the last call been written, this
    // would be 1.
    EXPECT_EQ(Dword(HKCU, "Preferences", "Force half frame rate capture"), 0u);
}

// The version is stored as text and read as a number up to the first character that is not a
// digit: "2.10" gives 2, and "x5" gives 0 because no digit leads.
TEST_F(SettingsSetterTest, UpdateVersionTakesTheLeadingDigits) {
    Settings& s = StartSettings();
    const struct {
        const char* stored;
        int expected;
    } cases[] = {{"105", 105}, {"1.05", 1}, {"2.10", 2}, {"", 0}, {"x5", 0}, {"200", 200}};
    for (const auto& c : cases) {
        // The value changes underneath a running Settings object, and the getter must follow each
        // time. This getter therefore has to read the registry on every call and must not keep an
        // earlier result.
        PutText(HKLM, "Install", "Update Version", c.stored);
        EXPECT_EQ(s.GetUpdateVersion(), c.expected) << c.stored;
    }
    DeleteValue(HKLM, "Install", "Update Version");
    // The loop left "200" behind, so 0 here proves that the deletion was noticed. This call must
    // come before the next check, since it is the getter that stores the text "0" for an absent
    // value.
    EXPECT_EQ(s.GetUpdateVersion(), 0);
    EXPECT_EQ(Text(HKLM, "Install", "Update Version"), "0");
}

// Nothing is set in this test; it pins what the getters return right after a start, both install
// values and constants.
TEST_F(SettingsSetterTest, InstallValuesAndFixedValues) {
    Settings& s = StartSettings();
    EXPECT_EQ(s.GetMainPath(), "C:\\PROGRAM FILES\\KAVLO 400\\");
    EXPECT_EQ(s.GetInstallStatus(), "Completed");
    EXPECT_EQ(s.GetCaptureDriverName(), "Velmora Kavlo 400 mixer");
    EXPECT_EQ(s.GetKavlo200Upgrade(), 0);
    EXPECT_EQ(s.GetKavlo200RecordDelay(), 45);
    EXPECT_EQ(s.GetKavlo200PauseDelay(), 3);
    EXPECT_EQ(s.GetInstalledFrom(), "");
    EXPECT_EQ(s.GetThumbnailWidth(), 160);
    EXPECT_EQ(s.GetThumbnailHeight(), 120);
    // A free function that needs no Settings object. Its ratio matches the thumbnail size, as 160
    // / 120 is also 4 / 3.
    EXPECT_DOUBLE_EQ(GetDisplayAspectRatio(), 4.0 / 3.0);
    EXPECT_EQ(s.AlwaysFalse(), 0);
    EXPECT_EQ(s.GetQuillboxFolder(), "C:\\PROGRAM FILES\\KAVLO 400\\Video Quillbox L\\");
    // Unlike the main, Quillbox and program folders, this one has no trailing backslash, so code
    // that appends a file name must add the separator itself.
    EXPECT_EQ(s.GetVornicFolder(), "C:\\PROGRAM FILES\\KAVLO 400\\Vornic");
    // Only the trailing backslash is checked, so the test does not depend on which folder the
    // program runs from.
    EXPECT_EQ(s.GetProgramFolder().Right(1), "\\");
}

// Each type has two texts, a short name and a wording for display, which differ for types 2 to 5.
// The functions are static, so no settings are started.
TEST_F(SettingsSetterTest, DeckTypesHaveNamesAndTexts) {
    StartLibraries();
    const struct {
        int type;
        const char* name;
        const char* text;
    } cases[] = {{0, "None", "None"},
                 {1, "LANC", "LANC"},
                 {2, "Pan5", "Panasonic 5-pin"},
                 {3, "IRSRC", "Infrared source deck"},
                 {4, "Infrared", "Infrared record deck"},
                 {5, "CtrlS", "Control-S"},
                 {6, "None", "None"},
                 {-1, "None", "None"}};
    // 6 and -1 lie just outside the range 0 to 5 on either side. Both must give "None" rather than
    // index past a table.
    for (const auto& c : cases) {
        EXPECT_EQ(Settings::GetDeckTypeName(c.type), c.name) << c.type;
        EXPECT_EQ(Settings::GetDeckTypeDisplayName(c.type), c.text) << c.type;
    }
    EXPECT_EQ(Settings::ToCableType(0), 0);
    EXPECT_EQ(Settings::ToCableType(1), 1);
    EXPECT_EQ(Settings::ToCableType(3), 3);
    // 4 and -1 are not kept as cable types and become 2, whereas 0, 1 and 3 pass through
    // unchanged. The "Cable type" row of the setter table relies on the same rule for its 7.
    EXPECT_EQ(Settings::ToCableType(4), 2);
    EXPECT_EQ(Settings::ToCableType(-1), 2);
}

}  // namespace
