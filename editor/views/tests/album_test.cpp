// Albums in the library: the snapshot grid, pages and their number, selection by keys, clicks and
// rubber bands through undoable commands, the album kinds and their switch, the copy in the
// library format, the transition album's triples, the tape worm and the tool tips.
#include <cmath>

#include "../../model/tests/command_kit.h"
#include "capture/TapeAlbum.h"
#include "content/GraphicAlbum.h"
#include "content/Library.h"
#include "content/LibraryDropTarget.h"
#include "content/SoundEffectAlbum.h"
#include "audio/WaveAsset.h"
#include "content/TransitionAlbum.h"
#include "views/SoundEffectAlbumOpenCommand.h"
#include "kavlo/AviFixture.h"
#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "views/Album.h"
#include "model/MakeTapeConstraintsCommand.h"
#include "model/OptionsCommand.h"
#include "views/AlbumNextPageCommand.h"
#include "views/AlbumSelectViaKeyboardCommand.h"
#include "views/AlbumSelectViaMouseCommand.h"
#include "views/AlbumSelectViaTrackerRectCommand.h"
#include "views/AlbumSnapshot.h"
#include "views/AlbumTab.h"
#include "views/GraphicAlbumOpenCommand.h"
#include "views/SetAlbumTypeCommand.h"
#include "views/SoundSnapshot.h"

using namespace model_kit;

namespace {

class AlbumTest : public CommandTest {
protected:
    AlbumTest() : CommandTest(true) {
        plat::display::Configure(1024, 768, 32);
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        layout->LoadColors();
        app.m_pScreenLayout = layout.get();
        library = GetLibrary(0);
        library->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, *layout->GetLibraryRect(), NULL, 0);
        tape = GetTapeAlbum();
    }
    ~AlbumTest() override {
        library->DestroyWindow();
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }
    // n scenes of 10 + i frames one after the other.
    void Scenes(int n) {
        ClipList& list = *tape->GetClipList();
        list.RemoveAll();
        RefPtr<SourceTape> source = Tape("C:\\Video\\holiday.avi");
        for (int i = 0; i < n; i++)
            list.AddTail(SceneClip(source, 0, 0, 10 + i, 100 * i));
        list.FixTimes(NULL, 0, 0, 0);
        tape->SetPage(0);
    }
    std::vector<int> Selected(Album* album) {
        CDWordArray indices;
        album->GetClipList()->GetSelectedIndexArray(indices);
        return std::vector<int>(indices.GetData(), indices.GetData() + indices.GetSize());
    }
    std::vector<int> Visible(Album* album) {
        std::vector<int> out;
        for (int i = 0; i < album->GetSnapshotCount(); i++)
            if (album->GetSnapshot(i)->IsWindowVisible())
                out.push_back(album->GetSnapshot(i)->GetIndex());
        return out;
    }
    bool Shown(Album* album, UINT id) { return album->GetDlgItem(id) && album->GetDlgItem(id)->IsWindowVisible(); }

    std::unique_ptr<ScreenLayout> layout;
    Library* library = NULL;
    TapeAlbum* tape = NULL;
};

TEST_F(AlbumTest, SnapshotsFillTwoHalfPagesRowByRow) {
    ASSERT_TRUE(tape->GetSafeHwnd());
    ASSERT_EQ(tape->GetSnapshotCount(), 18);
    const int w = tape->GetSnapshotWidth(), h = tape->GetSnapshotHeight();
    ASSERT_GT(w, 0);
    const CSize gap = layout->GetAlbumSize2(), origin = layout->GetAlbumSize1();
    const int offset = layout->GetAlbumValue1();
    const struct {
        int position, row, column, half;
    } cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {3, 1, 0, 0}, {8, 2, 2, 0}, {9, 0, 0, 1}, {17, 2, 2, 1}};
    for (const auto& c : cases) {
        CRect expected((gap.cx + w) * c.column + origin.cx + c.half * offset, (gap.cy + h) * c.row + origin.cy, 0, 0);
        expected.right = expected.left + w;
        expected.bottom = expected.top + h;
        EXPECT_EQ(tape->GetSnapshotRect(c.position), expected) << c.position;
        // The window of the snapshot lies there, with its control id.
        CRect placed;
        tape->GetSnapshot(c.position)->GetWindowRect(&placed);
        tape->ScreenToClient(&placed);
        EXPECT_EQ(placed, expected) << c.position;
        EXPECT_EQ(tape->GetSnapshot(c.position)->GetDlgCtrlID(), 1500 + c.position);
    }
    // Both half pages stay inside the album.
    CRect album(*layout->GetAlbumRect());
    EXPECT_LE(tape->GetSnapshotRect(17).right, album.Width());
    EXPECT_LE(tape->GetSnapshotRect(17).bottom, layout->GetAlbumRect1()->top);
}

