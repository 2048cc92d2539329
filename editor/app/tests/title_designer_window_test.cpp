// A title made through the title designer program, as a user of the running editor makes one on a
// private X server: New Overlay Title starts the designer (hidden, from the program folder) over the
// scene's picture; the designer shows its window on the same server; the user accepts the title;
// it lands on the overlay track and is drawn back into the editor by the designer's render request;
// edited again, it goes back to the designer and returns. When the editor goes, the designer it
// started goes with it.
#include "window_kit.h"
#include "../../content/tests/standin_setting.h"
#include "VexaLink.h"
#include "content/GraphicAsset.h"
#include "content/Titler.h"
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
    // The designer the editor started ends with it (the test main's limit ends one that does not).
    void TearDown() override {
        WindowTest::TearDown();
        while (::FindWindowA(vexalink::kMainWindowClass, NULL))
            Sleep(10);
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

    // The designer's window on the server once its frame covers the middle of its screen, two
    // captures in a row agree (it has drawn what it shows) and, when given, it differs from an
    // earlier picture. A picture to look at: a busy machine only makes it later.
    static std::shared_ptr<plat::gdi::Surface> SteadyDesignerScreen(const plat::gdi::Surface* unlike = nullptr) {
        const unsigned long window = plat::display::FindServerWindow("TitleVexa");
        std::shared_ptr<plat::gdi::Surface> last;
        for (int i = 0; window && i < 100; i++) {
            auto now = plat::display::CaptureServerWindow(window);
            const bool shown = now && now->GetPixel(now->Width() / 2, now->Height() / 2) != now->GetPixel(0, 0);
            const bool changed = !unlike || (now && !plat::display::DescribeDifference(*now, *unlike).empty());
            if (shown && changed && last && plat::display::DescribeDifference(*now, *last).empty())
                break;
            if (now)
                last = now;
            Sleep(100);
        }
        return last;
    }

    // Keys as the user presses them on the designer's window.
    static void TypeIntoDesigner(const std::string& text) {
        const unsigned long window = plat::display::FindServerWindow("TitleVexa");
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            const std::string key(1, static_cast<char>(upper ? c - 'A' + 'a' : c));
            if (upper)
                plat::display::SendServerKeyTo(window, "Shift_L", true);
            plat::display::SendServerKeyTo(window, key, true);
            plat::display::SendServerKeyTo(window, key, false);
            if (upper)
                plat::display::SendServerKeyTo(window, "Shift_L", false);
        }
    }

    // The user at the designer, each time the editor's composing dialog runs dry: once the designer
    // has taken the edit and shows itself, the user types (when there is something to type), its
    // picture is kept and the title accepted (the accept button of its caption).
    void OnIdle(HWND waiting) {
        if (accepted)
            return;
        HWND designer = ::FindWindowA(vexalink::kMainWindowClass, NULL);
        if (designer && LinkStatus() == vexalink::kStatusTaken &&
            plat::display::FindServerWindow("TitleVexa")) {
            std::shared_ptr<plat::gdi::Surface> screen = SteadyDesignerScreen();
            if (!typing.empty() && screen) {
                TypeIntoDesigner(typing);
                screen = SteadyDesignerScreen(screen.get());
            }
            shownScreen = screen && plat::display::SaveSurfacePng(*screen, kavlo::test::ScreenshotPath(screenName));
            ::PostMessageA(designer, WM_COMMAND, 34008, 0);
            accepted = true;
            return;
        }
        // Nothing to do yet: look again in a moment.
        Sleep(10);
        ::PostMessageA(waiting, WM_NULL, 0, 0);
    }

    bool accepted = false, shownScreen = false;
    std::string screenName = "titler_link_edit", typing = "Hello";
};

TEST_F(TitleDesignerWindowTest, ATitleComposedInTheDesignerLandsOnItsTrackAndIsDrawnByIt) {
    ASSERT_FALSE(GetTitler()->GetLibrary()->UsesStandIn());
    Player* player = GetPlayer();
    const MovieFormat& format = player->GetPlayerWnd()->GetMovieFormat();
    const int width = format.m_nVideoWidth, height = format.m_nVideoHeight;

    // A scene of a gradient video, the player inside it: the designer gets its picture behind
    // the title.
    WriteTestScene();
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
    // The typed text is in it: not every pixel alike.
    bool lettered = false;
    for (int y = 0; y < height && !lettered; y += 2)
        for (int x = 0; x < width && !lettered; x++)
            lettered = drawn->GetPixel(x, y) != drawn->GetPixel(0, 0);
    EXPECT_TRUE(lettered);
    EXPECT_EQ(LinkStatus(), vexalink::kStatusDone);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_link_render"), nullptr));

    // The title sent back: the designer, hidden since, opens again with it, and the edit comes back
    // as a title of its own in the clip's place.
    const std::string firstFile = static_cast<LPCSTR>(clip->GetFileName());
    clip->SetSelected(TRUE);
    clips.HighlightSelection();
    GetMovieWnd()->SetInsertPoint(1, 20);
    accepted = shownScreen = false;
    screenName = "titler_link_reopened";
    typing.clear();
    plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) { OnIdle(window); });
    app->GetMainFrame()->PostMessage(WM_COMMAND, 32840);
    ASSERT_TRUE(PumpUntil([&] { return accepted && title() && std::string(title()->GetFileName()) != firstFile; }));
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_TRUE(shownScreen);
    EXPECT_TRUE(Titler::IsTitleFile(title()->GetFileName()));
}

}  // namespace
