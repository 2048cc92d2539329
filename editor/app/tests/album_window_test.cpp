// The albums in the running editor, on a private X server: the picture album of a folder chosen by
// its tab, its snapshots and page, a click that selects, and a picture dragged from the album onto
// the storyboard, undone; the sound album of a folder of sounds in several codings, one of them
// dragged onto the timeline's sound-effect row; a folder typed onto the name a folder dialog
// proposes is answered, never taken.
#include <functional>

#include "window_kit.h"
#include "audio/WaveformData.h"
#include "capture/TapeAlbum.h"
#include "content/SoundEffectAlbum.h"
#include "kavlo/TempRoot.h"
#include "kavlo/WaveFixture.h"
#include "content/GraphicAlbum.h"
#include "content/GraphicAsset.h"
#include "content/Library.h"
#include "content/TransitionAlbum.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "output/FileConformer.h"
#include "shell/MessageBoxes.h"
#include "shell/ScreenLayout.h"
#include "shell/SkinBitmaps.h"
#include "shell/Settings.h"
#include "views/AlbumSnapshot.h"
#include "views/AlbumTab.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieWnd.h"
#include "views/Storyboard.h"
#include "views/Timeline.h"
#include "views/Track.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

class AlbumWindowTest : public WindowTest {};

COLORREF AlbumWindowShade(int i) { return RGB(40 + 40 * i, 200 - 30 * i, 90 + 25 * i); }

TEST_F(AlbumWindowTest, ThePictureAlbumShowsItsFolderAndDragsAPictureIntoTheMovie) {
    // Five pictures, each of its own colour with a white band, and a text file that is no picture.
    ASSERT_NO_FATAL_FAILURE(SavePictures("C:\\Pictures", "still", 5, 160, 120, AlbumWindowShade));
    HANDLE notes = ::CreateFileA("C:\\Pictures\\notes.txt", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(notes, INVALID_HANDLE_VALUE);
    ::CloseHandle(notes);
    GetSettings()->SetGraphicFile("C:\\Pictures\\still1.bmp");

    // The picture tab switches the library to the picture album, undoably.
    Library* library = GetLibrary(0);
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->IsWindowVisible());
    EXPECT_EQ(library->GetPageType(), 0);
    Click(Centre(library->GetTabBar()->GetDlgItem(AlbumTab::idGraphic)));
    EXPECT_EQ(library->GetPageType(), 2);
    GraphicAlbum* album = library->GetTitleAlbum(FALSE);
    ASSERT_NE(album, nullptr);
    EXPECT_TRUE(album->IsWindowVisible());
    EXPECT_EQ(std::string(album->GetFolderText()), "C:\\Pictures");
    ASSERT_EQ(album->GetClipList()->GetCount(), 5);
    for (int i = 0; i < 5; i++) {
        AlbumSnapshot* snapshot = album->GetSnapshot(i);
        EXPECT_TRUE(snapshot->IsWindowVisible()) << i;
        EXPECT_EQ(snapshot->GetClip()->GetTrack(), 1) << i;
    }
    EXPECT_FALSE(album->GetSnapshot(5)->IsWindowVisible());
    plat::user::PumpUntilIdle();
    // Each snapshot shows its picture inside the frame.
    CRect picture = album->GetPictureRect();
    for (int i = 0; i < 5; i++) {
        const DibSection& frame = album->GetSnapshot(i)->m_frame;
        ASSERT_TRUE(frame.GetBits()) << i;
        EXPECT_EQ(frame.GetPixel(picture.CenterPoint().x, picture.top + 3), AlbumWindowShade(i)) << i;
    }

    // A click selects the second picture.
    Click(Centre(album->GetSnapshot(1)));
    CDWordArray selected;
    album->GetClipList()->GetSelectedIndexArray(selected);
    ASSERT_EQ(selected.GetSize(), 1);
    EXPECT_EQ(selected[0], 1u);
    EXPECT_TRUE(album->GetSnapshot(1)->IsShownSelected());
    plat::user::PumpUntilIdle();
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("album_pictures"), &whole));

    // Dragging the fourth picture onto the storyboard puts it into the movie.
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(1);
    plat::user::PumpUntilIdle();
    Storyboard* board = wnd->GetStoryboard();
    ASSERT_TRUE(board && board->IsWindowVisible());
    ClipList& movie = *Movie::GetCurrentClipList();
    ASSERT_EQ(movie.GetCount(), 0);
    CPoint a = Centre(album->GetSnapshot(3)), b = Centre(board);
    Drag(a, b);
    ASSERT_EQ(movie.GetCount(), 1);
    EXPECT_EQ(movie.GetAt(0)->GetAssetType(), 3);
    // The movie's copy of the picture is the fourth one.
    ASSERT_NE(movie.GetAt(0)->GetGraphicAsset(), nullptr);
    RefPtr<Dib> dropped = movie.GetAt(0)->GetGraphicAsset()->GetPicture(16, 12, 1.0);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->GetPixel(8, 2), AlbumWindowShade(3));
    // The album keeps its clips; the drop is one undo step.
    EXPECT_EQ(album->GetClipList()->GetCount(), 5);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("album_picture_dropped"), &whole));
    app->m_pUndoer->Undo();
    EXPECT_EQ(movie.GetCount(), 0);
}

