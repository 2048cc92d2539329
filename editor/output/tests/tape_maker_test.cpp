// The tape maker over the bench: its named steps on the box simulator (modes, buffers and their
// holders, effects, frozen frames, the make clock), the source positioning against the deck
// simulator, and whole runs whose recorded tape is read back frame by frame.
#include <KestorEffect.h>
#include <Kestor.h>

#include "audio/CdAsset.h"
#include "capture/Capturer.h"
#include "content/CircleWipe.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "output/ClipMaker.h"
#include "output/Deck.h"
#include "output/TapeConformer.h"
#include "output/TapeSync.h"
#include "plat/Clock.h"
#include "plat/Dialogs.h"
#include "shell/MessageBoxes.h"

#include <climits>
#include <fstream>
#include "tape_kit.h"
#include "devices/Box.h"
#include "plat/PortIo.h"

using tape_kit::StepMaker;
using tape_kit::Stretch;
using tape_kit::TapeRunTest;

namespace {

class TapeStepsTest : public TapeRunTest {
protected:
    TapeStepsTest() {
        hardware.OpenKestorPort();
        box = hardware.GetKestor(TRUE);
    }
    Kestor* box = NULL;
};

TEST_F(TapeStepsTest, ModesSyncAndInputGoToTheBoxUnderTheirNames) {
    StepMaker maker(box);
    maker.SetVideoMode(2);
    maker.SetVideoSync(1);
    maker.SetVideoInput(FALSE);
    EXPECT_EQ(box->GetVideoMode(), KR_GRAPHIC_OVER_VIDEO);
    EXPECT_EQ(box->GetVideoSync(), KR_TAPE);
    EXPECT_EQ(box->GetVideoFormat(), KR_INPUT_OFF);
    maker.SetVideoInput(TRUE);
    EXPECT_EQ(box->GetVideoFormat(), KR_INPUT_1);
    maker.SetVideoMode(7);
    EXPECT_EQ(maker.Steps(), (std::vector<std::string>{"SetVideoMode GRAPHIC OVER VIDEO", "SetVideoSync TAPE",
                                                       "SetVideoInput DISABLE", "SetVideoInput ENABLE",
                                                       "SetVideoMode ???"}));
}

TEST_F(TapeStepsTest, BufferHoldersAndWrongClipTraces) {
    StepMaker maker(box);
    RefPtr<Clip> a(new Clip), b(new Clip);
    maker.LoadEffect(maker.NewEffect(), a);
    maker.LoadAbuf(NULL, a);
    // A grab takes the frame buffer and lets the alpha buffer and the effect go.
    maker.GrabFrame(a);
    EXPECT_EQ(maker.GetFbufClip(), a);
    EXPECT_EQ(maker.GetAbufClip(), nullptr);
    EXPECT_EQ(maker.GetEffectClip(), nullptr);
    // Releasing for another clip still releases, with the trace.
    maker.ReleaseFbuf(b);
    EXPECT_EQ(maker.GetFbufClip(), nullptr);
    EXPECT_EQ(maker.Count("ReleaseFbuf wrong clip!"), 1);
    maker.LoadAbuf(NULL, b);
    maker.ReleaseAbuf(b);
    maker.ReleaseAbuf(NULL);
    EXPECT_EQ(maker.Count("ReleaseAbuf wrong clip!"), 0);
    EXPECT_FALSE(maker.IsAbufHeld());
}

TEST_F(TapeStepsTest, TriggersAlternateAndANewEffectRunsAPendingOutPart) {
    StepMaker maker(box);
    maker.TriggerEffect();
    EXPECT_EQ(maker.Steps().back(), "TapeMaker::TriggerEffect(): Effect is NULL");
    KestorEffect* effect = maker.NewEffect();
    effect->SetInEffect(10, KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(5), 0);
    effect->SetOutEffect(10, KR_WIPE_TYPE(20), KR_SLIDE_TYPE(8), KR_FADE_TYPE(0), 0);
    maker.LoadEffect(effect, NULL);
    maker.ClearSteps();
    maker.TriggerEffect();
    maker.TriggerEffect();
    maker.TriggerEffect();
    EXPECT_EQ(maker.Steps(), (std::vector<std::string>{"TriggerEffect: Run In", "TriggerEffect: Run Out",
                                                       "TriggerEffect: Run In"}));
    EXPECT_TRUE(maker.HasEffectRunIn());
    // The pending out part runs before the effect is replaced.
    KestorEffect* next = maker.NewEffect();
    EXPECT_NE(next, nullptr);
    EXPECT_FALSE(maker.HasEffectRunIn());
    maker.TriggerEffect();
    EXPECT_EQ(maker.Steps().back(), "TriggerEffect: Run In");
}

TEST_F(TapeStepsTest, AFrozenFrameComesBackOnceAndNothingWithoutOne) {
    StepMaker maker(box);
    EXPECT_EQ(maker.LoadFrozenFrame(), 0);
    EXPECT_FALSE(maker.IsFbufHeld());
    EXPECT_FALSE(maker.Has("LoadFrozenFrame()"));
    RefPtr<Clip> scene(new Clip);
    maker.SaveFrozenFrame(scene);
    EXPECT_TRUE(maker.HasFrozenFrame());
    EXPECT_EQ(maker.GetFrozenClip(), scene);
    EXPECT_EQ(maker.LoadFrozenFrame(), 1);
    EXPECT_EQ(maker.GetFbufClip(), scene);
    EXPECT_FALSE(maker.HasFrozenFrame());
    EXPECT_EQ(maker.LoadFrozenFrame(), 0);
}

TEST_F(TapeStepsTest, TheMakeClockCountsFramesFromItsStart) {
    StepMaker maker(box);
    EXPECT_EQ(maker.GetCurrentPosition(NULL), 0) << "not started";
    maker.StartClock(100);
    plat::Clock::Advance(2000);
    Timecode now;
    maker.GetCurrentPosition(&now);
    // The video's own frames: 30000 / 1001 a second in NTSC, so two seconds are 59.94 of them.
    EXPECT_EQ(now.GetValue(), 159);
    EXPECT_EQ(maker.GetLastPosition(), now);
}

TEST_F(TapeStepsTest, SourceTransportCommandsOnlyWhatTheDeckIsNotDoing) {
    StepMaker maker(box);
    ASSERT_TRUE(hardware.GetSourceDeck(TRUE, TRUE));
    maker.SourcePlay(TRUE);
    EXPECT_EQ(maker.Steps(), (std::vector<std::string>{"SourcePlay", "SetVideoSync LIVE"}));
    plat::Clock::Advance(500);
    maker.ClearSteps();
    maker.SourcePlay(TRUE);
    EXPECT_EQ(maker.Steps(), (std::vector<std::string>{"SourcePlay"})) << "a playing deck is left alone";
    maker.SourcePause(TRUE);
    plat::Clock::Advance(500);
    maker.SourcePause(TRUE);
    EXPECT_EQ(maker.Count("SetVideoSync KR_REVIEW"), 1);
    EXPECT_EQ(box->GetVideoSync(), KR_REVIEW);
}

// ---- whole runs ---------------------------------------------------------------------------------

class TapeRun : public TapeRunTest {
protected:
    TapeRun() { CalibrateDelays(); }
};

TEST_F(TapeRun, OneSceneIsRecordedFromItsSourceFrames) {
    RefPtr<ClipList> movie(new ClipList);
    RefPtr<SourceTape> tape = Tape("a");
    AddScene(*movie, tape, 0, 300, 90);
    movie->LinkClips();
    StepMaker maker;
    Run(maker, movie);
    EXPECT_TRUE(maker.IsCompleted()) << log_kit::TracesAfterHeader("C:\\deck.log");
    std::vector<Stretch> recorded = Recorded();
    ASSERT_FALSE(recorded.empty());
    std::string stretches;
    for (const Stretch& s : recorded)
        stretches += std::to_string(s.first) + "+" + std::to_string(s.frames) + " " + s.tape + "@" +
                     std::to_string(s.from) + "\n";
    // The scene's frames 300 to 389 of the sample tape, one after the other on the record tape:
    // the decks' latencies may move a frame or two, at either end or where a busy machine lets a
    // frame repeat, no more.
    int copied = 0, first = -1, firstSource = 0;
    for (const auto& [position, frame] : Frames()) {
        ASSERT_EQ(frame.first, "sample") << position << "\n" << stretches;
        if (first < 0)
            first = position, firstSource = frame.second;
        EXPECT_NEAR(frame.second, firstSource + (position - first), 2) << position << "\n" << stretches;
        EXPECT_GE(frame.second, 298) << stretches;
        EXPECT_LE(frame.second, 391) << stretches;
        copied++;
    }
    EXPECT_LE(firstSource, 302) << stretches;
    EXPECT_GE(copied, 87) << stretches;
}

}  // namespace

