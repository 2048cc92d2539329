// The storyboard: which clips get cells and numbers, the transition slots with the page-end rule,
// following the other tracks, and the player's mark.
#include <cstring>
#include <functional>

#include "../../model/tests/command_kit.h"
#include "content/GraphicAsset.h"
#include "content/TransitionAlbum.h"
#include "content/TransitionSnapshot.h"
#include "plat/Display.h"
#include "shell/ScreenLayout.h"
#include "views/ClipSnapshot.h"
#include "audio/WaveAsset.h"
#include "content/Library.h"
#include "model/InsertClipsCommand.h"
#include "kavlo/HeldClock.h"
#include "media/Player.h"
#include "plat/User.h"
#include "shell/Settings.h"
#include "shell/ZandorView.h"
#include "views/SnapshotViewDropTarget.h"
#include "views/Storyboard.h"
#include "views/Toolbox.h"

using namespace model_kit;

namespace {

// Fixture for the storyboard taken from the movie window's view type 1. The tests edit the movie's
// clip list directly, call UpdateAll or a scroll, and then read back what the cells and slots
// show. The drop and window fixtures further down derive from it, so its setup and teardown
// surround theirs.
class StoryboardTest : public CommandTest {
protected:
    // The screen is configured before the layout is calculated, and the layout is published in
    // app.m_pScreenLayout before the movie window is switched over and asked for its storyboard.
    // Keep this order when adding setup.
    StoryboardTest() : CommandTest(true) {
        plat::display::Configure(1024, 768, 32);
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        app.m_pScreenLayout = layout.get();
        GetMovieWnd()->SetViewType(1);
        board = GetMovieWnd()->GetStoryboard();
    }
    ~StoryboardTest() override {
        // The app holds a bare pointer to the layout. It is cleared in the destructor body because
        // the unique_ptr member frees the layout right after the body ends, and the pointer would
        // otherwise dangle.
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }
    // count scenes of 100 frames on the video track, with a 30-frame transition between each two.
    void Scenes(int count, bool transitions) {
        // With transitions the list alternates, so scene k lies at index 2k and the transition
        // before it at 2k - 1. Scenes(2, true) gives scene 0, transition 1, scene 2; in general
        // count scenes make 2 * count - 1 clips.
        for (int i = 0; i < count; i++) {
            if (i > 0 && transitions)
                Clips().AddTail(TransitionClip(1, 0, 0, 30));
            Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
        }
        // The scenes are all added with start 0 and get their places in this one pass. Without
        // transitions the scenes then start at 0, 100, 200 and so on, which the tests below count
        // on.
        Clips().FixTimes(NULL, 1, 0, 0);
    }
    int IndexOf(Clip* clip) {
        for (int i = 0; i < Clips().GetCount(); i++)
            if (At(i) == clip)
                return i;
        return -1;
    }
    // Owned here, while the app only borrows it through m_pScreenLayout.
    std::unique_ptr<ScreenLayout> layout;
    // Belongs to the movie window; the fixture never deletes it.
    Storyboard* board = NULL;
};

TEST_F(StoryboardTest, AnEmptyMovieShowsNoCellAndNoScrollControls) {
    board->UpdateAll();
    // Guards the loop below, which would pass without checking a single cell if the page size were
    // 0.
    ASSERT_GT(board->GetPageSize(), 1);
    for (int p = 0; p < board->GetPageSize(); p++)
        EXPECT_FALSE(board->GetCell(p)->GetClip());
    EXPECT_FALSE(board->m_bScrollControlsShown);
}

// A cell carries two counts that must not be mixed up: its index is the clip's place in the whole
// movie list, its number counts scenes from 1. The second scene follows a transition, so it has
// index 2 and number 2.
TEST_F(StoryboardTest, ScenesAreNumberedAndTheTransitionSitsBeforeTheSecond) {
    Scenes(2, true);
    Clips().AddTail(GraphicClip(1, 20, 40, true));  // overlay: no cell
    Clips().FixTimes(NULL, 1, 0, 0);
    board->UpdateAll();
    // The list holds four clips here, but only the two scenes count as shown: the transition goes
    // into a slot and the overlay gets nothing.
    EXPECT_EQ(board->CountShownClips(), 2);
    EXPECT_EQ(board->GetCell(0)->GetIndex(), 0);
    EXPECT_EQ(board->GetCell(0)->GetNumber(), 1);
    EXPECT_EQ(board->GetCell(1)->GetIndex(), 2);
    EXPECT_EQ(board->GetCell(1)->GetNumber(), 2);
    EXPECT_FALSE(board->GetCell(2)->GetClip());
    // Slot p stands in front of cell p. No transition precedes the first scene, so slot 0 is
    // empty, and the transition between the two scenes lands in slot 1.
    EXPECT_FALSE(board->GetSlot(0)->GetClip());
    EXPECT_EQ(board->GetSlot(1)->GetIndex(), 1);
    EXPECT_FALSE(board->GetSlot(2)->GetClip());
}

// With a page of 10, for example, eleven scenes make 21 clips. Cell 9 shows clip 18 and slot 9
// clip 17, while slot 10 stays empty although clip 19 follows. After paging down, cell 0 shows
// scene number 11 and slot 0 clip 19.
TEST_F(StoryboardTest, TheLastTransitionOfAFullPageOpensTheNextPage) {
    const int page = board->GetPageSize();
    Scenes(page + 1, true);
    board->UpdateAll();
    EXPECT_TRUE(board->m_bScrollControlsShown);
    // Scene k is clip 2k; the transition after the page's last scene is clip 2 * page - 1.
    EXPECT_EQ(board->GetCell(page - 1)->GetIndex(), 2 * (page - 1));
    EXPECT_EQ(board->GetSlot(page - 1)->GetIndex(), 2 * (page - 1) - 1);
    // There is a slot beyond the last cell, at position page. It stays empty here because its
    // transition is shown in front of the scene it leads into, on the next page.
    EXPECT_FALSE(board->GetSlot(page)->GetClip());

    board->PageDown();
    EXPECT_EQ(board->GetCell(0)->GetNumber(), page + 1);
    EXPECT_EQ(board->GetSlot(0)->GetIndex(), 2 * page - 1);
    EXPECT_FALSE(board->GetCell(1)->GetClip());
}

// The scenes cover 0 to 100 and 100 to 200, so the graphic at 20 belongs to the first and the one
// at 120 to the second. What counts is where a graphic starts, and moving the selection releases
// the clips pulled along before.
TEST_F(StoryboardTest, SelectingAScenePullsTheClipsThatStartInIt) {
    Scenes(2, false);
    Clips().AddTail(GraphicClip(1, 20, 40, true));   // starts in the first scene
    Clips().AddTail(GraphicClip(1, 120, 40, true));  // starts in the second
    Clips().FixTimes(NULL, 1, 0, 0);
    board->UpdateAll();
    // The overlays were appended after the two scenes, which makes them clips 2 and 3.
    Clip* early = At(2);
    Clip* late = At(3);
    // Makes sure FixTimes left the overlay inside the second scene; the expectations below mean
    // nothing otherwise.
    ASSERT_EQ(late->GetStart(), 120);
    board->SelectViaMouse(1, 0, 0);
    EXPECT_TRUE(At(1)->IsSelected());
    EXPECT_TRUE(late->IsSelected());
    EXPECT_TRUE(late->IsHighlighted());
    EXPECT_FALSE(early->IsSelected());
    board->SelectViaKeyboard(4, 0);  // one step back
    EXPECT_TRUE(At(0)->IsSelected());
    EXPECT_TRUE(early->IsSelected());
    EXPECT_FALSE(late->IsSelected());
}

// Two bits per clip are followed here: selected, which is the movie's selection, and highlighted,
// which is what the view shows. ApplySelection sets both, a preview changes the highlight alone,
// and a committed redraw brings the two together again.
TEST_F(StoryboardTest, TheViewBaseSetsPreviewsAndClearsTheBits) {
    Scenes(3, false);
    board->UpdateAll();
    // Lists the indices of the clips that have a bit set: 0 asks for selected, any other value for
    // highlighted.
    auto bits = [&](int bit) {
        std::vector<int> out;
        for (int i = 0; i < Clips().GetCount(); i++)
            if (bit == 0 ? At(i)->IsSelected() : At(i)->IsHighlighted())
                out.push_back(i);
        return out;
    };
    // One array serves all the calls. Each use of indices empties and refills it, so the returned
    // reference holds a list only until the next use.
    CDWordArray array;
    auto indices = [&](std::initializer_list<DWORD> list) -> CDWordArray& {
        array.RemoveAll();
        for (DWORD i : list)
            array.Add(i);
        return array;
    };
    // An empty list unselects everything, answers -1 and still moves the anchor.
    Select({1});
    // The arguments are the clips to select, the focus clip whose start is returned, and the new
    // anchor. Clip 1 is selected beforehand so that unselecting has something to do.
    EXPECT_EQ(board->ApplySelection(indices({}), -1, 2), Timecode(-1));
    EXPECT_EQ(bits(0), std::vector<int>{});
    EXPECT_EQ(bits(1), std::vector<int>{});
    EXPECT_EQ(board->m_nAnchor, 2);
    // The focus clip's start; a focus without a clip gives 0.
    EXPECT_EQ(board->ApplySelection(indices({0, 2}), 2, 0), At(2)->GetStart());
    EXPECT_EQ(bits(1), (std::vector<int>{0, 2}));
    // The list has three clips, so focus 9 names none. The result is 0, which differs from the -1
    // of an empty list.
    EXPECT_EQ(board->ApplySelection(indices({0, 2}), 9, 0), Timecode(0));

    // A preview shows other clips without touching the selection; clearing it shows none until
    // a committed redraw shows the selection again.
    board->ShowHighlight(indices({1}));
    EXPECT_EQ(bits(0), (std::vector<int>{0, 2}));
    EXPECT_EQ(bits(1), std::vector<int>{1});
    board->ClearHighlight();
    EXPECT_EQ(bits(0), (std::vector<int>{0, 2}));
    EXPECT_EQ(bits(1), std::vector<int>{});
    // With true the redraw counts as committed: the highlight is taken from the selection again,
    // so clips 0 and 2 return although the preview had shown clip 1.
    board->RedrawChangedClips(true);
    EXPECT_EQ(bits(1), (std::vector<int>{0, 2}));

    board->ResetSelection();
    EXPECT_EQ(bits(0), std::vector<int>{});

    // Following a player that stands before the movie takes the clip at 0 as the anchor.
    board->m_nAnchor = 2;
    // The anchor was set to 2 just before, so the 0 found afterwards must come from FollowPlayer
    // and cannot be a leftover.
    Movie::GetCurrent()->SetPlayerTime(-40);
    board->FollowPlayer();
    EXPECT_EQ(board->m_nAnchor, 0);
}

// The scenes start at 0, 100 and 200. The second argument of EnsureVisible decides whether the
// clip under the position becomes the selection; with false the selection stays as it is.
TEST_F(StoryboardTest, ThePlayingPositionSelectsItsClipAndReleasesTheOneLeftBehind) {
    Scenes(3, false);
    board->UpdateAll();
    board->EnsureVisible(50, true);
    EXPECT_TRUE(At(0)->IsSelected());
    EXPECT_TRUE(At(0)->IsHighlighted());
    // Time 60 lies in the same scene as 50, so that step has to cost exactly one worm redraw. The
    // count is taken relative to its value here, since earlier calls may have added to it.
    int worms = board->m_nWormRedraws;
    board->EnsureVisible(60, true);
    EXPECT_EQ(board->m_nWormRedraws, worms + 1);
    board->EnsureVisible(150, true);
    EXPECT_FALSE(At(0)->IsSelected());
    EXPECT_FALSE(At(0)->IsHighlighted());
    EXPECT_TRUE(At(1)->IsSelected());
    // Standing still, the position only moves the worm.
    board->EnsureVisible(250, false);
    // Time 250 lies in the third scene, yet the second one keeps the selection it got at 150.
    EXPECT_FALSE(At(2)->IsSelected());
    EXPECT_TRUE(At(1)->IsSelected());
}

// The page must be found from the scene's place among the cells, not from its list index. With a
// page of 10 the scene looked for is the twelfth, clip 22: by list index it would fall on the
// third page, by cells it is on the second.
TEST_F(StoryboardTest, ThePlayerPositionTurnsToThePageOfItsSceneAmongTheShownClips) {
    // With a transition between every two scenes the list indices run twice as fast as the cells.
    const int page = board->GetPageSize();
    // Three scenes more than a page, so that the second page holds the scene looked for with one
    // to each side of it.
    Scenes(page + 3, true);
    board->UpdateAll();
    Clip* late = At(2 * (page + 1));  // the second scene of the second page
    // Type 2 is a scene's asset. The check proves that the index arithmetic hit a scene and not
    // one of the transitions between them.
    ASSERT_EQ(late->GetAssetType(), 2);
    board->EnsureVisible(late->GetStart() + 5, false);
    // m_nFirstRow holds the place of the first shown scene among the scenes, not a row number: the
    // second page starts at page.
    EXPECT_EQ(board->m_nFirstRow, page);
    EXPECT_EQ(board->GetCell(1)->GetClip(), late);
    board->EnsureVisible(At(0)->GetStart() + 5, false);
    EXPECT_EQ(board->m_nFirstRow, 0);
}

// ---- drops ----------------------------------------------------------------------------------

RefPtr<ClipList> Offer(RefPtr<Clip> clip) {
    // Wraps one clip in a list, because drop positions are asked for a whole list of dragged
    // clips.
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(clip);
    return list;
}

RefPtr<Clip> WaveClip() { return RefPtr<Clip>(new Clip(RefPtr<Asset>(new WaveAsset("C:\\a.wav", 0, 50)), 0, -1)); }

// Asks the storyboard where a dragged list would land and what marker it draws there. No drag or
// window is needed: points are derived from the cell rectangles and handed straight to
// FindDropPosition.
class StoryboardDropTest : public StoryboardTest {
protected:
    // Outcome of one position query. When the drop is refused, time is -1 and track is -9 whatever
    // the call left in its out parameters, so a refusal cannot pass for a real place.
    struct Place {
        bool found;
        int time;
        int track;
    };
    Place Where(ClipList* list, CPoint p) {
        Timecode time = 0;
        int track = -9;
        bool found = board->FindDropPosition(list, p.x, p.y, time, track);
        return {found, found ? static_cast<int>(time.GetValue()) : -1, found ? track : -9};
    }
    CRect Cell(int p) { return board->GetCellRect(p); }
    // The marker rectangle expected around the picture in cell p. The layout gives the picture
    // relative to its cell, so it is shifted by the cell's corner; right and bottom are then one
    // less. A picture of (13, 15, 162, 128) in a cell at (0, 0) gives (13, 15, 161, 127).
    CRect Picture(int p) {
        CRect r(*layout->GetClipSnapshotRect1());
        r.OffsetRect(Cell(p).TopLeft());
        return CRect(r.left, r.top, r.right - 1, r.bottom - 1);
    }
    // Near the border between cells p - 1 and p, on p's side.
    CPoint Border(int p) { return CPoint(Cell(p).left + 2, Cell(p).CenterPoint().y); }
};

// Without clips there is nothing to drop in front of, so the point does not matter: the middle of
// the first cell, that of the fourth and a point near the view's corner all give time 0 on track
// 0.
TEST_F(StoryboardDropTest, AnEmptyMovieTakesASceneAtItsStartAndFramesTheFirstPicture) {
    board->UpdateAll();
    RefPtr<ClipList> scene = Offer(SceneClip(Tape("C:\\b.avi"), -1, 0, 100));
    for (CPoint p : {Cell(0).CenterPoint(), Cell(3).CenterPoint(), CPoint(5, 5)}) {
        Place place = Where(scene, p);
        EXPECT_TRUE(place.found);
        EXPECT_EQ(place.time, 0);
        EXPECT_EQ(place.track, 0);
    }
    // The marker is drawn from a time and a track, not from the mouse point; the last argument is
    // true for a transition, which is framed in a slot instead of a cell.
    board->DrawDropMarker(0, 0, false);
    EXPECT_EQ(board->m_markerRect, Picture(0));
}

TEST_F(StoryboardDropTest, AMarkerReachingIntoTheScrollBarIsCutAtItsEdge) {
    const int page = board->GetPageSize();
    Scenes(page + 1, false);
    board->UpdateAll();
    ASSERT_TRUE(board->m_bScrollControlsShown);
    // The left edge of the scroll bar is the furthest right a marker may reach.
    const int limit = layout->GetSnapshotViewControl1704Rect()->left;
    // Appending after a full page frames the place right of the page's last cell.
    CRect place = Picture(page + 1);
    // The uncut frame has to straddle the edge. If it ended before the bar nothing would be cut,
    // and if it began behind it nothing would be left to draw.
    ASSERT_GT(place.right, limit);
    ASSERT_LT(place.left, limit);
    board->DrawDropMarker(Clips().GetLength(), 0, false);
    // Only the right side moves to the edge; the other three stay where the picture puts them.
    EXPECT_EQ(board->m_markerRect, CRect(place.left, place.top, limit, place.bottom));
    // Inside the page nothing is cut.
    board->DrawDropMarker(At(page - 1)->GetStart(), 1, false);
    EXPECT_EQ(board->m_markerRect, Picture(page - 1));
}

// The kind of the dragged clip and the part of the cell under the mouse decide together. A sound
// needs a picture to land on, a graphic goes over the picture or between the cells, and a
// transition goes in front of a cell.
TEST_F(StoryboardDropTest, PlacesSoundsGraphicsAndTransitionsByTheirKind) {
    Scenes(3, false);
    Clips().AddTail(TransitionClip(1, 0, 0, 30));
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().FixTimes(NULL, 1, 0, 0);
    board->UpdateAll();
    // The transition is clip 3 and takes no cell, so the fourth cell shows clip 4.
    ASSERT_EQ(board->GetCell(3)->GetIndex(), 4);
    Clip* transition = At(3);
    ASSERT_EQ(At(4)->GetInTransition(), transition);

    RefPtr<ClipList> wave = Offer(WaveClip());
    // Between two cells a sound is refused; over a picture it goes to track 3 at the start of that
    // scene.
    EXPECT_FALSE(Where(wave, Border(1)).found);
    Place onPicture = Where(wave, Cell(1).CenterPoint());
    EXPECT_TRUE(onPicture.found);
    EXPECT_EQ(onPicture.track, 3);
    EXPECT_EQ(onPicture.time, At(1)->GetStart().GetValue());

    RefPtr<ClipList> graphic = Offer(GraphicClip(-1, 0, 40));
    // The same graphic gives two results on one cell: over the middle it becomes an overlay on
    // track 1, near the border a clip of its own on track 0. The time is the scene's start in both
    // cases, so only the track tells them apart.
    Place middle = Where(graphic, Cell(2).CenterPoint());
    EXPECT_EQ(middle.track, 1);
    EXPECT_EQ(middle.time, At(2)->GetStart().GetValue());
    Place border = Where(graphic, Border(2));
    EXPECT_EQ(border.track, 0);
    EXPECT_EQ(border.time, At(2)->GetStart().GetValue());

    // A transition in front of a clip that has one lands at that transition's start, and the
    // marker frames the slot in front of the clip.
    RefPtr<ClipList> fade = Offer(TransitionClip(2, -1, 0, 30, true));
    Place slot = Where(fade, Border(3));
    EXPECT_EQ(slot.track, 0);
    EXPECT_EQ(slot.time, transition->GetStart().GetValue());
    // The time found above is passed on as it is, so the marker has to work its way back from the
    // transition's start to the slot in front of cell 3.
    board->DrawDropMarker(slot.time, 0, true);
    EXPECT_EQ(board->m_markerRect, board->GetSlotRect(3));

    // Right of the last cell: appended at the movie's end.
    Place end = Where(graphic, CPoint(Cell(4).CenterPoint().x + 1, Cell(4).CenterPoint().y));
    EXPECT_EQ(end.track, 0);
    EXPECT_EQ(end.time, Clips().GetLength().GetValue());
}

// A title dropped on a scene's picture takes the time of the graphic that starts in the scene, else
// of the one over it; a transition on the graphic track (a title's fade) is no graphic.
TEST_F(StoryboardDropTest, ADroppedTitleIgnoresTheTransitionsOnTheGraphicTrack) {
    // The times are written out here since FixTimes is not called. The scenes cover 0 to 100 and
    // 100 to 200, the title 50 to 150, and the fade starts at 130.
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100));
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 100, 100));
    Clips().AddTail(GraphicClip(1, 50, 100, true));
    Clips().AddTail(TransitionClip(1, 1, 130, 20, true));
    board->UpdateAll();
    ASSERT_EQ(board->GetCell(1)->GetClip(), At(1));
    RefPtr<ClipList> title = Offer(GraphicClip(-1, 0, 40));
    Place place = Where(title, Cell(1).CenterPoint());
    EXPECT_TRUE(place.found);
    EXPECT_EQ(place.track, 1);
    // No graphic starts in the second scene, so the title lying over it supplies 50. Had the fade
    // been taken for a graphic, the answer would be 130, because it does start in that scene.
    EXPECT_EQ(place.time, 50);
}

