// Scene detection: the detector's decisions over a window of frames, and the capture graph's
// filter that records scenes and keeps their pictures while detection is on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "capture/Capturer.h"
#include "capture/SceneDetect.h"
#include "media/ESceneDetect.h"
#include "media/SceneDetectFilter.h"
#include "media_kit.h"
#include "output/TapeSync.h"
#include "push_kit.h"

using namespace mediatest;

namespace {

// The camcorder's engine as the filter sees it: a running graph that dropped some frames.
class DroppingCapturer : public Capturer {
public:
    void GetDroppedFrames(long* captured, long* dropped) const override {
        *captured = 0;
        *dropped = m_nDropped;
    }
    long m_nDropped = 0;
};

// The cuts a detector reports for frames of 160 by 120 pixels in the given grey levels, each cut
// with the index of the frame whose processing reported it.
std::vector<std::pair<int, int>> Cuts(const std::vector<int>& greys) {
    SceneDetect detector;
    std::vector<std::pair<int, int>> cuts;
    RefPtr<Dib> frame(new Dib(160, 120, 24));
    for (size_t i = 0; i < greys.size(); i++) {
        frame->Set(RGB(greys[i], greys[i], greys[i]));
        detector.ComputeSignature(frame, detector.GetRing());
        int r = detector.Difference(0);
        if (r >= 0)
            cuts.push_back({r, int(i)});
    }
    return cuts;
}

TEST(SceneDetector, DecidesOverAWindowOfFiveFrames) {
    using Cut = std::vector<std::pair<int, int>>;
    std::vector<int> still(16, 200), dark(16, 20), change(16, 200), twice(16, 200);
    for (size_t i = 10; i < 16; i++)
        change[i] = twice[i] = 60;
    twice[11] = twice[12] = twice[13] = twice[14] = twice[15] = 120;
    EXPECT_EQ(Cuts(still), (Cut{{0, 2}}));
    EXPECT_EQ(Cuts(dark), (Cut{{0, 2}, {2, 4}}));
    EXPECT_EQ(Cuts(change), (Cut{{0, 2}, {10, 12}}));  // reported two frames late
    EXPECT_EQ(Cuts(twice), (Cut{{0, 2}, {10, 12}}));   // no cut right after a cut

    SceneDetect detector;
    EXPECT_EQ(detector.GetSignatureSize(), 300);
    detector.UseFullHeightSamples();
    EXPECT_EQ(detector.GetSignatureSize(), 600);
    detector.UseHalfHeightSamples();
    EXPECT_EQ(detector.GetSignatureSize(), 300);
}

// A 'vmra' or 'YVU9' stream from a source pin, into the filter, whose output stays open: the
// test hands the filter its samples itself.
class SceneDetecting : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        builder = EGraphBuilder(graph);
        capturer = std::make_unique<DroppingCapturer>();
    }
    void TearDown() override {
        capturer.reset();
        if (allocator) {
            allocator->Decommit();
            allocator->Release();
        }
        detect.Release();
        builder.Release();
        MediaTest::TearDown();
    }
    void Join(DWORD format, DWORD imageSize) {
        CMediaType type = graphtest::VideoType(24, 160, 120, format);
        reinterpret_cast<VIDEOINFOHEADER*>(type.Format())->bmiHeader.biSizeImage = imageSize;
        reinterpret_cast<VIDEOINFOHEADER*>(type.Format())->bmiHeader.biBitCount = 16;
        push = Add(new PushFilter(type), u"capture");
        ASSERT_EQ(detect.Create(builder), 1);
        filter = static_cast<SceneDetectFilter*>(static_cast<ISceneDetect*>(detect.GetInterface()));
        ASSERT_EQ(graph->ConnectDirect(push->Out(), detect.GetInputPin(0).Get(), nullptr), S_OK);
        HRESULT hr = S_OK;
        allocator = new CMemAllocator("frames", nullptr, &hr);
        allocator->AddRef();
        ALLOCATOR_PROPERTIES want{1, 30000, 1, 0}, got{};
        allocator->SetProperties(&want, &got);
        allocator->Commit();
    }
    // One frame of the given length: every byte `fill`, the frame number in the last four.
    void Frame(BYTE fill, DWORD number, long length) {
        IMediaSample* sample = nullptr;
        ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        std::memset(p, fill, size_t(length));
        if (length >= 4)
            std::memcpy(p + length - 4, &number, 4);
        sample->SetActualDataLength(length);
        EXPECT_EQ(filter->Transform(sample), S_OK);
        sample->Release();
    }
    std::vector<DWORD> Scenes() {
        std::vector<DWORD> scenes;
        detect.GetSceneArray(&scenes);
        return scenes;
    }
    EGraphBuilder builder;
    ESceneDetect detect;
    SceneDetectFilter* filter = nullptr;
    PushFilter* push = nullptr;
    IMemAllocator* allocator = nullptr;
    std::unique_ptr<DroppingCapturer> capturer;
};

