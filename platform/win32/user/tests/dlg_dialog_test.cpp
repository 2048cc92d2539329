// The dialog manager: templates, creation in dialog units, the default dialog procedure, keyboard
// navigation, the item helpers and the modal loop with its answers.
#include <atomic>
#include <cstring>
#include <thread>

#include "dlg_kit.h"

namespace {

using dlgtest::DialogTest;
using plat::dialogs::DialogKind;
using plat::dialogs::RecordedDialog;
using plat::dialogs::ScriptedAnswer;
using plat::dialogs::Unanswered;

// Multiplies, then divides with rounding to the nearest for values that are not negative. For 10,
// 7, 4 it gives (70 + 2) / 4 = 18, where plain division would give 17.
int MulDivTest(int a, int b, int c) { return (a * b + c / 2) / c; }

// The state of the test form (template 100) and what its procedure saw.
struct Form {
    // In order of arrival, including those that extra goes on to handle.
    std::vector<UINT> messages;
    // Ids from click messages that came with a control's handle, in order.
    std::vector<int> clicks;
    // What the procedure returns from WM_INITDIALOG: TRUE asks the dialog to set the focus, FALSE
    // says that the procedure has done so.
    BOOL focusFirst = TRUE;
    HFONT fontAtSetFont = nullptr;
    bool initBeforeFont = false;
    // Read at OK.
    std::string name;
    UINT loop = 0;
    std::string speed;
    // The id of the chosen radio button, 1005 to 1007, or 0 if none was checked or OK was not
    // handled.
    int size = 0;
    // Runs before the form's own handling. It ends the message by setting the flag, and its return
    // value then becomes the answer; with the flag left false, the value is ignored and FormProc
    // carries on.
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM, bool*)> extra;
    bool Saw(UINT m) const {
        return std::find(messages.begin(), messages.end(), m) != messages.end();
    }
};

// The form being made, for the messages before WM_INITDIALOG.
Form* g_creating = nullptr;

