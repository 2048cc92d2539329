// Framework windows: creation through the hook (handlers see WM_CREATE), the message map's
// window-message entries and their arguments, handle maps, subclassing and Default(), message
// reflection, pre-translation, the modal loop, command-UI of controls, and the window members
// the programs lean on.
#include <string>
#include <vector>

#include "wnd_kit.h"

using namespace wndtest;

namespace {

// Several window classes here map this one number to different handlers. It lies at or above
// WM_APP, so RawProc records it as well.
const UINT kAppMessage = WM_APP + 1;
// The static registers the name once and keeps the number. Windows hands out the same number for
// the same string, so a repeated call could not change it.
UINT RegisteredPing() {
    static UINT s_msg = ::RegisterWindowMessageA("WndCoreTestPing");
    return s_msg;
}
// ON_REGISTERED_MESSAGE keeps the address of this variable, not its value, because the number is
// known only at run time. A test must fill it before sending the message; until then the map entry
// compares against zero.
UINT g_pingMessage = 0;

// A window that notes what its handlers saw.
class CProbeWnd : public CWnd {
public:
    std::vector<std::string> log;
    // Taken inside OnCreate, so comparing it with m_hWnd later shows that the object already had
    // its handle while creation was still running.
    HWND hWndAtCreate = NULL;
    bool permanentAtCreate = false;
    CSize size;
    CPoint click;
    UINT clickFlags = 0;
    // Ids in the order the timers fired; a timer that fired twice would show up as two entries.
    std::vector<UINT> timers;
    bool postNcDestroy = false;
    LPARAM pingParam = 0;

