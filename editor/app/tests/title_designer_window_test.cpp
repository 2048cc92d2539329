// A title made through the title designer program, as a user of the running editor makes one on a
// private X server: New Overlay Title starts the designer (hidden, from the program folder) over the
// scene's picture; the designer shows its window on the same server; the user accepts the title;
// it lands on the overlay track and is drawn back into the editor by the designer's render request.
// When the editor goes, the designer it started goes with it.
#include "window_kit.h"
#include "../../content/tests/standin_setting.h"
#include "VexaLink.h"
#include "content/GraphicAsset.h"
#include "content/Titler.h"
#include "kavlo/AviFixture.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "model/MovieFormat.h"
#include "views/MovieWnd.h"

using namespace app_kit;

namespace {

class TitleDesignerWindowTest : public WindowTest {
protected:
    void BeforeStart() override { titler_kit::UseStandInDesigner(false); }
    void TearDown() override {
        WindowTest::TearDown();
        EXPECT_EQ(::FindWindowA(vexalink::kMainWindowClass, NULL), nullptr) << "the designer outlived the editor";
    }

    // The link's status as the designer left it; 0 while there is no link block.
    static int32_t LinkStatus() {
        HANDLE mapping = ::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, vexalink::kMappingName);
        HANDLE mutex = ::OpenMutexA(SYNCHRONIZE, FALSE, vexalink::kMutexName);
        int32_t status = 0;
        if (mapping && mutex) {
            if (auto* block = static_cast<const uint8_t*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))) {
                ::WaitForSingleObject(mutex, INFINITE);
                status = vexalink::GetInt32(block, vexalink::kStatus);
                ::ReleaseMutex(mutex);
                ::UnmapViewOfFile(block);
            }
        }
        if (mutex)
            ::CloseHandle(mutex);
        if (mapping)
            ::CloseHandle(mapping);
        return status;
    }

    // The designer's window on the server, saved once its frame covers the middle of its screen
    // and two captures in a row agree (it has drawn what it shows). A picture to look at: a busy
    // machine only makes it later.
    static bool SaveDesignerScreen(const std::string& name) {
        const unsigned long window = plat::display::FindServerWindow("TitleVexa");
        std::shared_ptr<plat::gdi::Surface> last;
        for (int i = 0; window && i < 100; i++) {
            auto now = plat::display::CaptureServerWindow(window);
            const bool shown = now && now->GetPixel(now->Width() / 2, now->Height() / 2) != now->GetPixel(0, 0);
            if (shown && last && plat::display::DescribeDifference(*now, *last).empty())
                break;
            if (now)
                last = now;
            Sleep(100);
        }
        return last && plat::display::SaveSurfacePng(*last, kavlo::test::ScreenshotPath(name));
    }

    // The user at the designer, each time the editor's composing dialog runs dry: once the designer
    // has taken the edit and shows itself, its picture is kept and the title accepted (the accept
    // button of its caption).
    void OnIdle(HWND waiting) {
        if (accepted)
            return;
        HWND designer = ::FindWindowA(vexalink::kMainWindowClass, NULL);
        if (designer && LinkStatus() == vexalink::kStatusTaken &&
            plat::display::FindServerWindow("TitleVexa")) {
            shownScreen = SaveDesignerScreen("titler_link_edit");
            ::PostMessageA(designer, WM_COMMAND, 34008, 0);
            accepted = true;
            return;
        }
        // Nothing to do yet: look again in a moment.
        Sleep(10);
        ::PostMessageA(waiting, WM_NULL, 0, 0);
    }

    bool accepted = false, shownScreen = false;
};

TEST_F(TitleDesignerWindowTest, ATitleComposedInTheDesignerLandsOnItsTrackAndIsDrawnByIt) {
    ASSERT_FALSE(GetTitler()->GetLibrary()->UsesStandIn());
    Player* player = GetPlayer();
    const MovieFormat& format = player->GetPlayerWnd()->GetMovieFormat();
    const int width = format.m_nVideoWidth, height = format.m_nVideoHeight;

    // A scene of a gradient video, the player inside it: the designer gets its picture behind
    // the title.
    kavlo::test::AviFixtureStream video;
    video.rate = 15;
    video.format = kavlo::test::BitmapFormat(width, height, 24, BI_RGB);
    for (int i = 0; i < 60; i++)
        video.chunks.push_back(kavlo::test::TestPicture(width, height, i));
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/a.avi"), kavlo::test::MakeAvi({video})));
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\a.avi", 0));
    clips.AddTail(model_kit::MakeClip(Scene::SceneOfTape(tape, 0, 60), 0, 0, 60));
    ShowOnTimeline(60);
    Movie::GetCurrent()->SetPlayerTime(20);

    // New Overlay Title: the designer starts, takes the edit and shows itself; the user accepts.
    plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) { OnIdle(window); });
    app->GetMainFrame()->PostMessage(WM_COMMAND, 32835);
    auto title = [&] { return clips.FindClipAt(20, 1, Asset::typeGraphic, 0); };
    ASSERT_TRUE(PumpUntil([&] { return title() != nullptr; }));
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(shownScreen);
    Clip* clip = title();
    EXPECT_EQ(clip->GetStart(), 20);
    EXPECT_TRUE(Titler::IsTitleFile(clip->GetFileName()));

    // The clip's picture comes from the designer's render request, at the editor's size.
    RefPtr<Dib> drawn = clip->GetGraphicAsset()->GetDib(width, height, 32, 1.0);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->Width(), width);
    EXPECT_EQ(drawn->Height(), height);
    EXPECT_EQ(LinkStatus(), vexalink::kStatusDone);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_link_render"), nullptr));
}

}  // namespace
