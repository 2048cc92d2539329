// A title made the way a user makes one, in the running editor on a private X server: the
// new-overlay-title menu entry opens the stand-in designer, the user types the title, picks its
// colour and saves it into the picture folder, and the title lands on the overlay track at the
// player's time. The preview shows it over the video, the title album lists the saved file, and
// a movie made into an AVI file shows the same title on the same frame.
#include <cstdlib>
#include <cstdio>
#include <mutex>

#include "window_kit.h"
#include "../../content/tests/standin_setting.h"
#include "commdlg.h"
#include "content/GraphicAlbum.h"
#include "content/GraphicAsset.h"
#include "content/Library.h"
#include "content/Titler.h"
#include "kavlo/AviFixture.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "model/MovieFormat.h"
#include "plat/MediaGraph.h"
#include "shell/Settings.h"
#include "views/AlbumSnapshot.h"
#include "views/MovieWnd.h"
#include "views/SetAlbumTypeCommand.h"

using namespace app_kit;

namespace {

class TitleWindowTest : public WindowTest {
protected:
    void BeforeStart() override { titler_kit::UseStandInDesigner(); }
    // The user at the stand-in's dialog and at its save dialog, one step each time a dialog of the
    // composition waits for input (on the composition's thread). The user types only once the
    // editor's own (off-screen) dialog has come up, which passes the front to the designer, and the
    // dialog typed into is in front: keys typed before would go to the window in front then.
    void OnIdle(HWND window) {
        std::lock_guard<std::mutex> guard(lock);
        if (::GetWindowThreadProcessId(window, NULL) == editorThread) {
            editorDialogUp = true;
            return;
        }
        const bool standIn = ::GetDlgItem(window, 103) != NULL;
        const bool saveDialog = ::GetDlgItem(window, edt1) != NULL;
        if ((step == 0 || step == 2) && (!editorDialogUp || !InFront(window))) {
            // Look again in a moment, whether or not another message comes to run the loop dry.
            Sleep(10);
            ::PostMessageA(window, WM_NULL, 0, 0);
            return;
        }
        if (standIn && step == 0) {
            // Typed into the text box, which has the focus; the colour chosen from its list.
            ::SetFocus(::GetDlgItem(window, 100));
            plat::user::InjectText("summer fun");
            LRESULT at = ::SendDlgItemMessageA(window, 101, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>("Yellow"));
            ::SendDlgItemMessageA(window, 101, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
            ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(101, CBN_SELCHANGE), 0);
            step = 1;
        } else if (standIn && step == 1) {
            char typed[64] = {};
            ::GetDlgItemTextA(window, 100, typed, sizeof typed);
            typedText = typed;
            if (typedText != "summer fun") {
                // The injected keys are still on their way: look again in a moment, whether or not
                // another message comes to run the loop dry again.
                Sleep(10);
                ::PostMessageA(window, WM_NULL, 0, 0);
                return;
            }
            ::RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("title_standin"), &whole);
            ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(103, BN_CLICKED), 0);  // Save As...
            step = 2;
        } else if (saveDialog && step == 2) {
            char name[MAX_PATH] = {};
            ::GetDlgItemTextA(window, edt1, name, sizeof name);
            suggested = name;
            plat::user::InjectKeyPress(VK_RETURN);  // the suggested name, as it stands
            step = 3;
        } else if (standIn && step == 3) {
            ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            step = 4;
        }
    }

    std::mutex lock;
    DWORD editorThread = ::GetCurrentThreadId();
    bool editorDialogUp = false;
    int step = 0;
    std::string typedText, suggested;
    CRect whole;
};