namespace {

// Runs with the make-tape delays calibrated for the bench's infrared record deck.
class TapeMovieRun : public TapeRunTest {
protected:
    TapeMovieRun() {
        std::ofstream(root.Linux("tapes/second.tape"), std::ios::trunc)
            << "[Tape]\nId=3\nLeader=60\nTimecode=1\n"
               "[Scene]\nFrames=900\nPicture=rings\nLuma=110\nCb=90\nCr=170\nTone=659\n";
        CalibrateDelays();
    }
};

std::string TapeMakerDescribe(const std::vector<Stretch>& stretches) {
    std::string out;
    for (const Stretch& s : stretches)
        out += std::to_string(s.first) + "+" + std::to_string(s.frames) + " " +
               (s.tape.empty() ? std::string("own") : s.tape + "@" + std::to_string(s.from)) + "\n";
    return out;
}

TEST_F(TapeMovieRun, AMovieOfTwoTapesAStillATitleAndTransitionsIsMadeOnTape) {
    RefPtr<ClipList> movie(new ClipList);
    RefPtr<SourceTape> a = Tape("a"), b = Tape("b");
    Add(*movie, Transition::TransitionOfType(Transition::typeDissolve, 0), 0, 0, 15);
    AddScene(*movie, a, 0, 300, 90);
    AddScene(*movie, a, 90, 1000, 60);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0x00FF8000)), 0, 150, 60);
    AddScene(*movie, b, 210, 600, 90);
    Add(*movie, Transition::TransitionOfType(Transition::typeFade, 0), 0, 285, 15);
    CRect titleBox(20, 20, 140, 100);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFFFFFFFF, &titleBox)), 1, 100, 30);
    movie->LinkClips();

    InsertTapeOnAnswer("sample");
    InsertTapeOnAnswer("second");
    StepMaker maker;
    Run(maker, movie);
    const std::string log = log_kit::TracesAfterHeader("C:\\deck.log");
    EXPECT_TRUE(maker.IsCompleted()) << log;
    EXPECT_EQ(plat::dialogs::PendingAnswers(), 0u) << "the first tape and the change were asked for";
    // Frame by frame: the opening dissolve out of black, the first scene, the second with the
    // title over it, the still, the scene of the other tape, and the fade to black; every scene on
    // its source frames, a cut or an edge of a title or transition at most a frame off.
    const std::string recorded = TapeMakerDescribe(Recorded());
    const int first = RecordTape().RecordedPositions().front();
    EXPECT_EQ(tape_kit::CompareMovie(RecordTape(), Finder(), *movie,
                                     [&](const Clip& clip) {
                                         return clip.GetScene()->GetSourceTape() == a ? "sample" : "second";
                                     },
                                     first),
              "")
        << recorded;
    auto frames = Frames();
    // Nothing is recorded after the movie.
    EXPECT_LE(frames.rbegin()->first, first + 299) << recorded;
    // Every effect was released, and the record deck was stopped at the end.
    EXPECT_TRUE(maker.Has("TriggerEffect: Run In"));
    EXPECT_FALSE(maker.IsRecording());
}

}  // namespace

// ---- source positioning -------------------------------------------------------------------------

namespace {

// A sampler that cannot start: every synchronisation fails and the seek goes uncorrected.
class DeadSampler : public Capturer {
public:
    DeadSampler() : Capturer(FALSE) {}
    BOOL StartSampling(TapeSync*, int) override { return FALSE; }
};
Capturer* MakeDeadSampler() { return new DeadSampler; }

class Positioning : public TapeRunTest {
protected:
    Positioning() { TapeSync::SetSamplerMaker(&MakeDeadSampler); }
    ~Positioning() override { TapeSync::SetSamplerMaker(NULL); }
    // A Control-M source deck: a counter without timecode that resets when the tape is rewound.
    void ControlMDeck(int position, const char* tape = "sample") {
        std::ofstream(root.Linux("tapes/long.tape"), std::ios::trunc)
            << "[Tape]\nId=4\nLeader=60\nTimecode=0\n[Scene]\nFrames=12000\nPicture=rings\n";
        Bench(std::string("[Ports]\nLPT1=box\nCOM1=deckcable\n[Source deck]\nProtocol=Pan5\nTape=") + tape +
              "\nDeviceType=0\n"
              "Position=" + std::to_string(position) + "\n[Record deck]\nProtocol=Infrared\nTape=blank\n"
              "CodeSet=Aldana 2\n");
        settings->SetSourceDeckType(2);
        EXPECT_TRUE(hardware.GetSourceDeck(TRUE, TRUE));
    }
    int SourcePosition() {
        int position = 0;
        hardware.GetSourceStatus(&position, NULL);
        return position;
    }
    std::vector<std::string> Questions() {
        std::vector<std::string> out;
        for (const auto& r : plat::dialogs::RecordedDialogs())
            out.push_back(r.caption);
        return out;
    }
};

TEST_F(Positioning, ATimecodeDeckSeeksWithoutRewindAndAsksAboutATapeWithoutTimecode) {
    ASSERT_TRUE(hardware.GetSourceDeck(TRUE, TRUE));
    StepMaker maker;
    RefPtr<SourceTape> tape = Tape("a");
    ASSERT_TRUE(maker.RecalibrateTape(tape, TRUE, TRUE));
    EXPECT_TRUE(maker.Has("TapeMaker::RecalibrateTape(): Lanc Deck is using timecode"));
    EXPECT_TRUE(settings->GetSourceDeckTimeCode());
    EXPECT_FALSE(TapeMaker::GetUseTapeSync());
    EXPECT_TRUE(plat::dialogs::RecordedDialogs().empty());
    ASSERT_TRUE(maker.SourcePlayAndSync(tape, 900));
    EXPECT_NEAR(SourcePosition(), 900, 2);
    EXPECT_FALSE(maker.Has("SyncToPosition"));

    // A tape captured without timecode on this deck: asked; Cancel stops the deck and the run.
    tape->SetHasTimecode(FALSE);
    plat::dialogs::PushButton(plat::dialogs::DialogKind::Any, IDCANCEL);
    EXPECT_FALSE(maker.RecalibrateTape(tape, TRUE, TRUE));
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), 1u);
    plat::Clock::Advance(1000);
    EXPECT_EQ(maker.GetSourceState(), 1);
}

