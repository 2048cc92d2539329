// The mixer-line basic audio: decibel volumes onto the sound card's playback lines and back.
#include <gtest/gtest.h>

#include <memory>

#include "audio/AudioMixer.h"
#include "media/MciBasicAudio.h"
#include "media_kit.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

using mediatest::MediaTest;

namespace {

class MixerLineAudio : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        keeper = std::make_unique<AudioMixer>();  // the application's own user of the mixer
    }
    void TearDown() override {
        keeper.reset();
        app.m_pSettings = nullptr;
        settings.reset();
        MediaTest::TearDown();
    }
    // What the line reads after the mixer itself was given the percent (the card's control has
    // its own scale, so a percent may read back one lower).
    static int AsSet(int line, int percent) {
        AudioMixer mixer;
        int saved = -1, result = -1;
        mixer.GetPlaybackLineVolume(line, &saved);
        mixer.SetPlaybackLineVolume(line, percent, FALSE, FALSE);
        mixer.GetPlaybackLineVolume(line, &result);
        mixer.SetPlaybackLineVolume(line, saved, FALSE, FALSE);
        return result;
    }
    static int Percent(int line) {
        AudioMixer mixer;
        int percent = -1;
        EXPECT_TRUE(mixer.GetPlaybackLineVolume(line, &percent)) << line;
        return percent;
    }
    ZandorApp app;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AudioMixer> keeper;
};

TEST_F(MixerLineAudio, DecibelsMapOntoTheLinesPercentThroughFivePoints) {
    struct Case {
        long decibels;
        long level;
        int percent;
    } cases[] = {{0, 65535, 100}, {-10000, 0, 0}, {-20000, 0, 0}, {500, 65535, 100},
                 {-600, 32768, 50}, {-900, 24576, 37}, {-240, 49152, 75}, {-1200, 16384, 25}};
    MciBasicAudio wave(nullptr, nullptr, 1);
    for (const Case& c : cases) {
        EXPECT_EQ(MciBasicAudio::DecibelsToLevel(c.decibels), c.level) << c.decibels;
        const int expected = AsSet(AudioMixer::lineWave, c.percent);
        ASSERT_EQ(wave.put_Volume(c.decibels), S_OK) << c.decibels;
        EXPECT_EQ(Percent(AudioMixer::lineWave), expected) << c.decibels;
    }
    // 50 % reads back as level 32767, just below the -600 point; reading goes through the same
    // points backwards from what the line holds.
    EXPECT_EQ(MciBasicAudio::LevelToDecibels(50 * 65535 / 100), -601);
    EXPECT_EQ(MciBasicAudio::LevelToDecibels(65535), 0);
    EXPECT_EQ(MciBasicAudio::LevelToDecibels(0), -10000);
    wave.put_Volume(-600);
    long volume = 0;
    ASSERT_EQ(wave.get_Volume(&volume), S_OK);
    EXPECT_EQ(volume, MciBasicAudio::LevelToDecibels(Percent(AudioMixer::lineWave) * 65535L / 100));
    EXPECT_EQ(wave.put_Balance(0), E_NOTIMPL);
    EXPECT_EQ(wave.get_Balance(&volume), E_NOTIMPL);
}

TEST_F(MixerLineAudio, EachDeviceTypeDrivesItsLineAndTheCamcorderIsReadFromTheLineInput) {
    struct Case {
        int type, line;
    } cases[] = {{0, AudioMixer::lineCd}, {1, AudioMixer::lineWave}, {2, AudioMixer::lineMidi}, {3, AudioMixer::lineLineIn}};
    for (const Case& c : cases) {
        const int expected = AsSet(c.line, 25);
        MciBasicAudio audio(nullptr, nullptr, c.type);
        ASSERT_EQ(audio.put_Volume(-1200), S_OK) << c.type;
        EXPECT_EQ(Percent(c.line), expected) << c.type;
    }
    // With the microphone as the camcorder's input, setting goes there while reading stays on
    // the line input.
    settings->SetCamcorderAudioIn(TRUE);
    MciBasicAudio camcorder(nullptr, nullptr, 3);
    const int input = Percent(AudioMixer::lineLineIn);
    ASSERT_EQ(camcorder.put_Volume(0), S_OK);
    EXPECT_EQ(Percent(AudioMixer::lineMic), 100);
    EXPECT_EQ(Percent(AudioMixer::lineLineIn), input);
    long volume = 0;
    ASSERT_EQ(camcorder.get_Volume(&volume), S_OK);
    EXPECT_EQ(volume, MciBasicAudio::LevelToDecibels(input * 65535L / 100));

    MciBasicAudio unknown(nullptr, nullptr, 9);
    EXPECT_EQ(unknown.put_Volume(-600), S_OK);
    EXPECT_EQ(unknown.get_Volume(&volume), E_FAIL);
}

TEST_F(MixerLineAudio, ALineTheMixerWillNotSetIsLeftAloneAndTheLastUserPutsTheLinesBack) {
    {
        MciBasicAudio wave(nullptr, nullptr, 1);
        wave.put_Volume(-600);
        // While the line's volume is held (a recording from CD keeps its line), the line keeps its
        // volume; the caller is told S_OK all the same.
        keeper->SwapSavedLineVolume(AudioMixer::lineWave, 1);
        const int held = Percent(AudioMixer::lineWave);
        EXPECT_EQ(wave.put_Volume(0), S_OK);
        EXPECT_EQ(Percent(AudioMixer::lineWave), held);
        keeper->SwapSavedLineVolume(AudioMixer::lineWave, 0);
    }

    // Without the application's own user, each object is the first and the last: the lines it
    // changed are put back when it goes, as every rebuild of a graph makes a new one.
    keeper.reset();
    EXPECT_EQ(AudioMixer::GetOpenCount(), 0);
    const int before = Percent(AudioMixer::lineCd);
    {
        MciBasicAudio cd(nullptr, nullptr, 0);
        EXPECT_EQ(AudioMixer::GetOpenCount(), 1);
        ASSERT_EQ(cd.put_Volume(-10000), S_OK);
        EXPECT_EQ(Percent(AudioMixer::lineCd), 0);
    }
    EXPECT_EQ(AudioMixer::GetOpenCount(), 0);
    // Put back as a percent through the card's own scale, which may lose a percent each way.
    EXPECT_NEAR(Percent(AudioMixer::lineCd), before, 3);
}

TEST_F(MixerLineAudio, AuxiliaryDevicesAreFoundByTheirTechnology) {
    EXPECT_EQ(MciBasicAudio::GetAuxId(AUXCAPS_CDAUDIO), 0);
    EXPECT_EQ(MciBasicAudio::GetAuxId(AUXCAPS_AUXIN), 1);
    size_t mark = Mark();
    EXPECT_EQ(MciBasicAudio::GetAuxId(77), -1);
    EXPECT_NE(LogSince(mark).find("MciBasicAudio::GetAuxId not found"), std::string::npos);
}

}  // namespace