    void PostNcDestroy() override { postNcDestroy = true; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
        hWndAtCreate = m_hWnd;
        // The permanent map must already lead back to this object during WM_CREATE, or messages
        // sent while the window is being created would miss its handlers.
        permanentAtCreate = CWnd::FromHandlePermanent(m_hWnd) == this;
        // A window may be created without a title, and building a std::string from a null pointer
        // is undefined, hence the empty fallback.
        log.push_back(std::string("create:") + (lpcs->lpszName ? lpcs->lpszName : ""));
        return CWnd::OnCreate(lpcs);
    }
    afx_msg void OnSize(UINT, int cx, int cy) { size = CSize(cx, cy); }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
        click = point;
        clickFlags = nFlags;
    }
    afx_msg void OnTimer(UINT nIDEvent) {
        timers.push_back(nIDEvent);
        // Makes the timer fire once. The test pumps for 60 ms with a 10 ms interval, so a timer
        // left running could add more entries than the single 7 it expects.
        KillTimer(nIDEvent);
    }
    afx_msg void OnDestroy() {
        log.push_back("destroy");
        CWnd::OnDestroy();
    }
    afx_msg LRESULT OnAppMessage(WPARAM wParam, LPARAM lParam) {
        return static_cast<LRESULT>(wParam + lParam);
    }
    afx_msg LRESULT OnPing(WPARAM, LPARAM lParam) {
        pingParam = lParam;
        return 7;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(kAppMessage, OnAppMessage)
    ON_REGISTERED_MESSAGE(g_pingMessage, OnPing)
END_MESSAGE_MAP()

BOOL MakePopup(CWnd& wnd, int x, int y, int cx, int cy, LPCTSTR title = "probe") {
    // AfxRegisterWndClass derives the class name from its arguments, so calling this for several
    // windows reuses one registered class. COLOR_WINDOW + 1 is the Windows convention for naming a
    // system colour in place of a brush handle.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    // A popup style without caption or border makes the client area as large as the window, which
    // keeps the coordinates in the tests simple. There is no owner, so the window is top-level.
    return wnd.CreateEx(0, cls, title, WS_POPUP | WS_VISIBLE, x, y, cx, cy, NULL, NULL);
}

class WndCore : public WndTest {};

// Follows one object through creation, sent messages, injected input, a timer and destruction. The
// steps share one log, so their order matters.
TEST_F(WndCore, HandlersSeeTheWindowFromCreationToDestruction) {
    g_pingMessage = RegisteredPing();
    CProbeWnd wnd;
    ASSERT_TRUE(MakePopup(wnd, 100, 80, 200, 150, "first"));
    EXPECT_EQ(wnd.hWndAtCreate, wnd.m_hWnd);
    EXPECT_TRUE(wnd.permanentAtCreate);
    ASSERT_FALSE(wnd.log.empty());
    EXPECT_EQ(wnd.log[0], "create:first");
    CRect client;
    wnd.GetClientRect(&client);
    // The size was recorded by OnSize from a WM_SIZE that came with creation; nothing has resized
    // the window since.
    EXPECT_EQ(wnd.size, client.Size());

    EXPECT_EQ(wnd.SendMessage(kAppMessage, 40, 2), 42);
    EXPECT_EQ(wnd.SendMessage(g_pingMessage, 0, 99), 7);
    EXPECT_EQ(wnd.pingParam, 99);

    // Input is injected in screen coordinates while the handler gets client ones. With the window
    // at (100, 80), client point (10, 20) becomes (110, 100) and has to arrive as (10, 20) again.
    POINT pt = ScreenPoint(wnd.m_hWnd, 10, 20);
    plat::user::InjectClick(pt.x, pt.y);
    // Injected input only waits in the queue; OnLButtonDown runs when the pump dispatches it, so
    // the checks have to follow this call.
    Pump();
    EXPECT_EQ(wnd.click, CPoint(10, 20));
    EXPECT_TRUE(wnd.clickFlags & MK_LBUTTON);

    wnd.SetTimer(7, 10);
    plat::user::PumpFor(60);
    EXPECT_EQ(wnd.timers, std::vector<UINT>{7});

    // Kept aside because DestroyWindow clears m_hWnd, and the last checks need the old handle to
    // show that both the window and its map entry are gone.
    HWND hWnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.log.back(), "destroy");
    EXPECT_TRUE(wnd.postNcDestroy);
    EXPECT_EQ(wnd.m_hWnd, HWND(NULL));
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

TEST_F(WndCore, ChildCreatedWithoutClassGetsTheFrameworkClass) {
    CProbeWnd parent, child;
    ASSERT_TRUE(MakePopup(parent, 10, 10, 300, 200));
    // A NULL class name asks the framework to supply its own child class. Create also adds
    // WS_CHILD itself, which is why the style passed in leaves it out.
    ASSERT_TRUE(child.Create(NULL, "kid", WS_VISIBLE, CRect(5, 6, 105, 56), &parent, 33));
    char cls[64];
    ::GetClassNameA(child.m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, "AfxWnd42");
    EXPECT_TRUE(child.GetStyle() & WS_CHILD);
    EXPECT_EQ(child.GetDlgCtrlID(), 33);
    // Comparing addresses shows that the lookup goes through the permanent map: a temporary
    // wrapper would hold the same handle but be another object.
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(parent.GetDlgItem(33), &child);
    EXPECT_EQ(child.GetTopLevelParent(), &parent);
}

// Contrasts the two kinds of wrapper: a temporary one that FromHandle makes and that never owns
// the window, and an attached object that does.
TEST_F(WndCore, FromHandleWrapsForeignWindowsUntilIdle) {
    HWND hStatic = ::CreateWindowExA(0, "STATIC", "x", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL,
                                     NULL);
    ASSERT_NE(hStatic, HWND(NULL));
    CWnd* pTemp = CWnd::FromHandle(hStatic);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_EQ(pTemp->m_hWnd, hStatic);
    EXPECT_EQ(CWnd::FromHandle(hStatic), pTemp);       // the same wrapper within idle time
    EXPECT_EQ(CWnd::FromHandlePermanent(hStatic), nullptr);
    EXPECT_EQ(CWnd::FromHandle(NULL), nullptr);
    // Stands in for the cleanup the framework does at idle time. pTemp dangles from here on and
    // must not be used again.
    AfxDeleteTempMaps();
    EXPECT_TRUE(::IsWindow(hStatic));  // wrappers own nothing

    // Attach makes an object the owner: it goes with the object.
    {
        CWnd owner;
        ASSERT_TRUE(owner.Attach(hStatic));
        EXPECT_EQ(CWnd::FromHandle(hStatic), &owner);
        // Detach removes the map entry and leaves the window alive, so it can be attached again
        // below.
        EXPECT_EQ(owner.Detach(), hStatic);
        EXPECT_EQ(CWnd::FromHandlePermanent(hStatic), nullptr);
        // Attached a second time so that the end of this block runs the destructor with a live
        // handle, which destroys the window.
        owner.Attach(hStatic);
    }
    EXPECT_FALSE(::IsWindow(hStatic));
}

// A raw window whose procedure records what reaches it.
std::vector<std::pair<UINT, WPARAM>> g_rawLog;
// Logs only messages from WM_APP up, which keeps ordinary window traffic out of the counts. The
// answer of 1000 plus wParam lets a test see that this procedure replied and which parameters it
// got.
LRESULT CALLBACK RawProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_APP)
        g_rawLog.emplace_back(message, wParam);
    if (message == kAppMessage)
        return 1000 + static_cast<LRESULT>(wParam);
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

// Its handler adds 1 to whatever the previous procedure answers, so a result shows whether the
// call went through the map, the old procedure or both.
class CSubclassWnd : public CWnd {
public:
    LRESULT nested = 0;

protected:
    afx_msg LRESULT OnAppMessage(WPARAM wParam, LPARAM) {
        // A message handled in between must not disturb this one's Default().
        if (wParam == 1)
            nested = SendMessage(kAppMessage, 2);
        // Default() takes no arguments: it passes on the message the framework remembers as
        // current. The nested SendMessage replaces that record for a while, so it must be restored
        // before this line. With wParam 1 the old procedure answers 1001 and this returns 1002.
        return Default() + 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSubclassWnd, CWnd)
    ON_MESSAGE(kAppMessage, OnAppMessage)
END_MESSAGE_MAP()

TEST_F(WndCore, SubclassingPutsTheMapBeforeThePreviousProcedure) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RawProc;
    wc.lpszClassName = "WndCoreRaw";
    ASSERT_NE(::RegisterClassA(&wc), 0);
    HWND hWnd = ::CreateWindowExA(0, "WndCoreRaw", "", WS_POPUP, 0, 0, 20, 20, NULL, NULL, NULL,
                                  NULL);
    // The log is a global that outlives a test, so it is emptied before anything is counted.
    g_rawLog.clear();
    CSubclassWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(hWnd));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC)), AfxGetAfxWndProc());
    // The handler for wParam 1 first sends wParam 2, which gives 1002 + 1 = 1003 in nested, and
    // then finishes its own call with 1001 + 1 = 1002. The raw procedure therefore logs 2 before
    // 1.
    EXPECT_EQ(::SendMessageA(hWnd, kAppMessage, 1, 0), 1002);
    EXPECT_EQ(wnd.nested, 1003);
    // Default() of the outer message handed the outer parameters on.
    ASSERT_EQ(g_rawLog.size(), 2u);
    EXPECT_EQ(g_rawLog[0].second, 2u);
    EXPECT_EQ(g_rawLog[1].second, 1u);

    // Gives the window back its old procedure and takes it from the object, so the next message
    // answers a plain 1005 without the added 1. From here the test itself must destroy the window,
    // and do so before unregistering its class.
    EXPECT_EQ(wnd.UnsubclassWindow(), hWnd);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC)), &RawProc);
    EXPECT_EQ(::SendMessageA(hWnd, kAppMessage, 5, 0), 1005);
    ::DestroyWindow(hWnd);
    ::UnregisterClassA("WndCoreRaw", NULL);
}

