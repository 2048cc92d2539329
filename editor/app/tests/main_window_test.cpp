// The main window as a user sees it, in a real window on a private X server: the frame maximised
// over the screen, and the panels of edit mode at their layout rectangles in both skins.
#include "app_kit.h"
#include "plat/DisplayTesting.h"
#include "content/GraphicAlbum.h"
#include "content/Library.h"
#include "model/Dib.h"
#include "shell/Settings.h"
#include "views/AlbumSnapshot.h"
#include "views/AlbumTab.h"
#include "media/Player.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorView.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/TopBar.h"

using namespace app_kit;

namespace {

class MainWindowTest : public AppTest, public ::testing::WithParamInterface<int> {};

CRect InView(CWnd* child, CWnd* view) {
    CRect rect;
    child->GetWindowRect(&rect);
    view->ScreenToClient(&rect);
    return rect;
}

TEST_P(MainWindowTest, ShowsTheEditModeLayout) {
    if (!plat::display::VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    const int width = GetParam(), height = width == 800 ? 600 : 768;
    // The desktop is the display's own size, and the skin follows it.
    plat::display::VirtualX x(width, height);
    plat::display::ResetScreen();
    ASSERT_TRUE(plat::display::StartPresenting("Kavlo 400"));
    EXPECT_EQ(plat::display::ScreenWidth(), width);
    EXPECT_EQ(plat::display::ScreenHeight(), height);
    ASSERT_TRUE(Start());
    plat::user::PumpUntilIdle();

    CFrameWnd* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsZoomed());
    ZandorView* view = ZandorView::Get();
    ASSERT_NE(view, nullptr);
    const ScreenLayout& layout = *GetScreenLayout();
    EXPECT_EQ(layout.GetViewRect()->right, width);

    // Edit mode shows the top bar, the library, the player and the movie window.
    const struct {
        CWnd* panel;
        const RECT* rect;
        const char* name;
    } panels[] = {
        {view->m_pTopBar, layout.GetTopBarRect(), "top bar"},
        {view->m_pLibrary, layout.GetLibraryRect(), "library"},
        {view->m_pPlayer, layout.GetPlayerRect(), "player"},
        {view->m_pMovieWnd, layout.GetMovieWndRect(), "movie window"},
    };
    for (const auto& p : panels) {
        ASSERT_TRUE(p.panel->GetSafeHwnd()) << p.name;
        EXPECT_TRUE(p.panel->IsWindowVisible()) << p.name;
        EXPECT_EQ(InView(p.panel, view), CRect(*p.rect)) << p.name;
    }
    // The menu bar holds the edit mode's menu at position 3.
    CMenu* bar = frame->GetMenu();
    ASSERT_NE(bar, nullptr);
    char caption[64] = {};
    ::GetMenuStringA(bar->GetSafeHmenu(), 3, caption, sizeof caption, MF_BYPOSITION);
    EXPECT_STREQ(caption, "E&diting");

    plat::user::PumpUntilIdle();
    // The view fills the frame's client area, and the panels reach its edges.
    CRect viewClient, frameClient;
    view->GetClientRect(&viewClient);
    frame->GetClientRect(&frameClient);
    EXPECT_EQ(viewClient.Size(), frameClient.Size());
    EXPECT_EQ(layout.GetMovieWndRect()->right, viewClient.right);
    CRect whole;
    frame->GetWindowRect(&whole);
    EXPECT_TRUE(plat::display::SaveScreenshot(
        kavlo::test::ScreenshotPath(width == 800 ? "main_window_800" : "main_window_1024"), &whole));
    // The movie's name is written in black over the movie title bar: the bar is light enough
    // behind it to read it, from top to bottom of the name's place (its right end stays bare).
    {
        MovieTitleBar* titleBar = view->m_pMovieWnd->GetTitleBar();
        ASSERT_NE(titleBar, nullptr);
        CClientDC dc(titleBar);
        const RECT& r = *layout.GetMovieTitleBarRect2();
        for (int y = r.top; y < r.bottom; y++) {
            const COLORREF c = dc.GetPixel(r.right - 2, y) & 0xFFFFFF;
            EXPECT_GE((GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100, 140) << "row " << y;
        }
    }

    // The picture album's two half pages of nine, each picture in its frame.
    ::CreateDirectoryA("C:\\Pictures", NULL);
    for (int i = 0; i < 14; i++) {
        Dib picture;
        ASSERT_TRUE(picture.Create(160, 120, 24));
        picture.Set(RGB(30 + 15 * i, 200 - 10 * i, 90 + 11 * i));
        CString name;
        name.Format("C:\\Pictures\\p%02d.bmp", i);
        ASSERT_TRUE(picture.Save(name));
    }
    GetSettings()->SetGraphicFile("C:\\Pictures\\p00.bmp");
    Library* library = view->m_pLibrary;
    library->GetTabBar()->GetDlgItem(AlbumTab::idGraphic)->SendMessage(BM_CLICK);
    plat::user::PumpUntilIdle();
    GraphicAlbum* album = library->GetTitleAlbum(FALSE);
    ASSERT_NE(album, nullptr);
    ASSERT_EQ(album->GetClipList()->GetCount(), 14);
    // The right half page starts clear of the left one and ends inside the page.
    CRect left, right, page;
    album->GetSnapshot(2)->GetWindowRect(&left);
    album->GetSnapshot(9)->GetWindowRect(&right);
    album->GetWindowRect(&page);
    EXPECT_LT(left.right, right.left);
    EXPECT_LE(right.right + 2 * right.Width(), page.right);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(
        kavlo::test::ScreenshotPath(width == 800 ? "album_half_pages_800" : "album_half_pages_1024"), &whole));
    Stop();
    plat::display::StopPresenting();
}

INSTANTIATE_TEST_SUITE_P(Skins, MainWindowTest, ::testing::Values(1024, 800));

}  // namespace