TEST_F(Positioning, ACounterDeckRewindsToTheTapeStartAndAsksAboutATapeWithTimecode) {
    ControlMDeck(900);
    StepMaker maker;
    RefPtr<SourceTape> tape = Tape("a");
    tape->SetHasTimecode(FALSE);
    ASSERT_TRUE(maker.RecalibrateTape(tape, TRUE, TRUE)) << ::testing::PrintToString(maker.Steps())
                                                         << ::testing::PrintToString(Questions())
                                                         << log_kit::TracesAfterHeader("C:\\deck.log");
    EXPECT_FALSE(maker.Has("TapeMaker::RecalibrateTape(): Lanc Deck is using timecode"));
    EXPECT_LE(SourcePosition(), 0) << "rewound to the start";
    EXPECT_TRUE(TapeMaker::GetUseTapeSync());
    // Captured with timecode: asked first.
    tape->SetHasTimecode(TRUE);
    plat::dialogs::PushButton(plat::dialogs::DialogKind::Any, IDCANCEL);
    EXPECT_FALSE(maker.RecalibrateTape(tape, TRUE, TRUE));
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), 1u);
}

TEST_F(Positioning, SynchronisedSeeksFallBackByTheirDistanceFromTheTapeStart) {
    ControlMDeck(0, "long");
    RefPtr<SourceTape> tape = Tape("a");
    tape->SetHasTimecode(FALSE);
    ASSERT_TRUE(tape->CreateTapeSync());
    const int fps = Timecode::GetFramesPerSecond();
    struct Case {
        int seconds;
        bool rewinds;  // the tape goes back to its start before the seek
        bool syncs;    // a synchronisation is tried
    } cases[] = {{10, true, false}, {60, true, true}, {320, false, true}};
    for (const Case& c : cases) {
        StepMaker maker;
        TapeMaker::SetUseTapeSync(TRUE);
        const int position = c.seconds * fps;
        ASSERT_TRUE(maker.SyncToPosition(tape, position, 1)) << c.seconds;
        EXPECT_EQ(maker.Has("SyncToPosition: Doing rewind to start followed by regular seek"), c.rewinds)
            << c.seconds;
        EXPECT_EQ(maker.Has("  !! SyncToPosition: tape_sync->SyncTo("), c.syncs) << c.seconds;
        EXPECT_TRUE(maker.Has("SyncToPosition: seeking to corrected position")) << c.seconds;
        // The counter runs a little fast: the deck stands near the position by its own counter.
        EXPECT_NEAR(SourcePosition(), position, 3) << c.seconds;
    }
    // A position of 0 is a plain seek, never a synchronisation.
    StepMaker maker;
    TapeMaker::SetUseTapeSync(TRUE);
    maker.SourcePlayAndSync(tape, 0);
    EXPECT_TRUE(maker.Has("SetVideoSync KR_REVIEW"));
    EXPECT_FALSE(maker.Has("SyncToPosition"));
}

TEST_F(Positioning, CancelStopsASeekThroughItsCallback) {
    StepMaker maker;
    RefPtr<SourceTape> tape = Tape("a");
    ASSERT_TRUE(hardware.GetSourceDeck(TRUE, TRUE));
    // Cancelled: the seek's first progress call hands the cancel to the driver.
    maker.Cancel();
    EXPECT_FALSE(maker.SourcePlayAndSync(tape, 3000));
    EXPECT_LT(SourcePosition(), 2900);
}

TEST_F(Positioning, ADeckThatNeverFinishesRewindingEndsTheRunWithAMessage) {
    ControlMDeck(900);
    TapeMaker::SetPollTimeout(30000);
    StepMaker maker;
    RefPtr<SourceTape> tape = Tape("a");
    tape->SetHasTimecode(FALSE);
    // The deck answers "rewinding" for ever.
    cable->Faults().oddState[0] = devices::DriverCode(4);
    ASSERT_TRUE(hardware.GetSourceDeck(TRUE, TRUE));
    CString shown;
    plat::dialogs::ScriptedAnswer box;
    box.kind = plat::dialogs::DialogKind::Dialog;
    box.button = IDYES;
    box.action = [&](HWND window) {
        if (auto* trouble = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(window)))
            shown = trouble->m_text;
    };
    plat::dialogs::PushAnswer(box);
    EXPECT_FALSE(maker.RecalibrateTape(tape, FALSE, FALSE));
    EXPECT_TRUE(maker.Has("TapeMaker::RecalibrateTape(): the source deck did not finish rewinding"));
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), 1u);
    EXPECT_STREQ(static_cast<LPCTSTR>(shown), "The source deck did not finish rewinding. Making the movie was stopped.");
}

// An infrared source deck is rewound by the user: the tape run asks with its own wording (the
// template that says the tape is rewound to find its place again), not capture's.
TEST_F(Positioning, AnInfraredSourceDeckIsConfirmedRewoundWithTheTapeRunsWording) {
    settings->SetSourceDeckType(3);
    Bench("[Ports]\nLPT1=box\nCOM1=deckcable\n[Source deck]\nProtocol=IRSRC\nTape=sample\nCodeSet=Aldana 1\n"
          "[Record deck]\nProtocol=Infrared\nTape=blank\nCodeSet=Aldana 2\n");
    WritePrivateProfileStringA("Infrared Source", "Remote File", "Aldana Camcorder",
                               "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
    ASSERT_TRUE(hardware.GetSourceDeck(TRUE, TRUE));
    StepMaker maker;
    RefPtr<SourceTape> tape = Tape("a");
    tape->SetHasTimecode(FALSE);
    std::string texts;
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::Dialog;
    answer.button = IDCANCEL;
    answer.action = [&](HWND dialog) {
        for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            char text[256] = {};
            ::GetWindowTextA(child, text, sizeof text);
            texts += std::string(text) + "|";
        }
    };
    plat::dialogs::PushAnswer(answer);
    EXPECT_FALSE(maker.RecalibrateTape(tape, TRUE, TRUE));
    EXPECT_NE(texts.find("To find its place again"), std::string::npos) << texts;
    EXPECT_EQ(plat::dialogs::PendingAnswers(), 0u);
}

}  // namespace

// ---- the run: its limits, pause and resume, cancel ----------------------------------------------

namespace {

class RunControl : public TapeMovieRun {
protected:
    RefPtr<ClipList> OneScene(int frames) {
        RefPtr<ClipList> movie(new ClipList);
        AddScene(*movie, Tape("a"), 0, 300, frames);
        movie->LinkClips();
        return movie;
    }
    // Two scenes of 120 frames, from 300 and from 1000 on the sample tape.
    RefPtr<ClipList> TwoScenes() {
        RefPtr<ClipList> movie(new ClipList);
        RefPtr<SourceTape> tape = Tape("a");
        AddScene(*movie, tape, 0, 300, 120);
        AddScene(*movie, tape, 120, 1000, 120);
        movie->LinkClips();
        return movie;
    }
    int FramesOf(int from, int to) {
        int n = 0;
        for (const auto& [position, frame] : Frames())
            n += frame.first == "sample" && frame.second >= from && frame.second < to;
        return n;
    }
    // Makes the request on the worker once the first segment records past the position.
    static void AtFirstRecording(StepMaker& maker, int position, std::function<void(TapeMaker&)> request) {
        maker.onStep = [position, request, done = false](StepMaker& m, const std::string& step) mutable {
            if (!done && step.rfind("PrimaryMaker::Run: Recording", 0) == 0) {
                done = true;
                // The tape runs on to the position first.
                while (m.GetSourcePosition(NULL) < 300 + position) {
                }
                m.SetLastPosition(position);
                request(m);
            }
        };
    }
};

TEST_F(RunControl, TheRangeIsCutToTheMovieAndMissingDecksEndTheRunAtOnce) {
    RefPtr<ClipList> movie = OneScene(60);
    struct Case {
        int end, made;
    } cases[] = {{0, 60}, {5000, 60}};
    for (const Case& c : cases) {
        StepMaker maker;
        {
            tape_kit::RunOwnsClock owns;
            ASSERT_TRUE(maker.DoMakeTape(NULL, movie, 0, c.end, 0));
            EXPECT_EQ(maker.GetEnd(), c.made) << c.end;
            maker.WaitForWorker();
        }
        EXPECT_TRUE(maker.IsCompleted()) << c.end;
    }
    // Without a source deck: the trouble box, and nothing started.
    Bench("[Ports]\nLPT1=box\nCOM1=deckcable\n[Record deck]\nProtocol=Infrared\nTape=blank\nCodeSet=Aldana 2\n");
    hardware.DisconnectDecks();
    plat::dialogs::ClearRecordedDialogs();
    StepMaker maker;
    EXPECT_FALSE(maker.DoMakeTape(NULL, movie, 0, 0, 0));
    EXPECT_FALSE(maker.IsBusy());
    // The connection manager's own report, then the run's.
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), 2u);
}

