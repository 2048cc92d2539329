// The albums in the running editor, on a private X server: the picture album of a folder chosen by
// its tab, its snapshots and page, a click that selects, and a picture dragged from the album onto
// the storyboard, undone.
#include "app_kit.h"
#include "content/GraphicAlbum.h"
#include "content/GraphicAsset.h"
#include "content/Library.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "plat/DisplayTesting.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "views/AlbumSnapshot.h"
#include "views/AlbumTab.h"
#include "views/MovieWnd.h"
#include "views/Storyboard.h"

using namespace app_kit;

namespace {

class AlbumWindowTest : public AppTest {};

COLORREF Shade(int i) { return RGB(40 + 40 * i, 200 - 30 * i, 90 + 25 * i); }

CPoint Centre(CWnd* window) {
    CRect r;
    window->GetWindowRect(&r);
    return r.CenterPoint();
}

void Click(CPoint p) {
    plat::user::InjectMouseMove(p.x, p.y);
    plat::user::InjectMouseButton(0, true, p.x, p.y);
    plat::user::InjectMouseButton(0, false, p.x, p.y);
    plat::user::PumpUntilIdle();
}

TEST_F(AlbumWindowTest, ThePictureAlbumShowsItsFolderAndDragsAPictureIntoTheMovie) {
    if (!plat::display::VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    plat::display::VirtualX x(1024, 768);
    plat::display::Configure(1024, 768, 32);
    ASSERT_TRUE(plat::display::StartPresenting("Kavlo 400"));
    ASSERT_TRUE(Start());

    // Five pictures, each of its own colour with a white band, and a text file that is no picture.
    ::CreateDirectoryA("C:\\Pictures", NULL);
    for (int i = 0; i < 5; i++) {
        Dib picture;
        ASSERT_TRUE(picture.Create(160, 120, 24));
        picture.Set(Shade(i));
        CRect band(0, 90, 160, 100);
        picture.Set(RGB(255, 255, 255), &band);
        CString name;
        name.Format("C:\\Pictures\\still%d.bmp", i + 1);
        ASSERT_TRUE(picture.Save(name));
    }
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
        EXPECT_EQ(frame.GetPixel(picture.CenterPoint().x, picture.top + 3), Shade(i)) << i;
    }

    // A click selects the second picture.
    Click(Centre(album->GetSnapshot(1)));
    CDWordArray selected;
    album->GetClipList()->GetSelectedIndexArray(selected);
    ASSERT_EQ(selected.GetSize(), 1);
    EXPECT_EQ(selected[0], 1u);
    EXPECT_TRUE(album->GetSnapshot(1)->IsShownSelected());
    plat::user::PumpUntilIdle();
    CFrameWnd* frame = app->GetMainFrame();
    CRect whole;
    frame->GetWindowRect(&whole);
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
    plat::user::InjectMouseMove(a.x, a.y);
    plat::user::InjectMouseButton(0, true, a.x, a.y);
    plat::user::InjectMouseMove(a.x + 30, a.y);
    plat::user::InjectMouseMove(b.x, b.y);
    plat::user::InjectMouseMove(b.x + 1, b.y);
    plat::user::InjectMouseButton(0, false, b.x + 1, b.y);
    plat::user::PumpUntilIdle();
    ASSERT_EQ(movie.GetCount(), 1);
    EXPECT_EQ(movie.GetAt(0)->GetAssetType(), 3);
    // The movie's copy of the picture is the fourth one.
    ASSERT_NE(movie.GetAt(0)->GetGraphicAsset(), nullptr);
    RefPtr<Dib> dropped = movie.GetAt(0)->GetGraphicAsset()->GetPicture(16, 12, 1.0);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->GetPixel(8, 2), Shade(3));
    // The album keeps its clips; the drop is one undo step.
    EXPECT_EQ(album->GetClipList()->GetCount(), 5);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("album_picture_dropped"), &whole));
    app->m_pUndoer->Undo();
    EXPECT_EQ(movie.GetCount(), 0);
    Stop();
    plat::display::StopPresenting();
}

}  // namespace