TEST_F(AlbumTest, PagesTheirButtonsAndTheirNumber) {
    struct Case {
        int clips, pages;
        std::vector<int> visible;
    };
    std::vector<int> first18;
    for (int i = 0; i < 18; i++)
        first18.push_back(i);
    const Case cases[] = {{0, 1, {}}, {18, 1, first18}, {19, 2, first18}};
    for (const Case& c : cases) {
        Scenes(c.clips);
        EXPECT_EQ(tape->GetPageCount(), c.pages) << c.clips;
        EXPECT_EQ(Visible(tape), c.visible) << c.clips;
        EXPECT_FALSE(Shown(tape, Album::idPrevPage)) << c.clips;
        EXPECT_EQ(Shown(tape, Album::idNextPage), c.pages > 1) << c.clips;
        EXPECT_EQ(std::string(tape->GetPageText()), c.pages > 1 ? "Page 1 of 2" : "") << c.clips;
    }
    // The next-page button turns to the second page through an undoable command.
    tape->SendMessage(WM_COMMAND, Album::idNextPage);
    EXPECT_EQ(tape->GetPage(), 1);
    EXPECT_EQ(Visible(tape), std::vector<int>{18});
    EXPECT_EQ(std::string(tape->GetPageText()), "Page 2 of 2");
    EXPECT_TRUE(Shown(tape, Album::idPrevPage));
    EXPECT_FALSE(Shown(tape, Album::idNextPage));
    // There is no third page: the command is not issued.
    const int steps = undoer.GetUndoCount();
    tape->SendMessage(WM_COMMAND, Album::idNextPage);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    undoer.Undo();
    EXPECT_EQ(tape->GetPage(), 0);
    EXPECT_EQ(Visible(tape), first18);
    undoer.Redo();
    EXPECT_EQ(tape->GetPage(), 1);
}