// Drives the drop target with real OLE data objects. The target is called by hand in the order of
// a drag: OnDragEnter, then OnDragOver as often as needed, then OnDrop or OnDragLeave.
class DropTargetTest : public StoryboardDropTest {
protected:
    // The data a drag of these clips offers in a format.
    void OfferData(ClipList* list, CLIPFORMAT format) {
        // The fixture owns the data source and data only refers to it. A test that offers
        // something new therefore calls data.Release() first, as replacing the source deletes the
        // object that data would still point to.
        source.reset(list->CopyToDataSource(format));
        LPDATAOBJECT object = NULL;
        source->InternalQueryInterface(&IID_IDataObject, reinterpret_cast<void**>(&object));
        // TRUE lets data give up the interface reference by itself, on Release or when it is
        // destroyed.
        data.Attach(object, TRUE);
    }
    // Declared before data on purpose: members are destroyed in reverse order, so data drops its
    // reference while the source still exists.
    std::unique_ptr<COleDataSource> source;
    COleDataObject data;
    SnapshotViewDropTarget target;
};

// The clipboard format decides first and the content second. The movie's format moves or, with
// Control, copies; a foreign format is refused outright; the movie's format with unreadable
// content is accepted as a format but yields an empty list and no effect.
TEST_F(DropTargetTest, MovieClipsMoveOrCopyWithControlAndOtherDataGivesNothing) {
    Scenes(3, false);
    board->UpdateAll();
    Select({0});
    RefPtr<ClipList> dragged(new ClipList);
    // The data is a list built from the selected clips, just as a drag out of the movie offers
    // them.
    dragged->CreateSelectedList(Clips(), TRUE, TRUE);
    OfferData(dragged, Movie::GetClipboardFormat());
    CPoint over = Border(2);
    EXPECT_EQ(target.OnDragEnter(board, &data, MK_LBUTTON, over), DROPEFFECT_MOVE);
    EXPECT_EQ(target.m_nKind, 2);
    // The point is shifted by one pixel because a repeated point is treated as standing still,
    // which the next step relies on.
    EXPECT_EQ(target.OnDragOver(board, &data, MK_LBUTTON | MK_CONTROL, over + CSize(1, 0)), DROPEFFECT_COPY);
    // Standing still redraws no marker.
    board->m_markerRect = CRect(0, 0, 1, 1);
    EXPECT_EQ(target.OnDragOver(board, &data, MK_LBUTTON | MK_CONTROL, over + CSize(1, 0)), DROPEFFECT_COPY);
    EXPECT_EQ(board->m_markerRect, CRect(0, 0, 1, 1));
    target.OnDragLeave(board);
    // Leaving forgets the last point, so a later drag entering at the same place is not mistaken
    // for one standing still.
    EXPECT_EQ(target.m_nLastX, -1);

    data.Release();
    OfferData(dragged, ::RegisterClipboardFormatA("Some other program's clips"));
    EXPECT_EQ(target.OnDragEnter(board, &data, MK_LBUTTON, over), DROPEFFECT_NONE);
    EXPECT_EQ(target.m_nKind, 0);

    // A valid format without data: an empty list and no effect.
    data.Release();
    RefPtr<ClipList> none(new ClipList);
    source.reset(new COleDataSource);
    HGLOBAL empty = ::GlobalAlloc(GMEM_MOVEABLE, 0);
    // The data source takes over the memory block, which is why the test does not free it.
    source->CacheGlobalData(Movie::GetClipboardFormat(), empty);
    LPDATAOBJECT object = NULL;
    source->InternalQueryInterface(&IID_IDataObject, reinterpret_cast<void**>(&object));
    data.Attach(object, TRUE);
    EXPECT_EQ(target.OnDragEnter(board, &data, MK_LBUTTON, over), DROPEFFECT_NONE);
    EXPECT_EQ(target.m_clips->GetCount(), 0);

    // The movie format over records that are no clip list: an asset where a clip belongs, a
    // count far beyond the records that follow, a clip cut short. Each reads as nothing.
    auto records = [](const std::function<void(CArchive&)>& write) {
        // Writes records to memory with the same archive the clipboard data goes through and
        // returns the raw bytes, so that well-formed and damaged data can be made in the same way.
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        write(ar);
        // Closing flushes the archive's buffer into the file. Reading earlier would miss whatever
        // was still buffered.
        ar.Close();
        std::vector<BYTE> bytes(file.GetLength());
        // Writing left the file position at the end, so it goes back before the bytes are read.
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    };
    RefPtr<Clip> scene = SceneClip(Tape("C:\\b.avi"), -1, 0, 100);
    std::vector<BYTE> whole = records([&](CArchive& ar) {
        // A clip list is its count followed by that many clip objects. The cases below each break
        // one part of this pattern.
        ar.WriteCount(1);
        ar.WriteObject(scene);
    });
    // Cut by bytes and not by fields: the count is still there, but the data ends inside the clip.
    std::vector<BYTE> halfClip(whole.begin(), whole.begin() + whole.size() / 2);
    const std::vector<std::vector<BYTE>> hostile = {
        records([&](CArchive& ar) {
            // The count is right and the object is complete, but it is of another class than the
            // reader expects.
            ar.WriteCount(1);
            ar.WriteObject(scene->GetAsset());
        }),
        records([&](CArchive& ar) {
            // The count claims 2147483647 clips while one follows, so a reader that trusts it
            // would run past the end of the data.
            ar.WriteCount(0x7FFFFFFF);
            ar.WriteObject(scene);
        }),
        halfClip,
    };
    for (size_t i = 0; i < hostile.size(); i++) {
        // Adds the number of the case to a failure message, as all the cases share the same
        // expectations.
        SCOPED_TRACE(i);
        data.Release();
        source.reset(new COleDataSource);
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, hostile[i].size());
        std::memcpy(::GlobalLock(block), hostile[i].data(), hostile[i].size());
        ::GlobalUnlock(block);
        source->CacheGlobalData(Movie::GetClipboardFormat(), block);
        object = NULL;
        source->InternalQueryInterface(&IID_IDataObject, reinterpret_cast<void**>(&object));
        data.Attach(object, TRUE);
        EXPECT_EQ(target.OnDragEnter(board, &data, MK_LBUTTON, over), DROPEFFECT_NONE);
        // The list is there but empty: even a clip that was read before the data broke off must
        // not remain in it.
        EXPECT_EQ(target.m_clips->GetCount(), 0);
    }
    // The same clip written whole is taken.
    data.Release();
    source.reset(new COleDataSource);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, whole.size());
    std::memcpy(::GlobalLock(block), whole.data(), whole.size());
    ::GlobalUnlock(block);
    source->CacheGlobalData(Movie::GetClipboardFormat(), block);
    object = NULL;
    source->InternalQueryInterface(&IID_IDataObject, reinterpret_cast<void**>(&object));
    data.Attach(object, TRUE);
    target.OnDragEnter(board, &data, MK_LBUTTON, over);
    // The counterpart to the refusals: the block is delivered in exactly the same way, so those
    // came from the records and not from how they were offered.
    EXPECT_EQ(target.m_clips->GetCount(), 1);
}

