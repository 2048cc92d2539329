// Dialogs from resource templates driven by injected input: the members go into the controls and
// back (DoDataExchange), validation keeps the dialog open on the field at fault, and the modal run
// answers OK, Cancel, the unanswered policy and WM_QUIT as the framework does.
#include <string>
#include <vector>

#include "wnd_kit.h"

using namespace wndtest;

namespace {

// Form dialog used by the modal tests and one modeless test. DoDataExchange moves the exchanged
// members both ways: out to the controls when the base OnInitDialog runs, back when OK saves. The
// starting values pass both validations ("Bob" is 3 of at most 10 characters, 5 lies in 1 to 99),
// so a dialog nobody edits can end with OK.
class CFormDlg : public CDialog {
public:
    explicit CFormDlg(CWnd* pParent = NULL) : CDialog(IDD_WND_FORM, pParent) {}

    CString m_name = "Bob";
    int m_check = 0;
    CString m_colour = "Red";
    int m_number = 5;
    int m_radio = 0;
    // Counts EN_CHANGE from the name edit. Replacing "Bob" by "Alice" gives 3 backspaces plus 5
    // letters, so 8.
    int nameChanges = 0;
    int kicks = 0;

protected:
    // Each DDV call stands directly after the DDX call for the same control, because a failed
    // check returns the focus to the control exchanged last. A failure throws, so the lines below
    // it are skipped and their members keep their old values.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_WND_NAME, m_name);
        DDV_MaxChars(pDX, m_name, 10);
        DDX_Check(pDX, IDC_WND_CHECK, m_check);
        DDX_CBString(pDX, IDC_WND_COLOUR, m_colour);
        DDX_Text(pDX, IDC_WND_NUMBER, m_number);
        // The check sees a member that DDX_Text has already written. After typing 500 and pressing
        // OK, m_number holds 500 until a later save replaces it.
        DDV_MinMaxInt(pDX, m_number, 1, 99);
        // The member is the zero-based position in the radio group, so 0 checks the first button
        // and choosing IDC_WND_RADIO3 saves 2.
        DDX_Radio(pDX, IDC_WND_RADIO1, m_radio);
    }
    BOOL OnInitDialog() override {
        // The list must be filled before the base call below, since that call runs the exchange
        // and DDX_CBString selects m_colour from the strings already there.
        for (const char* colour : {"Red", "Green", "Blue"})
            SendDlgItemMessage(IDC_WND_COLOUR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
        return CDialog::OnInitDialog();
    }
    afx_msg void OnNameChange() { nameChanges++; }
    // The modal loop sends WM_KICKIDLE when its queue runs empty. Returning FALSE says there is no
    // more idle work, so the loop waits for the next message instead of kicking again.
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM) {
        kicks++;
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFormDlg, CDialog)
    ON_EN_CHANGE(IDC_WND_NAME, OnNameChange)
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

HWND Item(HWND hDlg, int nID) { return ::GetDlgItem(hDlg, nID); }

// Clicks near the right end of an edit (the caret after the text).
void ClickEditEnd(HWND hEdit) {
    RECT rc;
    ::GetClientRect(hEdit, &rc);
    // Three pixels in from the right edge is still inside the client area, and with text shorter
    // than the edit it lies beyond the last character.
    POINT pt = ScreenPoint(hEdit, rc.right - 3, rc.bottom / 2);
    plat::user::InjectClick(pt.x, pt.y);
}

// Backspace as the keyboard makes it: the key and its character.
void Backspaces(int n) {
    for (int i = 0; i < n; i++) {
        plat::user::InjectKey(VK_BACK, true);
        plat::user::InjectChar('\b');
        plat::user::InjectKey(VK_BACK, false);
    }
}

class MfcDialogForm : public WndTest {
protected:
    // Every message box is answered OK and its text kept.
    void AnswerBoxes() {
        // The lambda keeps a pointer to the fixture, so the answerer must not be called after the
        // fixture is gone. Returning IDOK lets the code that raised the box carry on.
        plat::user::SetMessageBoxAnswerer([this](HWND, const std::string& text, const std::string&,
                                                 UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    std::vector<std::string> boxes;
};

TEST_F(MfcDialogForm, TypingCheckingAndChoosingReachTheMembersOnOK) {
    CFormDlg dlg;
    HWND hDlg = NULL;
    std::string shownName, shownNumber, shownColour;
    // Starts at a value that neither button state uses, so the check below fails if the script
    // step does not run.
    LRESULT shownRadio = -1;
    IdleScript script;
    // The steps are set up before DoModal because that call returns only when the dialog has
    // ended. What the controls showed is copied into locals, as the windows no longer exist when
    // the expectations run.
    script
        .Then([&](plat::user::ModalKind, HWND h) {
            hDlg = h;
            // The members were put into the controls.
            shownName = TextOf(Item(h, IDC_WND_NAME));
            shownNumber = TextOf(Item(h, IDC_WND_NUMBER));
            shownColour = TextOf(Item(h, IDC_WND_COLOUR));
            shownRadio = ::SendMessageA(Item(h, IDC_WND_RADIO1), BM_GETCHECK, 0, 0);
            ClickEditEnd(Item(h, IDC_WND_NAME));
            // Three backspaces remove "Bob" from the end, leaving an empty edit for the new name.
            Backspaces(3);
            plat::user::InjectText("Alice");
            ClickCentre(Item(h, IDC_WND_CHECK));
            plat::user::InjectKeyPress(VK_TAB);   // on to the colour list
            plat::user::InjectKeyPress(VK_DOWN);  // Red -> Green
            ClickEditEnd(Item(h, IDC_WND_NUMBER));
            // One backspace removes the initial "5", so the edit holds "42" and not "542".
            Backspaces(1);
            plat::user::InjectText("42");
            ClickCentre(Item(h, IDC_WND_RADIO3));
        })
        .Then([&](plat::user::ModalKind, HWND h) { ClickCentre(Item(h, IDOK)); });

    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shownName, "Bob");
    EXPECT_EQ(shownNumber, "5");
    EXPECT_EQ(shownColour, "Red");
    EXPECT_EQ(shownRadio, BST_CHECKED);
    EXPECT_EQ(dlg.m_name, "Alice");
    EXPECT_EQ(dlg.m_check, 1);
    EXPECT_EQ(dlg.m_colour, "Green");
    EXPECT_EQ(dlg.m_number, 42);
    EXPECT_EQ(dlg.m_radio, 2);
    // Notifications of the typing came through the map; the initial fill sent none.
    EXPECT_EQ(dlg.nameChanges, 8);
    // DoModal destroys the window and detaches the object before it returns, which is why the
    // handle was saved in the first step.
    EXPECT_FALSE(::IsWindow(hDlg));
    EXPECT_EQ(dlg.m_hWnd, HWND(NULL));
}

TEST_F(MfcDialogForm, FailedValidationKeepsTheDialogOnTheField) {
    AnswerBoxes();
    CFormDlg dlg;
    int focusId = 0;
    // 99 is neither of the expected positions, so an EM_GETSEL that writes nothing is noticed.
    DWORD selStart = 99, selEnd = 99;
    bool stillOpen = false;
    IdleScript script;
    script
        .Then([&](plat::user::ModalKind, HWND h) {
            ClickEditEnd(Item(h, IDC_WND_NUMBER));
            plat::user::InjectText("00");  // 500: out of range
            ClickCentre(Item(h, IDOK));
        })
        .Then([&](plat::user::ModalKind, HWND h) {
            // Runs after the first OK has failed: the save threw, the box was answered and the
            // dialog did not end. Focus and selection are read before more typing changes them.
            stillOpen = ::IsWindowVisible(h) != FALSE;
            HWND hFocus = ::GetFocus();
            focusId = ::GetDlgCtrlID(hFocus);
            ::SendMessageA(hFocus, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                           reinterpret_cast<LPARAM>(&selEnd));
            // The failed check selected all of "500", so this one key leaves "7", which lies in 1
            // to 99, and the second OK succeeds.
            plat::user::InjectText("7");  // replaces the selected text
            ClickCentre(Item(h, IDOK));
        });

    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(stillOpen);
    // Stops the test here on a wrong count, because indexing an empty vector below would be
    // undefined.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Please enter an integer between 1 and 99.");
    EXPECT_EQ(focusId, IDC_WND_NUMBER);
    EXPECT_EQ(selStart, 0u);
    EXPECT_EQ(selEnd, 3u);
    EXPECT_EQ(dlg.m_number, 7);
    // The framework's box carries the exclamation mark.
    auto recorded = plat::user::RecordedMessageBoxes();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(MfcDialogForm, EscapeCancelsAndLeavesTheMembers) {
    CFormDlg dlg;
    IdleScript script;
    script
        .Then([&](plat::user::ModalKind, HWND h) {
            ClickEditEnd(Item(h, IDC_WND_NAME));
            plat::user::InjectText("ZZ");
        })
        .Then([&] { plat::user::InjectKeyPress(VK_ESCAPE); });
    // Cancelling does no saving exchange, so the typed "ZZ" stays in the control and is lost with
    // the window.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_name, "Bob");
}

// No input is injected, so each run ends by the policy in force. The same object can run twice
// because the first DoModal leaves it without a window.
TEST_F(MfcDialogForm, UnansweredDialogsEndByThePolicy) {
    CFormDlg dlg;
    plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::Cancel);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::DefaultButton);
    EXPECT_EQ(dlg.DoModal(), IDOK);  // the default button validates and ends
    auto dialogs = plat::dialogs::RecordedDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].result, IDCANCEL);
    EXPECT_EQ(dialogs[1].result, IDOK);
}