// Finds its Form through DWLP_USER, which is filled from lParam at WM_INITDIALOG. Messages sent
// before that, such as WM_SETFONT, rely on g_creating. In a modal run g_creating is null, so those
// early messages are answered with FALSE and not logged.
INT_PTR CALLBACK FormProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_INITDIALOG)
        SetWindowLongA(h, DWLP_USER, lp);
    auto* f = reinterpret_cast<Form*>(GetWindowLongA(h, DWLP_USER));
    if (!f)
        f = g_creating;
    if (!f)
        return FALSE;
    // Logged before extra gets its turn, so a test sees the message whoever handles it.
    f->messages.push_back(m);
    if (f->extra) {
        bool handled = false;
        INT_PTR r = f->extra(h, m, wp, lp, &handled);
        if (handled)
            return r;
    }
    switch (m) {
    case WM_SETFONT: f->fontAtSetFont = reinterpret_cast<HFONT>(wp); return FALSE;
    case WM_INITDIALOG:
        for (const char* s : {"Slow", "Normal", "Fast"})
            SendDlgItemMessageA(h, 1004, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // The form starts with "Normal", index 1, and with the middle one of the three radio
        // buttons.
        SendDlgItemMessageA(h, 1004, CB_SETCURSEL, 1, 0);
        CheckRadioButton(h, 1005, 1007, 1006);
        return f->focusFirst;
    case WM_COMMAND: {
        int id = LOWORD(wp);
        // lParam holds the control's handle. A command without one, as a menu sends, is not
        // counted as a click.
        if (HIWORD(wp) == BN_CLICKED && lp)
            f->clicks.push_back(id);
        // Reads all fields before ending, since a modal dialog's controls are gone once the call
        // that ran it returns.
        if (id == IDOK && HIWORD(wp) == BN_CLICKED) {
            char buffer[64];
            GetDlgItemTextA(h, 1002, buffer, sizeof buffer);
            f->name = buffer;
            f->loop = IsDlgButtonChecked(h, 1003);
            LRESULT sel = SendDlgItemMessageA(h, 1004, CB_GETCURSEL, 0, 0);
            // With no selection CB_GETCURSEL returns a negative value, and speed stays empty.
            if (sel >= 0) {
                SendDlgItemMessageA(h, 1004, CB_GETLBTEXT, static_cast<WPARAM>(sel),
                                    reinterpret_cast<LPARAM>(buffer));
                f->speed = buffer;
            }
            for (int id2 = 1005; id2 <= 1007; ++id2)
                if (IsDlgButtonChecked(h, id2))
                    f->size = id2;
            // EndDialog marks the dialog as finished and does not destroy it here; the modal loop
            // sees the mark after this procedure has returned.
            EndDialog(h, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL && HIWORD(wp) == BN_CLICKED) {
            EndDialog(h, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

class DialogTestBase : public DialogTest {
protected:
    // Sets g_creating just for the time of the call, because the messages before WM_INITDIALOG
    // arrive inside it. The Form must outlive the window, which keeps its address. The caller
    // destroys the window.
    HWND Modeless(Form* form, HWND owner = nullptr) {
        g_creating = form;
        HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(100), owner, FormProc,
                                      reinterpret_cast<LPARAM>(form));
        g_creating = nullptr;
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(dlg, nullptr);
        return dlg;
    }
    // A modal run of the form with steps at its idle moments.
    INT_PTR Modal(Form* form, HWND owner = nullptr) {
        return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), owner, FormProc,
                               reinterpret_cast<LPARAM>(form));
    }
};

// Empty fixtures, so that each group of tests is reported under its own name.
class DialogTemplateTest : public DialogTestBase {};
class DialogProcTest : public DialogTestBase {};
class DialogKeyboardTest : public DialogTestBase {};
class DialogItemsTest : public DialogTestBase {};
class DialogModalTest : public DialogTestBase {};

// ---- templates and creation ---------------------------------------------------------------------

TEST_F(DialogTemplateTest, ResourceTemplateMakesControlsInDialogUnitsOfItsFont) {
    Form form;
    HWND dlg = Modeless(&form);
    EXPECT_EQ(Text(dlg), "Clip Settings");
    EXPECT_EQ(ClassOf(dlg), "#32770");
    LONG_PTR style = GetWindowLongA(dlg, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_VISIBLE);  // the template has no WS_VISIBLE
    EXPECT_TRUE(GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);

    // Every control is there with its class, text and id.
    const struct {
        int id;
        const char* cls;
        const char* text;
    } items[] = {
        {1001, "Static", "&Name:"},   {1002, "Edit", ""},     {1003, "Button", "&Loop playback"},
        {1004, "ComboBox", "Normal"}, {IDOK, "Button", "OK"}, {1008, "Button", "&Apply"}};
    for (const auto& it : items) {
        HWND c = GetDlgItem(dlg, it.id);
        ASSERT_NE(c, nullptr) << it.id;
        EXPECT_EQ(GetDlgCtrlID(c), it.id);
        // Window class names do not depend on case, so the comparison ignores it.
        EXPECT_STRCASEEQ(ClassOf(c).c_str(), it.cls);
        EXPECT_EQ(Text(c), it.text);
        EXPECT_EQ(GetParent(c), dlg);
    }
    // The edit sits at 40,7 size 100x12 dialog units of the dialog's own font.
    RECT want{40, 7, 140, 19};
    ASSERT_TRUE(MapDialogRect(dlg, &want));
    RECT got = RectIn(GetDlgItem(dlg, 1002), dlg);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
    // The template's 200 by 130 units describe the client area; the caption and the border come on
    // top.
    RECT client, size{0, 0, 200, 130};
    GetClientRect(dlg, &client);
    MapDialogRect(dlg, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    // The font: made from the template, told before WM_INITDIALOG, and answered by WM_GETFONT.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(form.fontAtSetFont, font);
    // If WM_SETFONT never arrived, this is the end of the list, which is not before anything, and
    // the order check fails.
    auto setFont =
        std::find(form.messages.begin(), form.messages.end(), static_cast<UINT>(WM_SETFONT));
    auto init =
        std::find(form.messages.begin(), form.messages.end(), static_cast<UINT>(WM_INITDIALOG));
    EXPECT_LT(setFont, init);
    // The controls get the same font handle as the dialog, not a font of their own.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageA(dlg, 1002, WM_GETFONT, 0, 0)), font);
    LOGFONTA lf{};
    GetObjectA(font, sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");

    // DS_CENTER: centred on the work area.
    RECT w, work;
    GetWindowRect(dlg, &w);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // One pixel of slack, because halving an odd width or height drops a half.
    EXPECT_NEAR((w.left + w.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((w.top + w.bottom) / 2, (work.top + work.bottom) / 2, 1);
    DestroyWindow(dlg);
}

// A class of the program's own, to show that a template can name more than the built-in controls.
LRESULT CALLBACK PanelProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(h, m, wp, lp);
}

// Template 101 brings no font, so sizes follow the system's units, and the position is counted
// from the owner's client area.
TEST_F(DialogTemplateTest, ClassicTemplateUsesSystemUnitsOrdinalsAndProgramClasses) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = "DlgTestPanel";
    ASSERT_TRUE(RegisterClassA(&wc));
    registered_.push_back("DlgTestPanel");
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    // There is no dialog procedure at all here, so the default handling alone has to bring the
    // dialog up.
    HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(101), owner, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(ClassOf(GetDlgItem(dlg, 1102)), "DlgTestPanel");
    EXPECT_EQ(Text(GetDlgItem(dlg, 1102)), "#7");  // a text ordinal, as resources are named
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg, 1101), GWL_STYLE) & SS_TYPEMASK, SS_BITMAP);
    // No font of its own: the system's dialog units.
    LONG units = GetDialogBaseUnits();
    RECT r{30, 40, 70, 54};
    MapDialogRect(dlg, &r);
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. With base units of 8 by 16, left is 30 * 8 / 4 = 60 and top is 40 * 16 / 8 = 80.
    EXPECT_EQ(r.left, MulDivTest(30, LOWORD(units), 4));
    EXPECT_EQ(r.top, MulDivTest(40, HIWORD(units), 8));
    // Placed from the owner's client origin.
    RECT w;
    GetWindowRect(dlg, &w);
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    POINT ownerOrigin{0, 0};
    ClientToScreen(owner, &ownerOrigin);
    // The template's position of 10,20 is expected between the two client origins. With base units
    // of 8 by 16 that is 20 pixels across and 40 down.
    EXPECT_EQ(origin.x, ownerOrigin.x + MulDivTest(10, LOWORD(units), 4));
    EXPECT_EQ(origin.y, ownerOrigin.y + MulDivTest(20, HIWORD(units), 8));
    DestroyWindow(dlg);
    DestroyWindow(owner);
}

TEST_F(DialogTemplateTest, ATemplatesMenuBarSitsAboveTheClientArea) {
    HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(102), nullptr, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    HMENU menu = GetMenu(dlg);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 1);
    RECT client, size{0, 0, 120, 40};
    GetClientRect(dlg, &client);
    MapDialogRect(dlg, &size);
    // The client area still has its full 120 by 40 units, so the window must have grown to make
    // room for the menu bar.
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    DestroyWindow(dlg);
}

TEST_F(DialogTemplateTest, MissingTemplateOrBadOwnerFail) {
    // Cleared first, so an error left by an earlier call cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, FormProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, FormProc, 0), -1);
    // The two failures differ in their result: -1 when the template cannot be found, 0 when the
    // owner is not a window.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), reinterpret_cast<HWND>(0x7777),
                              FormProc, 0),
              0);
}