TEST_F(RunControl, APausedRunLeavesTheRecordDeckPausedAndResumesWhereItStopped) {
    RefPtr<ClipList> movie = TwoScenes();
    StepMaker maker;
    AtFirstRecording(maker, 60, [](TapeMaker& m) { m.Pause(); });
    {
        tape_kit::RunOwnsClock owns;
        ASSERT_TRUE(maker.DoMakeTape(NULL, movie, 0, 0, 0));
        maker.WaitForWorker();
    }
    maker.onStep = nullptr;
    EXPECT_FALSE(maker.IsCompleted());
    EXPECT_TRUE(maker.GetResume());
    EXPECT_FALSE(maker.IsRecording());
    int state = 0;
    hardware.GetRecordStatus(NULL, &state);
    EXPECT_EQ(state, 23) << "record pause";
    EXPECT_EQ(FramesOf(1000, 1120), 0) << "the second scene waits";
    const int resumeAt = maker.GetResumePosition().GetValue();
    EXPECT_GE(resumeAt, 60 + maker.GetPauseDelay());
    const size_t asked = plat::dialogs::RecordedDialogs().size();

    // Resumed: no tape question, no tape check, and the tape goes on from the pause.
    maker.ClearSteps();
    Run(maker, movie, resumeAt, 0, 1);
    EXPECT_TRUE(maker.IsCompleted());
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), asked);
    EXPECT_FALSE(maker.Has("TapeMaker::RecalibrateTape"));
    EXPECT_NEAR(FramesOf(300, 420), 120, 8) << TapeMakerDescribe(Recorded());
    EXPECT_NEAR(FramesOf(1000, 1120), 120, 4) << TapeMakerDescribe(Recorded());
}

// The pause seen late in its frame, or a frame and more after the last position the run read:
// the resumed run still goes on from the frame after the last one written, and the tape holds
// each frame of the scenes once, in order, with nothing between them.
TEST_F(RunControl, APauseSeenLateLeavesNoFrameTheResumedRunDoesNotKnowOf) {
    RefPtr<ClipList> movie = TwoScenes();
    for (const int lateMs : {0, 20, 45}) {
        if (std::shared_ptr<devices::Tape> blank = cable->FindTape("blank"))
            blank->Erase();
        StepMaker maker;
        AtFirstRecording(maker, 60, [lateMs](TapeMaker& m) {
            m.Pause();
            plat::Clock::Advance(lateMs);
        });
        {
            tape_kit::RunOwnsClock owns;
            ASSERT_TRUE(maker.DoMakeTape(NULL, movie, 0, 0, 0));
            maker.WaitForWorker();
        }
        maker.onStep = nullptr;
        Run(maker, movie, maker.GetResumePosition(), 0, 1);
        EXPECT_TRUE(maker.IsCompleted()) << lateMs;
        const auto frames = Frames();
        ASSERT_FALSE(frames.empty());
        std::string faults;
        int position = frames.begin()->first - 1, from = -1;
        for (const auto& [at, frame] : frames) {
            const bool next = from < 0 || frame.second == from + 1 || (from < 1000 && frame.second >= 1000);
            if (at != position + 1 || frame.first != "sample" || !next)
                faults += " " + std::to_string(at) + "=" + (frame.first.empty() ? "black" : frame.first) + "@" +
                          std::to_string(frame.second);
            position = at;
            from = frame.second;
        }
        EXPECT_EQ(faults, "") << lateMs << " ms late\n" << TapeMakerDescribe(Recorded());
    }
}

TEST_F(RunControl, ACancelledRunStopsTheRecordDeckAndIsNotCompleted) {
    RefPtr<ClipList> movie = TwoScenes();
    StepMaker maker;
    AtFirstRecording(maker, 30, [](TapeMaker& m) { m.Cancel(); });
    {
        tape_kit::RunOwnsClock owns;
        ASSERT_TRUE(maker.DoMakeTape(NULL, movie, 0, 0, 0));
        maker.WaitForWorker();
    }
    EXPECT_FALSE(maker.IsCompleted());
    EXPECT_FALSE(maker.GetResume());
    plat::Clock::Advance(1000);
    int state = 0;
    hardware.GetRecordStatus(NULL, &state);
    EXPECT_EQ(state, 1) << "stopped";
    EXPECT_EQ(FramesOf(1000, 1120), 0);
}

TEST_F(RunControl, ATapeThatStopsMovingEndsTheRunWithAMessage) {
    TapeMaker::SetPollTimeout(5000);
    RefPtr<ClipList> movie = OneScene(120);
    StepMaker maker;
    // Once recording, the source deck's counter stands still.
    AtFirstRecording(maker, 20, [this](TapeMaker& m) {
        auto guard = cable->Lock();
        cable->Faults().oddPositionValue[0] = m.GetSourcePosition(NULL).GetValue();
        cable->Faults().oddPosition[0] = true;
    });
    const size_t asked = plat::dialogs::RecordedDialogs().size();
    Run(maker, movie);
    EXPECT_FALSE(maker.IsCompleted());
    EXPECT_TRUE(maker.Has("TapeMaker::RunSegment(): the tape stopped moving"));
    // The question for the tape, then the message.
    EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), asked + 2);
}

// A tape captured to its end gives a last scene that ends on the tape's last frame (1619 of the
// sample tape), and the frames the capture took from the stopped deck after it, which are not on
// the tape at all. The source deck stops at the tape's end: the run makes what the tape has and
// completes, without waiting for frames that never come or blaming the deck.
TEST_F(RunControl, ScenesToAndPastTheTapesEndCompleteTheRun) {
    TapeMaker::SetPollTimeout(5000);
    struct Case {
        const char* what;
        int pastTheEnd;  // frames of a scene after the tape's end
    } cases[] = {{"the last scene ends with the tape", 0}, {"a scene past the tape's end follows", 60}};
    for (const Case& c : cases) {
        if (std::shared_ptr<devices::Tape> blank = cable->FindTape("blank"))
            blank->Erase();
        // The sample tape put in afresh, at its start.
        cable->SetDeck(0, cable->GetOptions().decks[0]);
        RefPtr<ClipList> movie(new ClipList);
        RefPtr<SourceTape> tape = Tape("a");
        AddScene(*movie, tape, 0, 1500, 120);
        if (c.pastTheEnd)
            AddScene(*movie, tape, 120, 1620, c.pastTheEnd);
        movie->LinkClips();
        StepMaker maker;
        const size_t asked = plat::dialogs::RecordedDialogs().size();
        Run(maker, movie);
        EXPECT_TRUE(maker.IsCompleted()) << c.what << "\n" << log_kit::TracesAfterHeader("C:\\deck.log");
        EXPECT_FALSE(maker.Has("TapeMaker::RunSegment(): the tape stopped moving")) << c.what;
        // Only the question for the tape.
        EXPECT_EQ(plat::dialogs::RecordedDialogs().size(), asked + 1) << c.what;
        EXPECT_NEAR(FramesOf(1500, 1620), 120, 4) << c.what << "\n" << TapeMakerDescribe(Recorded());
        EXPECT_FALSE(maker.IsRecording()) << c.what;
    }
}

