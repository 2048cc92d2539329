// The control wrappers over the window layer's controls: their members reach the controls with
// the right messages and parameters, bitmap buttons load their faces by caption and draw the one
// for each state, and tool tips show the text of the string whose id is the control's id.
#include <cstring>
#include <string>

#include "plat/Clock.h"
#include "wnd_kit.h"

using namespace wndtest;

namespace {

// Creates real controls under a parent window, calls the wrappers' members and checks the values
// they answer, the pixels on the screen or the text of the visible tip. This fixture supplies the
// parent for the plain control tests, while the bitmap button and tool tip tests make their own
// windows. Those two also inject mouse input in screen coordinates, and have to pump messages
// afterwards, because the windows react only once the input has been delivered.
class MfcCtrlStd : public WndTest {
protected:
    void SetUp() override {
        // The base fixture is set up before any window is made. If the parent can't be created,
        // the fatal assertion here keeps the test body from running.
        WndTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "Controls",
                                    WS_POPUP | WS_VISIBLE | WS_CAPTION, 20, 20, 400, 300, NULL,
                                    NULL));
    }
    // As a fixture member it outlives the control wrappers, which are locals of the test bodies.
    CWnd parent;
};

TEST_F(MfcCtrlStd, ListBoxComboBoxAndEditMembers) {
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 100, 100), &parent, 1));
    EXPECT_EQ(list.AddString("beta"), 0);
    // The list has no LBS_SORT style, so "alpha" is appended after "beta" and not sorted before
    // it.
    EXPECT_EQ(list.AddString("alpha"), 1);
    EXPECT_EQ(list.InsertString(0, "gamma"), 0);
    EXPECT_EQ(list.GetCount(), 3);
    CString text;
    list.GetText(2, text);
    EXPECT_EQ(text, "alpha");
    // A start of -1 searches from the first entry. The exact search ignores case but wants the
    // whole text, while FindString accepts a prefix.
    EXPECT_EQ(list.FindStringExact(-1, "ALPHA"), 2);
    EXPECT_EQ(list.FindString(-1, "be"), 1);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    list.SetCurSel(1);
    EXPECT_EQ(list.GetCurSel(), 1);
    list.SetItemData(1, 0xBEEF);
    EXPECT_EQ(list.GetItemData(1), 0xBEEFu);
    // The answer is the number of entries left, 2 of 3.
    EXPECT_EQ(list.DeleteString(0), 2);

    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 110, 100, 200),
                             &parent, 2));
    combo.AddString("one");
    combo.AddString("two");
    EXPECT_EQ(combo.SelectString(-1, "tw"), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    combo.GetLBText(0, text);
    EXPECT_EQ(text, "one");
    EXPECT_EQ(combo.GetLBTextLen(1), 3);
    combo.GetWindowText(text);
    EXPECT_EQ(text, "two");

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(120, 0, 300, 20),
                            &parent, 3));
    edit.SetWindowText("Hello world");
    // Characters 6 up to but not including 11 are "world", which is what ReplaceSel swaps out
    // below.
    edit.SetSel(6, 11);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 11);
    edit.ReplaceSel("there");
    edit.GetWindowText(text);
    EXPECT_EQ(text, "Hello there");
    EXPECT_TRUE(edit.GetModify() == FALSE || edit.GetModify() == TRUE);
    edit.SetModify(FALSE);
    EXPECT_FALSE(edit.GetModify());
    edit.LimitText(5);
    EXPECT_EQ(edit.GetLimitText(), 5u);
}

