// The point edits of a volume envelope and the way a track-wide envelope is written back into the
// envelopes of the clips on its track.
#include <utility>
#include <vector>

#include "../../model/tests/cliplist_kit.h"
#include "audio/VolumeList.h"
#include "audio/VolumeSetting.h"

using namespace model_kit;

namespace {

using Points = std::vector<std::pair<int, int>>;  // (time, level)

Points Of(const VolumeList* list) {
    Points out;
    if (list)
        for (int i = 0; i < list->GetCount(); i++)
            out.emplace_back(list->GetAt(i).GetTime().GetValue(), list->GetAt(i).GetLevel());
    return out;
}

RefPtr<VolumeList> Envelope(int duration, const Points& points) {
    RefPtr<VolumeList> list(new VolumeList(Timecode(duration)));
    for (auto [time, level] : points)
        list->AddVolumeSetting(VolumeSetting(level, Timecode(time)));
    return list;
}

TEST(VolumeLevels, PixelsAndLevelsMapBothWaysInsideTheTrack) {
    // 52 pixels high: 50 pixels of range above a one-pixel base.
    EXPECT_EQ(LevelToPixel(0, 52), 1);
    EXPECT_EQ(LevelToPixel(500, 52), 26);
    EXPECT_EQ(LevelToPixel(1000, 52), 51);
    EXPECT_EQ(PixelToLevel(26, 52), 500);
    // Beyond the track the level stops at its ends.
    EXPECT_EQ(PixelToLevel(-30, 52), 0);
    EXPECT_EQ(PixelToLevel(200, 52), 1000);
    for (int p = 1; p <= 51; p++)
        EXPECT_EQ(LevelToPixel(PixelToLevel(p, 52), 52), p) << p;
}

TEST(VolumeEnvelope, PointsAreDeletedChangedAndFoundByTime) {
    RefPtr<VolumeList> list = Envelope(100, {{0, 500}, {40, 800}, {60, 200}});
    // Outside the points nothing changes and the default point comes back.
    EXPECT_EQ(list->DeleteVolumeSetting(3), VolumeSetting(500, 0));
    EXPECT_EQ(list->DeleteVolumeSetting(-1), VolumeSetting(500, 0));
    EXPECT_EQ(list->GetCount(), 3);
    // A change past a neighbour lands at its ordered place.
    EXPECT_EQ(list->ChangeVolumeSetting(1, VolumeSetting(700, 80)), VolumeSetting(800, 40));
    EXPECT_EQ(Of(list), (Points{{0, 500}, {60, 200}, {80, 700}}));
    struct Case {
        int time;
        int nearest;
    };
    // Closest in time, the lower index on a tie.
    for (Case c : {Case{-5, 0}, Case{29, 0}, Case{30, 0}, Case{31, 1}, Case{70, 1}, Case{71, 2}, Case{500, 2}})
        EXPECT_EQ(list->FindNearest(c.time), c.nearest) << c.time;
    EXPECT_EQ(VolumeList(50).FindNearest(10), 0);
    // Deleting the last point leaves no settings.
    RefPtr<VolumeList> one = Envelope(10, {{5, 900}});
    EXPECT_EQ(one->DeleteVolumeSetting(0), VolumeSetting(900, 5));
    EXPECT_FALSE(one->HasSettings());
    EXPECT_EQ(one->GetLevelAt(5), 500);
}

class DistributeTest : public ModelTest {
protected:
    Clip* Add(int track, int start, int duration) {
        RefPtr<Clip> clip = MakeClip(RefPtr<Asset>(new WaveAsset("C:\\s.wav", 0, 600)), track, start, duration, true);
        list.AddTail(clip);
        return clip;
    }
    ClipList list;
};

TEST_F(DistributeTest, TrackPointsGoToTheClipsTheyFallInAndGapsLoseTheirs) {
    Clip* a = Add(3, 0, 100);
    Clip* b = Add(3, 150, 100);
    Clip* c = Add(3, 300, 50);
    Clip* other = Add(4, 0, 400);
    other->SetVolumeList(Envelope(400, {{10, 100}}));
    c->SetVolumeList(Envelope(50, {{10, 900}}));
    RefPtr<VolumeList> track = Envelope(350, {{0, 500}, {50, 800}, {120, 300}, {160, 600}, {249, 700}, {290, 400}});
    track->DistributeToClips(&list, 3);
    EXPECT_EQ(Of(a->GetVolumeList()), (Points{{0, 500}, {50, 800}}));
    // The point at 120 lies in the gap and is lost.
    EXPECT_EQ(Of(b->GetVolumeList()), (Points{{10, 600}, {99, 700}}));
    // The point at 290 lies in the gap before the last clip; the points run out while that clip
    // takes them, so it keeps a new envelope without points, its old one gone.
    ASSERT_TRUE(c->GetVolumeList());
    EXPECT_EQ(c->GetVolumeList()->GetCount(), 0);
    EXPECT_EQ(c->GetVolumeList()->GetDuration(), 50);
    // Another track is left alone.
    EXPECT_EQ(Of(other->GetVolumeList()), (Points{{10, 100}}));
    // Built back, the track reads as before where clips are.
    RefPtr<VolumeList> rebuilt(new VolumeList(0));
    rebuilt->BuildFromClips(&list, 3);
    EXPECT_EQ(Of(rebuilt), (Points{{0, 500}, {50, 800}, {160, 600}, {249, 700}}));
}

TEST_F(DistributeTest, AClipReachedWithoutPointsKeepsNoneAndAnEmptyTrackClearsAll) {
    Clip* a = Add(3, 0, 100);
    Clip* b = Add(3, 100, 100);
    Clip* c = Add(3, 200, 100);
    RefPtr<VolumeList> track = Envelope(300, {{0, 500}, {250, 800}});
    b->SetVolumeList(Envelope(100, {{0, 200}}));
    track->DistributeToClips(&list, 3);
    EXPECT_EQ(Of(a->GetVolumeList()), (Points{{0, 500}}));
    EXPECT_EQ(b->GetVolumeList(), nullptr);
    EXPECT_EQ(Of(c->GetVolumeList()), (Points{{50, 800}}));
    VolumeList(300).DistributeToClips(&list, 3);
    for (Clip* clip : {a, b, c})
        EXPECT_EQ(clip->GetVolumeList(), nullptr);
}

}  // namespace
