/*
 * Checks the wrapper objects that put a sequencer, a volume control and other filters into a graph
 * through an EGraphBuilder. The fixture supplies the builder and a movie whose clips differ in
 * file, track and roll, so that a wrapper's choice of clips can be read from their start times.
 * Where clips are loaded, the mode and the type or tape flag are set before LoadClips, because
 * they decide what is loaded. Volume wrappers look for their control downstream of a source, so
 * that source is rendered first.
 */
#include <gtest/gtest.h>

#include "audio/VolumeFilter.h"
#include "audio/VolumeList.h"
#include "clip_kit.h"
#include "media/FilterWrappers.h"
#include "media/SequencerFilter.h"
#include "media/TrackWrappers.h"
#include "media_kit.h"

using namespace mediatest;

namespace {

class Wrappers2 : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        // The tape test counts the movie's 8 s as 8 * 30 frames, so the frame rate has to be fixed
        // here.
        UseThirtyFrames();
        builder = EGraphBuilder(graph);
    }
    // A movie of clips from two files on two tracks, one of them on the B roll.
    RefPtr<ClipList> Movie() {
        // Apart from its start, each later row differs from the first in one thing: file name,
        // roll, letter case or track. On track 0 a clip matched by mistake gives itself away by
        // its start of 2, 4 or 6.
        struct Row {
            int track;
            const char* file;
            bool bRoll;
            double start;
        } rows[] = {
            {0, "C:\\a.avi", false, 0}, {0, "C:\\b.avi", false, 2}, {0, "C:\\a.avi", true, 4},
            {0, "C:\\A.avi", false, 6}, {3, "C:\\a.avi", false, 0},
        };
        RefPtr<ClipList> movie(new ClipList());
        // Track 0 ends at 8 s, since its last clip starts at 6 and lasts 2. The tape test expects
        // an envelope of that length, so the two must change together.
        for (const Row& r : rows) {
            RefPtr<Clip> clip = StreamClip(r.start, 2, 0);
            clip->SetTrack(r.track);
            clip->SetMediaFileName(r.file);
            clip->SetAlternateStream(r.bRoll);
            movie->AddTail(clip);
        }
        movie->LinkClips();
        return movie;
    }
    // Start times in seconds, in link order. A null list gives the same empty vector as a list
    // without clips, so a caller that cares must check the pointer itself.
    static std::vector<double> Starts(ClipList* list) {
        std::vector<double> out;
        for (Clip* c = list ? list->FindFirst(-1, 0, 0) : nullptr; c; c = c->GetNextLink())
            out.push_back(c->GetStreamStart() / double(kSecond));
        return out;
    }
    // The cast is unchecked: call it only on a wrapper whose Create has succeeded.
    SequencerFilter* FilterOf(ESequencer& wrapper) { return static_cast<SequencerFilter*>(wrapper.GetInterface()); }
    EGraphBuilder builder;
};

TEST_F(Wrappers2, SequencerTakesItsFileRollAndTrackByMode) {
    RefPtr<ClipList> movie = Movie();
    CMediaType video = graphtest::VideoType(24), audio = graphtest::AudioType();
    struct Case {
        int roll, track, mode;
        const CMediaType* type;
        std::vector<double> starts;
        bool envelope;
    } cases[] = {
        {0, 0, 2, &video, {0}, false},      // A roll of a.avi; "A.avi" differs in case
        {1, 0, 2, &video, {4}, false},      // the B roll
        {-1, 0, 2, &video, {0, 4}, false},  // any roll
        {0, 0, 4, &video, {}, false},       // tape output: no video of its own
        {0, 3, 2, &audio, {0}, true},
        {0, 3, 6, &audio, {}, true},        // voice-over: no clips, still an envelope
    };
    for (const Case& c : cases) {
        ESequencer wrapper;
        // With roll 0, track 0 and mode 2 the starts 0, 2, 4 and 6 of track 0 shrink to 0: b.avi,
        // the B roll clip and "A.avi" fall out in turn.
        ASSERT_EQ(wrapper.Create(builder, c.roll, c.track, "C:\\a.avi"), 1);
        // Searching backwards from position 0 can match only at the very beginning, so this tests
        // the prefix and tolerates a number after it.
        EXPECT_EQ(wrapper.QueryName().rfind("Sequencer", 0), 0u);  // the graph numbers repeats
        wrapper.SetSuggestedMediaType(c.type);
        EXPECT_EQ(wrapper.IsAudio(), c.type == &audio);
        wrapper.SetMode(c.mode);
        wrapper.LoadClips(movie);
        SequencerFilter* filter = FilterOf(wrapper);
        // Even the cases that select nothing must leave a list behind, empty but not null; Starts
        // could not tell the two apart.
        ASSERT_NE(filter->GetClipList(), nullptr);
        EXPECT_EQ(Starts(filter->GetClipList()), c.starts) << c.roll << " " << c.track << " " << c.mode;
        EXPECT_EQ(filter->GetVolumeList() != nullptr, c.envelope);
        // Copies, not the movie's own clips.
        if (!c.starts.empty())
            EXPECT_NE(filter->GetClipList()->FindFirst(-1, 0, 0), movie->FindFirst(-1, 0, 0));
        wrapper.Release();
        EXPECT_TRUE(wrapper.IsEmpty());
        // The cases set modes 2, 4 and 6, so a 3 here can only come from Release resetting the
        // wrapper.
        EXPECT_EQ(wrapper.GetMode(), 3);
        EXPECT_FALSE(wrapper.IsVideo());
    }
}

