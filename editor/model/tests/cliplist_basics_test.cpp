// The clip list: primitives, searches, selection, copies, notification, stored form, clipboard.
#include <afxoledd.h>

#include "cliplist_kit.h"
#include "content/Library.h"
#include "content/Transition.h"
#include "kavlo/TempRoot.h"
#include "model/Movie.h"

using namespace model_kit;

namespace {

// Counts the calls a list makes to its subscribers. Any non-null unsubscribeFrom works as a
// switch: the watcher then leaves the notifier that is calling it, from inside Update.
struct Watcher : Subscriber {
    int updates = 0;
    int deleted = 0;
    Notifier* unsubscribeFrom = nullptr;
    void Update(Notifier* n) override {
        updates++;
        if (unsubscribeFrom)
            n->Unsubscribe(this);
    }
    void NotifierDeleted(Notifier*) override { deleted++; }
};

class ClipListTest : public ModelTest {
protected:
    ClipListTest() : ModelTest(false) {}
    // After FixTimes track 0 holds a scene at 0 to 100, a transition at 70 to 100 and a scene at
    // 70 to 170. Track 1 holds pictures at 20 to 60 and 80 to 120. The indices 0 to 4 follow this
    // order, and many of the expected numbers below rest on it.
    RefPtr<ClipList> Sample() {
        RefPtr<ClipList> list(new ClipList);
        list->AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
        list->AddTail(TransitionClip(1, 0, 0, 30));
        list->AddTail(SceneClip(Tape("C:\\b.avi"), 0, 0, 100));
        list->AddTail(GraphicClip(1, 20, 40, true));
        list->AddTail(GraphicClip(1, 80, 40, true));
        list->FixTimes(NULL, 1, 0, 0);
        return list;
    }
};

TEST_F(ClipListTest, CopiesOfClipsListsAndAssetsAreNewObjectsWithoutATrace) {
    RefPtr<ClipList> list = Sample();
    RefPtr<ClipList> copy(new ClipList(*list));
    ASSERT_EQ(copy->GetCount(), list->GetCount());
    RefPtr<Clip> clone(list->GetAt(0)->Clone());
    RefPtr<Asset> asset(list->GetAt(0)->GetAsset()->Clone());
    // A count of 1 means that only the RefPtr here holds the copy. A count carried over from the
    // original would keep the copy from ever being freed.
    EXPECT_EQ(clone->GetRefCount(), 1);
    EXPECT_EQ(asset->GetRefCount(), 1);
    EXPECT_EQ(Traces(), "");
}

TEST_F(ClipListTest, AThumbnailThatDoesNotLoadLeavesABlackPicon) {
    RefPtr<Clip> clip = MakeClip(Transition::TransitionOfType(2, 9999), 0, 0, 30);
    const CRect rect(0, 0, 16, 12);
    // A missing thumbnail is not a failure for the caller: a picon of the asked size is made all
    // the same, filled with black.
    ASSERT_TRUE(clip->EnsurePicon(rect));
    ASSERT_TRUE(clip->HasPicon(&rect));
    EXPECT_EQ(clip->GetPicon()->Width(), 16);
    EXPECT_EQ(clip->GetPicon()->GetPixel(8, 6), RGB(0, 0, 0));
    // The missing resource is told; filling the picon is no fault.
    EXPECT_TRUE(Traced("Transition::CreatePicon: could not load bitmap resource 9999\n"));
    EXPECT_FALSE(Traced("invalid bitcount"));
}

TEST_F(ClipListTest, LengthFollowsTheLastEnd) {
    RefPtr<ClipList> list(new ClipList);
    EXPECT_EQ(list->GetLength(), 0);
    list->AddTail(GraphicClip(1, 200, 50, true));
    EXPECT_EQ(list->GetLength(), 250);
    // Adding a clip does not mark the list as changed by itself, which is why the mark seen after
    // SetTrack must come from SetTrack.
    EXPECT_FALSE(list->IsChanged());
    // Moving every clip to a track is a change of the list too.
    list->SetTrack(3);
    EXPECT_TRUE(list->IsChanged());
    EXPECT_EQ(list->GetLength(), 250);
}

TEST_F(ClipListTest, SearchesAndSelection) {
    RefPtr<ClipList> list = Sample();
    // With TRUE the index counts only among the selected clips, so nothing is found while no clip
    // is selected.
    EXPECT_EQ(list->GetAt(0, TRUE), nullptr);
    EXPECT_EQ(list->GetAt(4), list->FindLast(1, 3, 0));
    EXPECT_EQ(list->GetAt(5), nullptr);
    EXPECT_EQ(list->FindFirst(0, 7, 0), list->GetAt(0));
    // A track of -1 searches across the tracks, here for the first transition, which is type 1.
    EXPECT_EQ(list->FindFirst(-1, 1, 0), list->GetAt(1));
    // Time 85 lies inside all three clips of track 0. The type decides which one is meant: 0 gives
    // the first scene, 1 the transition.
    EXPECT_EQ(list->FindClipAt(85, 0, 0, 0), list->GetAt(0));
    EXPECT_EQ(list->FindClipAt(85, 0, 1, 0), list->GetAt(1));
    EXPECT_EQ(list->FindClipAt(85, 85, 0, 7, 0, TRUE), nullptr);
    EXPECT_EQ(list->FindClipAt(100, -1, 3, 0), list->GetAt(4));
    EXPECT_EQ(list->FindByFileName("C:\\b.avi", 0), list->GetAt(2));
    EXPECT_TRUE(list->HasSeveralTracks());
    EXPECT_TRUE(list->HasPictureClip());

    CDWordArray indices;
    indices.Add(1);
    indices.Add(2);
    list->SelectIndices(indices);
    EXPECT_EQ(list->GetAt(0, TRUE), list->GetAt(1));
    // The transition lies entirely over the second scene, so the selection lasts from 70 to 170.
    // The result is 100, not the 130 of both durations added up.
    EXPECT_EQ(list->GetSelectionDuration(0, 0), 100);
    list->HighlightSelection();
    EXPECT_EQ(list->CountHighlighted(), 2);
    EXPECT_EQ(list->GetFirstSelected(TRUE), list->GetAt(1));
    CDWordArray cleared;
    // The array receives the indices of the clips that lost their selection, so a caller can
    // select them again, as happens a few lines on.
    list->ClearSelection(&cleared);
    EXPECT_EQ(cleared.GetSize(), 2);
    EXPECT_EQ(list->GetAt(0, TRUE), nullptr);
    list->SelectIndices(indices);
    // An empty array selects nothing and drops what was selected, so SelectIndices replaces the
    // selection and does not add to it.
    list->SelectIndices(CDWordArray());
    EXPECT_EQ(list->GetAt(0, TRUE), nullptr);
    // The transition and the second scene start at 70 and are taken. The first scene also covers
    // 70, but it began earlier and is left out.
    list->SelectAtTime(70);
    EXPECT_TRUE(list->GetAt(1)->IsSelected());
    EXPECT_TRUE(list->GetAt(2)->IsSelected());
    EXPECT_FALSE(list->GetAt(0)->IsSelected());
}

TEST_F(ClipListTest, IteratorKeepsToItsTrack) {
    RefPtr<ClipList> list = Sample();
    ClipIterator overlays(*list, 1);
    EXPECT_EQ(overlays.Current(), list->GetAt(3));
    EXPECT_EQ(overlays.Next(), list->GetAt(4));
    // Running off the end gives null, yet the iterator stays usable: Last puts it back on the
    // track's final clip.
    EXPECT_EQ(overlays.Next(), nullptr);
    EXPECT_EQ(overlays.Last(), list->GetAt(4));
    EXPECT_EQ(overlays.Prev(), list->GetAt(3));
    EXPECT_EQ(overlays.Prev(), nullptr);
    ClipIterator main(*list, 0);
    EXPECT_EQ(main.Last(), list->GetAt(2));
    EXPECT_EQ(main.FindClipAt(150, 150, 0, 0, FALSE), list->GetAt(2));
    // The search before this one ended at the second scene. Finding the first scene now shows that
    // a search can also go back.
    EXPECT_EQ(main.FindClipAt(10, 10, 0, 0, FALSE), list->GetAt(0));
    EXPECT_EQ(main.FindClipAt(300, 300, 0, 0, FALSE), nullptr);
}

// A track's index follows every change of the list and of its clips' places, told to nobody, and
// never keeps a clip the list let go.
TEST_F(ClipListTest, ATracksIndexFollowsEveryChangeAndHoldsNoClip) {
    RefPtr<ClipList> list = Sample();
    // Start, reach, latest start and soonest start of each entry of a track.
    auto entries = [&](int track) {
        // Reach is the greatest end and latestStart the greatest start among the entries so far,
        // while soonest is the smallest start from this entry to the track's end. They only ever
        // rise along the track, which lets a search by time stop early even when the clips are out
        // of order.
        std::vector<std::vector<int>> out;
        for (const ClipList::Placed& p : list->GetPlacedClips(track))
            out.push_back({p.clip->GetStart(), p.reach, p.latestStart, p.soonest});
        return out;
    };
    typedef std::vector<std::vector<int>> Rows;
    EXPECT_EQ(entries(0), (Rows{{0, 100, 0, 0}, {70, 100, 70, 70}, {70, 170, 70, 70}}));
    EXPECT_EQ(entries(1), (Rows{{20, 60, 20, 20}, {80, 120, 80, 80}}));

    RefPtr<Clip> gone = list->GetAt(3);
    list->RemoveAt(list->GetClips().FindIndex(3));
    // Only the variable here still holds the clip, so the index, which was built just before, has
    // taken no reference.
    EXPECT_EQ(gone->GetRefCount(), 1);
    EXPECT_EQ(entries(1), (Rows{{80, 120, 80, 80}}));

    // Moved before a clip that starts earlier and lengthened: out of order, as a walk meets them.
    list->AddTail(GraphicClip(1, 10, 5, true));
    list->GetAt(3)->SetStart(200);
    // The clip moved to 200 still comes first in the list. Its soonest is 10 because of the clip
    // behind it, and that clip, ending at 15, inherits the reach of 240 and the latest start of
    // 200.
    EXPECT_EQ(entries(1), (Rows{{200, 240, 200, 10}, {10, 240, 200, 10}}));
    list->GetAt(4)->SetDuration(400);
    EXPECT_EQ(entries(1), (Rows{{200, 240, 200, 10}, {10, 410, 200, 10}}));
    list->GetAt(4)->SetTrack(4);
    // Once the early clip has left the track, the soonest start of the remaining one goes back
    // from 10 to its own 200.
    EXPECT_EQ(entries(1), (Rows{{200, 240, 200, 200}}));
    EXPECT_EQ(entries(4), (Rows{{10, 410, 10, 10}}));

    // The span's entries: from the first that reaches past 150 to the last that may start before 210.
    auto [first, last] = list->GetPlacedBetween(
        0, [](Timecode reach) { return reach <= 150; }, [](Timecode soonest) { return soonest >= 210; });
    // The reaches on track 0 are 100, 100 and 170, so the first two entries are passed over. The
    // third may start at 70, before 210, and stays in. The range is half-open: last points one
    // past the final entry.
    ASSERT_EQ(last - first, 1);
    EXPECT_EQ(first->clip, list->GetAt(2));

    // Emptied behind the list's back: nothing is left to reach.
    list->GetClips().RemoveAll();
    EXPECT_TRUE(list->GetPlacedTracks().empty());
}

TEST_F(ClipListTest, SubscribersAreToldOnceAndWhenTheListGoes) {
    // The watchers live outside the block, so they are still there to be told when the list is
    // destroyed at its end.
    Watcher first, second;
    {
        RefPtr<ClipList> list(new ClipList);
        list->Subscribe(&first);
        list->Subscribe(&second);
        list->AddTail(GraphicClip(1, 0, 10, true));
        list->InsertSorted(GraphicClip(1, 5, 10, true));
        // Neither adding nor sorted inserting tells the subscribers, while RemoveAll does so by
        // itself.
        EXPECT_EQ(first.updates, 0);
        list->RemoveAll();
        EXPECT_EQ(first.updates, 1);
        EXPECT_EQ(second.updates, 1);
        // A subscriber may leave from within its update.
        first.unsubscribeFrom = list;
        // The first call reaches both watchers although one of them leaves during it; the second
        // reaches only the other. That makes 2 and 3 updates, and leaving must not make the loop
        // skip the next subscriber.
        list->Notify();
        list->Notify();
        EXPECT_EQ(first.updates, 2);
        EXPECT_EQ(second.updates, 3);
        // The watcher has already left, so this second removal must change nothing.
        list->Unsubscribe(&first);
    }
    EXPECT_EQ(first.deleted, 0);
    EXPECT_EQ(second.deleted, 1);
}

TEST_F(ClipListTest, CopyFromJoinsPiecesOfOneCapture) {
    RefPtr<SourceTape> tape = Tape("C:\\a.avi");
    RefPtr<ClipList> source(new ClipList);
    source->AddTail(MakeClip(SceneAsset(tape, 0, 100), 0, 0, 100));
    source->AddTail(MakeClip(SceneAsset(tape, 100, 60), 0, 100, 60));
    // The second piece goes on at 100, where the first ends, so the two become one of 160. This
    // third one starts at 400 on the tape and cannot be joined, though it follows without a gap in
    // the list.
    source->AddTail(MakeClip(SceneAsset(tape, 400, 60), 0, 160, 60));
    for (int i = 0; i < 3; i++)
        source->GetAt(i)->SetSelected(TRUE);
    Watcher watcher;
    RefPtr<ClipList> copy(new ClipList);
    copy->Subscribe(&watcher);
    copy->CopyFrom(*source, TRUE, TRUE);
    // One notification for the whole copy, not one for each clip.
    EXPECT_EQ(watcher.updates, 1);
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetAt(0)->GetDuration(), 160);
    // The source index is the place in the source list, 2, and not the place in the copy, which is
    // 1 after the join.
    EXPECT_EQ(copy->GetAt(1)->GetSourceIndex(), 2);
    // The join must work on the copies only; the source clip keeps its 100 frames.
    EXPECT_EQ(source->GetAt(0)->GetDuration(), 100);
    copy->Unsubscribe(&watcher);
}

