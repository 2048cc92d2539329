// Recording the sound card's input on the held clock: the audio capture graph refuses a format the
// device cannot record and records until it is stopped; the wave renderer sets the mixer for its
// source and puts it back, counts its position with and without a length, starts the CD at its
// track's start plus the start, and records a CD track sample for sample into an AVI file that an
// independent reader takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "../../model/tests/log_kit.h"
#include "GraphFixture.h"
#include "avi_sound_kit.h"
#include "audio/AudioMixer.h"
#include "audio/CdDevice.h"
#include "audio/WaveRenderer.h"
#include "capture/AudioCaptureGraph.h"
#include "cd_kit.h"
#include "content/MciDevice.h"
#include "kavlo/MidiFixture.h"
#include "kavlo/WaveFixture.h"
#include "plat/Clock.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "vfw.h"

namespace {

// Gives each test its own log, settings and CD device, and holds the frame rate at 30 so that
// Timecode(30) means one second. Completes takes an AudioCaptureGraph reference, and the tests
// pass it a WaveRenderer as well.
class RendererTest : public graphtest::GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        log = std::make_unique<MessageLog>(CString("C:\\renderer.log"));
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        // The frame rate is static to Timecode, so the value found here has to be put back in
        // TearDown or it would reach later tests.
        fps = Timecode::GetFramesPerSecond();
        Timecode::SetFramesPerSecond(30);
    }
    void TearDown() override {
        // The members go in reverse order, so the app outlives the settings; its pointer is
        // cleared here before it would dangle.
        app.m_pSettings = NULL;
        Timecode::SetFramesPerSecond(fps);
        GraphTest::TearDown();
    }
    bool Traced(const std::string& line) {
        return log_kit::TracesAfterHeader("C:\\renderer.log").find(line) != std::string::npos;
    }
    static int MainVolume(AudioMixer& mixer) {
        // A mixer that writes no volume leaves -1, which cannot be mistaken for a muted 0.
        int volume = -1;
        mixer.GetMainVolume(&volume);
        return volume;
    }
    // Waits until the graph of the capture reports the end of its stream.
    static bool Completes(AudioCaptureGraph& capture) {
        IMediaEvent* events = nullptr;
        capture.GetGraph().Get()->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
        if (!events)
            return false;
        long code = 0;
        HRESULT hr;
        // Events before EC_COMPLETE are passed over. Anything but S_OK ends the loop too, and then
        // hr makes the answer false.
        while ((hr = graphtest::NextEvent(events, &code)) == S_OK && code != EC_COMPLETE) {
        }
        events->Release();
        return hr == S_OK;
    }
    static std::vector<int16_t> Samples(const char* path) { return avi_sound_kit::Samples(path); }

    ZandorApp app;
    std::unique_ptr<MessageLog> log;
    std::unique_ptr<Settings> settings;
    CdDevice device;
    int fps = 25;
};