TEST_F(AlbumWindowTest, ClicksDragsRightClicksAndRubberBandsInTheAlbums) {
    ::CreateDirectoryA("C:\\Stills", NULL);
    for (int i = 0; i < 4; i++) {
        Dib picture;
        ASSERT_TRUE(picture.Create(32, 24, 24));
        picture.Set(AlbumWindowShade(i));
        CString name;
        name.Format("C:\\Stills\\s%d.bmp", i);
        ASSERT_TRUE(picture.Save(name));
    }
    GetSettings()->SetGraphicFile("C:\\Stills\\s0.bmp");
    Library* library = GetLibrary(0);
    Click(Centre(library->GetTabBar()->GetDlgItem(AlbumTab::idGraphic)));
    GraphicAlbum* album = library->GetTitleAlbum(FALSE);
    ASSERT_NE(album, nullptr);
    ASSERT_EQ(album->GetClipList()->GetCount(), 4);
    auto selected = [](Album* a) {
        CDWordArray indices;
        a->GetClipList()->GetSelectedIndexArray(indices);
        return std::vector<int>(indices.GetData(), indices.GetData() + indices.GetSize());
    };
    Undoer* undoer = app->m_pUndoer;

    // A click, then a Shift click, selects a range.
    Click(Centre(album->GetSnapshot(0)));
    CPoint third = Centre(album->GetSnapshot(2));
    plat::user::InjectKey(VK_SHIFT, true);
    Click(third);
    plat::user::InjectKey(VK_SHIFT, false);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(selected(album), (std::vector<int>{0, 1, 2}));

    // Dragging a selected picture and letting go where nothing takes it keeps the selection.
    int steps = undoer->GetUndoCount();
    CPoint c = Centre(album->GetSnapshot(1)), away = Centre(GetPlayer());
    plat::user::InjectMouseMove(c.x, c.y);
    plat::user::InjectMouseButton(0, true, c.x, c.y);
    plat::user::InjectMouseMove(c.x + 40, c.y);
    plat::user::InjectMouseMove(away.x, away.y);
    plat::user::InjectMouseButton(0, false, away.x, away.y);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(selected(album), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(undoer->GetUndoCount(), steps);
    // The same press let go within 2 pixels selects that picture alone, undoably.
    plat::user::InjectMouseMove(c.x, c.y);
    plat::user::InjectMouseButton(0, true, c.x, c.y);
    plat::user::InjectMouseMove(c.x + 1, c.y + 1);
    plat::user::InjectMouseButton(0, false, c.x + 1, c.y + 1);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(selected(album), std::vector<int>{1});
    EXPECT_EQ(undoer->GetUndoCount(), steps + 1);

    // A right click on a selected picture keeps the selection; on another it selects that one.
    plat::user::InjectClick(c.x, c.y, 1);
    plat::user::InjectKeyPress(VK_ESCAPE);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(selected(album), std::vector<int>{1});
    CPoint fourth = Centre(album->GetSnapshot(3));
    plat::user::InjectClick(fourth.x, fourth.y, 1);
    plat::user::InjectKeyPress(VK_ESCAPE);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(selected(album), std::vector<int>{3});

    // A rubber band from the album's background over the first two pictures selects them.
    CRect first, second;
    album->GetSnapshot(0)->GetWindowRect(&first);
    album->GetSnapshot(1)->GetWindowRect(&second);
    CPoint p = first.TopLeft() - CSize(3, 3), q = second.CenterPoint() + CSize(4, 4);
    Band(p, q, {CPoint((p.x + q.x) / 2, (p.y + q.y) / 2)});
    EXPECT_EQ(selected(album), (std::vector<int>{0, 1}));

    // The editor's keys reach the album that plays: Ctrl+A selects all, End the last picture,
    // Ctrl+C copies the selection in the library's format.
    Key('A', VK_CONTROL);
    EXPECT_EQ(selected(album), (std::vector<int>{0, 1, 2, 3}));
    Key(VK_END);
    EXPECT_EQ(selected(album), std::vector<int>{3});
    ::OpenClipboard(NULL);
    ::EmptyClipboard();
    ::CloseClipboard();
    Key('C', VK_CONTROL);
    RefPtr<ClipList> copied(new ClipList);
    ASSERT_TRUE(copied->PasteFromClipboard(GetLibraryClipboardFormat()));
    ASSERT_EQ(copied->GetCount(), 1);
    EXPECT_EQ(copied->GetAt(0)->GetTrack(), -1);
    // With the player on another source (the scene album's, a page not shown) the album takes
    // none of them: Ctrl+A and Home leave its selection alone.
    Player* player = GetPlayer();
    ASSERT_EQ(player->GetPlayee(), album->GetPlayee());
    player->SetPlayee(library->GetTapeAlbum()->GetPlayee());
    plat::user::PumpUntilIdle();
    Key('A', VK_CONTROL);
    Key(VK_HOME);
    EXPECT_EQ(selected(album), std::vector<int>{3});

    // In the transition album a Shift click selects only the clicked transition, and a rubber
    // band selects nothing.
    Click(Centre(library->GetTabBar()->GetDlgItem(AlbumTab::idTransition)));
    TransitionAlbum* transitions = library->GetTransitionAlbum(FALSE);
    ASSERT_NE(transitions, nullptr);
    Click(Centre(transitions->GetSnapshot(0)));
    EXPECT_EQ(selected(transitions), std::vector<int>{1});
    plat::user::InjectKey(VK_SHIFT, true);
    Click(Centre(transitions->GetSnapshot(2)));
    plat::user::InjectKey(VK_SHIFT, false);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(selected(transitions), std::vector<int>{7});
    // The selected transition previews in the player until it ends or something stops it; the
    // band's press would stop it with a step of its own, so the preview is stopped first.
    GetPlayer()->ExecuteStop();
    EXPECT_FALSE(GetPlayer()->IsPlaying());
    steps = undoer->GetUndoCount();
    transitions->GetSnapshot(0)->GetWindowRect(&first);
    p = first.TopLeft() - CSize(3, 3);
    q = first.CenterPoint() + CSize(4, 4);
    Band(p, q);
    EXPECT_EQ(selected(transitions), std::vector<int>{7});
    EXPECT_EQ(undoer->GetUndoCount(), steps);
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("album_transitions"), &whole));
}