TEST_F(AlbumTest, ClicksAndKeysSelectWithUndoAndClearTheMovieSelection) {
    Scenes(5);
    Clips().AddTail(SceneClip(Tape("C:\\Video\\other.avi"), 0, 0, 50));
    Select({0});

    AlbumSelectViaMouseCommand(1, 0).Execute(TRUE);
    EXPECT_EQ(Selected(tape), std::vector<int>{1});
    EXPECT_FALSE(Clips().GetAt(0)->IsSelected());
    EXPECT_TRUE(tape->GetClipList()->GetAt(1)->IsHighlighted());
    // Shift extends from the anchor, Control toggles.
    AlbumSelectViaMouseCommand(3, MK_SHIFT).Execute(TRUE);
    EXPECT_EQ(Selected(tape), (std::vector<int>{1, 2, 3}));
    AlbumSelectViaMouseCommand(2, MK_CONTROL).Execute(TRUE);
    EXPECT_EQ(Selected(tape), (std::vector<int>{1, 3}));
    // The keys: the last clip, then one step back extended; select all from its command.
    tape->SendMessage(WM_COMMAND, 32796);
    EXPECT_EQ(Selected(tape), std::vector<int>{4});
    tape->SendMessage(WM_COMMAND, 32801);
    EXPECT_EQ(Selected(tape), (std::vector<int>{3, 4}));
    tape->SendMessage(WM_COMMAND, 57642);
    EXPECT_EQ(Selected(tape), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(std::string(undoer.PeekUndo()->GetCommandName()), "Select in Album");

    // Each step undoes to the selection before it, the movie's included.
    std::vector<std::vector<int>> back = {{3, 4}, {4}, {1, 3}, {1, 2, 3}, {1}, {}};
    for (const auto& expected : back) {
        undoer.Undo();
        EXPECT_EQ(Selected(tape), expected);
    }
    EXPECT_TRUE(Clips().GetAt(0)->IsSelected());
}

TEST_F(AlbumTest, ARubberBandSelectsTheSnapshotsWhoseCentresItCovers) {
    Scenes(6);
    CRect first = tape->GetSnapshotRect(0), second = tape->GetSnapshotRect(1);
    // The band is in the library's client coordinates; the album lies at its album rectangle.
    CPoint album = CRect(*layout->GetAlbumRect()).TopLeft();
    CRect band(first.CenterPoint() - CSize(2, 2), second.CenterPoint() + CSize(2, 2));
    band.OffsetRect(album);
    // While tracking, only the shown state changes.
    EXPECT_EQ(tape->SelectViaTrackerRect(band, 0, TRUE), -1);
    EXPECT_TRUE(tape->GetClipList()->GetAt(1)->IsHighlighted());
    EXPECT_TRUE(Selected(tape).empty());
    AlbumSelectViaTrackerRectCommand(band, 0).Execute(TRUE);
    EXPECT_EQ(Selected(tape), (std::vector<int>{0, 1}));
    undoer.Undo();
    EXPECT_TRUE(Selected(tape).empty());

    // A sound cell is inside as soon as the band reaches 5 pixels into it.
    SoundSnapshot cell;
    ASSERT_TRUE(cell.Create(CRect(0, 0, 60, 40), tape, 1700));
    CRect own;
    cell.GetWindowRect(&own);
    EXPECT_TRUE(cell.IsCentreInRect(CRect(own.left, own.top, own.left + 6, own.top + 6)));
    EXPECT_FALSE(cell.IsCentreInRect(CRect(own.left, own.top, own.left + 5, own.top + 40)));
    cell.DestroyWindow();
}

TEST_F(AlbumTest, TheKindSwitchCreatesEachAlbumOnceAndUndoesBeforeTheSelection) {
    Scenes(3);
    AlbumSelectViaMouseCommand(2, 0).Execute(TRUE);
    EXPECT_EQ(library->GetPageType(), 0);
    library->GetTabBar()->SendMessage(WM_COMMAND, AlbumTab::idTransition);
    EXPECT_EQ(library->GetPageType(), 1);
    TransitionAlbum* transitions = library->GetTransitionAlbum(FALSE);
    ASSERT_NE(transitions, nullptr);
    EXPECT_EQ(GetCurrentAlbum(), transitions);
    EXPECT_TRUE(transitions->IsWindowVisible());
    EXPECT_FALSE(tape->IsWindowVisible());
    EXPECT_EQ(std::string(undoer.PeekUndo()->GetCommandName()), "Show Transitions");
    // The player follows the album that is now current.
    EXPECT_EQ(GetPlayer()->GetPlayee(), transitions->GetPlayee());

    AlbumSelectViaMouseCommand(4, 0).Execute(TRUE);
    undoer.Undo();
    undoer.Undo();
    EXPECT_EQ(library->GetPageType(), 0);
    EXPECT_TRUE(tape->IsWindowVisible());
    EXPECT_EQ(Selected(tape), std::vector<int>{2});
    undoer.Redo();
    EXPECT_EQ(library->GetTransitionAlbum(FALSE), transitions);
    EXPECT_EQ(GetCurrentAlbum(), transitions);

    // Kind 4 shows the graphic album and lights no tab; its strip is the scenes' one.
    SetAlbumTypeCommand(4).Execute(TRUE);
    EXPECT_EQ(GetCurrentAlbum(), library->GetTitleAlbum(FALSE));
    EXPECT_EQ(library->GetTabBar()->GetBackgroundFor(4), library->GetTabBar()->GetBackgroundFor(0));
    EXPECT_EQ(library->GetTabBar()->GetBackgroundFor(5), nullptr);
    EXPECT_EQ(SetAlbumTypeCommand(4).GetNameId(), 50303u);
    EXPECT_EQ(SetAlbumTypeCommand(7).GetNameId(), 0u);
}

// Each page command switches to its page once, recorded, and its menu entry is checked while its
// page shows.
TEST_F(AlbumTest, EachPageCommandIsCheckedWhileItsPageShows) {
    struct Entry : CCmdUI {
        explicit Entry(UINT id) { m_nID = id; }
        void SetCheck(int on) override { checked = on; }
        int checked = -1;
    };
    auto checks = [&] {
        std::vector<int> out;
        for (UINT id : {33028u, 33035u, 33034u, 33036u}) {
            Entry entry(id);
            library->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &entry, NULL);
            out.push_back(entry.checked);
        }
        return out;
    };
    EXPECT_EQ(checks(), (std::vector<int>{1, 0, 0, 0}));
    const struct {
        UINT id;
        int page;
    } cases[] = {{33035, 1}, {33034, 2}, {33036, 3}, {33028, 0}};
    for (const auto& c : cases) {
        library->OnCmdMsg(c.id, CN_COMMAND, NULL, NULL);
        EXPECT_EQ(library->GetPageType(), c.page);
        std::vector<int> expected(4, 0);
        expected[c.page] = 1;
        EXPECT_EQ(checks(), expected) << c.id;
    }
    // The current page's command records nothing.
    const Checkpoint* last = undoer.PeekUndo();
    library->OnCmdMsg(33028, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(undoer.PeekUndo(), last);
}

TEST_F(AlbumTest, TheTransitionAlbumShowsTheMiddleOfEachTripleAndSelectsOneAtATime) {
    settings->SetTransitionDuration(25);
    SetAlbumTypeCommand(1).Execute(TRUE);
    TransitionAlbum* album = library->GetTransitionAlbum(FALSE);
    ClipList& list = *album->GetClipList();
    // The 74 ready-made transitions and the three pictures of the root's extra-wipes folder.
    ASSERT_EQ(list.GetCount(), 77 * 3);
    EXPECT_EQ(Times(list)[0].second, 50);
    EXPECT_EQ(Times(list)[1].second, 25);
    EXPECT_EQ(Times(list)[2].second, 50);
    for (int p : {0, 1, 9, 13}) {
        EXPECT_EQ(album->GetSnapshot(p)->GetIndex(), 3 * p + 1) << p;
        EXPECT_EQ(album->GetSnapshot(p)->GetClip()->GetAssetType(), 1) << p;
    }
    EXPECT_EQ(album->GetPageCount(), (77 + 17) / 18);
    // Its grid and its text place are the layout's transition album values.
    EXPECT_EQ(album->GetSnapshotsPerPage(), layout->GetTransitionAlbumRows() * layout->GetTransitionAlbumColumns());
    EXPECT_EQ(album->GetTextRect(), CRect(*layout->GetTransitionAlbumRect2()));
    // A step forward moves by one triple; the shifted key does not extend.
    AlbumSelectViaMouseCommand(4, 0).Execute(TRUE);
    album->SendMessage(WM_COMMAND, 32802);
    EXPECT_EQ(Selected(album), std::vector<int>{7});
    album->SendMessage(WM_COMMAND, 32792);
    EXPECT_EQ(Selected(album), std::vector<int>{10});
    // With the make-tape constraints the pushes go, and come back with the undo; each rebuild
    // shows page 0.
    AlbumNextPageCommand().Execute(TRUE);
    ASSERT_EQ(album->GetPage(), 1);
    MakeTapeConstraintsCommand(TRUE).Execute(TRUE);
    EXPECT_EQ(list.GetCount(), 73 * 3);
    EXPECT_EQ(album->GetPage(), 0);
    undoer.Undo();
    EXPECT_EQ(list.GetCount(), 77 * 3);
    // The entries last as long as the transition duration, also when the options change it.
    OptionsCommand::Record record = OptionsCommand::Current();
    record.values[7] = 40;
    OptionsCommand(record).Execute(TRUE);
    EXPECT_EQ(Times(list)[1].second, 40);
    EXPECT_EQ(Times(list)[2].second, 80);
    undoer.Undo();
    EXPECT_EQ(Times(list)[1].second, 25);
}

TEST_F(AlbumTest, CopyPutsTheSelectionOnTheClipboardOnNoTrack) {
    Scenes(4);
    // Nothing shown selected: the copy is disabled.
    struct Probe : CCmdUI {
        BOOL enabled = -1;
        void Enable(BOOL on) override { enabled = on; }
    } probe;
    probe.m_nID = 57634;
    probe.DoUpdate(tape, FALSE);
    EXPECT_FALSE(probe.enabled);
    AlbumSelectViaMouseCommand(1, 0).Execute(TRUE);
    AlbumSelectViaMouseCommand(3, MK_CONTROL).Execute(TRUE);
    probe.DoUpdate(tape, FALSE);
    EXPECT_TRUE(probe.enabled);
    const int steps = undoer.GetUndoCount();
    ASSERT_TRUE(::OpenClipboard(tape->GetSafeHwnd()));
    ::EmptyClipboard();
    ::CloseClipboard();
    tape->SendMessage(WM_COMMAND, 57634);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    RefPtr<ClipList> pasted(new ClipList);
    ASSERT_TRUE(pasted->PasteFromClipboard(GetLibraryClipboardFormat()));
    ASSERT_EQ(pasted->GetCount(), 2);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(pasted->GetAt(i)->GetTrack(), -1);
    EXPECT_EQ(pasted->GetAt(0)->GetDuration().GetValue(), 11);
    EXPECT_EQ(pasted->GetAt(1)->GetDuration().GetValue(), 13);
}

TEST_F(AlbumTest, TheWormFollowsThePlayerAndIsThreePixelsAtLeast) {
    Scenes(3);
    RefPtr<Clip> still(new Clip);
    EXPECT_EQ(Album::WormWidth(still, 0, 80), 3);
    Clip* second = tape->GetClipList()->GetAt(1);
    const Timecode middle = second->GetStart() + second->GetDuration().GetValue() / 2;
    EXPECT_EQ(Album::WormWidth(second, middle, 80), (second->GetDuration().GetValue() / 2 * 80 + second->GetDuration().GetValue() / 2) / second->GetDuration().GetValue());
    EXPECT_EQ(Album::WormWidth(second, second->GetEnd(), 80), 80);
    // Playing marks the clip under the position shown; moving on unmarks it.
    tape->MoveWorm(middle, TRUE);
    EXPECT_EQ(tape->GetWormSnapshot(), tape->GetSnapshot(1));
    EXPECT_TRUE(second->IsHighlighted());
    tape->MoveWorm(tape->GetClipList()->GetAt(2)->GetStart(), TRUE);
    EXPECT_FALSE(second->IsHighlighted());
    EXPECT_EQ(tape->GetWormSnapshot(), tape->GetSnapshot(2));
}

TEST_F(AlbumTest, ToolTipsAreTheControlsStringOrTheSnapshotsTextCutTo79) {
    Scenes(2);
    EXPECT_EQ(std::string(tape->GetToolTipText(tape->GetDlgItem(Album::idNextPage))), "Next page");
    // A clip with a long information text.
    struct Talkative : Asset {
        CString GetInfoText(Clip*) override { return CString('x', 100); }
    };
    tape->GetClipList()->AddHead(RefPtr<Clip>(new Clip(RefPtr<Asset>(new Talkative), 0, 0)));
    tape->SetPage(0);
    CString info = tape->GetClipList()->GetAt(0)->GetInfoText();
    CString tip = tape->GetToolTipText(tape->GetSnapshot(0));
    ASSERT_GT(info.GetLength(), 79);
    EXPECT_EQ(tip, info.Left(79));
    EXPECT_LE(tip.GetLength(), 79);
    EXPECT_EQ(std::string(AlbumTab::TipText(AlbumTab::idSoundEffect)), "Sound effects");
}

TEST_F(AlbumTest, OpeningAnotherPictureFolderSelectsItsFileAndUndoes) {
    // Two folders of pictures; a damaged picture and a text file are left out.
    const struct {
        const char* path;
        bool picture;
    } files[] = {{"C:\\A\\b.bmp", true}, {"C:\\A\\a.bmp", true}, {"C:\\A\\broken.bmp", false},
                 {"C:\\A\\notes.txt", false}, {"C:\\B\\y.bmp", true}, {"C:\\B\\x.bmp", true},
                 {"C:\\B\\z.bmp", true}};
    ::CreateDirectoryA("C:\\A", NULL);
    ::CreateDirectoryA("C:\\B", NULL);
    for (const auto& f : files) {
        if (f.picture) {
            Dib picture;
            ASSERT_TRUE(picture.Create(16, 12, 24));
            ASSERT_TRUE(picture.Save(f.path));
        } else {
            HANDLE file = ::CreateFileA(f.path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
            DWORD written = 0;
            ::WriteFile(file, "BM junk", 7, &written, NULL);
            ::CloseHandle(file);
        }
    }
    settings->SetGraphicFile("C:\\A\\b.bmp");
    SetAlbumTypeCommand(2).Execute(TRUE);
    GraphicAlbum* album = GetGraphicAlbum();
    auto names = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < album->GetClipList()->GetCount(); i++)
            out.push_back(std::string(album->GetClipList()->GetAt(i)->GetFileName()));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"C:\\A\\a.bmp", "C:\\A\\b.bmp"}));
    EXPECT_EQ(std::string(album->GetFolderText()), "C:\\A");
    EXPECT_EQ(album->GetClipList()->GetAt(0)->GetTrack(), 1);
    EXPECT_EQ(album->GetClipList()->GetAt(0)->GetDuration().GetValue(), settings->GetGraphicDuration());

    GraphicAlbumOpenCommand("C:\\B\\y.bmp").Execute(TRUE);
    EXPECT_EQ(names(), (std::vector<std::string>{"C:\\B\\x.bmp", "C:\\B\\y.bmp", "C:\\B\\z.bmp"}));
    EXPECT_EQ(Selected(album), std::vector<int>{1});
    EXPECT_EQ(std::string(settings->GetGraphicFile()), "C:\\B\\y.bmp");
    EXPECT_EQ(std::string(undoer.PeekUndo()->GetCommandName()), "Open \"y\"");
    undoer.Undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"C:\\A\\a.bmp", "C:\\A\\b.bmp"}));
    EXPECT_EQ(Selected(album), std::vector<int>{1});
    EXPECT_EQ(std::string(album->GetFolderText()), "C:\\A");
    // The open button asks for a picture; one that does not load is refused with a message,
    // one that loads opens its folder.
    plat::dialogs::PushFileAnswer("C:\\A\\broken.bmp");
    plat::dialogs::ScriptedAnswer ok;
    ok.kind = plat::dialogs::DialogKind::Dialog;  // the skinned message box
    plat::dialogs::PushAnswer(ok);
    album->SendMessage(WM_COMMAND, 1210);
    EXPECT_EQ(std::string(album->GetFolderText()), "C:\\A");
    plat::dialogs::PushFileAnswer("C:\\B\\z.bmp");
    album->SendMessage(WM_COMMAND, 1210);
    EXPECT_EQ(std::string(album->GetFolderText()), "C:\\B");
    EXPECT_EQ(Selected(album), std::vector<int>{2});
    EXPECT_EQ(plat::dialogs::PendingAnswers(), 0u);
    // An empty path names no folder: an empty album and the label's text.
    album->OpenFolder("", FALSE);
    EXPECT_EQ(album->GetClipList()->GetCount(), 0);
    EXPECT_EQ(std::string(album->GetFolderText()), "No picture folder chosen");
}

