// The make-tape panel over the bench: make, the progress timer to the end of the run, stop while
// making (only a request until the worker ends), make while busy, and pause then make to resume.
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "audio/AudioMixer.h"
#include "model/Movie.h"
#include "output/SmallCamcorder.h"
#include "output/SmallVcr.h"
#include "output/TapeConformer.h"
#include "output/TapeSync.h"
#include "plat/Dialogs.h"
#include "plat/User.h"
#include "shell/MessageBoxes.h"
#include "tape_kit.h"

namespace {

// The panel, with a request of the test made once the run has sent its first record command (on
// the run's worker): on the user interface thread, at its next turn.
class RequestingPanel : public TapeConformer {
public:
    void RecordDeckCommand(int command) override {
        TapeConformer::RecordDeckCommand(command);
        if (command == 22)
            recording = true;
    }
    // Makes the request when its moment has come.
    void Request() {
        if (recording && onRecord) {
            auto request = onRecord;
            onRecord = nullptr;
            request();
        }
    }
    std::function<void()> onRecord;
    std::atomic<bool> recording{false};
};

class TapePanel : public tape_kit::TapeRunTest {
protected:
    TapePanel() {
        EXPECT_TRUE(hardware.GetRecordDeck(TRUE, TRUE));
        movie = new Movie;
        movie->m_bAutoDelete = FALSE;
        RefPtr<SourceTape> tape = Tape("a");
        for (int i = 0; i < 2; i++) {
            RefPtr<Clip> clip(new Clip(Scene::SceneOfTape(tape, 300 + 400 * i, 120), 120 * i, 0));
            clip->SetTrimStart(300 + 400 * i);
            clip->SetDuration(120);
            movie->GetClipList()->AddTail(clip);
        }
        movie->GetClipList()->LinkClips();
        parent.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, CRect(0, 0, 686, 300), NULL, 0);
        EXPECT_TRUE(panel.Create(TapeConformer::IDD, &parent));
    }
    ~TapePanel() override {
        if (panel.GetTapeMaker())
            panel.GetTapeMaker()->Cancel();
        panel.DestroyWindow();
        parent.DestroyWindow();
        delete movie;
    }
    // The progress timer's ticks, answering the worker in between, until the state is reached.
    // The worker moves the held clock by its own waits; the ticks leave it alone. A run that
    // never ends is caught by the test's own time-out.
    bool TickUntil(int state) {
        for (;;) {
            panel.Request();
            panel.OnTimer(TapeConformer::kTimerId);
            if (panel.GetState() == state)
                return true;
            if (panel.GetState() == Conformer::stateIdle)
                return false;
            UiRelay::Pump();
            std::this_thread::yield();
        }
    }

    Movie* movie = nullptr;
    CWnd parent;
    RequestingPanel panel;
};

TEST_F(TapePanel, MakeRunsToTheEndAndTheTimerFinishesIt) {
    EXPECT_EQ(GetTapeConformer(), &panel);
    EXPECT_TRUE(panel.GetSourcePanel()->GetSafeHwnd());
    EXPECT_TRUE(panel.GetRecordPanel()->GetSafeHwnd());
    panel.OnMake();
    EXPECT_EQ(panel.GetState(), Conformer::stateMaking);
    ASSERT_NE(panel.GetTapeMaker(), nullptr);
    // Make again while making: nothing new starts.
    TapeMaker* maker = panel.GetTapeMaker();
    panel.OnMake();
    EXPECT_EQ(panel.GetTapeMaker(), maker);
    EXPECT_FALSE(panel.GetSourcePanel()->IsWindowEnabled()) << "the run has the source deck";
    ASSERT_TRUE(TickUntil(Conformer::stateIdle));
    EXPECT_TRUE(maker->IsCompleted()) << log_kit::TracesAfterHeader("C:\\deck.log");
    EXPECT_TRUE(panel.GetSourcePanel()->IsWindowEnabled());
    EXPECT_TRUE(panel.GetButton(Conformer::idMake).IsWindowEnabled());
}

TEST_F(TapePanel, StopWhileMakingOnlyAsksUntilTheWorkerHasEnded) {
    int stateAfterStop = -1;
    panel.onRecord = [&] {
        panel.OnCancel();
        stateAfterStop = panel.GetState();
    };
    panel.OnMake();
    ASSERT_TRUE(TickUntil(Conformer::stateIdle));
    EXPECT_EQ(stateAfterStop, Conformer::stateMaking);
    EXPECT_TRUE(panel.GetTapeMaker()->IsCancelled());
    EXPECT_FALSE(panel.GetTapeMaker()->IsCompleted());
}

