// MessageBox: the buttons of each type, the answer of a click, a key, the answerer, a script or
// the unanswered policy; its layout from the message font; modality.
#include "dlg_kit.h"

namespace {

using dlgtest::DialogTest;
using plat::dialogs::DialogKind;
using plat::dialogs::Unanswered;

// The boxes run for real: MessageBoxA does not return until its modal loop ends, and the steps act
// from inside that loop. Steps therefore has to be called before the box is shown, and what a step
// captures by reference has to outlive the MessageBoxA call.
class MessageBoxTest : public DialogTest {
protected:
    // Window class names compare without regard to case, so both sides are brought to capitals.
    // The cast to unsigned char keeps toupper defined for characters above 127.
    static std::string Upper(std::string s) {
        for (char& c : s)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return s;
    }
    // The box the steps see (the innermost modal loop's window).
    static std::vector<int> ButtonIds(HWND box) {
        // The walk follows the sibling order of the children, and the tests compare the list
        // exactly, so the order of the buttons counts as much as which ones are there. The class
        // check leaves out the text and the icon.
        std::vector<int> ids;
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (Upper(ClassOf(c)) == "BUTTON")
                ids.push_back(GetDlgCtrlID(c));
        return ids;
    }
};

TEST_F(MessageBoxTest, EachTypeShowsItsButtonsAndAClickAnswers) {
    const struct {
        UINT type;
        std::vector<int> buttons;
        int click;
    } cases[] = {
        {MB_OK, {IDOK}, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDNO},
        {MB_YESNO, {IDYES, IDNO}, IDYES},
        {MB_RETRYCANCEL | MB_HELP, {IDRETRY, IDCANCEL, IDHELP}, IDRETRY},
    };
    for (const auto& c : cases) {
        std::vector<int> seen;
        int click = c.click;
        // The first step only looks and the second clicks. After the click the box is gone, so its
        // children have to be read one idle moment earlier.
        Steps({[&](HWND box) { seen = ButtonIds(box); },
               [click](HWND box) { Click(GetDlgItem(box, click)); }});
        EXPECT_EQ(MessageBoxA(nullptr, "Save the changes?", "Kavlo", c.type), c.click);
        EXPECT_EQ(seen, c.buttons);
    }
    // Every box was recorded with its answer.
    auto boxes = plat::user::RecordedMessageBoxes();
    // One record per row of the table. The check is an ASSERT because the next lines index the
    // list: boxes[3] is the fourth row, MB_YESNOCANCEL, which was answered by clicking No.
    ASSERT_EQ(boxes.size(), std::size(cases));
    EXPECT_EQ(boxes[3].text, "Save the changes?");
    EXPECT_EQ(boxes[3].caption, "Kavlo");
    EXPECT_EQ(boxes[3].answer, IDNO);
}

TEST_F(MessageBoxTest, KeysPressTheDefaultButtonOrCancel) {
    const struct {
        UINT type;
        UINT key;
        int focus;  // the default button has the focus
        int answer;
    } cases[] = {
        {MB_YESNO, VK_RETURN, IDYES, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, VK_RETURN, IDCANCEL, IDCANCEL},
        {MB_OKCANCEL, VK_ESCAPE, IDOK, IDCANCEL},
        {MB_OK, VK_ESCAPE, IDOK, IDOK},  // the only button
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, VK_RETURN, IDRETRY, IDRETRY},
    };
    for (const auto& c : cases) {
        UINT key = c.key;
        int focus = 0;
        // The focus is read before the key goes in, while the box still exists. In the MB_OKCANCEL
        // row it is on OK and Escape still answers IDCANCEL, so Escape does not simply press the
        // focused button.
        Steps({[&](HWND) { focus = GetDlgCtrlID(GetFocus()); }, [key](HWND) { Key(key); }});
        EXPECT_EQ(MessageBoxA(nullptr, "Text", "Caption", c.type), c.answer) << c.type;
        EXPECT_EQ(focus, c.focus) << c.type;
    }
    // Escape does nothing in a box without a way out: the next key answers.
    Steps({[](HWND) { Key(VK_ESCAPE); }, [](HWND box) { Click(GetDlgItem(box, IDNO)); }});
    // MB_YESNO has no Cancel button for Escape to press. Two steps run means the box was still
    // there after the first one, and IDNO comes from the click of the second.
    EXPECT_EQ(MessageBoxA(nullptr, "Text", "Caption", MB_YESNO), IDNO);
    EXPECT_EQ(StepsRun(), 2u);
}

