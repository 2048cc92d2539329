// Every picture button of the editor's bars, player and toolbox, with each tool of the toolbox made,
// tells what it does when the pointer rests on it: the window under the pointer is the button, and
// its tip is a text of its own while "Tool tips" is on.
#include "window_kit.h"

#include <string>
#include <vector>

#include "audio/CdTool.h"
#include "audio/VoiceoverRecorderTool.h"
#include "audio/VolumeChangerTool.h"
#include "capture/FrameGrabberTool.h"
#include "content/MusicGeneratorTool.h"
#include "media/Player.h"
#include "shell/DibButton.h"
#include "shell/StringUtil.h"
#include "views/GraphicTool.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/Toolbox.h"
#include "views/ToolboxButtons.h"
#include "views/TopBar.h"
#include "views/VideoTool.h"

using namespace app_kit;

namespace {

class ButtonTipsTest : public WindowTest {};

// The tip the window shows with the pointer resting on the middle of its child control; "<none>"
// when the window names another tool there.
std::string TipOver(CWnd* window, CWnd* control) {
    CRect r;
    control->GetWindowRect(&r);
    CPoint at = r.CenterPoint();
    window->ScreenToClient(&at);
    TOOLINFO info = {};
    info.cbSize = sizeof info;
    if (window->OnToolHitTest(at, &info) != control->GetDlgCtrlID())
        return "<none>";
    NMTTDISPINFOA request = {};
    request.hdr.hwndFrom = window->GetSafeHwnd();
    request.hdr.idFrom = info.uId;
    request.hdr.code = TTN_NEEDTEXTA;
    request.uFlags = info.uFlags;
    window->SendMessage(WM_NOTIFY, info.uId, reinterpret_cast<LPARAM>(&request));
    return request.szText;
}

TEST_F(ButtonTipsTest, EveryPictureButtonTellsWhatItDoes) {
    app->m_pSettings->SetToolTips(TRUE);
    MovieWnd* movie = GetMovieWnd();
    ASSERT_NE(movie, nullptr);
    movie->SetViewType(2);
    movie->UpdateView(1);
    Toolbox* toolbox = GetToolbox(1);
    ASSERT_NE(toolbox, nullptr);
    // The windows that hold picture buttons, each tool made once.
    std::vector<CWnd*> windows = {GetTopBar(), movie->GetTitleBar(), GetPlayer(), toolbox->GetButtons()};
    windows.push_back(toolbox->GetVideoTool(1));
    windows.push_back(toolbox->GetGraphicTool(1));
    windows.push_back(toolbox->GetVolumeChangerTool(1));
    windows.push_back(toolbox->GetVoiceoverRecorderTool(1));
    windows.push_back(toolbox->GetMusicGeneratorTool(1));
    windows.push_back(toolbox->GetCdTool(1));
    windows.push_back(toolbox->GetFrameGrabberTool(1));
    plat::user::PumpUntilIdle();
    int buttons = 0;
    for (CWnd* window : windows) {
        ASSERT_TRUE(window && window->GetSafeHwnd());
        for (CWnd* child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            auto* button = DYNAMIC_DOWNCAST(DibButton, CWnd::FromHandlePermanent(child->GetSafeHwnd()));
            if (!button)
                continue;
            buttons++;
            CString caption;
            button->GetWindowText(caption);
            // A button the window keeps hidden in this state (the music's change button, where its
            // new one is) shows the text of its id when it comes.
            const std::string tip = button->IsWindowVisible() ? TipOver(window, button)
                                                              : std::string(LoadResString(button->GetDlgCtrlID()));
            EXPECT_FALSE(tip.empty() || tip == "<none>")
                << "button " << button->GetDlgCtrlID() << " (" << static_cast<LPCSTR>(caption) << ") of "
                << window->GetRuntimeClass()->m_lpszClassName << " has no tip: \"" << tip << "\"";
        }
    }
    EXPECT_GE(buttons, 40) << "the windows were not made with their buttons";
    app->m_pSettings->SetToolTips(FALSE);
    EXPECT_EQ(TipOver(GetTopBar(), GetTopBar()->GetDlgItem(TopBar::idEditTab)), "");
}

}  // namespace
