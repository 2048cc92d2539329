// Counter data: recording with the deck's positions and its capture times, the fixed room, the
// spread table, storing and reloading, the position mapping, edges and matches; and the
// synchronisation against the bench's drifting Control-M deck, sampled by a sampler made from the
// capture engine's virtual operations.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "../../model/tests/cliplist_kit.h"
#include "../../output/tests/deck_kit.h"
#include "capture/Capturer.h"
#include "capture/HardwareManager.h"
#include "capture/SourceTape.h"
#include "output/Deck.h"
#include "output/TapeMaker.h"
#include "output/TapeSync.h"
#include "scene_kit.h"

namespace {

WORD Word(int difference, int mean) { return WORD(difference | mean << 8); }

// A tape sync whose counter data is the words given, recorded without a deck.
void TapeSyncRecord(TapeSync& sync, const std::vector<WORD>& words) {
    sync.SetSampleCount(int(words.size()));
    sync.BeginCounterData();
    for (WORD w : words)
        sync.AddSample(w & 0xFF, w >> 8, 0);
    sync.EndCounterData();
}

class CounterData : public deck_kit::DeckTest {
protected:
    CounterData() {
        Timecode::SetFramesPerSecond(25);
        Timecode::SetFramesPerSample(2);
        app.m_pHardwareManager = &hardware;
    }
    ~CounterData() override {
        hardware.DisconnectDecks();
        app.m_pHardwareManager = NULL;
        Timecode::SetFramesPerSample(2);
    }
    bool Traced(const std::string& text) {
        return log_kit::TracesAfterHeader("C:\\deck.log").find(text) != std::string::npos;
    }
    HardwareManager hardware;
};

TEST_F(CounterData, RecordingTakesTheDecksPositionsAtTheirCaptureTimes) {
    // The LANC deck plays from 1000 and reports its timecode.
    Deck* deck = hardware.GetSourceDeck(TRUE, TRUE);
    ASSERT_TRUE(deck);
    ASSERT_TRUE(deck->SeekTo(1000, 1, NULL));
    hardware.SourceCommand(2);
    TapeSync sync;
    sync.SetSampleCount(35);
    sync.BeginCounterData();
    int reported = 0;
    for (int i = 0; i < 30; i++) {
        // Every frame is stamped 200 ms (5 frames at 25 per second) before it reaches the sink.
        plat::Clock::Advance(80);
        if (i == 20)
            deck->GetStatus(&reported, NULL);
        sync.AddSample(10 + i, 100, ::timeGetTime() - 200);
    }
    sync.EndCounterData();
    EXPECT_EQ(sync.GetSampleCount(), 30);
    ASSERT_EQ(sync.GetPositionCount(), 3);
    EXPECT_EQ(sync.GetSample(3), Word(13, 100));
    EXPECT_NEAR(sync.GetPosition(2), reported - 5, 1);
    EXPECT_GT(sync.GetPosition(1), sync.GetPosition(0));
    EXPECT_NE(sync.GetFirstSampleTime(), 0u);
}

TEST_F(CounterData, PositionsThatGoBackOrJumpFollowTheLastOne) {
    Deck* deck = hardware.GetSourceDeck(TRUE, TRUE);
    ASSERT_TRUE(deck);
    ASSERT_TRUE(deck->SeekTo(500, 1, NULL));
    TapeSync sync;
    sync.SetSampleCount(40);
    sync.BeginCounterData();
    for (int i = 0; i < 30; i++) {
        if (i == 10)
            deck->SeekTo(400, 1, NULL);  // back
        if (i == 20)
            deck->SeekTo(900, 1, NULL);  // more than 100 samples' worth ahead
        sync.AddSample(1, 1, 0);
    }
    sync.EndCounterData();
    ASSERT_EQ(sync.GetPositionCount(), 3);
    EXPECT_EQ(sync.GetPosition(1), sync.GetPosition(0) + 20);
    EXPECT_EQ(sync.GetPosition(2), sync.GetPosition(1) + 20);
}

// The room is made before capture: at its end recording stops, with a trace, and nothing grows.
TEST_F(CounterData, RecordingStopsAtItsRoom) {
    TapeSync sync;
    sync.SetSampleCount(12);
    sync.BeginCounterData();
    for (int i = 0; i < 20; i++)
        sync.AddSample(i, i, 0);
    EXPECT_FALSE(sync.IsRecording());
    EXPECT_EQ(sync.GetRecordedCount(), 12);
    EXPECT_EQ(sync.GetSampleCount(), 12);
    EXPECT_TRUE(Traced("Counter data full at 12 samples"));
}

TEST_F(CounterData, SpreadStoredAndReloaded) {
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\t.avi", 300));
    TapeSync* sync = tape->CreateTapeSync();
    std::vector<WORD> words;
    for (int i = 0; i < 25; i++)
        words.push_back(Word(i == 7 ? 0 : 20, 50));
    TapeSyncRecord(*sync, words);
    // 25 samples: positions for samples 0, 10 and 20; the last full group ends 10 frames early.
    sync->SetCounterData(300, 360);
    ASSERT_EQ(sync->GetPositionCount(), 3);
    EXPECT_EQ(sync->GetPosition(0), 300);
    EXPECT_EQ(sync->GetPosition(1), 325);
    EXPECT_EQ(sync->GetPosition(2), 350);
    EXPECT_TRUE(Traced("TapeSync::SetCounterData: start=300, end=360, samples=3"));

    std::vector<BYTE> bytes = model_kit::Store([&](CArchive& ar) { ar.WriteObject(sync); });
    TapeSync* back = NULL;
    model_kit::Load(bytes, [&](CArchive& ar) { back = static_cast<TapeSync*>(ar.ReadObject(RUNTIME_CLASS(TapeSync))); });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetSampleCount(), 25);
    EXPECT_EQ(back->GetPositionCount(), 3);
    // The dropped sample between two larger ones is repaired on loading.
    EXPECT_EQ(back->GetSample(7), Word(20, 50));
    delete back;
    // A record of schema 2 has no positions.
    ASSERT_EQ(bytes[2], 3);
    bytes[2] = 2;
    model_kit::Load(bytes, [&](CArchive& ar) { back = static_cast<TapeSync*>(ar.ReadObject(RUNTIME_CLASS(TapeSync))); });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetSampleCount(), 25);
    EXPECT_EQ(back->GetPositionCount(), 0);
    delete back;
}