// A template built in memory: DLGTEMPLATE, no menu, no class, caption, then one item per call.
class MemoryTemplate {
public:
    // Writes the header in the fixed order of the structure: style, extended style, item count,
    // position and size, then menu, class and caption. The position is 0,0, and the count starts
    // at zero and is filled in by Item.
    MemoryTemplate(DWORD style, short cx, short cy, const char* caption) {
        Dword(style);
        Dword(0);
        Word(0);
        Word(0), Word(0), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
        Word(0), Word(0);
        Text(caption);
        // The point size and face name may be there only with this style. The reader goes by the
        // style, and would otherwise take them for the start of the first item.
        if (style & DS_SETFONT) {
            Word(8);
            Text("MS Sans Serif");
        }
    }
    // Appends one control and raises the header's count. ordinalClass is the number of a built-in
    // class: the tests use 0x80 for buttons and 0x81 for edits.
    void Item(WORD ordinalClass, const char* text, WORD id, DWORD style, short x, short y, short cx,
              short cy) {
        // Each item must start on a multiple of four bytes, and the texts before it can end
        // anywhere even. From 50 bytes two zeros are added, to 52.
        while (bytes_.size() % 4)
            bytes_.push_back(0);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y)), Word(static_cast<WORD>(cx)),
            Word(static_cast<WORD>(cy));
        Word(id);
        // 0xFFFF announces that a class number follows in place of a class name.
        Word(0xFFFF), Word(ordinalClass);
        Text(text);
        // No creation data for the control.
        Word(0);
        ++count_;
        // The count sits at byte 8, after the two 4-byte styles. Only its low byte is written, so
        // a template may hold up to 255 items.
        bytes_[8] = static_cast<BYTE>(count_);
    }
    // Points into the vector, so it holds until the next Item call or the end of this object.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    // Low byte first, as the template format wants: 0x1234 is stored as 34 12.
    void Word(WORD w) {
        bytes_.push_back(static_cast<BYTE>(w));
        bytes_.push_back(static_cast<BYTE>(w >> 8));
    }
    void Dword(DWORD d) {
        Word(static_cast<WORD>(d));
        Word(static_cast<WORD>(d >> 16));
    }
    void Text(const char* s) {
        // Each byte becomes one 16-bit character, which is right for ASCII. The cast keeps bytes
        // from 0x80 up from being sign-extended: 0xE9 gives 0x00E9, not 0xFFE9.
        for (; *s; ++s)
            Word(static_cast<unsigned char>(*s));
        Word(0);
    }
    std::vector<BYTE> bytes_;
    BYTE count_ = 0;
};

// Puts a dialog with two controls inside another with two, and walks through all four as one tab
// order.
TEST_F(DialogTemplateTest, ChildDialogWithControlStyleJoinsItsParentsTabOrder) {
    MemoryTemplate outer(WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE, 200, 100, "Outer");
    outer.Item(0x81, "", 10, WS_TABSTOP | WS_BORDER, 5, 5, 60, 12);
    outer.Item(0x80, "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 140, 5, 50, 14);
    HWND dlg = CreateDialogIndirectParamA(nullptr, outer.Get(), nullptr, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    MemoryTemplate inner(WS_CHILD | DS_CONTROL | DS_SETFONT | WS_CAPTION | WS_VISIBLE, 100, 40, "");
    inner.Item(0x81, "", 20, WS_TABSTOP | WS_BORDER, 5, 5, 60, 12);
    inner.Item(0x80, "Pick", 21, WS_TABSTOP | BS_PUSHBUTTON, 5, 20, 50, 14);
    // Made after the outer items, so it comes last in z-order: the expected round is 10, OK, 20,
    // 21 and back to 10.
    HWND child = CreateDialogIndirectParamA(nullptr, inner.Get(), dlg, nullptr, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), dlg);
    EXPECT_FALSE(GetWindowLongA(child, GWL_STYLE) & WS_CAPTION);  // DS_CONTROL drops the caption
    EXPECT_TRUE(GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    // Tab order runs through the child's controls in z-order, and round.
    HWND e10 = GetDlgItem(dlg, 10), ok = GetDlgItem(dlg, IDOK);
    HWND e20 = GetDlgItem(child, 20), b21 = GetDlgItem(child, 21);
    EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, FALSE), e10);
    EXPECT_EQ(GetNextDlgTabItem(dlg, e10, FALSE), ok);
    EXPECT_EQ(GetNextDlgTabItem(dlg, ok, FALSE), e20);
    // Asked from the inner dialog this time; within it the step from 20 to 21 is the same.
    EXPECT_EQ(GetNextDlgTabItem(child, e20, FALSE), b21);
    EXPECT_EQ(GetNextDlgTabItem(dlg, b21, FALSE), e10);
    // TRUE walks backwards, so the step before the first control is the last one of the inner
    // dialog.
    EXPECT_EQ(GetNextDlgTabItem(dlg, e10, TRUE), b21);
    // A hidden control leaves the order.
    ShowWindow(ok, SW_HIDE);
    EXPECT_EQ(GetNextDlgTabItem(dlg, e10, FALSE), e20);
    DestroyWindow(dlg);
}