// Sounds in any coding the compression manager reads are offered; a compressed one dragged onto
// the timeline's sound-effect row lies there and shows its waveform.
TEST_F(AlbumWindowTest, TheSoundAlbumOffersCompressedSoundsAndOneIsDraggedOntoItsRow) {
    ::CreateDirectoryA("C:\\Effects", NULL);
    const std::string folder = root.Linux("drive_c/Effects/");
    for (const char* coding : {"adpcm_ima_wav", "adpcm_ms", "pcm_mulaw", "pcm_u8"})
        kavlo::test::CommandOutput("ffmpeg -v error -y -f lavfi -i 'sine=frequency=330:sample_rate=22050,"
                                   "volume=eval=frame:volume=7*(1-t/3),atrim=duration=3' -ac 1 -c:a " +
                                   std::string(coding) + " -map_metadata -1 '" + folder + coding + ".wav'");
    GetSettings()->SetSoundFile("C:\\Effects\\pcm_u8.wav");
    Library* library = GetLibrary(0);
    Click(Centre(library->GetTabBar()->GetDlgItem(AlbumTab::idSoundEffect)));
    SoundEffectAlbum* album = library->GetSoundEffectAlbum(FALSE);
    ASSERT_NE(album, nullptr);
    ASSERT_TRUE(album->IsWindowVisible());
    ClipList& sounds = *album->GetClipList();
    std::vector<std::string> names;
    for (int i = 0; i < sounds.GetCount(); i++)
        names.push_back(std::string(sounds.GetAt(i)->GetFileName()));
    EXPECT_EQ(names, (std::vector<std::string>{"C:\\Effects\\adpcm_ima_wav.wav", "C:\\Effects\\adpcm_ms.wav",
                                               "C:\\Effects\\pcm_mulaw.wav", "C:\\Effects\\pcm_u8.wav"}));
    const int fps = Timecode::GetFramesPerSecond();
    // Three seconds each; a compressed coding fills its last block, which may add a frame or two.
    for (int i = 0; i < sounds.GetCount(); i++)
        EXPECT_NEAR(sounds.GetAt(i)->GetDuration().GetValue(), 3 * fps + fps / 20, fps / 20) << names[i];
    plat::user::PumpUntilIdle();
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("album_sounds"), &whole));
    // A cell shows a whole card left of its title: nothing of the picture reaches from just
    // before where the title starts to the cell's right, selected or not.
    const CSize titleAt = GetScreenLayout()->GetSoundSnapshotSize1();
    for (const char* name : {"ALBUM_SNAPSHOT_WAVE", "ALBUM_SNAPSHOT_WAVE_SELECTED"}) {
        Dib* picture = SkinBitmap(name);
        ASSERT_NE(picture, nullptr) << name;
        const int w = picture->Width(), h = std::abs(picture->Height());
        ASSERT_GT(w, titleAt.cx) << name;
        const COLORREF beyond = picture->GetPixel(w - 1, 0);
        int card = 0;
        for (int y = 0; y < h; y++)
            for (int x = titleAt.cx - 1; x < w; x++)
                card += picture->GetPixel(x, y) != beyond;
        EXPECT_EQ(card, 0) << name;
    }
    // Every cell of the first row shows its card whole on the screen: the third, which lies
    // under the folder label's lower edge, as the first.
    {
        auto screen = plat::display::Screen();
        CRect first, third;
        album->GetSnapshot(0)->GetWindowRect(&first);
        album->GetSnapshot(2)->GetWindowRect(&third);
        int differ = 0;
        for (int y = 0; y < first.Height(); y++)
            for (int x = 0; x < titleAt.cx - 1; x++)
                differ += screen->GetPixel(first.left + x, first.top + y) != screen->GetPixel(third.left + x, third.top + y);
        EXPECT_EQ(differ, 0) << "pixels of the third cell's card that are not as the first's";
    }

    // The IMA ADPCM sound dragged onto the sound-effect row of the timeline.
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(2);
    Timeline* timeline = wnd->GetTimeline();
    timeline->SetTimeRange(0, 8 * fps, FALSE);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();
    Track* row = timeline->GetTrack(3);
    CRect target;
    row->GetWindowRect(&target);
    Drag(Centre(album->GetSnapshot(0)), CPoint(target.left + 20, target.CenterPoint().y));
    ClipList& movie = *Movie::GetCurrentClipList();
    Clip* effect = movie.FindFirst(3, 0, 0);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(std::string(effect->GetFileName()), "C:\\Effects\\adpcm_ima_wav.wav");
    EXPECT_EQ(effect->GetDuration(), sounds.GetAt(0)->GetDuration());
    EXPECT_TRUE(row->OwnsClip(effect));
    // Its waveform is built from the converted sound in the background: loud at the start, fading.
    ASSERT_TRUE(PumpUntil([&] {
        WaveformData* data = effect->GetWaveform();
        return data && data->GetState() == WaveformData::stateReady && data->GetStoredColumns() > 0;
    }));
    // Shown unselected, its waveform is drawn in the sound rows' colour.
    movie.ClearSelection();
    movie.HighlightSelection();
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();
    const COLORREF pen = GetScreenLayout()->GetAudioTrackColor1() & 0xFFFFFF;
    auto lineHeight = [&](int frame) { return PixelsInColumn(row, timeline->TimeToX(frame), pen); };
    const int start = effect->GetStart().GetValue();
    EXPECT_GT(lineHeight(start + 3), 10);
    EXPECT_LT(lineHeight(start + 3 * fps - 3), lineHeight(start + 3) / 3);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("album_sound_on_its_row"), &whole));
}