TEST_F(CounterData, PositionsMapThroughTheTable) {
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\t.avi", 100));
    TapeSync* sync = tape->CreateTapeSync();
    TapeSyncRecord(*sync, std::vector<WORD>(30, Word(5, 5)));
    sync->SetCounterData(1000, 1060);
    // Table: 1000, 1020, 1040, 1060 for samples 0, 10, 20, 30.
    EXPECT_EQ(sync->TapeDataToPos(1024), 12);
    EXPECT_EQ(sync->SampleToPosition(12), 1024);
    EXPECT_EQ(sync->SampleToPosition(45), 100 + 90);
    // Before the first or after the last entry: from the tape's start, traced.
    EXPECT_EQ(sync->TapeDataToPos(900), (900 - 100) / 2);
    EXPECT_TRUE(Traced("TapeSync::TapeDataToPos(): Can't find tape position in counter data!"));
    EXPECT_EQ(sync->TapeDataToPos(1100), (1100 - 100) / 2);
    // A nominal position: its counter-data position; before the tape's start, itself.
    EXPECT_EQ(sync->PositionToSample(100 + 24), 1024);
    EXPECT_EQ(sync->PositionToSample(50), 50);
    EXPECT_EQ(tape->PositionToTapeData(124), 1024);
}

TEST_F(CounterData, EdgesAndMatches) {
    TapeSync sync;
    // A scene change: one large difference at sample 50, seen as a slope at 48 and 49.
    std::vector<WORD> words(100, Word(2, 80));
    words[50] = Word(12, 80);
    TapeSyncRecord(sync, words);
    EXPECT_EQ(sync.SampleSlope(48), 10);
    EXPECT_EQ(sync.SampleSlope(97), 0) << "beyond the samples";
    EXPECT_EQ(sync.FindEdge(48, 60), 48) << "a slope of 10 at full weight";
    EXPECT_EQ(sync.FindEdge(40, 40), -1);
    // Weighted down (0.8^2 x 10 = 6.4) it is no edge.
    EXPECT_EQ(sync.FindEdge(59, 9), -1);
    struct Slope {
        int step, found;
    } slopes[] = {{8, -1}, {9, 48}};
    for (const Slope& s : slopes) {
        TapeSync edge;
        std::vector<WORD> w(100, Word(2, 80));
        w[50] = Word(2 + s.step, 80);
        TapeSyncRecord(edge, w);
        EXPECT_EQ(edge.FindEdge(48, 70), s.found) << s.step;
    }

    // Points of interest: the edge before the window, or with look-ahead the one after it.
    const int window = TapeSync::GetSyncWindow();
    TapeSync::SetSyncWindow(2);  // 25 samples
    TapeSync poi;
    std::vector<WORD> w(600, Word(2, 80));
    w[150] = Word(250, 80);
    w[400] = Word(250, 80);
    TapeSyncRecord(poi, w);
    EXPECT_EQ(poi.FindPOI(300, FALSE), 149);
    EXPECT_EQ(poi.FindPOI(300, TRUE), 398);
    TapeSync::SetSyncWindow(window * Timecode::GetFramesPerSample() / Timecode::GetFramesPerSecond());
    EXPECT_EQ(TapeSync::GetSyncWindow(), window);
}