TEST_F(AlbumTest, AGraphicDurationFromTheOptionsRetimesTheTitleAlbumAndItsUndoToo) {
    ::CreateDirectoryA("C:\\A", NULL);
    for (const char* path : {"C:\\A\\a.bmp", "C:\\A\\b.bmp"}) {
        Dib picture;
        ASSERT_TRUE(picture.Create(16, 12, 24));
        ASSERT_TRUE(picture.Save(path));
    }
    settings->SetGraphicFile("C:\\A\\b.bmp");
    SetAlbumTypeCommand(2).Execute(TRUE);
    GraphicAlbum* album = GetGraphicAlbum();
    ClipList& list = *album->GetClipList();
    ASSERT_EQ(list.GetCount(), 2);
    album->ClearSelection();
    const int before = settings->GetGraphicDuration();
    auto durations = [&] {
        return std::vector<int>{list.GetAt(0)->GetDuration().GetValue(), list.GetAt(1)->GetDuration().GetValue()};
    };
    OptionsCommand::Record record = OptionsCommand::Current();
    record.values[8] = before + 30;
    OptionsCommand(record).Execute(TRUE);
    EXPECT_EQ(durations(), (std::vector<int>{before + 30, before + 30}));
    // The album then selects the current graphic again.
    EXPECT_EQ(Selected(album), std::vector<int>{1});
    album->ClearSelection();
    undoer.Undo();
    EXPECT_EQ(settings->GetGraphicDuration(), before);
    EXPECT_EQ(durations(), (std::vector<int>{before, before}));
    EXPECT_EQ(Selected(album), std::vector<int>{1});
}

