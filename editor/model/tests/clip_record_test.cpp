// The clip: its stored record with the presence bits, the picon rule, ordering and the trims.
#include "audio/VolumeList.h"
#include "cliplist_kit.h"

using namespace model_kit;

namespace {

class ClipTest : public ModelTest {
protected:
    ClipTest() : ModelTest(false) {}
};

// Taking ints lets the expected bytes be written as plain literals. Each value is cut down to its
// low byte, so it must lie between 0 and 255.
std::vector<BYTE> ClipRecordBytes(std::initializer_list<int> values) {
    std::vector<BYTE> out;
    for (int v : values)
        out.push_back(static_cast<BYTE>(v));
    return out;
}

void Append(std::vector<BYTE>& out, const std::vector<BYTE>& more) { out.insert(out.end(), more.begin(), more.end()); }

// The terminating zero is left out, because the archive stores class names and strings with a
// length in front.
void AppendText(std::vector<BYTE>& out, const char* text) {
    while (*text)
        out.push_back(static_cast<BYTE>(*text++));
}

// Reads the class tag as well as the record, so the bytes must have been written with WriteObject.
RefPtr<Clip> LoadClip(const std::vector<BYTE>& bytes) {
    RefPtr<Clip> clip;
    Load(bytes, [&](CArchive& ar) { clip = static_cast<Clip*>(ar.ReadObject(RUNTIME_CLASS(Clip))); });
    return clip;
}

TEST_F(ClipTest, UnchangedSceneClipStoresOnlyItsStartAndAsset) {
    RefPtr<SourceTape> tape = Tape("C:\\t.avi");
    RefPtr<Clip> clip(new Clip(SceneAsset(tape, 0, 300), 50, 0));
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar.WriteObject(clip); });

    // 0xFFFF announces a class seen for the first time. After it come the schema number 1 and the
    // length 4 of the name, each a 16-bit word, low byte first.
    std::vector<BYTE> expected = ClipRecordBytes({0xFF, 0xFF, 1, 0, 4, 0});
    AppendText(expected, "Clip");
    // The presence bits 0x30 are 0x10 together with flagStart. The asset follows at once, again as
    // a new class with schema 1 and a name of 5 letters.
    Append(expected, ClipRecordBytes({0x30, 0, 0, 0, 0xFF, 0xFF, 1, 0, 5, 0}));
    AppendText(expected, "Scene");
    // The scene's own name is empty, hence the single 0. Then come clip start 0, duration 0x012C,
    // which is 300, and a working-file word of 0. The tape starts here as a new class with schema
    // 2 and a name of 10 letters.
    Append(expected, ClipRecordBytes({0, 0, 0, 0, 0, 0x2C, 1, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 2, 0, 10, 0}));
    AppendText(expected, "SourceTape");
    expected.push_back(8);
    AppendText(expected, "C:\\t.avi");
    // The last four bytes are the clip's start of 50, which is written after the asset and
    // everything the asset holds.
    Append(expected, ClipRecordBytes({0, 0, 0, 0, 0, 0, 50, 0, 0, 0}));
    EXPECT_EQ(bytes, expected);

    RefPtr<Clip> back = LoadClip(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetStart(), 50);
    // No duration stands in the clip's part of the record, so the 300 comes from the asset. In the
    // same way the file name comes from the tape.
    EXPECT_EQ(back->GetDuration(), 300);
    EXPECT_EQ(back->GetTrimStart(), 0);
    EXPECT_EQ(back->GetFileName(), "C:\\t.avi");
    EXPECT_EQ(back->GetTrack(), 0);
}

TEST_F(ClipTest, PresenceBitsFollowTheValuesThatDifferFromTheAsset) {
    struct Row {
        int assetDuration, duration, trim, track, start;
        const char* comment;
        DWORD bits;
    };
    // A duration is stored only if it differs from the asset's: 0 against an asset of 100 sets the
    // bit, 100 against 100 does not. Zero trim, track and start and an empty comment are left out
    // too. The bit 0x10 is set in each row, where the clip has an asset; the undo record without
    // one, further down, lacks it.
    const Row rows[] = {
        {0, 0, 0, 0, 0, "", 0x10},
        {100, 0, 0, 0, 0, "", 0x10 | Clip::flagDuration},
        {100, 100, 0, 0, 0, "", 0x10},
        {100, 60, 5, 2, 7, "note", 0x10 | Clip::flagStart | Clip::flagDuration | Clip::flagTrimStart |
                                           Clip::flagTrack | Clip::flagComment},
    };
    for (const Row& row : rows) {
        RefPtr<Asset> asset(new WaveAsset("C:\\a.wav", 0, row.assetDuration));
        RefPtr<Clip> clip(new Clip(asset, row.start, row.track));
        clip->SetDuration(row.duration);
        clip->SetTrimStart(row.trim);
        clip->SetComment(row.comment);
        std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar.WriteObject(clip); });
        // The flags start at offset 10, after the new-class mark, the schema, the name length (2
        // bytes each) and the 4 letters of "Clip".
        DWORD flags = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | static_cast<DWORD>(bytes[13]) << 24;
        EXPECT_EQ(flags, row.bits) << row.assetDuration << " " << row.duration;
        RefPtr<Clip> back = LoadClip(bytes);
        EXPECT_EQ(back->GetDuration(), row.duration);
        EXPECT_EQ(back->GetTrimStart(), row.trim);
        EXPECT_EQ(back->GetTrack(), row.track);
        EXPECT_EQ(back->GetStart(), row.start);
        EXPECT_EQ(back->GetComment(), row.comment);
    }
}

