// The CD source filter in a graph on the held clock, over the bench's drive: the drive is sought
// into the clip due at the start position, started at the clip's movie start and paused at its
// end, gaps are waited out, another disc's clips are skipped, and a run at another rate, a stop or
// a pause leave the drive alone.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "GraphFixture.h"
#include "audio/CdAsset.h"
#include "audio/CdDevice.h"
#include "audio/CdFilter.h"
#include "cd_kit.h"
#include "media/SourcePosition.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "plat/Clock.h"

namespace {

const char kCdFilterDisc[] = "4a4d4120";
constexpr LONGLONG kCdFilterSecond = 10000000;

class CdFilterTest : public graphtest::GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        fps = Timecode::GetFramesPerSecond();
        videoRate = Timecode::GetVideoRate();
        framesPerSample = Timecode::GetFramesPerSample();
        // Thirty frames a second exactly, so that stream times are whole milliseconds.
        Timecode::SetFramesPerSecond(30);
        Timecode::SetVideoRate(30.0);
        Timecode::SetFramesPerSample(1);
        // The drive starts at once, so its positions are the filter's own.
        cd_kit::SetIni(root_, "bench.ini", "CD", "StartDelay", "0");
        drive = devices::BenchCdDrive();
        HRESULT hr = S_OK;
        filter = Add(new CdFilter(nullptr, &hr), u"Cd");
    }
    void TearDown() override {
        GraphTest::TearDown();
        Timecode::SetFramesPerSecond(fps);
        Timecode::SetVideoRate(videoRate);
        Timecode::SetFramesPerSample(framesPerSample);
    }
    // A clip of a track of a disc at a movie time (frames, 30 a second), trimmed into the track.
    RefPtr<Clip> CdClip(const char* disc, int track, int start, int duration, int trim) {
        RefPtr<Asset> asset(new CdAsset("Songs", 1200, disc, track, "Track"));
        RefPtr<Clip> clip(new Clip(asset, start, 4));
        clip->SetDuration(duration);
        clip->SetTrimStart(trim);
        clip->SetStreamTimes(0, 0);
        list->AddTail(clip);
        return clip;
    }
    void Give() { ASSERT_EQ(filter->SetClipList(list), S_OK); }
    void StartAt(LONGLONG position) {
        ASSERT_EQ(filter->GetPosition()->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                                      AM_SEEKING_NoPositioning),
                  S_OK);
    }
    // Moves the clock to the pending alarm and waits until the filter has handled it.
    void FireAlarm() {
        ASSERT_TRUE(filter->HasPendingAlarm());
        const LONGLONG due = filter->GetRunStart() + filter->GetAlarmTime() - filter->GetPosition()->GetStart();
        const uint64_t ms = uint64_t((due + 9999) / 10000);
        const Clip* before = filter->GetAlarmClip();
        const int action = filter->GetNextAction();
        if (ms > plat::Clock::PeekMs())
            plat::Clock::Advance(ms - plat::Clock::PeekMs());
        ASSERT_TRUE(WaitFor([&] { return filter->GetNextAction() != action || filter->GetAlarmClip() != before; }));
    }
    template <class F>
    static bool WaitFor(F done) {
        for (int i = 0; i < 20000; i++) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    int fps = 25;
    double videoRate = 25.0;
    int framesPerSample = 1;
    std::shared_ptr<devices::CdDrive> drive;
    CdDevice device;
    CdFilter* filter = nullptr;
    RefPtr<ClipList> list{new ClipList};
};