TEST_F(ClipListTest, CopyFromTakesThePiecesUnderASelectedTransition) {
    RefPtr<ClipList> source = Sample();
    source->GetAt(1)->SetSelected(TRUE);
    RefPtr<ClipList> copy(new ClipList);
    copy->CopyFrom(*source, TRUE, FALSE);
    ASSERT_EQ(copy->GetCount(), 3);
    // Only the transition is selected, but it cannot be shown without the pictures beneath it. The
    // copy therefore takes the last 30 frames of the first scene, with its trim moved to 70, and
    // the first 30 of the second.
    EXPECT_EQ(Times(*copy), (std::vector<std::pair<int, int>>{{70, 30}, {70, 30}, {70, 30}}));
    EXPECT_EQ(copy->GetAt(0)->GetTrimStart(), 70);
    EXPECT_TRUE(copy->GetAt(0)->GetFlag20());
    EXPECT_TRUE(copy->GetAt(2)->GetFlag21());
    EXPECT_FALSE(copy->GetAt(0)->IsSelected());
}

TEST_F(ClipListTest, SelectedListKeepsOverlayOffsets) {
    RefPtr<ClipList> source = Sample();
    source->GetAt(2)->SetHighlighted(TRUE);
    source->GetAt(4)->SetHighlighted(TRUE);
    RefPtr<ClipList> selected(new ClipList);
    selected->CreateSelectedList(*source, TRUE, TRUE);
    ASSERT_EQ(selected->GetCount(), 2);
    // The scene moves from 70 to 0, and the overlay that lay at 80 has to move by the same amount.
    EXPECT_EQ(selected->GetAt(0)->GetStart(), 0);
    // The overlay lay 10 frames after the scene's start and still does.
    EXPECT_EQ(selected->GetAt(1)->GetStart(), 10);
    EXPECT_TRUE(selected->GetAt(1)->IsFreeStanding());
    // The source clip is left pointing at its copy, so the two can be matched afterwards.
    EXPECT_EQ(source->GetAt(2)->GetPartner(), selected->GetAt(0));
}

