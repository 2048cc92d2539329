/*
 * Checks how the mixer and keyer wrappers pick clips out of a movie and hand them to their
 * filters. A movie list is built and linked, a wrapper is created on the graph and loads it, and
 * the tests then read the list back from the filter behind the wrapper. Further tests cover the
 * preparation of transition pictures, wrapper copies that share one filter, and loading through a
 * wrapper that has none.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "clip_kit.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "media/FilterWrappers.h"
#include "media/Keyer.h"
#include "media/MediaTypes.h"
#include "media/VideoMixer.h"
#include "media_kit.h"

using namespace mediatest;

namespace {

// The start is in seconds and is rounded to the nearest frame at 30 a second: 1.5 gives int(45.5),
// frame 45. The length is fixed at 30 frames, one second.
RefPtr<Clip> On(RefPtr<Asset> asset, int track, double start) {
    RefPtr<Clip> clip(new Clip(asset, Timecode(static_cast<int>(start * 30 + 0.5)), track));
    clip->SetDuration(Timecode(30));
    clip->SetStreamTimes(0, 0);
    return clip;
}

class MixerWrappers : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        UseThirtyFrames();
        builder = EGraphBuilder(graph);
    }
    // Video and transitions on tracks 0 and 3, a still and a stray transition on the graphic track.
    RefPtr<ClipList> Movie() {
        RefPtr<Dib> picture(new Dib(160, 120, 24));
        RefPtr<Asset> still(GraphicAsset::GraphicAssetOfDib(picture));
        auto fade = [] { return RefPtr<Asset>(Transition::TransitionOfType(Transition::typeDissolve, 0)); };
        RefPtr<ClipList> movie(new ClipList());
        for (RefPtr<Clip> clip : {StreamClip(0, 2, 0), On(fade(), 0, 1), On(still, 1, 0), On(fade(), 1, 3),
                                  On(still, 1, 5), On(fade(), 3, 7)})
            movie->AddTail(clip);
        movie->LinkClips();
        return movie;
    }
    // Track and whether it is a transition, for each clip of the list handed over.
    static std::vector<std::pair<int, bool>> Kinds(ClipList* list) {
        // A null list and an empty one both give an empty result, so a test that cares about the
        // difference has to check the pointer first. Passing -1 as the track lets the search start
        // at a clip of whatever track comes first.
        std::vector<std::pair<int, bool>> out;
        for (Clip* c = list ? list->FindFirst(-1, 0, 0) : nullptr; c; c = c->GetNextLink())
            out.push_back({c->GetTrack(), c->GetTransition() != nullptr});
        return out;
    }
    EGraphBuilder builder;
};

TEST_F(MixerWrappers, VideoMixerTakesOnlyItsTracksTransitions) {
    RefPtr<ClipList> movie = Movie();
    for (int track : {0, 3}) {
        EVideoMixer mixer;
        ASSERT_EQ(mixer.Create(builder, track, 320, 240, 24), 1);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves room for a suffix in the filter's name.
        EXPECT_EQ(mixer.QueryName().rfind("VideoMixer", 0), 0u);
        ASSERT_NE(mixer.GetInterface(), nullptr);
        ASSERT_NE(mixer.GetMixer(), nullptr);
        mixer.LoadClips(movie);
        auto* filter = static_cast<MixerFilter*>(mixer.GetMixer());
        // One entry is expected although the movie has three fades: the one on the other video
        // track and the one on track 1 are left out, as are the video and the stills.
        EXPECT_EQ(Kinds(filter->GetClipList()), (std::vector<std::pair<int, bool>>{{track, true}})) << track;
        // The copies are the mixer's own.
        EXPECT_NE(filter->GetClipList()->FindFirst(-1, 0, 0), movie->FindFirst(-1, 0, 0));
        mixer.Release();
    }
}

// A transition with a pattern, counting the pictures it makes.
class PatternTransition : public Transition {
public:
    // Each call is logged with its arguments, so the length of the log tells whether a picture was
    // made anew or taken from the transition's cache.
    RefPtr<Dib> GetPicture(int width, int height, double aspect) override {
        asked.push_back({width, height, aspect});
        return RefPtr<Dib>(new Dib(width, height, 8));
    }
    std::vector<std::tuple<int, int, double>> asked;
};

TEST_F(MixerWrappers, VideoMixerHasEachTransitionsPictureMadeAtItsSizeBeforeHandingTheClipsOver) {
    RefPtr<PatternTransition> pattern(new PatternTransition);
    RefPtr<ClipList> movie(new ClipList());
    for (RefPtr<Clip> clip : {StreamClip(0, 2, 0), On(RefPtr<Asset>(pattern.Get()), 0, 1), StreamClip(0, 2, 1)})
        movie->AddTail(clip);
    movie->LinkClips();
    EVideoMixer mixer;
    ASSERT_EQ(mixer.Create(builder, 0, 320, 240, 24), 1);
    mixer.LoadClips(movie);
    mixer.LoadClips(movie);  // a reload at the same size finds the picture made
    EXPECT_EQ(pattern->asked, (std::vector<std::tuple<int, int, double>>{{320, 240, 1.0}}));
    // The mixer's copy carries the same transition, whose picture is ready for the frames.
    auto* filter = static_cast<MixerFilter*>(mixer.GetMixer());
    Clip* copy = filter->GetClipList()->FindFirst(-1, 0, 0);
    ASSERT_TRUE(copy && copy->GetTransition());
    // The lookup goes through the copied clip but reaches the same transition object, so the log
    // read through the original pointer must still hold one entry afterwards.
    EXPECT_EQ(copy->GetTransition()->GetCachedPicture(320, 240, 1.0)->Width(), 320);
    EXPECT_EQ(pattern->asked.size(), 1u);
    mixer.Release();

    EVideoMixer small;
    ASSERT_EQ(small.Create(builder, 0, 160, 120, 24), 1);
    small.LoadClips(movie);
    // The cached 320 by 240 picture does not serve a mixer of another size, so a second one is
    // made.
    EXPECT_EQ(pattern->asked.size(), 2u);
    small.Release();
}

TEST_F(MixerWrappers, KeyerTakesTheGraphicTracksClipsButNotTransitions) {
    RefPtr<ClipList> movie = Movie();
    EKeyer keyer(builder);
    ASSERT_NE(keyer.GetInterface(), nullptr);
    EXPECT_EQ(keyer.QueryName().rfind("Keyer", 0), 0u);
    keyer.LoadClips(movie);
    auto* filter = static_cast<KeyerFilter*>(keyer.GetInterface());
    // The two entries are the stills at 0 s and 5 s; the fade at 3 s lies between them on the same
    // track and is skipped.
    EXPECT_EQ(Kinds(filter->GetClipList()), (std::vector<std::pair<int, bool>>{{1, false}, {1, false}}));
    // Without a movie the keyer gets an empty list, not none.
    keyer.LoadClips(nullptr);
    ASSERT_NE(filter->GetClipList(), nullptr);
    EXPECT_TRUE(Kinds(filter->GetClipList()).empty());
}

TEST_F(MixerWrappers, ReleaseTakesTheListBackAndACopyKeepsTheFilter) {
    RefPtr<ClipList> movie = Movie();
    EKeyer keyer(builder);
    EVideoMixer mixer;
    ASSERT_EQ(mixer.Create(builder, 0, 160, 120, 24), 1);
    keyer.LoadClips(movie);
    mixer.LoadClips(movie);
    // The keyer is copied by construction and the mixer by assignment, so both ways of sharing a
    // filter are covered.
    EKeyer keptKeyer = keyer;
    EVideoMixer keptMixer;
    keptMixer = mixer;
    EXPECT_EQ(keptKeyer.GetInterface(), keyer.GetInterface());
    EXPECT_EQ(keptMixer.GetInterface(), mixer.GetInterface());
    EXPECT_EQ(keptMixer.GetTrack(), 0);
    keyer.Release();
    mixer.Release();
    EXPECT_EQ(keyer.GetInterface(), nullptr);
    EXPECT_EQ(mixer.GetInterface(), nullptr);
    EXPECT_EQ(mixer.GetMixer(), nullptr);
    // Releasing the originals also cleared the list in the shared filter. The copies keep that
    // filter alive, which is what makes it possible to look at it here.
    EXPECT_EQ(static_cast<KeyerFilter*>(keptKeyer.GetInterface())->GetClipList(), nullptr);
    EXPECT_EQ(static_cast<MixerFilter*>(keptMixer.GetMixer())->GetClipList(), nullptr);
}

TEST_F(MixerWrappers, LoadingWithoutAFilterThrows) {
    EVideoMixer mixer;
    EKeyer keyer;
    // Null clips are no excuse: with a filter the keyer turns them into an empty list, but without
    // one both wrappers throw.
    EXPECT_THROW(mixer.LoadClips(nullptr), ComException);
    EXPECT_THROW(keyer.LoadClips(nullptr), ComException);
}

}  // namespace