TEST_F(RunControl, WithoutTheInitialRecordPauseItIsOnlyArmed) {
    settings->SetSendInitialRecPause(FALSE);
    settings->SetSendFinalStop(FALSE);
    RefPtr<ClipList> movie = OneScene(30);
    StepMaker maker;
    Run(maker, movie);
    EXPECT_TRUE(maker.IsCompleted());
    EXPECT_FALSE(Traced("The record deck is paused for recording."));
    // No final stop: the deck is left as the last pause put it.
    int state = 0;
    hardware.GetRecordStatus(NULL, &state);
    EXPECT_NE(state, 1);
}

TEST_F(RunControl, AStillBetweenFadesIsOneEffectAndFadesInAndOut) {
    RefPtr<ClipList> movie(new ClipList);
    Add(*movie, Transition::TransitionOfType(Transition::typeFade, 0), 0, 0, 20);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFFFFFFFF)), 0, 0, 120);
    Add(*movie, Transition::TransitionOfType(Transition::typeFade, 0), 0, 100, 20);
    movie->LinkClips();
    StepMaker maker;
    Run(maker, movie);
    EXPECT_TRUE(maker.IsCompleted());
    // One effect carries both halves: loaded once, run in and out once.
    EXPECT_EQ(maker.Count("LoadEffect()"), 1);
    EXPECT_EQ(maker.Count("TriggerEffect: Run In"), 1);
    EXPECT_EQ(maker.Count("TriggerEffect: Run Out"), 1);
    // Out of black into the white still; the out part runs at the second fade, which ends the
    // movie: as in the movie file it darkens the still over its whole length, black at its end.
    EXPECT_LT(Luma(1), 60);
    EXPECT_GT(Luma(60), 200);
    for (int p = 101; p < 120; p++)
        EXPECT_LT(Luma(p), Luma(p - 1)) << p;
    EXPECT_GT(Luma(110), 60);
    EXPECT_LT(Luma(119), 40);
    const std::vector<std::string> steps = maker.Steps();
    EXPECT_LT(std::find(steps.begin(), steps.end(), "TriggerEffect: Run In"),
              std::find(steps.begin(), steps.end(), "TriggerEffect: Run Out"));
}

}  // namespace

namespace {

TEST(TapeSyncEdges, APositionFarOutsideTheCounterDataFindsNoEdgeAndCostsNothing) {
    TapeSync sync;
    sync.SetSampleCount(400);
    sync.BeginCounterData();
    for (int i = 0; i < 400; i++)
        sync.AddSample(i >= 200 && i < 203 ? 60 : 2, 100, 0);
    sync.EndCounterData();
    const int edge = sync.FindPOI(260, TRUE);
    EXPECT_GE(edge, 195);
    EXPECT_LE(edge, 200);
    // Far before the tape or far past it: the walk keeps to the counter data.
    EXPECT_EQ(sync.FindPOI(INT_MIN + 5, FALSE), -1);
    EXPECT_EQ(sync.FindPOI(INT_MAX - 5, TRUE), -1);
    EXPECT_EQ(sync.FindEdge(INT_MIN, INT_MAX), edge);
}

}  // namespace

namespace {

// Transitions that the next segment makes: a dissolve between two scenes, from the first scene's
// grabbed last frame into the second scene playing, and a fade from a scene into a still.
TEST_F(TapeMovieRun, TransitionsIntoTheNextClipAreMadeByItsSegment) {
    RefPtr<ClipList> movie(new ClipList);
    RefPtr<SourceTape> a = Tape("a");
    AddScene(*movie, a, 0, 300, 90);
    Add(*movie, Transition::TransitionOfType(Transition::typeDissolve, 0), 0, 75, 15);
    AddScene(*movie, a, 75, 1000, 105);
    Add(*movie, Transition::TransitionOfType(Transition::typeFade, 0), 0, 150, 30);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFFFFFFFF)), 0, 150, 90);
    movie->LinkClips();

    InsertTapeOnAnswer("sample");
    StepMaker maker;
    Run(maker, movie);
    const std::string log = log_kit::TracesAfterHeader("C:\\deck.log");
    EXPECT_TRUE(maker.IsCompleted()) << log;
    auto frames = Frames();
    const std::string recorded = TapeMakerDescribe(Recorded());
    // Frame by frame, away from the cuts: the first scene up to the dissolve, the dissolve's own
    // pictures (the first scene does not run on under it), then the second scene from where the
    // dissolve takes it.
    for (int p = 0; p <= 146; p++) {
        if ((p > 72 && p < 78) || (p > 88 && p < 93))
            continue;
        ASSERT_TRUE(frames.count(p)) << p << "\n" << recorded;
        if (p >= 78 && p <= 88) {
            EXPECT_EQ(frames[p].first, "") << p << "\n" << recorded;
            continue;
        }
        EXPECT_EQ(frames[p].first, "sample") << p << "\n" << recorded;
        EXPECT_NEAR(frames[p].second, p <= 72 ? 300 + p : 1000 + (p - 75), 2) << p << "\n" << recorded;
    }
    // The fade: the scene darkens to black by the middle and the still comes up out of it.
    EXPECT_GT(Luma(148), 60) << recorded;
    EXPECT_LT(Luma(163), Luma(155));
    EXPECT_LT(Luma(163), 30);
    EXPECT_LT(Luma(168), Luma(174));
    EXPECT_LT(Luma(168), 100);
    // The still, away from the run's end: where the record pause lands moves by a few frames with
    // the infrared send's timing on a busy machine.
    for (int p = 182; p < 234; p++)
        EXPECT_GT(Luma(p), 200) << p;
    EXPECT_LE(frames.rbegin()->first, 242) << recorded;
    EXPECT_EQ(maker.Count("GrabFrame"), 1) << "the first scene's last frame";
}

}  // namespace

namespace {

// Fades on the box, read back from the record deck's tape: a fade to black ends black, a still
// after a fade comes up out of black, and a short fade starts on its own frame. The scenes are the
// sample tape's plain grey stretch (luma 200) so that a fade shows in every frame's brightness.
class FadeRun : public TapeMovieRun {
protected:
    std::string Lumas(int from, int to) {
        std::string out;
        for (int p = from; p <= to; p++)
            out += std::to_string(p) + ":" + std::to_string(Luma(p)) + " ";
        return out;
    }
};

TEST_F(FadeRun, AStillFadingOutAtTheEndOfTheMovieEndsInBlack) {
    RefPtr<ClipList> movie(new ClipList);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFFFFFFFF)), 0, 0, 90);
    Add(*movie, Transition::TransitionOfType(Transition::typeFade, 0), 0, 60, 30);
    movie->LinkClips();
    StepMaker maker;
    Run(maker, movie);
    EXPECT_TRUE(maker.IsCompleted());
    const std::string lumas = Lumas(50, 92);
    for (int p = 10; p < 58; p++)
        EXPECT_GT(Luma(p), 200) << p << " " << lumas;
    // As in the movie file, the fade that ends the movie darkens the still over its whole length:
    // black at its last frame.
    for (int p = 61; p < 90; p++)
        EXPECT_LT(Luma(p), Luma(p - 1)) << p << " " << lumas;
    EXPECT_GT(Luma(75), 60) << lumas;
    EXPECT_LT(Luma(89), 30) << lumas;
}