TEST_F(ClipListTest, StoredFormAppendsOnLoad) {
    RefPtr<ClipList> list = Sample();
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { list->Serialize(ar); });
    // The record opens with the number of clips as a 16-bit word, low byte first.
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[1], 0);
    RefPtr<ClipList> loaded(new ClipList);
    loaded->AddTail(GraphicClip(1, 0, 5, true));
    Load(bytes, [&](CArchive& ar) { loaded->Serialize(ar); });
    EXPECT_EQ(loaded->GetCount(), 6);
    EXPECT_TRUE(loaded->IsChanged());
    // Loading adds behind the clip that was already there. With that one removed, the times must
    // match the original list.
    loaded->RemoveAt(loaded->GetClips().GetHeadPosition());
    EXPECT_EQ(Times(*loaded), Times(*list));

    // A damaged record leaves the list as it was.
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + 40);
    RefPtr<ClipList> intact(new ClipList);
    intact->AddTail(GraphicClip(1, 0, 5, true));
    bool threw = false;
    try {
        Load(cut, [&](CArchive& ar) { intact->Serialize(ar); });
    } catch (CException* e) {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(intact->GetCount(), 1);
}

// The format numbers belong to a session's atom table: in a later session, where another program
// registered its own format first, the clip formats are still the numbers of their own names.
TEST(ClipboardFormatTest, FormatsAreTheNumbersOfTheirNamesInEachSession) {
    // Pairs each function with the name it must register, so both formats go through the same
    // checks.
    const struct {
        CLIPFORMAT (*format)();
        const char* name;
    } formats[] = {{&Movie::GetClipboardFormat, "ZandorMovieClipList"},
                   {&GetLibraryClipboardFormat, "ZandorLibraryClipList"}};
    {
        // The first session ends with this block. Asking for the formats inside it means that a
        // number remembered in a static would be out of date in the second session.
        kavlo::test::TempRoot first;
        for (const auto& f : formats)
            EXPECT_NE(f.format(), 0) << f.name;
    }
    kavlo::test::TempRoot second;
    // The foreign names are registered first, so they take numbers that the clip formats may have
    // had in the first session.
    UINT others = ::RegisterClipboardFormatA("Some other program's clips");
    UINT more = ::RegisterClipboardFormatA("Yet another program's clips");
    for (const auto& f : formats) {
        CLIPFORMAT format = f.format();
        // Registering a name that exists returns its present number, which makes this call a
        // lookup.
        EXPECT_EQ(format, ::RegisterClipboardFormatA(f.name)) << f.name;
        EXPECT_NE(format, others) << f.name;
        EXPECT_NE(format, more) << f.name;
    }
}