TEST_F(AlbumTest, ASnapshotIsFramedInTheAlbumColourWhenShownSelected) {
    Scenes(2);
    AlbumSnapshot* snapshot = tape->GetSnapshot(1);
    CRect band = tape->GetSelectionBandRect(), picture = tape->GetPictureRect();
    CPoint inBand(band.left + (picture.left - band.left) / 2, band.CenterPoint().y);
    auto bandColour = [&] {
        snapshot->Invalidate();
        snapshot->UpdateWindow();
        return snapshot->m_frame.GetPixel(inBand.x, inBand.y);
    };
    EXPECT_EQ(bandColour(), layout->GetAlbumColor2() & 0xFFFFFF);
    AlbumSelectViaMouseCommand(1, 0).Execute(TRUE);
    EXPECT_EQ(bandColour(), layout->GetAlbumColor1() & 0xFFFFFF);
    // A window that cannot be made is traced and answered with 0.
    TapeAlbum orphan;
    EXPECT_FALSE(orphan.Create(808, NULL));
    EXPECT_NE(Traces().find("Album::Create failed\n"), std::string::npos);
}

TEST_F(AlbumTest, NothingDropsOntoTheLibraryWhichShowsTheDraggedFramesMeanwhile) {
    Scenes(3);
    AlbumSelectViaMouseCommand(1, 0).Execute(TRUE);
    RefPtr<ClipList> dragged(new ClipList);
    dragged->CreateSelectedList(*tape->GetClipList(), TRUE, FALSE);
    dragged->SetTrack(-1);
    std::unique_ptr<COleDataSource> source(dragged->CopyToDataSource(GetLibraryClipboardFormat()));
    LPDATAOBJECT object = NULL;
    source->InternalQueryInterface(&IID_IDataObject, reinterpret_cast<void**>(&object));
    COleDataObject data;
    data.Attach(object, TRUE);
    LibraryDropTarget* target = library->GetDropTarget();
    ASSERT_NE(target, nullptr);
    CRect cell;
    tape->GetSnapshot(1)->GetWindowRect(&cell);
    library->SetDragStart(cell.CenterPoint(), tape->GetSnapshot(1));
    CPoint over = cell.CenterPoint() + CSize(30, 10);
    library->ScreenToClient(&over);
    EXPECT_EQ(target->OnDragEnter(library, &data, MK_LBUTTON, over), DROPEFFECT_NONE);
    EXPECT_TRUE(target->m_bFeedbackShown);
    EXPECT_EQ(target->m_feedbackOffset, CSize(30, 10));
    EXPECT_FALSE(target->OnDrop(library, &data, DROPEFFECT_COPY, over));
    EXPECT_FALSE(target->m_bFeedbackShown);
    EXPECT_EQ(tape->GetClipList()->GetCount(), 3);
    library->SetDragStart(CPoint(0, 0), NULL);
}

