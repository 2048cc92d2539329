#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "audio/VolumeList.h"
#include "audio/WaveAsset.h"
#include "clip_kit.h"
#include "content/MediaFile.h"
#include "kavlo/AviFixture.h"
#include "kavlo/WaveFixture.h"
#include "media/AudioSource.h"
#include "media/MediaTypes.h"
#include "media/WaveFormat.h"
#include "media_kit.h"
#include "plat/MmioTesting.h"
#include "push_kit.h"

using namespace mediatest;

namespace {

constexpr int kAudioSourceRate = 11025;

class AudioSourceTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        UseThirtyFrames();
        // Two seconds of 16-bit mono whose sample i has the value i % 30000 + 1.
        kavlo::test::AviFixtureStream sound;
        sound.type = streamtypeAUDIO;
        sound.rate = kAudioSourceRate;
        sound.sampleSize = 2;
        sound.format = kavlo::test::PcmFormat(1, kAudioSourceRate, 16);
        for (int c = 0; c < 22; c++) {
            std::vector<uint8_t> block(2 * 1025);
            for (int i = 0; i < 1025; i++) {
                int16_t v = int16_t((c * 1025 + i) % 30000 + 1);
                std::memcpy(&block[size_t(2 * i)], &v, 2);
            }
            sound.chunks.push_back(block);
        }
        std::vector<uint8_t> bytes = kavlo::test::MakeAvi({sound});
        std::ofstream(root_.Linux("drive_c/tone.avi"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

        HRESULT hr = S_OK;
        source = new AudioSource(nullptr, &hr);
        CMediaType type;
        SetAudioMediaType(&type, kAudioSourceRate, 16, 1);
        source->SetMediaType(&type);
        Add(source, u"audio");
        sink = new SinkFilter();
        Add(sink, u"sink");
    }
    void TearDown() override {
        control->Stop();
        MediaFile::CloseShared();
        MediaTest::TearDown();
    }
    RefPtr<Clip> ToneClip(double start, double length) {
        RefPtr<Asset> sound(new WaveAsset());
        RefPtr<Clip> clip(new Clip(sound, Timecode(static_cast<int>(start * 30 + 0.5)), 3));
        clip->SetDuration(Timecode(static_cast<int>(length * 30 + 0.5)));
        clip->SetMediaFileName("C:\\tone.avi");
        clip->SetStreamTimes(0, 0);
        return clip;
    }
    void Connect() { ASSERT_EQ(graph->ConnectDirect(source->Stream(), sink->InPin(), nullptr), S_OK); }
    void PlayToEnd() {
        ASSERT_EQ(control->Pause(), S_OK);
        // The streaming thread runs as fast as the machine lets it; the end of stream is waited
        // for, not polled for a number of turns.
        sink->WaitForEnds(1);
        ASSERT_EQ(sink->Ends(), 1);
    }
    static int16_t First(const Received& r) {
        int16_t v;
        std::memcpy(&v, r.data.data(), 2);
        return v;
    }
    static bool Silent(const Received& r) {
        for (BYTE b : r.data)
            if (b)
                return false;
        return true;
    }
    AudioSource* source = nullptr;
    SinkFilter* sink = nullptr;
};

TEST_F(AudioSourceTest, SilenceUntilTheClipStarts) {
    source->SetClipList(Clips({ToneClip(2, 1)}));
    source->SetEndTime(4 * kSecond);
    Connect();
    PlayToEnd();
    auto got = sink->Samples();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].start, 0);
    size_t i = 0;
    for (; i < got.size() && got[i].start < 2 * kSecond; i++)
        EXPECT_TRUE(Silent(got[i])) << i;
    ASSERT_LT(i, got.size());
    // The silence is cut at the clip's start, to the sample.
    EXPECT_LE(got[i - 1].stop, 2 * kSecond);
    EXPECT_GT(got[i - 1].stop, 2 * kSecond - kSecond / kAudioSourceRate);
    EXPECT_EQ(got[i].start, 2 * kSecond);
    EXPECT_EQ(First(got[i]), 1);  // the file's first sample
    // After the clip, silence again up to the end time.
    EXPECT_TRUE(Silent(got.back()));
    EXPECT_NEAR(double(got.back().stop), double(4 * kSecond), double(kSecond / kAudioSourceRate));
}