TEST_F(RendererTest, ARefusedFormatFailsTheGraphAndNothingRunsBeforeIt) {
    AudioCaptureGraph capture;
    // Before Create neither the created nor the ready flag is set, and each of these three calls
    // answers FALSE on one of them without touching a null interface.
    EXPECT_FALSE(capture.Preview(FALSE));
    EXPECT_FALSE(capture.StartCapture(0));
    EXPECT_FALSE(capture.StopCapture());
    // The fields agree with one another (2 channels of 16 bits are 4 bytes a frame, and 96000 * 4
    // = 384000 bytes a second), so the refusal is not owed to a malformed header.
    WAVEFORMATEX odd{WAVE_FORMAT_PCM, 2, 96000, 384000, 4, 16, 0};
    EXPECT_FALSE(capture.Create("C:\\odd.avi", &odd));
    EXPECT_FALSE(capture.IsCreated());
    EXPECT_FALSE(capture.IsReady());
    EXPECT_TRUE(Traced("AudioCaptureGraph: cannot set audio format"));
    // The device is given the format before the output file is set, so the failure comes too early
    // for a file to appear.
    EXPECT_EQ(GetFileAttributesA("C:\\odd.avi"), INVALID_FILE_ATTRIBUTES) << "no file for a refused format";
    // The graph can be made again afterwards, in a format the device records.
    capture.Release();
    WAVEFORMATEX voice{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    EXPECT_TRUE(capture.Create("C:\\voice.avi", &voice));
}

TEST_F(RendererTest, ARecordingForATimeEndsThereAndOneWithoutEndsWhenStopped) {
    AudioMixer mixer;
    mixer.SelectRecordLine(AudioMixer::lineMic, TRUE);
    WAVEFORMATEX voice{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    {
        // The block destroys the graph before the file is probed below; the destructor's Release
        // stops it and lets go of the file sink.
        AudioCaptureGraph capture;
        ASSERT_TRUE(capture.Create("C:\\timed.avi", &voice));
        // Stream time counts in 100-ns units, so 10000000 is a second and this asks for two.
        ASSERT_TRUE(capture.StartCapture(2 * 10000000LL));
        // The clock goes 100 ms past the stop time, because the end is reported only once the
        // buffer holding that time has come back.
        plat::Clock::Advance(2100);
        ASSERT_TRUE(Completes(capture));
        EXPECT_TRUE(capture.StopCapture());
    }
    auto timed = kavlo::test::ProbeStream(root_.Linux("drive_c/timed.avi"), "a:0");
    EXPECT_EQ(timed["error"], "");
    EXPECT_EQ(timed["sample_rate"], "22050");
    // Two seconds, from the wave input's first buffer of the run (which begins a little before it).
    const size_t timedLength = Samples("C:\\timed.avi").size();
    // Two seconds of mono at 22050 Hz are 44100 samples; the 2205 allowed on top are a tenth of a
    // second.
    EXPECT_GE(timedLength, 44100u);
    EXPECT_LE(timedLength, 44100u + 2205);
    {
        AudioCaptureGraph capture;
        ASSERT_TRUE(capture.Create("C:\\open.avi", &voice));
        // A stop time of 0 is turned into MAXLONGLONG, a stream time the clock never reaches.
        ASSERT_TRUE(capture.StartCapture(0));
        plat::Clock::Advance(5000);
        IMediaEvent* events = nullptr;
        capture.GetGraph().Get()->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
        ASSERT_NE(events, nullptr);
        long code = 0;
        LONG_PTR a = 0, b = 0;
        // A timeout of 0 takes only the events already queued, so the loop ends as soon as the
        // queue is empty.
        while (events->GetEvent(&code, &a, &b, 0) == S_OK)
            EXPECT_NE(code, EC_COMPLETE) << "without an end the stream goes on";
        events->Release();
        EXPECT_TRUE(capture.StopCapture());
    }
    auto open = kavlo::test::ProbeStream(root_.Linux("drive_c/open.avi"), "a:0");
    EXPECT_EQ(open["error"], "");
    EXPECT_EQ(open["sample_rate"], "22050");
    // Only an upper bound is checked: five seconds are 110250 samples, plus the same tenth of a
    // second.
    EXPECT_LE(Samples("C:\\open.avi").size(), 5u * 22050 + 2205);
}

TEST_F(RendererTest, TheMicrophoneMutesTheSpeakersUntilTheRendererGoes) {
    AudioMixer mixer;
    mixer.SetMainVolume(100);
    // The level is read back from the mixer, so the later comparisons hold even if it does not
    // report exactly the 100 that was set.
    const int before = MainVolume(mixer);
    {
        WaveRenderer renderer;
        // The renderer has noted the volume before any source is chosen, which is what lets it put
        // the level back after the mute.
        EXPECT_EQ(renderer.GetSavedMainVolume(), before);
        EXPECT_TRUE(renderer.SetMicrophoneSource());
        EXPECT_EQ(MainVolume(mixer), 0);
        EXPECT_TRUE(mixer.IsPlaybackLineEnabled(AudioMixer::lineMic));
        EXPECT_EQ(AudioMixer::GetCurrentRecordLine(), AudioMixer::lineMic);
        // The failed Prepare must leave the renderer usable: the same object is prepared below
        // once it has a file name.
        EXPECT_FALSE(renderer.Prepare()) << "no output file";
        EXPECT_FALSE(renderer.IsPrepared());
        EXPECT_FALSE(renderer.Preview(TRUE));
        renderer.SetOutputFile("C:\\mic.avi");
        EXPECT_TRUE(renderer.Prepare());
        EXPECT_TRUE(renderer.Preview(TRUE));
        EXPECT_TRUE(renderer.Preview(FALSE));
    }
    // Nothing in the block restores the volume, so this shows that the renderer's destruction
    // does.
    EXPECT_EQ(MainVolume(mixer), before);
}

TEST_F(RendererTest, WithoutALengthThePositionCountsFramesAndPollGoesOn) {
    WaveRenderer renderer;
    renderer.SetOutputFile("C:\\mic.avi");
    renderer.SetMicrophoneSource();
    ASSERT_TRUE(renderer.Prepare());
    ASSERT_TRUE(renderer.Record());
    plat::Clock::Advance(1000);
    EXPECT_TRUE(renderer.Poll());
    // One second at 30 frames a second is 30 frames; the further nine seconds below bring the
    // count to 300.
    EXPECT_EQ(renderer.GetPosition(), 30);
    plat::Clock::Advance(9000);
    EXPECT_TRUE(renderer.Poll());
    EXPECT_EQ(renderer.GetPosition(), 300);
    EXPECT_TRUE(renderer.Stop());
    EXPECT_FALSE(renderer.Stop()) << "stopped already";
}

TEST_F(RendererTest, ACdSourceStartsAtItsTracksStartPlusTheStartAndEndsWithItsLength) {
    AudioMixer mixer;
    WaveRenderer renderer;
    renderer.SetOutputFile("C:\\cd.avi");
    // Track 3 of the bench's disc begins 52 s in; ten seconds further, for two seconds.
    ASSERT_TRUE(renderer.SetCdSource(2, Timecode(300), Timecode(60)));
    // Choosing the source is enough to switch the record line; nothing has been prepared yet.
    EXPECT_EQ(AudioMixer::GetCurrentRecordLine(), AudioMixer::lineCd);
    EXPECT_FALSE(mixer.SetPlaybackLineVolume(AudioMixer::lineCd, 20, FALSE, FALSE)) << "held while the CD records";
    ASSERT_TRUE(renderer.Prepare());
    ASSERT_TRUE(renderer.Record());
    // 52 s for the track plus 300 / 30 = 10 s for the start gives 62 s, which the drive reports as
    // 62000 ms.
    EXPECT_EQ(devices::BenchCdDrive()->Position(), 62000u) << "sought there, waiting out its start";
    EXPECT_TRUE(Traced("WaveRenderer::Start 0 "));
    plat::Clock::Advance(1000);
    // The length of 60 frames is two seconds, so the first poll falls halfway at frame 30 and the
    // second exactly on the end.
    EXPECT_TRUE(renderer.Poll());
    EXPECT_EQ(renderer.GetPosition(), 30);
    plat::Clock::Advance(1000);
    EXPECT_FALSE(renderer.Poll()) << "the time is up: the recording stops";
    EXPECT_EQ(renderer.GetPosition(), 60);
    // The poll that found the time up has also ended the recording: no Stop is called here, yet
    // the renderer is no longer prepared, the drive no longer plays and the CD volume can be set
    // again.
    EXPECT_FALSE(renderer.IsPrepared());
    EXPECT_NE(devices::BenchCdDrive()->GetMode(), plat::CdDrive::Mode::Playing);
    EXPECT_TRUE(mixer.SetPlaybackLineVolume(AudioMixer::lineCd, 20, FALSE, FALSE)) << "free again";
}

TEST_F(RendererTest, ACdSourceGivesTheCdVolumeFreeEvenWithoutARecording) {
    {
        // Choosing the source alone takes hold of the CD volume. With no Prepare, Record or Stop
        // to follow, giving it free is left to the destructor.
        WaveRenderer renderer;
        renderer.SetCdSource(0, Timecode(0), Timecode(30));
    }
    AudioMixer mixer;
    EXPECT_EQ(mixer.SwapSavedLineVolume(AudioMixer::lineCd, 0), 0);
}

TEST_F(RendererTest, ACdTrackIsRecordedSampleForSampleIntoAnAviFile) {
    // Without a start delay the drive sounds at once, so nearly the whole second recorded holds
    // sound.
    cd_kit::SetIni(root_, "bench.ini", "CD", "StartDelay", "0");
    // The samples are compared for equality further down, so both record levels are set to 100; a
    // lower level would scale them and no run would match.
    settings->SetCdRecordLevel(100);
    AudioMixer mixer;
    mixer.SetMainRecordVolume(100);
    {
        WaveRenderer renderer;
        renderer.SetOutputFile("C:\\track.avi");
        ASSERT_TRUE(renderer.SetCdSource(0, Timecode(0), Timecode(30)));
        ASSERT_TRUE(renderer.Prepare());
        ASSERT_TRUE(renderer.Record());
        plat::Clock::Advance(1100);
        ASSERT_TRUE(Completes(renderer));
        EXPECT_FALSE(renderer.Poll());
    }
    auto probe = kavlo::test::ProbeStream(root_.Linux("drive_c/track.avi"), "a:0");
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["codec_name"], "pcm_s16le");
    EXPECT_EQ(probe["sample_rate"], "44100");
    EXPECT_EQ(probe["channels"], "2");
    std::vector<int16_t> recorded = Samples("C:\\track.avi");
    // A second, from the wave input's first buffer of the run (which begins a little before it).
    EXPECT_GE(recorded.size(), 2u * 44100);
    // The samples are interleaved stereo, two to a frame: a second is 88200 of them, and the tenth
    // of a second allowed on top makes 92610.
    EXPECT_LE(recorded.size(), 2u * (44100 + 2205));
    // The capture's first buffer may begin before the drive sounded.
    const auto sounding = std::find_if(recorded.begin(), recorded.end(), [](int16_t v) { return v != 0; });
    // Halving and doubling rounds the count down to an even one, so whole frames are removed and
    // left stays left. If the first sound is at index 7, six samples go.
    recorded.erase(recorded.begin(), recorded.begin() + (sounding - recorded.begin()) / 2 * 2);
    // At least 40000 frames must be left, well over the 4000 that the search below reads from the
    // front.
    ASSERT_GT(recorded.size(), 2u * 40000);
    // The drive's own sound of track 1 (from two seconds into the disc): the recording is a run of
    // it, from where the drive had come when the capture began.
    const size_t frames = 44100 + 22050;
    // One and a half seconds of stereo, so that the recording may begin up to half a second into
    // the track.
    std::vector<int16_t> disc(2 * frames);
    // Frame 88200 is two seconds into the disc at 44100 frames a second, where track 1 begins.
    devices::BenchCdDrive()->DiscAudio(88200, frames, disc.data());
    // The search compares only the first 4000 frames at each offset; the whole recording is
    // compared once, after a match.
    const size_t probeLength = 4000;
    size_t offset = 0;
    bool found = false;
    for (; offset < 22050 && !found; ++offset)
        found = std::equal(recorded.begin(), recorded.begin() + 2 * probeLength, disc.begin() + 2 * offset);
    ASSERT_TRUE(found);
    // The loop still steps on after the pass that matched: a match at frame 100 leaves 101, so one
    // is taken off again.
    --offset;
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), disc.begin() + 2 * offset)) << "from frame " << offset;
}