TEST_F(AlbumTest, ABandOverNothingInTheSceneAlbumPicksTheSceneTheMovieShows) {
    Scenes(4);
    tape->SetTape("C:\\Video\\holiday.avi");
    // The movie shows a clip of the open tape, cut from inside the third scene.
    ClipList& scenes = *tape->GetClipList();
    Clip* third = scenes.GetAt(2);
    RefPtr<Clip> cut = SceneClip(tape->GetCurrentTape(), 0, 0, 8, third->GetStart().GetValue() + 2);
    Clips().AddTail(cut);
    Clips().FixTimes(NULL, 1, 0, 0);
    GetPlayer()->SetPlayee(movie->GetPlayee());
    movie->SetPlayerTime(3);
    const Timecode expected = cut->GetTrimStart() + 3;
    ASSERT_EQ(scenes.FindClipAt(expected, -1, 0, 0), third);
    // A band over the album's empty right half selects nothing of itself.
    CRect empty(tape->GetSnapshotRect(17));
    empty.OffsetRect(CRect(*layout->GetAlbumRect()).TopLeft());
    AlbumSelectViaTrackerRectCommand(empty, 0).Execute(TRUE);
    EXPECT_EQ(Selected(tape), std::vector<int>{2});
    EXPECT_TRUE(third->IsHighlighted());
    // Another tape in the movie: nothing is picked.
    undoer.Undo();
    cut->GetScene()->SetSourceTape(Tape("C:\\Video\\other.avi"));
    GetPlayer()->SetPlayee(movie->GetPlayee());
    AlbumSelectViaTrackerRectCommand(empty, 0).Execute(TRUE);
    EXPECT_TRUE(Selected(tape).empty());
}

TEST_F(AlbumTest, InCaptureModeTheLibraryShowsTheScenesWithoutTabs) {
    const int mode = app.m_nMode;
    app.m_nMode = ZandorApp::modeEdit;
    SetAlbumTypeCommand(1).Execute(TRUE);
    library->Show(TRUE);
    EXPECT_EQ(library->GetPageType(), 1);
    EXPECT_TRUE(library->GetTabBar()->GetDlgItem(AlbumTab::idTape)->IsWindowVisible());
    app.m_nMode = ZandorApp::modeCapture;
    library->Show(TRUE);
    EXPECT_EQ(library->GetPageType(), 0);
    EXPECT_EQ(GetCurrentAlbum(), tape);
    for (UINT id = AlbumTab::idTape; id <= AlbumTab::idSoundEffect; id++)
        EXPECT_FALSE(library->GetTabBar()->GetDlgItem(id)->IsWindowVisible()) << id;
    app.m_nMode = mode;
}

// The bytes of a PCM wave file (8 kHz, 8 bits, mono), for files written whole or damaged: silence,
// or with tone a square wave.
std::vector<BYTE> WaveBytes(int samples, WORD formatTag = 1, bool tone = false) {
    std::vector<BYTE> bytes;
    auto put32 = [&](DWORD v) { for (int i = 0; i < 4; i++) bytes.push_back(static_cast<BYTE>(v >> (8 * i))); };
    auto put16 = [&](WORD v) { bytes.push_back(static_cast<BYTE>(v)); bytes.push_back(static_cast<BYTE>(v >> 8)); };
    auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    put32(36 + samples);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(formatTag);
    put16(1);
    put32(8000);
    put32(8000);
    put16(1);
    put16(8);
    tag("data");
    put32(samples);
    for (int i = 0; i < samples; i++)
        bytes.push_back(tone ? static_cast<BYTE>(128 + ((i / 10) % 2 ? 40 : -40)) : BYTE(128));
    return bytes;
}