TEST_F(AudioSourceTest, WithoutAnEndTimeTheStreamStartsAtTheClipAndStopsAfterIt) {
    source->SetClipList(Clips({ToneClip(2, 1)}));
    Connect();
    PlayToEnd();
    auto got = sink->Samples();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].start, 2 * kSecond);
    EXPECT_NEAR(double(got.back().stop), double(3 * kSecond), double(kSecond / kAudioSourceRate));
    // Buffers are a twentieth of a second of whole samples.
    for (const Received& r : got)
        EXPECT_LE(r.data.size(), size_t(kAudioSourceRate / 20 * 2));
}

TEST_F(AudioSourceTest, AClipShorterThanABufferAndTheNextOne) {
    // 1/30 s clips: each buffer holds only its clip's samples.
    source->SetClipList(Clips({ToneClip(0, 1.0 / 30), ToneClip(1.0 / 30, 1.0 / 30)}));
    Connect();
    PlayToEnd();
    auto got = sink->Samples();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].data.size(), size_t(2 * 367));  // 333333 ns of 11025 Hz, rounded
    // The first clip's samples, to its end rounded to the sample, then the second clip's from
    // its own media start; the times run on without a hole.
    size_t j = 1;
    size_t firstBytes = got[0].data.size();
    while (j < got.size() && got[j].start < 333333)
        firstBytes += got[j++].data.size();
    EXPECT_EQ(firstBytes, size_t(2 * 368));
    ASSERT_LT(j, got.size());
    EXPECT_EQ(First(got[j]), 1);
    for (size_t k = 1; k < got.size(); k++)
        EXPECT_EQ(got[k].start, got[k - 1].stop);
    for (const Received& r : got)
        EXPECT_LE(r.data.size(), size_t(kAudioSourceRate / 10 * 2));
}

TEST_F(AudioSourceTest, EnvelopeRampsTheClipsSamples) {
    RefPtr<VolumeList> envelope(new VolumeList(120));
    envelope->AddVolumeSetting(VolumeSetting(0, 0));
    envelope->AddVolumeSetting(VolumeSetting(0, 120));
    source->SetClipList(Clips({ToneClip(0, 1)}));
    source->SetVolumeList(envelope);
    Connect();
    PlayToEnd();
    for (const Received& r : sink->Samples())
        EXPECT_TRUE(Silent(r));  // level 0 all along
}

TEST_F(AudioSourceTest, SeekBackFindsTheEarlierClip) {
    source->SetClipList(Clips({ToneClip(0, 1), ToneClip(2, 1)}));
    Connect();
    PlayToEnd();
    control->Stop();
    sink->Clear();
    IMediaSeeking* seek = nullptr;
    ASSERT_EQ(source->Stream()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seek)), S_OK);
    LONGLONG at = kSecond / 2;
    seek->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    seek->Release();
    PlayToEnd();
    auto got = sink->Samples();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].start, 0);
    EXPECT_EQ(First(got[0]), (kAudioSourceRate / 2 + 1) + 1);  // sample 5513 (half a second, rounded)
}

// Holds the streaming thread inside a read of a file, at the start of the buffered file layer's
// read, when the test asks for it: the test then works on the file while the stream's read is under
// way. Reads on the test's own thread, and reads while the test has not asked, pass.
class ReadHold {
public:
    ReadHold() {
        plat::mm::SetMmioReadHook([this](HMMIO) {
            if (std::this_thread::get_id() == m_test)
                return;
            std::unique_lock<std::mutex> g(m_lock);
            if (!m_wanted)
                return;
            m_wanted = false;
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(g, [&] { return !m_held; });
        });
    }
    ~ReadHold() {
        plat::mm::SetMmioReadHook(nullptr);
        Let();
    }
    // The stream's next read is held.
    void Want() {
        std::lock_guard<std::mutex> g(m_lock);
        m_wanted = true;
    }
    // Waits until a read is held; false when the stream ended first (it failed, say).
    bool WaitHeld(SinkFilter* sink) {
        std::unique_lock<std::mutex> g(m_lock);
        while (!m_held) {
            if (sink->Ends())
                return false;
            m_changed.wait_for(g, std::chrono::milliseconds(5));
        }
        return true;
    }
    void Let() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_held = false;
        }
        m_changed.notify_all();
    }

