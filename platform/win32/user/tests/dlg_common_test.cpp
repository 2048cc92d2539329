// The colour and font dialogs, the modeless find and replace dialogs, and the shell's folder
// browser.
#include <algorithm>
#include <cstring>

#include "dlg_kit.h"
#include "shlobj.h"

namespace {

using dlgtest::DialogTest;
using plat::dialogs::DialogKind;
using plat::dialogs::ScriptedAnswer;

// ---- colour -------------------------------------------------------------------------------------

struct ColorHookLog {
    // Takes lParam from WM_INITDIALOG; the first test expects the address of the caller's own
    // CHOOSECOLORA in it.
    LPARAM initParam = 0;
    bool itemsThere = false;
    bool mixDisabled = false;
    // How many OK presses are still to be refused. With 1, the first press is turned down and the
    // second goes through.
    int refuseOk = 0;
    // Counts each question about OK, whether the hook then refuses it or not.
    int okAsked = 0;
};
// A hook is a plain function with no context pointer, so its log has to be global. SetUp resets
// it, or counts from one test would show up in the next.
ColorHookLog g_color;

// The hook answers two messages: at WM_INITDIALOG it notes the state of the dialog's items, and at
// the registered OK message it may refuse by returning TRUE. It returns FALSE for the rest, which
// leaves them to the dialog.
UINT_PTR CALLBACK ColorHook(HWND h, UINT m, WPARAM, LPARAM lp) {
    // The message has no fixed number. Registering the same string gives the same number
    // everywhere in the session, so this hook and the dialog agree on it.
    static UINT colorOk = RegisterWindowMessageA(COLOROKSTRINGA);
    if (m == WM_INITDIALOG) {
        g_color.initParam = lp;
        // The style bit of the control itself is tested, because IsWindowVisible also needs the
        // parent to be visible, and a dialog may still be hidden during WM_INITDIALOG.
        g_color.itemsThere =
            GetDlgItem(h, COLOR_MIX) && GetDlgItem(h, COLOR_ADD) && GetDlgItem(h, COLOR_HUEACCEL) &&
            (GetWindowLongA(GetDlgItem(h, COLOR_HUEACCEL), GWL_STYLE) & WS_VISIBLE);
        g_color.mixDisabled = !IsWindowEnabled(GetDlgItem(h, COLOR_MIX));
        ShowWindow(GetDlgItem(h, COLOR_MIX), SW_HIDE);  // callers hide and reuse it
        return TRUE;
    }
    if (m == colorOk) {
        ++g_color.okAsked;
        // The refusals run down to zero, after which the message falls through to FALSE and the
        // dialog may close.
        if (g_color.refuseOk > 0) {
            --g_color.refuseOk;
            return TRUE;
        }
    }
    return FALSE;
}

class ColorDialogTest : public DialogTest {
protected:
    // The base class is set up first; then the log and the record get a known start, so a test
    // sets only the flags and fields it is about.
    void SetUp() override {
        DialogTest::SetUp();
        g_color = ColorHookLog{};
        cc_.lStructSize = sizeof cc_;
        cc_.lpCustColors = custom_;
        // White in every slot lets a test tell an added colour from a slot that was left alone.
        for (COLORREF& c : custom_)
            c = RGB(255, 255, 255);
    }
    CHOOSECOLORA cc_{};
    // lpCustColors must point to 16 colours, which the dialog both reads and writes, so the array
    // lives as long as the fixture.
    COLORREF custom_[16];
};

// The record starts at 200,40,40 and the answer sets 10,20,30. Finding 10,20,30 in custom_[0]
// means the scripted colour was in place before the action pressed the add button.
TEST_F(ColorDialogTest, FullOpenShowsTheItemsCallersUseAndAScriptedColourComesBack) {
    cc_.Flags = CC_FULLOPEN | CC_RGBINIT | CC_ENABLEHOOK;
    cc_.rgbResult = RGB(200, 40, 40);
    cc_.lpfnHook = ColorHook;
    ScriptedAnswer a;
    a.kind = DialogKind::ColorDialog;
    a.setColor = true;
    a.color = RGB(10, 20, 30);
    // BM_CLICK is sent straight to the button, so the action does not depend on the mouse position
    // or on the focus.
    a.action = [](HWND d) { SendMessageA(GetDlgItem(d, COLOR_ADD), BM_CLICK, 0, 0); };
    plat::dialogs::PushAnswer(a);
    ASSERT_TRUE(ChooseColorA(&cc_));
    EXPECT_EQ(cc_.rgbResult, RGB(10, 20, 30));
    EXPECT_EQ(custom_[0], RGB(10, 20, 30));  // added to the shared table
    // One press fills one slot, so the second is still white from SetUp.
    EXPECT_EQ(custom_[1], RGB(255, 255, 255));
    EXPECT_EQ(g_color.initParam, reinterpret_cast<LPARAM>(&cc_));
    EXPECT_TRUE(g_color.itemsThere);
    EXPECT_TRUE(g_color.mixDisabled);
    // The answer pressed OK once and refuseOk was 0, so the hook was asked a single time.
    EXPECT_EQ(g_color.okAsked, 1);
}

// Drives the dialog by mouse and keyboard in steps: pick red, read the number fields, then type a
// new green. The fields are copied out during the run because the dialog is gone when ChooseColorA
// returns.
TEST_F(ColorDialogTest, ASwatchClickAndTypedNumbersChooseTheColour) {
    cc_.Flags = CC_FULLOPEN;
    std::string hue, sat, lum, red;
    Steps({
        [](HWND d) {
            // Basic colours are 8 by 6; the first of the second row is pure red.
            RECT r;
            GetWindowRect(GetDlgItem(d, COLOR_BOX1), &r);
            int w = r.right - r.left, h = r.bottom - r.top;
            // Half a column in and one and a half rows down, which is the middle of the cell. With
            // a box of 160 by 120 the columns and rows are 20 wide and high, so the click lands 10
            // right and 20 + 10 = 30 down.
            plat::user::InjectClick(r.left + w / 16, r.top + h / 6 + h / 12);
        },
        [&](HWND d) {
            hue = Text(GetDlgItem(d, COLOR_HUE));
            sat = Text(GetDlgItem(d, COLOR_SAT));
            lum = Text(GetDlgItem(d, COLOR_LUM));
            red = Text(GetDlgItem(d, COLOR_RED));
        },
        [](HWND d) { Click(GetDlgItem(d, COLOR_GREEN)); },
        [](HWND d) {
            // Selecting the whole field makes the typed digits replace the old number instead of
            // joining it.
            SendDlgItemMessageA(d, COLOR_GREEN, EM_SETSEL, 0, -1);
            plat::user::InjectText("128");
        },
        [](HWND d) { Click(GetDlgItem(d, IDOK)); },
    });
    ASSERT_TRUE(ChooseColorA(&cc_));
    // On the dialog's scales of 0 to 240, pure red has hue 0 and full saturation 240. Its
    // luminance is half the scale: (255 + 0) / 2 / 255 * 240 = 120.
    EXPECT_EQ(hue, "0");
    EXPECT_EQ(sat, "240");
    EXPECT_EQ(lum, "120");
    EXPECT_EQ(red, "255");
    // Red stays 255 from the swatch, green is the typed 128, and blue is still 0.
    EXPECT_EQ(cc_.rgbResult, RGB(255, 128, 0));
}

TEST_F(ColorDialogTest, CollapsedDialogOpensOnDemandAndTheHookCanRefuseOk) {
    cc_.Flags = CC_ENABLEHOOK;
    // A lambda without captures converts to the plain function pointer the record wants.
    // WM_INITDIALOG is not passed on to ColorHook, so the log's start-up fields keep their
    // defaults in this test.
    cc_.lpfnHook = [](HWND h, UINT m, WPARAM w, LPARAM l) -> UINT_PTR {
        if (m == WM_INITDIALOG)
            return TRUE;  // keeps the mix button for this test
        return ColorHook(h, m, w, l);
    };
    // The first Return makes okAsked 1 and uses up the refusal; the second makes it 2 and is
    // accepted. Two Return steps are therefore needed to close the dialog.
    g_color.refuseOk = 1;
    int narrow = 0, wide = 0;
    bool mixEnabled = false, mixAfter = true;
    Steps({
        [&](HWND d) {
            RECT r;
            GetWindowRect(d, &r);
            narrow = r.right - r.left;
            // Read while the dialog is still collapsed; the same button is read again after the
            // click to show that it can be used once.
            mixEnabled = IsWindowEnabled(GetDlgItem(d, COLOR_MIX));
        },
        [](HWND d) { Click(GetDlgItem(d, COLOR_MIX)); },
        [&](HWND d) {
            RECT r;
            GetWindowRect(d, &r);
            wide = r.right - r.left;
            mixAfter = IsWindowEnabled(GetDlgItem(d, COLOR_MIX));
        },
        [](HWND) { Key(VK_RETURN); },  // refused
        [](HWND) { Key(VK_RETURN); },
    });
    ASSERT_TRUE(ChooseColorA(&cc_));
    EXPECT_TRUE(mixEnabled);
    EXPECT_FALSE(mixAfter);
    // The open form must be more than half as wide again. A collapsed width of 300 asks for more
    // than 450.
    EXPECT_GT(wide, narrow * 3 / 2);
    EXPECT_EQ(g_color.okAsked, 2);
    EXPECT_EQ(cc_.rgbResult, RGB(0, 0, 0));  // no CC_RGBINIT: black

    // The steps are used up and no answer is queued, so the policy decides how the next dialog
    // ends.
    plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::Cancel);
    EXPECT_FALSE(ChooseColorA(&cc_));
    // A cancelled dialog and a failed one both return FALSE; the extended error tells them apart,
    // with 0 for a cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // A record of the wrong size fails with an error of its own, even though the policy would
    // cancel a dialog that did open.
    cc_.lStructSize = 4;
    EXPECT_FALSE(ChooseColorA(&cc_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

// ---- font ----------------------------------------------------------------------------------------

class FontDialogTest : public DialogTest {
protected:
    // lpLogFont is used in both directions: it can give the starting font, and it receives the
    // chosen one. It points into the fixture, so both outlive the call.
    void SetUp() override {
        DialogTest::SetUp();
        cf_.lStructSize = sizeof cf_;
        cf_.lpLogFont = &lf_;
    }
    // Copies the entries of a combo box in list order, so the tests can compare them after the
    // dialog is gone.
    static std::vector<std::string> Items(HWND combo) {
        std::vector<std::string> out;
        LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            // CB_GETLBTEXT is not told the buffer's size, so an entry must fit in 63 characters
            // and its terminator.
            char text[64] = {};
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }
    // Empties the field, then clicks it, because injected text goes to the window with the focus.
    // Clearing first makes the typed text the whole content.
    static void TypeInto(HWND dialog, int id, const char* text) {
        HWND edit = GetWindow(GetDlgItem(dialog, id), GW_CHILD);  // the combo box's edit
        SetWindowTextA(edit, "");
        Click(edit);
        plat::user::InjectText(text);
    }
    CHOOSEFONTA cf_{};
    LOGFONTA lf_{};
};

// The steps cover a refused size, the warning it raises and a valid second try. The lists and
// starting values are read in the first step, before anything is typed.
TEST_F(FontDialogTest, TheCallersFontStartsItAndTypedChoicesComeBack) {
    std::vector<std::string> faces, styles, sizes;
    std::string startFace, startSize;
    Steps({
        [&](HWND d) {
            faces = Items(GetDlgItem(d, cmb1));
            styles = Items(GetDlgItem(d, cmb2));
            sizes = Items(GetDlgItem(d, cmb3));
            startFace = Text(GetDlgItem(d, cmb1));
            startSize = Text(GetDlgItem(d, cmb3));
        },
        [](HWND d) { TypeInto(d, cmb3, "x"); },
        [](HWND) { Key(VK_RETURN); },  // refused: not a number
        [](HWND) { Key(VK_RETURN); },  // the warning's own loop
        [](HWND d) {
            TypeInto(d, cmb3, "13");
            SendDlgItemMessageA(d, cmb2, CB_SETCURSEL, 3, 0);  // Bold Italic
            // CB_SETCURSEL does not notify the parent, so the change is announced by hand as a
            // user's choice would be. Without it the dialog would not be told of the new style.
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb2, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(d, cmb2)));
            Click(GetDlgItem(d, chx2));
        },
        [](HWND) { Key(VK_RETURN); },
    });
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    lstrcpynA(lf_.lfFaceName, "Arial", LF_FACESIZE);
    // A negative height asks for the character height in pixels. At 96 dots per inch, 12 points is
    // 12 * 96 / 72 = 16, so lfHeight is -16.
    lf_.lfHeight = -MulDiv(12, dpi, 72);
    cf_.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE;
    cf_.nSizeMin = 8;
    cf_.nSizeMax = 24;
    ASSERT_TRUE(ChooseFontA(&cf_));
    ASSERT_FALSE(faces.empty());
    // The comparison ignores case and is strict, so two equal names next to each other still count
    // as sorted.
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    }));
    EXPECT_EQ(styles, (std::vector<std::string>{"Regular", "Italic", "Bold", "Bold Italic"}));
    EXPECT_EQ(sizes.front(), "8");  // the limits apply to the list
    EXPECT_EQ(sizes.back(), "24");
    EXPECT_EQ(startSize, "12");
    EXPECT_EQ(startFace, "Arial");
    // iPointSize is in tenths of a point: the typed 13 comes back as 130.
    EXPECT_EQ(cf_.iPointSize, 130);
    EXPECT_EQ(lf_.lfWeight, FW_BOLD);
    EXPECT_EQ(lf_.lfItalic, 1);
    EXPECT_EQ(lf_.lfUnderline, 1);
    EXPECT_EQ(lf_.lfStrikeOut, 0);
    // Just the sign is tested, since the number of pixels depends on the screen's resolution.
    EXPECT_LT(lf_.lfHeight, 0);
    // The mask keeps the three style bits, so the test also fails if the regular bit is set next
    // to bold and italic.
    EXPECT_EQ(cf_.nFontType & (BOLD_FONTTYPE | ITALIC_FONTTYPE | REGULAR_FONTTYPE),
              BOLD_FONTTYPE | ITALIC_FONTTYPE);
    EXPECT_EQ(cf_.rgbColors, RGB(0, 0, 0));
    auto records = plat::dialogs::RecordedDialogs();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, DialogKind::FontDialog);
    EXPECT_EQ(records.back().caption, "Font");
}

