// Wave out into the clock-paced sink on the held clock: buffers are heard in the time the clock
// gives them, come back in order, and pause, restart, reset and the position follow the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <mutex>
#include <thread>
#include <vector>

#include "devices/SoundCard.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "kavlo/WaveFixture.h"
#include "mmsystem.h"
#include "plat/Clock.h"
#include "plat/SoundOut.h"
#include "plat/Trace.h"
#include "winuser.h"

namespace {

// 8 kHz, 16-bit mono: 16 bytes a millisecond.
constexpr WAVEFORMATEX kFormat{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};

// One notification as Proc received it. For WOM_DONE the first parameter is the header of the
// finished buffer; for the WOM_OPEN entry header is just whatever came in that parameter and is
// not looked at.
struct Callback {
    UINT msg;
    WAVEHDR* header;
};

// Collects the callbacks of one open device, in order of arrival. The lock guards calls, since
// Proc may run on a thread of the device. The tests index calls directly, which is sound only once
// WaitFor has counted the callbacks due so far and the clock is not about to release another: a
// later push_back may move the storage.
struct Recorder {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Callback> calls;
    // Waits (in real time, without touching the platform clock) for n callbacks.
    bool WaitFor(size_t n) {
        // n counts from the opening of the device, so WOM_OPEN is the first and the first finished
        // buffer makes it 2. The predicate is tested before sleeping, so callbacks that came
        // earlier count too, and a callback that fails to come gives false after 20 seconds
        // instead of a hang.
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return calls.size() >= n; });
    }
    std::vector<UINT> Messages() {
        // The messages are copied out under the lock, so the caller compares a list that a late
        // callback cannot change.
        std::lock_guard guard(lock);
        std::vector<UINT> out;
        for (const Callback& c : calls)
            out.push_back(c.msg);
        return out;
    }
};

// The instance value is the address of the Recorder given to waveOutOpen, so the Recorder has to
// outlive the open device.
void CALLBACK Proc(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
    auto* r = reinterpret_cast<Recorder*>(instance);
    std::lock_guard guard(r->lock);
    r->calls.push_back({msg, reinterpret_cast<WAVEHDR*>(p1)});
    r->changed.notify_all();
}

