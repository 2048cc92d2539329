// Control bars in a frame: tool bars made from a bitmap and a command list with separators that
// carry controls and check buttons, the status bar's panes and indicators, docking beside another
// bar, floating, hiding, the bars' places kept in the profile, fly-by prompts, tool-tip texts and
// a dialog bar whose controls update like menu items.
#include "frame_kit.h"

using namespace frametest;

namespace {

class BarFrame : public CFrameWnd {
public:
    BOOL m_bOption = TRUE;
    afx_msg void OnRun() { Note("frame:run"); }
    afx_msg void OnUpdateOption(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bOption); }
    afx_msg void OnViewCmd() { Note("frame:viewcmd"); }
    afx_msg void OnUpdateMode(CCmdUI* pCmdUI) { pCmdUI->SetText("MODE 2"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
    ON_COMMAND(IDC_FRAME_BARBUTTON, OnRun)
    ON_UPDATE_COMMAND_UI(IDC_FRAME_BARCHECK, OnUpdateOption)
    ON_COMMAND(ID_FRAME_VIEWCMD, OnViewCmd)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_FRAMEMODE, OnUpdateMode)
END_MESSAGE_MAP()

class BarTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pFrame = new BarFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(IDR_FRAME_SDI));
        m_pFrame->ShowWindow(SW_SHOWNORMAL);
        m_pFrame->SetWindowPos(NULL, 0, 0, 600, 400, SWP_NOZORDER);
        m_hFrame = m_pFrame->m_hWnd;
    }
    void TearDown() override {
        if (::IsWindow(m_hFrame))
            m_pFrame->DestroyWindow();
        FrameTest::TearDown();
    }
    // Updates the frame's bars as idle time does.
    void Idle() {
        AfxCallWndProc(m_pFrame, m_pFrame->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
        m_pFrame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    CRect WindowRectIn(CWnd* pWnd, CWnd* pParent) {
        CRect rc;
        pWnd->GetWindowRect(&rc);
        pParent->ScreenToClient(&rc);
        return rc;
    }

    BarFrame* m_pFrame = nullptr;
    HWND m_hFrame = NULL;
};

TEST_F(BarTest, ToolBarFromBitmapWithControlsOnSeparatorsAndCheckButtons) {
    CToolBar bar;
    ASSERT_TRUE(bar.Create(m_pFrame, 0x50002834, 0xE805));
    ASSERT_TRUE(bar.LoadBitmap(IDB_FRAME_BUTTONS));
    const UINT ids[] = {ID_FRAME_SHARED, ID_FRAME_TEXT, ID_FILE_OPEN, ID_FRAME_VIEWCMD, ID_SEPARATOR,
                        ID_FRAME_CHECK};
    ASSERT_TRUE(bar.SetButtons(ids, 6));
    EXPECT_EQ(bar.GetCount(), 6);
    EXPECT_EQ(bar.CommandToIndex(ID_FRAME_CHECK), 5);
    EXPECT_EQ(bar.GetItemID(4), static_cast<UINT>(ID_SEPARATOR));
    EXPECT_EQ(bar.GetButtonStyle(4) & 0xFF, static_cast<UINT>(TBBS_SEPARATOR));

    // The first two become separators carrying controls, 150 and 40 pixels wide.
    bar.SetButtonInfo(0, 1121, TBBS_SEPARATOR, 150);
    bar.SetButtonInfo(1, 1123, TBBS_SEPARATOR, 40);
    CRect rc0, rc1, rc2;
    bar.GetItemRect(0, &rc0);
    bar.GetItemRect(1, &rc1);
    bar.GetItemRect(2, &rc2);
    EXPECT_EQ(rc0.Width(), 150);
    EXPECT_EQ(rc1.Width(), 40);
    EXPECT_EQ(rc1.left, rc0.right);
    EXPECT_EQ(rc2.left, rc1.right);
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, rc0, &bar, 1121));
    UINT nID, nStyle;
    int iImage;
    bar.GetButtonInfo(0, nID, nStyle, iImage);
    EXPECT_EQ(nID, 1121u);
    EXPECT_EQ(iImage, 150);

    // A check button with an image of its own.
    bar.SetButtonInfo(5, ID_FRAME_CHECK, TBBS_CHECKBOX, 3);
    bar.GetButtonInfo(5, nID, nStyle, iImage);
    EXPECT_EQ(iImage, 3);
    EXPECT_TRUE(nStyle & TBBS_CHECKBOX);
    bar.SetButtonStyle(5, TBBS_CHECKBOX | TBBS_CHECKED);
    EXPECT_TRUE(bar.GetButtonStyle(5) & TBBS_CHECKED);

    // Laid out at the top of the frame, as wide as the frame.
    m_pFrame->RecalcLayout();
    CRect rcBar = WindowRectIn(&bar, m_pFrame);
    CRect rcClient;
    m_pFrame->GetClientRect(&rcClient);
    EXPECT_EQ(rcBar.top, 0);
    EXPECT_EQ(rcBar.Width(), rcClient.Width());
    EXPECT_GE(rcBar.Height(), 22);

    // The combo box's own commands reach the frame through the bar's owner.
    bar.DestroyWindow();
}

