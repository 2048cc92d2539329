// The track rows of the time line without a display: what each kind takes and refuses, its
// warnings, where drops land (magnetic snapping on the main track, five-pixel snapping on the
// others, the overlay load gaps of the make-tape constraints), the frame-rate rule, and the drop
// target's effects, markers and commands.
#include <functional>
#include <string>
#include <vector>

#include "track_kit.h"
#include "audio/CdAsset.h"
#include "audio/WaveAsset.h"
#include "content/Library.h"
#include "content/MediaFile.h"
#include "content/MidiAsset.h"
#include "content/SonicAsset.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "views/GraphicTrack.h"
#include "views/Timeline.h"
#include "views/Track.h"
#include "views/TrackDropTarget.h"
#include "views/VideoTrack.h"

using namespace model_kit;

namespace {

// The row numbers double as the clips' own track numbers: Row(kEffects) asks the time line for row
// 3, and a sound placed on it is a clip with track 3. An offered clip with track -1 has no track
// of its own yet and is judged by the row it is held over.
enum { kVideo = 0, kGraphic = 1, kPrimaryAudio = 2, kEffects = 3, kMusic = 4 };

// Sets the time line up so that pixels and frames are the same number, then gives the tests short
// ways to build clips, lay out the main track and ask a row where a drop lands. A test adds its
// main-track clips, calls Lay, places overlays and sounds with Put, and then questions a row with
// an offered list that is itself not inserted.
class TrackTest : public TrackRowsTest {
protected:
    TrackTest() {
        StartRows();
        // View type 2 is the time line; type 1, the storyboard, silences the drop warnings, as a
        // test below shows.
        GetMovieWnd()->SetViewType(2);
        timeline = GetTimeline();
        // One frame per pixel: five pixels are five frames.
        width = timeline->GetTrackArea().Width();
        // The range is as many frames as the track area has pixels, so the expected numbers in the
        // tests can be read as either.
        timeline->SetTimeRange(0, width, FALSE);
    }
    // The layout belongs to the base fixture and is destroyed after this body has run, so the
    // application's raw pointer to it is cleared first.
    ~TrackTest() override { app.m_pScreenLayout = NULL; }

    Track* Row(int kind) { return timeline->GetTrack(kind); }
    // Gives the main-track clips their places in time. It has to run after they are added and
    // before a test reads a start or an end, since expected values such as At(1)->GetStart() are
    // taken from the result.
    void Lay() { Clips().FixTimes(NULL, 1, 0, 0); }
    // An overlay or a sound placed where it is given, beside the laid-out main track.
    Clip* Put(RefPtr<Clip> clip) {
        // The clip is marked free-standing before it goes into the list, and the links between
        // neighbours are renewed once it is in. The raw pointer handed back relies on the movie's
        // list to keep the clip alive, as the parameter's own reference ends with the call.
        clip->SetFreeStanding(TRUE);
        Clips().InsertSorted(clip);
        Clips().LinkClips();
        return clip;
    }
    // Builds the list a drag would carry. It is static, like the clip makers below, so that the
    // lambdas in the case tables, which capture nothing, can call it.
    static RefPtr<ClipList> Offer(std::initializer_list<RefPtr<Clip>> clips) {
        RefPtr<ClipList> list(new ClipList);
        for (const RefPtr<Clip>& c : clips)
            list->AddTail(c);
        list->LinkClips();
        return list;
    }
    // The asset is 300 long while the clip takes 50 of it by default, so clip lengths can vary
    // without running past the sound.
    static RefPtr<Clip> Wave(int track, int duration = 50) {
        return MakeClip(RefPtr<Asset>(new WaveAsset("C:\\s.wav", 0, 300)), track, 0, duration);
    }
    static RefPtr<Clip> Midi(int track) { return MakeClip(RefPtr<Asset>(new MidiAsset("C:\\m.mid", 0, 300)), track, 0, 50); }
    static RefPtr<Clip> Cd(int track) { return MakeClip(RefPtr<Asset>(new CdAsset("Songs", 300, "4a4d4120", 1, "Track 2")), track, 0, 50); }
    static RefPtr<Clip> Sonic(int track) {
        // This asset's constructor takes no length, so it is set here to the same 300 as the other
        // sounds.
        RefPtr<Asset> asset(new SonicAsset);
        asset->SetDuration(300);
        return MakeClip(asset, track, 0, 50);
    }
    static RefPtr<Clip> Scene(int track = -1, int duration = 100) {
        return SceneClip(Tape("C:\\a.avi"), track, 0, duration);
    }
    // Snap changes the time it is given in place, and its return value is dropped here. A drop
    // that does not snap therefore comes back as the time that went in: 290 on the effects row
    // stays 290.
    Timecode DropAt(int kind, int time, ClipList* offer) {
        Timecode t = time;
        Row(kind)->Snap(t, offer->GetLength(), offer);
        return t;
    }