// Follows one list through a move and a copy. The order of the lengths shows which clip went
// where, and each drop has to come back with a single undo.
TEST_F(DropTargetTest, DroppingMovesOrCopiesTheMarkedClipsAndUndoes) {
    // Scenes told apart by their lengths.
    for (int length : {100, 110, 120})
        Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, length));
    Clips().FixTimes(NULL, 1, 0, 0);
    board->UpdateAll();
    auto lengths = [&] {
        std::vector<int> out;
        for (int i = 0; i < Clips().GetCount(); i++)
            out.push_back(static_cast<int>(At(i)->GetDuration().GetValue()));
        return out;
    };
    Select({0});
    // Made once and used for both drops: the data source keeps offering the same list after the
    // first drop has been undone.
    RefPtr<ClipList> dragged(new ClipList);
    dragged->CreateSelectedList(Clips(), TRUE, TRUE);
    OfferData(dragged, Movie::GetClipboardFormat());
    CPoint end(Cell(2).right - 2, Cell(2).CenterPoint().y);  // in front of nothing: the end
    // The target learns what is being dragged on entering, so a drop needs this call first.
    target.OnDragEnter(board, &data, MK_LBUTTON, end);
    ASSERT_TRUE(target.OnDrop(board, &data, DROPEFFECT_MOVE, end));
    // Moving takes the first clip out and appends it, so the count stays 3. The copy below leaves
    // the original in place and gives four clips.
    EXPECT_EQ(lengths(), (std::vector<int>{110, 120, 100}));
    undoer.Undo();
    EXPECT_EQ(lengths(), (std::vector<int>{100, 110, 120}));

    Select({0});
    // Control is held on entering and the drop is given the copy effect, matching what a drag
    // would report.
    target.OnDragEnter(board, &data, MK_LBUTTON | MK_CONTROL, end);
    ASSERT_TRUE(target.OnDrop(board, &data, DROPEFFECT_COPY, end));
    EXPECT_EQ(lengths(), (std::vector<int>{100, 110, 120, 100}));
    undoer.Undo();
    EXPECT_EQ(lengths(), (std::vector<int>{100, 110, 120}));
}