TEST_F(CdFilterTest, AStartInsideTheSecondClipSeeksItsTrackAtTheOffsetAndPausesAtItsEnd) {
    CdClip(kCdFilterDisc, 0, 30, 60, 15);           // 1 s to 3 s, half a second into track 1
    CdClip(kCdFilterDisc, 1, 150, 90, 30);          // 5 s to 8 s, a second into track 2
    Give();
    StartAt(6 * kCdFilterSecond);
    ASSERT_EQ(control->Run(), S_OK);
    // Track 2 begins at 32 s on the disc; a second into the clip and a second of trim.
    EXPECT_EQ(drive->Position(), 34000u);
    // The start is due at once.
    ASSERT_TRUE(WaitFor([&] { return filter->IsPlaying(); }));
    EXPECT_EQ(drive->GetMode(), plat::CdDrive::Mode::Playing);
    EXPECT_EQ(filter->GetAlarmTime(), 8 * kCdFilterSecond);
    FireAlarm();
    EXPECT_FALSE(filter->IsPlaying());
    EXPECT_EQ(drive->GetMode(), plat::CdDrive::Mode::Paused);
    EXPECT_NEAR(drive->Position(), 36000u, 5);
    long code = 0;
    ASSERT_EQ(graphtest::NextEvent(events, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_FALSE(filter->HasPendingAlarm());
}

TEST_F(CdFilterTest, GapsAreWaitedOutAndAnotherDiscsClipIsSkipped) {
    CdClip(kCdFilterDisc, 0, 30, 60, 15);
    CdClip("ff", 2, 100, 30, 0);            // not the disc in the drive
    RefPtr<Clip> last = CdClip(kCdFilterDisc, 1, 150, 90, 30);
    Give();
    StartAt(0);
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(drive->Position(), 2500u) << "track 1 at 2 s, half a second in";
    EXPECT_FALSE(filter->IsPlaying()) << "the clip starts at 1 s";
    FireAlarm();
    EXPECT_TRUE(filter->IsPlaying());
    FireAlarm();
    EXPECT_FALSE(filter->IsPlaying());
    EXPECT_EQ(drive->GetMode(), plat::CdDrive::Mode::Paused);
    // The next clip of this disc waits at its place on the disc for its start.
    EXPECT_EQ(filter->GetAlarmClip(), last.Get());
    EXPECT_EQ(filter->GetAlarmTime(), 5 * kCdFilterSecond);
    EXPECT_EQ(drive->Position(), 33000u);
    FireAlarm();
    EXPECT_TRUE(filter->IsPlaying());
    EXPECT_TRUE(DrainEvents().empty());
}

TEST_F(CdFilterTest, WithoutAClipOfTheDiscOrAtAnotherRateTheFilterRunsAndReportsItsEnd) {
    for (double rate : {1.0, 2.0}) {
        SCOPED_TRACE(rate);
        list->RemoveAll();
        CdClip(rate == 1.0 ? "ff" : kCdFilterDisc, 0, 0, 60, 0);
        Give();
        ASSERT_EQ(filter->GetPosition()->SetRate(rate), S_OK);
        StartAt(0);
        ASSERT_EQ(control->Run(), S_OK);
        long code = 0;
        ASSERT_EQ(graphtest::NextEvent(events, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        FILTER_STATE state = State_Stopped;
        ASSERT_EQ(filter->GetState(0, &state), S_OK);
        EXPECT_EQ(state, State_Running) << "the filter runs with its graph";
        EXPECT_FALSE(filter->HasPendingAlarm());
        EXPECT_NE(drive->GetMode(), plat::CdDrive::Mode::Playing);
        ASSERT_EQ(control->Stop(), S_OK);
    }
}

TEST_F(CdFilterTest, AnAlarmAfterAStopOrAPauseStartsNothing) {
    CdClip(kCdFilterDisc, 0, 30, 60, 15);
    Give();
    StartAt(0);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(filter->HasPendingAlarm());
    ASSERT_EQ(control->Pause(), S_OK);
    EXPECT_FALSE(filter->HasPendingAlarm());
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_FALSE(filter->HasPendingAlarm());
    EXPECT_FALSE(filter->IsPlaying());
    EXPECT_NE(drive->GetMode(), plat::CdDrive::Mode::Playing);
}

TEST_F(CdFilterTest, TheStopPositionIsTheEndOfTheListsLastClip) {
    CdClip(kCdFilterDisc, 0, 30, 60, 15);
    CdClip("ff", 1, 150, 90, 0);
    Give();
    LONGLONG stop = 0;
    IMediaSeeking* seeking = graphtest::Query<IMediaSeeking>(static_cast<IBaseFilter*>(filter), IID_IMediaSeeking);
    ASSERT_NE(seeking, nullptr);
    ASSERT_EQ(seeking->GetStopPosition(&stop), S_OK);
    EXPECT_EQ(stop, 8 * kCdFilterSecond);
    ASSERT_EQ(filter->SetClipList(nullptr), S_OK);
    ASSERT_EQ(seeking->GetStopPosition(&stop), S_OK);
    EXPECT_EQ(stop, 0);
    seeking->Release();
    IBasicAudio* audio = graphtest::Query<IBasicAudio>(static_cast<IBaseFilter*>(filter), IID_IBasicAudio);
    ASSERT_NE(audio, nullptr) << "the CD line's volume";
    audio->Release();
}

}  // namespace