// ---- reflection and notifications ---------------------------------------------------------------

const UINT kIdReflect = 101, kIdReflectEx = 102, kIdPlain = 103, kIdColour = 104;

class CReflectButton : public CButton {
public:
    int clicks = 0;
    // Read by OnClickedEx only; the plain OnClicked handler has no way to pass a click on.
    BOOL passOn = FALSE;
    int notifies = 0;
    HBRUSH brush = NULL;

protected:
    afx_msg void OnClicked() { clicks++; }
    // For an _EX entry the return value decides the routing: TRUE means handled and ends it, FALSE
    // lets the parent's map see the notification too.
    afx_msg BOOL OnClickedEx() {
        clicks++;
        return !passOn;
    }
    // The value stored through pResult becomes the result of the WM_NOTIFY message. 77 differs
    // from the parent's 55, so the sender can tell who answered.
    afx_msg void OnCustomNotify(NMHDR*, LRESULT* pResult) {
        notifies++;
        *pResult = 77;
    }
    // Returning NULL means the control has no opinion and the parent's choice holds. The text
    // colour is set on the device context whichever brush is returned.
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) {
        pDC->SetTextColor(RGB(1, 2, 3));
        return nCtlColor == CTLCOLOR_BTN || nCtlColor == CTLCOLOR_STATIC ? brush : NULL;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectButton, CButton)
    ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
    ON_NOTIFY_REFLECT(NM_CLICK, OnCustomNotify)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CReflectExButton : public CReflectButton {
protected:
    // The derived map is searched before the base one, so its BN_CLICKED entry hides OnClicked and
    // one click raises the counter once. The NM_CLICK and colour entries are still inherited.
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectExButton, CReflectButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClickedEx)
END_MESSAGE_MAP()

