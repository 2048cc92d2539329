// The card's analog lines on the held clock: the CD drive heard through the CD line at its volume
// and mute, sample by sample; a tone on line in; wave in recording the selected source, the
// microphone for exactly the time given, the CD track's own samples; meters reading real levels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "devices/CdDrive.h"
#include "devices/SoundCard.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "mmsystem.h"
#include "plat/Clock.h"
#include "plat/SoundOut.h"

namespace {

// The top of the mixer's volume range. At this value a line passes its samples unchanged, so the
// tests can compare with equality instead of a tolerance.
constexpr int32_t kFull = 65535;

// A steady tone on a line, the way the source deck will feed line in.
class Tone final : public plat::LineSource {
public:
    explicit Tone(double hz) : hz_(hz) {}
    // Each sample depends only on its absolute frame number and no phase is carried between calls,
    // so however the card splits its requests, the test can work out the same samples again with
    // At.
    bool Render(uint64_t first, size_t frames, int16_t* stereo) override {
        for (size_t i = 0; i < frames; ++i)
            stereo[i * 2] = stereo[i * 2 + 1] = At(first + i);
        return true;
    }
    // The remainder keeps the sine's argument small. 441000 frames are ten seconds, a whole number
    // of cycles for 1000 Hz, so the wrap makes no jump. Rounding matters to the meter checks: the
    // sample nearest the crest is about 4999.97, which rounds to 5000 and would be cut to 4999.
    int16_t At(uint64_t frame) const {
        return int16_t(std::lround(5000 * std::sin(2 * M_PI * hz_ * double(frame % 441000) / plat::kCardRate)));
    }

private:
    double hz_;
};

class SoundLines : public kavlo::test::HeldClockTest {
protected:
    // With no start delay the disc sounds from the very moment of Play, so frame 0 heard is the
    // first frame asked for. Clearing the played sounds keeps CardHeard to what this test causes.
    SoundLines() {
        card = std::dynamic_pointer_cast<devices::SoundCard>(plat::CurrentSoundCard());
        drive = devices::BenchCdDrive();
        drive->SetStartDelay(0);
        plat::ClearPlayedSounds();
    }
    // An id of 0 means that the mixer has no such control. A failed ASSERT leaves only this helper
    // and the test goes on, so the message names the line concerned.
    void Set(const char* destination, const char* source, uint32_t type, int32_t value) {
        const uint32_t id = card->ControlId(destination, source, type);
        ASSERT_NE(id, 0u) << destination << "/" << source;
        ASSERT_EQ(card->SetValues(id, 1, {value}), 0u) << destination << "/" << source;
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. An empty
    // answer reads as 0.
    int32_t Get(const char* destination, const char* source, uint32_t type) {
        std::vector<int32_t> v;
        EXPECT_EQ(card->GetValues(card->ControlId(destination, source, type), 1, &v), 0u);
        return v.empty() ? 0 : v[0];
    }
    // The recording source of the multiplexer: CD 0, line 1, microphone 2, MIDI 3.
    void Record(int source) {
        // The multiplexer takes all its items in one call, exactly one of them 1, so choosing a
        // source also drops the one before.
        std::vector<int32_t> items(4, 0);
        items[size_t(source)] = 1;
        ASSERT_EQ(card->SetValues(card->ControlId("Recording", "", MIXERCONTROL_CONTROLTYPE_MUX), 1, items), 0u);
        // Only the master recording volume is opened here; a test sets the selected source's own
        // volume itself.
        Set("Recording", "", MIXERCONTROL_CONTROLTYPE_VOLUME, kFull);
    }
    // Joins the card's sounds into interleaved left and right samples, two per frame. Bytes come
    // low first: 0x34, 0x12 gives 0x1234. An odd last byte is dropped.
    std::vector<int16_t> CardHeard() {
        std::vector<int16_t> out;
        for (const plat::PlayedSound& s : plat::PlayedSounds())
            if (s.card)
                for (size_t i = 0; i + 1 < s.data.size(); i += 2)
                    out.push_back(int16_t(s.data[i] | s.data[i + 1] << 8));
        return out;
    }

    // Declared before the card and the drive, so it is destroyed after this fixture has let go of
    // both.
    kavlo::test::TempRoot root;
    std::shared_ptr<devices::SoundCard> card;
    std::shared_ptr<devices::CdDrive> drive;
};

TEST_F(SoundLines, TheCdLinesVolumeAndMuteChangeWhatTheSinkReceivedSampleBySample) {
    ASSERT_TRUE(card && drive);
    Set("Volume Control", "", MIXERCONTROL_CONTROLTYPE_VOLUME, kFull);
    Set("Volume Control", "CD Audio", MIXERCONTROL_CONTROLTYPE_VOLUME, kFull);
    const uint64_t t0 = plat::Clock::PeekMs();
    // Track 1 runs from 2 s to 32 s on the disc, so the 300 ms played stay inside it.
    ASSERT_TRUE(drive->Play(2000, 32000));
    plat::Clock::Advance(100);
    Set("Volume Control", "CD Audio", MIXERCONTROL_CONTROLTYPE_VOLUME, kFull / 4);
    plat::Clock::Advance(100);
    Set("Volume Control", "CD Audio", MIXERCONTROL_CONTROLTYPE_MUTE, 1);
    plat::Clock::Advance(100);
    ASSERT_TRUE(drive->Stop());

    const std::vector<int16_t> heard = CardHeard();
    // The muted stretch counts too: a muted line still yields frames, only with zeros in them.
    ASSERT_EQ(heard.size(), size_t(plat::CardFrameAt(300)) * 2);
    std::vector<int16_t> disc(heard.size());
    drive->DiscAudio(plat::CardFrameAt(2000), heard.size() / 2, disc.data());
    // The changes fall at 100 and 200 ms after t0, about frames 4410 and 8820. Subtracting two
    // card frames, instead of converting 100 ms directly, keeps the border right when t0 is not
    // zero.
    const uint64_t quarter = plat::CardFrameAt(t0 + 100) - plat::CardFrameAt(t0);
    const uint64_t muted = plat::CardFrameAt(t0 + 200) - plat::CardFrameAt(t0);
    for (size_t i = 0; i < heard.size(); ++i) {
        const size_t frame = i / 2;
        // A quarter is 16383 of 65535, and the division cuts toward zero: a sample of 8000 becomes
        // 1999, and -8000 becomes -1999.
        const int expected = frame < quarter ? disc[i] : frame < muted ? int(int64_t(disc[i]) * (kFull / 4) / kFull) : 0;
        ASSERT_EQ(heard[i], expected) << "sample " << i;
    }
    EXPECT_NE(disc[200], 0);  // the track is not silence
}

TEST_F(SoundLines, ATonOnLineInIsHeardRecordedAndMetered) {
    auto tone = std::make_shared<Tone>(1000);
    card->Connect(plat::LineKind::LineIn, tone);
    Record(1);
    Set("Recording", "Line In", MIXERCONTROL_CONTROLTYPE_VOLUME, kFull);
    Set("Volume Control", "", MIXERCONTROL_CONTROLTYPE_VOLUME, kFull);
    Set("Volume Control", "Line In", MIXERCONTROL_CONTROLTYPE_VOLUME, kFull);
    // The card's own rate and two channels, so the recording can be compared sample for sample
    // with the tone.
    const WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // Room for 4410 frames, exactly the 100 ms the clock is moved, so the buffer comes back full.
    std::vector<int16_t> buffer(4410 * 2);
    WAVEHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(buffer.data());
    h.dwBufferLength = DWORD(buffer.size() * 2);
    ASSERT_EQ(waveInPrepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
    // Taken while the clock stands still just before the start, because the tone is a function of
    // the card's frame and not of when recording began.
    const uint64_t start = plat::CardFrameAt(plat::Clock::PeekMs());
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    plat::Clock::Advance(100);
    ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR);
    ASSERT_EQ(h.dwBytesRecorded, h.dwBufferLength);
    for (size_t i = 0; i < 4410; ++i)
        ASSERT_EQ(buffer[i * 2], tone->At(start + i)) << i;
    EXPECT_EQ(Get("Volume Control", "Line In", MIXERCONTROL_CONTROLTYPE_PEAKMETER), 5000);
    EXPECT_EQ(Get("Recording", "", MIXERCONTROL_CONTROLTYPE_PEAKMETER), 5000);
    EXPECT_EQ(CardHeard().size(), size_t(4410 * 2));
    ASSERT_EQ(waveInUnprepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    // The card is not this test's own, so the tone is taken off the line before the test ends.
    card->Disconnect(plat::LineKind::LineIn, tone.get());
}

// Collects the buffers that wave in hands back. The callback may run on another thread, hence the
// lock around the list.
struct Returned {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<WAVEHDR*> buffers;
    // A static function has no object, so its address travels as the instance value given to
    // waveInOpen. Opening and closing send messages too, and only WIM_DATA carries a header.
    static void CALLBACK Callback(HWAVEIN, UINT msg, DWORD_PTR self, DWORD_PTR header, DWORD_PTR) {
        auto* r = reinterpret_cast<Returned*>(self);
        if (msg != WIM_DATA)
            return;
        std::lock_guard guard(r->lock);
        r->buffers.push_back(reinterpret_cast<WAVEHDR*>(header));
        r->changed.notify_all();
    }
    // Waits in real time, up to 20 s, even though the test's clock is held. The condition is
    // checked first, so buffers returned before the call count.
    bool WaitFor(size_t n) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return buffers.size() >= n; });
    }
};