TEST_F(BarTest, ToolBarTipsAndFlyByPrompts) {
    CToolBar bar;
    CStatusBar status;
    ASSERT_TRUE(bar.Create(m_pFrame, 0x50002834));
    ASSERT_TRUE(bar.LoadToolBar(IDR_FRAME_SDI));
    const UINT ind[] = {ID_SEPARATOR};
    ASSERT_TRUE(status.Create(m_pFrame));
    ASSERT_TRUE(status.SetIndicators(ind, 1));
    m_pFrame->RecalcLayout();
    Pump();
    EXPECT_EQ(std::string(status.GetPaneText(0)), "Ready");

    // The tip text is the part of the command's string after the newline.
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = bar.m_hWnd;
    info.hdr.idFrom = ID_FRAME_VIEWCMD;
    info.hdr.code = TTN_NEEDTEXTA;
    bar.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(info.lpszText, "View command");

    // The mouse over a button shows its prompt; leaving the bar brings the idle message back.
    CRect rc;
    bar.GetItemRect(bar.CommandToIndex(ID_FRAME_VIEWCMD), &rc);
    POINT pt = CentreOf(ScreenRect(bar.m_hWnd, rc));
    plat::user::InjectMouseMove(pt.x, pt.y);
    Pump();
    EXPECT_EQ(std::string(status.GetPaneText(0)), "Runs the view's command");
    CRect rcFrame;
    m_pFrame->GetWindowRect(&rcFrame);
    plat::user::InjectMouseMove(rcFrame.CenterPoint().x, rcFrame.CenterPoint().y);
    Pump();
    plat::user::PumpFor(400);
    EXPECT_EQ(std::string(status.GetPaneText(0)), "Ready");
    bar.DestroyWindow();
    status.DestroyWindow();
}

