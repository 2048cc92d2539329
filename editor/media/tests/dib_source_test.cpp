#include <gtest/gtest.h>

#include "clip_kit.h"
#include "content/GraphicAsset.h"
#include "media/DibSource.h"
#include "media/FilterWrappers.h"
#include "media/MediaTypes.h"
#include "media_kit.h"

using namespace mediatest;

namespace {

class StillSource : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        UseThirtyFrames();
        builder = EGraphBuilder(graph);
        ASSERT_EQ(still.Create(builder, 1, -1, 160, 120, 24), 1);
    }
    void Play(ClipList* movie) {
        still.LoadClips(movie);
        ASSERT_EQ(still.Render(0, FALSE), 1);
        IPin* peer = nullptr;
        still.GetOutputPin(0).Get()->ConnectedTo(&peer);
        PIN_INFO info{};
        peer->QueryPinInfo(&info);
        renderer = info.pFilter;
        info.pFilter->Release();
        peer->Release();
    }
    std::vector<plat::dshow::RenderedSample> RunToEnd() {
        EXPECT_EQ(control->Run(), S_OK);
        EXPECT_EQ(WaitComplete(), S_OK);
        return Running(renderer);
    }
    EGraphBuilder builder;
    EDibSource still;
    IBaseFilter* renderer = nullptr;
};

// A picture the asset was made around answers at any size, at 24 bits and at 32 bits with its key
// in the fourth byte; so does a copy of the asset (the file graph works on copies).
TEST_F(StillSource, AnAssetMadeAroundAPictureScalesItAtAnyDepth) {
    RefPtr<Dib> picture(new Dib(32, 24, 24));
    picture->Set(RGB(0, 0, 255));
    CRect block(8, 6, 24, 18);
    picture->Set(RGB(255, 0, 0), &block);
    RefPtr<GraphicAsset> asset(GraphicAsset::GraphicAssetOfDib(picture));
    RefPtr<GraphicAsset> copy(asset->Clone());
    for (GraphicAsset* a : {asset.Get(), copy.Get()}) {
        RefPtr<Dib> colour = a->GetThumbnail(16, 12, 24);
        ASSERT_TRUE(colour);
        EXPECT_EQ(colour->BitCount(), 24);
        EXPECT_EQ(colour->GetPixel(8, 6), RGB(255, 0, 0));
        EXPECT_EQ(colour->GetPixel(1, 1), RGB(0, 0, 255));
        RefPtr<Dib> keyed = a->GetThumbnail(16, 12, 32);
        ASSERT_TRUE(keyed);
        ASSERT_EQ(keyed->BitCount(), 32);
        ASSERT_EQ(keyed->Width(), 16);
        // The fourth byte: the top-left colour is clear, the block opaque.
        auto alpha = [&](int x, int y) {
            const int row = keyed->Height() > 0 ? keyed->Height() - 1 - y : y;
            return keyed->GetBits()[(size_t(row) * 16 + x) * 4 + 3];
        };
        EXPECT_EQ(alpha(1, 1), 0);
        EXPECT_EQ(alpha(8, 6), 255);
        EXPECT_EQ(a->GetThumbnail(16, 12, 32), keyed);  // asked again: the same picture
    }
}

TEST_F(StillSource, AFourSecondClipGivesSixtyOneSamples) {
    Play(Clips({GraphicClip(0, 4, 200)}));
    auto played = RunToEnd();
    ASSERT_EQ(played.size(), 61u);
    EXPECT_EQ(played[0].start, 0);
    EXPECT_EQ(played[0].stop, 660000);
    EXPECT_EQ(played.back().start, 60 * 660000);
    EXPECT_EQ(played.back().stop, 4 * kSecond);
    // Every sample carries the clip's picture.
    std::vector<BYTE> picture(160 * 120 * 3, 200);
    for (const auto& r : played)
        EXPECT_EQ(r.hash, plat::dshow::HashBytes(picture.data(), picture.size()));
}

TEST_F(StillSource, GapsAreSkippedAndSeeksStartAtTheSeekTime) {
    Play(Clips({GraphicClip(0, 1, 10), GraphicClip(2, 1, 20)}));
    auto played = RunToEnd();
    // 0 .. 1 s in steps of 66 ms (16 samples), then straight on from 2 s.
    ASSERT_EQ(played.size(), 32u);
    EXPECT_EQ(played[15].stop, kSecond);
    EXPECT_EQ(played[16].start, 2 * kSecond);
    control->Stop();
    plat::dshow::ClearRenderedSamples(renderer);

    LONGLONG at = 2 * kSecond + 5000000;
    ASSERT_EQ(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    played = RunToEnd();
    ASSERT_EQ(played.size(), 8u);  // 2.5 s .. 3 s
    EXPECT_EQ(played[0].start, 0);  // stream time restarts at the seek
    EXPECT_EQ(played.back().stop, 5000000);
}

TEST_F(StillSource, EmptyListDescribesABlackPictureAndTapeOutputLoadsNothing) {
    still.SetMode(4);
    still.LoadClips(Clips({GraphicClip(0, 4, 200)}));
    auto* source = static_cast<DibSource*>(still.GetInterface());
    ASSERT_NE(source->GetClipList(), nullptr);
    EXPECT_EQ(source->GetClipList()->FindFirst(-1, 0, 0), nullptr);
    CMediaType type;
    ASSERT_EQ(source->Stream()->GetMediaType(&type), S_OK);
    BITMAPINFOHEADER* header = GetVideoInfoHeader(&type);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 160);
    EXPECT_EQ(header->biHeight, 120);
    EXPECT_EQ(source->Stream()->GetDefaultPicture()->GetPixel(5, 5), 0u);

    // A picture of another size is scaled to the source's size: no clip is left out.
    still.SetMode(2);
    size_t mark = Mark();
    still.LoadClips(Clips({GraphicClip(0, 1, 1, 80, 60), GraphicClip(1, 1, 2)}));
    EXPECT_EQ(LogSince(mark).find("EDibSource::LoadClips: missing preview dib\n"), std::string::npos);
    ClipList* list = source->GetClipList();
    ASSERT_NE(list->FindFirst(-1, 0, 0), nullptr);
    EXPECT_EQ(list->FindFirst(-1, 0, 0)->GetStreamStart(), 0);
    EXPECT_NE(list->FindFirst(-1, 0, 0)->GetNextLink(), nullptr);
}

}  // namespace