class CNotifyParent : public CWnd {
public:
    std::vector<UINT> clicked;
    std::vector<UINT> notified;
    // Starts at a number that is no CTLCOLOR_ type, so a handler that never ran cannot look like a
    // match.
    UINT ctlColorType = 999;
    CWnd* ctlColorWnd = nullptr;
    bool ownColours = false;

protected:
    afx_msg void OnButton(UINT nID) { clicked.push_back(nID); }
    afx_msg void OnNotifyClick(UINT nID, NMHDR* pNMHDR, LRESULT* pResult) {
        notified.push_back(nID);
        *pResult = static_cast<LRESULT>(pNMHDR->code == NM_CLICK ? 55 : 0);
    }
    // CWnd::OnCtlColor is what offers the question to the control. With ownColours set the handler
    // returns before that call, so the parent's black brush wins without the control being asked.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
        ctlColorType = nCtlColor;
        ctlColorWnd = pWnd;
        if (ownColours)
            return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
        return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    DECLARE_MESSAGE_MAP()
};

// The ranges run from 101 to 103, so one handler serves all three buttons and learns from nID
// which of them it was.
BEGIN_MESSAGE_MAP(CNotifyParent, CWnd)
    ON_CONTROL_RANGE(BN_CLICKED, kIdReflect, kIdPlain, OnButton)
    ON_NOTIFY_RANGE(NM_CLICK, kIdReflect, kIdPlain, OnNotifyClick)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class WndReflect : public WndTest {
protected:
    // The base SetUp comes first, because it configures the display the windows are created on.
    void SetUp() override {
        WndTest::SetUp();
        ASSERT_TRUE(MakePopup(parent, 20, 20, 300, 200));
        ASSERT_TRUE(reflecting.Create("a", WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 50, 20),
                                      &parent, kIdReflect));
        ASSERT_TRUE(reflectingEx.Create("b", WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 30, 50, 50),
                                        &parent, kIdReflectEx));
        // Created through the bare API, so no framework object belongs to it and there is nothing
        // to reflect its notifications to.
        hPlain = ::CreateWindowExA(0, "BUTTON", "c", WS_CHILD | WS_VISIBLE, 0, 60, 50, 20,
                                   parent.m_hWnd, reinterpret_cast<HMENU>(kIdPlain), NULL, NULL);
    }
    // Sends what a button sends its parent when clicked: id in the low word, code in the high
    // word, and the control's handle in lParam. A non-zero lParam sets it apart from a menu
    // command.
    LRESULT Click(HWND hCtl) {
        return parent.SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hCtl), BN_CLICKED),
                                  reinterpret_cast<LPARAM>(hCtl));
    }
    // The header can live on the stack because SendMessage returns only after the handlers have
    // finished with it.
    LRESULT Notify(HWND hCtl, UINT code) {
        NMHDR hdr = {hCtl, static_cast<UINT_PTR>(::GetDlgCtrlID(hCtl)), code};
        return parent.SendMessage(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
    }
    // TearDown destroys the windows while these objects still exist, so their handles are already
    // cleared when the fixture's members are destructed.
    CNotifyParent parent;
    CReflectButton reflecting;
    CReflectExButton reflectingEx;
    HWND hPlain = NULL;
};