TEST_F(SceneDetecting, TheFirstFrameAfterStartOpensASceneAndCutsCountTheDroppedFrames) {
    Join(Dib::FormatVmra, Dib::VmraImageSize);
    capturer->m_nDropped = 3;
    TapeSync sync;
    sync.SetSampleCount(100);
    sync.BeginCounterData();
    detect.SetTapeSync(&sync);
    detect.Start();
    for (DWORD i = 0; i < 13; i++)
        Frame(i < 10 ? 200 : 50, 1000 + i, Dib::VmraImageSize + 4);
    std::vector<DWORD> scenes = Scenes();
    EXPECT_EQ(scenes, (std::vector<DWORD>{0, 3, 13}));
    EXPECT_EQ(sync.GetRecordedCount(), 13);

    // Pictures come out oldest first; the picture of a cut is the frame that found it.
    Dib picture;
    ASSERT_TRUE(picture.SetInfo(&reinterpret_cast<VIDEOINFOHEADER*>(push->Out()->m_type.Format())->bmiHeader));
    int frame = 0;
    ASSERT_TRUE(detect.GetNewSceneDib(&picture, &frame));
    EXPECT_EQ(frame, 3);
    EXPECT_EQ(picture.GetBits()[0], 200);
    ASSERT_TRUE(detect.GetNewSceneDib(&picture, &frame));
    EXPECT_EQ(frame, 13);
    EXPECT_EQ(picture.GetBits()[0], 50);
    ASSERT_TRUE(detect.GetNewSceneDib(&picture, &frame));
    EXPECT_EQ(frame, -1);

    // The array handed out is a copy: later scenes do not change it.
    detect.Start();
    Frame(90, 2000, Dib::VmraImageSize + 4);
    EXPECT_EQ(scenes.size(), 3u);
    EXPECT_EQ(Scenes().size(), 4u);
    detect.ClearSceneArray();
    EXPECT_EQ(Scenes(), std::vector<DWORD>{0});
}

TEST_F(SceneDetecting, NothingIsRecordedWhileOffAndStopDropsUncollectedPictures) {
    Join(Dib::FormatNbxl, Dib::NbxlImageSize);
    for (int i = 0; i < 6; i++)
        Frame(BYTE(40 * i), DWORD(i), Dib::NbxlImageSize + 4);
    EXPECT_EQ(Scenes(), std::vector<DWORD>{0});
    Dib picture(160, 120, 24);
    int frame = 0;
    ASSERT_TRUE(detect.GetNewSceneDib(&picture, &frame));
    EXPECT_EQ(frame, -1);
    EXPECT_EQ(filter->GetNewSceneDib(nullptr, &frame), E_FAIL);

    detect.Start();
    Frame(100, 7, Dib::NbxlImageSize + 4);
    EXPECT_EQ(Scenes().size(), 2u);
    detect.Stop();
    ASSERT_TRUE(detect.GetNewSceneDib(&picture, &frame));
    EXPECT_EQ(frame, -1);
}

TEST_F(SceneDetecting, ShortSamplesPassUnreadAndAYvu9PictureKeepsOnlyItsImage) {
    Join(Dib::FormatYvu9, 22204);
    detect.Start();
    // Too short for the picture and its samples, or for a frame number at all.
    Frame(10, 1, 3);
    Frame(10, 1, Dib::Yvu9ImageSize + 600);
    EXPECT_EQ(Scenes(), std::vector<DWORD>{0});
    Frame(77, 1, Dib::Yvu9ImageSize + 604);
    EXPECT_EQ(Scenes(), (std::vector<DWORD>{0, 0}));
    BITMAPINFOHEADER header = reinterpret_cast<VIDEOINFOHEADER*>(push->Out()->m_type.Format())->bmiHeader;
    header.biSizeImage = Dib::Yvu9ImageSize;
    Dib picture;
    ASSERT_TRUE(picture.SetInfo(&header));
    int frame = -5;
    ASSERT_TRUE(detect.GetNewSceneDib(&picture, &frame));
    EXPECT_EQ(frame, 0);
    EXPECT_EQ(picture.ImageSize(), Dib::Yvu9ImageSize);
    EXPECT_EQ(picture.GetBits()[Dib::Yvu9ImageSize - 1], 77);
}

// The filter's Stop (the graph's) and the interface's Stop (detection's) are two operations:
// stopping the graph stops the filter, so that its pins let go when the graph is taken apart,
// and leaves detection and the pictures not yet collected alone.
TEST_F(SceneDetecting, StoppingTheGraphStopsTheFilterButNotDetection) {
    Join(Dib::FormatVmra, Dib::VmraImageSize);
    detect.Start();
    IBaseFilter* base = filter;
    ASSERT_EQ(base->Pause(), S_OK);
    Frame(120, 5, Dib::VmraImageSize + 4);
    ASSERT_EQ(base->Stop(), S_OK);
    FILTER_STATE state = State_Running;
    EXPECT_EQ(base->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_EQ(detect.GetInputPin(0).Get()->Disconnect(), S_OK);
    push->Out()->Disconnect();

    std::vector<DWORD> scenes = Scenes();
    ASSERT_EQ(scenes.size(), 2u);
    Dib picture(160, 120, 24);
    int frame = -1;
    ASSERT_TRUE(detect.GetNewSceneDib(&picture, &frame));
    EXPECT_EQ(frame, int(scenes[1]));
}

TEST_F(SceneDetecting, OnlyTheBoxFormatsAreTaken) {
    ASSERT_EQ(detect.Create(builder), 1);
    auto* rgb = Add(new PushFilter(graphtest::VideoType(24, 160, 120)), u"rgb");
    EXPECT_NE(graph->ConnectDirect(rgb->Out(), detect.GetInputPin(0).Get(), nullptr), S_OK);
    EXPECT_EQ(detect.QueryName().rfind("SceneDetect", 0), 0u);
}

}  // namespace