// The first part needs the dialog to run and refuse a size; the later calls fail on the record
// itself, each with a different error.
TEST_F(FontDialogTest, SizesOutsideTheLimitsAreRefusedAndBadRecordsFail) {
    cf_.Flags = CF_SCREENFONTS | CF_LIMITSIZE;
    cf_.nSizeMin = 10;
    cf_.nSizeMax = 12;
    // Boxes recorded earlier would upset the count of exactly one below.
    plat::user::ClearRecordedMessageBoxes();
    ScriptedAnswer big;
    big.kind = DialogKind::FontDialog;
    // 30 lies above nSizeMax of 12, so the OK that follows this action is turned down.
    big.action = [](HWND d) { SetDlgItemTextA(d, cmb3, "30"); };
    plat::dialogs::PushAnswer(big);
    // The refusal's box, then the dialog ends by the policy's cancel.
    plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::Cancel);
    EXPECT_FALSE(ChooseFontA(&cf_));
    auto boxes = plat::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Size must be between 10 and 12 points.");

    // The least size is still 10, so a greatest size of 5 leaves no size to choose.
    cf_.nSizeMax = 5;
    EXPECT_FALSE(ChooseFontA(&cf_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_MAXLESSTHANMIN));
    // The flag promises a hook but lpfnHook is null. Replacing the flags also drops CF_LIMITSIZE,
    // so the impossible limits no longer count.
    cf_.Flags = CF_ENABLEHOOK;
    EXPECT_FALSE(ChooseFontA(&cf_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));
    // The hook is still missing here, yet the size error is expected, so the record's size has to
    // be checked before its flags.
    cf_.lStructSize = 8;
    EXPECT_FALSE(ChooseFontA(&cf_));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST_F(FontDialogTest, TheHookSeesTheRecordAndReadsTheCurrentFont) {
    // Static variables can be used by the lambda without a capture, which would stop it from
    // converting to a hook pointer.
    static LPARAM s_init = 0;
    static LOGFONTA s_current{};
    cf_.Flags = CF_SCREENFONTS | CF_ENABLEHOOK | CF_EFFECTS;
    cf_.rgbColors = RGB(255, 0, 0);
    cf_.lpfnHook = [](HWND h, UINT m, WPARAM w, LPARAM l) -> UINT_PTR {
        if (m == WM_INITDIALOG)
            s_init = l;
        // The hook sees OK before the dialog acts on it. The dialog is still whole then, and can
        // fill s_current from the choices as they stand.
        if (m == WM_COMMAND && LOWORD(w) == IDOK)
            SendMessageA(h, WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&s_current));
        // Zero leaves the message to the dialog, so the OK still closes it after the hook has
        // looked.
        return 0;
    };
    ScriptedAnswer answer;
    answer.kind = DialogKind::FontDialog;
    answer.action = [](HWND d) {
        SetDlgItemTextA(d, cmb3, "20");
        CheckDlgButton(d, chx1, BST_CHECKED);
    };
    plat::dialogs::PushAnswer(answer);
    ASSERT_TRUE(ChooseFontA(&cf_));
    EXPECT_EQ(s_init, reinterpret_cast<LPARAM>(&cf_));
    EXPECT_EQ(s_current.lfStrikeOut, 1);  // read when OK was pressed
    EXPECT_EQ(cf_.iPointSize, 200);
    EXPECT_EQ(lf_.lfStrikeOut, 1);
    EXPECT_EQ(cf_.rgbColors, RGB(255, 0, 0));  // the starting colour stays chosen
    // Neither bold nor italic was chosen, so the regular bit is expected.
    EXPECT_EQ(cf_.nFontType & REGULAR_FONTTYPE, REGULAR_FONTTYPE);
}