TEST_F(Wrappers2, VolumeFindsTheAudioControlAndKeepsToItsTrack) {
    // A tone played through the audio renderer: its control is found downstream of the source.
    auto* tone = new graphtest::TestSource(graphtest::AudioType(), kSecond, 1000000);
    Add(tone, u"tone");
    // Rendering connects the audio renderer behind the tone; the volume wrapper's Create searches
    // that chain, so it has to exist by then.
    ASSERT_EQ(graph->Render(tone->Out()), S_OK);
    EFilter source(tone);
    EVolume volume;
    ASSERT_EQ(volume.Create(builder, nullptr, &source, 3), 1);
    auto* filter = static_cast<VolumeFilter*>(volume.GetInterface());
    EXPECT_NE(filter->GetBasicAudio(), nullptr);
    EXPECT_EQ(std::string(filter->GetName()).rfind("Vol", 0), 0u);

    RefPtr<VolumeList> envelope(new VolumeList(60));
    // The wrapper was created for track 3, so a list offered for track 4 is ignored and the filter
    // still has none.
    volume.SetVolumeList(envelope, 4);
    EXPECT_EQ(filter->GetVolumeList(), nullptr);  // another track
    volume.SetVolumeList(envelope, 3);
    EXPECT_EQ(filter->GetVolumeList(), envelope.Get());

    // Without a control downstream there is nothing to drive.
    auto* lone = new PinRowFilter("o");
    Add(lone, u"lone");
    EFilter start(lone);
    EVolume none;
    // Marks the log's present end, so that the message looked for below must come from this
    // Create.
    size_t mark = Mark();
    EXPECT_EQ(none.Create(builder, nullptr, &start, 3), 0);
    EXPECT_NE(LogSince(mark).find("EVolume::Create: IBasicAudio not found\n"), std::string::npos);
    // A null source is refused with the same 0 as one without a control.
    EXPECT_EQ(none.Create(builder, nullptr, nullptr, 3), 0);
}

TEST_F(Wrappers2, ConstructorsFromTheGraphDoTheWorkOfCreate) {
    auto* tone = new graphtest::TestSource(graphtest::AudioType(), kSecond, 1000000);
    Add(tone, u"tone");
    ASSERT_EQ(graph->Render(tone->Out()), S_OK);
    EFilter source(tone);
    EFifo fifo(builder);
    EScaler scaler(builder);
    EMultiplexor joiner(builder);
    EVolume volume(builder, nullptr, &source, 3);
    EFilter* made[] = {&fifo, &scaler, &joiner, &volume};
    for (EFilter* wrapper : made) {
        ASSERT_FALSE(wrapper->IsEmpty()) << wrapper->FilterName();
        // Each kind is added once to this graph, so the names match exactly, without the number a
        // repeat would get.
        EXPECT_EQ(wrapper->QueryName(), wrapper->FilterName());
    }
    EXPECT_NE(joiner.GetInterface(), nullptr);
    EXPECT_NE(static_cast<VolumeFilter*>(volume.GetInterface())->GetBasicAudio(), nullptr);
}

TEST_F(Wrappers2, VolumeOfTheVideoSoundFollowsTapeOutput) {
    auto* tone = new graphtest::TestSource(graphtest::AudioType(), kSecond, 1000000);
    Add(tone, u"tone");
    ASSERT_EQ(graph->Render(tone->Out()), S_OK);
    EFilter source(tone);
    RefPtr<ClipList> movie = Movie();
    struct Case {
        BOOL tape;
        int mode;
        bool built;  // the envelope has the track's length
    } cases[] = {{FALSE, 2, true}, {FALSE, 4, false}, {TRUE, 4, true}, {TRUE, 2, false}};
    // The track's envelope is built when the tape flag and mode 4 go together: both set or both
    // absent. In the two mixed cases an envelope still exists, but not with the track's length.
    for (const Case& c : cases) {
        EVolume volume;
        ASSERT_EQ(volume.Create(builder, nullptr, &source, 0), 1);
        volume.SetTapeOutput(c.tape);
        volume.SetMode(c.mode);
        volume.LoadClips(movie);
        VolumeList* envelope = static_cast<VolumeFilter*>(volume.GetInterface())->GetVolumeList();
        ASSERT_NE(envelope, nullptr);
        EXPECT_EQ(envelope->GetDuration() == Timecode(8 * 30), c.built) << c.tape << " " << c.mode;
        volume.Release();
    }
}

}  // namespace