// Scrolling during a drag is armed by passing over the rows. A drag that arrives from outside,
// below the rows, must not scroll the view as it comes in.
TEST_F(DropTargetTest, HeldBelowTheRowsItScrollsOnlyAfterBeingOverThemAndOncePerInterval) {
    kavlo::test::HeldClock clock;
    plat::Clock::Advance(10000);
    const int page = board->GetPageSize(), columns = board->GetColumns();
    // Two rows more than a page, so that there is room for both scroll steps checked below.
    Scenes(page + 2 * columns, false);
    board->UpdateAll();
    Select({0});
    RefPtr<ClipList> dragged(new ClipList);
    dragged->CreateSelectedList(Clips(), TRUE, TRUE);
    OfferData(dragged, Movie::GetClipboardFormat());
    // Five pixels under the last row of cells, which counts as outside the rows; the other point
    // is inside them.
    CPoint below(Cell(0).CenterPoint().x, Cell(page - 1).bottom + 5), over = Cell(0).CenterPoint();
    ASSERT_TRUE(board->IsOutsideRows(below.y));

    target.OnDragEnter(board, &data, MK_LBUTTON, below);  // straight in below the rows: not armed
    target.OnDragOver(board, &data, MK_LBUTTON, below + CSize(1, 0));
    EXPECT_EQ(board->m_nFirstRow, 0);
    // Passing over the rows arms the scrolling. The next call below them scrolls at once, without
    // waiting for an interval to pass.
    target.OnDragOver(board, &data, MK_LBUTTON, over);
    target.OnDragOver(board, &data, MK_LBUTTON, below);
    EXPECT_EQ(board->m_nFirstRow, columns);
    // Together with the 100 further down this makes 500 milliseconds: after 400 the view must
    // still stand, after 500 it moves on by one more row.
    plat::Clock::Advance(400);  // each read of the clock moves it by a millisecond too
    target.OnDragOver(board, &data, MK_LBUTTON, below + CSize(1, 0));
    EXPECT_EQ(board->m_nFirstRow, columns);
    plat::Clock::Advance(100);
    target.OnDragOver(board, &data, MK_LBUTTON, below);
    EXPECT_EQ(board->m_nFirstRow, 2 * columns);
    target.OnDragLeave(board);
}

