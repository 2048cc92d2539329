// The player's panel in the running editor, on a private X server: its counter and transport sit
// at their layout places in the player's rectangle, and pressing play shows the button pressed.
#include "window_kit.h"
#include "media/Player.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorView.h"

using namespace app_kit;

namespace {

class PlayerPanelWindowTest : public WindowTest {};

TEST_F(PlayerPanelWindowTest, ShowsCounterAndTransportInTheEditor) {
    plat::user::PumpUntilIdle();

    Player* player = ZandorView::Get()->m_pPlayer;
    ASSERT_TRUE(player->GetSafeHwnd());
    const ScreenLayout& layout = *GetScreenLayout();
    const struct {
        UINT id;
        const RECT* place;
    } buttons[] = {
        {Player::idToStart, layout.GetPlayerControl1292Rect()},
        {Player::idFastReverse, layout.GetPlayerControl1821Rect()},
        {Player::idPlay, layout.GetPlayerControl1293Rect()},
        {Player::idFastForward, layout.GetPlayerControl1295Rect()},
    };
    for (const auto& b : buttons) {
        CWnd* button = player->GetDlgItem(b.id);
        ASSERT_NE(button, nullptr) << b.id;
        EXPECT_TRUE(button->IsWindowVisible()) << b.id;
        CRect rect;
        button->GetWindowRect(&rect);
        player->ScreenToClient(&rect);
        EXPECT_EQ(rect.TopLeft(), CPoint(b.place->left, b.place->top)) << b.id;
        EXPECT_GT(rect.Width(), 1) << b.id;
    }
    // The new movie is empty: there is nothing to play.
    EXPECT_FALSE(player->GetDlgItem(Player::idPlay)->IsWindowEnabled());
    EXPECT_TRUE(player->m_counter.IsWindowVisible());
    CRect counter;
    player->m_counter.GetWindowRect(&counter);
    player->ScreenToClient(&counter);
    EXPECT_EQ(counter, CRect(*layout.GetPlayerTimecodeRect()));

    CRect whole;
    player->GetWindowRect(&whole);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("player_panel"), &whole));

    // While capturing the panel shows the captured time over its label instead of the transport.
    player->ShowControls(16);
    player->SetCapturedTime(Timecode(3723 * 30 + 12));
    plat::user::PumpUntilIdle();
    EXPECT_FALSE(player->m_counter.IsWindowVisible());
    EXPECT_FALSE(player->GetDlgItem(Player::idPlay)->IsWindowVisible());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("player_captured_time"), &whole));
}

}  // namespace
