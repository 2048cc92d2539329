// The point edits of a volume envelope and the way a track-wide envelope is written back into the
// envelopes of the clips on its track.
#include <functional>
#include <utility>
#include <vector>

#include "../../model/tests/cliplist_kit.h"
#include "audio/VolumeList.h"
#include "audio/VolumeSetting.h"

using namespace model_kit;

namespace {

using VolumeEnvelopePoints = std::vector<std::pair<int, int>>;  // (time, level)

// Flattens an envelope to (time, level) pairs for comparison. A null list and a list without
// points both come out empty, so tests that care about the difference check the pointer or the
// count themselves.
VolumeEnvelopePoints VolumeEnvelopeOf(const VolumeList* list) {
    VolumeEnvelopePoints out;
    if (list)
        for (int i = 0; i < list->GetCount(); i++)
            out.emplace_back(list->GetAt(i).GetTime().GetValue(), list->GetAt(i).GetLevel());
    return out;
}

// Builds an envelope from (time, level) pairs, swapping them into the (level, time) order
// VolumeSetting takes. The result of each add is ignored: a point later than the duration is
// refused and would simply be absent, so callers keep their times within the duration.
RefPtr<VolumeList> VolumeEnvelopeEnvelope(int duration, const VolumeEnvelopePoints& points) {
    RefPtr<VolumeList> list(new VolumeList(Timecode(duration)));
    for (auto [time, level] : points)
        list->AddVolumeSetting(VolumeSetting(level, Timecode(time)));
    return list;
}

TEST(VolumeLevels, PixelsAndLevelsMapBothWaysInsideTheTrack) {
    // 52 pixels high: 50 pixels of range above a one-pixel base.
    EXPECT_EQ(LevelToPixel(0, 52), 1);
    // Half of the 50 pixels of range is 25, plus the base pixel makes 26; the full level gives 50
    // + 1 = 51.
    EXPECT_EQ(LevelToPixel(500, 52), 26);
    EXPECT_EQ(LevelToPixel(1000, 52), 51);
    EXPECT_EQ(PixelToLevel(26, 52), 500);
    // Beyond the track the level stops at its ends.
    EXPECT_EQ(PixelToLevel(-30, 52), 0);
    EXPECT_EQ(PixelToLevel(200, 52), 1000);
    // One pixel covers 20 levels at this height, so only the way from pixel to level and back is
    // exact. A drawn point that is picked up and put down at the same pixel must not drift.
    for (int p = 1; p <= 51; p++)
        EXPECT_EQ(LevelToPixel(PixelToLevel(p, 52), 52), p) << p;
}

TEST(VolumeEnvelope, PointsAreDeletedChangedAndFoundByTime) {
    RefPtr<VolumeList> list = VolumeEnvelopeEnvelope(100, {{0, 500}, {40, 800}, {60, 200}});
    // Outside the points nothing changes and the default point comes back.
    EXPECT_EQ(list->DeleteVolumeSetting(3), VolumeSetting(500, 0));
    EXPECT_EQ(list->DeleteVolumeSetting(-1), VolumeSetting(500, 0));
    EXPECT_EQ(list->GetCount(), 3);
    // A change past a neighbour lands at its ordered place.
    EXPECT_EQ(list->ChangeVolumeSetting(1, VolumeSetting(700, 80)), VolumeSetting(800, 40));
    EXPECT_EQ(VolumeEnvelopeOf(list), (VolumeEnvelopePoints{{0, 500}, {60, 200}, {80, 700}}));
    // After the change the points lie at 0, 60 and 80, so the ties are at 30 and 70. Time 30 goes
    // to index 0 and 31 to index 1; 70 stays with index 1 and 71 goes to index 2. Times outside
    // the envelope get the first or the last point.
    struct Case {
        int time;
        int nearest;
    };
    // Closest in time, the lower index on a tie.
    for (Case c : {Case{-5, 0}, Case{29, 0}, Case{30, 0}, Case{31, 1}, Case{70, 1}, Case{71, 2}, Case{500, 2}})
        EXPECT_EQ(list->FindNearest(c.time), c.nearest) << c.time;
    // An empty list also answers 0, so a caller cannot take the index as proof that a point
    // exists.
    EXPECT_EQ(VolumeList(50).FindNearest(10), 0);
    // Deleting the last point leaves no settings.
    RefPtr<VolumeList> one = VolumeEnvelopeEnvelope(10, {{5, 900}});
    EXPECT_EQ(one->DeleteVolumeSetting(0), VolumeSetting(900, 5));
    EXPECT_FALSE(one->HasSettings());
    EXPECT_EQ(one->GetLevelAt(5), 500);
}

class DistributeTest : public ModelTest {
protected:
    // Hands back a plain pointer for the test to use. The local reference ends on return, so it is
    // the clip list that keeps the clip alive.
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
    other->SetVolumeList(VolumeEnvelopeEnvelope(400, {{10, 100}}));
    c->SetVolumeList(VolumeEnvelopeEnvelope(50, {{10, 900}}));
    // Clip b starts at 150, so the points at 160 and 249 become 10 and 99 in its own time, 99
    // being its last frame. Clip a starts at 0 and keeps its times.
    RefPtr<VolumeList> track = VolumeEnvelopeEnvelope(350, {{0, 500}, {50, 800}, {120, 300}, {160, 600}, {249, 700}, {290, 400}});
    track->DistributeToClips(&list, 3);
    EXPECT_EQ(VolumeEnvelopeOf(a->GetVolumeList()), (VolumeEnvelopePoints{{0, 500}, {50, 800}}));
    // The point at 120 lies in the gap and is lost.
    EXPECT_EQ(VolumeEnvelopeOf(b->GetVolumeList()), (VolumeEnvelopePoints{{10, 600}, {99, 700}}));
    // The point at 290 lies in the gap before the last clip; the points run out while that clip
    // takes them, so it keeps a new envelope without points, its old one gone.
    ASSERT_TRUE(c->GetVolumeList());
    EXPECT_EQ(c->GetVolumeList()->GetCount(), 0);
    EXPECT_EQ(c->GetVolumeList()->GetDuration(), 50);
    // Another track is left alone.
    EXPECT_EQ(VolumeEnvelopeOf(other->GetVolumeList()), (VolumeEnvelopePoints{{10, 100}}));
    // Built back, the track reads as before where clips are.
    RefPtr<VolumeList> rebuilt(new VolumeList(0));
    rebuilt->BuildFromClips(&list, 3);
    EXPECT_EQ(VolumeEnvelopeOf(rebuilt), (VolumeEnvelopePoints{{0, 500}, {50, 800}, {160, 600}, {249, 700}}));
}

TEST_F(DistributeTest, AClipReachedWithoutPointsKeepsNoneAndAnEmptyTrackClearsAll) {
    Clip* a = Add(3, 0, 100);
    Clip* b = Add(3, 100, 100);
    Clip* c = Add(3, 200, 100);
    // No point falls in b, but one at 250 still waits for c. So b loses its old envelope
    // altogether, unlike a clip at which the points run out, which is left with an empty one. For
    // c, 250 becomes 250 - 200 = 50.
    RefPtr<VolumeList> track = VolumeEnvelopeEnvelope(300, {{0, 500}, {250, 800}});
    b->SetVolumeList(VolumeEnvelopeEnvelope(100, {{0, 200}}));
    track->DistributeToClips(&list, 3);
    EXPECT_EQ(VolumeEnvelopeOf(a->GetVolumeList()), (VolumeEnvelopePoints{{0, 500}}));
    EXPECT_EQ(b->GetVolumeList(), nullptr);
    EXPECT_EQ(VolumeEnvelopeOf(c->GetVolumeList()), (VolumeEnvelopePoints{{50, 800}}));
    VolumeList(300).DistributeToClips(&list, 3);
    for (Clip* clip : {a, b, c})
        EXPECT_EQ(clip->GetVolumeList(), nullptr);
}

// ---- the envelope's own edits ------------------------------------------------------------------

std::vector<BYTE> Stored(VolumeList& list) {
    CMemFile file;
    {
        // The archive buffers what it writes, so it has to be closed before the file's length and
        // bytes are complete.
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(file.GetLength());
    // Writing left the file position at the end; without the rewind the read would get nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The memory file works directly on the vector's buffer, so the bytes must outlive file and
// archive. Taking them by value ensures that and lets a caller pass a temporary. An archive
// exception passes through to the caller.
void LoadInto(VolumeList& list, std::vector<BYTE> bytes) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    list.Serialize(ar);
}

TEST(VolumeEnvelope, TheEditsOfATable) {
    struct Case {
        const char* what;
        int duration;
        // Shortening moves points rather than cutting the ramp. From 200 to 140 at the start, 60
        // frames go: the point at 100 lands on 40, and the one at 0 stays at 0 with its own 300,
        // not the 540 the ramp had reached there. At the end, the point at 150 moves to the last
        // frame, 99, unless that frame already has one.
        VolumeEnvelopePoints points;
        // Runs on the freshly built list. The add cases also check the returned index here, which
        // is -1 for a refused point.
        std::function<void(VolumeList&)> edit;
        // Ramp starts are read from the old envelope, in whole levels. From (0, 500) to (80, 200)
        // the level at 20 is 500 - 300 * 20 / 80 = 425. For the fade in from 20 to 40 over (0,
        // 500) to (80, 300), frame 19 reads 452.5 and is kept as 452, and the fade climbs to the
        // 400 found at 40. A fade out where the level is 0 starts from the default 500 instead.
        VolumeEnvelopePoints expected;
        // Checked in every case because a length of 0 is not taken over: the points go, but the
        // old duration stays.
        int expectedDuration;
    } cases[] = {
        {"a point exactly at the end is taken", 100, {}, [](VolumeList& l) { EXPECT_EQ(l.AddVolumeSetting({700, 100}), 0); },
         {{100, 700}}, 100},
        {"a point past the end is refused", 100, {{0, 500}},
         [](VolumeList& l) { EXPECT_EQ(l.AddVolumeSetting({700, 101}), -1); }, {{0, 500}}, 100},
        {"a point at a time that has one goes after it", 100, {{0, 500}, {40, 800}},
         [](VolumeList& l) { EXPECT_EQ(l.AddVolumeSetting({100, 40}), 2); }, {{0, 500}, {40, 800}, {40, 100}}, 100},
        {"shortened at the end, the point behind moves in", 200, {{50, 300}, {150, 700}},
         [](VolumeList& l) { l.SetDuration(100, false); }, {{50, 300}, {99, 700}}, 100},
        {"shortened at the end past a last frame's point", 200, {{50, 300}, {99, 600}, {150, 700}},
         [](VolumeList& l) { l.SetDuration(100, false); }, {{50, 300}, {99, 600}}, 100},
        {"grown at the end", 100, {{0, 300}, {60, 700}}, [](VolumeList& l) { l.SetDuration(150, false); },
         {{0, 300}, {60, 700}}, 150},
        {"shortened at the start", 200, {{0, 300}, {100, 700}}, [](VolumeList& l) { l.SetDuration(140, true); },
         {{0, 300}, {40, 700}}, 140},
        {"shortened at the start past every point", 100, {{0, 300}, {10, 700}},
         [](VolumeList& l) { l.SetDuration(50, true); }, {}, 50},
        {"grown at the start", 100, {{0, 300}, {50, 700}}, [](VolumeList& l) { l.SetDuration(150, true); },
         {{50, 300}, {100, 700}}, 150},
        {"a length of 0 leaves no points and keeps the length", 100, {{0, 300}, {50, 700}},
         [](VolumeList& l) { l.SetDuration(0, true); }, {}, 100},
        {"a slide ramps from where the level stood", 100, {{0, 500}},
         [](VolumeList& l) { l.SlideVolume({800, 50}, 20); }, {{0, 500}, {20, 500}, {50, 800}}, 100},
        {"a slide holds its level up to the next point", 100, {{0, 500}, {80, 200}},
         [](VolumeList& l) { l.SlideVolume({800, 50}, 20); }, {{0, 500}, {20, 425}, {50, 800}, {79, 800}, {80, 200}},
         100},
        {"a slide before a step starts the step at its level", 100, {{0, 500}, {60, 500}, {61, 900}},
         [](VolumeList& l) { l.SlideVolume({200, 50}, 40); }, {{0, 500}, {40, 500}, {50, 200}, {60, 200}, {61, 900}},
         100},
        {"a slide to time 0 has no ramp start", 100, {{0, 500}, {50, 700}},
         [](VolumeList& l) { l.SlideVolume({900, 0}, 0); }, {{0, 900}, {49, 900}, {50, 700}}, 100},
        {"a slide at the end changes nothing", 100, {{0, 500}}, [](VolumeList& l) { l.SlideVolume({900, 100}, 90); },
         {{0, 500}}, 100},
        {"a fade in at time 0 has no pre-point", 100, {{0, 500}}, [](VolumeList& l) { l.FadeVolume(0, 25, true); },
         {{0, 0}, {25, 500}}, 100},
        {"a fade in keeps the level up to the frame before", 100, {{0, 500}, {80, 300}},
         [](VolumeList& l) { l.FadeVolume(20, 20, true); },
         {{0, 500}, {19, 452}, {20, 0}, {40, 400}, {79, 400}, {80, 300}}, 100},
        {"a fade out ends at its time", 100, {{0, 0}}, [](VolumeList& l) { l.FadeVolume(50, 20, false); },
         {{0, 0}, {30, 500}, {50, 0}}, 100},
        {"a fade out ending before its length is shorter and starts at 0", 100, {{0, 500}},
         [](VolumeList& l) { l.FadeVolume(10, 25, false); }, {{0, 500}, {10, 0}}, 100},
        {"a fade past the end ends on the last frame", 100, {{0, 500}},
         [](VolumeList& l) { l.FadeVolume(90, 20, true); }, {{0, 500}, {89, 500}, {90, 0}, {99, 500}}, 100},
        {"a fade at the last frame changes nothing", 100, {{0, 500}}, [](VolumeList& l) { l.FadeVolume(99, 10, true); },
         {{0, 500}}, 100},
        {"a range of points is removed, both ends included", 100, {{0, 500}, {10, 600}, {20, 700}, {30, 800}},
         [](VolumeList& l) { l.RemoveVolumeSettings(10, 10); }, {{0, 500}, {30, 800}}, 100},
        {"removing every point leaves none", 100, {{0, 500}, {10, 600}},
         [](VolumeList& l) { l.RemoveVolumeSettings(0, 500); }, {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPtr<VolumeList> list = VolumeEnvelopeEnvelope(c.duration, c.points);
        c.edit(*list);
        EXPECT_EQ(VolumeEnvelopeOf(list), c.expected);
        EXPECT_EQ(list->GetDuration(), c.expectedDuration);
        if (c.expected.empty())
            EXPECT_FALSE(list->HasSettings());
    }
}

TEST(VolumeEnvelope, ReadsBetweenAndAroundThePoints) {
    VolumeList empty(100);
    EXPECT_EQ(empty.GetLevelAt(50), 500);
    EXPECT_EQ(empty.GetAt(0), VolumeSetting(500, 0));
    // Without points the list still answers as a flat line at the default level: index 0 is at
    // time 0 and index 1 on the last frame, 99 for a length of 100.
    EXPECT_EQ(empty.GetAt(1), VolumeSetting(500, 99));
    RefPtr<VolumeList> ramp = VolumeEnvelopeEnvelope(200, {{0, 0}, {100, 1000}});
    // Between points the level is interpolated, 33 giving 330. Before the first and after the last
    // point it holds that point's level, even at 250, past the duration of 200.
    for (auto [t, level] : VolumeEnvelopePoints{{-5, 0}, {33, 330}, {50, 500}, {100, 1000}, {150, 1000}, {250, 1000}})
        EXPECT_EQ(ramp->GetLevelAt(t), level) << t;
    // The constructor replaces a level out of range with the default 500, while SetLevel stores
    // whatever it is given.
    EXPECT_EQ(VolumeSetting(123456, 10).GetLevel(), 500);
    VolumeSetting marker;
    marker.SetLevel(123456);
    EXPECT_EQ(marker.GetLevel(), 123456);
    // Segments: 0 with fewer than two points, else the one that holds the time.
    RefPtr<VolumeList> three = VolumeEnvelopeEnvelope(200, {{0, 0}, {100, 1000}, {150, 500}});
    // A point's own time still belongs to the segment that ends there: 100 is in segment 0 and 101
    // in segment 1. Past the last point the answer is that point's index, 2.
    for (auto [t, segment] : VolumeEnvelopePoints{{0, 0}, {100, 0}, {101, 1}, {150, 1}, {151, 2}})
        EXPECT_EQ(three->FindIndex(t), segment) << t;
    EXPECT_EQ(VolumeEnvelopeEnvelope(200, {{0, 0}})->FindIndex(150), 0);
}

TEST(VolumeEnvelope, LevelsMapOntoDecibelsThroughFivePoints) {
    // Straight lines join the levels 0, 250, 500, 750 and 1000. Level 125 is halfway between
    // -10000 and -1200, which gives -5600. Values beyond either end are held at that end.
    for (auto [level, attenuation] : VolumeEnvelopePoints{{-5, -10000}, {0, -10000}, {125, -5600}, {250, -1200}, {500, -600},
                                            {750, -240}, {1000, 0}, {1500, 0}})
        EXPECT_EQ(AttenuationFromLevel(level), attenuation) << level;
    // The same lines read backwards: -420 is halfway between -600 and -240, so the level is
    // halfway between 500 and 750, 625.
    for (auto [attenuation, level] : VolumeEnvelopePoints{{-20000, 0}, {-5600, 125}, {-600, 500}, {-420, 625}, {0, 1000}, {300, 1000}})
        EXPECT_EQ(LevelFromAttenuation(attenuation), level) << attenuation;
}

TEST(VolumeEnvelope, StoredSizesAndWhatALoadLeaves) {
    VolumeList none(100);
    EXPECT_EQ(Stored(none).size(), 8u);
    RefPtr<VolumeList> three = VolumeEnvelopeEnvelope(100, {{0, 500}, {40, 800}, {60, 200}});
    std::vector<BYTE> bytes = Stored(*three);
    // The three points add a two-byte count and eight bytes each to the 8 bytes that a list
    // without points takes.
    EXPECT_EQ(bytes.size(), 8u + 2 + 24);
    VolumeList back;
    LoadInto(back, bytes);
    EXPECT_EQ(VolumeEnvelopeOf(&back), (VolumeEnvelopePoints{{0, 500}, {40, 800}, {60, 200}}));
    // A stored list without points leaves none behind, whatever the object held.
    LoadInto(back, Stored(none));
    // The object still held three points from the load before, so a load has to clear them even
    // when it brings none.
    EXPECT_FALSE(back.HasSettings());
    EXPECT_EQ(back.GetDuration(), 100);
    // VolumeEnvelopePoints stored out of order are read in time order.
    bytes = {100, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0x20, 3, 0, 0, 50, 0, 0, 0, 0xE8, 3, 0, 0, 10, 0, 0, 0};
    LoadInto(back, bytes);
    EXPECT_EQ(VolumeEnvelopeOf(&back), (VolumeEnvelopePoints{{10, 1000}, {50, 800}}));
    // A count past the bytes that remain is refused before anything is made.
    bytes = {100, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0};
    bool refused = false;
    try {
        LoadInto(back, bytes);
    } catch (CArchiveException* e) {
        // MFC throws its exceptions as pointers, and the handler that ends one must delete it. Any
        // other kind of exception is not caught here and fails the test.
        e->Delete();
        refused = true;
    }
    EXPECT_TRUE(refused);
}

}  // namespace