TEST_F(MessageBoxTest, TheAnswererAndScriptsAnswerWithoutInput) {
    // The window manager's answerer goes first, and no box appears.
    int windowsBefore = plat::user::WindowCount();
    // Answers by the text alone: "Retry?" gets IDRETRY, other texts get 0.
    plat::user::SetMessageBoxAnswerer([](HWND, const std::string& text, const std::string&, UINT) {
        return text == "Retry?" ? IDRETRY : 0;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Retry?", "Disk", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(plat::user::WindowCount(), windowsBefore);
    // Taken away so that the next box is answered by the script and nothing else.
    plat::user::SetMessageBoxAnswerer(nullptr);

    // A scripted answer presses its button in the box; one for another kind waits.
    plat::dialogs::PushButton(DialogKind::FileDialog, IDOK);
    // The file dialog's answer was pushed first, yet the box takes this one. The single answer
    // still pending afterwards is the file dialog's.
    plat::dialogs::PushButton(DialogKind::MessageBox, IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Replace it?", "Save", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(plat::dialogs::PendingAnswers(), 1u);
    auto records = plat::dialogs::RecordedDialogs();
    // Two boxes were asked for, but the one the answerer dealt with is not in this list; the
    // record left is the scripted "Save" box.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, DialogKind::MessageBox);
    EXPECT_EQ(records[0].caption, "Save");
}

// No steps are set here, so no input comes. Under Cancel, a box without a Cancel button gives its
// declining answer: No for MB_YESNO, Abort for MB_ABORTRETRYIGNORE. Under DefaultButton the style
// decides, so MB_DEFBUTTON2 on Yes, No, Cancel gives No.
TEST_F(MessageBoxTest, UnansweredBoxesFollowThePolicy) {
    const struct {
        Unanswered policy;
        UINT type;
        int answer;
    } cases[] = {
        {Unanswered::Automatic, MB_OK, IDOK},
        {Unanswered::Automatic, MB_YESNO | MB_DEFBUTTON2, IDNO},  // headless: the default button
        {Unanswered::Cancel, MB_OKCANCEL, IDCANCEL},
        {Unanswered::Cancel, MB_YESNO, IDNO},
        {Unanswered::Cancel, MB_ABORTRETRYIGNORE, IDABORT},
        {Unanswered::Cancel, MB_YESNOCANCEL, IDCANCEL},
        {Unanswered::DefaultButton, MB_YESNO, IDYES},
        {Unanswered::DefaultButton, MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {Unanswered::DefaultButton, MB_RETRYCANCEL, IDRETRY},
    };
    for (const auto& c : cases) {
        plat::dialogs::SetUnansweredPolicy(c.policy);
        EXPECT_EQ(MessageBoxA(nullptr, "Nobody answers", "Headless", c.type), c.answer) << c.type;
    }
}

TEST_F(MessageBoxTest, LaidOutFromTheMessageFontCentredOnItsOwnerWhichItDisables) {
    // Spans 20 to 420 across and 30 to 330 down, so the box's centre is expected at (220, 180),
    // give or take the pixel lost when an odd size is halved.
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 20, 30, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "The tape in the record deck is write protected. ";
    RECT shortRect{}, longRect{}, ownerRect;
    GetWindowRect(owner, &ownerRect);
    bool disabled = false, beeped = false;
    HWND text = nullptr, icon = nullptr, ok = nullptr;
    RECT textRect{}, okRect{}, client{};
    // Everything is measured inside the step, because the box and its controls are gone once
    // MessageBoxA returns. Of the handles kept, only the icon's is looked at later, and only
    // against null.
    Steps({[&](HWND box) {
        GetWindowRect(box, &shortRect);
        disabled = !IsWindowEnabled(owner);
        auto beeps = plat::user::RecordedMessageBeeps();
        beeped = !beeps.empty() && beeps.back() == MB_ICONEXCLAMATION;
        text = GetDlgItem(box, 0xFFFF);
        icon = GetDlgItem(box, 20);
        ok = GetDlgItem(box, IDOK);
        // Taken in the box's client coordinates, where the left edge is 0; that is why
        // client.right / 2 serves as the middle for the button.
        textRect = RectIn(text, box);
        okRect = RectIn(ok, box);
        GetClientRect(box, &client);
    }});
    EXPECT_EQ(MessageBoxA(owner, "Short", "Deck", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(beeped);
    EXPECT_NE(icon, nullptr);
    // Centred on the owner; the text beside the icon; the button centred below.
    EXPECT_NEAR((shortRect.left + shortRect.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
    EXPECT_NEAR((shortRect.top + shortRect.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 1);
    EXPECT_GT(textRect.left, GetSystemMetrics(SM_CXICON));
    EXPECT_GE(okRect.top, textRect.bottom);
    EXPECT_NEAR((okRect.left + okRect.right) / 2, client.right / 2, 1);

    // A long text wraps: the box grows in height, not past the work area's width.
    Steps({[&](HWND box) {
        GetWindowRect(box, &longRect);
        textRect = RectIn(GetDlgItem(box, 0xFFFF), box);
        // Wrapping must not change the control's text: all 40 sentences of 48 characters, 1920 in
        // all, come back as they were given.
        EXPECT_EQ(Text(GetDlgItem(box, 0xFFFF)), longText);
    }});
    EXPECT_EQ(MessageBoxA(nullptr, longText.c_str(), "Deck", MB_OK), IDOK);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(longRect.right - longRect.left, work.right - work.left);
    EXPECT_GT(longRect.bottom - longRect.top, shortRect.bottom - shortRect.top);
    HFONT font = nullptr;
    Steps({[&](HWND box) {
        // The handle is fetched while the box is up, but the font is described after it has ended,
        // so the font has to outlast the box.
        font = reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(box, 0xFFFF), WM_GETFONT, 0, 0));
    }});
    MessageBoxA(nullptr, "Font", "Deck", MB_OK);
    NONCLIENTMETRICSA ncm{};
    // The size has to be set before the call, since it tells the system which form of the
    // structure it is filling.
    ncm.cbSize = sizeof ncm;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    LOGFONTA lf{};
    ASSERT_NE(font, nullptr);
    GetObjectA(font, sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, ncm.lfMessageFont.lfFaceName);
    DestroyWindow(owner);
}

TEST_F(MessageBoxTest, TaskModalBoxesDisableTheThreadsWindowsAndBadStylesFail) {
    HWND a = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                             nullptr, nullptr);
    HWND b = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, nullptr,
                             nullptr, nullptr, nullptr);
    bool bothDisabled = false;
    // Neither window is the box's owner. They are disabled because they are top-level windows of
    // the thread that shows a task-modal box.
    Steps({[&](HWND) { bothDisabled = !IsWindowEnabled(a) && !IsWindowEnabled(b); }});
    EXPECT_EQ(MessageBoxA(nullptr, "Task", "Modal", MB_OK | MB_TASKMODAL), IDOK);
    EXPECT_TRUE(bothDisabled);
    EXPECT_TRUE(IsWindowEnabled(a));
    EXPECT_TRUE(IsWindowEnabled(b));

    // Cleared first so that an error left by an earlier call cannot pass for the one expected.
    SetLastError(0);
    // The button types run from 0 to 6, so 7 names no set of buttons and the call returns 0.
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", 7), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
    EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(0x4242), "x", "y", MB_OK), 0);

    // A null caption is "Error"; the indirect form takes a user icon and a help callback.
    std::string caption;
    Steps({[&](HWND box) { caption = Text(box); }});
    MessageBoxA(nullptr, "x", nullptr, MB_OK);
    EXPECT_EQ(caption, "Error");
    DestroyWindow(a);
    DestroyWindow(b);
}

// The context id carries the address of the test's counter, so the callback needs no global. The
// counter must live until the box has ended.
void CALLBACK HelpCallback(LPHELPINFO info) { *reinterpret_cast<int*>(info->dwContextId) += 1; }

TEST_F(MessageBoxTest, HelpButtonCallsTheCallbackWithoutEnding) {
    int helps = 0;
    MSGBOXPARAMSA p{};
    p.cbSize = sizeof p;
    p.lpszText = "Need help?";
    p.lpszCaption = "Help";
    p.dwStyle = MB_OKCANCEL | MB_HELP;
    p.dwContextHelpId = reinterpret_cast<DWORD_PTR>(&helps);
    p.lpfnMsgBoxCallback = HelpCallback;
    // Had Help ended the box, the call would have returned IDHELP and the second step would have
    // had no box to click in. IDOK together with one counted help shows the box stayed up.
    Steps({[](HWND box) { Click(GetDlgItem(box, IDHELP)); },
           [](HWND box) { Click(GetDlgItem(box, IDOK)); }});
    EXPECT_EQ(MessageBoxIndirectA(&p), IDOK);
    EXPECT_EQ(helps, 1);
}

}  // namespace