// A live window matched against stored samples: a score of 20 per sample passes, one more fails.
TEST_F(CounterData, MatchScoresAtTheirLimit) {
    std::vector<WORD> stored(100, Word(10, 100));
    struct Case {
        int off4, off6, meanOff;  // samples 4 and 6 away in difference, one sample 10 away in mean
        int match;
    } cases[] = {{16, 4, 0, 30}, {16, 4, 10, -1}, {20, 0, 0, 30}};
    for (const Case& c : cases) {
        TapeSync sync;
        TapeSyncRecord(sync, stored);
        // Live sample 30 + k shows stored sample 40 + k, off by the case's amounts.
        std::vector<WORD> live(80, Word(200, 0));
        for (int k = 0; k < 20; k++) {
            const int d = 10 + (k < c.off4 ? 4 : k < c.off4 + c.off6 ? 6 : 0);
            live[size_t(30 + k)] = Word(d, k == 0 ? 100 + c.meanOff : 100);
        }
        sync.SetSyncing(TRUE);
        for (WORD l : live)
            sync.AddSample(l & 0xFF, l >> 8, 0);
        sync.SetSyncing(FALSE);
        EXPECT_EQ(sync.FindMatch(40, 20), c.match) << c.off4 << " " << c.off6 << " " << c.meanOff;
    }
    EXPECT_TRUE(Traced("TapeSync::FindMatch(): lowest score=401"));
    EXPECT_TRUE(Traced("TapeSync::FindMatch(): lowest score is higher than maximum 400 -- match failed."));
}

}  // namespace

namespace {

// What the sampler of the synchronisation tests does; one per test.
struct SamplerScript {
    std::shared_ptr<devices::DeckCable> cable;
    std::shared_ptr<devices::Tape> tape;  // its own copy, to render from on the sampler's thread
    bool startFails = false;
    bool silent = false;      // runs but gives no samples
    int noisyAttempts = 0;    // the first samplers give pictures of no tape
    std::atomic<int> made{0};
};
SamplerScript* g_script = nullptr;

// The box pictures of the sample tape (the same in every root) by position, each made once for the
// program. The synchronisation waits for its live window on the clock while the sampler makes its
// samples in real time: looked up, they keep pace with the clock on a busy machine.
class SamplePictures {
public:
    const std::vector<uint8_t>& At(devices::Tape& tape, int position) {
        if (const std::vector<uint8_t>* made = Find(position))
            return *made;
        std::vector<uint8_t> picture = scene_kit::BoxPicture(tape, position);
        std::lock_guard guard(lock_);
        return pictures_.emplace(position, std::move(picture)).first->second;
    }
    // Every position from 0 to end, made on a few threads, each with a tape of its own.
    void MakeUpTo(const kavlo::test::TempRoot& root, int end) {
        std::vector<std::thread> makers;
        for (int first = 0; first < 4; first++)
            makers.emplace_back([this, &root, first, end] {
                std::shared_ptr<devices::Tape> tape = scene_kit::SampleTape(root);
                for (int position = first; tape && position < end; position += 4)
                    At(*tape, position);
            });
        for (std::thread& maker : makers)
            maker.join();
    }

private:
    const std::vector<uint8_t>* Find(int position) {
        std::lock_guard guard(lock_);
        auto it = pictures_.find(position);
        return it == pictures_.end() ? nullptr : &it->second;
    }