TEST_F(BarTest, StatusBarPanesIndicatorsAndUpdates) {
    CStatusBar status;
    const UINT ind[] = {ID_SEPARATOR, ID_INDICATOR_FRAMEMODE, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
    ASSERT_TRUE(status.Create(m_pFrame, 0x50008200, AFX_IDW_STATUS_BAR));
    ASSERT_TRUE(status.SetIndicators(ind, 4));
    EXPECT_EQ(status.GetDlgCtrlID(), AFX_IDW_STATUS_BAR);
    EXPECT_EQ(status.CommandToIndex(ID_INDICATOR_CAPS), 2);
    EXPECT_EQ(status.GetItemID(1), static_cast<UINT>(ID_INDICATOR_FRAMEMODE));
    EXPECT_EQ(std::string(status.GetPaneText(2)), "CAP");
    UINT nID, nStyle;
    int cx;
    status.GetPaneInfo(0, nID, nStyle, cx);
    EXPECT_TRUE(nStyle & SBPS_STRETCH);
    status.GetPaneInfo(1, nID, nStyle, cx);
    EXPECT_GT(cx, 0);

    m_pFrame->RecalcLayout();
    CRect rcBar = WindowRectIn(&status, m_pFrame);
    CRect rcClient;
    m_pFrame->GetClientRect(&rcClient);
    EXPECT_EQ(rcBar.bottom, rcClient.bottom);
    EXPECT_EQ(rcBar.Width(), rcClient.Width());
    // The stretching pane takes what the others leave.
    CRect rcPane0, rcPane3;
    status.GetItemRect(0, &rcPane0);
    status.GetItemRect(3, &rcPane3);
    EXPECT_GT(rcPane0.Width(), rcPane3.Width());
    // The panes end before the sizeable frame's grip, the last one as wide as its text asks; a
    // maximised frame has no grip and the panes reach further.
    CRect rcStatus;
    status.GetClientRect(&rcStatus);
    ASSERT_TRUE(status.GetStyle() & SBARS_SIZEGRIP);
    status.GetPaneInfo(3, nID, nStyle, cx);
    EXPECT_LE(rcPane3.right, rcStatus.right - ::GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_GE(rcPane3.Width(), cx);
    m_pFrame->ShowWindow(SW_SHOWMAXIMIZED);
    m_pFrame->RecalcLayout();
    status.GetClientRect(&rcStatus);
    status.GetItemRect(3, &rcPane3);
    EXPECT_GT(rcPane3.right, rcStatus.right - ::GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_GE(rcPane3.Width(), cx);
    m_pFrame->ShowWindow(SW_SHOWNORMAL);
    m_pFrame->RecalcLayout();

    // Idle time: the frame's handler names the program's pane; Caps Lock off disables its pane.
    Idle();
    EXPECT_EQ(std::string(status.GetPaneText(1)), "MODE 2");
    EXPECT_TRUE(status.GetPaneStyle(2) & SBPS_DISABLED);
    plat::user::InjectKeyPress(VK_CAPITAL);
    Pump();
    Idle();
    EXPECT_FALSE(status.GetPaneStyle(2) & SBPS_DISABLED);
    plat::user::InjectKeyPress(VK_CAPITAL);
    Pump();

    // The window text is the message pane; SetPaneInfo changes a width.
    status.SetWindowText("Working");
    EXPECT_EQ(std::string(status.GetPaneText(0)), "Working");
    EXPECT_EQ(TextOf(status.m_hWnd), "Working");
    status.SetPaneInfo(3, ID_INDICATOR_NUM, SBPS_NORMAL, 100);
    status.GetPaneInfo(3, nID, nStyle, cx);
    EXPECT_EQ(cx, 100);
    EXPECT_TRUE(status.SetPaneText(1, "X"));
    EXPECT_EQ(std::string(status.GetPaneText(1)), "X");
    status.DestroyWindow();
}

TEST_F(BarTest, DockingBesideFloatingHidingAndTheSavedPlaces) {
    CToolBar first, second, side;
    ASSERT_TRUE(first.Create(m_pFrame, 0x50002834, 0xE804));
    ASSERT_TRUE(first.LoadToolBar(IDR_FRAME_SDI));
    ASSERT_TRUE(second.Create(m_pFrame, 0x50002834, 0xE806));
    ASSERT_TRUE(second.LoadToolBar(IDR_FRAME_SDI));
    ASSERT_TRUE(side.Create(m_pFrame, 0x50002834, 0xE808));
    ASSERT_TRUE(side.LoadToolBar(IDR_FRAME_SDI));
    first.EnableDocking(CBRS_ALIGN_ANY);
    second.EnableDocking(CBRS_ALIGN_ANY);
    side.EnableDocking(CBRS_ALIGN_ANY);
    m_pFrame->EnableDocking(CBRS_ALIGN_ANY);
    CDockBar* pTop = DYNAMIC_DOWNCAST(CDockBar, m_pFrame->GetControlBar(AFX_IDW_DOCKBAR_TOP));
    ASSERT_NE(pTop, nullptr);
    ASSERT_NE(m_pFrame->GetControlBar(AFX_IDW_DOCKBAR_LEFT), nullptr);

    m_pFrame->DockControlBar(&first, AFX_IDW_DOCKBAR_TOP);
    // Beside the first bar: its rectangle moved one pixel to the right.
    m_pFrame->RecalcLayout();
    CRect rect;
    first.GetWindowRect(&rect);
    rect.OffsetRect(1, 0);
    m_pFrame->DockControlBar(&second, AFX_IDW_DOCKBAR_TOP, &rect);
    m_pFrame->DockControlBar(&side, AFX_IDW_DOCKBAR_LEFT);
    m_pFrame->RecalcLayout();
    EXPECT_EQ(first.GetParent(), pTop);
    EXPECT_EQ(second.GetParent(), pTop);
    EXPECT_EQ(pTop->GetDockedCount(), 2);
    CRect r1 = WindowRectIn(&first, pTop), r2 = WindowRectIn(&second, pTop);
    EXPECT_EQ(r1.top, r2.top);  // one row
    EXPECT_GE(r2.left, r1.right - 2);
    EXPECT_TRUE(side.GetBarStyle() & CBRS_ALIGN_LEFT);
    // The left bar stands below the top dock bar and lays out as a column.
    CRect rcTop = WindowRectIn(pTop, m_pFrame);
    CRect rcSide;
    side.GetWindowRect(&rcSide);
    m_pFrame->ScreenToClient(&rcSide);
    EXPECT_GE(rcSide.top, rcTop.bottom);
    EXPECT_GT(rcSide.Height(), rcSide.Width());

    // The places go to the application's profile and come back.
    CWinApp app("Bar Test");
    StartApp(&app);
    app.SetRegistryKey("Frame Tests");
    m_pFrame->SaveBarState("Bars");
    m_pFrame->FloatControlBar(&second, CPoint(250, 250));
    EXPECT_TRUE(second.IsFloating());
    CFrameWnd* pMiniFrame = second.GetParentFrame();
    ASSERT_NE(pMiniFrame, nullptr);
    EXPECT_NE(pMiniFrame, m_pFrame);
    CRect rcMini;
    pMiniFrame->GetWindowRect(&rcMini);
    EXPECT_EQ(rcMini.TopLeft(), CPoint(250, 250));
    EXPECT_EQ(pTop->GetDockedCount(), 1);

    m_pFrame->LoadBarState("Bars");
    Pump();
    EXPECT_FALSE(second.IsFloating());
    EXPECT_EQ(second.GetParent(), pTop);
    r1 = WindowRectIn(&first, pTop);
    r2 = WindowRectIn(&second, pTop);
    EXPECT_EQ(r1.top, r2.top);

    // Hidden, a bar gives its room back.
    m_pFrame->ShowControlBar(&side, FALSE, FALSE);
    EXPECT_FALSE(side.IsWindowVisible());
    EXPECT_TRUE(m_pFrame->OnBarCheck(0xE808));
    EXPECT_TRUE(side.IsWindowVisible());
}

TEST_F(BarTest, DialogBarControlsUpdateAndRoute) {
    CDialogBar bar;
    ASSERT_TRUE(bar.Create(m_pFrame, IDD_FRAME_DIALOGBAR, CBRS_TOP, 0xE810));
    m_pFrame->RecalcLayout();
    CRect rc = WindowRectIn(&bar, m_pFrame);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.Height(), bar.m_sizeDefault.cy);

    // The button has a handler and stays enabled; the check box follows its handler.
    CWnd* pButton = bar.GetDlgItem(IDC_FRAME_BARBUTTON);
    CWnd* pCheck = bar.GetDlgItem(IDC_FRAME_BARCHECK);
    ASSERT_NE(pButton, nullptr);
    Idle();
    EXPECT_TRUE(pButton->IsWindowEnabled());  // the frame handles IDC_FRAME_BARBUTTON
    EXPECT_EQ(::SendMessageA(pCheck->m_hWnd, BM_GETCHECK, 0, 0), BST_CHECKED);
    m_pFrame->m_bOption = FALSE;
    Idle();
    EXPECT_EQ(::SendMessageA(pCheck->m_hWnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // A click on the button is a command for the frame.
    CRect rcButton;
    pButton->GetWindowRect(&rcButton);
    POINT pt = CentreOf(rcButton);
    plat::user::InjectClick(pt.x, pt.y);
    Pump();
    EXPECT_EQ(Log(), std::vector<std::string>{"frame:run"});
}

}  // namespace