TEST_F(TitleWindowTest, ATitleTypedInTheDesignerShowsInThePreviewTheAlbumAndTheMadeFile) {
    Player* player = GetPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetPlayerWnd(), nullptr);
    const MovieFormat& format = player->GetPlayerWnd()->GetMovieFormat();
    const int width = format.m_nVideoWidth, height = format.m_nVideoHeight;
    whole = Whole();

    // Two scenes of a gradient video on the video track.
    kavlo::test::AviFixtureStream video;
    video.rate = 15;
    video.format = kavlo::test::BitmapFormat(width, height, 24, BI_RGB);
    for (int i = 0; i < 60; i++)
        video.chunks.push_back(kavlo::test::TestPicture(width, height, i));
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/a.avi"), kavlo::test::MakeAvi({video})));
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\a.avi", 0));
    clips.AddTail(model_kit::MakeClip(Scene::SceneOfTape(tape, 0, 60), 0, 0, 60));
    clips.AddTail(model_kit::MakeClip(Scene::SceneOfTape(tape, 0, 60), 0, 60, 60));
    clips.FixTimes(NULL, 1, 0, 0);
    clips.Notify();
    GetMovieWnd()->SetViewType(2);
    GetMovieWnd()->UpdateView(1);

    // The title album shows the picture folder.
    ::CreateDirectoryA("C:\\Titles", NULL);
    GetSettings()->SetGraphicFile("C:\\Titles\\");
    SetAlbumTypeCommand(2).Execute(TRUE);
    GraphicAlbum* album = GetGraphicAlbum();
    ASSERT_NE(album, nullptr);
    album->OpenFolder("C:\\Titles\\", FALSE);
    ASSERT_TRUE(album->IsWindowVisible());
    EXPECT_EQ(album->GetClipList()->GetCount(), 0);
    ASSERT_TRUE(GetTitler()->GetLibrary()->UsesStandIn());

    // The player at 40 frames; the menu's New Overlay Title.
    Movie::GetCurrent()->SetPlayerTime(40);
    plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) { OnIdle(window); });
    app->GetMainFrame()->PostMessage(WM_COMMAND, 32835);
    auto title = [&] { return clips.FindClipAt(40, 1, Asset::typeGraphic, 0); };
    ASSERT_TRUE(PumpUntil([&] { return title() != nullptr; })) << "step " << step;
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_EQ(step, 4);
    EXPECT_EQ(typedText, "summer fun");
    EXPECT_EQ(suggested.find("summer fun"), 0u) << suggested;
    Clip* clip = title();
    EXPECT_EQ(clip->GetStart(), 40);
    EXPECT_EQ(clip->GetComment(), "summer fun");
    EXPECT_TRUE(Titler::IsTitleFile(clip->GetFileName()));

    // The saved title is in the title album, selected.
    ASSERT_TRUE(PumpUntil([&] { return album->GetClipList()->GetCount() == 1; }));
    EXPECT_EQ(std::string(album->GetClipList()->GetAt(0)->GetFileName()), "C:\\Titles\\summer fun.vtl");
    plat::user::PumpUntilIdle();
    album->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("title_album"), &whole));

    // A place inside the title's letters: opaque yellow, and so are its neighbours right and below.
    RefPtr<Dib> composed = clip->GetGraphicAsset()->GetDib(width, height, 32, 1.0);
    ASSERT_TRUE(composed);
    auto yellow = [&](int x, int y) {
        const BYTE* p = composed->PixelAddress(x, y);
        return p[3] == 255 && p[2] == 0xFF && p[1] == 0xE0 && p[0] == 0;
    };
    CPoint inside(-1, -1);
    for (int y = 0; y < height - 1 && inside.x < 0; y++)
        for (int x = 0; x < width - 1 && inside.x < 0; x++)
            if (yellow(x, y) && yellow(x + 1, y) && yellow(x, y + 1) && yellow(x + 1, y + 1))
                inside = CPoint(x, y);
    ASSERT_GE(inside.x, 0) << "the title has solid letters";
    auto similar = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) < 48 && std::abs(GetGValue(a) - GetGValue(b)) < 48 &&
               std::abs(GetBValue(a) - GetBValue(b)) < 48;
    };

    // The preview shows it over the video at the player's time.
    player->SendMessage(WM_RANGE_POSITION, Player::idSlider, 25);
    EFilter renderer;
    ASSERT_TRUE(PumpUntil([&] {
        for (EFilter* source : player->GetPlayerWnd()->GetSources())
            if (source->QueryName().rfind("DibSource", 0) == 0)
                renderer = source->DownstreamFilter();
        return !renderer.IsEmpty();
    }));
    HWND shown = plat::dshow::VideoRendererWindow(renderer.Get());
    ASSERT_NE(shown, nullptr);
    CRect client;
    ::GetClientRect(shown, &client);
    const CPoint at((2 * inside.x + 1) * client.Width() / (2 * width), (2 * inside.y + 1) * client.Height() / (2 * height));
    auto pixel = [&] {
        HDC dc = ::GetDC(shown);
        COLORREF colour = ::GetPixel(dc, at.x, at.y);
        ::ReleaseDC(shown, dc);
        return colour;
    };
    EXPECT_TRUE(PumpUntil([&] { return similar(pixel(), RGB(0xFF, 0xE0, 0)); })) << std::hex << pixel();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("title_in_preview"), &whole));

    // The movie made into a file shows the title on the same frame.
    ::CreateDirectoryA("C:\\out", NULL);
    MovieFormat file = format;
    file.m_outputFile = "C:\\out\\movie.avi";
    file.m_nVideoRate = 15;
    file.m_nVideoScale = 1;
    file.m_videoCompressor = "No such codec";  // uncompressed
    file.m_bEnableAudio = FALSE;
    {
        PlayerWnd maker(0, 0, CRect(0, 0, width, height), nullptr);
        ASSERT_EQ(maker.MakeFile(file, &clips), 1);
        ASSERT_TRUE(maker.StartFileGraph());
        ASSERT_TRUE(PumpUntil([&] { return !maker.IsRunning(); }));
    }
    const std::string path = root.Linux("drive_c/out/movie.avi");
    EXPECT_EQ(kavlo::test::CommandOutput("ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                    path + "'"),
              "rawvideo," + std::to_string(width) + "," + std::to_string(height) + "\n");
    const std::string frames = kavlo::test::CommandOutput("ffmpeg -v error -i '" + path + "' -map 0:v -f rawvideo -pix_fmt rgb24 -");
    const size_t frameBytes = size_t(width) * height * 3;
    // Frame 40 of the movie at 15 frames a second.
    const size_t index = size_t(40) * 15 / Timecode::GetFramesPerSecond() + 2;
    ASSERT_GE(frames.size(), (index + 1) * frameBytes);
    const unsigned char* p =
        reinterpret_cast<const unsigned char*>(frames.data()) + index * frameBytes + (size_t(inside.y) * width + inside.x) * 3;
    EXPECT_EQ(RGB(p[0], p[1], p[2]), RGB(0xFF, 0xE0, 0)) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    EXPECT_TRUE(similar(RGB(p[0], p[1], p[2]), pixel()));
}

}  // namespace