// Opens one device on the sink before each test and empties and closes it afterwards. As the open
// is reported to rec_ too, calls[0] is WOM_OPEN and finished buffers start at calls[1].
class WaveOut : public kavlo::test::HeldClockTest {
protected:
    void SetUp() override {
        // Appending keeps what bench.ini already holds, and the leading newline keeps the section
        // header off an unfinished last line. It has to be written before waveOutOpen for this
        // device to be opened on the sink.
        std::ofstream(root_.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
        plat::ClearPlayedSounds();
        ASSERT_EQ(waveOutOpen(&hwo_, WAVE_MAPPER, &kFormat, DWORD_PTR(&Proc), DWORD_PTR(&rec_), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        // The expected start times count from here. That works because the clock is held: no
        // platform time passes between this line and the first Write.
        t0_ = plat::Clock::PeekMs();
    }
    void TearDown() override {
        // TearDown also runs when the open in SetUp failed, and then there is no handle to close.
        if (hwo_) {
            // The reset has to come first: a test may leave buffers queued, and both unpreparing a
            // queued header and closing the device are refused with WAVERR_STILLPLAYING.
            waveOutReset(hwo_);
            for (auto& h : headers_)
                waveOutUnprepareHeader(hwo_, &h, sizeof h);
            EXPECT_EQ(waveOutClose(hwo_), MMSYSERR_NOERROR);
        }
    }
    // A buffer of ms milliseconds; each buffer has its own tone.
    WAVEHDR* Write(uint32_t ms) {
        // At 8 kHz a millisecond is 8 samples of 2 bytes, so Write(100) makes 800 samples or 1600
        // bytes. The last argument is taken before the push, giving 10 for the first buffer and 11
        // for the second, which lets the tests tell from the played data which buffer was heard.
        data_.push_back(kavlo::test::TonePcm(1, 16, ms * 8, 10 + uint32_t(data_.size())));
        headers_.emplace_back();
        WAVEHDR& h = headers_.back();
        h.lpData = reinterpret_cast<LPSTR>(data_.back().data());
        h.dwBufferLength = DWORD(data_.back().size());
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // has to return the header.
        EXPECT_EQ(waveOutPrepareHeader(hwo_, &h, sizeof h), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutWrite(hwo_, &h, sizeof h), MMSYSERR_NOERROR);
        return &h;
    }
    DWORD Position(UINT type) {
        MMTIME t{};
        t.wType = type;
        EXPECT_EQ(waveOutGetPosition(hwo_, &t, sizeof t), MMSYSERR_NOERROR);
        // The byte, sample and millisecond counts are DWORDs sharing one union, so reading cb
        // gives the answer for each of the types the tests ask for.
        return t.u.cb;
    }

    kavlo::test::TempRoot root_;
    Recorder rec_;
    HWAVEOUT hwo_ = nullptr;
    uint64_t t0_ = 0;
    // Deques, because the device keeps pointers to the headers and their data while buffers are
    // queued: adding at the end of a deque leaves the existing elements where they are, while a
    // growing vector would move them.
    std::deque<std::vector<uint8_t>> data_;
    std::deque<WAVEHDR> headers_;
};

TEST_F(WaveOut, BuffersPlayInTheClocksTimeAndComeBackInOrder) {
    WAVEHDR* a = Write(100);
    WAVEHDR* b = Write(100);
    EXPECT_TRUE(a->dwFlags & WHDR_INQUEUE);
    // Writing alone moves nothing: the position follows the held clock, which still stands at the
    // start.
    EXPECT_EQ(Position(TIME_BYTES), 0u);

    plat::Clock::Advance(50);
    // 50 ms at 16 bytes each are 800 bytes, which is 400 samples of 2 bytes.
    EXPECT_EQ(Position(TIME_BYTES), 800u);
    EXPECT_EQ(Position(TIME_SAMPLES), 400u);
    EXPECT_EQ(Position(TIME_MS), 50u);
    EXPECT_EQ(rec_.Messages(), (std::vector<UINT>{WOM_OPEN}));

    // Now at 110 ms: the first buffer ended at 100 and the second is 10 ms in, so exactly one
    // WOM_DONE is due besides WOM_OPEN.
    plat::Clock::Advance(60);
    ASSERT_TRUE(rec_.WaitFor(2));
    EXPECT_EQ(rec_.calls[1].header, a);
    EXPECT_TRUE(a->dwFlags & WHDR_DONE);
    EXPECT_FALSE(a->dwFlags & WHDR_INQUEUE);
    EXPECT_FALSE(b->dwFlags & WHDR_DONE);

    // At 210 ms both buffers are over, 2 times 1600 bytes, and the last 10 ms had nothing to play.
    plat::Clock::Advance(100);
    ASSERT_TRUE(rec_.WaitFor(3));
    EXPECT_EQ(rec_.calls[2].header, b);
    // Ran dry: the position stays at the end of what was written.
    EXPECT_EQ(Position(TIME_BYTES), 3200u);
    plat::Clock::Advance(500);
    EXPECT_EQ(Position(TIME_BYTES), 3200u);

    auto played = plat::PlayedSounds();
    ASSERT_EQ(played.size(), 2u);
    // The second buffer starts exactly where the first one ends, whatever the size of the steps in
    // which the test moved the clock.
    EXPECT_EQ(played[0].startMs, t0_);
    EXPECT_EQ(played[1].startMs, t0_ + 100);
    EXPECT_EQ(played[0].data, data_[0]);
    EXPECT_EQ(played[1].data, data_[1]);
    EXPECT_EQ(played[0].samplesPerSec, 8000u);

    // The card's wave line meter shows the loudest sample just played.
    auto card = std::dynamic_pointer_cast<devices::SoundCard>(plat::CurrentSoundCard());
    ASSERT_NE(card, nullptr);
    const uint32_t meter = card->ControlId("Vol", "Wave", MIXERCONTROL_CONTROLTYPE_PEAKMETER);
    int loudest = 0;
    // Samples are stored low byte first. The shift binds before the or, and the cast to int16_t
    // brings back the sign before the absolute value is taken. The second buffer is measured
    // because it is the last one played.
    for (size_t i = 0; i + 1 < data_[1].size(); i += 2)
        loudest = std::max(loudest, std::abs(int(int16_t(data_[1][i] | data_[1][i + 1] << 8))));
    EXPECT_EQ(card->Snapshot()[meter][0], loudest);

    // A buffer written after the device ran dry starts when it is written.
    const uint64_t later = plat::Clock::PeekMs();
    // 10 ms add 160 bytes to the 3200 already played. The idle time in between shows in the start
    // time but not in the position.
    Write(10);
    plat::Clock::Advance(10);
    ASSERT_TRUE(rec_.WaitFor(4));
    EXPECT_EQ(plat::PlayedSounds().back().startMs, later);
    EXPECT_EQ(Position(TIME_BYTES), 3360u);
}

TEST_F(WaveOut, PauseHoldsThePositionAndRestartGoesOn) {
    WAVEHDR* a = Write(100);
    plat::Clock::Advance(30);
    ASSERT_EQ(waveOutPause(hwo_), MMSYSERR_NOERROR);
    // A second passes while paused. It must neither move the position from 30 ms nor finish the
    // buffer, which would have ended at 100.
    plat::Clock::Advance(1000);
    EXPECT_EQ(Position(TIME_MS), 30u);
    EXPECT_FALSE(a->dwFlags & WHDR_DONE);

    ASSERT_EQ(waveOutRestart(hwo_), MMSYSERR_NOERROR);
    // 30 ms before the pause and 69 after it make 99, one short of the end, so the single
    // millisecond that follows is the one that finishes the buffer.
    plat::Clock::Advance(69);
    EXPECT_EQ(Position(TIME_MS), 99u);
    plat::Clock::Advance(1);
    ASSERT_TRUE(rec_.WaitFor(2));
    EXPECT_EQ(rec_.calls[1].header, a);
    auto played = plat::PlayedSounds();
    // The pause does not split the record: one sound, with its first start time and its whole
    // data.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].startMs, t0_);
    EXPECT_EQ(played[0].data, data_[0]);

    // Paused before anything is written: nothing plays until restarted.
    ASSERT_EQ(waveOutPause(hwo_), MMSYSERR_NOERROR);
    Write(10);
    plat::Clock::Advance(100);
    // Still the 100 ms of the first buffer, as the new one has not begun.
    EXPECT_EQ(Position(TIME_MS), 100u);
    ASSERT_EQ(waveOutRestart(hwo_), MMSYSERR_NOERROR);
    plat::Clock::Advance(10);
    ASSERT_TRUE(rec_.WaitFor(3));
}

// A buffer with nothing to hear comes back as every other does: at once on a device that has run
// dry or never started, in its turn behind a playing one, on restart when written while paused.
TEST_F(WaveOut, AnEmptyBufferComesBackToo) {
    // Zero milliseconds give a header of length 0. The clock is not moved before the wait, so the
    // callback must come without any platform time passing.
    WAVEHDR* empty = Write(0);
    ASSERT_TRUE(rec_.WaitFor(2));
    EXPECT_EQ(rec_.calls[1].header, empty);
    EXPECT_TRUE(empty->dwFlags & WHDR_DONE);

    WAVEHDR* a = Write(20);
    WAVEHDR* behind = Write(0);
    // The 20 ms buffer in front is still playing, so the empty one has to wait for it, or the
    // order of return would break.
    EXPECT_FALSE(behind->dwFlags & WHDR_DONE);
    plat::Clock::Advance(20);
    ASSERT_TRUE(rec_.WaitFor(4));
    EXPECT_EQ(rec_.calls[2].header, a);
    EXPECT_EQ(rec_.calls[3].header, behind);

    ASSERT_EQ(waveOutPause(hwo_), MMSYSERR_NOERROR);
    WAVEHDR* paused = Write(0);
    EXPECT_FALSE(paused->dwFlags & WHDR_DONE);
    // Restart alone must release the empty buffer, again without moving the clock.
    ASSERT_EQ(waveOutRestart(hwo_), MMSYSERR_NOERROR);
    ASSERT_TRUE(rec_.WaitFor(5));
    EXPECT_EQ(rec_.calls[4].header, paused);
}

TEST_F(WaveOut, ResetReturnsEveryBufferAndStartsThePositionAgain) {
    WAVEHDR* a = Write(100);
    WAVEHDR* b = Write(100);
    plat::Clock::Advance(30);
    ASSERT_EQ(waveOutReset(hwo_), MMSYSERR_NOERROR);
    // Back before the call returned, in order, without the clock moving.
    EXPECT_EQ(rec_.Messages(), (std::vector<UINT>{WOM_OPEN, WOM_DONE, WOM_DONE}));
    EXPECT_EQ(rec_.calls[1].header, a);
    EXPECT_EQ(rec_.calls[2].header, b);
    EXPECT_TRUE(b->dwFlags & WHDR_DONE);
    EXPECT_EQ(Position(TIME_BYTES), 0u);
    // What was heard is the first 30 ms of the first buffer.
    auto played = plat::PlayedSounds();
    ASSERT_EQ(played.size(), 1u);
    // 30 ms times 16 bytes are 480. The second buffer was returned without having started, so it
    // leaves no entry.
    EXPECT_EQ(played[0].data, std::vector<uint8_t>(data_[0].begin(), data_[0].begin() + 480));
}

TEST_F(WaveOut, RefusesWhatItCannotPlay) {
    // This one header goes through the states in turn: unprepared, prepared, queued and, after the
    // reset, free again.
    WAVEHDR h{};
    std::vector<char> buffer(64);
    h.lpData = buffer.data();
    h.dwBufferLength = 64;
    EXPECT_EQ(waveOutWrite(hwo_, &h, sizeof h), MMRESULT(WAVERR_UNPREPARED));
    ASSERT_EQ(waveOutPrepareHeader(hwo_, &h, sizeof h), MMSYSERR_NOERROR);
    // 64 bytes last 4 ms, and since the clock stands still the header stays queued for the three
    // refusals that follow.
    ASSERT_EQ(waveOutWrite(hwo_, &h, sizeof h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(hwo_, &h, sizeof h), MMRESULT(WAVERR_STILLPLAYING));
    EXPECT_EQ(waveOutUnprepareHeader(hwo_, &h, sizeof h), MMRESULT(WAVERR_STILLPLAYING));
    EXPECT_EQ(waveOutClose(hwo_), MMRESULT(WAVERR_STILLPLAYING));
    ASSERT_EQ(waveOutReset(hwo_), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutUnprepareHeader(hwo_, &h, sizeof h), MMSYSERR_NOERROR);
    // The address of a header stands in for a handle that waveOutOpen did not give out.
    EXPECT_EQ(waveOutPause(reinterpret_cast<HWAVEOUT>(&h)), MMRESULT(MMSYSERR_INVALHANDLE));

    struct Case {
        WAVEFORMATEX format;
    };
    // Each row is format tag, channels, samples a second, bytes a second, block size, bits and
    // extra size. PCM needs a block size of channels times bits / 8 and a byte rate of samples
    // times block size: for kFormat 1 * 16 / 8 = 2 and 8000 * 2 = 16000. The last row keeps to
    // that rule with zeros, so its sample rate itself has to be refused.
    const Case bad[] = {
        {{3, 1, 8000, 32000, 4, 32, 0}},          // floating point
        {{WAVE_FORMAT_PCM, 3, 8000, 48000, 6, 16, 0}},  // three channels
        {{WAVE_FORMAT_PCM, 1, 8000, 16000, 4, 16, 0}},  // block size does not fit
        {{WAVE_FORMAT_PCM, 1, 8000, 1, 2, 16, 0}},      // wrong byte rate
        {{WAVE_FORMAT_PCM, 1, 0, 0, 2, 16, 0}},
    };
    for (const Case& c : bad) {
        HWAVEOUT other = nullptr;
        EXPECT_EQ(waveOutOpen(&other, 0, &c.format, 0, 0, CALLBACK_NULL), MMRESULT(WAVERR_BADFORMAT));
        // A refused open leaves the caller's handle as it was.
        EXPECT_EQ(other, nullptr);
    }
    // A query opens nothing.
    EXPECT_EQ(waveOutOpen(nullptr, 0, &kFormat, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutOpen(nullptr, 5, &kFormat, 0, 0, CALLBACK_NULL), MMRESULT(MMSYSERR_BADDEVICEID));
}

TEST_F(WaveOut, AnEventCallbackIsSetWhenABufferIsDone) {
    // An auto-reset event, so the wait after opening uses up that signal and the later wait can be
    // met only by a new one. The fixture's own device stays open meanwhile, so two are open at
    // once.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HWAVEOUT other = nullptr;
    ASSERT_EQ(waveOutOpen(&other, 0, &kFormat, DWORD_PTR(event), 0, CALLBACK_EVENT), MMSYSERR_NOERROR);
    // Opening signals once.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // 160 bytes are 10 ms, exactly the step the clock takes below.
    std::vector<char> pcm(160);
    WAVEHDR h{};
    h.lpData = pcm.data();
    h.dwBufferLength = DWORD(pcm.size());
    ASSERT_EQ(waveOutPrepareHeader(other, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(other, &h, sizeof h), MMSYSERR_NOERROR);
    plat::Clock::Advance(10);
    EXPECT_EQ(WaitForSingleObject(event, 20000), WAIT_OBJECT_0);
    EXPECT_TRUE(h.dwFlags & WHDR_DONE);
    DWORD volume = 0;
    // The low word is the left channel and the high word the right, so two different halves show
    // that neither is lost or swapped.
    ASSERT_EQ(waveOutSetVolume(other, 0x8000FFFF), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutGetVolume(other, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x8000FFFFu);
    EXPECT_EQ(waveOutClose(other), MMSYSERR_NOERROR);
    CloseHandle(event);
}

TEST_F(WaveOut, AThreadCallbackPostsTheMessages) {
    MSG msg{};
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread gets its queue
    HWAVEOUT other = nullptr;
    ASSERT_EQ(waveOutOpen(&other, 0, &kFormat, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    std::vector<char> pcm(160);
    WAVEHDR h{};
    h.lpData = pcm.data();
    h.dwBufferLength = DWORD(pcm.size());
    ASSERT_EQ(waveOutPrepareHeader(other, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(other, &h, sizeof h), MMSYSERR_NOERROR);
    plat::Clock::Advance(10);
    std::vector<UINT> seen;
    // The messages are posted from elsewhere, so the queue is polled in real time until both have
    // come, for at most 20000 passes of about a millisecond.
    for (int i = 0; i < 20000 && seen.size() < 2; ++i) {
        // The filter takes in just the wave out messages, and removing them keeps one from being
        // counted twice.
        while (PeekMessageA(&msg, nullptr, MM_WOM_OPEN, MM_WOM_DONE, PM_REMOVE)) {
            seen.push_back(msg.message);
            if (msg.message == MM_WOM_DONE) {
                EXPECT_EQ(msg.wParam, WPARAM(other));
                EXPECT_EQ(msg.lParam, LPARAM(&h));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(seen, (std::vector<UINT>{MM_WOM_OPEN, MM_WOM_DONE}));
    EXPECT_EQ(waveOutClose(other), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, TheDeviceListsItsCapabilities) {
    ASSERT_EQ(waveOutGetNumDevs(), 1u);
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wChannels, 2);
    EXPECT_TRUE(caps.dwFormats & WAVE_FORMAT_4S16);
    EXPECT_TRUE(caps.dwSupport & WAVECAPS_VOLUME);
    // With one device, 0 is the only number, and 1 is already past the end.
    EXPECT_EQ(waveOutGetDevCapsA(1, &caps, sizeof caps), MMRESULT(MMSYSERR_BADDEVICEID));
}

// With a sound device (SDL's silent one here) buffers play through it and still come back in
// order; nothing goes to the sink.
TEST(WaveOutDevice, BuffersPlayThroughTheSoundDevice) {
    // Set before the open, so that SDL finds its dummy driver when it looks for a device. Unlike
    // the fixture, this test does not name the sink in bench.ini.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    kavlo::test::TempRoot root;
    plat::ClearPlayedSounds();
    Recorder rec;
    HWAVEOUT hwo = nullptr;
    ASSERT_EQ(waveOutOpen(&hwo, 0, &kFormat, DWORD_PTR(&Proc), DWORD_PTR(&rec), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    // 400 samples are 50 ms, or 800 bytes, for each buffer.
    std::vector<uint8_t> a = kavlo::test::TonePcm(1, 16, 400), b = kavlo::test::TonePcm(1, 16, 400, 17);
    WAVEHDR ha{}, hb{};
    ha.lpData = reinterpret_cast<LPSTR>(a.data());
    ha.dwBufferLength = DWORD(a.size());
    hb.lpData = reinterpret_cast<LPSTR>(b.data());
    hb.dwBufferLength = DWORD(b.size());
    ASSERT_EQ(waveOutPrepareHeader(hwo, &ha, sizeof ha), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutPrepareHeader(hwo, &hb, sizeof hb), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(hwo, &ha, sizeof ha), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(hwo, &hb, sizeof hb), MMSYSERR_NOERROR);
    // The platform clock is not advanced here: the device itself has to use up the buffers and
    // report them.
    ASSERT_TRUE(rec.WaitFor(3));
    EXPECT_EQ(rec.calls[1].header, &ha);
    EXPECT_EQ(rec.calls[2].header, &hb);
    MMTIME t{};
    t.wType = TIME_BYTES;
    ASSERT_EQ(waveOutGetPosition(hwo, &t, sizeof t), MMSYSERR_NOERROR);
    EXPECT_EQ(t.u.cb, DWORD(a.size() + b.size()));
    EXPECT_TRUE(plat::PlayedSounds().empty());
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

// Without a sound device the devices play into the sink: the platform says so once, and nothing
// reaches the terminal, however often a device opens.
TEST(WaveOutDevice, WithoutASoundDeviceItSaysSoOnceAndPrintsNothing) {
    // With an error code, a missing /dev/snd gives an empty loop instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec))
        if (entry.path().filename().string().rfind("pcmC", 0) == 0)
            GTEST_SKIP() << "this machine has a sound card";
    kavlo::test::TempRoot root;
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("PULSE_SERVER");
    // With the runtime directory pointing into the temporary root, no sound server of the user's
    // session is found through it.
    setenv("XDG_RUNTIME_DIR", root.Linux("").c_str(), 1);
    std::vector<std::string> traces;
    plat::SetTraceSink([&](std::string_view line) { traces.emplace_back(line); });
    plat::LookForSoundDeviceAgain();  // an earlier test of this process may have told it already
    const std::string errors = root.Linux("stderr.txt");
    // Text still buffered from before must go to the real stderr, not into the file that is
    // expected to stay empty.
    std::fflush(stderr);
    // The descriptor itself is redirected, not just the C stream, so that messages which libraries
    // write straight to descriptor 2 are caught as well. The copy is what puts the terminal back
    // later.
    const int saved = dup(2);
    const int file = open(errors.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    for (int i = 0; i < 3; ++i) {
        Recorder rec;
        HWAVEOUT hwo = nullptr;
        ASSERT_EQ(waveOutOpen(&hwo, 0, &kFormat, DWORD_PTR(&Proc), DWORD_PTR(&rec), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    }
    // Flushed while descriptor 2 still points at the file; after the restore, buffered text would
    // reach the terminal and escape the check.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    // The sink refers to the local traces, so it has to be removed before that vector goes.
    plat::SetTraceSink(nullptr);
    // Three opens, one line: the notice belongs to the process and not to the single device.
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "Wave out: no sound device; sound plays silently\n");
    std::ifstream printed(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), {}), "");
}

}  // namespace