// ---- find and replace ---------------------------------------------------------------------------

struct FindLog {
    // One entry per message, added together with finds and replaces, so the same index in the
    // three lists belongs to the same message.
    std::vector<DWORD> flags;
    std::vector<std::string> finds, replaces;
    LPARAM record = 0;
};
// Global because the window procedure is handed no pointer to a test; SetUp clears it.
FindLog g_find;

// Stands in for a program that owns the dialog: it logs each registered message and leaves the
// rest to the default procedure.
LRESULT CALLBACK FindOwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    static UINT findMsg = RegisterWindowMessageA(FINDMSGSTRINGA);
    if (m == findMsg) {
        auto* fr = reinterpret_cast<FINDREPLACEA*>(l);
        g_find.record = l;
        // The dialog reuses one record and its buffers for each message, so the values are copied
        // on arrival. A kept pointer would show just the last state.
        g_find.flags.push_back(fr->Flags);
        g_find.finds.push_back(fr->lpstrFindWhat);
        // A record need not have a replacement buffer, and a std::string cannot be made from a
        // null pointer.
        g_find.replaces.push_back(fr->lpstrReplaceWith ? fr->lpstrReplaceWith : "");
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

class FindDialogTest : public DialogTest {
protected:
    // Makes a visible owner window and a complete record, with "tape" to find, "deck" to put in
    // its place and the search going down.
    void SetUp() override {
        DialogTest::SetUp();
        g_find = FindLog{};
        WNDCLASSA wc{};
        wc.lpfnWndProc = FindOwnerProc;
        wc.lpszClassName = "DlgFindOwner";
        RegisterClassA(&wc);
        registered_.push_back("DlgFindOwner");
        owner_ = CreateWindowExA(0, "DlgFindOwner", "Title", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 500, 400, nullptr, nullptr, nullptr, nullptr);
        std::strcpy(what_, "tape");
        std::strcpy(with_, "deck");
        fr_.lStructSize = sizeof fr_;
        fr_.hwndOwner = owner_;
        fr_.lpstrFindWhat = what_;
        fr_.wFindWhatLen = sizeof what_;
        fr_.lpstrReplaceWith = with_;
        fr_.wReplaceWithLen = sizeof with_;
        fr_.Flags = FR_DOWN;
    }
    // The owner's message loop: the dialog's keys go through IsDialogMessage.
    static void Pump(HWND dialog) {
        // The null window takes messages for all windows of this thread, the owner's included,
        // until the queue is empty.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // IsDialogMessageA has already dispatched what it accepts, so that message must not be
            // dispatched again. The window is checked each time round because a message in this
            // same loop can destroy the dialog.
            if (IsWindow(dialog) && IsDialogMessageA(dialog, &m))
                continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Pumps after the click so the field has the focus before the text is injected, and again so
    // that the characters have arrived when it returns.
    static void Retype(HWND dialog, int id, const char* text) {
        Click(GetDlgItem(dialog, id));
        Pump(dialog);
        SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
        plat::user::InjectText(text);
        Pump(dialog);
    }
    HWND owner_ = nullptr;
    FINDREPLACEA fr_{};
    char what_[32];
    char with_[32];
};

// Three messages are expected: the OK click, the Return after the second text, and the Cancel.
TEST_F(FindDialogTest, ButtonsTellTheOwnerThroughTheRegisteredMessage) {
    // The dialog is modeless and the call returns at once, so from here the test has to pump after
    // each input itself.
    HWND dlg = FindTextA(&fr_);
    ASSERT_NE(dlg, nullptr);
    Pump(dlg);
    for (int id : {IDOK, IDCANCEL, pshHelp, edt1, chx1, chx2, rad1, rad2})
        EXPECT_NE(GetDlgItem(dlg, id), nullptr) << id;
    EXPECT_EQ(Text(GetDlgItem(dlg, edt1)), "tape");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, pshHelp)));  // no FR_SHOWHELP
    EXPECT_EQ(IsDlgButtonChecked(dlg, rad2), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(GetWindow(dlg, GW_OWNER), owner_);

    Retype(dlg, edt1, "deck");
    Click(GetDlgItem(dlg, chx2));
    Pump(dlg);
    Click(GetDlgItem(dlg, IDOK));
    Pump(dlg);
    // Checking "up" clears "down" in the group, which is why FR_DOWN is missing from the second
    // set of flags.
    SendDlgItemMessageA(dlg, rad1, BM_CLICK, 0, 0);  // searching up now
    Retype(dlg, edt1, "x");
    Key(VK_RETURN);
    Pump(dlg);
    Click(GetDlgItem(dlg, IDCANCEL));
    Pump(dlg);
    EXPECT_FALSE(IsWindow(dlg));
    ASSERT_EQ(g_find.flags.size(), 3u);
    // The message carries the caller's own record, not a copy, so an owner can tell which dialog
    // is speaking.
    EXPECT_EQ(g_find.record, reinterpret_cast<LPARAM>(&fr_));
    // Compared as a whole: the box for matching case was clicked, down was set from the start, and
    // no other bit may be there.
    EXPECT_EQ(g_find.flags[0], static_cast<DWORD>(FR_FINDNEXT | FR_MATCHCASE | FR_DOWN));
    EXPECT_EQ(g_find.finds[0], "deck");
    EXPECT_EQ(g_find.flags[1], static_cast<DWORD>(FR_FINDNEXT | FR_MATCHCASE));
    EXPECT_EQ(g_find.finds[1], "x");
    // The last message says the dialog is closing. It carries no search request, so an owner must
    // look at this bit before it acts on the texts.
    EXPECT_TRUE(g_find.flags[2] & FR_DIALOGTERM);
    EXPECT_FALSE(g_find.flags[2] & FR_FINDNEXT);
}