    std::mutex lock_;
    std::map<int, std::vector<uint8_t>> pictures_;  // never erased: references stay valid
};
SamplePictures g_samplePictures;

// The live sampler: the capture engine's sampling operations over the bench's deck. Once the tape
// sync collects live samples, it gives the detector's sample of the deck's picture at every
// sample moment from the start of the collection on.
class TapeSampler : public Capturer {
public:
    TapeSampler() : Capturer(FALSE), m_nAttempt(g_script->made++) {}
    ~TapeSampler() override { EndFeed(); }
    BOOL StartSampling(TapeSync* sync, int run) override {
        m_pSync = sync;
        if (g_script->startFails)
            return FALSE;
        return run ? RunSampling() : TRUE;
    }
    BOOL RunSampling() override {
        if (!m_thread.joinable() && !g_script->silent)
            m_thread = std::thread([this] { Feed(); });
        return TRUE;
    }
    BOOL StopSampling() override {
        EndFeed();
        return TRUE;
    }

private:
    void EndFeed() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<uint8_t> Picture(uint64_t ms) {
        if (m_nAttempt < g_script->noisyAttempts) {
            std::vector<uint8_t> noise(size_t(scene_kit::kWidth) * scene_kit::kHeight * 3);
            for (size_t i = 0; i < noise.size(); i++)
                noise[i] = uint8_t((i * 7919 + ms * 104729) >> 3);
            return noise;
        }
        const devices::DeckCable::Picture shown = g_script->cable->PictureAt(ms);
        if (!shown.tape)
            return std::vector<uint8_t>(size_t(scene_kit::kWidth) * scene_kit::kHeight * 3, 16);
        return g_samplePictures.At(*g_script->tape, shown.position);
    }
    void Feed() {
        while (!m_stop && !m_pSync->IsSyncing())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_stop)
            return;
        // The collection's start on the cable's clock.
        const uint64_t now = plat::Clock::PeekMs();
        const uint64_t anchor = now - DWORD(DWORD(now) - m_pSync->GetLiveStartTime());
        const int step = Timecode::GetFramesPerSample() * 1000 / Timecode::GetFramesPerSecond();
        SceneDetect detect;
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), scene_kit::kWidth, scene_kit::kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        auto sample = [&](uint64_t ms) {
            std::vector<uint8_t> picture = Picture(ms);
            Dib frame(&info, picture.data());
            detect.ComputeSignature(&frame, detect.GetRing());
            detect.Difference(0);
        };
        sample(anchor - uint64_t(step));
        detect.SetSampleSink(m_pSync);
        // A sample every few frames of the video's own rate (30000 / 1001 a second), not of
        // whole milliseconds, which would drift against the tape by a frame every 45 samples.
        for (int i = 0; !m_stop && m_pSync->IsSyncing(); i++)
            sample(anchor + (uint64_t(i) * uint64_t(Timecode::GetFramesPerSample()) * 1001 + 15) / 30);
    }

    TapeSync* m_pSync = nullptr;
    const int m_nAttempt;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

Capturer* MakeTapeSampler() { return new TapeSampler; }

class Synchronising : public CounterData {
protected:
    // The counter data of the sample tape as its capture recorded it, but with a counter that
    // read kShift frames more than the tape's true position.
    static constexpr int kShift = 30;

    Synchronising() {
        // A Control-M source deck (its counter runs a little fast) with the sample tape.
        Bench("[Ports]\nLPT1=box\nCOM1=deckcable\n[Source deck]\nProtocol=Pan5\nTape=sample\nDeviceType=0\n");
        settings->SetSourceDeckType(2);
        script.cable = cable;
        script.tape = scene_kit::SampleTape(root);
        g_script = &script;
        TapeSync::SetSamplerMaker(&MakeTapeSampler);
        window = TapeSync::GetSyncWindow();
        tape = SourceTape::SourceTapeNamed("C:\\sample.avi", 0);
        TapeSync* sync = tape->CreateTapeSync();
        scene_kit::Capture capture;
        capture.frames = 400;
        // The live window (at most 10 s, 125 samples) lies within the counter data, which it may
        // overlap by its own length at the end.
        g_samplePictures.MakeUpTo(root, capture.Position(capture.frames) + 2 * 125 + kShift);
        std::vector<std::vector<uint8_t>> pictures;
        for (int i = 0; i < capture.frames; i++)
            pictures.push_back(g_samplePictures.At(*script.tape, capture.Position(i)));
        std::vector<WORD> words = scene_kit::Samples(pictures);
        TapeSyncRecord(*sync, words);
        sync->SetCounterData(kShift, 800 + kShift);
    }
    ~Synchronising() override {
        TapeSync::SetSamplerMaker(NULL);
        TapeSync::SetSyncWindow(window * Timecode::GetFramesPerSample() / Timecode::GetFramesPerSecond());
        g_script = nullptr;
    }
    TapeSync* Sync() { return tape->GetTapeSync(); }
    // Sample 300's counter position.
    Timecode Wanted() { return Sync()->SampleToPosition(300); }

