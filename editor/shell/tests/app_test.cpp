// The application object and its accessors.
#include <gtest/gtest.h>

#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "plat/System.h"
#include "settings_kit.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"

using namespace settings_kit;

namespace {

// Checks what the global accessors answer before an application object exists, right after one is
// made and once services have been started, and then the application's help request and its
// release of open media. The first test stands outside the AppTest fixture because that fixture
// supplies the application that GetApp would return. The others share the fixture's app and call
// StartSettings or StartLibraries only where they need real services.
TEST(ZandorApp, AccessorsAnswerNullWithoutAnApplication) {
    // Stops here if an application is still registered, since the answers below would then say
    // nothing about the empty case.
    ASSERT_EQ(GetApp(), nullptr);
    EXPECT_EQ(GetSettings(), nullptr);
    EXPECT_EQ(GetHardwareManager(), nullptr);
    EXPECT_EQ(GetFonts(), nullptr);
    EXPECT_EQ(GetResourceLibraries(), nullptr);
    EXPECT_EQ(GetScreenLayout(), nullptr);
    EXPECT_EQ(GetAppPalette(), nullptr);
}

class AppTest : public ShellTest {};

TEST_F(AppTest, StartsUpInCaptureModeWithNoServices) {
    EXPECT_EQ(GetApp(), &app);
    EXPECT_EQ(app.IsStartingUp(), 1);
    EXPECT_EQ(app.IsShuttingDown(), 0);
    EXPECT_EQ(app.GetMode(), ZandorApp::modeCapture);
    EXPECT_EQ(GetSettings(), nullptr);
    EXPECT_EQ(GetHardwareManager(), nullptr);
    EXPECT_EQ(GetFonts(), nullptr);
    EXPECT_EQ(GetScreenLayout(), nullptr);
    EXPECT_EQ(GetAppPalette(), nullptr);
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    // The codec handle comes on first use.
    EXPECT_EQ(app.m_pVmraCodec, nullptr);
}

TEST_F(AppTest, AccessorsFollowTheServicesStartUpMakes) {
    Settings& settings = StartSettings();
    ResourceLibraries& libraries = StartLibraries();
    EXPECT_EQ(GetSettings(), &settings);
    EXPECT_EQ(GetResourceLibraries(), &libraries);
    app.SetShuttingDown(1);
    EXPECT_EQ(app.IsShuttingDown(), 1);
    app.SetMode(ZandorApp::modeEdit);
    EXPECT_EQ(app.GetMode(), ZandorApp::modeEdit);
}

TEST_F(AppTest, ShowHelpOpensTheHelpFile) {
    plat::ClearHelpRequests();
    app.ShowHelp(HELP_CONTEXT, 4);
    auto request = plat::LastHelpRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(request->data, 4u);
}

// An asset that counts its after-save steps.
class SavedAsset : public Asset {
public:
    void AfterSave() override { saves++; }
    int saves = 0;
};

TEST_F(AppTest, ReleasingOpenMediaFilesTearsThePlayerDownAndFlushesTheMovie) {
    // Without a movie or a view there is nothing to let go of.
    ReleaseOpenMediaFiles();

    Movie movie;
    app.m_pMovie = &movie;
    RefPtr<SavedAsset> asset(new SavedAsset);
    // The asset is reachable from the movie only through this clip. The local RefPtr keeps it
    // readable for the count at the end.
    movie.GetClipList()->AddTail(new Clip(RefPtr<Asset>(asset), Timecode(0), 0));
    ZandorView view;
    // The player's panel with its graph window, and a graph built for the movie.
    Player* player = view.m_pPlayer;
    // COM has to be up before the graph is built, and goes down only after the player's window is
    // destroyed.
    CoInitialize(NULL);
    ASSERT_TRUE(player->CreateEx(0, AfxRegisterWndClass(0), "player", WS_POPUP, CRect(0, 0, 400, 300), NULL, 0));
    player->SetPlayee(movie.GetPlayee());
    player->SetPosition(0);
    ASSERT_NE(player->GetPlayerWnd(), nullptr);
    ASSERT_TRUE(player->GetPlayerWnd()->IsBuilt());
    // The graph window itself outlasts this call. The earlier call ran before the asset existed,
    // so the single save counted below belongs to this part.
    ReleaseOpenMediaFiles();
    EXPECT_FALSE(player->GetPlayerWnd()->IsBuilt());
    EXPECT_TRUE(player->IsDirty());  // the next use builds again
    player->DestroyWindow();
    CoUninitialize();
    EXPECT_EQ(asset->saves, 1);
}

}  // namespace