TEST_F(WndReflect, ControlsEatTheirOwnNotificationsFirst) {
    Click(reflecting.m_hWnd);
    EXPECT_EQ(reflecting.clicks, 1);
    EXPECT_TRUE(parent.clicked.empty());  // eaten by the control

    // The first click returns FALSE and reaches the parent as well; the second returns TRUE and
    // stops at the control. That gives two clicks in the button but a single id, 102, in the
    // parent.
    reflectingEx.passOn = TRUE;  // the _EX handler lets the parent have it too
    Click(reflectingEx.m_hWnd);
    reflectingEx.passOn = FALSE;
    Click(reflectingEx.m_hWnd);
    EXPECT_EQ(reflectingEx.clicks, 2);
    EXPECT_EQ(parent.clicked, std::vector<UINT>{kIdReflectEx});

    Click(hPlain);  // no object: straight to the parent's map
    EXPECT_EQ(parent.clicked.back(), kIdPlain);
}

TEST_F(WndReflect, NotificationsReachTheControlOrTheParentWithTheirResult) {
    EXPECT_EQ(Notify(reflecting.m_hWnd, NM_CLICK), 77);
    EXPECT_EQ(reflecting.notifies, 1);
    EXPECT_TRUE(parent.notified.empty());
    EXPECT_EQ(Notify(hPlain, NM_CLICK), 55);
    EXPECT_EQ(parent.notified, std::vector<UINT>{kIdPlain});
}

TEST_F(WndReflect, ControlColoursComeFromTheControlUnlessTheParentDecides) {
    CBrush red(RGB(255, 0, 0));
    reflecting.brush = red;
    // A real device context is needed, since the colour the control sets on it is read back below.
    HDC hDC = ::GetDC(parent.m_hWnd);
    LRESULT r = parent.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(hDC),
                                   reinterpret_cast<LPARAM>(reflecting.m_hWnd));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(r), static_cast<HBRUSH>(red));
    EXPECT_EQ(::GetTextColor(hDC), RGB(1, 2, 3));
    // The framework folds the separate WM_CTLCOLOR messages into one handler by subtracting
    // WM_CTLCOLORMSGBOX: 0x135 - 0x132 = 3, which is CTLCOLOR_BTN.
    EXPECT_EQ(parent.ctlColorType, static_cast<UINT>(CTLCOLOR_BTN));
    EXPECT_EQ(parent.ctlColorWnd, &reflecting);

    // A control answering no brush leaves it to the parent's default.
    reflecting.brush = NULL;
    parent.ownColours = true;
    r = parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hDC),
                           reinterpret_cast<LPARAM>(reflecting.m_hWnd));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(r), static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(parent.ctlColorType, static_cast<UINT>(CTLCOLOR_STATIC));
    ::ReleaseDC(parent.m_hWnd, hDC);
}

// ---- commands, pre-translation and command UI ---------------------------------------------------

const UINT kCmdRun = 40001, kCmdOff = 40002, kCmdChecked = 40003, kCmdNobody = 40004;

class CCommandWnd : public CWnd {
public:
    std::vector<UINT> ran;
    bool eatKeys = false;
    int keysSeen = 0;
    // Counts the key before deciding, so a window that eats it still shows that it was asked. TRUE
    // ends the walk and keeps the message from being dispatched.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN) {
            keysSeen++;
            if (eatKeys)
                return TRUE;
        }
        return CWnd::PreTranslateMessage(pMsg);
    }