private:
    const std::thread::id m_test = std::this_thread::get_id();
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_wanted = false, m_held = false;
};

// A dropped sound is shared: the clip's wave asset, the copies a drop makes of it and the sound
// album all hold the one cached media file of the file, which the user interface measures (opens,
// reads and closes), closes after a save and opens again, and the cache lets go of for another
// file, all while the stream reads it. The stream makes one buffer at a time and is held inside
// its read of the sound while the user interface takes its turn: the turn goes first when it can,
// and waits for the read when the stream holds the media files' sharing lock through it. Every
// sample the stream delivers is the file's own.
TEST_F(AudioSourceTest, ASharedSoundReadsRightWhileTheProgramClosesAndReopensIt) {
    // Thirty seconds whose sample i has the value i % 30000 + 1: many times the file layer's buffer.
    const int frames = 30 * kAudioSourceRate;
    std::vector<uint8_t> pcm;
    for (int i = 0; i < frames; i++)
        kavlo::test::PutLe(pcm, uint32_t(i % 30000 + 1), 2);
    ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/long.wav"),
                                        kavlo::test::MakeWave(1, kAudioSourceRate, 16, pcm)));
    ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/other.wav"),
                                        kavlo::test::MakeWave(1, 8000, 8, kavlo::test::TonePcm(1, 8, 8000))));
    RefPtr<WaveAsset> asset(WaveAsset::WaveAssetOfFile("C:\\long.wav"));
    ASSERT_EQ(asset->GetDuration().GetValue(), 30 * 30);
    RefPtr<Clip> clip(new Clip(RefPtr<Asset>(asset.Get()), Timecode(0), 3));
    clip->SetDuration(asset->GetDuration());
    clip->SetStreamTimes(0, 0);
    source->SetClipList(Clips({clip}));
    Connect();
    const size_t mark = Mark();

    // The user interface's turn: a copy measures the file, a save closes it, the clip's asset
    // opens it again, and the cache takes another file.
    auto turn = [&] {
        RefPtr<Asset> copy(asset->Clone());
        asset->AfterSave();
        asset->GetDefaultMedia();
        MediaFile::OpenShared("C:\\other.wav", 1, 0);
    };
    constexpr int kTurns = 40;
    {
        ReadHold hold;
        struct Ungate {
            SinkFilter* sink;
            ~Ungate() { sink->Gate(false); }
        } ungate{sink};
        sink->Gate(true);
        hold.Want();
        ASSERT_EQ(control->Pause(), S_OK);
        for (int i = 0; i < kTurns; i++) {
            if (i > 0) {
                hold.Want();
                sink->Pass();
            }
            ASSERT_TRUE(hold.WaitHeld(sink)) << "the stream ended before turn " << i;
            std::unique_lock<std::recursive_mutex> free(MediaFile::SharingLock(), std::try_to_lock);
            const bool guarded = !free.owns_lock();
            if (free.owns_lock())
                free.unlock();
            if (guarded)
                hold.Let();
            turn();
            hold.Let();
        }
    }
    sink->WaitForEnds(1);

    auto got = sink->Samples();
    ASSERT_FALSE(got.empty());
    const WaveFormat wave(kAudioSourceRate, 16, 1);
    int wrong = 0;
    for (const Received& r : got) {
        const int64_t first = wave.TimeToSamples(r.start);
        for (size_t k = 0; k + 1 < r.data.size(); k += 2) {
            int16_t v;
            std::memcpy(&v, &r.data[k], 2);
            if (v != int16_t((first + int64_t(k / 2)) % 30000 + 1))
                wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
    for (size_t k = 1; k < got.size(); k++)
        EXPECT_EQ(got[k].start, got[k - 1].stop);
    EXPECT_EQ(got[0].start, 0);
    EXPECT_NEAR(double(got.back().stop), double(30 * kSecond), double(kSecond / kAudioSourceRate));
    // Nothing failed on the way: no failed read, seek or open.
    EXPECT_EQ(LogSince(mark), "");
}

TEST_F(AudioSourceTest, AFormatWithoutChannelsIsRefused) {
    CMediaType broken;
    SetAudioMediaType(&broken, kAudioSourceRate, 16, 0);
    source->SetMediaType(&broken);
    EXPECT_NE(graph->ConnectDirect(source->Stream(), sink->InPin(), nullptr), S_OK);
}

}  // namespace