// Returns TRUE for WM_INITDIALOG, which asks the dialog manager to put the focus on the first tab
// stop.
INT_PTR CALLBACK AsksForFocus(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

TEST_F(DialogTemplateTest, AHiddenControlPanelTakesNoFocusWhenMade) {
    MemoryTemplate outer(WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE, 200, 100, "Outer");
    outer.Item(0x81, "", 10, WS_TABSTOP | WS_BORDER, 5, 5, 60, 12);
    outer.Item(0x81, "", 11, WS_TABSTOP | WS_BORDER, 5, 20, 60, 12);
    HWND dlg = CreateDialogIndirectParamA(nullptr, outer.Get(), nullptr, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    // The focus needs an active window, so the dialog is activated before the second edit is given
    // the focus. The second is used so that a reset to the first would be noticed.
    SetActiveWindow(dlg);
    HWND e11 = GetDlgItem(dlg, 11);
    SetFocus(e11);
    ASSERT_EQ(GetFocus(), e11);
    // Made hidden inside the dialog, it asks for the default focus in vain: the focus stays on the
    // control the user left it on.
    MemoryTemplate hidden(WS_CHILD | DS_CONTROL | DS_SETFONT, 100, 40, "");
    hidden.Item(0x81, "", 20, WS_TABSTOP | WS_BORDER, 5, 5, 60, 12);
    HWND panel = CreateDialogIndirectParamA(nullptr, hidden.Get(), dlg, AsksForFocus, 0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(GetFocus(), e11);
    // Destroys the panel too, since it is a child.
    DestroyWindow(dlg);
}

// ---- the default dialog procedure ---------------------------------------------------------------

TEST_F(DialogProcTest, HandledMessagesAnswerThroughMsgResultExceptTheDirectOnes) {
    Form form;
    // Static, so that the lambda can read it without a capture.
    static HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    form.extra = [](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> INT_PTR {
        if (m == WM_USER + 5) {
            // The return value TRUE only says that the message was handled; the sender gets the 42
            // stored here.
            SetWindowLongA(h, DWLP_MSGRESULT, 42);
            *handled = true;
            return TRUE;
        }
        if (m == WM_CTLCOLORDLG) {
            *handled = true;
            // Colour messages are among the exceptions: the return value itself is the brush
            // handle, and the result slot is not used.
            return reinterpret_cast<INT_PTR>(red);
        }
        return 0;
    };
    HWND dlg = Modeless(&form);
    EXPECT_EQ(SendMessageA(dlg, WM_USER + 5, 0, 0), 42);
    EXPECT_EQ(SendMessageA(dlg, WM_USER + 6, 0, 0), 0);  // not handled: the default answer
    EXPECT_EQ(reinterpret_cast<HBRUSH>(SendMessageA(dlg, WM_CTLCOLORDLG, 0, 0)), red);
    // The background is painted with the brush WM_CTLCOLORDLG gave.
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
    plat::user::PumpUntilIdle();
    // Near the corner of the client area, where the test expects bare background and no control.
    POINT p{2, 2};
    ClientToScreen(dlg, &p);
    EXPECT_EQ(Pixel(p.x, p.y), RGB(255, 0, 0));
    // The user data and the procedure slots.
    EXPECT_EQ(GetWindowLongA(dlg, DWLP_USER), reinterpret_cast<LONG_PTR>(&form));
    EXPECT_EQ(GetWindowLongA(dlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&FormProc));
    DestroyWindow(dlg);
}

TEST_F(DialogProcTest, DefaultButtonIdFollowsTheTemplateAndSetDefId) {
    Form form;
    HWND dlg = Modeless(&form);
    // The low word holds the button's id, and the high word says that there is a default button.
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    SendMessageA(dlg, DM_SETDEFID, 1008, 0);
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(1008, DC_HASDEFID));
    // The look moves with it: Apply is now the default push button, OK a plain one.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg, 1008), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    DestroyWindow(dlg);
}

TEST_F(DialogProcTest, InitDialogFocusRules) {
    // TRUE: the first tab stop gets the focus, an edit with all its text selected.
    Form first;
    // Fills the edit during WM_INITDIALOG and leaves the flag unset, so FormProc still runs and
    // returns focusFirst.
    first.extra = [](HWND h, UINT m, WPARAM, LPARAM, bool*) -> INT_PTR {
        if (m == WM_INITDIALOG)
            SetDlgItemTextA(h, 1002, "Beach");
        return 0;
    };
    HWND a = Modeless(&first);
    ShowWindow(a, SW_SHOWNORMAL);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), GetDlgItem(a, 1002));
    DWORD start = 0, end = 0;
    SendDlgItemMessageA(a, 1002, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
    // The selection runs from 0 to 5, the whole of "Beach".
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u);
    DestroyWindow(a);

    // FALSE after setting the focus itself: the dialog keeps the procedure's choice.
    Form own;
    own.focusFirst = FALSE;
    // Sets the focus itself; FormProc then returns FALSE, and the dialog must not move it to the
    // first tab stop.
    own.extra = [](HWND h, UINT m, WPARAM, LPARAM, bool*) -> INT_PTR {
        if (m == WM_INITDIALOG)
            SetFocus(GetDlgItem(h, 1008));
        return 0;
    };
    HWND b = Modeless(&own);
    ShowWindow(b, SW_SHOWNORMAL);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), GetDlgItem(b, 1008));
    // Focus leaves with the activation and comes back to the same control.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                 nullptr, nullptr, nullptr);
    // Activating another window takes the focus away. The dialog has to remember which control had
    // it to give it back on the next activation.
    SetActiveWindow(other);
    EXPECT_NE(GetFocus(), GetDlgItem(b, 1008));
    SetActiveWindow(b);
    EXPECT_EQ(GetFocus(), GetDlgItem(b, 1008));
    DestroyWindow(b);
    DestroyWindow(other);
}