    SamplerScript script;
    RefPtr<SourceTape> tape;
    int window = 0;
};

TEST_F(Synchronising, TheMatchFindsTheCountersOffset) {
    TapeSync::SetSyncWindow(10);
    TapeMaker maker(NULL, NULL);
    ASSERT_TRUE(Sync()->SyncTo(Wanted(), &maker, FALSE, NULL, FALSE));
    // The deck showed the tape kShift frames later than the counter data said: the correction
    // brings it back, to within one sample.
    EXPECT_NEAR(Sync()->GetTapeOffset(), -kShift, Timecode::GetFramesPerSample());
    EXPECT_TRUE(Traced("TapeSync::SyncTo: InitSync() succeeded."));
    EXPECT_TRUE(Traced("TapeSync::SyncTo: Completed successfully."));
    EXPECT_FALSE(Sync()->IsSyncing());
    EXPECT_EQ(script.made.load(), 1);
    // The Control-M deck was put in its mode for the sampling and out of it again, and never
    // asked where it was.
    auto guard = cable->Lock();
    EXPECT_EQ(Sim(0).ControlMMode(), 0);
    EXPECT_EQ(cable->RequestCount(deckwire::Op::Status), 0);
}

TEST_F(Synchronising, AFailedMatchTriesAgainLookingAhead) {
    TapeSync::SetSyncWindow(10);
    script.noisyAttempts = 1;
    TapeMaker maker(NULL, NULL);
    ASSERT_TRUE(Sync()->SyncTo(Wanted(), &maker, FALSE, NULL, FALSE));
    EXPECT_TRUE(Traced("TapeSync::FindMatch(): lowest score is higher than maximum 400 -- match failed."));
    EXPECT_TRUE(Traced("TapeSync::SyncTo(): Trying again with look-ahead"));
    EXPECT_EQ(script.made.load(), 2);
    EXPECT_NEAR(Sync()->GetTapeOffset(), -kShift, Timecode::GetFramesPerSample());

    // Nothing matches either time: the last failure.
    script.noisyAttempts = 4;
    EXPECT_FALSE(Sync()->SyncTo(Wanted(), &maker, FALSE, NULL, FALSE));
    EXPECT_TRUE(Traced("!!TapeSync::SyncTo: Poop! Couldn't match the data!"));
}

TEST_F(Synchronising, EachFailureIsTraced) {
    struct Case {
        const char* trace;
        std::function<void(TapeMaker&)> arrange;
    };
    const Case cases[] = {
        {"!! TapeSync::SyncTo: InitSync() failed", [&](TapeMaker&) { script.startFails = true; }},
        {"!!   TapeSync::SyncTo: Ack! Seek failed!",
         [&](TapeMaker&) {
             auto guard = cable->Lock();
             Sim(0).ScriptSeek(deckwire::kSeekFailed, 100);
         }},
        {"!!   TapeSync::SyncTo: Cancelled by user", [&](TapeMaker& maker) { maker.Cancel(); }},
        {"   !!TapeSync::SyncTo: Doh! Timed out while reading detection samples!",
         [&](TapeMaker&) {
             TapeSync::SetSyncWindow(1);
             script.silent = true;
         }},
        {"!!   TapeSync::SyncTo: Crap! Can't initialize source deck!",
         [&](TapeMaker&) {
             hardware.CloseSourceDeck(FALSE);
             settings->SetSourceDeckType(9);
         }},
    };
    for (const Case& c : cases) {
        TapeMaker maker(NULL, NULL);
        c.arrange(maker);
        EXPECT_FALSE(Sync()->SyncTo(Wanted(), &maker, FALSE, NULL, FALSE)) << c.trace;
        EXPECT_TRUE(Traced(c.trace)) << c.trace;
        EXPECT_FALSE(Sync()->IsSyncing());
        script.startFails = script.silent = false;
    }
    TapeMaker maker(NULL, NULL);
    // Flat counter data has no point of interest.
    TapeSync flat;
    TapeSyncRecord(flat, std::vector<WORD>(400, Word(3, 90)));
    EXPECT_FALSE(flat.SyncTo(400, &maker, FALSE, NULL, FALSE));
    EXPECT_TRUE(Traced("!!  TapeSync::SyncTo: Couldn't find POI"));
}

}  // namespace