// The user clicks at the end of the name a folder dialog proposes and types a folder there
// ("Birds.wavC:\My Documents"), which names none. The sound album and the make-file panel say so
// and ask again; the picture album says the picture cannot be opened. None takes it as its folder
// or makes an undo step of it.
TEST_F(AlbumWindowTest, AFolderTypedOntoTheProposedNameIsAnsweredNeverTaken) {
    ::CreateDirectoryA("C:\\My Documents", NULL);
    ::CreateDirectoryA("C:\\Effects", NULL);
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/Effects/Birds.wav"),
                                        kavlo::test::MakeWave(1, 22050, 16, kavlo::test::TonePcm(1, 16, 22050))));
    ASSERT_NO_FATAL_FAILURE(SavePictures("C:\\Pictures", "still", 1, 160, 120, AlbumWindowShade));
    ::CreateDirectoryA("C:\\Movies", NULL);
    Settings* settings = GetSettings();
    settings->SetSoundFile("C:\\Effects\\Birds.wav");
    settings->SetGraphicFile("C:\\Pictures\\still1.bmp");
    settings->SetOutputFile("C:\\Movies\\holiday.avi");
    Library* library = GetLibrary(0);
    ASSERT_NE(library, nullptr);
    const std::string notFound = "\nThe file was not found. Check the name and try again.";

    const struct {
        const char* name;
        std::function<CWnd*()> button;  // shows the page, answers its "..." button
        std::function<std::string()> folder;
        const char* proposed;
        std::string box;
        const char* askedAgain;  // the name shown when the dialog asks again; null when it does not
    } cases[] = {
        {"sound_album",
         [&]() -> CWnd* {
             Click(Centre(library->GetTabBar()->GetDlgItem(AlbumTab::idSoundEffect)));
             SoundEffectAlbum* album = library->GetSoundEffectAlbum(FALSE);
             return album ? album->GetDlgItem(1212) : nullptr;
         },
         [&] {
             return std::string(library->GetSoundEffectAlbum(FALSE)->GetFolderText()) + "|" +
                    std::string(settings->GetSoundFile());
         },
         "Birds.wav", "C:\\Effects\\Birds.wavC:\\My Documents" + notFound, "My Documents"},
        {"picture_album",
         [&]() -> CWnd* {
             Click(Centre(library->GetTabBar()->GetDlgItem(AlbumTab::idGraphic)));
             GraphicAlbum* album = library->GetTitleAlbum(FALSE);
             return album ? album->GetDlgItem(1210) : nullptr;
         },
         [&] {
             return std::string(library->GetTitleAlbum(FALSE)->GetFolderText()) + "|" +
                    std::string(settings->GetGraphicFile());
         },
         "still1.bmp", "The picture C:\\Pictures\\still1.bmpC:\\My Documents cannot be opened.", nullptr},
        {"make_file_panel",
         [&]() -> CWnd* {
             app->SetMode(2);
             GetMovieMakerWnd()->SetConformerType(1);
             plat::user::PumpUntilIdle();
             FileConformer* file = GetMovieMakerWnd()->GetFileConformer(false);
             if (!file)
                 return nullptr;
             file->SetOutputFile("holiday");
             return file->GetDlgItem(FileConformer::idBrowse);
         },
         [&] {
             return std::string(GetMovieMakerWnd()->GetFileConformer(false)->GetOutputPath()) + "|" +
                    std::string(settings->GetOutputFile());
         },
         // The dialog gives a name without an extension the movie extension.
         "holiday.avi", "C:\\Movies\\holiday.aviC:\\My Documents.avi" + notFound, "My Documents.avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWnd* button = c.button();
        ASSERT_TRUE(button && button->IsWindowVisible());
        plat::user::PumpUntilIdle();
        const std::string before = c.folder();
        const int steps = app->m_pUndoer->GetUndoCount();
        std::vector<std::string> names;  // the name field each time the dialog showed
        std::string typed, box;
        const std::string shot = std::string("folder_typo_") + c.name;
        dialogs::ScriptedAnswer type;
        type.kind = dialogs::DialogKind::FileDialog;
        type.action = [&](HWND dialog) {
            HWND name = ::GetDlgItem(dialog, edt1);
            char text[MAX_PATH] = {};
            ::GetWindowTextA(name, text, sizeof text);
            names.push_back(text);
            // A click at the end of the name, and the folder typed there.
            CRect r;
            ::GetWindowRect(name, &r);
            Click(CPoint(r.right - 3, r.CenterPoint().y));
            plat::user::InjectText("C:\\My Documents");
            plat::user::PumpUntilIdle();
            ::GetWindowTextA(name, text, sizeof text);
            typed = text;
            const CRect whole = Whole();
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(shot + "_typed"), &whole));
        };
        dialogs::PushAnswer(type);
        dialogs::PushAnswer(SeeBox(box, shot + "_box"));
        dialogs::ScriptedAnswer again;
        again.kind = dialogs::DialogKind::FileDialog;
        again.button = IDCANCEL;
        again.action = [&](HWND dialog) {
            char text[MAX_PATH] = {};
            ::GetDlgItemTextA(dialog, edt1, text, sizeof text);
            names.push_back(text);
        };
        if (c.askedAgain)
            dialogs::PushAnswer(again);

        Click(Centre(button));
        EXPECT_EQ(dialogs::PendingAnswers(), 0u);
        dialogs::ClearAnswers();
        EXPECT_EQ(typed, std::string(c.proposed) + "C:\\My Documents");
        EXPECT_EQ(box, c.box);
        // Asked again, the dialog shows the last part of what was typed, in the folder it showed.
        const std::vector<std::string> shownNames =
            c.askedAgain ? std::vector<std::string>{c.proposed, c.askedAgain} : std::vector<std::string>{c.proposed};
        EXPECT_EQ(names, shownNames);
        EXPECT_EQ(c.folder(), before);
        EXPECT_EQ(app->m_pUndoer->GetUndoCount(), steps);
    }
    app->SetMode(1);
}

}  // namespace