TEST_F(TapePanel, PauseLeavesThePanelPausedAndMakeResumes) {
    panel.onRecord = [&] { panel.OnPause(); };
    panel.OnMake();
    while (panel.GetState() != Conformer::statePaused) {
        panel.Request();
        UiRelay::Pump();
        std::this_thread::yield();
    }
    // The worker ends; the timer finishes the run but the panel stays paused.
    while (panel.GetTapeMaker()->IsBusy()) {
        UiRelay::Pump();
        std::this_thread::yield();
    }
    panel.OnTimer(TapeConformer::kTimerId);
    EXPECT_EQ(panel.GetState(), Conformer::statePaused);
    EXPECT_FALSE(panel.GetTapeMaker()->IsCompleted());
    panel.OnMake();
    EXPECT_EQ(panel.GetState(), Conformer::stateMaking);
    ASSERT_TRUE(TickUntil(Conformer::stateIdle));
    EXPECT_TRUE(panel.GetTapeMaker()->IsCompleted());
}

// Make turns the camcorder's sound line up to half for the run: the line the settings name
// (line input or microphone), and not the other.
TEST_F(TapePanel, MakeTurnsUpTheCamcorderSoundLineTheSettingsName) {
    struct Case {
        BOOL throughMic;
        int line, other;
    } cases[] = {{FALSE, AudioMixer::lineLineIn, AudioMixer::lineMic},
                 {TRUE, AudioMixer::lineMic, AudioMixer::lineLineIn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.throughMic);
        settings->SetCamcorderAudioIn(c.throughMic);
        AudioMixer mixer;
        ASSERT_TRUE(mixer.SetPlaybackLineVolume(c.line, 0, FALSE, TRUE));
        ASSERT_TRUE(mixer.SetPlaybackLineVolume(c.other, 0, FALSE, TRUE));
        panel.OnMake();
        panel.OnCancel();
        ASSERT_TRUE(TickUntil(Conformer::stateIdle));
        int percent = -1;
        ASSERT_TRUE(mixer.GetPlaybackLineVolume(c.line, &percent));
        EXPECT_NEAR(percent, 50, 1);
        ASSERT_TRUE(mixer.GetPlaybackLineVolume(c.other, &percent));
        EXPECT_EQ(percent, 0);
    }
}

// An empty movie is not made: the user is told, the panel stays idle and no run starts, so the
// record deck is never put into record pause.
TEST_F(TapePanel, AnEmptyMovieIsNotMadeAndTheUserIsTold) {
    movie->GetClipList()->RemoveAll();
    CString box;
    plat::dialogs::ScriptedAnswer seen;
    seen.kind = plat::dialogs::DialogKind::Dialog;
    seen.action = [&](HWND window) {
        if (auto* shown = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(window)))
            box = shown->m_text;
    };
    plat::dialogs::PushAnswer(seen);
    panel.OnMake();
    EXPECT_EQ(panel.GetState(), Conformer::stateIdle);
    EXPECT_EQ(std::string(box), "The movie is empty. Put scenes or pictures into it, then make it.");
    EXPECT_TRUE(panel.GetTapeMaker() == nullptr || !panel.GetTapeMaker()->IsBusy());
    EXPECT_FALSE(Traced("Make Tape Begins"));
    EXPECT_EQ(plat::dialogs::PendingAnswers(), 0u);
}