TEST_F(FadeRun, AStillAfterAFadeComesUpOutOfBlack) {
    RefPtr<ClipList> movie(new ClipList);
    AddScene(*movie, Tape("a"), 0, 880, 90);
    Add(*movie, Transition::TransitionOfType(Transition::typeFade, 0), 0, 75, 30);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFFFFFFFF)), 0, 75, 90);
    movie->LinkClips();
    InsertTapeOnAnswer("sample");
    StepMaker maker;
    Run(maker, movie);
    EXPECT_TRUE(maker.IsCompleted());
    const std::string lumas = Lumas(70, 110);
    // The scene darkens to black at the fade's middle, where the still's segment takes over; the
    // still comes up out of black frame by frame, never white before it has faded in.
    // Where the decks' latencies put the cut moves by a frame: the darkest frame is found near the
    // middle.
    int darkest = 87;
    for (int p = 88; p <= 93; p++)
        if (Luma(p) < Luma(darkest))
            darkest = p;
    EXPECT_LT(Luma(darkest), 25) << lumas;
    for (int p = darkest - 10; p < darkest; p++)
        EXPECT_GE(Luma(p), Luma(p + 1)) << p << " " << lumas;
    for (int p = darkest; p < darkest + 12; p++)
        EXPECT_LE(Luma(p), Luma(p + 1)) << p << " " << lumas;
    for (int p = 107; p < 150; p++)
        EXPECT_GT(Luma(p), 200) << p << " " << lumas;
}

// The worker sends the record pause P frames before the segment's end; the fade due while the
// pause's infrared light still sends is triggered on its frame all the same.
TEST_F(FadeRun, AFadeOutShorterThanTwiceThePauseDelayStartsOnItsFrame) {
    const int fade = 6;
    ASSERT_LT(fade, 2 * settings->GetPauseDelay());
    RefPtr<ClipList> movie(new ClipList);
    AddScene(*movie, Tape("a"), 0, 880, 90);
    Add(*movie, Transition::TransitionOfType(Transition::typeFade, 0), 0, 90 - fade, fade);
    movie->LinkClips();
    InsertTapeOnAnswer("sample");
    StepMaker maker;
    Run(maker, movie);
    EXPECT_TRUE(maker.IsCompleted());
    const std::string lumas = Lumas(78, 92);
    // Where the record deck's latencies put the tape's frames moves the start by up to two frames;
    // a send that held the worker started it nine frames late.
    EXPECT_GT(Luma(90 - fade - 3), 180) << lumas;
    // The fade ends the movie: as in the movie file it takes the scene to black over its whole
    // length, darker at once and black at its last frame.
    EXPECT_LT(Luma(90 - fade + 2), 150) << lumas;
    EXPECT_LT(Luma(89), 40) << lumas;
}

}  // namespace

namespace {

// The movies a user makes first: scenes and a still with wipes between them and a title, over a
// scene or running on past the pictures. Each run completes, and the makers hand the box's
// buffers to each other without a wrong-clip release.
TEST_F(TapeMovieRun, OrdinaryMoviesCompleteAndReleaseEachBufferForItsHolder) {
    const CRect titleBox(20, 20, 140, 100);
    auto still = [&](ClipList& movie, int at, int frames) {
        Add(movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFF2060C0)), 0, at, frames);
    };
    auto title = [&](ClipList& movie, int at, int frames) {
        Add(movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFFFFFFFF, &titleBox)), 1, at, frames);
    };
    struct Case {
        const char* name;
        std::function<void(ClipList&)> make;
    } cases[] = {
        {"a scene, an edge wipe into a still, a title over the scene",
         [&](ClipList& m) {
             AddScene(m, Tape("a"), 0, 300, 90);
             Add(m, Transition::TransitionOfType(16, 0), 0, 75, 15);
             still(m, 75, 60);
             title(m, 20, 40);
         }},
        {"a scene, a circle wipe into a still",
         [&](ClipList& m) {
             AddScene(m, Tape("a"), 0, 300, 90);
             Add(m, new CircleWipe(0, 0, 0), 0, 75, 15);
             still(m, 75, 60);
         }},
        {"a still, an edge wipe into a scene",
         [&](ClipList& m) {
             still(m, 0, 60);
             Add(m, Transition::TransitionOfType(16, 0), 0, 45, 15);
             AddScene(m, Tape("a"), 45, 300, 90);
         }},
        {"two scenes with a dissolve",
         [&](ClipList& m) {
             AddScene(m, Tape("a"), 0, 300, 90);
             Add(m, Transition::TransitionOfType(Transition::typeDissolve, 0), 0, 75, 15);
             AddScene(m, Tape("a"), 75, 1000, 60);
         }},
        {"a title past the pictures",
         [&](ClipList& m) {
             AddScene(m, Tape("a"), 0, 300, 90);
             Add(m, Transition::TransitionOfType(16, 0), 0, 75, 15);
             still(m, 75, 60);
             title(m, 110, 55);
         }},
        {"a title over a still",
         [&](ClipList& m) {
             still(m, 0, 90);
             title(m, 20, 40);
         }},
        {"a scene, a still and CD audio under them",
         [&](ClipList& m) {
             AddScene(m, Tape("a"), 0, 300, 60);
             still(m, 60, 45);
             RefPtr<Clip> cd(new Clip(new CdAsset(CString("Songs"), 105, CString("1246576928"), 0, CString("Track 1")), 0, 4));
             cd->SetDuration(105);
             m.AddTail(cd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<ClipList> movie(new ClipList);
        c.make(*movie);
        movie->LinkClips();
        InsertTapeOnAnswer("sample");
        StepMaker maker;
        Run(maker, movie);
        plat::dialogs::ClearAnswers();
        const std::string steps = ::testing::PrintToString(maker.Steps());
        EXPECT_TRUE(maker.IsCompleted()) << steps;
        EXPECT_EQ(maker.Count("ReleaseFbuf wrong clip!"), 0) << steps;
        EXPECT_EQ(maker.Count("ReleaseAbuf wrong clip!"), 0) << steps;
    }
}

}  // namespace

namespace {

// A wipe from a scene into a still that ends the movie: the still stays on the tape for its whole
// length after the wipe has brought it in, with or without a title over the scene before.
TEST_F(TapeMovieRun, AStillAfterAWipeStaysOnTheTapeToTheEnd) {
    const CRect titleBox(20, 20, 140, 100);
    const CRect spot(30, 30, 90, 70);
    for (const bool title : {false, true}) {
        SCOPED_TRACE(title ? "a title over the scene" : "no title");
        plat::dialogs::ClearAnswers();
        if (std::shared_ptr<devices::Tape> blank = cable->FindTape("blank"))
            blank->Erase();
        RefPtr<ClipList> movie(new ClipList);
        AddScene(*movie, Tape("a"), 0, 300, 90);
        Add(*movie, Transition::TransitionOfType(16, 0), 0, 75, 15);
        RefPtr<Dib> stillPicture = Picture(0xFF2060C0);
        stillPicture->Set(0xFFE0C040, &spot);
        Clip* still = Add(*movie, GraphicAsset::GraphicAssetOfDib(stillPicture), 0, 75, 90);
        if (title)
            Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFFFFFFFF, &titleBox)), 1, 20, 40);
        movie->LinkClips();
        InsertTapeOnAnswer("sample");
        StepMaker maker;
        Run(maker, movie);
        ASSERT_TRUE(maker.IsCompleted());
        const int first = RecordTape().RecordedPositions().front();
        EXPECT_EQ(tape_kit::CompareScenes(RecordTape(), *movie, "sample", first), "");
        // The still after the wipe, two frames in from either end (the record deck's latencies), as
        // the box was given it.
        RefPtr<Dib> expected =
            still->GetAsset()->GetPicture(maker.GetTvWidth(), maker.GetTvHeight(), maker.GetAspectFactor());
        ASSERT_TRUE(expected);
        EXPECT_EQ(tape_kit::ComparePicture(RecordTape(), Finder(), first + 92, 71, *expected), "")
            << TapeMakerDescribe(Recorded());
    }
}

}  // namespace