// Replaces all, replaces once, then empties the search text and leaves by Escape, which gives
// three messages in that order.
TEST_F(FindDialogTest, ReplaceCopiesBothTextsAndAnEmptyFindTextDisablesTheButtons) {
    fr_.Flags |= FR_SHOWHELP | FR_WHOLEWORD;
    HWND dlg = ReplaceTextA(&fr_);
    ASSERT_NE(dlg, nullptr);
    Pump(dlg);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, pshHelp)));
    EXPECT_EQ(Text(GetDlgItem(dlg, edt2)), "deck");
    EXPECT_EQ(IsDlgButtonChecked(dlg, chx1), static_cast<UINT>(BST_CHECKED));
    Retype(dlg, edt2, "cassette");
    Click(GetDlgItem(dlg, psh2));
    Pump(dlg);
    Click(GetDlgItem(dlg, psh1));
    Pump(dlg);
    Click(GetDlgItem(dlg, edt1));
    Pump(dlg);
    // With the whole text selected, a single Delete empties the field.
    SendDlgItemMessageA(dlg, edt1, EM_SETSEL, 0, -1);
    Key(VK_DELETE);
    Pump(dlg);
    bool offWhenEmpty = !IsWindowEnabled(GetDlgItem(dlg, IDOK)) &&
                        !IsWindowEnabled(GetDlgItem(dlg, psh1)) &&
                        !IsWindowEnabled(GetDlgItem(dlg, psh2));
    EXPECT_TRUE(offWhenEmpty);
    Key(VK_ESCAPE);
    Pump(dlg);
    EXPECT_FALSE(IsWindow(dlg));
    ASSERT_EQ(g_find.flags.size(), 3u);
    // The mask picks out the bits this test is about, since the starting direction is in the flags
    // as well.
    EXPECT_EQ(g_find.flags[0] & (FR_REPLACEALL | FR_WHOLEWORD),
              static_cast<DWORD>(FR_REPLACEALL | FR_WHOLEWORD));
    // Tests both bits, so a single replace must not carry over the replace-all bit of the message
    // before it.
    EXPECT_EQ(g_find.flags[1] & (FR_REPLACE | FR_REPLACEALL), static_cast<DWORD>(FR_REPLACE));
    EXPECT_EQ(g_find.replaces[0], "cassette");
    EXPECT_EQ(g_find.finds[0], "tape");
    EXPECT_TRUE(g_find.flags[2] & FR_DIALOGTERM);
}

