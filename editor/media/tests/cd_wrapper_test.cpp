#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "audio/CdAsset.h"
#include "audio/CdDevice.h"
#include "audio/CdFilter.h"
#include "clip_kit.h"
#include "media/TrackWrappers.h"
#include "media_kit.h"
#include "model/ClipIterator.h"

using mediatest::MediaTest;

namespace {

class CdWrapper : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        builder = EGraphBuilder(graph);
        std::ifstream in(root_.Linux("bench.ini"));
        bench.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        bench = bench.substr(0, bench.find("[CD]"));  // the tests choose the disc
    }
    // Puts a disc in the drive (or takes it out with an empty name).
    void Disc(const char* name) {
        std::ofstream(root_.Linux("bench.ini"), std::ios::trunc) << bench << "\n[CD]\nDisc=" << name << "\nLabel=Songs\n";
    }
    // A CD-audio clip known by its start frame, which it also carries as its comment.
    RefPtr<Clip> CdClip(int start, int track) {
        RefPtr<Asset> asset(new CdAsset("Songs", Timecode(90), "4a4d4120", 0, "Track 1"));
        RefPtr<Clip> clip(new Clip(asset, Timecode(start), track));
        clip->SetDuration(Timecode(30));
        clip->SetComment(CString(std::to_string(start).c_str()));
        return clip;
    }
    // The start frames of the clips the filter holds (-1 without a list).
    std::vector<int> Held(ECd& cd) {
        ClipList* list = static_cast<CdFilter*>(cd.GetInterface())->GetClipList();
        std::vector<int> starts;
        if (!list)
            return {-1};
        ClipIterator all(*list, -1);
        for (Clip* clip = all.First(); clip; clip = all.Next())
            starts.push_back(std::stoi(std::string(clip->GetComment())));
        return starts;
    }
    EGraphBuilder builder;
    std::string bench;
    // The editor's CD device while the test runs.
    CdDevice device;
};

TEST_F(CdWrapper, TakesTheMusicTracksDiscClipsWithoutTheirOwnFile) {
    Disc("sample");
    RefPtr<Clip> rendered = CdClip(60, 4);
    rendered->SetMediaFileName("C:\\rendered.wav");
    RefPtr<ClipList> movie = mediatest::Clips({CdClip(0, 4), CdClip(30, 3), rendered, CdClip(90, 4)});
    ECd cd(builder);
    ASSERT_NE(cd.GetInterface(), nullptr);
    EXPECT_EQ(cd.QueryName(), "Cd");
    cd.LoadClips(movie);
    EXPECT_EQ(Held(cd), (std::vector<int>{0, 90}));
    // Copies, not the movie's own clips.
    ClipIterator held(*static_cast<CdFilter*>(cd.GetInterface())->GetClipList(), -1);
    ClipIterator own(*movie, 4);
    EXPECT_NE(held.First(), own.First());
}

TEST_F(CdWrapper, WithoutADiscTheFilterKeepsItsList) {
    Disc("sample");
    ECd cd(builder);
    cd.LoadClips(mediatest::Clips({CdClip(0, 4)}));
    Disc("");
    EXPECT_FALSE(GetCdDevice()->MediaPresent());
    cd.LoadClips(mediatest::Clips({CdClip(0, 4), CdClip(30, 4)}));
    EXPECT_EQ(Held(cd), (std::vector<int>{0}));
}

TEST_F(CdWrapper, VoiceOverModesLoadAnEmptyList) {
    Disc("sample");
    for (int mode : {6, 7}) {
        ECd cd(builder);
        cd.SetMode(mode);
        cd.LoadClips(mediatest::Clips({CdClip(0, 4)}));
        EXPECT_EQ(Held(cd), std::vector<int>{}) << mode;
        cd.Release();
    }
}

TEST_F(CdWrapper, CopiesShareAndReleaseClearsTheList) {
    Disc("sample");
    ECd cd;
    ASSERT_EQ(cd.Create(builder), 1);
    ECd copy(cd);
    EXPECT_EQ(copy.GetInterface(), cd.GetInterface());
    EXPECT_EQ(copy.Get(), cd.Get());
    cd.LoadClips(mediatest::Clips({CdClip(0, 4)}));
    cd.Release();
    EXPECT_TRUE(cd.IsEmpty());
    EXPECT_EQ(cd.GetInterface(), nullptr);
    // The copy still holds the filter, whose list was dropped.
    EXPECT_EQ(Held(copy), std::vector<int>{-1});
}

}  // namespace