TEST_F(ClipTest, PiconIsStoredOnlyUnderThePiconSchema) {
    RefPtr<Clip> clip(new Clip(SceneAsset(Tape("C:\\t.avi"), 0, 300), 0, 0));
    CRect rect(0, 0, 8, 6);
    clip->EnsurePicon(rect);
    ASSERT_TRUE(clip->HasPicon(&rect));
    std::vector<BYTE> plain = Store([&](CArchive& ar) { ar.WriteObject(clip); });
    // Under the default schema the picon is left out although the clip has one, so the loaded clip
    // has to make its own again.
    EXPECT_EQ(plain[10] & Clip::flagPicon, 0);
    EXPECT_FALSE(LoadClip(plain)->HasPicon());

    std::vector<BYTE> withPicon = Store([&](CArchive& ar) {
        ar.SetObjectSchema(Clip::kPiconSchema);
        ar.WriteObject(clip);
    });
    EXPECT_EQ(withPicon[10] & Clip::flagPicon, Clip::flagPicon);
    // The pixels take 8 * 3 = 24 bytes in each of 6 rows, 144 in all. As 24 is a multiple of 4,
    // the rows need no padding. With the other 40 bytes the record grows by 184.
    EXPECT_EQ(withPicon.size(), plain.size() + 40 + 8 * 3 * 6);
    // The bit describes the record, not the clip. It must be gone from the clip after storing, and
    // from the loaded one too, or it would linger as part of the clip's state; HasPicon is what
    // tells whether there is a picture.
    EXPECT_FALSE(clip->TestFlag(Clip::flagPicon));
    RefPtr<Clip> back = LoadClip(withPicon);
    EXPECT_TRUE(back->HasPicon(&rect));
    EXPECT_FALSE(back->TestFlag(Clip::flagPicon));
    EXPECT_EQ(back->GetPicon()->Width(), 8);
}