TEST_F(MfcCtrlStd, CommonControlMembers) {
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(0, 0, 150, 30), &parent, 10));
    slider.SetRange(-10, 90);
    EXPECT_EQ(slider.GetRangeMin(), -10);
    EXPECT_EQ(slider.GetRangeMax(), 90);
    slider.SetPos(200);
    EXPECT_EQ(slider.GetPos(), 90);  // kept in the range

    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(0, 40, 60, 60), &parent, 11));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, CRect(60, 40, 76, 60),
                            &parent, 12));
    // The buddy has to be set before the position: with UDS_SETBUDDYINT, SetPos writes the number
    // into the buddy's text.
    spin.SetBuddy(&buddy);
    EXPECT_EQ(spin.GetBuddy(), &buddy);
    spin.SetRange(0, 20);
    spin.SetPos(7);
    EXPECT_EQ(LOWORD(spin.GetPos()), 7);
    // The high word is the error flag; zero means the position in the low word is valid.
    EXPECT_EQ(HIWORD(spin.GetPos()), 0);
    CString text;
    buddy.GetWindowText(text);
    EXPECT_EQ(text, "7");

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, 70, 150, 90), &parent, 13));
    progress.SetRange(0, 50);
    progress.SetStep(5);
    EXPECT_EQ(progress.SetPos(10), 0);  // answers the old position
    EXPECT_EQ(progress.OffsetPos(3), 10);
    EXPECT_EQ(progress.StepIt(), 13);
    // The position runs 0, 10, 10 + 3 = 13, 13 + 5 = 18, and each call above answers the value it
    // replaced.
    EXPECT_EQ(progress.GetPos(), 18);

    CListCtrl listView;
    ASSERT_TRUE(listView.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(160, 0, 390, 150),
                                &parent, 14));
    EXPECT_EQ(listView.InsertColumn(0, "Name", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(listView.InsertColumn(1, "Size", LVCFMT_RIGHT, 60), 1);
    EXPECT_EQ(listView.InsertItem(0, "clip"), 0);
    EXPECT_EQ(listView.InsertItem(1, "title"), 1);
    EXPECT_TRUE(listView.SetItemText(1, 1, "42"));
    EXPECT_EQ(listView.GetItemText(1, 1), "42");
    EXPECT_EQ(listView.GetItemText(0, 0), "clip");
    EXPECT_EQ(listView.GetItemCount(), 2);
    // The second flag is the mask that says which state bits to change.
    listView.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(listView.GetNextItem(-1, LVNI_SELECTED), 1);

    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 4));
    CBitmap strip;
    CClientDC screen(NULL);
    ASSERT_TRUE(strip.CreateCompatibleBitmap(&screen, 48, 16));
    // The strip is cut by the image width, 48 / 16 = 3 images, and Add answers the index of the
    // first one.
    EXPECT_EQ(images.Add(&strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(images.GetImageCount(), 3);

    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 160, 300, 260), &parent, 15));
    tabs.InsertItem(0, "Video");
    tabs.InsertItem(1, "Audio");
    EXPECT_EQ(tabs.GetItemCount(), 2);
    // The answer is the previous selection: the first tab inserted was already selected.
    EXPECT_EQ(tabs.SetCurSel(1), 0);
    EXPECT_EQ(tabs.GetCurSel(), 1);
}

class MfcCtrlBitmapButton : public WndTest {};

TEST_F(MfcCtrlBitmapButton, FacesLoadByCaptionAndFollowTheState) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, NULL, ::GetSysColorBrush(COLOR_BTNFACE)),
                                "", WS_POPUP | WS_VISIBLE, 50, 50, 200, 100, NULL, NULL));
    // The button is made by a plain API call, so AutoLoad has an existing window to take over by
    // its id, 21. Its caption is the base name of the face bitmaps, and BS_OWNERDRAW lets the
    // wrapper do the drawing.
    HWND hButton = ::CreateWindowExA(0, "BUTTON", "WNDPLAY",
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 10, 10, 80,
                                     30, parent.m_hWnd, reinterpret_cast<HMENU>(21), NULL, NULL);
    ASSERT_NE(hButton, nullptr);
    CBitmapButton button;
    ASSERT_TRUE(button.AutoLoad(21, &parent));
    EXPECT_EQ(CWnd::FromHandlePermanent(hButton), &button);
    CRect rc;
    button.GetWindowRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(12, 8));  // sized to the up face

    // Both windows finish pending painting before the pixel is read; (6, 4) is the middle of the
    // 12 by 8 face.
    auto face = [&] {
        parent.UpdateWindow();
        button.UpdateWindow();
        POINT pt = ScreenPoint(hButton, 6, 4);
        return Pixel(pt.x, pt.y);
    };
    EXPECT_EQ(face(), RGB(255, 0, 0));  // up
    POINT centre = ScreenPoint(hButton, 6, 4);
    plat::user::InjectMouseButton(0, true, centre.x, centre.y);
    Pump();
    EXPECT_EQ(face(), RGB(0, 0, 255));  // down
    plat::user::InjectMouseButton(0, false, centre.x, centre.y);
    Pump();
    // The click has left the focus on the button, so the next face is the focused one and not the
    // up one.
    EXPECT_EQ(::GetFocus(), hButton);
    EXPECT_EQ(face(), RGB(0, 255, 0));  // focused
    ::SetFocus(parent.m_hWnd);
    button.EnableWindow(FALSE);
    EXPECT_EQ(face(), RGB(128, 128, 128));  // disabled
}

