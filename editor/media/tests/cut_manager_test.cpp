/*
 * Checks how ECutManager turns a list of media files into the source end of one track in a filter
 * graph. Files are added first; Create then gives each file a sequencer, puts a scaler before it
 * when the picture size differs from the track's type, and brings several sequencers together in a
 * joiner, with Get answering the last filter of the chain. With the audio source option a single
 * filter replaces all of that. Create also fills a vector with pointers to wrappers the manager
 * itself owns, so they must not be used once the manager is gone. The fixture writes small AVI
 * files and learns the track's type from a real connection.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "kavlo/AviFixture.h"
#include "media/CutManager.h"
#include "media/MediaTypes.h"
#include "model/Dib.h"
#include "media_kit.h"

using namespace mediatest;

namespace {

// Numbers start at 1 and an added duplicate keeps its first number, so a.avi stays 1 and b.avi is
// 2; an unknown name gives -2.
TEST(CutManagerFiles, FilesAreNumberedOnceInTheOrderOfAdding) {
    ECutManager cuts;
    cuts.AddFile("C:\\a.avi");
    cuts.AddFile("C:\\b.avi");
    cuts.AddFile("C:\\a.avi");
    EXPECT_EQ(cuts.GetFileIndex("C:\\a.avi"), 1);
    EXPECT_EQ(cuts.GetFileIndex("C:\\b.avi"), 2);
    EXPECT_EQ(cuts.GetFileIndex("C:\\c.avi"), -2);
    EXPECT_EQ(cuts.HasFile("C:\\b.avi"), 1);
    EXPECT_EQ(cuts.HasFile("C:\\c.avi"), 0);
    ECutManager copy;
    copy.AddFile("C:\\z.avi");
    // Copying replaces the list rather than adding to it: z.avi is gone and the count is 2, not 3.
    copy.CopyFiles(cuts);
    EXPECT_EQ(copy.FileCount(), 2);
    EXPECT_EQ(copy.GetFileIndex("C:\\z.avi"), -2);
    // Release forgets the files as well, so a manager must be given them again before another
    // build.
    cuts.Release();
    EXPECT_EQ(cuts.FileCount(), 0);
}

// Takes only video, so that a file's splitter comes in front of it.
DEFINE_GUID(CLSID_VideoSink, 0x7d1c0161, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x61);
class VideoSink final : public CBaseFilter {
    class In final : public CBaseInputPin {
    public:
        In(VideoSink* f, HRESULT* hr) : CBaseInputPin("video", f, &f->m_lock, hr, u"In") {}
        // Only the major type is looked at, so the size and format of the connection are the
        // splitter's choice. S_FALSE refuses a type just as an error would.
        HRESULT CheckMediaType(const CMediaType* type) override {
            return IsEqualGUID(type->majortype, MEDIATYPE_Video) ? S_OK : S_FALSE;
        }
    };

public:
    // The lock is a member and not yet constructed when its address goes to the base class, which
    // only stores it.
    VideoSink() : CBaseFilter("video", nullptr, &m_lock, CLSID_VideoSink) {
        HRESULT hr = S_OK;
        m_pin = new In(this, &hr);
    }
    // The pin shares its filter's reference count and is never released by itself, so the filter
    // deletes it; the lock it uses is still alive at this point.
    ~VideoSink() override { delete m_pin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    IPin* InPin() { return m_pin; }

    CCritSec m_lock;
    In* m_pin;
};

class CutManaging : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        builder = EGraphBuilder(graph);
        // The track's type: the pictures of a file of the track's size as its splitter offers them.
        Video("first.avi", 8, 6);
        EFilter file = builder.AddSourceFilter("C:\\first.avi", FALSE);
        auto* probe = Add(new VideoSink(), u"probe");
        // Connect, unlike ConnectDirect, may add filters between the two pins, which is how the
        // splitter gets in.
        ASSERT_EQ(graph->Connect(file.GetOutputPin(0).Get(), probe->InPin()), S_OK);
        AM_MEDIA_TYPE connected{};
        ASSERT_EQ(probe->InPin()->ConnectionMediaType(&connected), S_OK);
        // The assignment copies the format block, so the connection's own copy can be freed right
        // after it.
        type = connected;
        FreeMediaType(connected);
    }
    // Writes three 24-bit pictures to the folder the tests address as C:\. An existing file of the
    // same name is overwritten.
    void Video(const char* name, int width, int height) {
        kavlo::test::AviFixtureStream video;
        video.rate = 15;
        video.format = kavlo::test::BitmapFormat(width, height, 24, BI_RGB);
        for (int i = 0; i < 3; i++)
            video.chunks.push_back(kavlo::test::TestPicture(width, height, i));
        std::vector<uint8_t> bytes = kavlo::test::MakeAvi({video});
        std::ofstream(root_.Linux(std::string("drive_c/") + name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    EGraphBuilder builder;
    CMediaType type;
    // Filled by Create with pointers into the manager that made them.
    std::vector<EFilter*> sources;
};

TEST_F(CutManaging, OneFileIsASourceAndItsSequencer) {
    Video("one.avi", 8, 6);
    ECutManager cuts;
    cuts.AddFile("C:\\one.avi");
    ASSERT_EQ(cuts.Create(builder, FALSE, &type, 0, 0, sources), 1) << Log();
    ASSERT_EQ(cuts.Sequencers().size(), 1u);
    // A single sequencer needs no joiner, so the sequencer itself is the end of the chain.
    EXPECT_TRUE(cuts.Joiner().IsEmpty());
    EXPECT_EQ(cuts.Get(), cuts.Sequencers().front().Get());
    EXPECT_EQ(sources, (std::vector<EFilter*>{const_cast<ESequencer*>(&cuts.Sequencers().front())}));
    EXPECT_TRUE(cuts.Scalers().empty());
    EXPECT_EQ(cuts.GetFileIndex("C:\\one.avi"), 1);  // the build keeps the files
    cuts.Release();
}

TEST_F(CutManaging, SeveralFilesMeetInTheJoinerAndAnotherSizeGoesThroughAScaler) {
    Video("one.avi", 8, 6);
    Video("two.avi", 16, 12);
    Video("three.avi", 8, 6);
    ECutManager cuts;
    for (const char* name : {"C:\\one.avi", "C:\\two.avi", "C:\\three.avi"})
        cuts.AddFile(name);
    // Only two.avi, at 16 by 12, differs from the 8 by 6 track, hence one scaler for three files.
    ASSERT_EQ(cuts.Create(builder, FALSE, &type, 1, 0, sources), 1);
    EXPECT_EQ(cuts.Get(), cuts.Joiner().Get());
    EXPECT_EQ(cuts.Sequencers().size(), 3u);
    EXPECT_EQ(sources.size(), 3u);
    ASSERT_EQ(cuts.Scalers().size(), 1u);
    EXPECT_EQ(cuts.Joiner().CountInputPins(), 3);
    // Sequencers and joiner pins are walked in step: the first file must be on pin 0, the second
    // on pin 1 and the third on pin 2, seen from both ends of the link.
    int index = 0;
    for (const ESequencer& sequencer : cuts.Sequencers()) {
        EFilter joined = const_cast<ESequencer&>(sequencer).GetOutputPin(0).ConnectedTo().Filter();
        EXPECT_EQ(joined.Get(), cuts.Joiner().Get()) << index;
        EXPECT_EQ(cuts.Joiner().GetInputPin(index).ConnectedTo().Filter().Get(), sequencer.Get()) << index;
        index++;
    }
    // The scaler sits between the second file and its sequencer, at the track's size.
    EFilter scaler = cuts.Scalers().front();
    EPin out = scaler.GetOutputPin(0);
    ASSERT_TRUE(out.IsConnected());
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(out.Get()->ConnectionMediaType(&connected), S_OK);
    // The 16 pixel wide picture leaves the scaler at the track's 8.
    EXPECT_EQ(GetVideoInfoHeader(&connected)->biWidth, 8);
    FreeMediaType(connected);
    EXPECT_EQ(out.ConnectedTo().Filter().Get(), std::next(cuts.Sequencers().begin())->Get());
    EXPECT_TRUE(scaler.GetInputPin(0).IsConnected());
    cuts.Release();
}

// The player's track type is a picture record of its own making, not what a file's splitter offers.
// A file of the track's size reaches its sequencer through a converter asked for exactly that type,
// with nothing in the log; a file of another size is refused there (the failed connection is
// traced) and goes through a scaler.
TEST_F(CutManaging, ThePlayersTypeTakesAFileOfItsSizeWithoutAScalerAndAnotherSizeThroughOne) {
    RefPtr<Dib> frame(new Dib(8, 6, 24));
    AM_MEDIA_TYPE made{};
    SetVideoMediaType(&made, frame);
    const CMediaType track(made);
    FreeMediaType(made);
    // If the two types were equal the file would connect directly, and the converter's part would
    // go untested.
    ASSERT_FALSE(track == type) << "the splitter's type would connect by itself";
    const struct {
        int width, height;
        bool scaled;
    } cases[] = {{8, 6, false}, {16, 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Video("one.avi", c.width, c.height);
        ECutManager cuts;
        cuts.AddFile("C:\\one.avi");
        // Marked just before the build, so that the log compared below holds the build's lines
        // alone; for the 8 by 6 file it must be empty.
        const size_t mark = Mark();
        ASSERT_EQ(cuts.Create(builder, FALSE, &track, 0, 0, sources), 1) << Log();
        EXPECT_EQ(cuts.Scalers().size(), c.scaled ? 1u : 0u);
        EXPECT_EQ(LogSince(mark), c.scaled ? "FAILED 80040217: IGraphBuilder::Connect\n  No combination of intermediate "
                                             "filters could be found to make the connection.\n"
                                           : "");
        // The sequencer takes exactly the track's type.
        EPin in = const_cast<ESequencer&>(cuts.Sequencers().front()).GetInputPin(0);
        AM_MEDIA_TYPE connected{};
        ASSERT_EQ(in.Get()->ConnectionMediaType(&connected), S_OK);
        // Compares the whole type, not just the size.
        EXPECT_TRUE(CMediaType(connected) == track);
        FreeMediaType(connected);
        cuts.Release();
        // The pointers lead into this round's manager, which ends here, so they must not reach the
        // next round.
        sources.clear();
    }
}

TEST_F(CutManaging, AMissingFileFailsTheBuildWithATrace) {
    ECutManager cuts;
    // An empty list fails instead of building an empty chain.
    EXPECT_EQ(cuts.Create(builder, FALSE, &type, 0, 0, sources), 0);  // no files
    cuts.AddFile("C:\\none.avi");
    size_t mark = Mark();
    EXPECT_EQ(cuts.Create(builder, FALSE, &type, 0, 0, sources), 0);
    EXPECT_NE(LogSince(mark).find("CreateSourceFilter('C:\\none.avi') failed"), std::string::npos);
    // Neither failed build leaves a pointer behind.
    EXPECT_TRUE(sources.empty());
}

TEST_F(CutManaging, WithTheAudioSourceOptionOneSourcePlaysTheWholeTrack) {
    CMediaType sound;
    SetAudioMediaType(&sound, 22050, 16, 2);
    ECutManager cuts;
    ASSERT_EQ(cuts.Create(builder, TRUE, &sound, -1, 4, sources), 1);  // no files needed
    // One source serves the whole track, so any name counts as present, even one that was never
    // added.
    EXPECT_EQ(cuts.HasFile("C:\\any.wav"), 1);
    EXPECT_EQ(cuts.Get(), cuts.GetAudioSource().Get());
    EXPECT_EQ(sources, (std::vector<EFilter*>{&cuts.GetAudioSource()}));
    EXPECT_EQ(cuts.GetAudioSource().GetTrack(), 4);
    EXPECT_TRUE(cuts.Sequencers().empty());
    // A missing type is refused even though the same manager has already been built once.
    EXPECT_EQ(cuts.Create(builder, TRUE, nullptr, -1, 4, sources), 0);  // a source needs a type
    cuts.Release();
}

}  // namespace