TEST_F(ClipTest, UndoRecordsKeepThePresenceBitsTheRecorderChose) {
    RefPtr<Clip> record(new Clip);
    // An ordinary clip at start 0 leaves its start out. A changed record must keep flagStart as
    // set, because a start of 0 can itself be the value to restore.
    record->SetFlags(Clip::flagChanged | Clip::flagStart | Clip::flagFreeStanding);
    record->SetIndex(3);
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar.WriteObject(record); });
    std::vector<BYTE> expected = ClipRecordBytes({0xFF, 0xFF, 1, 0, 4, 0});
    AppendText(expected, "Clip");
    // Flags 0x0824, then the start of 0 that is written because its bit is set, then the index 3.
    // There is no asset, so nothing stands for one.
    Append(expected, ClipRecordBytes({0x24, 0x08, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(bytes, expected);
    RefPtr<Clip> back = LoadClip(bytes);
    EXPECT_EQ(back->GetIndex(), 3);
    EXPECT_TRUE(back->TestFlag(Clip::flagChanged));
}

TEST_F(ClipTest, VolumeEnvelopeTravelsWithTheClip) {
    RefPtr<Clip> clip(new Clip(RefPtr<Asset>(new WaveAsset("C:\\a.wav", 0, 200)), 0, 3));
    RefPtr<VolumeList> volume(new VolumeList(200));
    volume->AddVolumeSetting(VolumeSetting(300, 150));
    clip->SetVolumeList(volume);
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { ar.WriteObject(clip); });
    RefPtr<Clip> back = LoadClip(bytes);
    ASSERT_TRUE(back->GetVolumeList());
    EXPECT_EQ(back->GetVolumeList()->GetCount(), 1);
    EXPECT_EQ(back->GetVolumeList()->GetAt(0), VolumeSetting(300, 150));
    // The envelope follows the clip's length.
    back->SetDuration(100);
    // The setting at 150 would lie past the end of a clip cut to 100, so it is pulled back to the
    // last frame, 99.
    EXPECT_EQ(back->GetVolumeList()->GetAt(0).GetTime(), 99);
}

TEST_F(ClipTest, TransitionSortsFirstAtTheSameStart) {
    RefPtr<Clip> scene = SceneClip(Tape("C:\\t.avi"), 0, 100, 50);
    RefPtr<Clip> other = SceneClip(Tape("C:\\u.avi"), 0, 100, 50);
    RefPtr<Clip> transition = TransitionClip(1, 0, 100, 20);
    // At the same start a transition sorts before a scene, while two scenes count as equal
    // whatever their tapes.
    EXPECT_EQ(transition->Compare(*scene), -1);
    EXPECT_EQ(scene->Compare(*transition), 1);
    EXPECT_EQ(scene->Compare(*other), 0);
    // The track weighs more than the start: a clip on track 1 at 0 sorts after one on track 0 at
    // 100.
    EXPECT_EQ(SceneClip(Tape("C:\\t.avi"), 1, 0, 5)->Compare(*scene), 1);

    RefPtr<ClipList> list(new ClipList);
    // The scene goes in first on purpose, so the transition can reach the head only through the
    // ordering.
    list->InsertSorted(scene);
    list->InsertSorted(transition);
    EXPECT_EQ(list->GetAt(0), transition.Get());
}

TEST_F(ClipTest, TrimStartNeedsAnAssetOfKnownLengthUnlessItIsAChangedRecord) {
    RefPtr<Clip> bare(new Clip);
    // Without an asset there is no length to trim against, so the value is dropped without an
    // error. A changed record merely carries a value, and flagChanged lets it through.
    bare->SetTrimStart(10);
    EXPECT_EQ(bare->GetTrimStart(), 0);
    bare->SetFlags(Clip::flagChanged);
    bare->SetTrimStart(10);
    EXPECT_EQ(bare->GetTrimStart(), 10);

    RefPtr<Clip> scene = SceneClip(Tape("C:\\t.avi"), 0, 0, 100);
    scene->SetPiconOffset(7);
    scene->SetTrimStart(20);
    EXPECT_EQ(scene->GetTrimStart(), 20);
    // The offset of 7 belonged to the old trim, so a new trim start sets it back to 0.
    EXPECT_EQ(scene->GetPiconOffset(), 0);
}

TEST_F(ClipTest, MediaRangeLimits) {
    RefPtr<Clip> clip(new Clip(SceneAsset(Tape("C:\\t.avi"), 100, 200), 50, 0));
    clip->SetTrimStart(130);
    clip->SetDuration(100);
    // The trim is counted in tape time, and the asset covers 100 to 300. At trim 130 there are 30
    // frames to gain in front, so the start can move from 50 to 20. From 130 to 300 there are 170
    // frames, so the end can reach 50 + 170 = 220.
    EXPECT_EQ(clip->GetMinStart(), 20);
    EXPECT_EQ(clip->GetMaxEnd(), 220);
    RefPtr<Clip> graphic = GraphicClip(1, 0, 100);
    // A still picture has no source length to run out of, so a fixed limit applies; the music clip
    // below has a larger one.
    EXPECT_EQ(graphic->GetMaxEnd(), Timecode(1, 0, 0, 0));
    RefPtr<Clip> music = MakeClip(RefPtr<Asset>(new SonicAsset), 4, 0, 100);
    EXPECT_EQ(music->GetMaxEnd(), Timecode(99, 0, 0, 0));
    EXPECT_EQ(music->GetFirstFrameTime(), 30);
}

TEST_F(ClipTest, JoiningTwoPiecesOfOneCapture) {
    RefPtr<SourceTape> tape = Tape("C:\\t.avi");
    RefPtr<Clip> first(new Clip(SceneAsset(tape, 0, 100), 0, 0));
    RefPtr<Clip> second(new Clip(SceneAsset(tape, 100, 50), 100, 0));
    // The second piece begins at 100 on the same tape, exactly where the first ends.
    ASSERT_TRUE(first->Continues(*second));
    // Keep the old asset alive: the joined clip lets go of it.
    RefPtr<Asset> old(first->GetAsset());
    first->Join(*second);
    EXPECT_EQ(first->GetDuration(), 150);
    // Join gives the clip a new asset instead of lengthening the old one, which other clips may
    // share and which must stay at 100. Without the reference held above, the new asset could land
    // at the freed address and this comparison would mean nothing.
    EXPECT_NE(first->GetAsset(), old);
    EXPECT_EQ(first->GetSourceDuration(), 150);
    EXPECT_EQ(old->GetDuration(), 100);
}

TEST_F(ClipTest, TransitionsAroundAClip) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    list->AddTail(TransitionClip(1, 0, 0, 30));
    list->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 0, 100));
    // The 30-frame transition is laid over the end of the first scene, which ends at 100. Both the
    // transition and the second scene then start at 70, so the first scene stands alone up to 70
    // and the second from 100.
    list->FixTimes(NULL, 1, 0, 0);
    Clip* a = list->GetAt(0);
    Clip* t = list->GetAt(1);
    Clip* b = list->GetAt(2);
    EXPECT_EQ(a->GetOutTransition(), t);
    EXPECT_EQ(b->GetInTransition(), t);
    EXPECT_EQ(t->GetInTransition(), nullptr);
    EXPECT_EQ(a->GetEndBeforeTransition(), 70);
    EXPECT_EQ(b->GetStartAfterTransition(), 100);
    EXPECT_FALSE(t->IsTransitionBetweenScenes());
    // Only the setting changes between the two checks. The answer must therefore be worked out at
    // each call and not be kept from the time the list was built.
    StartSettings().SetMakeTapeConstraints(TRUE);
    EXPECT_TRUE(t->IsTransitionBetweenScenes());
}

}  // namespace