protected:
    afx_msg void OnRun() { ran.push_back(kCmdRun); }
    afx_msg void OnOff() { ran.push_back(kCmdOff); }
    // Used in two ways: UpdateDialogControls greys the button through it, and a menu command with
    // this id is refused because of it.
    afx_msg void OnUpdateOff(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnUpdateChecked(CCmdUI* pCmdUI) {
        pCmdUI->SetCheck(1);
        pCmdUI->SetText("Ticked");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCommandWnd, CWnd)
    ON_COMMAND(kCmdRun, OnRun)
    ON_COMMAND(kCmdOff, OnOff)
    ON_UPDATE_COMMAND_UI(kCmdOff, OnUpdateOff)
    ON_UPDATE_COMMAND_UI(kCmdChecked, OnUpdateChecked)
END_MESSAGE_MAP()

class WndCommand : public WndTest {};

TEST_F(WndCommand, MenuCommandsAreRefusedWhileTheirUpdateHandlerDisablesThem) {
    CCommandWnd wnd;
    ASSERT_TRUE(MakePopup(wnd, 0, 0, 100, 100));
    wnd.SendMessage(WM_COMMAND, kCmdRun);
    // With lParam zero this counts as a menu command, so the framework asks the update handler
    // first. That one disables the command, and OnOff never runs although it is mapped.
    wnd.SendMessage(WM_COMMAND, kCmdOff);
    EXPECT_EQ(wnd.ran, std::vector<UINT>{kCmdRun});
}

TEST_F(WndCommand, DialogControlsTakeTheStateTheTargetsHandlersGive) {
    CCommandWnd wnd;
    ASSERT_TRUE(MakePopup(wnd, 0, 0, 200, 200));
    // Stacks the buttons 25 pixels apart by id: 40001 lies at the top, 40005 at 100.
    auto make = [&](const char* text, DWORD style, UINT id) {
        return ::CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | style, 0,
                                 static_cast<int>(id - kCmdRun) * 25, 80, 20, wnd.m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), NULL, NULL);
    };
    HWND hRun = make("run", BS_PUSHBUTTON, kCmdRun);
    HWND hOff = make("off", BS_PUSHBUTTON, kCmdOff);
    HWND hChecked = make("checked", BS_CHECKBOX, kCmdChecked);
    HWND hNobody = make("nobody", BS_PUSHBUTTON, kCmdNobody);
    HWND hAuto = make("auto", BS_AUTOCHECKBOX, kCmdNobody + 1);

    // TRUE also disables controls whose command has no handler. The run button has no update
    // handler, but its ON_COMMAND entry is enough to keep it enabled.
    wnd.UpdateDialogControls(&wnd, TRUE);
    EXPECT_TRUE(::IsWindowEnabled(hRun));
    EXPECT_FALSE(::IsWindowEnabled(hOff));
    EXPECT_EQ(::SendMessageA(hChecked, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(TextOf(hChecked), "Ticked");
    EXPECT_FALSE(::IsWindowEnabled(hNobody));  // no handler anywhere
    EXPECT_TRUE(::IsWindowEnabled(hAuto));     // auto check boxes work by themselves

    // Without disabling, a control nobody handles keeps its state.
    ::EnableWindow(hNobody, TRUE);
    wnd.UpdateDialogControls(&wnd, FALSE);
    EXPECT_TRUE(::IsWindowEnabled(hNobody));
}

TEST_F(WndCommand, PreTranslationWalksFromTheTargetUpToTheStopWindow) {
    CCommandWnd top, middle;
    ASSERT_TRUE(MakePopup(top, 0, 0, 200, 200));
    ASSERT_TRUE(middle.Create(NULL, NULL, WS_VISIBLE, CRect(0, 0, 100, 100), &top, 1));
    HWND hLeaf = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                   middle.m_hWnd, NULL, NULL, NULL);
    // Built by hand and passed straight to the walk, so it never enters the queue. It is addressed
    // to the leaf, which has no object of its own, and the first window asked is therefore its
    // parent.
    MSG msg = {hLeaf, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(top.m_hWnd, &msg));
    EXPECT_EQ(middle.keysSeen, 1);
    EXPECT_EQ(top.keysSeen, 1);  // the stop window is asked too

    EXPECT_FALSE(CWnd::WalkPreTranslateTree(middle.m_hWnd, &msg));
    EXPECT_EQ(top.keysSeen, 1);  // not beyond it

    middle.eatKeys = true;
    // The walk goes upwards, so middle eats the key before top is reached and top's count stays at
    // 1.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(top.m_hWnd, &msg));
    EXPECT_EQ(top.keysSeen, 1);
}

// ---- the modal loop -----------------------------------------------------------------------------