// A drag from the album uses the library's format. It always copies, without Control being held,
// because the album keeps its transition.
TEST_F(DropTargetTest, AnAlbumTransitionBetweenTwoCellsIsFittedOnTheVideoTrack) {
    Scenes(2, false);
    board->UpdateAll();
    // The offered transition has no track yet, it carries -1. The drop has to put it on track 0.
    RefPtr<ClipList> album = Offer(TransitionClip(1, -1, 0, 30, true));
    OfferData(album, GetLibraryClipboardFormat());
    CPoint between = Border(1);
    EXPECT_EQ(target.OnDragEnter(board, &data, MK_LBUTTON, between), DROPEFFECT_COPY);
    ASSERT_TRUE(target.OnDrop(board, &data, DROPEFFECT_COPY, between));
    // The order is now scene, transition, scene, so the new clip is at index 1 and the second
    // scene has moved to 2.
    ASSERT_EQ(Clips().GetCount(), 3);
    Clip* transition = At(1);
    EXPECT_EQ(transition->GetAssetType(), 1);
    EXPECT_EQ(transition->GetTrack(), 0);
    // Being in the right place of the list is not enough: the scene behind must also be linked to
    // the transition.
    EXPECT_EQ(At(2)->GetInTransition(), transition);
    undoer.Undo();
    EXPECT_EQ(Clips().GetCount(), 2);
}

// ---- the storyboard's window ---------------------------------------------------------------