    Timeline* timeline = NULL;
    int width = 0;
};

// ---- what the kinds take ----------------------------------------------------------------------

TEST_F(TrackTest, EachKindRefusesWhatIsNotItsOwnWithItsText) {
    // Main track: a scene, a transition, a scene and a graphic; an overlay over the second scene.
    Clips().AddTail(Scene(0, 300));
    Clips().AddTail(TransitionClip(1, 0, 0, 30));
    Clips().AddTail(Scene(0, 300));
    Clips().AddTail(GraphicClip(0, 0, 100));
    Lay();
    Clip* transition = At(1);
    Clip* mainGraphic = At(3);
    // These three times are read from the laid-out clips instead of being written as constants,
    // because the transition shifts what follows it. The drops go 10 frames inside the transition
    // and 10 frames inside the graphic, clear of their edges.
    const int end = static_cast<int>(Clips().GetLength().GetValue());
    const int inTransition = static_cast<int>(transition->GetStart().GetValue()) + 10;
    const int onGraphic = static_cast<int>(mainGraphic->GetStart().GetValue()) + 10;
    CString inTheWay;
    // The expected text for a scene dropped at 50, inside the first scene. It is composed with the
    // type name of the clip in the way, so it cannot be compared with a bare resource string.
    inTheWay.Format(LoadResString(50643), (LPCTSTR)At(0)->GetAsset()->GetTypeName(At(0)));

    // An id of 0 has two meanings, told apart by ok: an accepted offer must leave the reason
    // empty, while a refused one must give the composed inTheWay text.
    struct Case {
        const char* what;
        int kind;
        // A function and not a finished list, so each case gets new clips at the moment it runs
        // and no state is carried from one row to the next.
        std::function<RefPtr<ClipList>()> offer;
        int time;
        bool constraints;
        bool ok;
        UINT id;  // 0: no text
    } cases[] = {
        {"sound meant for the main track", kVideo, [] { return Offer({Wave(-1)}); }, 0, false, false, 50645},
        {"sound meant for another track rides along", kVideo, [] { return Offer({Wave(3), Scene()}); }, 0, false, true, 0},
        {"nothing offered", kVideo, [] { return Offer({}); }, 0, false, false, 50645},
        {"transition with nothing to lie on", kVideo, [] { return Offer({TransitionClip(1, -1, 0, 30)}); }, end + 50,
         true, false, 50644},
        {"scene inside a scene", kVideo, [] { return Offer({Scene()}); }, 50, false, false, 0},
        {"scene on the overlay track", kGraphic, [] { return Offer({Scene()}); }, 0, false, false, 50647},
        {"graphic over a video transition", kGraphic, [] { return Offer({GraphicClip(-1, 0, 50)}); }, inTransition,
         true, false, 50650},
        {"the same without the constraints", kGraphic, [] { return Offer({GraphicClip(-1, 0, 50)}); }, inTransition,
         false, true, 0},
        {"transition over a main-track graphic", kGraphic, [] { return Offer({TransitionClip(1, -1, 0, 30)}); },
         onGraphic, true, false, 50651},
        {"lone transition without an overlay", kGraphic, [] { return Offer({TransitionClip(1, -1, 0, 30)}); }, 50,
         false, false, 50644},
        {"MIDI as a sound effect", kEffects, [] { return Offer({Midi(-1)}); }, 0, false, false, 50648},
        {"CD audio as a sound effect", kEffects, [] { return Offer({Cd(-1)}); }, 0, false, false, 50648},
        {"wave as a sound effect", kEffects, [] { return Offer({Wave(-1)}); }, 0, false, true, 0},
        {"generated music as a sound effect", kEffects, [] { return Offer({Sonic(-1)}); }, 0, false, true, 0},
        {"MIDI for the music track passes the effects row", kEffects, [] { return Offer({Midi(4), Wave(-1)}); }, 0,
         false, true, 0},
        {"MIDI as music", kMusic, [] { return Offer({Midi(-1)}); }, 0, false, true, 0},
        {"CD audio as music", kMusic, [] { return Offer({Cd(-1)}); }, 0, false, true, 0},
        {"wave as music", kMusic, [] { return Offer({Wave(-1)}); }, 0, false, true, 0},
        {"generated music as music", kMusic, [] { return Offer({Sonic(-1)}); }, 0, false, true, 0},
        {"a scene as music", kMusic, [] { return Offer({Scene()}); }, 0, false, false, 50649},
        {"the primary audio row answers as the video row", kPrimaryAudio, [] { return Offer({Wave(-1)}); }, 0, false,
         false, 50645},
    };
    // Only the base rule itself answers an empty list with its own text.
    CString empty;
    // The qualified name switches off virtual dispatch and runs the base class's rule on this row.
    // The video row's own override answers an empty list with 50645, as the table shows.
    EXPECT_FALSE(Row(kEffects)->Track::CanInsertAt(Offer({}), 0, &empty));
    EXPECT_EQ(std::string(empty), std::string(LoadResString(50642)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set for every case, as the setting would otherwise keep the value of the case before.
        settings->SetMakeTapeConstraints(c.constraints);
        CString reason;
        RefPtr<ClipList> offer = c.offer();
        // The comparison with FALSE turns the BOOL into a bool, so that any non-zero answer counts
        // as acceptance.
        EXPECT_EQ(Row(c.kind)->CanInsertAt(offer, c.time, &reason) != FALSE, c.ok);
        if (c.id)
            EXPECT_EQ(std::string(reason), std::string(LoadResString(c.id)));
        else if (!c.ok)
            EXPECT_EQ(std::string(reason), std::string(inTheWay));
        else
            EXPECT_TRUE(reason.IsEmpty()) << reason;
    }
}

// A media file that only answers its rate.
class RatedMedia : public MediaFile {
public:
    explicit RatedMedia(double rate) : m_rate(rate) {}
    double GetRate() const override { return m_rate; }
    double m_rate;
};

// A scene whose media has the given frame rate.
class RatedScene : public Asset {
public:
    // The asset is longer than the 100-frame clips cut from it. The media is held by a RefPtr,
    // which keeps the raw pointer given out by GetMedia valid as long as the asset lives.
    explicit RatedScene(double rate) : m_media(new RatedMedia(rate)) { SetDuration(500); }
    // Answering as a scene makes the video row treat this asset like real footage and apply the
    // rate rule to it.
    int GetType() const override { return typeScene; }
    MediaFile* GetMedia() override { return m_media; }
    RefPtr<MediaFile> m_media;
};

// Asks the rate rule directly and again through CanInsertAt, so both the rule and its use by the
// row are covered. 25 and 30 do not mix whichever was there first, as 25 is less than 0.9 x 30 =
// 27; 50 and 25 mix in both orders.
TEST_F(TrackTest, ScenesMustSuitTheFirstScenesFrameRate) {
    const struct {
        double movie, offered;
        bool ok;
    } cases[] = {
        {30, 30, true},  {50, 25, true},   // a field rate matches its frame rate
        {25, 50, true},  {30, 25, false},  // 25 < 0.9 x 30
        {25, 30, false}, {30, 27, true},   // 27 = 0.9 x 30
        {30, 26.9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.movie << " takes " << c.offered);
        // Each case starts from a movie of one scene, because the first scene sets the rate the
        // offer is measured against.
        Clips().RemoveAll();
        Clips().AddTail(MakeClip(RefPtr<Asset>(new RatedScene(c.movie)), 0, 0, 100));
        Lay();
        RefPtr<Clip> offered = MakeClip(RefPtr<Asset>(new RatedScene(c.offered)), -1, 0, 100);
        EXPECT_EQ(VideoTrack::HasCompatibleRate(offered, At(0)) != FALSE, c.ok);
        CString reason;
        // Time 100 is the end of the 100-frame scene, so the drop is not inside a clip and the
        // rate is the one reason left to refuse it.
        EXPECT_EQ(Row(kVideo)->CanInsertAt(Offer({offered}), 100, &reason) != FALSE, c.ok);
        EXPECT_EQ(std::string(reason), c.ok ? std::string() : std::string(LoadResString(50852)));
    }
    // A scene without media suits any movie.
    EXPECT_TRUE(VideoTrack::HasCompatibleRate(Scene(), At(0)));
}

// With titles at 100 to 200 and 800 to 900 and a load of 210, a 50-frame title fits between 200 +
// 210 = 410 and 800 - 210 - 50 = 540. A drop at 300 is thus too soon after the first, and one at
// 600 too close before the second.
TEST_F(TrackTest, TheGraphicTrackWarnsWhereTheBoxCannotLoadInTime) {
    // G 120, A 60, E 30 frames at 30 frames per second: 210 frames of load in all.
    ASSERT_EQ(settings->GetTotalLoadTime(), 210);
    // These are assertions that stop the test, since the times in the table below make sense only
    // with these load settings.
    ASSERT_EQ(settings->GetEffectLoad(), 30);
    Clips().AddTail(Scene(0, 2000));
    Clips().AddTail(TransitionClip(1, 0, 0, 30));
    Clips().AddTail(Scene(0, 2000));
    Lay();
    Clip* out = At(1);
    // Being reversed makes this transition cost the effect load of 30 frames afterwards instead of
    // the full 210, so a title may start at oEnd + 45.
    out->SetReversed(TRUE);
    Put(GraphicClip(1, 100, 100));
    Put(GraphicClip(1, 800, 100));
    // Relative to o, the 50-frame title dropped at o - 20 runs across the transition's start,
    // while the one at o - 60 ends 10 frames before it and so does not touch it.
    const int o = static_cast<int>(out->GetStart().GetValue());
    const int oEnd = static_cast<int>(out->GetEnd().GetValue());
    RefPtr<ClipList> title = Offer({GraphicClip(-1, 0, 50)});

    struct Case {
        const char* what;
        int time;
        UINT id;
    } cases[] = {
        {"too soon after the previous title", 300, 50658},
        {"too close before the next title", 600, 50659},
        {"over a transition of the video track", o - 20, 50759},
        {"ending too close before a reversed transition", o - 60, 50661},
        {"too soon after a reversed in-transition (effect load and 15 frames)", oEnd + 15 + 30 - 5, 50660},
        {"late enough after it", oEnd + 15 + 30, 0},
        {"far from everything", 1200, 0},
    };
    settings->SetMakeTapeConstraints(TRUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CString message;
        EXPECT_EQ(Row(kGraphic)->CheckDropWarning(c.time, 50, title, &message) != FALSE, c.id != 0);
        EXPECT_EQ(std::string(message), c.id ? std::string(LoadResString(c.id)) : std::string());
    }
    // Without the constraints, in the storyboard, or for a lone transition: never a warning.
    CString message;
    // Time 300 gives a warning in the table above, so each of these calls changes one condition
    // and shows that it alone silences the row. The constraints are switched on again before the
    // next condition is tried.
    settings->SetMakeTapeConstraints(FALSE);
    EXPECT_FALSE(Row(kGraphic)->CheckDropWarning(300, 50, title, &message));
    settings->SetMakeTapeConstraints(TRUE);
    EXPECT_FALSE(Row(kGraphic)->CheckDropWarning(300, 50, Offer({TransitionClip(1, -1, 0, 30)}), &message));
    GetMovieWnd()->SetViewType(1);
    EXPECT_FALSE(Row(kGraphic)->CheckDropWarning(300, 50, title, &message));
    // The sound rows never warn.
    GetMovieWnd()->SetViewType(2);
    // The view is back on the time line here, so the silence comes from the row and not from the
    // storyboard.
    EXPECT_FALSE(Row(kEffects)->CheckDropWarning(300, 50, title, &message));
    // One string was passed to each of the quiet calls, so its being empty here shows that none of
    // them wrote a text.
    EXPECT_TRUE(message.IsEmpty());
}

// ---- where drops land -------------------------------------------------------------------------

TEST_F(TrackTest, TheMainTrackIsMagnetic) {
    // The cuts lie at 0, 100 and 200, and a scene goes to the nearest one however far off it is:
    // 70 lands on 100 and 500 on 200. Halfway, at 50, the earlier cut wins.
    RefPtr<ClipList> scene = Offer({Scene()});
    EXPECT_EQ(DropAt(kVideo, 300, scene), 0);  // an empty main track: at the start
    Clips().AddTail(Scene(0, 100));
    Clips().AddTail(Scene(0, 100));
    Lay();
    const struct {
        int time, lands;
    } cases[] = {{30, 0}, {70, 100}, {50, 0}, {149, 100}, {151, 200}, {500, 200}, {200, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(DropAt(kVideo, c.time, scene), c.lands);
        // The primary audio row lands the same.
        EXPECT_EQ(DropAt(kPrimaryAudio, c.time, scene), c.lands);
    }
    // Other kinds are not the main track's business.
    Timecode t = 30;
    // Kind 1 is the overlay row's number. The call must both refuse and leave the time alone,
    // which the next check confirms.
    EXPECT_FALSE(static_cast<VideoTrack*>(Row(kVideo))->SnapToTrack(t, 10, scene, 1));
    EXPECT_EQ(t, 30);
}

// A transition and a scene dropped at the same place near a cut land differently: the new
// transition goes to the start of the one already there, the scene behind it.
TEST_F(TrackTest, ATransitionDroppedOnTheMainTrackLandsOnATransitionsStart) {
    Clips().AddTail(Scene(0, 300));
    Clips().AddTail(TransitionClip(1, 0, 0, 30));
    Clips().AddTail(Scene(0, 300));
    Lay();
    Clip* transition = At(1);
    Clip* second = At(2);
    RefPtr<ClipList> wipe = Offer({TransitionClip(2, -1, 0, 20)});
    EXPECT_EQ(DropAt(kVideo, transition->GetStart().GetValue() + 10, wipe), transition->GetStart());
    // Nearer the second scene's start after its in-transition: the in-transition's start.
    EXPECT_EQ(DropAt(kVideo, second->GetStartAfterTransition().GetValue() + 20, wipe), transition->GetStart());
    // A scene at the same place lands after the transition.
    EXPECT_EQ(DropAt(kVideo, second->GetStartAfterTransition().GetValue() + 20, Offer({Scene()})),
              second->GetStartAfterTransition());
}

TEST_F(TrackTest, OtherRowsSnapWithinFivePixelsToTheirOwnClipsThenToTheMainTrack) {
    Clips().AddTail(Scene(0, 100));
    Clips().AddTail(Scene(0, 100));
    Lay();
    Clip* bang = Put(Wave(3, 50));
    bang->SetStart(300);
    RefPtr<ClipList> sound = Offer({Wave(-1, 50)});
    const struct {
        const char* what;
        // The sound lies at 300 to 350 and the dragged one is 50 long, so either end may catch.
        // Dropped at 248 it ends at 298, 2 frames before 300, and moves to 250; at 290 both of its
        // ends are 10 frames from an edge and it stays.
        int kind, time, lands;
    } cases[] = {
        {"near a sound's start", kEffects, 303, 300},
        {"near its end", kEffects, 346, 350},
        {"the dragged end 2 frames before a start", kEffects, 248, 250},
        {"too far", kEffects, 290, 290},
        {"a main-track cut when the row has nothing near", kEffects, 102, 100},
        {"the music row snaps to the main track too", kMusic, 197, 200},
        {"the music row does not see the effects row", kMusic, 303, 303},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DropAt(c.kind, c.time, sound), c.lands);
    }
    // The clips being dragged are never snap targets.
    bang->SetHighlighted(TRUE);
    EXPECT_EQ(DropAt(kEffects, 303, sound), 303);
}

TEST_F(TrackTest, OverlaysSnapToTheLoadGapOnlyUnderTheMakeTapeConstraints) {
    Clips().AddTail(Scene(0, 1000));
    Clips().AddTail(Scene(0, 1000));
    Lay();
    Put(GraphicClip(1, 100, 100));
    Put(GraphicClip(1, 1500, 100));
    RefPtr<ClipList> title = Offer({GraphicClip(-1, 0, 50)});
    // The same total load the warning test asserts. The expected places follow from it: behind the
    // title ending at 200 the gap ends at 410, and before the one at 1500 a 50-frame title must
    // start by 1500 - 210 - 50 = 1240.
    const int L = 210;
    struct Case {
        const char* what;
        bool constraints;
        int time, lands;
    } cases[] = {
        {"a few frames after the load gap behind the previous title", true, 200 + L + 3, 200 + L},
        {"a few frames before it", true, 200 + L - 4, 200 + L},
        {"the same without the constraints stays", false, 200 + L + 3, 200 + L + 3},
        {"the load gap before the next title", true, 1500 - L - 50 + 2, 1500 - L - 50},
        {"without the constraints the title's edges snap as on any track", false, 203, 200},
        {"with them too, where no load gap is near", true, 203, 200},
        {"a cut on the video track frees the title: the cut itself is near", true, 1000 - 50 + 4, 950},
    };
    // Only the base rule itself answers an empty list with its own text.
    CString empty;
    EXPECT_FALSE(Row(kEffects)->Track::CanInsertAt(Offer({}), 0, &empty));
    EXPECT_EQ(std::string(empty), std::string(LoadResString(50642)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same drop at 413 goes to 410 with the constraints on and stays at 413 with them off,
        // as the title's edge at 200 is then far beyond five frames.
        settings->SetMakeTapeConstraints(c.constraints);
        EXPECT_EQ(DropAt(kGraphic, c.time, title), c.lands);
    }
    // Across a cut of the video track the previous title does not hold the drop back.
    Clips().RemoveAll();
    // The new cut at 300 lies between the old title's end at 200 and the drop at 413, so 413 is no
    // longer drawn to 410 and brings no warning either.
    Clips().AddTail(Scene(0, 300));
    Clips().AddTail(Scene(0, 1000));
    Lay();
    Put(GraphicClip(1, 100, 100));
    settings->SetMakeTapeConstraints(TRUE);
    EXPECT_EQ(DropAt(kGraphic, 200 + L + 3, title), 200 + L + 3);
    CString message;
    EXPECT_FALSE(Row(kGraphic)->CheckDropWarning(200 + L + 3, 50, title, &message));
}

TEST_F(TrackTest, OverlaysKeepTheLoadTimeAfterAVideoTransition) {
    Clips().AddTail(Scene(0, 1000));
    Clips().AddTail(TransitionClip(1, 0, 0, 30));
    Clips().AddTail(Scene(0, 1000));
    Clips().AddTail(TransitionClip(2, 0, 0, 30));  // a fade
    Clips().AddTail(Scene(0, 1000));
    Lay();
    settings->SetMakeTapeConstraints(TRUE);
    RefPtr<ClipList> title = Offer({GraphicClip(-1, 0, 50)});
    // A wipe costs the whole load time, 15 frames after it ends; a fade only the effect load.
    const int afterWipe = static_cast<int>(At(1)->GetEnd().GetValue()) + 15 + 210;
    const int afterFade = static_cast<int>(At(3)->GetEnd().GetValue()) + 15 + 30;
    EXPECT_EQ(DropAt(kGraphic, afterWipe - 3, title), afterWipe);
    EXPECT_EQ(DropAt(kGraphic, afterFade + 4, title), afterFade);
}

// The overlay runs from 500 to 700. In its first half the transition goes to the start; in the
// second it is set to end with the overlay, so 650 becomes 700 - 30 = 670.
TEST_F(TrackTest, ALoneTransitionOnAnOverlaySnapsToItsStartOrToEndWithIt) {
    Clips().AddTail(Scene(0, 1000));
    Lay();
    Put(GraphicClip(1, 500, 200));
    RefPtr<ClipList> wipe = Offer({TransitionClip(1, -1, 0, 30)});
    EXPECT_EQ(DropAt(kGraphic, 550, wipe), 500);
    EXPECT_EQ(DropAt(kGraphic, 650, wipe), 670);
    EXPECT_EQ(DropAt(kGraphic, 900, wipe), 900);  // no overlay there: no snap on its own row
}

// ---- the drop target ---------------------------------------------------------------------------

class TrackDropTest : public TrackTest {
protected:
    TrackDropTest() {
        // The lengths all differ, so Lengths can tell the order of the scenes from their
        // durations. The cuts fall at 0, 100, 210 and 330, the movie's end.
        Clips().AddTail(Scene(0, 100));
        Clips().AddTail(Scene(0, 110));
        Clips().AddTail(Scene(0, 120));
        Lay();
    }
    void OfferData(ClipList* list, CLIPFORMAT format) {
        // The old data object belongs to the old source, so it is let go before the source is
        // replaced.
        data.Release();
        source.reset(list->CopyToDataSource(format));
        LPDATAOBJECT object = NULL;
        // The query adds a reference to the interface, and attaching with TRUE hands that
        // reference to the data object, which releases it later.
        source->InternalQueryInterface(&IID_IDataObject, reinterpret_cast<void**>(&object));
        data.Attach(object, TRUE);
    }
    std::vector<int> Lengths() {
        std::vector<int> out;
        for (int i = 0; i < Clips().GetCount(); i++)
            if (At(i)->GetTrack() == 0)
                out.push_back(static_cast<int>(At(i)->GetDuration().GetValue()));
        return out;
    }
    // Declared before the data object so that it is destroyed after it; members go in reverse
    // order, and the interface is released while its source still exists.
    std::unique_ptr<COleDataSource> source;
    COleDataObject data;
    TrackDropTarget target;
};

TEST_F(TrackDropTest, AlbumClipsAreCopiedAndLandNoLaterThanTheMoviesEnd) {
    RefPtr<ClipList> album = Offer({Wave(-1, 40)});
    OfferData(album, GetLibraryClipboardFormat());
    Track* effects = Row(kEffects);
    // Far past the end: the drop time is the movie's end.
    EXPECT_EQ(target.OnDragEnter(effects, &data, MK_LBUTTON, CPoint(600, 10)), DROPEFFECT_COPY);
    // Kind 1 stands for album clips, 2 for clips of the movie and 0 for data in neither format.
    // Album clips have no grab point, hence the offset of 0.
    EXPECT_EQ(target.GetKind(), 1);
    EXPECT_EQ(target.GetGrabOffset(), 0);
    EXPECT_EQ(target.GetWidth(), 40);
    EXPECT_EQ(timeline->GetDropTime(), 330);
    EXPECT_EQ(timeline->GetDropTrack(), 3);
    EXPECT_EQ(effects->GetMarkerColour(), layout->GetTimelineColor1());
    // Control does not turn album clips into a move.
    EXPECT_EQ(target.OnDragOver(effects, &data, MK_LBUTTON | MK_CONTROL, CPoint(150, 10)), DROPEFFECT_COPY);
    // At 150 the sound ends at 190, and neither end is within five frames of a cut, so the time
    // stays as pointed.
    EXPECT_EQ(timeline->GetDropTime(), 150);
    // The main track refuses a sound: no effect, the red marker, and the unsnapped time.
    EXPECT_EQ(target.OnDragOver(Row(kVideo), &data, MK_LBUTTON, CPoint(152, 10)), DROPEFFECT_NONE);
    // The marker's colour carries the verdict: the first colour for an accepted drop, the second
    // for a refused one and the third for one that is allowed with a warning.
    EXPECT_EQ(Row(kVideo)->GetMarkerColour(), layout->GetTimelineColor2());
    EXPECT_EQ(timeline->GetDropTime(), 152);

    const int before = undoer.GetUndoCount();
    // The last move was over the video row, so the drag is brought back to the effects row before
    // the drop, as it would be with a real pointer.
    target.OnDragOver(effects, &data, MK_LBUTTON, CPoint(600, 10));
    ASSERT_TRUE(target.OnDrop(effects, &data, DROPEFFECT_COPY, CPoint(600, 10)));
    EXPECT_EQ(undoer.GetUndoCount(), before + 1);
    Clip* placed = Clips().FindFirst(3, 0, 0);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->GetStart(), 330);
    // Leaving took the markers away.
    EXPECT_TRUE(::IsRectEmpty(&effects->GetMarkerBar(0)));
    undoer.Undo();
    EXPECT_FALSE(Clips().FindFirst(3, 0, 0));
}

TEST_F(TrackDropTest, MovieClipsMoveOrCopyWithControlFromTheGrabPoint) {
    Select({0});
    RefPtr<ClipList> dragged(new ClipList);
    dragged->CreateSelectedList(Clips(), TRUE, TRUE);
    OfferData(dragged, Movie::GetClipboardFormat());
    // The press was 30 pixels into the first scene.
    timeline->SetGrabPoint(CPoint(30, 10));
    Track* video = Row(kVideo);
    EXPECT_EQ(target.OnDragEnter(video, &data, MK_LBUTTON, CPoint(330, 10)), DROPEFFECT_MOVE);
    EXPECT_EQ(target.GetKind(), 2);
    // With this offset a pointer at 330 puts the scene's start at 300, and the magnetic snap then
    // takes it to the cut at 330, which is nearer than the one at 210.
    EXPECT_EQ(target.GetGrabOffset(), -30);
    EXPECT_EQ(timeline->GetDropTime(), 330);  // the clips' start follows the pointer: the end
    EXPECT_EQ(target.OnDragOver(video, &data, MK_LBUTTON | MK_CONTROL, CPoint(330, 10)), DROPEFFECT_COPY);

    // The effect handed to OnDrop decides what happens: the drag-over just before answered copy,
    // yet the scene is moved, leaving three scenes and not four.
    ASSERT_TRUE(target.OnDrop(video, &data, DROPEFFECT_MOVE, CPoint(330, 10)));
    EXPECT_EQ(Lengths(), (std::vector<int>{110, 120, 100}));
    undoer.Undo();
    EXPECT_EQ(Lengths(), (std::vector<int>{100, 110, 120}));

    Select({0});
    target.OnDragEnter(video, &data, MK_LBUTTON | MK_CONTROL, CPoint(330, 10));
    ASSERT_TRUE(target.OnDrop(video, &data, DROPEFFECT_COPY, CPoint(330, 10)));
    EXPECT_EQ(Lengths(), (std::vector<int>{100, 110, 120, 100}));
    undoer.Undo();
    EXPECT_EQ(Lengths(), (std::vector<int>{100, 110, 120}));

    // Data in neither format: nothing, and the refused marker.
    OfferData(dragged, ::RegisterClipboardFormatA("Some other program's clips"));
    // The clips are the same as before and just the format's name differs, so the refusal rests on
    // the format alone.
    EXPECT_EQ(target.OnDragEnter(video, &data, MK_LBUTTON, CPoint(200, 10)), DROPEFFECT_NONE);
    EXPECT_EQ(target.GetKind(), 0);
    EXPECT_EQ(video->GetMarkerColour(), layout->GetTimelineColor2());
    target.OnDragLeave(video);
}

TEST_F(TrackDropTest, ATitleDropBreakingTheLoadGapShowsTheWarningMarker) {
    settings->SetMakeTapeConstraints(TRUE);
    // This title ends at 30, so with a load of 210 the next would have to wait until 240. The drop
    // at 60 is in the same scene, which ends at 100, so no cut lifts the gap.
    Put(GraphicClip(1, 10, 20));
    RefPtr<ClipList> album = Offer({GraphicClip(-1, 0, 20)});
    OfferData(album, GetLibraryClipboardFormat());
    Track* overlay = Row(kGraphic);
    // Inside the first scene, 30 frames after the title there: too soon to load the next.
    EXPECT_EQ(target.OnDragEnter(overlay, &data, MK_LBUTTON, CPoint(60, 10)), DROPEFFECT_COPY);
    // The load gap colours the marker but neither refuses the drop nor moves it: 240 is far
    // outside the five frames of snapping.
    EXPECT_EQ(timeline->GetDropTime(), 60);
    EXPECT_EQ(overlay->GetMarkerColour(), layout->GetTimelineColor3());
    // The other rows show inverted guide bars.
    EXPECT_EQ(Row(kMusic)->GetMarkerColour(), static_cast<COLORREF>(-1));
}

TEST_F(TrackDropTest, AnAlbumTransitionIsFittedAtTheCutAndAPrimaryAudioDropGoesToTheMainTrack) {
    RefPtr<ClipList> album = Offer({TransitionClip(1, -1, 0, 30)});
    OfferData(album, GetLibraryClipboardFormat());
    // Over the primary audio row near the first cut: the magnetic snap of the main track.
    Track* audio = Row(kPrimaryAudio);
    EXPECT_EQ(target.OnDragEnter(audio, &data, MK_LBUTTON, CPoint(97, 10)), DROPEFFECT_COPY);
    EXPECT_EQ(timeline->GetDropTime(), 100);
    // The drop is aimed at track 0 although the pointer is over row 2, so what is inserted belongs
    // to the main track.
    EXPECT_EQ(timeline->GetDropTrack(), 0);
    ASSERT_TRUE(target.OnDrop(audio, &data, DROPEFFECT_COPY, CPoint(97, 10)));
    Clip* transition = Clips().FindFirst(0, Asset::typeTransition, 0);
    ASSERT_TRUE(transition);
    // Between the first two scenes.
    ASSERT_TRUE(transition->GetPrev() && transition->GetNext());
    // The neighbours' lengths identify the first two scenes and show that fitting the transition
    // in leaves their durations as they were.
    EXPECT_EQ(transition->GetPrev()->GetDuration(), 100);
    EXPECT_EQ(transition->GetNext()->GetDuration(), 110);
    EXPECT_EQ(transition->GetDuration(), 30);
    undoer.Undo();
    EXPECT_FALSE(Clips().FindFirst(0, Asset::typeTransition, 0));
}

}  // namespace