// A run reads the tapes' counter data (its positions one frame past the plain count here) and
// corrects its seeks with it, on the tapes of its own: the movie's scenes report the tape
// positions the text list shows, the same before, during and after the run, whether their tape
// held its counter data before (a tape just captured) or not (a movie opened from its file).
TEST_F(TapePanel, TheMoviesTapePositionsStayAsTheyWereThroughARun) {
    CalibrateDelays();
    {
        RefPtr<SourceTape> captured(Tape("a"));
        TapeSync* sync = captured->CreateTapeSync();
        const int samples = 1000;
        sync->SetSampleCount(samples);
        sync->BeginCounterData();
        for (int i = 0; i < samples; i++)
            sync->AddSample(5, 5, 0);
        sync->EndCounterData();
        sync->SetCounterData(1, 1 + samples * Timecode::GetFramesPerSample());
        RefPtr<ClipList> scenes(new ClipList);
        captured->SetSceneList(scenes);
        ::CreateDirectoryA("C:\\capture", NULL);
        ASSERT_TRUE(captured->WriteSceneFile());
        captured->SetSceneList(NULL);
    }
    ClipList& clips = *movie->GetClipList();
    SourceTape* tape = clips.GetAt(0)->GetScene()->GetSourceTape();
    // Each scene's tape position, start and length, as the text list shows them.
    auto shown = [&] {
        std::string out;
        for (int i = 0; i < clips.GetCount(); i++) {
            Clip* clip = clips.GetAt(i);
            out += std::string(clip->GetTapePosition().FormatShort()) + " " +
                   std::string(clip->GetStart().FormatShort()) + " " + std::string(clip->GetDuration().FormatShort()) +
                   "\n";
        }
        return out;
    };
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "counter data loaded" : "no counter data loaded");
        if (loaded)
            ASSERT_TRUE(tape->GetTapeSync());
        else
            tape->DeleteTapeSync();
        const std::string before = shown();
        std::string during;
        panel.onRecord = [&] { during = shown(); };
        panel.OnMake();
        ASSERT_TRUE(TickUntil(Conformer::stateIdle));
        ASSERT_TRUE(panel.GetTapeMaker()->IsCompleted());
        EXPECT_EQ(during, before);
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(clips.GetAt(0)->GetScene()->GetSourceTape(), tape);
    }
}

// The panel makes the movie as laid out for making: "Auto-trim amount" frames come off both ends
// of every scene at a cut in the source (the first scene's start among them), so that a tape of
// two 120-frame scenes holds 112 of each, each from its fifth frame; with an amount of 0 the
// scenes are whole. Each frame is there on time: the record delay covers the record deck.
TEST_F(TapePanel, TheTapeIsTheMovieAutoTrimmedAtItsSceneCuts) {
    CalibrateDelays();
    struct Case {
        int amount;
        int firstFrom, secondFrom, frames;  // each scene's first source frame and its length
    } cases[] = {{4, 304, 704, 112}, {0, 300, 700, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        settings->SetAutoTrimAmount(c.amount);
        RecordTape().Erase();
        panel.OnMake();
        ASSERT_TRUE(TickUntil(Conformer::stateIdle));
        ASSERT_TRUE(panel.GetTapeMaker()->IsCompleted());
        RefPtr<ClipList> expected(new ClipList);
        RefPtr<SourceTape> tape = Tape("a");
        AddScene(*expected, tape, 0, c.firstFrom, c.frames);
        AddScene(*expected, tape, c.frames, c.secondFrom, c.frames);
        expected->LinkClips();
        const std::vector<int> recorded = RecordTape().RecordedPositions();
        ASSERT_FALSE(recorded.empty());
        EXPECT_EQ(tape_kit::CompareScenes(RecordTape(), *expected, "sample", recorded.front()), "");
        EXPECT_NEAR(int(recorded.size()), 2 * c.frames, 1);
    }
}

}  // namespace

namespace {

TEST(UiRelayTest, WorkFromAWorkerRunsOnTheAttachedThreadWhenItHandlesMessages) {
    UiRelay relay;
    relay.Attach();
    ASSERT_TRUE(relay.IsAttached());
    const DWORD me = ::GetCurrentThreadId();
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        relay.Call([&] { ranOn = ::GetCurrentThreadId(); });
        done = true;
    });
    // Nothing runs until this thread handles its messages.
    while (!done) {
        UiRelay::Pump();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(ranOn.load(), me);
    // On its own thread the work runs at once.
    relay.Call([&] { ranOn = 0; });
    EXPECT_EQ(ranOn.load(), 0u);
}

// Posted work: the worker goes on at once, and the work runs on the attached thread, in order,
// when that thread handles its messages; work left when the relay goes is dropped unrun.
TEST(UiRelayTest, PostedWorkRunsLaterOnTheAttachedThreadInOrder) {
    std::vector<int> ran;
    const DWORD me = ::GetCurrentThreadId();
    std::atomic<DWORD> ranOn{0};
    {
        UiRelay relay;
        relay.Attach();
        std::thread worker([&] {
            relay.Post([&] { ran.push_back(1); });
            relay.Post([&] {
                ran.push_back(2);
                ranOn = ::GetCurrentThreadId();
            });
        });
        worker.join();
        EXPECT_TRUE(ran.empty()) << "nothing runs before this thread handles its messages";
        UiRelay::Pump();
        EXPECT_EQ(ran, (std::vector<int>{1, 2}));
        EXPECT_EQ(ranOn.load(), me);
        std::thread late([&] { relay.Post([&] { ran.push_back(3); }); });
        late.join();
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