class CModalWnd : public CWnd {
public:
    int kicks = 0;
    int maxKicks = 3;
    bool endOnCancel = true;

protected:
    // A non-zero answer asks for another idle kick. With maxKicks 3 the counts 0 and 1 give 1 < 3
    // and 2 < 3, and count 2 gives 3 < 3, which is false: three kicks in all.
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM lCount) {
        kicks++;
        return lCount + 1 < maxKicks;
    }
    // Turns the posted wParam into the return value of RunModalLoop, so posting 5 makes the loop
    // return 5.
    afx_msg LRESULT OnEnd(WPARAM wParam, LPARAM) {
        EndModalLoop(static_cast<int>(wParam));
        return 0;
    }
    afx_msg void OnCancel() {
        if (endOnCancel)
            EndModalLoop(IDCANCEL);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CModalWnd, CWnd)
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
    ON_MESSAGE(kAppMessage, OnEnd)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

class WndModal : public WndTest {};

TEST_F(WndModal, RunsUntilEndModalLoopWithIdleKicks) {
    CModalWnd wnd;
    ASSERT_TRUE(MakePopup(wnd, 0, 0, 100, 100));
    // Must stay alive until the loop has returned, as its hook refers to this object; the
    // destructor takes the hook away.
    IdleScript script;
    script.Then([&] { wnd.PostMessage(kAppMessage, 5); });
    EXPECT_EQ(wnd.RunModalLoop(), 5);
    EXPECT_EQ(wnd.kicks, 3);  // until the window wanted no more
    EXPECT_FALSE(wnd.m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL));
}

TEST_F(WndModal, NobodyAnsweringCancelsTheLoop) {
    plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::Cancel);
    CModalWnd wnd;
    ASSERT_TRUE(MakePopup(wnd, 0, 0, 100, 100));
    EXPECT_EQ(wnd.RunModalLoop(MLF_NOKICKIDLE), IDCANCEL);

    // A window that ignores Cancel still gets out.
    wnd.endOnCancel = false;
    // OnCancel now does nothing, so IDCANCEL can no longer come from the window's own EndModalLoop
    // call.
    EXPECT_EQ(wnd.RunModalLoop(MLF_NOKICKIDLE), IDCANCEL);
}