// Each bad record starts as a copy of the good one with one field spoiled, so the error can have
// no other cause.
TEST_F(FindDialogTest, BadRecordsFailWithTheirErrorsAndTheHookSeesTheRecord) {
    FINDREPLACEA bad = fr_;
    bad.hwndOwner = nullptr;
    EXPECT_EQ(FindTextA(&bad), nullptr);
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_DIALOGFAILURE));
    bad = fr_;
    bad.wFindWhatLen = 0;
    EXPECT_EQ(FindTextA(&bad), nullptr);
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FRERR_BUFFERLENGTHZERO));
    bad = fr_;
    bad.lStructSize = 8;
    EXPECT_EQ(ReplaceTextA(&bad), nullptr);
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));

    static LPARAM seen = 0;
    fr_.Flags |= FR_ENABLEHOOK;
    // Answers TRUE to WM_INITDIALOG and zero to all else, so the dialog handles its other messages
    // itself.
    fr_.lpfnHook = [](HWND, UINT m, WPARAM, LPARAM l) -> UINT_PTR {
        if (m == WM_INITDIALOG)
            seen = l;
        return m == WM_INITDIALOG;
    };
    HWND dlg = FindTextA(&fr_);
    ASSERT_NE(dlg, nullptr);
    // Tested without pumping, because WM_INITDIALOG is sent while the dialog is being made, before
    // FindTextA returns.
    EXPECT_EQ(seen, reinterpret_cast<LPARAM>(&fr_));
    // Nobody presses Cancel here, so the test takes the window down itself.
    DestroyWindow(dlg);
}