namespace {

// The user's holiday movie: a scene of the camcorder's tape, a wipe into a scene of another part of
// it with a title over it, and a wipe into a still that ends the movie. Made three times, the tape
// holds the movie frame for frame (every scene on its source frames, none repeated or passed over;
// the wipes, the title and the cuts on their frames, give or take one), and every time the same
// frames, whatever turns a busy machine gives the run's worker.
TEST_F(TapeMovieRun, EveryFrameOnTheTapeIsTheMoviesAndTheSameEachTime) {
    RefPtr<ClipList> movie(new ClipList);
    RefPtr<SourceTape> tape = Tape("a");
    AddScene(*movie, tape, 0, 154, 60);
    Add(*movie, Transition::TransitionOfType(16, 0), 0, 45, 15);
    AddScene(*movie, tape, 45, 650, 240);
    Add(*movie, Transition::TransitionOfType(16, 0), 0, 255, 30);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFF2060C0)), 0, 255, 120);
    const CRect titleBox(20, 20, 140, 100);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFFFFFFFF, &titleBox)), 1, 90, 120)->SetFreeStanding(TRUE);
    movie->LinkClips();
    // Laid out as the make-tape panel lays it out.
    movie = tape_kit::LaidOutForMaking(*movie);
    std::vector<std::string> tapes;
    for (int run = 0; run < 3; run++) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        plat::dialogs::ClearAnswers();
        if (std::shared_ptr<devices::Tape> blank = cable->FindTape("blank"))
            blank->Erase();
        InsertTapeOnAnswer("sample");
        StepMaker maker;
        Run(maker, movie);
        ASSERT_TRUE(maker.IsCompleted());
        devices::Tape& record = RecordTape();
        const std::vector<int> positions = record.RecordedPositions();
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(tape_kit::UnrecordedPositions(record), "");
        EXPECT_EQ(tape_kit::CompareMovie(record, Finder(), *movie, [](const Clip&) { return std::string("sample"); },
                                         positions.front()),
                  "")
            << TapeMakerDescribe(Recorded());
        // What each frame shows, from the first recorded on: its source frame and every line of it.
        std::string frames;
        for (int position : positions) {
            devices::Tape::Base base;
            int lines = 0;
            record.RecordedFrame(position, &base, &lines);
            const std::vector<uint8_t> rgb = devices::FrameToRgb(record, position, 480, Finder());
            uint64_t hash = 1469598103934665603ull;
            for (uint8_t byte : rgb)
                hash = (hash ^ byte) * 1099511628211ull;
            frames += std::to_string(position - positions.front()) + " " + base.tape + "@" +
                      std::to_string(base.position) + " " + std::to_string(hash) + "\n";
        }
        tapes.push_back(frames);
    }
    EXPECT_EQ(tapes[1], tapes[0]);
    EXPECT_EQ(tapes[2], tapes[0]);
}

}  // namespace

namespace {

// A make-tape panel whose run's worker is held back at the record deck's commands, as a busy
// machine holds it: each record or pause command goes out the given frames after the run sent it.
class LatePanel : public TapeConformer {
public:
    void RecordDeckCommand(int command) override {
        const bool record = command == 22 && ++records && (!onlyRecord || records == onlyRecord);
        if ((record && lateRecord) || (command == 3 && latePause))
            plat::Clock::Advance(ms ? uint64_t(ms) : static_cast<uint64_t>(Timecode::FramesToMilliseconds(frames)));
        TapeConformer::RecordDeckCommand(command);
    }
    int frames = 0;
    int ms = 0;          // instead of whole frames
    int onlyRecord = 0;  // only the record command of this number (from 1), 0: every one
    int records = 0;
    bool lateRecord = false, latePause = false;
};

// The movie of two scenes, a wipe into a still, made by a worker late at every join: a record
// deck that starts late would leave the segment's first frames off the tape, one that pauses late
// records frames more. The run waits for a late start instead: each scene on the tape at its
// place or later (never earlier, which would mean frames passed over), every frame of it there,
// and the still for its whole length after the wipe.
TEST_F(TapeMovieRun, AWorkerLateAtTheJoinsDelaysTheRunAndPassesOverNoFrame) {
    const int late = 10;
    RefPtr<ClipList> movie(new ClipList);
    AddScene(*movie, Tape("a"), 0, 300, 86);
    AddScene(*movie, Tape("a"), 86, 1000, 240);
    Add(*movie, Transition::TransitionOfType(16, 0), 0, 296, 30);
    Clip* still = Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFF2060C0)), 0, 296, 120);
    movie->LinkClips();
    struct Case {
        const char* name;
        bool record, pause;
    } cases[] = {{"late records", true, false}, {"late pauses", false, true}, {"late records and pauses", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::dialogs::ClearAnswers();
        if (std::shared_ptr<devices::Tape> blank = cable->FindTape("blank"))
            blank->Erase();
        InsertTapeOnAnswer("sample");
        LatePanel panel;
        panel.frames = late;
        panel.lateRecord = c.record;
        panel.latePause = c.pause;
        TapeMaker maker(&panel, NULL);
        Run(maker, movie);
        ASSERT_TRUE(maker.IsCompleted());
        devices::Tape& record = RecordTape();
        const std::string recorded = TapeMakerDescribe(Recorded());
        EXPECT_EQ(tape_kit::UnrecordedPositions(record), "") << recorded;
        const int shift = record.RecordedPositions().front();
        // Each scene where it matches its source frames, and the still after the wipe where it
        // stays for its whole length, from where the clip before matched on.
        int delay = 0;
        bool placed = true;
        for (int i = 0; i < movie->GetCount() && placed; i++) {
            Clip* scene = movie->GetAt(i);
            if (!scene->GetScene())
                continue;
            const std::string wrong = "scene at " + std::to_string(scene->GetStart().GetValue()) + ":";
            int found = -1;
            for (int d = delay; d <= delay + late + 3 && found < 0; d++)
                if (tape_kit::CompareScenes(record, *movie, "sample", shift + d).find(wrong) == std::string::npos)
                    found = d;
            placed = found >= 0;
            EXPECT_TRUE(placed) << wrong << " not on the tape from " << delay << " frames late on\n"
                                << tape_kit::CompareScenes(record, *movie, "sample", shift + delay) << recorded;
            delay = found;
            // Held for whole frames, what the make position follows stands exactly the late
            // frames behind: with only the records late, every scene is where the movie has it.
            if (!c.pause)
                EXPECT_EQ(found, 0) << wrong << " held a frame more or less than the record went out late";
        }
        if (!placed)
            continue;
        RefPtr<Dib> expected =
            still->GetAsset()->GetPicture(maker.GetTvWidth(), maker.GetTvHeight(), maker.GetAspectFactor());
        ASSERT_TRUE(expected);
        const int stillFrom = shift + still->GetStartAfterTransition().GetValue() + 1;
        const int stillFrames = (still->GetEnd() - still->GetStartAfterTransition()).GetValue() - 3;
        auto stillAt = [&](int d) {
            return tape_kit::ComparePicture(record, Finder(), stillFrom + d, stillFrames, *expected);
        };
        bool stillThere = false;
        for (int d = delay; d <= delay + late + 3 && !stillThere; d++)
            stillThere = stillAt(d).empty();
        EXPECT_TRUE(stillThere) << stillAt(delay) << recorded;
        // With only the records late, the holds put every frame at its place: the wipe and the
        // still too, for exactly its length (a hold a frame too long or short moves what follows).
        if (!c.pause)
            EXPECT_EQ(tape_kit::CompareMovie(record, Finder(), *tape_kit::LaidOutForMaking(*movie),
                                             [](const Clip&) { return std::string("sample"); }, shift),
                      "")
                << recorded;
    }
}