TEST_F(RendererTest, AMidiFileIsRecordedFromTheSynthesiserFromItsStartForItsLength) {
    // The second note begins at 1000, just where the recording starts, so the recorded second has
    // a note to catch.
    const auto midi = kavlo::test::MakeMidiFile({{0, 900, 0, 60, 110}, {1000, 1500, 0, 67, 110}}, 3000);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the renderer opens it.
    std::ofstream(root_.Linux("drive_c/tune.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(midi.data()), std::streamsize(midi.size()));
    AudioMixer mixer;
    mixer.SetMainRecordVolume(100);
    {
        WaveRenderer renderer;
        renderer.SetOutputFile("C:\\tune.avi");
        // From a second into the song, for a second.
        ASSERT_TRUE(renderer.SetFileSource("C:\\tune.mid", Timecode(30), Timecode(30)));
        EXPECT_EQ(AudioMixer::GetCurrentRecordLine(), AudioMixer::lineMidi);
        ASSERT_TRUE(renderer.Prepare());
        EXPECT_FALSE(renderer.Preview(TRUE)) << "only the microphone is heard through the graph";
        ASSERT_TRUE(renderer.Record());
        ASSERT_NE(renderer.GetMciDevice(), nullptr);
        EXPECT_TRUE(renderer.GetMciDevice()->IsPlaying());
        // Sought to the start; the graph's start-up may already have let the clock on a little.
        EXPECT_GE(renderer.GetMciDevice()->GetPositionMs(), 1000u);
        EXPECT_LT(renderer.GetMciDevice()->GetPositionMs(), 1100u);
        // One second of recording plus 100 ms, so that the buffer holding the end has come back.
        plat::Clock::Advance(1100);
        ASSERT_TRUE(Completes(renderer));
        EXPECT_FALSE(renderer.Poll());
        EXPECT_FALSE(renderer.GetMciDevice()->IsPlaying()) << "the song stops with the recording";
    }
    auto probe = kavlo::test::ProbeStream(root_.Linux("drive_c/tune.avi"), "a:0");
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["sample_rate"], "44100");
    const std::vector<int16_t> recorded = Samples("C:\\tune.avi");
    EXPECT_GE(recorded.size(), 2u * 44100);
    // The synthesiser's sound is not compared sample by sample; a largest magnitude above 100 is
    // enough to tell a note from silence.
    int peak = 0;
    for (int16_t v : recorded)
        peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 100) << "the second note is heard";
}

}  // namespace