// ---- the folder browser -------------------------------------------------------------------------

struct BrowseLog {
    // Starts as true so that finding false afterwards shows that the callback ran and saw the
    // button disabled.
    bool okAtStart = true;
    std::vector<std::string> selections;
    // Null means the callback leaves the starting selection alone.
    const char* selectAtStart = nullptr;
};
BrowseLog g_browse;

// At the start it notes the OK button, sets the status text and may select a folder; after that it
// logs the path of each new selection.
int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM) {
    if (msg == BFFM_INITIALIZED) {
        g_browse.okAtStart = IsWindowEnabled(GetDlgItem(hwnd, IDOK));
        SendMessageA(hwnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>("Looking"));
        // TRUE says that the parameter is a path in text; FALSE would mean an id list.
        if (g_browse.selectAtStart)
            SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE,
                         reinterpret_cast<LPARAM>(g_browse.selectAtStart));
    } else if (msg == BFFM_SELCHANGED) {
        char path[MAX_PATH];
        // An item that has no path, such as My Computer, is expected to give an empty string and
        // is logged as one.
        SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path);
        g_browse.selections.push_back(path);
    }
    return 0;
}

class FolderBrowserTest : public DialogTest {
protected:
    // Makes the parent folder before its two children, as CreateDirectoryA does not create missing
    // parents.
    void SetUp() override {
        DialogTest::SetUp();
        g_browse = BrowseLog{};
        CreateDirectoryA("C:\\Media", nullptr);
        CreateDirectoryA("C:\\Media\\Sub", nullptr);
        CreateDirectoryA("C:\\Media\\Other", nullptr);
        ASSERT_EQ(SHGetMalloc(&malloc_), S_OK);
        ASSERT_EQ(SHGetDesktopFolder(&desktop_), S_OK);
    }
    // The two shell interfaces are released while the base class's environment is still up.
    void TearDown() override {
        malloc_->Release();
        desktop_->Release();
        DialogTest::TearDown();
    }
    // Turns a path into an id list, or null if it cannot be parsed; hr may be null when the caller
    // has no use for the reason. The caller owns the list and frees it through malloc_. Characters
    // are widened one by one, which suits the plain ASCII paths used here.
    LPITEMIDLIST Parse(const char* path, HRESULT* hr = nullptr) {
        std::u16string wide;
        for (const char* p = path; *p; ++p)
            wide.push_back(static_cast<char16_t>(*p));
        LPITEMIDLIST pidl = nullptr;
        ULONG eaten = 0;
        HRESULT r =
            desktop_->ParseDisplayName(nullptr, nullptr, wide.data(), &eaten, &pidl, nullptr);
        if (hr)
            *hr = r;
        return pidl;
    }
    // The buffer starts zeroed, so a list without a path reads as an empty string.
    static std::string PathOf(LPCITEMIDLIST pidl) {
        char path[MAX_PATH] = {};
        SHGetPathFromIDListA(pidl, path);
        return path;
    }
    LPMALLOC malloc_ = nullptr;
    IShellFolder* desktop_ = nullptr;
};