// A still's segment runs on the make clock, which turns in the middle of the video's frames: a
// record command held back past the middle of its frame, less than a frame, goes out in the
// video's next frame though the make position still reads the same. The run holds for that frame
// as for any other: the tape is the movie, frame for frame, the still to its last frame.
TEST_F(TapeMovieRun, ARecordHeldBackIntoTheVideosNextFrameIsHeldFor) {
    RefPtr<ClipList> movie(new ClipList);
    AddScene(*movie, Tape("a"), 0, 300, 86);
    Add(*movie, Transition::TransitionOfType(16, 0), 0, 56, 30);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFF2060C0)), 0, 56, 120);
    movie->LinkClips();
    for (int ms : {20, 30, 60}) {
        SCOPED_TRACE(std::to_string(ms) + " ms late");
        plat::dialogs::ClearAnswers();
        if (std::shared_ptr<devices::Tape> blank = cable->FindTape("blank"))
            blank->Erase();
        InsertTapeOnAnswer("sample");
        LatePanel panel;
        panel.ms = ms;
        panel.lateRecord = true;
        panel.onlyRecord = 2;  // the still's, after the scene's
        TapeMaker maker(&panel, NULL);
        Run(maker, movie);
        ASSERT_TRUE(maker.IsCompleted());
        devices::Tape& record = RecordTape();
        EXPECT_EQ(tape_kit::UnrecordedPositions(record), "");
        EXPECT_EQ(tape_kit::CompareMovie(record, Finder(), *tape_kit::LaidOutForMaking(*movie),
                                         [](const Clip&) { return std::string("sample"); },
                                         record.RecordedPositions().front()),
                  "")
            << TapeMakerDescribe(Recorded());
    }
}

}  // namespace

namespace {

// A title to the end of its scene, where the next scene follows by a cut: the record deck's pause
// goes out by infrared before the title's end, which keeps the cable from reading the source
// deck's position for a while; the title stays on the tape to its last frame all the same.
TEST_F(TapeMovieRun, ATitleToTheCutStaysToItsLastFrame) {
    RefPtr<ClipList> movie(new ClipList);
    RefPtr<SourceTape> tape = Tape("a");
    AddScene(*movie, tape, 0, 300, 86);
    AddScene(*movie, tape, 86, 1000, 120);
    const CRect titleBox(20, 20, 140, 100);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFFFFFFFF, &titleBox)), 1, 5, 81);
    movie->LinkClips();
    InsertTapeOnAnswer("sample");
    StepMaker maker;
    Run(maker, movie);
    ASSERT_TRUE(maker.IsCompleted());
    devices::Tape& record = RecordTape();
    ASSERT_FALSE(record.RecordedPositions().empty());
    EXPECT_EQ(tape_kit::CompareMovie(record, Finder(), *movie, [](const Clip&) { return std::string("sample"); },
                                     record.RecordedPositions().front()),
              "")
        << TapeMakerDescribe(Recorded());
}

}  // namespace

namespace {

// A title over a still: the run lays the title into the still's picture before the box gets it.
// The still of the TV size (a bitmap as a user's Beach.bmp is) and the title with soft edges:
// made twice in one session, and once more from the movie as it is opened again (its assets
// afresh), the tape holds the same frames every time, and the still's own picture is left as
// it was. Laid into the still's picture itself, the title's edges would darken a little more on
// every run.
TEST_F(TapeMovieRun, ATitleOverAStillIsTheSameOnEveryRunAndLeavesTheStillAsItWas) {
    const int width = settings->GetMixerVideoWidth(), height = settings->GetMixerVideoHeight();
    RefPtr<Dib> stillPicture(new Dib(width, height, 24));
    stillPicture->Set(0x2060C0);
    const CRect spot(100, 100, 300, 240);
    stillPicture->Set(0xE0C040, &spot);
    RefPtr<Dib> original(new Dib(width, height, 24));
    ASSERT_TRUE(original->Copy(*stillPicture));
    // The title's letters and their half-covered edge.
    const CRect letters(20, 20, 140, 60);
    RefPtr<Dib> titlePicture = Picture(0xFFFFFFFF, &letters);
    const CRect edge(20, 60, 140, 64);
    titlePicture->Set(0x80FFFFFF, &edge);
    Clip* stillClip = NULL;
    auto movieOf = [&](Dib* still, Dib* title) {
        RefPtr<ClipList> movie(new ClipList);
        stillClip = Add(*movie, GraphicAsset::GraphicAssetOfDib(still), 0, 0, 90);
        Add(*movie, GraphicAsset::GraphicAssetOfDib(title), 1, 20, 40);
        movie->LinkClips();
        return movie;
    };
    RefPtr<ClipList> movie = movieOf(stillPicture, titlePicture);
    RefPtr<Asset> kept(stillClip->GetAsset());
    // Each recorded frame, from the first: every line of it.
    auto made = [&](ClipList* list) {
        plat::dialogs::ClearAnswers();
        if (std::shared_ptr<devices::Tape> blank = cable->FindTape("blank"))
            blank->Erase();
        InsertTapeOnAnswer("sample");
        StepMaker maker;
        Run(maker, list);
        EXPECT_TRUE(maker.IsCompleted());
        devices::Tape& record = RecordTape();
        std::vector<std::vector<uint8_t>> frames;
        for (int position : record.RecordedPositions())
            frames.push_back(devices::FrameToRgb(record, position, 480, Finder()));
        return frames;
    };
    const auto first = made(movie);
    ASSERT_FALSE(first.empty());
    auto unchanged = [&](const char* when) {
        RefPtr<Dib> now = kept->GetPicture(width, height, 1.0);
        ASSERT_TRUE(now);
        int changed = 0;
        for (int y = 0; y < height; y++)
            changed += std::memcmp(now->PixelAddress(0, y), original->PixelAddress(0, y), size_t(width) * 3) != 0;
        EXPECT_EQ(changed, 0) << "lines of the still changed " << when;
    };
    unchanged("by the first run");
    const auto second = made(movie);
    unchanged("by the second run");
    ASSERT_EQ(second.size(), first.size());
    int differing = 0;
    for (size_t i = 0; i < first.size(); i++)
        differing += second[i] != first[i];
    EXPECT_EQ(differing, 0) << "frames that differ on the second run";
    // The movie opened again: its assets afresh, from the pictures the user made.
    RefPtr<Dib> stillAgain(new Dib(width, height, 24));
    ASSERT_TRUE(stillAgain->Copy(*original));
    const auto reopened = made(movieOf(stillAgain, titlePicture));
    ASSERT_EQ(reopened.size(), first.size());
    differing = 0;
    for (size_t i = 0; i < first.size(); i++)
        differing += reopened[i] != first[i];
    EXPECT_EQ(differing, 0) << "frames that differ from the movie opened again";
}

}  // namespace