TEST_F(DialogProcTest, CloseIsCancelAndNextDlgCtlMovesFocus) {
    Form form;
    HWND dlg = Modeless(&form);
    ShowWindow(dlg, SW_SHOWNORMAL);
    plat::user::PumpUntilIdle();
    // WM_CLOSE is turned into a click on Cancel. FormProc answers with EndDialog, which does not
    // destroy a modeless dialog, so the window still exists below.
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    plat::user::PumpUntilIdle();
    ASSERT_TRUE(IsWindow(dlg));  // closing asks: the procedure decides
    EXPECT_EQ(form.clicks, std::vector<int>{IDCANCEL});

    Form form2;
    HWND dlg2 = Modeless(&form2);
    ShowWindow(dlg2, SW_SHOWNORMAL);
    plat::user::PumpUntilIdle();
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg2, 1002));
    // With lParam FALSE, wParam gives the direction: 0 is the next control and nonzero the
    // previous one.
    SendMessageA(dlg2, WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg2, 1003));
    SendMessageA(dlg2, WM_NEXTDLGCTL, 1, FALSE);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg2, 1002));
    // With lParam TRUE, wParam is the handle of the control to go to.
    SendMessageA(dlg2, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg2, 1008)), TRUE);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg2, 1008));
    // A focused push button looks like the default; leaving it gives the look back to OK.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg2, 1008), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg2, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    SendMessageA(dlg2, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg2, 1002)), TRUE);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg2, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dlg2, 1008), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    DestroyWindow(dlg);
    DestroyWindow(dlg2);
}

// ---- keyboard -----------------------------------------------------------------------------------

TEST_F(DialogKeyboardTest, TabAndShiftTabFollowTheTabStopsInOrder) {
    Form form;
    std::vector<int> seen;
    auto note = [&](HWND) { seen.push_back(GetDlgCtrlID(GetFocus())); };
    std::vector<std::function<void(HWND)>> steps;
    steps.push_back(note);
    for (int i = 0; i < 8; ++i) {
        // The key and the reading of the focus are separate steps, because the dialog's loop has
        // to handle the key in between.
        steps.push_back([](HWND) { Key(VK_TAB); });
        steps.push_back(note);
    }
    steps.push_back([](HWND) { ShiftKey(VK_TAB); });
    steps.push_back(note);
    steps.push_back([](HWND) { Key(VK_ESCAPE); });
    Steps(steps);
    EXPECT_EQ(Modal(&form), IDCANCEL);
    std::vector<int> want{1002, 1003, 1004, 1006, IDOK, IDCANCEL, 1008, 1010, 1002, 1010};
    EXPECT_EQ(seen, want);
}

// The group is 1005 to 1007 and starts at 1006: down gives 1007, down again wraps to 1005, and up
// wraps back to 1007.
TEST_F(DialogKeyboardTest, ArrowsMoveWithinTheRadioGroupAndChooseAsTheyGo) {
    Form form;
    HWND medium = nullptr;
    std::vector<int> checked;
    Steps({
        [&](HWND d) {
            medium = GetDlgItem(d, 1006);
            // Moves the focus through the dialog, which keeps its notion of the default button in
            // step; a bare SetFocus would go past it.
            SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(medium), TRUE);
        },
        [](HWND) { Key(VK_DOWN); },
        [&](HWND d) {
            checked.push_back(GetDlgCtrlID(GetFocus()));
            checked.push_back(IsDlgButtonChecked(d, 1007));
        },
        [](HWND) { Key(VK_DOWN); },  // wraps round within the group
        [&](HWND d) {
            checked.push_back(GetDlgCtrlID(GetFocus()));
            checked.push_back(IsDlgButtonChecked(d, 1005));
            checked.push_back(IsDlgButtonChecked(d, 1007));
        },
        [](HWND) { Key(VK_UP); },
        [](HWND) { Key(VK_RETURN); },
    });
    EXPECT_EQ(Modal(&form), IDOK);
    // Pairs of focus and check: 1007 is focused and checked, then 1005 is focused and checked
    // while 1007 has been cleared.
    EXPECT_EQ(checked, (std::vector<int>{1007, 1, 1005, 1, 0}));
    // The last move, up from 1005, is seen here, in what the form read when Return pressed OK.
    EXPECT_EQ(form.size, 1007);
}

TEST_F(DialogKeyboardTest, MnemonicsFocusTheLabelledControlOrPressTheButton) {
    Form form;
    std::vector<int> seen;
    Steps({
        [](HWND d) {
            // Starts on Apply, away from the controls the first two mnemonics lead to, so that the
            // focus has to move.
            SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, 1008)), TRUE);
        },
        [](HWND) { AltKey('L', 'l'); },  // the check box: focused and toggled
        [&](HWND d) {
            seen.push_back(GetDlgCtrlID(GetFocus()));
            seen.push_back(IsDlgButtonChecked(d, 1003));
        },
        [](HWND) { AltKey('N', 'n'); },  // the label "&Name:" hands over to the edit after it
        [&](HWND) { seen.push_back(GetDlgCtrlID(GetFocus())); },
        [](HWND) { AltKey('A', 'a'); },  // a push button is pressed
        [](HWND) { Key(VK_ESCAPE); },
    });
    EXPECT_EQ(Modal(&form), IDCANCEL);
    // Alt+L lands on the check box 1003 and checks it; Alt+N lands on the edit 1002.
    EXPECT_EQ(seen, (std::vector<int>{1003, 1, 1002}));
    // The check box and Apply each report a click. Alt+N leaves no entry, since moving to an edit
    // is no click.
    EXPECT_EQ(form.clicks, (std::vector<int>{1003, 1008, IDCANCEL}));
}