// Runs the browser twice below the same root: once with an answer inside it, once with one
// outside.
TEST_F(FolderBrowserTest, AScriptedFolderBelowTheRootComesBackAsAnIdList) {
    LPITEMIDLIST root = Parse("C:\\Media");
    ASSERT_NE(root, nullptr);
    char name[MAX_PATH] = {};
    BROWSEINFOA bi{};
    bi.pidlRoot = root;
    bi.pszDisplayName = name;
    bi.lpszTitle = "Choose the capture folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    std::vector<std::string> tree;
    std::string title;
    Steps({[&](HWND d) {
        title = Text(GetDlgItem(d, 0x3742));
        HWND list = GetDlgItem(d, 0x3741);
        // The count is read once, as nothing adds entries during the step.
        for (LRESULT i = 0, n = SendMessageA(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
            char buffer[MAX_PATH] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(buffer));
            tree.push_back(buffer);
        }
    }});
    ScriptedAnswer a;
    a.kind = DialogKind::FolderBrowser;
    a.path = "C:\\Media\\Sub";
    plat::dialogs::PushAnswer(a);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&bi);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(PathOf(chosen), "C:\\Media\\Sub");
    EXPECT_STREQ(name, "Sub");
    EXPECT_EQ(title, "Choose the capture folder");
    // The root comes first, followed by its children by name, although SetUp made Sub before
    // Other.
    EXPECT_EQ(tree, (std::vector<std::string>{"Media", "Other", "Sub"}));
    // The returned list belongs to the caller and has to go back to the shell's allocator.
    malloc_->Free(chosen);

    // The user cannot leave the root: a folder outside it is not taken.
    a.path = "C:\\WINDOWS";
    plat::dialogs::PushAnswer(a);
    chosen = SHBrowseForFolderA(&bi);
    ASSERT_NE(chosen, nullptr);
    // The answer was not taken, so what comes back is the root.
    EXPECT_EQ(PathOf(chosen), "C:\\Media");
    malloc_->Free(chosen);
    // Freed last, because bi.pidlRoot pointed at it during both calls.
    malloc_->Free(root);
}

