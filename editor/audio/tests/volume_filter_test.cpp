// The volume filter in a graph on the held clock: the level at the play position goes to the
// audio control at each alarm, alarms come only where the level changes, the envelope's end is
// reported as the end of a renderer's stream, a paused filter keeps its level, a stopped one sets
// the default level, and neither hears an alarm any more.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "GraphFixture.h"
#include "audio/AudioMixer.h"
#include "audio/VolumeFilter.h"
#include "audio/VolumeList.h"
#include "dshow/CBasicAudio.h"
#include "media/MciBasicAudio.h"
#include "plat/Clock.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// The audio control of the graph's output: records every volume it is given.
class RecordingAudio : public CBasicAudio {
public:
    RecordingAudio() : CBasicAudio("recording audio", nullptr) {}
    STDMETHODIMP put_Volume(long volume) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_volumes.push_back(volume);
        m_changed.notify_all();
        return S_OK;
    }
    STDMETHODIMP get_Volume(long* volume) override {
        std::lock_guard<std::mutex> g(m_lock);
        *volume = m_volumes.empty() ? 0 : m_volumes.back();
        return S_OK;
    }
    STDMETHODIMP put_Balance(long) override { return S_OK; }
    STDMETHODIMP get_Balance(long* balance) override {
        *balance = 0;
        return S_OK;
    }
    std::vector<long> Volumes() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_volumes;
    }
    // Waits until the control was given count volumes in all; the bound only guards a hang.
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> g(m_lock);
        return m_changed.wait_for(g, std::chrono::seconds(20), [&] { return m_volumes.size() >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<long> m_volumes;
};

// The graph's clock with the alarms it holds counted: every advise asked for and not yet let go of
// (a filter lets go of an alarm that came when it asks for its next one or cancels it). A filter
// that still holds one hears it when the clock gets there, on its own thread at any moment after.
class WatchedClock : public CUnknown, public IReferenceClock {
public:
    explicit WatchedClock(IReferenceClock* real) : CUnknown("watched clock", nullptr), m_real(real) {}
    ~WatchedClock() override { m_real->Release(); }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualGUID(riid, IID_IReferenceClock))
            return GetInterface(static_cast<IReferenceClock*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetTime(REFERENCE_TIME* time) override { return m_real->GetTime(time); }
    STDMETHODIMP AdviseTime(REFERENCE_TIME base, REFERENCE_TIME stream, HEVENT event, DWORD_PTR* cookie) override {
        const HRESULT hr = m_real->AdviseTime(base, stream, event, cookie);
        if (SUCCEEDED(hr)) {
            std::lock_guard<std::mutex> g(m_lock);
            m_held.insert(*cookie);
        }
        return hr;
    }
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period, HSEMAPHORE semaphore,
                                DWORD_PTR* cookie) override {
        const HRESULT hr = m_real->AdvisePeriodic(start, period, semaphore, cookie);
        if (SUCCEEDED(hr)) {
            std::lock_guard<std::mutex> g(m_lock);
            m_held.insert(*cookie);
        }
        return hr;
    }
    STDMETHODIMP Unadvise(DWORD_PTR cookie) override {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_held.erase(cookie);
        }
        return m_real->Unadvise(cookie);
    }
    size_t Held() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_held.size();
    }

private:
    IReferenceClock* m_real;
    std::mutex m_lock;
    std::set<DWORD_PTR> m_held;
};

class VolumeFilterTest : public graphtest::GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        fps = Timecode::GetFramesPerSecond();
        Timecode::SetFramesPerSecond(30);
        audio = new RecordingAudio;
        audio->AddRef();
        HRESULT hr = S_OK;
        filter = Add(new VolumeFilter(nullptr, &hr), u"Vol");
        filter->SetBasicAudio(audio);
    }
    void TearDown() override {
        GraphTest::TearDown();
        audio->Release();
        Timecode::SetFramesPerSecond(fps);
    }
    void Give(int duration, const Points& points) {
        RefPtr<VolumeList> list(new VolumeList(duration));
        for (auto [t, level] : points)
            list->AddVolumeSetting(VolumeSetting(level, t));
        filter->SetVolumeList(list);
    }
    // Moves the clock to the pending alarm and waits until it has set the volume.
    void FireAlarm() {
        ASSERT_TRUE(filter->HasPendingAlarm());
        const REFERENCE_TIME due =
            filter->GetRunStart() + filter->GetAlarmTime().ToReferenceTime(0) - filter->GetStartPosition();
        const uint64_t ms = uint64_t((due + 9999) / 10000);
        const size_t before = audio->Volumes().size();
        if (ms > plat::Clock::PeekMs())
            plat::Clock::Advance(ms - plat::Clock::PeekMs());
        ASSERT_TRUE(audio->WaitFor(before + 1));
    }
    static LONGLONG Frames(int n) { return Timecode(n).ToReferenceTime(0); }
    // Moves the held clock past the reference time and waits until the graph's clock has signalled
    // every alarm due by then: an alarm of its own, asked for after the others and due at that time,
    // has come.
    void PassTimeBeyond(REFERENCE_TIME when) {
        IReferenceClock* clock = nullptr;
        ASSERT_EQ(filter->GetSyncSource(&clock), S_OK);
        ASSERT_NE(clock, nullptr);
        REFERENCE_TIME now = 0;
        clock->GetTime(&now);
        if (when > now)
            plat::Clock::Advance(uint64_t((when - now + 9999) / 10000));
        HANDLE passed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD_PTR token = 0;
        EXPECT_EQ(clock->AdviseTime(when, 0, reinterpret_cast<HEVENT>(passed), &token), S_OK);
        EXPECT_EQ(WaitForSingleObject(passed, INFINITE), WAIT_OBJECT_0);
        clock->Unadvise(token);  // came and gone: let go of like a filter's
        CloseHandle(passed);
        clock->Release();
    }

    int fps = 25;
    RecordingAudio* audio = nullptr;
    VolumeFilter* filter = nullptr;
};