void AlbumWriteBytes(const char* path, const std::vector<BYTE>& bytes) {
    HANDLE file = ::CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    ::CloseHandle(file);
}

// A PCM wave file of the length in samples, sounding a square wave.
void AlbumWriteWave(const char* path, int samples) { AlbumWriteBytes(path, WaveBytes(samples, 1, true)); }

TEST_F(AlbumTest, TheSoundAlbumListsTheWholeWaveFilesOfItsFolderByName) {
    ::CreateDirectoryA("C:\\Effects", NULL);
    // Whole files: one, a half and a quarter of a second, written out of name order, one of them
    // with its extension in capitals.
    AlbumWriteWave("C:\\Effects\\thunder.wav", 8000);
    AlbumWriteWave("C:\\Effects\\Applause.WAV", 4000);
    AlbumWriteWave("C:\\Effects\\bell.wav", 2000);
    // A video file with sound (a voice-over recording, half a second) is a sound too; one without
    // sound is not.
    {
        kavlo::test::AviFixtureStream sound;
        sound.type = streamtypeAUDIO;
        sound.rate = 8000;
        sound.sampleSize = 1;
        sound.format = kavlo::test::PcmFormat(1, 8000, 8);
        sound.chunks.push_back(std::vector<uint8_t>(4000, 0x90));
        const std::vector<uint8_t> voice = kavlo::test::MakeAvi({sound});
        AlbumWriteBytes("C:\\Effects\\voice.avi", std::vector<BYTE>(voice.begin(), voice.end()));
        kavlo::test::AviFixtureStream video;
        video.format = kavlo::test::BitmapFormat(8, 8, 24, BI_RGB);
        video.chunks.push_back(kavlo::test::TestPicture(8, 8, 0));
        const std::vector<uint8_t> film = kavlo::test::MakeAvi({video});
        AlbumWriteBytes("C:\\Effects\\film.avi", std::vector<BYTE>(film.begin(), film.end()));
    }
    // Damaged or no sound at all: none of them is listed.
    std::vector<BYTE> whole = WaveBytes(800);
    std::vector<BYTE> longData = whole;
    longData[40] = 0xFF;  // the data chunk claims more than the file's RIFF chunk holds
    longData[41] = 0xFF;
    std::vector<BYTE> twoFormats = whole;
    twoFormats.insert(twoFormats.begin() + 36, whole.begin() + 12, whole.begin() + 36);
    twoFormats[4] = static_cast<BYTE>(twoFormats.size() - 8);
    twoFormats[5] = static_cast<BYTE>((twoFormats.size() - 8) >> 8);
    std::vector<BYTE> noFormat(whole.begin(), whole.begin() + 12);
    noFormat.insert(noFormat.end(), whole.begin() + 36, whole.end());
    noFormat[4] = static_cast<BYTE>(noFormat.size() - 8);
    noFormat[5] = static_cast<BYTE>((noFormat.size() - 8) >> 8);
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
    } damaged[] = {
        {"C:\\Effects\\cut.wav", std::vector<BYTE>(whole.begin(), whole.begin() + 30)},
        {"C:\\Effects\\empty.wav", {}},
        {"C:\\Effects\\text.wav", {'h', 'e', 'l', 'l', 'o'}},
        {"C:\\Effects\\long.wav", longData},
        {"C:\\Effects\\twice.wav", twoFormats},
        {"C:\\Effects\\noformat.wav", noFormat},
        {"C:\\Effects\\unknown.wav", WaveBytes(800, 0x7777)},  // a coding nothing turns into PCM
        {"C:\\Effects\\beep.txt", whole},                       // whole, but not a wave file's name
    };
    for (const auto& file : damaged)
        AlbumWriteBytes(file.name, file.bytes);
    ::CreateDirectoryA("C:\\Effects\\more.wav", NULL);  // a folder is no file

    settings->SetSoundFile("C:\\Effects\\bell.wav");
    SetAlbumTypeCommand(3).Execute(TRUE);
    SoundEffectAlbum* album = GetSoundEffectAlbum();
    ASSERT_NE(album, nullptr);
    ClipList& list = *album->GetClipList();
    ASSERT_EQ(list.GetCount(), 4);
    const struct {
        const char* file;
        double seconds;
    } expected[] = {{"C:\\Effects\\Applause.WAV", 0.5},
                    {"C:\\Effects\\bell.wav", 0.25},
                    {"C:\\Effects\\thunder.wav", 1},
                    {"C:\\Effects\\voice.avi", 0.5}};
    Timecode start(0);
    for (int i = 0; i < 4; i++) {
        Clip* clip = list.GetAt(i);
        EXPECT_EQ(std::string(clip->GetFileName()), expected[i].file) << i;
        EXPECT_EQ(clip->GetTrack(), 3) << i;
        EXPECT_NE(dynamic_cast<WaveAsset*>(clip->GetAsset()), nullptr) << i;
        // Laid end to end, each as long as its sound in whole frames, rounded up.
        EXPECT_EQ(clip->GetStart(), start) << i;
        EXPECT_EQ(clip->GetDuration().GetValue(),
                  static_cast<int>(std::ceil(expected[i].seconds * Timecode::GetFramesPerSecond())))
            << i;
        start = clip->GetStart() + clip->GetDuration();
    }
    EXPECT_EQ(Visible(album), (std::vector<int>{0, 1, 2, 3}));

    // A folder with nothing playable empties the album.
    ::CreateDirectoryA("C:\\Broken", NULL);
    AlbumWriteBytes("C:\\Broken\\cut.wav", damaged[0].bytes);
    album->OpenFolder("C:\\Broken\\cut.wav", TRUE);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(Visible(album).empty());
}