// The callback selects Sub as soon as the dialog starts, then the up arrow moves to Other and
// Return accepts it.
TEST_F(FolderBrowserTest, TheCallbackHearsOfTheStartAndEachSelectionAndCanSelect) {
    g_browse.selectAtStart = "C:\\Media\\Sub";
    BROWSEINFOA bi{};
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    bi.lpfn = BrowseCallback;
    std::string status;
    Steps({
        [&](HWND d) { status = Text(GetDlgItem(d, 0x3743)); },
        [](HWND) { Key(VK_UP); },  // from Sub to Other
        [](HWND) { Key(VK_RETURN); },
    });
    LPITEMIDLIST chosen = SHBrowseForFolderA(&bi);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(PathOf(chosen), "C:\\Media\\Other");
    EXPECT_FALSE(g_browse.okAtStart);  // My Computer is no file-system folder
    EXPECT_EQ(status, "Looking");
    // At least three, not exactly: the checks pin the first two and the last, and allow further
    // notices in between.
    ASSERT_GE(g_browse.selections.size(), 3u);
    EXPECT_EQ(g_browse.selections[0], "");  // My Computer has no path
    EXPECT_EQ(g_browse.selections[1], "C:\\Media\\Sub");
    EXPECT_EQ(g_browse.selections.back(), "C:\\Media\\Other");
    malloc_->Free(chosen);

    plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::Cancel);
    // An empty record is valid. A null result is how a cancel looks to the caller.
    BROWSEINFOA plain{};
    EXPECT_EQ(SHBrowseForFolderA(&plain), nullptr);
}

TEST_F(FolderBrowserTest, TheDesktopFolderParsesNamesAndDescribesItems) {
    HRESULT hr = S_OK;
    EXPECT_EQ(Parse("C:\\Media\\Nothing", &hr), nullptr);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Parse("relative", &hr), nullptr);
    EXPECT_EQ(hr, E_INVALIDARG);

    // Slashes become backslashes and the drive letter a capital, while the folder names keep the
    // case they were typed in: "C:\media\sub", though the folder was made as Media\Sub.
    LPITEMIDLIST sub = Parse("c:/media/sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(PathOf(sub), "C:\\media\\sub");
    STRRET name{};
    ASSERT_EQ(desktop_->GetDisplayNameOf(sub, SHGDN_NORMAL, &name), S_OK);
    // STRRET is a union, so cStr may be read only after uType says that the text is stored there.
    EXPECT_EQ(name.uType, static_cast<UINT>(STRRET_CSTR));
    EXPECT_STREQ(name.cStr, "sub");
    ASSERT_EQ(desktop_->GetDisplayNameOf(sub, SHGDN_FORPARSING, &name), S_OK);
    EXPECT_STREQ(name.cStr, "C:\\media\\sub");
    // Goes in as the attributes asked about and comes back as those that apply. The folder is not
    // read-only, so that bit is cleared.
    ULONG attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_READONLY;
    LPCITEMIDLIST items[] = {sub};
    ASSERT_EQ(desktop_->GetAttributesOf(1, items, &attributes), S_OK);
    EXPECT_EQ(attributes, static_cast<ULONG>(SFGAO_FOLDER | SFGAO_FILESYSTEM));

    // The drives of the machine root, as the desktop's folders.
    IEnumIDList* drives = nullptr;
    ASSERT_EQ(desktop_->EnumObjects(nullptr, SHCONTF_FOLDERS, &drives), S_OK);
    std::vector<std::string> found;
    LPITEMIDLIST item = nullptr;
    ULONG got = 0;
    // At the end Next no longer returns S_OK, which stops the loop. Each item handed out is ours
    // to free.
    while (drives->Next(1, &item, &got) == S_OK && got == 1) {
        found.push_back(PathOf(item));
        malloc_->Free(item);
    }
    drives->Release();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], "C:\\");

    // The empty list is the desktop, which has no path here.
    LPITEMIDLIST desktop = static_cast<LPITEMIDLIST>(malloc_->Alloc(2));
    std::memset(desktop, 0, 2);
    // Starts as "x" to show that a failed call clears the buffer instead of leaving it untouched.
    char path[MAX_PATH] = "x";
    EXPECT_FALSE(SHGetPathFromIDListA(desktop, path));
    EXPECT_STREQ(path, "");
    malloc_->Free(desktop);
    malloc_->Free(sub);
}

}  // namespace