TEST_F(DialogKeyboardTest, EnterPressesTheFocusedOrDefaultButtonAndEscapeCancels) {
    const struct {
        int focus;
        UINT key;
        int pressed;
    } cases[] = {
        {1002, VK_RETURN, IDOK},      // in an edit: the default button
        {1008, VK_RETURN, 1008},      // on a push button: that button
        {1003, VK_ESCAPE, IDCANCEL},  // anywhere: Cancel
    };
    for (const auto& c : cases) {
        Form form;
        // Ends the dialog with 1008 when Apply is pressed, so that the result of the modal call
        // names the button. The TRUE returned for other messages has no effect, as the flag stays
        // unset.
        form.extra = [](HWND h, UINT m, WPARAM wp, LPARAM, bool* handled) -> INT_PTR {
            if (m == WM_COMMAND && LOWORD(wp) == 1008) {
                EndDialog(h, 1008);
                *handled = true;
            }
            return TRUE;
        };
        int focus = c.focus;
        UINT key = c.key;
        Steps({
            [focus](HWND d) {
                // Going to a push button this way makes it the default one for as long as it has
                // the focus, which is why Enter then presses it.
                SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, focus)),
                             TRUE);
            },
            [key](HWND) { Key(key); },
        });
        EXPECT_EQ(Modal(&form), c.pressed) << c.focus;
    }
}

// ---- items --------------------------------------------------------------------------------------

TEST_F(DialogItemsTest, NumbersFromTextsFollowTheirRules) {
    Form form;
    HWND dlg = Modeless(&form);
    const struct {
        const char* text;
        BOOL isSigned;
        BOOL ok;
        UINT value;
    } cases[] = {
        {"12", FALSE, TRUE, 12},         {"  -5 ", TRUE, TRUE, static_cast<UINT>(-5)},
        {"-5", FALSE, FALSE, 0},         {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0}, {"2147483647", TRUE, TRUE, 2147483647u},
        {"2147483648", TRUE, FALSE, 0},  {"-2147483648", TRUE, TRUE, 0x80000000u},
        {"", FALSE, FALSE, 0},           {"12x", FALSE, FALSE, 0},
        {"+7", TRUE, TRUE, 7},
    };
    for (const auto& c : cases) {
        SetDlgItemTextA(dlg, 1002, c.text);
        // Neither TRUE nor FALSE, so a call that leaves the flag unwritten is caught.
        BOOL ok = 2;
        UINT v = GetDlgItemInt(dlg, 1002, &ok, c.isSigned);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    SetDlgItemInt(dlg, 1002, static_cast<UINT>(-42), TRUE);
    EXPECT_EQ(Text(GetDlgItem(dlg, 1002)), "-42");
    // The same bits written as an unsigned number: 4294967296 - 42 = 4294967254.
    SetDlgItemInt(dlg, 1002, static_cast<UINT>(-42), FALSE);
    EXPECT_EQ(Text(GetDlgItem(dlg, 1002)), "4294967254");
    BOOL ok = TRUE;
    // A missing item also clears the flag, so a caller can tell it from a field that holds 0.
    EXPECT_EQ(GetDlgItemInt(dlg, 4242, &ok, FALSE), 0u);  // no such item
    EXPECT_FALSE(ok);
    DestroyWindow(dlg);
}

TEST_F(DialogItemsTest, TextsChecksAndRadioGroups) {
    Form form;
    HWND dlg = Modeless(&form);
    EXPECT_TRUE(SetDlgItemTextA(dlg, 1002, "Sunset"));
    // Room for three characters and the terminator, so "Sunset" is cut to "Sun" and the length
    // returned is 3.
    char buffer[4];
    EXPECT_EQ(GetDlgItemTextA(dlg, 1002, buffer, sizeof buffer), 3u);  // cut to the buffer
    EXPECT_STREQ(buffer, "Sun");
    EXPECT_FALSE(SetDlgItemTextA(dlg, 4242, "x"));
    // The error is read straight after the failed lookup, before another call can change it.
    EXPECT_EQ(GetDlgItem(dlg, 4242), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));

    EXPECT_TRUE(CheckDlgButton(dlg, 1003, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1003), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1006), static_cast<UINT>(BST_CHECKED));  // set at init
    // Checks the third button and clears the rest of the range, including 1006, which was set at
    // the start.
    EXPECT_TRUE(CheckRadioButton(dlg, 1005, 1007, 1007));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1005), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1006), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1007), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(SendDlgItemMessageA(dlg, 1004, CB_GETCOUNT, 0, 0), 3);
    // A template's static without an id is 0xFFFF, found by -1 too.
    EXPECT_NE(GetDlgItem(dlg, -1), nullptr);
    DestroyWindow(dlg);
}

// ---- modal loops --------------------------------------------------------------------------------