TEST_F(WndModal, QuitEndsTheLoopAndIsPostedAgain) {
    CModalWnd wnd;
    ASSERT_TRUE(MakePopup(wnd, 0, 0, 100, 100));
    ::PostQuitMessage(3);
    EXPECT_EQ(wnd.RunModalLoop(MLF_NOKICKIDLE), -1);
    MSG msg;
    // Taking WM_QUIT out of the queue matters beyond the check: Pump posts a quit again and stops
    // at it, so one left here would cut short the pumping in TearDown.
    ASSERT_TRUE(::PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

// ---- members ------------------------------------------------------------------------------------

class CFakeFrame : public CWnd {
public:
    // This answer is all the frame search looks at, so a plain window can play the part of a
    // frame.
    BOOL IsFrameWnd() const override { return TRUE; }
};

class WndMembers : public WndTest {};

TEST_F(WndMembers, ParentFramesAreTheNearestAndTheOuterMostFrame) {
    CFakeFrame outer, inner;
    CWnd leaf;
    ASSERT_TRUE(MakePopup(outer, 0, 0, 300, 300));
    ASSERT_TRUE(inner.Create(NULL, NULL, WS_VISIBLE, CRect(0, 0, 200, 200), &outer, 1));
    ASSERT_TRUE(leaf.Create(NULL, NULL, WS_VISIBLE, CRect(0, 0, 50, 50), &inner, 2));
    // The objects are not really CFrameWnd, so the pointers are cast back for comparison only and
    // never used as frames.
    EXPECT_EQ(reinterpret_cast<CWnd*>(leaf.GetParentFrame()), &inner);
    EXPECT_EQ(reinterpret_cast<CWnd*>(leaf.GetTopLevelFrame()), &outer);
    // GetParentFrame begins its search at the parent and so finds nothing for the outermost
    // window, while GetTopLevelFrame may answer the window itself.
    EXPECT_EQ(reinterpret_cast<CWnd*>(outer.GetParentFrame()), nullptr);
    EXPECT_EQ(reinterpret_cast<CWnd*>(outer.GetTopLevelFrame()), &outer);
}

TEST_F(WndMembers, CenterWindowKeepsTheWindowOnTheWorkArea) {
    CWnd owner, popup;
    ASSERT_TRUE(MakePopup(owner, 100, 100, 200, 100));
    LPCTSTR cls = AfxRegisterWndClass(0);
    // For a WS_POPUP window the handle passed as parent becomes its owner, and CenterWindow
    // centres such a window on its owner.
    ASSERT_TRUE(popup.CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, owner.m_hWnd, NULL));
    ASSERT_EQ(::GetWindow(popup.m_hWnd, GW_OWNER), owner.m_hWnd);
    popup.CenterWindow();
    CRect rc;
    popup.GetWindowRect(&rc);
    // Half of the spare room on each axis: 100 + 60 = 160 across and 100 + 30 = 130 down.
    EXPECT_EQ(rc.TopLeft(), CPoint(100 + (200 - 80) / 2, 100 + (100 - 40) / 2));

    // An owner near the edge: the window stays on the screen.
    owner.MoveWindow(600, 440, 200, 100);
    popup.CenterWindow();
    popup.GetWindowRect(&rc);
    // Centring alone would place the popup at (660, 470), past the 640 by 480 screen that SetUp
    // configures. It is pushed back until its right and bottom edges touch the limits, which puts
    // its corner at (560, 440).
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
}

TEST_F(WndMembers, StylesDialogItemsAndRadioGroups) {
    CWnd wnd;
    ASSERT_TRUE(MakePopup(wnd, 0, 0, 200, 200));
    EXPECT_TRUE(wnd.ModifyStyle(0, WS_BORDER));
    EXPECT_TRUE(wnd.GetStyle() & WS_BORDER);
    EXPECT_FALSE(wnd.ModifyStyle(0, WS_BORDER));  // no change
    for (int i = 0; i < 3; i++)
        ::CreateWindowExA(0, "BUTTON", "r", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, i * 20,
                          60, 18, wnd.m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(10 + i)),
                          NULL, NULL);
    EXPECT_EQ(wnd.GetCheckedRadioButton(10, 12), 0);
    wnd.CheckRadioButton(10, 12, 11);
    EXPECT_EQ(wnd.GetCheckedRadioButton(10, 12), 11);
    wnd.SetDlgItemText(12, "third");
    CString text;
    EXPECT_EQ(wnd.GetDlgItemText(12, text), 5);
    EXPECT_EQ(text, "third");
    // The last argument makes the number signed, so the control's text is -12 and not a huge
    // unsigned value. Reading it back needs the same flag.
    wnd.SetDlgItemInt(10, static_cast<UINT>(-12), TRUE);
    BOOL bOK = FALSE;
    EXPECT_EQ(static_cast<int>(wnd.GetDlgItemInt(10, &bOK, TRUE)), -12);
    EXPECT_TRUE(bOK);
}

class CCounterWnd : public CWnd {
public:
    int hits = 0;

protected:
    afx_msg LRESULT OnCount(WPARAM, LPARAM) { return ++hits; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCounterWnd, CWnd)
    ON_MESSAGE(kAppMessage, OnCount)
END_MESSAGE_MAP()

TEST_F(WndMembers, MessagesToDescendantsReachEveryLevel) {
    CCounterWnd top, child, grandchild;
    ASSERT_TRUE(MakePopup(top, 0, 0, 200, 200));
    ASSERT_TRUE(child.Create(NULL, NULL, WS_VISIBLE, CRect(0, 0, 100, 100), &top, 1));
    ASSERT_TRUE(grandchild.Create(NULL, NULL, WS_VISIBLE, CRect(0, 0, 50, 50), &child, 2));
    // The first FALSE keeps the message to direct children, so the grandchild gets nothing.
    top.SendMessageToDescendants(kAppMessage, 0, 0, FALSE);
    EXPECT_EQ(child.hits, 1);
    EXPECT_EQ(grandchild.hits, 0);
    // The first TRUE goes down through all levels and the second limits the message to windows
    // with a permanent object, which both descendants have. The window that sends is not among the
    // receivers, so top stays at 0.
    top.SendMessageToDescendants(kAppMessage, 0, 0, TRUE, TRUE);
    EXPECT_EQ(child.hits, 2);
    EXPECT_EQ(grandchild.hits, 1);
    EXPECT_EQ(top.hits, 0);
}

}  // namespace
