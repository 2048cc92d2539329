#include <gtest/gtest.h>

#include <vector>

#include "KestorFunctions.h"
#include "KestorPlusDetect.h"
#include "KestorSceneDetector.h"
#include "PlayFixture.h"

namespace {

// A detector whose callback records the frames it was shown and stops at a chosen one.
class Recorder : public KestorPlusDetect {
public:
    using KestorPlusDetect::KestorPlusDetect;
    int SceneCallback(int frame) override {
        frames.push_back(frame);
        return frame != stopAt;
    }
    std::vector<int> frames;
    int stopAt = -1;
};

class Scenes : public PlayTest {
protected:
    explicit Scenes(KR_VIDEO_STANDARD standard = KR_NTSC) : PlayTest(standard) {}

    // Each new frame the box samples shows the next flat luminance of the script; the last one stays.
    void Script(std::vector<int> lumas) {
        script_ = std::move(lumas);
        next_ = 0;
        box->SetVideoInput([this](uint64_t frame, int, int width, uint8_t* y, uint8_t* c) {
            if (!seen_ || frame != lastFrame_) {
                seen_ = true;
                lastFrame_ = frame;
                current_ = script_[std::min(next_++, script_.size() - 1)];
            }
            for (int x = 0; x < width; ++x) {
                y[x] = static_cast<uint8_t>(current_);
                c[x] = 128;
            }
        });
    }

private:
    std::vector<int> script_;
    size_t next_ = 0;
    bool seen_ = false;
    uint64_t lastFrame_ = 0;
    int current_ = 0;
};

TEST_F(Scenes, CutsFoundOnScriptedSamples) {
    Recorder detect(*kestor);
    // A jump stands out against its four neighbours; the first four frames never give a cut.
    Script({100, 100, 100, 100, 100, 100, 140, 140, 140, 140, 140});
    EXPECT_EQ(detect.DetectScene(), 7);
    EXPECT_EQ(box->ImageId(), 5002);
    EXPECT_EQ(kestor->GetVideoSync(), KR_REVIEW);
    EXPECT_EQ(detect.frames.front(), 0);

    // A drop to black: (60, 40, 20, 30, 60) around the cut.
    Script({60, 60, 60, 60, 40, 20, 30, 60, 60, 60});
    EXPECT_EQ(detect.DetectScene(), 6);
    // The dark flag stays from that cut: a new black stretch is reported only once a frame brighter
    // than the dark level has been seen (frame 7, which makes frame 5 the middle of the window);
    // without the flag it would have been frame 2.
    Script({20, 20, 20, 20, 20, 20, 30, 30, 30, 30});
    EXPECT_EQ(detect.DetectScene(), 5);
}

TEST_F(Scenes, DifferencesNeedEnoughNeighboursBelow) {
    Recorder detect(*kestor);
    detect.stopAt = 12;
    // Differences (10, 30, 40, 30, 10): only two neighbours lie more than 13 below.
    Script({100, 100, 100, 100, 100, 110, 140, 180, 150, 140, 140, 140, 140});
    EXPECT_EQ(detect.DetectScene(), 0);
    EXPECT_EQ(kestor->GetErrorCode(), KR_ERR_CANCELLED);
    // A count of 2 takes the frame of difference 30 before it.
    detect.SetSensitivity(13, 25, 255, 2);
    Script({100, 100, 100, 100, 100, 110, 140, 180, 150, 140, 140, 140, 140});
    EXPECT_EQ(detect.DetectScene(), 7);
}

TEST_F(Scenes, CancelFromTheCallback) {
    Recorder detect(*kestor);
    Script({100});
    detect.stopAt = 0;
    EXPECT_EQ(detect.DetectScene(), 0);
    EXPECT_EQ(kestor->GetErrorCode(), KR_ERR_CANCELLED);
    EXPECT_EQ(detect.frames, std::vector<int>{0});
    detect.stopAt = 3;
    detect.frames.clear();
    EXPECT_EQ(detect.DetectScene(), 0);
    EXPECT_EQ(detect.frames, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(Scenes, SingleStepsAndTheRing) {
    Recorder detect(*kestor);
    EXPECT_EQ(detect.SamplesPerLine(), 5);
    EXPECT_EQ(detect.SampleLines(), 240);
    Script({30, 90});
    ASSERT_EQ(detect.SetupKestor(), 1);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(detect.StartSampleGrab(), 1);
        ASSERT_EQ(detect.FinishSampleGrab(), 1);
        detect.ReadSample();
    }
    EXPECT_EQ(detect.GetBuffer(0)[0], 90);
    EXPECT_EQ(detect.GetBuffer(0)[5 * 240 - 1], 90);
    EXPECT_EQ(detect.GetBuffer(-1)[7], 30);
    EXPECT_EQ(detect.GetBuffer(4), detect.GetBuffer(-1));
}

// Grabs one after another, as the detector makes them, take every frame once, however long they
// run; and a grab made on a field pulse takes the frame the pulse came in.
TEST_F(Scenes, GrabsOneAfterAnotherTakeEveryFrameOnce) {
    box->SetVideoInput([](uint64_t frame, int, int width, uint8_t* y, uint8_t* c) {
        for (int x = 0; x < width; ++x) {
            y[x] = static_cast<uint8_t>(16 + frame % 200);
            c[x] = 128;
        }
    });
    Recorder detect(*kestor);
    ASSERT_EQ(detect.SetupKestor(), 1);
    int last = -1;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(detect.StartSampleGrab(), 1);
        ASSERT_EQ(detect.FinishSampleGrab(), 1);
        detect.ReadSample();
        const int luma = detect.GetBuffer(0)[0];
        if (last >= 0)
            ASSERT_EQ(luma, 16 + (last - 16 + 1) % 200) << "grab " << i;
        last = luma;
    }
    ASSERT_EQ(kestor->FrameWait(1), 1);
    const uint64_t frame = box->FrameAt(plat::Clock::PeekMs());
    ASSERT_EQ(detect.StartSampleGrab(), 1);
    ASSERT_EQ(detect.FinishSampleGrab(), 1);
    detect.ReadSample();
    EXPECT_EQ(detect.GetBuffer(0)[0], 16 + frame % 200);
}

TEST_F(Scenes, ClipLimitsEachSample) {
    KestorSceneDetector detector(&Hw());
    detector.SetSensitivity(13, 25, 50, 3);
    Script({0, 200});
    ASSERT_EQ(detector.Setup(), 1);
    for (int i = 0; i < 2; ++i) {
        detector.StartSampleGrab();
        detector.FinishSampleGrab();
        detector.ReadSample();
    }
    EXPECT_EQ(detector.MeanDifference(), 50);
    EXPECT_EQ(detector.MeanBrightness(), 200);
}

TEST_F(Scenes, ABoxThatStaysBusyEndsTheDetection) {
    KestorStruct* handle = reinterpret_cast<KestorStruct*>(kestor.get());
    KestorDetect* detect = krCreateDetect(handle, nullptr);
    ASSERT_NE(detect, nullptr);
    EXPECT_EQ(box->ImageId(), 5002);  // the sampling set-up ran
    box->Faults().busyStuckHigh = true;
    EXPECT_EQ(krDetectScene(detect), 0);
    EXPECT_EQ(kestor->GetErrorCode(), KR_ERR_INTERNAL);
    box->Faults().busyStuckHigh = false;
    krDestroyDetect(detect);
    krDestroyDetect(nullptr);
}

// Stops after a given number of calls, whatever the frame.
class Stopper : public KestorPlusDetect {
public:
    using KestorPlusDetect::KestorPlusDetect;
    int SceneCallback(int) override { return ++calls < stopAfter; }
    int calls = 0;
    int stopAfter = 0;
};

TEST_F(Scenes, WithACallbackABusyBoxIsWaitedForUntilTheCallbackStops) {
    Stopper detect(*kestor);
    detect.stopAfter = 3 * KestorSceneDetector::kMaxFailedGrabs;
    Script({100});
    box->Faults().busyStuckHigh = true;
    EXPECT_EQ(detect.DetectScene(), 0);
    // Past the bound of a detection without a callback: only the callback ended it.
    EXPECT_EQ(detect.calls, detect.stopAfter);
    box->Faults().busyStuckHigh = false;
    // The flat functions' detector has a callback only when one was given.
    KestorStruct* handle = reinterpret_cast<KestorStruct*>(kestor.get());
    KestorDetect* bare = krCreateDetect(handle, nullptr);
    KestorDetect* called = krCreateDetect(handle, [](int) { return 1; });
    EXPECT_FALSE(bare->HasSceneCallback());
    EXPECT_TRUE(called->HasSceneCallback());
    EXPECT_FALSE(KestorDetect(*kestor).HasSceneCallback());
    krDestroyDetect(bare);
    krDestroyDetect(called);
}

class PalScenes : public Scenes {
protected:
    PalScenes() : Scenes(KR_PAL) {}
};

TEST_F(PalScenes, SampleSetsFollowTheStandard) {
    Recorder detect(*kestor);
    Script({77});
    ASSERT_EQ(detect.SetupKestor(), 1);
    EXPECT_EQ(box->ImageId(), 5003);
    detect.StartSampleGrab();
    detect.FinishSampleGrab();
    detect.ReadSample();
    EXPECT_EQ(detect.SamplesPerLine() * detect.SampleLines(), 1430);
    EXPECT_EQ(detect.GetBuffer(0)[1429], 77);
}

}  // namespace