TEST_F(DialogModalTest, FormDrivenByInjectedInput) {
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
    Form form;
    bool ownerDisabled = false;
    Steps({
        [&](HWND d) {
            // Read from inside a step, since the owner is disabled just while the modal dialog
            // runs and is enabled again before the call returns.
            ownerDisabled = !IsWindowEnabled(owner);
            Click(GetDlgItem(d, 1002));
        },
        [](HWND) { plat::user::InjectText("Beach walk"); },
        [](HWND d) { Click(GetDlgItem(d, 1003)); },
        [](HWND d) {
            SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, 1004)), TRUE);
        },
        [](HWND) { Key(VK_DOWN); },  // "Normal" -> "Fast"
        [](HWND) { Key(VK_TAB); },   // onto the chosen size, then the next one
        [](HWND) { Key(VK_DOWN); },
        [](HWND d) { Click(GetDlgItem(d, IDOK)); },
    });
    EXPECT_EQ(Modal(&form, owner), IDOK);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(form.name, "Beach walk");
    EXPECT_EQ(form.loop, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(form.speed, "Fast");
    // Tab reaches the radio group at its checked button 1006, and the down arrow then moves the
    // choice to 1007.
    EXPECT_EQ(form.size, 1007);
    EXPECT_TRUE(form.Saw(WM_DESTROY));  // the dialog is gone afterwards
    auto records = plat::dialogs::RecordedDialogs();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].caption, "Clip Settings");
    EXPECT_EQ(records[0].result, IDOK);
    // No answer was queued, and the policy did not have to act: the dialog ended through its own
    // input.
    EXPECT_EQ(records[0].how, RecordedDialog::How::Input);
    DestroyWindow(owner);
}

TEST_F(DialogModalTest, EndDialogDuringInitEndsBeforeTheDialogShows) {
    Form form;
    bool shown = false;
    // Ends the dialog in WM_INITDIALOG and would notice a later WM_SHOWWINDOW. The result 77 must
    // still reach the caller.
    form.extra = [&](HWND h, UINT m, WPARAM, LPARAM, bool*) -> INT_PTR {
        if (m == WM_INITDIALOG)
            EndDialog(h, 77);
        if (m == WM_SHOWWINDOW)
            shown = true;
        return 0;
    };
    EXPECT_EQ(Modal(&form), 77);
    EXPECT_FALSE(shown);
}

// Two answers serve the same dialog: the first fills the fields without pressing anything, the
// second presses OK. The answer for a message box stands first in the queue and must not hold them
// up.
TEST_F(DialogModalTest, ScriptedAnswersFillAndPressInOrder) {
    Form form;
    ScriptedAnswer fill;
    fill.kind = DialogKind::Dialog;
    fill.action = [](HWND d) {
        SetDlgItemTextA(d, 1002, "Scripted");
        CheckDlgButton(d, 1003, BST_CHECKED);
    };
    fill.button = 0;                                           // nothing pressed yet
    plat::dialogs::PushButton(DialogKind::MessageBox, IDYES);  // waits for a box
    plat::dialogs::PushAnswer(fill);
    plat::dialogs::PushButton(DialogKind::Dialog, IDOK);
    EXPECT_EQ(Modal(&form), IDOK);
    EXPECT_EQ(form.name, "Scripted");
    EXPECT_EQ(form.loop, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(plat::dialogs::PendingAnswers(), 1u);  // the box's answer is still there
    auto records = plat::dialogs::RecordedDialogs();
    // One dialog leaves one record, however many answers it took.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].how, RecordedDialog::How::Scripted);
}

// Runs the form with no input and no answers, once per policy. In the last case OK is swallowed
// each time, so the dialog has to be ended by force, with the result of a cancel.
TEST_F(DialogModalTest, UnansweredDialogsEndByThePolicy) {
    const struct {
        Unanswered policy;
        bool refuseOk;
        INT_PTR result;
        RecordedDialog::How how;
    } cases[] = {
        {Unanswered::Automatic, false, IDOK, RecordedDialog::How::Policy},  // headless: Enter
        {Unanswered::Cancel, false, IDCANCEL, RecordedDialog::How::Policy},
        {Unanswered::DefaultButton, false, IDOK, RecordedDialog::How::Policy},
        {Unanswered::DefaultButton, true, IDCANCEL, RecordedDialog::How::Forced},
    };
    for (const auto& c : cases) {
        // The records add up, and each case expects exactly one.
        plat::dialogs::ClearRecordedDialogs();
        plat::dialogs::SetUnansweredPolicy(c.policy);
        Form form;
        if (c.refuseOk)
            form.extra = [](HWND, UINT m, WPARAM wp, LPARAM, bool* handled) -> INT_PTR {
                *handled = m == WM_COMMAND && LOWORD(wp) == IDOK;  // a validation that never passes
                // Counts as the answer for OK alone; for other messages the flag is false and the
                // form goes on as usual, so Cancel still works.
                return TRUE;
            };
        EXPECT_EQ(Modal(&form), c.result);
        auto records = plat::dialogs::RecordedDialogs();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].how, c.how);
    }
}