class StoryboardViewTest : public StoryboardTest {
protected:
    StoryboardViewTest() {
        // Loaded before the view is created and drawn; the selection frame is later compared with
        // one of these colours.
        layout->LoadColors();
        parent.CreateEx(0, AfxRegisterWndClass(0), "movie", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
        board->CreateView(&parent);
        board->ShowWindow(SW_SHOW);
    }
    ~StoryboardViewTest() override {
        // The child goes before its parent, and the remaining messages are pumped here because the
        // base destructor, which frees the layout, runs only after this body.
        board->DestroyWindow();
        parent.DestroyWindow();
        plat::user::PumpUntilIdle();
    }
    // The tip text the storyboard gives for a tool identified as the flags say.
    std::string Tip(CWnd& tool, UINT flags = TTF_IDISHWND) {
        // Plays the part of the tooltip control. The structure starts zeroed, so a request the
        // storyboard leaves unanswered keeps a null text and comes back as an empty string.
        TOOLTIPTEXTA info = {};
        info.hdr.hwndFrom = parent.m_hWnd;
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(tool.m_hWnd);
        info.hdr.code = TTN_NEEDTEXT;
        info.uFlags = flags;
        board->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? std::string(info.lpszText) : std::string();
    }
    // Window rectangles are in screen coordinates, while the layout's are relative to the
    // storyboard. Converting makes the two comparable.
    CRect PlaceInView(CWnd& control) {
        CRect r;
        control.GetWindowRect(&r);
        board->ScreenToClient(&r);
        return r;
    }
    CWnd parent;
};

TEST_F(StoryboardViewTest, ResettingRepaintsOnlyTheCellsThatWereSelected) {
    Scenes(3, false);
    board->UpdateAll();
    // Brings all three cells up to date, so that an update region found afterwards can only come
    // from the call under test.
    auto painted = [&] {
        plat::user::PumpUntilIdle();
        for (int p = 0; p < 3; p++)
            board->GetCell(p)->UpdateWindow();
    };
    painted();
    // Nothing is selected at this point, so the reset must leave the cells valid. The second round
    // selects clip 1 and expects that cell alone to need painting.
    board->ResetSelection();
    for (int p = 0; p < 3; p++)
        EXPECT_FALSE(board->GetCell(p)->GetUpdateRect(NULL)) << p;
    Select({1});
    painted();
    board->ResetSelection();
    EXPECT_FALSE(board->GetCell(0)->GetUpdateRect(NULL));
    EXPECT_TRUE(board->GetCell(1)->GetUpdateRect(NULL));
    EXPECT_FALSE(At(1)->IsSelected());
    EXPECT_FALSE(At(1)->IsHighlighted());
}

// With 5 columns and a page of 10, for instance, there are 16 scenes. The last has index 15 and so
// lies in row 3, which makes maxRow 3.
TEST_F(StoryboardViewTest, TheStepButtonsAndTheUpsideDownSliderScrollByRows) {
    const int page = board->GetPageSize(), columns = board->GetColumns();
    Scenes(page + columns + 1, false);
    board->UpdateAll();
    const int maxRow = (page + columns) / columns;
    for (CWnd* control : {static_cast<CWnd*>(&board->m_upButton), static_cast<CWnd*>(&board->m_downButton),
                          static_cast<CWnd*>(&board->m_scrollBar)})
        EXPECT_TRUE(control->IsWindowVisible());
    EXPECT_EQ(PlaceInView(board->m_upButton).TopLeft(), CRect(*layout->GetStoryboardTextlistHeaderRect()).TopLeft());
    EXPECT_EQ(PlaceInView(board->m_downButton).TopLeft(), CRect(*layout->GetStoryboardControl1703Rect()).TopLeft());
    EXPECT_EQ(PlaceInView(board->m_scrollBar), CRect(*layout->GetSnapshotViewControl1704Rect()));
    EXPECT_EQ(board->m_upButton.GetInterval(), 500);
    // The slider counts from the bottom: its position is maxRow minus the row on top, so it starts
    // at maxRow and reaches 0 at the end of the movie.
    EXPECT_EQ(board->m_scrollBar.GetPos(), maxRow);  // the first row is at the top
    // The channel is longer than its bitmap: its ends stay at the ends of the slider.
    Dib channel;
    ASSERT_TRUE(channel.LoadResource("SNAPSHOT_VIEW_SCROLL_BGD"));
    board->m_scrollBar.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    const Dib& surface = board->m_scrollBar.GetSurface();
    // Heights are taken without their sign, since a bitmap stored top row first has a negative
    // one.
    const int channelHeight = std::abs(channel.Height()), surfaceHeight = std::abs(surface.Height());
    // The comparison needs a slider longer than its picture; with equal heights the bottom rows
    // would match without any special drawing.
    ASSERT_GT(surfaceHeight, channelHeight);
    for (int x = 0; x < channel.Width(); x++)
        EXPECT_EQ(surface.GetPixel(x, surfaceHeight - 1), channel.GetPixel(x, channelHeight - 1)) << x;

    int steps = undoer.GetUndoCount();
    board->SendMessage(WM_STEP_BUTTON, 1703);
    // A step is a recorded command, so it adds one undo entry besides scrolling by a row.
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(board->m_nFirstRow, columns);
    EXPECT_EQ(board->m_scrollBar.GetPos(), maxRow - 1);
    EXPECT_EQ(board->GetCell(0)->GetNumber(), columns + 1);

    // The slider where it stands asks for nothing; elsewhere it scrolls to its row.
    board->m_nShownClip = -7;
    board->SendMessage(WM_RANGE_POSITION, 1704, maxRow - 1);
    EXPECT_EQ(board->m_nShownClip, -7);
    board->SendMessage(WM_RANGE_POSITION, 1704, 0);
    // Position 0 is the last row, in the example row 3, whose first scene is 15. The page message
    // then goes back by 10 to 5, and the step up by 5 to 0.
    EXPECT_EQ(board->m_nFirstRow, maxRow * columns);
    board->SendMessage(WM_SLIDER_PAGE, 0);
    EXPECT_EQ(board->m_nFirstRow, maxRow * columns - page);
    board->SendMessage(WM_STEP_BUTTON, 1702);
    board->SendMessage(WM_STEP_BUTTON, 1999);  // not a step button
    EXPECT_EQ(board->m_nFirstRow, maxRow * columns - page - columns);

    // Emptying the movie while it is scrolled must bring the view back to the start as well as
    // hide the controls.
    Clips().RemoveAll();
    board->UpdateAll();
    EXPECT_FALSE(board->m_scrollBar.IsWindowVisible());
    EXPECT_FALSE(board->m_downButton.IsWindowVisible());
    EXPECT_EQ(board->m_nFirstRow, 0);
}

TEST_F(StoryboardViewTest, TipsNameTheControlsAndDescribeTheClipsWhileTipsAreOn) {
    Scenes(2, false);
    // A long comment makes the description too long for a tip, so that the shortening can be seen.
    At(0)->SetComment(CString('x', 120));
    board->UpdateAll();
    settings->SetToolTips(TRUE);
    EXPECT_EQ(Tip(board->m_upButton), "Scroll up one row");
    EXPECT_EQ(Tip(board->m_scrollBar), "Scroll through the movie");
    std::string description(At(0)->GetDescription());
    ASSERT_GT(description.size(), 79u);
    // The text buffer in TOOLTIPTEXTA has 80 characters, which leaves 79 and the closing zero.
    EXPECT_EQ(Tip(*board->GetCell(0)), description.substr(0, 79));
    EXPECT_EQ(Tip(*board->GetCell(0), 0), "");  // not identified by its window
    settings->SetToolTips(FALSE);
    EXPECT_EQ(Tip(*board->GetCell(0)), "");

    // A cell with a clip is the tool under the point; an empty, hidden one is none.
    TOOLINFO info = {};
    info.cbSize = sizeof info;
    // The cells' control ids start at 1500, so the cell at position 1 answers 1501.
    EXPECT_EQ(board->OnToolHitTest(board->GetCellRect(1).CenterPoint(), &info), 1501);
    EXPECT_EQ(info.uId, reinterpret_cast<UINT_PTR>(board->GetCell(1)->m_hWnd));
    EXPECT_TRUE(info.uFlags & TTF_IDISHWND);
    // With two scenes the fifth cell has no clip, so its id 1504 must not be reported.
    EXPECT_NE(board->OnToolHitTest(board->GetCellRect(4).CenterPoint(), &info), 1504);
}

TEST_F(StoryboardViewTest, ATitleOverASceneIsKeyedIntoItsCellPictureUntilItGoes) {
    // A blue still with a red block: the corner colour is keyed out, the block shows.
    Dib still;
    // The still is 40 by 30 and the red block covers its middle, so the centre of the cell picture
    // samples the block and a point near the corner samples the blue.
    ASSERT_TRUE(still.Create(40, 30, 24));
    still.Set(RGB(0, 0, 255));
    CRect block(10, 10, 30, 20);
    still.Set(RGB(255, 0, 0), &block);
    ASSERT_TRUE(still.Save("C:\\title.bmp"));
    Scenes(2, false);
    // Starts half-way through the second scene.
    Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetNamed("C:\\title.bmp"), 1, 150, 40, true));
    Clips().FixTimes(NULL, 1, 0, 0);
    board->UpdateAll();
    ClipSnapshot* plain = board->GetCell(0);
    ClipSnapshot* titled = board->GetCell(1);
    // Redrawn immediately: the picture and the frame read below are the result of painting.
    for (ClipSnapshot* cell : {plain, titled})
        cell->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_NE(titled->GetOverlayGraphic(), nullptr);
    EXPECT_EQ(plain->GetOverlayGraphic(), nullptr);
    CRect picture(*layout->GetClipSnapshotRect1());
    // These points are relative to the picture. The frame contains the whole cell, so reading it
    // needs the picture's left and top added.
    CPoint centre(picture.Width() / 2, picture.Height() / 2), corner(2, 2);
    EXPECT_EQ(titled->GetPicture().GetPixel(centre.x, centre.y), RGB(255, 0, 0));
    EXPECT_EQ(titled->GetPicture().GetPixel(corner.x, corner.y), RGB(0, 0, 0));  // the scene shows
    EXPECT_EQ(plain->GetPicture().GetPixel(centre.x, centre.y), RGB(0, 0, 0));
    // The cell's frame shows the keyed picture at the picture rectangle.
    EXPECT_EQ(titled->m_frame.GetPixel(picture.left + centre.x, picture.top + centre.y), RGB(255, 0, 0));

    // The title was added last, so this removes it and leaves the two scenes alone.
    Clips().RemoveTail();
    Clips().LinkClips();  // the clips stay linked as edits leave them
    board->UpdateAll();
    titled->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(titled->GetOverlayGraphic(), nullptr);
    // The red must be gone from both the cell picture and the frame; either one could keep the old
    // image if it were not rebuilt.
    EXPECT_EQ(titled->GetPicture().GetPixel(centre.x, centre.y), RGB(0, 0, 0));
    EXPECT_EQ(titled->m_frame.GetPixel(picture.left + centre.x, picture.top + centre.y), RGB(0, 0, 0));
}