TEST_F(MfcDialogForm, EndDialogDuringInitialisationNeedsNoLoop) {
    class CQuickDlg : public CFormDlg {
        BOOL OnInitDialog() override {
            CFormDlg::OnInitDialog();
            // Ending the dialog here clears the state that keeps the modal loop going, so DoModal
            // returns 17 without entering it. The empty record below confirms that no dialog was
            // left waiting for an answer.
            EndDialog(17);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), 17);
    EXPECT_TRUE(plat::dialogs::RecordedDialogs().empty());
}

TEST_F(MfcDialogForm, ModalDialogsDisableTheOwnerCentreAndGetIdleTime) {
    CWnd owner;
    LPCTSTR cls = AfxRegisterWndClass(0);
    ASSERT_TRUE(owner.CreateEx(0, cls, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, NULL, NULL));
    CFormDlg dlg(&owner);
    // Starts as true, the opposite of the expected value, so a step that never ran cannot pass the
    // check.
    bool ownerEnabled = true;
    CRect rc;
    IdleScript script;
    script.Then([&](plat::user::ModalKind, HWND h) {
        // The owner is disabled only while the dialog is up, so this has to be sampled inside the
        // modal run. It is enabled again by the time DoModal returns.
        ownerEnabled = owner.IsWindowEnabled() != FALSE;
        ::GetWindowRect(h, &rc);
        ClickCentre(Item(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    // The owner covers 0,0 to 640,480, so its centre is 320,240. One pixel of tolerance allows for
    // the halving of odd sizes.
    EXPECT_NEAR((rc.left + rc.right) / 2, 320, 1);
    EXPECT_NEAR((rc.top + rc.bottom) / 2, 240, 1);
    EXPECT_GT(dlg.kicks, 0);
}

// A dialog the program runs over its frame while another dialog holds the frame disabled (a
// warning from a timer): when it ends, the keys go back to the open dialog, so Escape closes it,
// and after that to the frame.
TEST_F(MfcDialogForm, ADialogOverTheFrameOfAnOpenDialogGivesTheKeysBackToIt) {
    CWnd owner;
    LPCTSTR cls = AfxRegisterWndClass(0);
    ASSERT_TRUE(owner.CreateEx(0, cls, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, NULL, NULL));
    CFormDlg open(&owner);
    HWND openWnd = NULL;
    bool keysToOpen = false;
    // Tells whether typing would reach the window: the focus is on it or on one of its children,
    // and it is also the active window. The null test comes first because no window may have the
    // focus.
    auto keysReach = [](HWND window) {
        HWND focus = ::GetFocus();
        return focus && (focus == window || ::IsChild(window, focus)) && ::GetActiveWindow() == window;
    };
    IdleScript script;
    // The first step does not return until the nested DoModal ends, so the second step runs inside
    // the warning's own loop. Its Escape ends the warning, the first step then goes on to sample
    // the focus, and the third step's Escape is left for the open dialog.
    script
        .Then([&](plat::user::ModalKind, HWND h) {
            openWnd = h;
            CFormDlg warning(&owner);
            EXPECT_EQ(warning.DoModal(), IDCANCEL);
            // Must follow the nested DoModal directly: the question is where the keys go once the
            // warning has closed and before any other input.
            keysToOpen = keysReach(h);
        })
        .Then([] { plat::user::InjectKeyPress(VK_ESCAPE); })   // the warning's
        .Then([] { plat::user::InjectKeyPress(VK_ESCAPE); });  // the open dialog's, when it has the keys
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_TRUE(keysToOpen);
    EXPECT_EQ(script.StepsRun(), 3u);
    EXPECT_TRUE(keysReach(owner.GetSafeHwnd()));
}

TEST_F(MfcDialogForm, ModelessDialogsNavigateThroughThePreTranslation) {
    CFormDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_WND_FORM));
    EXPECT_TRUE(dlg.IsWindowVisible());
    // The flag belongs to the modal loop. A dialog made by Create has no such loop and relies on
    // the program's message pump.
    EXPECT_EQ(dlg.m_nFlags & WF_CONTINUEMODAL, 0u);
    Pump();
    // The dialog manager's keys work through the framework's walk (IsDialogMessage).
    ::SetFocus(Item(dlg.m_hWnd, IDC_WND_NAME));
    plat::user::InjectKeyPress(VK_TAB);
    // Injected keys are only queued. The focus moves from the name to the check box when the pump
    // handles the Tab.
    Pump();
    EXPECT_EQ(::GetFocus(), Item(dlg.m_hWnd, IDC_WND_CHECK));
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, HWND(NULL));
}

// ---- data exchange rules ------------------------------------------------------------------------

class MfcDialogData : public WndTest {
protected:
    // Uses a plain CDialog with no exchange of its own, so the tests can call the DDX and DDV
    // functions one at a time on its edit.
    void SetUp() override {
        WndTest::SetUp();
        ASSERT_TRUE(dlg.Create(IDD_WND_PARSE));
        hEdit = ::GetDlgItem(dlg.m_hWnd, IDC_WND_TEXT);
        plat::user::SetMessageBoxAnswerer([this](HWND, const std::string& text,
                                                 const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    // Saves the edit's text into value; false when the exchange failed.
    template <class T>
    bool Save(const char* text, T& value) {
        ::SetWindowTextA(hEdit, text);
        // TRUE makes the exchange run from control to variable. A failed parse shows a box, which
        // the answerer records, and then throws.
        CDataExchange dx(&dlg, TRUE);
        try {
            DDX_Text(&dx, IDC_WND_TEXT, value);
            return true;
        } catch (CUserException* e) {
            // The framework throws its exceptions by pointer, and the one who catches them has to
            // release them with Delete.
            e->Delete();
            return false;
        }
    }
    // Takes the value by copy so that constants can be passed, while DDX_Text still gets a
    // variable to refer to. T picks the overload and with it the number of digits shown.
    template <class T>
    std::string Load(T value) {
        CDataExchange dx(&dlg, FALSE);
        DDX_Text(&dx, IDC_WND_TEXT, value);
        return TextOf(hEdit);
    }
    CDialog dlg;
    HWND hEdit = NULL;
    std::vector<std::string> boxes;
};

TEST_F(MfcDialogData, IntegersParseAsTheFrameworkDoes) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Surrounding blanks and a plus sign are accepted and trailing letters are not. A zero counts
    // only when its first character is 0, so "-0" fails. Too large a number is no failure: it is
    // cut to the largest int.
    const Case cases[] = {
        {"42", true, 42},      {"  -7\t", true, -7}, {"+5", true, 5},
        {"0", true, 0},        {"-0", false, 0},     {"", false, 0},
        {"12x", false, 0},     {"x", false, 0},      {"99999999999", true, 2147483647},
    };
    for (const Case& c : cases) {
        // -1 is the expected value of no row, so finding it again after a failure shows that the
        // variable was left alone.
        int value = -1;
        EXPECT_EQ(Save(c.text, value), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, -1) << c.text;
    }
    // The four failing rows are "-0", the empty text, "12x" and "x".
    EXPECT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], "Please enter an integer.");

    UINT u = 1;
    EXPECT_FALSE(Save("-1", u));
    EXPECT_EQ(boxes.back(), "Please enter a positive integer.");
    // Above the largest int but below 4294967296, so this passes only if the text is parsed as
    // unsigned.
    EXPECT_TRUE(Save("4000000000", u));
    EXPECT_EQ(u, 4000000000u);
    BYTE b = 0;
    EXPECT_FALSE(Save("256", b));
    EXPECT_EQ(boxes.back(), "Please enter an integer between 0 and 255.");
    EXPECT_TRUE(Save("255", b));
    EXPECT_EQ(b, 255);
    short s = 0;
    // 40000 is above 32767, the largest short, and is refused rather than cut down.
    EXPECT_FALSE(Save("40000", s));
    EXPECT_TRUE(Save("-40", s));
    EXPECT_EQ(s, -40);
}

TEST_F(MfcDialogData, RealsParseAndShowWithTheirDigits) {
    double d = 0;
    EXPECT_TRUE(Save("2.5", d));
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_TRUE(Save(".5", d));
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_TRUE(Save("1e3", d));
    EXPECT_DOUBLE_EQ(d, 1000);
    EXPECT_FALSE(Save(".0", d));  // reads as zero without a leading 0
    EXPECT_FALSE(Save("inf", d));
    EXPECT_EQ(boxes.back(), "Please enter a number.");
    EXPECT_EQ(Load(0.1), "0.1");
    // A double is shown with 15 significant digits and a float with 6, which hides the rounding
    // error that more digits would reveal.
    EXPECT_EQ(Load(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(Load(1.0f / 3), "0.333333");
    EXPECT_EQ(Load(-12), "-12");
}

TEST_F(MfcDialogData, FailureTakesTheFocusBackToTheField) {
    ::SetFocus(dlg.m_hWnd);
    int value = 0;
    EXPECT_FALSE(Save("abc", value));
    EXPECT_EQ(::GetFocus(), hEdit);
    DWORD start = 9, end = 9;
    ::SendMessageA(hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    // The selection covers all of "abc", from 0 to 3, so the next key typed replaces the bad text.
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
}

TEST_F(MfcDialogData, RangesAndLengthsAreCheckedOnlyWhenSaving) {
    CString text = "abcdef";
    {
        CDataExchange dx(&dlg, FALSE);
        DDX_Text(&dx, IDC_WND_TEXT, text);
        DDV_MaxChars(&dx, text, 4);  // loading limits the edit instead
    }
    // The limit holds for typing only. The six characters loaded above stay in the edit although
    // they exceed it.
    EXPECT_EQ(::SendMessageA(hEdit, EM_GETLIMITTEXT, 0, 0), 4);
    CDataExchange dx(&dlg, TRUE);
    // Runs one check and turns its exception into a bool, so several failures can be tested in a
    // row. Other exception types pass through and fail the test.
    auto fails = [](auto&& check) {
        try {
            check();
        } catch (CUserException* e) {
            e->Delete();
            return true;
        }
        return false;
    };
    EXPECT_TRUE(fails([&] { DDV_MaxChars(&dx, text, 4); }));
    EXPECT_EQ(boxes.back(), "Please enter no more than 4 characters.");
    EXPECT_TRUE(fails([&] { DDV_MinMaxDouble(&dx, 2.5, 3.0, 4.5); }));
    EXPECT_EQ(boxes.back(), "Please enter a number between 3 and 4.5.");
    EXPECT_TRUE(fails([&] { DDV_MinMaxUInt(&dx, 7, 10, 20); }));
    EXPECT_EQ(boxes.back(), "Please enter an integer between 10 and 20.");
    DDV_MinMaxInt(&dx, 10, 10, 20);  // the bounds are inside
    CDataExchange load(&dlg, FALSE);
    DDV_MinMaxInt(&load, 99, 10, 20);  // nothing checked while loading
    // One box for each of the three failures; the value on the bound and the loading exchange
    // added none.
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(MfcDialogData, UpdateDataReportsFailureWithoutThrowing) {
    class CCheckedDlg : public CDialog {
    public:
        int value = 0;
        void DoDataExchange(CDataExchange* pDX) override {
            DDX_Text(pDX, IDC_WND_TEXT, value);
            DDV_MinMaxInt(pDX, value, 0, 10);
        }
    } checked;
    ASSERT_TRUE(checked.Create(IDD_WND_PARSE));
    ::SetDlgItemTextA(checked.m_hWnd, IDC_WND_TEXT, "11");
    // 11 is above the limit of 10, so the check throws inside DoDataExchange. UpdateData catches
    // that and returns FALSE.
    EXPECT_FALSE(checked.UpdateData(TRUE));
    ::SetDlgItemTextA(checked.m_hWnd, IDC_WND_TEXT, "3");
    EXPECT_TRUE(checked.UpdateData(TRUE));
    EXPECT_EQ(checked.value, 3);
    checked.DestroyWindow();
}

}  // namespace