TEST_F(SoundLines, TwoSecondsOfTheMicrophoneAreExactlyThatManySamples) {
    Record(2);
    Set("Recording", "Microphone", MIXERCONTROL_CONTROLTYPE_VOLUME, kFull);
    const WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    // Must outlive the open device, since the callback writes into it.
    Returned returned;
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, 0, &f, DWORD_PTR(&Returned::Callback), DWORD_PTR(&returned), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    // Three buffers of 0.7 s: two fill, the third holds what is left when recording stops.
    std::vector<std::vector<int16_t>> data(3, std::vector<int16_t>(15435));
    WAVEHDR headers[3]{};
    for (int i = 0; i < 3; ++i) {
        headers[i].lpData = reinterpret_cast<LPSTR>(data[size_t(i)].data());
        headers[i].dwBufferLength = DWORD(data[size_t(i)].size() * 2);
        ASSERT_EQ(waveInPrepareHeader(in, &headers[i], sizeof headers[i]), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &headers[i], sizeof headers[i]), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    plat::Clock::Advance(2000);
    // Two full buffers hold 30870 samples; the remaining 13230 of the 44100 stay in the third
    // until waveInStop returns it.
    ASSERT_TRUE(returned.WaitFor(2));
    MMTIME position{TIME_SAMPLES, {}};
    ASSERT_EQ(waveInGetPosition(in, &position, sizeof position), MMSYSERR_NOERROR);
    EXPECT_EQ(position.u.sample, 44100u);
    ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR);
    ASSERT_TRUE(returned.WaitFor(3));
    size_t bytes = 0;
    int16_t loudest = 0;
    // No lock is needed: all three buffers are back and none is queued that could add another.
    for (WAVEHDR* h : returned.buffers) {
        bytes += h->dwBytesRecorded;
        for (size_t i = 0; i < h->dwBytesRecorded / 2; ++i)
            loudest = std::max<int16_t>(loudest, reinterpret_cast<int16_t*>(h->lpData)[i]);
    }
    EXPECT_EQ(bytes, 44100u * 2);
    EXPECT_GT(loudest, 5000);  // the simulated microphone's tone
    for (WAVEHDR& h : headers)
        EXPECT_EQ(waveInUnprepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    // A format the card does not give is refused.
    const WAVEFORMATEX odd{WAVE_FORMAT_PCM, 2, 96000, 384000, 4, 16, 0};
    EXPECT_EQ(waveInOpen(&in, 0, &odd, 0, 0, CALLBACK_NULL), MMRESULT(WAVERR_BADFORMAT));
}

TEST_F(SoundLines, WithTheCdLineSelectedWaveInRecordsTheTracksOwnSamples) {
    Record(0);
    Set("Recording", "CD Audio", MIXERCONTROL_CONTROLTYPE_VOLUME, kFull);
    const WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<int16_t> buffer(22050 * 2);
    WAVEHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(buffer.data());
    h.dwBufferLength = DWORD(buffer.size() * 2);
    ASSERT_EQ(waveInPrepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
    // The clock does not move between Play and waveInStart, so the first recorded frame is the
    // track's first.
    ASSERT_TRUE(drive->Play(32000, 52000));  // track 2
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    plat::Clock::Advance(500);
    ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR);
    ASSERT_EQ(h.dwBytesRecorded, h.dwBufferLength);
    std::vector<int16_t> track(buffer.size());
    drive->DiscAudio(plat::CardFrameAt(32000), track.size() / 2, track.data());
    EXPECT_EQ(buffer, track);
    EXPECT_EQ(Get("Recording", "CD Audio", MIXERCONTROL_CONTROLTYPE_PEAKMETER), 8000);
    ASSERT_EQ(waveInUnprepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(SoundLines, TheMachinesOwnMicrophoneWhereOneExists) {
    // SDL gives a negative count when it cannot list the devices, which skips the test as zero
    // does.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || SDL_GetNumAudioDevices(1) <= 0)
        GTEST_SKIP() << "no capture device on this machine";
    // Appended, so the bench's other settings stay. The temporary stream closes at the end of the
    // statement, and the setting is on disk before wave in opens.
    std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nMicrophone=device\n";
    Record(2);
    const WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    HWAVEIN in = nullptr;
    // Only opening and closing are checked, as what a real microphone hears cannot be foretold.
    ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

}  // namespace