TEST_F(StoryboardViewTest, AStillIsKeyedByItsTopLeftColourAndAStillOnTheVideoTrackIsACell) {
    // Opaque red on the left half, green with no opacity on the right. A picture file's key is
    // made from its top-left colour, whatever opacity its pixels carry.
    Dib still;
    ASSERT_TRUE(still.Create(40, 30, 32));
    still.Set(0xFFFF0000);  // a 32-bit pixel as it lies in memory: blue, green, red, alpha
    CRect right(20, 0, 40, 30);
    // Green with alpha 0. If opacity decided, this half would vanish over the scene; as the
    // top-left colour decides, the red half vanishes instead.
    still.Set(0x0000FF00, &right);
    ASSERT_TRUE(still.Save("C:\\alpha.bmp"));
    Scenes(1, false);
    Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetNamed("C:\\alpha.bmp"), 1, 10, 40, true));
    // The same still twice: on track 1 it lies over the scene, on track 0 from 100 to 150 it gets
    // a cell of its own, which makes two shown clips.
    Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetNamed("C:\\alpha.bmp"), 0, 100, 50));
    Clips().FixTimes(NULL, 1, 0, 0);
    board->UpdateAll();
    ASSERT_EQ(board->CountShownClips(), 2);
    ClipSnapshot* scene = board->GetCell(0);
    ClipSnapshot* full = board->GetCell(1);
    for (ClipSnapshot* cell : {scene, full})
        cell->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    CRect picture(*layout->GetClipSnapshotRect1());
    // One sample in the middle of each half, well away from the edge where the colours meet.
    const int y = picture.Height() / 2, left = picture.Width() / 4, rightX = picture.Width() * 3 / 4;
    EXPECT_EQ(scene->GetPicture().GetPixel(left, y), RGB(0, 0, 0));  // the scene through the key
    EXPECT_EQ(scene->GetPicture().GetPixel(rightX, y), RGB(0, 255, 0));
    // The still on the video track is its own picture, in a cell of its own.
    EXPECT_EQ(full->m_frame.GetPixel(picture.left + left, picture.top + y), RGB(255, 0, 0));
    EXPECT_EQ(full->m_frame.GetPixel(picture.left + rightX, picture.top + y), RGB(0, 255, 0));
}

TEST_F(StoryboardViewTest, ADoubleClickInEditModeOpensTheToolOfTheSelectedClip) {
    Scenes(2, false);
    board->UpdateAll();
    Toolbox* toolbox = ZandorView::Get()->GetToolbox(1);
    // Starts from another tool than the one expected, so that the change to 0 and the way back by
    // undo can both be seen.
    toolbox->SelectTool(3, 0);
    app.m_nMode = 1;
    board->GetCell(1)->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(At(1)->IsSelected());
    EXPECT_EQ(toolbox->GetSelectedTool(), 0);
    // One undo returns the toolbox to tool 3, so the tool change belongs to the recorded step.
    undoer.Undo();
    EXPECT_EQ(toolbox->GetSelectedTool(), 3);

    // Outside edit mode the double click only selects.
    app.m_nMode = 0;
    board->GetCell(0)->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(At(0)->IsSelected());
    EXPECT_EQ(toolbox->GetSelectedTool(), 3);
}

TEST_F(StoryboardViewTest, ARightClickStopsThePlayerFirst) {
    Scenes(2, false);
    board->UpdateAll();
    Player* player = GetPlayer();
    ASSERT_NE(player, nullptr);
    player->SetPlayState(Player::statePlaying);
    CRect cell;
    // WM_CONTEXTMENU carries screen coordinates, unlike the button messages above, so the point
    // comes from the window rectangle.
    board->GetCell(1)->GetWindowRect(&cell);
    board->GetCell(1)->SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(cell.CenterPoint().x, cell.CenterPoint().y));
    // The click does both: it stops the player and selects the clip under the mouse.
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(At(1)->IsSelected());
}