// A sound the compression manager decodes is listed like a PCM one; a folder's first file is
// listed too, also in a root folder, which has no "." entry in front of it; without a folder the
// label says so; opening another folder is undone to the first one.
TEST_F(AlbumTest, TheSoundAlbumTakesDecodableSoundsAndEveryFileOfAFolder) {
    settings->SetSoundFile("");
    SetAlbumTypeCommand(3).Execute(TRUE);
    SoundEffectAlbum* album = GetSoundEffectAlbum();
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(std::string(album->GetFolderText()), "No sound folder chosen");
    EXPECT_EQ(album->GetClipList()->GetCount(), 0);

    ::CreateDirectoryA("C:\\Mixed", NULL);
    AlbumWriteBytes("C:\\Mixed\\mulaw.wav", WaveBytes(800, 7));
    AlbumWriteWave("C:\\Mixed\\pcm.wav", 800);
    AlbumWriteBytes("C:\\aaa.wav", WaveBytes(800, 1, true));
    auto names = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < album->GetClipList()->GetCount(); i++)
            out.push_back(std::string(album->GetClipList()->GetAt(i)->GetFileName()));
        return out;
    };
    SoundEffectAlbumOpenCommand("C:\\Mixed\\pcm.wav").Execute(TRUE);
    EXPECT_EQ(names(), (std::vector<std::string>{"C:\\Mixed\\mulaw.wav", "C:\\Mixed\\pcm.wav"}));
    EXPECT_EQ(std::string(album->GetFolderText()), "C:\\Mixed");
    SoundEffectAlbumOpenCommand("C:\\aaa.wav").Execute(TRUE);
    EXPECT_EQ(names(), (std::vector<std::string>{"C:\\aaa.wav"}));
    undoer.Undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"C:\\Mixed\\mulaw.wav", "C:\\Mixed\\pcm.wav"}));
    EXPECT_EQ(std::string(settings->GetSoundFile()), "C:\\Mixed\\pcm.wav");
}

TEST_F(AlbumTest, SoundCellsShowTheTitleInTheSelectedOrNormalStyle) {
    ::CreateDirectoryA("C:\\Sounds", NULL);
    AlbumWriteWave("C:\\Sounds\\bang.wav", 8000);
    AlbumWriteWave("C:\\Sounds\\applause.wav", 4000);
    settings->SetSoundFile("C:\\Sounds\\bang.wav");
    SetAlbumTypeCommand(3).Execute(TRUE);
    SoundEffectAlbum* album = GetSoundEffectAlbum();
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(std::string(album->GetFolderText()), "C:\\Sounds");
    ClipList& list = *album->GetClipList();
    // Whatever the media layer can open is listed on the sound-effect track by name; the cells
    // are drawn from clips put in by hand.
    for (int i = 0; i < list.GetCount(); i++)
        EXPECT_EQ(list.GetAt(i)->GetTrack(), 3);
    list.RemoveAll();
    list.AddTail(MakeClip(new WaveAsset("C:\\Sounds\\applause.wav", 0, 30), 3, 0, 30));
    list.AddTail(MakeClip(new WaveAsset("C:\\Sounds\\bang.wav", 0, 60), 3, 30, 60));
    list.GetAt(1)->SetComment("Big bang");
    album->SetPage(0);
    SoundSnapshot* cell = DYNAMIC_DOWNCAST(SoundSnapshot, album->GetSnapshot(1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetDlgCtrlID(), 1601);
    EXPECT_EQ(std::string(list.GetAt(1)->GetTitle()), "Big bang");
    // The text's place: from the layout's offset to the cell's corner.
    CRect client;
    cell->GetClientRect(&client);
    CSize offset = layout->GetSoundSnapshotSize1();
    EXPECT_EQ(cell->GetTextRect(), CRect(offset.cx, offset.cy, client.right, client.bottom));
    // Selected: white on navy in the text's place; not selected: no navy there.
    auto navyInText = [&](SoundSnapshot* c) {
        c->Invalidate();
        c->UpdateWindow();
        CClientDC dc(c);
        CRect text = c->GetTextRect();
        int navy = 0;
        for (int y = text.top; y < text.bottom; y += 2)
            for (int x = text.left; x < text.right; x += 2)
                navy += dc.GetPixel(x, y) == RGB(0, 0, 128);
        return navy;
    };
    EXPECT_EQ(navyInText(cell), 0);
    AlbumSelectViaMouseCommand(1, 0).Execute(TRUE);
    EXPECT_TRUE(cell->IsShownSelected());
    EXPECT_GT(navyInText(cell), 10);
}

}  // namespace
