// The per-machine box key as the other deliverables use it. The hardware library, the thunk library
// and the codec are played here by a stand-in that follows their way of reaching the key, in a
// process of its own as the capture driver's host would be.
#include "settings_kit.h"

using namespace settings_kit;

namespace {

#define HKLM HKEY_LOCAL_MACHINE

// The libraries create the key with the class text "Class type" for every single access.
HKEY CreateBoxKey(const char* section) {
    HKEY key = NULL;
    char className[] = "Class type";
    if (RegCreateKeyExA(HKLM, KeyPath(section).c_str(), 0, className, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        NULL, &key, NULL) != ERROR_SUCCESS)
        return NULL;
    return key;
}

void LibraryWrite(const char* name, DWORD value, const char* section = "Kavlo Mixer") {
    if (HKEY key = CreateBoxKey(section)) {
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(key);
    }
}

// A missing value reads as 0 and is written as 0.
DWORD LibraryRead(const char* name) {
    HKEY key = CreateBoxKey("Kavlo Mixer");
    DWORD value = 0, size = 4;
    if (!key || RegQueryValueExA(key, name, NULL, NULL, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        size != 4) {
        if (key)
            RegCloseKey(key);
        LibraryWrite(name, 0);
        return 0;
    }
    RegCloseKey(key);
    return value;
}

// The codec reads without writing anything.
DWORD CodecRead(const char* name) {
    HKEY key = CreateBoxKey("Kavlo Mixer");
    DWORD value = 0, size = 4;
    if (key) {
        if (RegQueryValueExA(key, name, NULL, NULL, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
            value = 0;
        RegCloseKey(key);
    }
    return value;
}

enum OpenPath { kDebugOpen = 1, kHandedOver = 2, kOwnSetUp = 3, kOwnSetUpFailed = 4 };

// The capture driver's open through the thunk library: the editor's mark hands its set-up over once.
int DriverOpen(bool boxAnswers) {
    if (LibraryRead("Debug RBF"))
        return kDebugOpen;
    if (LibraryRead("Open from Zandor")) {
        LibraryWrite("Open from Zandor", 0);
        return kHandedOver;
    }
    LibraryWrite("Video stream", 0, "First-Time Setup");
    if (boxAnswers) {
        LibraryWrite("Mixer out stream", 3);
        LibraryWrite("Capture out stream", 2);
        return kOwnSetUp;
    }
    LibraryWrite("Mixer out stream", 0);
    LibraryWrite("Capture out stream", 0);
    return kOwnSetUpFailed;
}

class SharedKeyTest : public ShellTest {};

TEST_F(SharedKeyTest, TheMarkIsConsumedByExactlyOneDriverOpen) {
    Settings& s = StartSettings();
    s.SetMixerOutStream(4);
    s.SetCaptureOutStream(1);
    s.SetSetupVideoStream(TRUE);
    s.SetOpenFromZandor();
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Open from Zandor"), 1u);

    // The first open takes the editor's set-up as it stands.
    EXPECT_EQ(kavlo::test::RunInChildProcess([] { return DriverOpen(true); }), kHandedOver);
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Open from Zandor"), 0u);
    EXPECT_EQ(s.GetMixerOutStream(), 4);
    EXPECT_EQ(s.GetCaptureOutStream(), 1);

    // The next open without a new mark runs the driver's own set-up, and the editor re-reads it.
    EXPECT_EQ(kavlo::test::RunInChildProcess([] { return DriverOpen(true); }), kOwnSetUp);
    EXPECT_EQ(s.GetMixerOutStream(), 3);
    EXPECT_EQ(s.GetCaptureOutStream(), 2);
    EXPECT_EQ(Dword(HKLM, "First-Time Setup", "Video stream"), 0u);
    EXPECT_TRUE(s.GetSetupVideoStream());  // cached: other processes' writes show at the next start
    EXPECT_FALSE(StartSettings().GetSetupVideoStream());
}

TEST_F(SharedKeyTest, AFailedOpenByAnotherProgramLeavesBothStreamModesOff) {
    StartSettings().SetMixerOutStream(4);
    EXPECT_EQ(kavlo::test::RunInChildProcess([] { return DriverOpen(false); }), kOwnSetUpFailed);
    Settings& next = StartSettings();
    EXPECT_EQ(next.GetMixerOutStream(), 0);
    EXPECT_EQ(next.GetCaptureOutStream(), 0);
}

TEST_F(SharedKeyTest, TheOtherLibrariesReadTheEditorsValues) {
    Settings& s = StartSettings();
    s.SetVideoStandard(1);
    s.SetMixerPort(1);
    s.SetVideoBrightness(100);
    s.SetUsingEcp(TRUE);
    int seen = kavlo::test::RunInChildProcess([] {
        // Packed so one exit code carries them: standard, port, ECP and gamma.
        return static_cast<int>(LibraryRead("Video standard") | LibraryRead("Port") << 1 |
                                LibraryRead("Using ECP") << 2 | CodecRead("Gamma correction") << 3);
    });
    EXPECT_EQ(seen, 1 | 1 << 1 | 1 << 2 | 18 << 3);

    // Values the libraries write are re-read by the editor; what they read missing they store as 0.
    kavlo::test::RunInChildProcess([] {
        LibraryWrite("Gamma correction", 11);
        LibraryWrite("Timecode", 1);
        LibraryRead("Debug RBF");
        return 0;
    });
    EXPECT_DOUBLE_EQ(s.GetGammaCorrection(), 1.1);
    EXPECT_TRUE(s.GetTimecode());
    EXPECT_EQ(Dword(HKLM, "Kavlo Mixer", "Debug RBF"), 0u);
}

}  // namespace