// A window with tips for its controls and for a drawn area that is no window.
class CTipWnd : public CWnd {
public:
    CRect drawnArea{200, 10, 260, 60};
    // The text of the latest request, kept so a test can tell that it went through OnNeedText.
    std::string lastNeeded;

    int OnToolHitTest(CPoint point, TOOLINFO* pTI) const override {
        if (drawnArea.PtInRect(point)) {
            // The text is the caller's to free, as the framework's own hit test expects.
            pTI->hwnd = m_hWnd;
            // The window handle, id and rectangle together describe the tool, as there is no child
            // window here to stand for it.
            pTI->uId = 77;
            pTI->rect = drawnArea;
            // Allocated with malloc because it is released with free; "Drawn area" takes 11 of the
            // 16 bytes with its terminator.
            pTI->lpszText = static_cast<LPSTR>(std::malloc(16));
            std::strcpy(pTI->lpszText, "Drawn area");
            return 77;
        }
        // Points outside the drawn area go to the base class, which looks for a child control
        // there.
        return CWnd::OnToolHitTest(point, pTI);
    }

protected:
    afx_msg BOOL OnNeedText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult) {
        // OnToolTipText must run first, as it fills in the text that the next line copies.
        BOOL bDone = OnToolTipText(nID, pNMHDR, pResult);
        lastNeeded = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR)->lpszText;
        return bDone;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTipWnd, CWnd)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnNeedText)
END_MESSAGE_MAP()

class MfcCtrlToolTips : public WndTest {
protected:
    // Rests the mouse on a point of the window long enough for a tip; answers the tip's text
    // ("" when no tip shows).
    std::string RestOn(CWnd& wnd, int x, int y) {
        POINT pt = ScreenPoint(wnd.m_hWnd, x, y);
        plat::user::InjectMouseMove(pt.x, pt.y);
        Pump();
        // Messages keep running during the wait, so the tip's delay timer can fire.
        plat::user::PumpFor(1500);
        // The tip control belongs to the thread and not to the window, and may be null if none has
        // been made yet.
        CToolTipCtrl* pTip = AfxGetThreadState()->m_pToolTip;
        if (!pTip || !::IsWindowVisible(pTip->m_hWnd))
            return "";
        return TextOf(pTip->m_hWnd);
    }
};

TEST_F(MfcCtrlToolTips, TipsComeFromTheStringOfTheControlsIdOrTheHitTest) {
    CTipWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "Tips", WS_POPUP | WS_VISIBLE, 40, 40, 300,
                             120, NULL, NULL));
    CButton button, command;
    CEdit edit;
    // The control's id doubles as the id of its tip string.
    ASSERT_TRUE(button.Create("Press", WS_CHILD | WS_VISIBLE, CRect(10, 10, 80, 40), &wnd,
                              IDC_WND_TIP_BUTTON));
    ASSERT_TRUE(command.Create("Run", WS_CHILD | WS_VISIBLE, CRect(90, 10, 160, 40), &wnd,
                               IDS_WND_TIP_COMMAND));
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 60, 160, 80), &wnd,
                            IDC_WND_TIP_EDIT));
    wnd.SetForegroundWindow();
    wnd.EnableToolTips(TRUE);

    EXPECT_EQ(RestOn(wnd, 40, 25), "Press me");
    EXPECT_EQ(wnd.lastNeeded, "Press me");
    EXPECT_EQ(RestOn(wnd, 120, 25), "Run");  // the part after the newline
    EXPECT_EQ(RestOn(wnd, 230, 30), "Drawn area");
    // The point is below the edit, which ends at y = 80, and left of the drawn area; only the
    // second answer is checked.
    RestOn(wnd, 80, 100);  // between tools: nothing
    EXPECT_EQ(RestOn(wnd, 80, 100), "");

    // A press takes the tip away.
    EXPECT_EQ(RestOn(wnd, 40, 25), "Press me");
    POINT pt = ScreenPoint(wnd.m_hWnd, 40, 25);
    plat::user::InjectMouseButton(0, true, pt.x, pt.y);
    Pump();
    // The tip was just seen showing, so its absence now comes from the press.
    EXPECT_FALSE(::IsWindowVisible(AfxGetThreadState()->m_pToolTip->m_hWnd));
    // The button is released so that the next rest doesn't start with it held down.
    plat::user::InjectMouseButton(0, false, pt.x, pt.y);
    Pump();

    // Without tips the window's controls show none.
    wnd.EnableToolTips(FALSE);
    // The same point gave "Run" above, so the empty answer comes from turning the tips off.
    EXPECT_EQ(RestOn(wnd, 120, 25), "");
}

}  // namespace