TEST_F(StoryboardViewTest, ATransitionSlotIsSelectedByAClickAndFramedWhileShownSelected) {
    Scenes(2, true);
    board->UpdateAll();
    TransitionSnapshot* slot = board->GetSlot(1);
    ASSERT_EQ(slot->GetIndex(), 1);
    slot->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    CRect picture(*layout->GetTransitionSnapshotStoryboardBigClipTransitionRect());
    // Two pixels left of the transition's picture, in the band that takes the selection colour. A
    // point inside the picture is checked too, as the frame must not cover it.
    CPoint band(picture.left - 2, picture.CenterPoint().y);
    // Masking keeps the three colour bytes, which is what GetPixel can be compared with.
    const COLORREF selected = layout->GetVideoTrackColor1() & 0xFFFFFF;  // without the palette flag
    EXPECT_NE(slot->m_frame.GetPixel(band.x, band.y), selected);

    slot->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
    EXPECT_TRUE(At(1)->IsSelected());
    EXPECT_FALSE(At(0)->IsSelected());
    slot->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(slot->m_frame.GetPixel(band.x, band.y), selected);
    EXPECT_NE(slot->m_frame.GetPixel(picture.left + 2, picture.top + 2), selected);  // the picture stays

    // In a selection of every clip, the press selects the transition alone, as one undo step; with
    // Control it toggles the transition off.
    for (int i = 0; i < Clips().GetCount(); i++)
        Clips().GetAt(i)->SetSelected(TRUE);
    // Counted after the bits were set directly on the clips, which records nothing, so the
    // differences below belong to the clicks.
    const int steps = undoer.GetUndoCount();
    slot->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_TRUE(At(1)->IsSelected());
    EXPECT_FALSE(At(0)->IsSelected());
    EXPECT_FALSE(At(2)->IsSelected());
    slot->SendMessage(WM_LBUTTONDOWN, MK_CONTROL, MAKELPARAM(20, 20));
    EXPECT_EQ(undoer.GetUndoCount(), steps + 2);
    EXPECT_FALSE(At(1)->IsSelected());
}

// The shared picture must not depend on the resource libraries once it is loaded. The test samples
// it, lets the libraries go, samples it again and compares.
TEST_F(StoryboardViewTest, TransitionSlotsDrawWithTheProgramsOwnCopyOfTheFramePicture) {
    Scenes(2, true);
    board->UpdateAll();
    TransitionSnapshot* slot = board->GetSlot(1);
    slot->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    Dib skin;
    ASSERT_TRUE(skin.LoadResource("STORYBOARD_SMALL_CLIP_TRANSITION"));
    // The shared picture holds the skin's pixels in memory of its own.
    ASSERT_FALSE(TransitionFrameDib().IsEmpty());
    EXPECT_TRUE(TransitionFrameDib().OwnsHeader() || TransitionFrameDib().OwnsBits());
    EXPECT_NE(TransitionFrameDib().GetBits(), skin.GetBits());
    ASSERT_EQ(TransitionFrameDib().Width(), skin.Width());
    ASSERT_EQ(TransitionFrameDib().Height(), skin.Height());
    std::vector<DWORD> kept;
    // Every seventh row and fifth column is enough to compare the pictures. The second reading
    // uses the same steps in the same order, so the two lists can be compared directly.
    for (int y = 0; y < skin.Height(); y += 7)
        for (int x = 0; x < skin.Width(); x += 5) {
            EXPECT_EQ(TransitionFrameDib().GetPixel(x, y), skin.GetPixel(x, y)) << x << "," << y;
            kept.push_back(TransitionFrameDib().GetPixel(x, y));
        }
    // The libraries let go: the picture still reads the same.
    skin.Free();
    // The app's pointer is cleared before the libraries are destroyed, so nothing can reach them
    // through it. Pixels still lying in a library's memory would now be lost.
    app.m_pResourceLibraries = NULL;
    libraries.reset();
    std::vector<DWORD> after;
    for (int y = 0; y < TransitionFrameDib().Height(); y += 7)
        for (int x = 0; x < TransitionFrameDib().Width(); x += 5)
            after.push_back(TransitionFrameDib().GetPixel(x, y));
    EXPECT_EQ(after, kept);
    // The big frame goes into the same picture; a picture no library has leaves it empty.
    libraries = std::make_unique<ResourceLibraries>();
    // The new libraries have to be published before the next load, which finds them through the
    // app.
    app.m_pResourceLibraries = libraries.get();
    ASSERT_TRUE(LoadTransitionFrameDib("STORYBOARD_BIG_CLIP_TRANSITION"));
    Dib big;
    ASSERT_TRUE(big.LoadResource("STORYBOARD_BIG_CLIP_TRANSITION"));
    EXPECT_EQ(TransitionFrameDib().Width(), big.Width());
    EXPECT_FALSE(LoadTransitionFrameDib("NO_SUCH_PICTURE"));
    // A failed load does not keep the picture from before: the big frame loaded just above is
    // gone.
    EXPECT_TRUE(TransitionFrameDib().IsEmpty());
}

// Changing the thumbnail size changes the grid itself, so cells, slots, ids, layout rectangles and
// the worm's bitmap must all follow, and the clips must appear in the new cells.
TEST_F(StoryboardViewTest, LargeThumbnailsRebuildTheGridWithTheBigBitmaps) {
    Scenes(3, true);
    board->UpdateAll();
    const int smallPage = board->GetPageSize();
    Dib big, bigWorm;
    ASSERT_TRUE(big.LoadResource("STORYBOARD_BIG_CLIP"));
    ASSERT_TRUE(bigWorm.LoadResource("STORYBOARD_BIG_WORM_FGD"));
    // The small worm must differ in width from the big one, or the comparison after the switch
    // would prove nothing.
    ASSERT_NE(board->m_wormForeground.Width(), bigWorm.Width());

    settings->SetLargeThumbnails(TRUE);
    // The checks follow UpdateAll, which is where the storyboard takes over the changed setting.
    board->UpdateAll();
    EXPECT_LT(board->GetPageSize(), smallPage);
    EXPECT_EQ(board->GetPageSize(), layout->GetStoryboardValue1() * layout->GetStoryboardValue2());
    CRect cell = PlaceInView(*board->GetCell(0));
    EXPECT_EQ(cell, board->GetCellRect(0));
    EXPECT_EQ(cell.Size(), CSize(big.Width(), std::abs(big.Height())));
    // The ids still run on from 1500 without a gap, so the last cell's id follows from the new
    // page size.
    EXPECT_EQ(board->GetCell(board->GetPageSize() - 1)->GetDlgCtrlID(), 1500 + board->GetPageSize() - 1);
    EXPECT_EQ(PlaceInView(*board->GetSlot(1)).Size(), CSize(48, 48));
    EXPECT_EQ(CRect(*layout->GetClipSnapshotRect1()), CRect(13, 15, 162, 128));
    EXPECT_EQ(board->m_wormForeground.Width(), bigWorm.Width());
    // The clips are shown again in the new cells.
    EXPECT_EQ(board->GetCell(1)->GetIndex(), 2);
    EXPECT_EQ(board->GetSlot(1)->GetIndex(), 1);

    settings->SetLargeThumbnails(FALSE);
    board->UpdateAll();
    // Switching back restores the old page size, so the change works in both directions.
    EXPECT_EQ(board->GetPageSize(), smallPage);
}

}  // namespace