TEST_F(ClipListTest, ClipboardCarriesTheRecordsToAnotherList) {
    RefPtr<ClipList> list = Sample();
    list->GetAt(3)->SetComment("title");
    CLIPFORMAT format = Movie::GetClipboardFormat();
    ASSERT_NE(format, 0);
    EXPECT_EQ(format, Movie::GetClipboardFormat());
    list->SetClipboard(format);

    RefPtr<ClipList> pasted(new ClipList);
    ASSERT_TRUE(pasted->PasteFromClipboard(format));
    ASSERT_EQ(pasted->GetCount(), list->GetCount());
    EXPECT_EQ(Times(*pasted), Times(*list));
    EXPECT_EQ(pasted->GetAt(3)->GetComment(), "title");
    EXPECT_EQ(pasted->GetAt(1)->GetAssetType(), Asset::typeTransition);
    EXPECT_EQ(pasted->GetAt(2)->GetFileName(), "C:\\b.avi");
    // Flushing makes the clipboard let go of the data source, so nothing there refers to this
    // test's objects after it ends.
    COleDataSource::FlushClipboard();
}

TEST_F(ClipListTest, EmptyListOffersAStreamHoldingACountOfZero) {
    RefPtr<ClipList> list(new ClipList);
    COleDataSource* source = list->CopyToDataSource(Movie::GetClipboardFormat());
    ASSERT_NE(source, nullptr);
    COleDataObject data;
    // FALSE keeps the wrapper from releasing the interface, for no reference was added for it. The
    // one on the data source belongs to this test and is given up by InternalRelease at the end.
    data.Attach(&source->m_xDataObject, FALSE);
    CFile* file = data.GetFileData(Movie::GetClipboardFormat());
    ASSERT_NE(file, nullptr);
    // The filler makes sure that the zeros checked below were read from the stream. Four bytes are
    // asked for and only two arrive, so the stream holds the count and nothing more.
    BYTE bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(file->Read(bytes, 4), 2u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    // GetFileData hands over a file object that the caller must delete.
    delete file;
    data.Release();
    source->InternalRelease();
}

TEST_F(ClipListTest, ScenesOfOneFileShareOneTape) {
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(MakeClip(SceneAsset(Tape("C:\\v\\a.avi"), 0, 100), 0, 0, 100));
    list->AddTail(MakeClip(SceneAsset(Tape("C:\\v\\a.avi"), 100, 100), 0, 100, 100));
    list->AddTail(MakeClip(SceneAsset(Tape("C:\\v\\b.avi"), 0, 100), 0, 200, 100));
    // Scenes are matched by their tape's file name: the two of a.avi end with the same tape
    // object, while b.avi keeps its own.
    list->UnifySourceTapes(FALSE);
    EXPECT_EQ(list->GetAt(0)->GetScene()->GetSourceTape(), list->GetAt(1)->GetScene()->GetSourceTape());
    EXPECT_NE(list->GetAt(0)->GetScene()->GetSourceTape(), list->GetAt(2)->GetScene()->GetSourceTape());
}

TEST_F(ClipListTest, DumpWritesATable) {
    RefPtr<ClipList> list = Sample();
    list->GetAt(0)->SetSelected(TRUE);
    list->Dump();
    EXPECT_TRUE(Traced("SEQ   Movie Start   Duration   Trim Start  Clip Start   Duration  Type\nTrack: 0\n"));
    // The star after the sequence number marks a selected clip. The last two numbers belong to the
    // asset, so the scene shows the 300 of its source beside the 100 that the clip uses.
    EXPECT_TRUE(Traced("  0*          0         100           0           0         300    Scene\n"));
    EXPECT_TRUE(Traced("  3          20@         40           0           0           0    GraphicAsset\n"));
}

}  // namespace