TEST_F(VolumeFilterTest, AlarmsComeAlongRampsOnlyAndTheEndIsReportedLikeARenderers) {
    // Flat to 30, a ramp to 44, then flat to the end at 60.
    Give(60, {{0, 500}, {30, 500}, {44, 1000}});
    EXPECT_EQ(filter->GetStep(), 7);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(audio->WaitFor(1));
    EXPECT_EQ(filter->GetLevel(), 500);
    // Across the flat stretch the next alarm is where the level first differs.
    EXPECT_EQ(filter->GetAlarmTime(), 35);
    const int expected[][2] = {{35, 42}, {42, 60}, {60, 0}};
    const int levels[] = {678, 928, 1000};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        FireAlarm();
        EXPECT_EQ(filter->GetLevel(), levels[i]);
        EXPECT_EQ(filter->GetAlarmTime(), expected[i][1]);
    }
    EXPECT_EQ(audio->Volumes(), (std::vector<long>{-600, AttenuationFromLevel(678), AttenuationFromLevel(928), 0}));
    EXPECT_FALSE(filter->HasPendingAlarm());
    long code = 0;
    ASSERT_EQ(graphtest::NextEvent(events, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
}

TEST_F(VolumeFilterTest, RunningFromASeekInARampAppliesTheLevelThereAtOnce) {
    Give(100, {{0, 0}, {100, 1000}});
    LONGLONG at = Frames(30);
    ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    EXPECT_EQ(filter->GetStartPosition(), at);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(audio->WaitFor(1));
    EXPECT_EQ(filter->GetLevel(), 300);
    EXPECT_EQ(audio->Volumes().back(), -1080);
    EXPECT_EQ(filter->GetAlarmTime(), 37);
    // A new envelope while running is heard at once, without an alarm.
    Give(100, {{0, 1000}});
    EXPECT_EQ(audio->Volumes().back(), 0);
    EXPECT_EQ(filter->GetAlarmTime(), 100);
}

TEST_F(VolumeFilterTest, ADefaultEnvelopeAlarmsOnlyAtItsEndAndAnEmptyOneCompletesAtOnce) {
    Give(90, {{0, 500}});
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(audio->WaitFor(1));
    EXPECT_EQ(filter->GetAlarmTime(), 90);
    FireAlarm();
    EXPECT_EQ(audio->Volumes(), (std::vector<long>{-600, -600}));
    long code = 0;
    ASSERT_EQ(graphtest::NextEvent(events, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();
    DrainEvents();

    Give(0, {});
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(graphtest::NextEvent(events, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_FALSE(filter->HasPendingAlarm());
}

TEST_F(VolumeFilterTest, APausedFilterKeepsItsLevelAStoppedOneSetsTheDefaultAndNeitherHearsAnAlarm) {
    // Whether the filter still holds an alarm is read at the clock: the alarm itself would come on
    // the filter's own thread, whenever that runs, after the time has passed.
    IReferenceClock* system = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                               reinterpret_cast<void**>(&system)),
              S_OK);
    auto* clock = new WatchedClock(system);
    clock->AddRef();
    IMediaFilter* whole = graphtest::Query<IMediaFilter>(graph, IID_IMediaFilter);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->SetSyncSource(clock), S_OK);
    whole->Release();

    Give(100, {{0, 1000}, {50, 0}});
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(audio->WaitFor(1));
    EXPECT_EQ(audio->Volumes().back(), 0);
    ASSERT_TRUE(filter->HasPendingAlarm());
    EXPECT_EQ(clock->Held(), 1u) << "the ramp's alarm";
    const REFERENCE_TIME due =
        filter->GetRunStart() + filter->GetAlarmTime().ToReferenceTime(0) - filter->GetStartPosition();
    ASSERT_EQ(control->Pause(), S_OK);
    EXPECT_FALSE(filter->HasPendingAlarm());
    EXPECT_EQ(clock->Held(), 0u) << "a paused filter still holds an alarm at the clock";
    // Paused past where the alarm was due: the level stays, nothing is set.
    const std::vector<long> paused = audio->Volumes();
    PassTimeBeyond(due);
    EXPECT_EQ(filter->GetLevel(), 1000);
    EXPECT_EQ(audio->Volumes(), paused);
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(clock->Held(), 0u) << "a stopped filter holds an alarm at the clock";
    EXPECT_EQ(audio->Volumes().size(), paused.size() + 1);
    EXPECT_EQ(audio->Volumes().back(), -600);
    EXPECT_EQ(filter->GetLevel(), 500);
    // Long past where the alarm was due, nothing more is set.
    const std::vector<long> stopped = audio->Volumes();
    PassTimeBeyond(due + 50000000);
    EXPECT_EQ(audio->Volumes(), stopped);
    EXPECT_EQ(filter->GetLevel(), 500);
    // Run again from the start: exactly the run's own level comes, that of frame 0.
    LONGLONG at = Frames(0);
    seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(audio->WaitFor(stopped.size() + 1));
    std::vector<long> expected = stopped;
    expected.push_back(0);
    EXPECT_EQ(audio->Volumes(), expected);
    ASSERT_EQ(control->Stop(), S_OK);
    clock->Release();
}

TEST_F(VolumeFilterTest, AFlatStretchOfAnyLengthGivesTheAlarmWhereTheLevelFirstChanges) {
    // The first quarter-second step past the stretch's end, where the ramp has begun.
    const int step = filter->GetStep().GetValue();
    for (int stretch : {30, 1000, 100000000}) {
        SCOPED_TRACE(stretch);
        Give(2 * stretch + 100, {{0, 500}, {stretch, 500}, {stretch + 50, 1000}});
        EXPECT_EQ(filter->FindNextAlarm(0), (stretch / step + 1) * step);
        // Also before the first point.
        Give(2 * stretch + 100, {{stretch, 500}, {stretch + 50, 1000}});
        EXPECT_EQ(filter->FindNextAlarm(0), (stretch / step + 1) * step);
    }
}

TEST_F(VolumeFilterTest, OnTheCamcordersLineTheLevelGoesToTheMixersFader) {
    // Tape output plays the camcorder's sound on the card's line input, not through the graph.
    auto* line = new MciBasicAudio(nullptr, nullptr, 3);
    line->AddRef();
    filter->SetBasicAudio(line);
    Give(100, {{0, 1000}});
    ASSERT_EQ(control->Run(), S_OK);
    // The run's first alarm comes from the clock's thread; the bound only guards a hang.
    for (int i = 0; i < 20000 && filter->GetLevel() != 1000; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(filter->GetLevel(), 1000);
    AudioMixer mixer;
    int percent = -1;
    ASSERT_TRUE(mixer.GetPlaybackLineVolume(AudioMixer::lineLineIn, &percent));
    EXPECT_EQ(percent, 100);
    ASSERT_EQ(control->Stop(), S_OK);
    // -6 dB is half the fader, which reads back a step lower on its scale.
    ASSERT_TRUE(mixer.GetPlaybackLineVolume(AudioMixer::lineLineIn, &percent));
    EXPECT_EQ(percent, 49);
    filter->SetBasicAudio(nullptr);
    line->Release();
}

TEST_F(VolumeFilterTest, FiltersAreNamedInTheOrderTheyAreMadeAndAreSeekedLikeRenderers) {
    HRESULT hr = S_OK;
    VolumeFilter* next = Add(new VolumeFilter(nullptr, &hr), u"Vol next");
    EXPECT_EQ(std::string(filter->GetName()).rfind("Vol", 0), 0u);
    EXPECT_EQ(std::atoi(next->GetName() + 3), std::atoi(filter->GetName() + 3) + 1);
    EXPECT_EQ(filter->GetPinCount(), 0);
    IMediaSeeking* seeker = graphtest::Query<IMediaSeeking>(static_cast<IBaseFilter*>(filter), IID_IMediaSeeking);
    ASSERT_NE(seeker, nullptr);
    LONGLONG at = Frames(12);
    ASSERT_EQ(seeker->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    EXPECT_EQ(filter->GetStartPosition(), at);
    seeker->Release();
    IVolume* volume = graphtest::Query<IVolume>(static_cast<IBaseFilter*>(filter), IID_IVolume);
    ASSERT_NE(volume, nullptr);
    volume->Release();
}

}  // namespace