TEST_F(DialogModalTest, WaitPolicyWaitsForInputAndGraceWaitsForOtherThreads) {
    // Wait: nothing ends the dialog until the input comes at the third idle moment.
    plat::dialogs::SetUnansweredPolicy(Unanswered::Wait);
    Form form;
    // The first two steps do nothing on purpose. They are idle moments at which another policy
    // would have ended the dialog.
    Steps({[](HWND) {}, [](HWND) {}, [](HWND d) { Click(GetDlgItem(d, 1008)); },
           [](HWND) { Key(VK_ESCAPE); }});
    EXPECT_EQ(Modal(&form), IDCANCEL);
    EXPECT_EQ(form.clicks, (std::vector<int>{1008, IDCANCEL}));
    // With the hook removed, the second dialog gets no steps, and its answer has to come from the
    // worker.
    plat::user::SetModalIdleHook(nullptr);

    // Cancel with a grace: a worker's message within it is taken before the policy acts.
    plat::dialogs::SetUnansweredPolicy(Unanswered::Cancel);
    plat::dialogs::SetUnansweredGrace(5000);
    Form worked;
    // Written by the dialog's thread and read by the worker, so it has to be atomic.
    std::atomic<HWND> dialog{nullptr};
    worked.extra = [&](HWND h, UINT m, WPARAM, LPARAM, bool*) -> INT_PTR {
        if (m == WM_INITDIALOG)
            dialog = h;
        return 0;
    };
    std::thread worker([&] {
        // Waits until WM_INITDIALOG has published the handle.
        while (!dialog.load())
            Sleep(1);
        // Gives the modal loop time to go idle, so that it is the grace that keeps the cancel
        // policy from ending the dialog.
        Sleep(30);
        // Posted and not sent, so the worker does not wait for the procedure, and the message has
        // to wake the idle loop through its queue. It looks just like a click on OK.
        PostMessageA(dialog.load(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog.load(), IDOK)));
    });
    EXPECT_EQ(Modal(&worked), IDOK);
    // Joined before the test ends, because the worker uses a variable on this stack.
    worker.join();
}

// The dialog is made modeless first and then run modally, so making and destroying it stay with
// the caller.
TEST_F(DialogModalTest, RunModalDialogRunsADialogMadeElsewhere) {
    Form form;
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND dlg = Modeless(&form, owner);
    EXPECT_EQ(plat::dialogs::CurrentModalDialog(), nullptr);
    HWND during = nullptr;
    // Read during the run, since the current modal dialog is null both before it starts and once
    // it is over.
    Steps({[&](HWND) { during = plat::dialogs::CurrentModalDialog(); },
           [](HWND d) { Click(GetDlgItem(d, IDOK)); }});
    EXPECT_EQ(plat::dialogs::RunModalDialog(dlg), IDOK);
    EXPECT_EQ(during, dlg);
    EXPECT_TRUE(IsWindow(dlg));  // the caller destroys it
    // Ending the dialog hides it but leaves the window in place.
    EXPECT_FALSE(IsWindowVisible(dlg));
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(dlg);
    DestroyWindow(owner);
}

// Calls the answering step by hand, as a program with its own message loop would, and sees each
// kind of outcome it can give here.
TEST_F(DialogModalTest, LoopsOfTheirOwnAskForTheNextAnswerOrThePolicy) {
    using plat::dialogs::IdleAnswer;
    Form form;
    // Handles IDCANCEL itself and logs it here, because a handled message never reaches FormProc's
    // own list. Button 1008 still goes through FormProc.
    form.extra = [&form](HWND, UINT m, WPARAM wp, LPARAM, bool* handled) -> INT_PTR {
        *handled = m == WM_COMMAND && LOWORD(wp) == IDCANCEL;  // refuses to be cancelled
        if (*handled)
            form.clicks.push_back(IDCANCEL);
        return TRUE;
    };
    HWND dlg = Modeless(&form);
    // Passed to each call by address, so the count of presses carries over from one idle moment to
    // the next.
    int presses = 0;
    plat::dialogs::PushButton(DialogKind::Dialog, 1008);
    EXPECT_EQ(plat::dialogs::AnswerIdleDialog(dlg, DialogKind::Dialog, &presses),
              IdleAnswer::Acted);
    EXPECT_EQ(form.clicks, std::vector<int>{1008});
    plat::dialogs::SetUnansweredPolicy(Unanswered::Wait);
    // With the queue empty and this policy, nothing is pressed and the loop is told to keep
    // waiting.
    EXPECT_EQ(plat::dialogs::AnswerIdleDialog(dlg, DialogKind::Dialog, &presses), IdleAnswer::Wait);
    plat::dialogs::SetUnansweredPolicy(Unanswered::Cancel);
    EXPECT_EQ(plat::dialogs::AnswerIdleDialog(dlg, DialogKind::Dialog, &presses),
              IdleAnswer::Acted);
    // The cancel pressed by the call before was refused and the dialog is still there, so this
    // call gives up instead of pressing again.
    EXPECT_EQ(plat::dialogs::AnswerIdleDialog(dlg, DialogKind::Dialog, &presses),
              IdleAnswer::GiveUp);
    // A single IDCANCEL shows that the call which gave up pressed nothing.
    EXPECT_EQ(form.clicks, (std::vector<int>{1008, IDCANCEL}));

    // The modal loop with the caller's pre-translation in place of IsDialogMessage.
    int seen = 0;
    // The Escape is not turned into a cancel, as IsDialogMessage does not see it, so the second
    // step has to end the dialog with 5.
    Steps({[](HWND) { Key(VK_ESCAPE); }, [](HWND d) { EndDialog(d, 5); }});
    EXPECT_EQ(plat::dialogs::RunModalDialog(dlg, DialogKind::Dialog,
                                            [&](MSG& m) {
                                                seen += m.message == WM_KEYDOWN;
                                                // False says the message was not consumed, so the
                                                // loop goes on to dispatch it.
                                                return false;
                                            }),
              5);
    EXPECT_GT(seen, 0);
    DestroyWindow(dlg);
}

}  // namespace
