// The justification windows as the main frame opens them: the picture buttons, the vertical
// justification picker, the anchor window's default button and keypad setting, and the
// toolbar waiting while a document renders in idle time. Input is injected; screenshots are saved.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/JUSTIFY_PICKER_DLG.h"
#include "app/PREFERENCE.h"
#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoGdi.h"
#include "letter_field_kit.h"
#include "plat/Dialogs.h"
#include "plat/User.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/Justify.h"
#include "scene/JustifyWindows.h"
#include <kavlo/TempRoot.h>
#include <plat/Display.h>

namespace {

namespace dialogs = plat::dialogs;

class JustifyWindows : public TypedField {
protected:
    void SetUp() override {
        TypedField::SetUp();
        if (HasFatalFailure())
            return;
        field = cmd_field(new FBOX(0, 100, 400, 0), nullptr, nullptr, font.Get(), nullptr, nullptr, JUST_LEFT,
                          JUST_TOP, 4.0, 1, 1, "", 0, 0, 0, 1, 1, 0, 0, 0);
        doc->SetCurrentObject(field);
        Exec("type \"ab\"");
        dialogs::ResetDialogTesting();
    }
    void TearDown() override {
        dialogs::ResetDialogTesting();
        // A frame deletes itself when its window goes.
        if (frame)
            frame->DestroyWindow();
        frame = nullptr;
        TypedField::TearDown();
    }
    void MakeFrame() {
        frame = new TARSO_FRAME;
        ASSERT_TRUE(frame->Create(nullptr, "TitleVexa", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400)));
        ASSERT_EQ(GetMainFrame(), frame);
        frame->ShowWindow(SW_SHOW);
        frame->RecalcLayout();
        frame->GetJustifyToolbar()->OnUpdateCmdUI(frame, FALSE);
        plat::user::PumpUntilIdle();
    }
    std::pair<int, int> Codes() const { return {field->m_horizontal, field->m_vertical}; }
    // Clicks the middle of a window's item with the injected mouse.
    static void ClickItem(HWND dialog, int id) {
        RECT r;
        ::GetWindowRect(::GetDlgItem(dialog, id), &r);
        plat::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    FIELD* field = nullptr;
    TARSO_FRAME* frame = nullptr;
};

// The third toolbar command opens the picker beside the bar with the field's code checked and
// focused; a click on a code sets it, a click on the code the field has turns it off.
TEST_F(JustifyWindows, PickerFromTheFrameSetsTheVerticalCodeByClick) {
    MakeFrame();
    RECT bar;
    DWORD dock = 0;
    ASSERT_TRUE(GetJustifyBarPlace(&bar, &dock));
    RECT placed = {};
    dialogs::ScriptedAnswer answer;
    answer.action = [&](HWND dialog) {
        plat::user::PumpUntilIdle();
        ::GetWindowRect(dialog, &placed);
        EXPECT_EQ(::SendMessage(::GetDlgItem(dialog, 1027), BM_GETCHECK, 0, 0), 1);
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, 1027));
        for (int id : {1025, 1022, 1023, 1024})
            EXPECT_EQ(::SendMessage(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0), 0) << id;
        RECT area = placed;
        ::UnionRect(&area, &area, &bar);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("JustifyPickerBesideBar"), &area));
        ClickItem(dialog, 1023);
    };
    answer.button = 0;
    dialogs::PushAnswer(answer);
    frame->SendMessage(WM_COMMAND, JUSTIFY_CMD_CROSS);
    EXPECT_EQ(Codes(), std::make_pair(2, 8));
    // Docked at the top: 54 pixels along the bar, just below it.
    EXPECT_EQ(placed.left, bar.left + 54);
    EXPECT_EQ(placed.top, bar.bottom);

    dialogs::ScriptedAnswer again;
    again.action = [&](HWND dialog) { ClickItem(dialog, 1023); };
    again.button = 0;
    dialogs::PushAnswer(again);
    frame->SendMessage(WM_COMMAND, JUSTIFY_CMD_CROSS);
    EXPECT_EQ(Codes(), std::make_pair(2, 1));
    // Each choice is one undo step.
    cmd_undo();
    EXPECT_EQ(Codes(), std::make_pair(2, 8));
    // The focus went back to the title.
    EXPECT_EQ(GetCurrentKgenDoc(), doc);
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
}

// Every item sets its code, off from any code; a cancelled picker changes nothing.
TEST_F(JustifyWindows, PickerItems) {
    const struct {
        int item, from, to;
    } cases[] = {
        {1025, JUST_TOP, JUST_OFF},       {1027, JUST_BOTTOM, JUST_TOP},  {1022, JUST_TOP, JUST_CENTER},
        {1023, JUST_TOP, JUST_BOTTOM},    {1024, JUST_TOP, JUST_FULL},    {1024, JUST_FULL, JUST_OFF},
        {1022, JUST_CENTER, JUST_OFF},    {1025, JUST_OFF, JUST_OFF},
    };
    for (const auto& c : cases) {
        field->m_vertical = static_cast<BYTE>(c.from);
        dialogs::PushButton(dialogs::DialogKind::Dialog, c.item);
        {
            JUSTIFY_PICKER_DLG picker;
            EXPECT_EQ(picker.DoModal(), IDOK);
        }
        EXPECT_EQ(Codes(), std::make_pair(2, c.to)) << c.item << " from " << c.from;
    }
    field->m_vertical = JUST_BOTTOM;
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDCANCEL);
    {
        JUSTIFY_PICKER_DLG picker;
        EXPECT_EQ(picker.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(Codes(), std::make_pair(2, 8));
}

TEST_F(JustifyWindows, PickerBesideTheBarByItsDocking) {
    const RECT bar = {300, 100, 330, 400};
    const struct {
        DWORD dock;
        int dx, dy;  // from the bar's left or right edge and top or bottom edge; w and h: the window's size
        bool leftOfBar, aboveBar;
    } cases[] = {{0x1000, 0, 52, false, false}, {0x4000, 0, 52, true, false}, {0x8000, 54, 0, false, true},
                 {0x2000, 54, 0, false, false}};
    for (const auto& c : cases) {
        RECT placed = {};
        dialogs::ScriptedAnswer answer;
        answer.action = [&](HWND dialog) { ::GetWindowRect(dialog, &placed); };
        answer.button = IDCANCEL;
        dialogs::PushAnswer(answer);
        {
            JUSTIFY_PICKER_DLG picker(bar, c.dock);
            picker.DoModal();
        }
        const int w = placed.right - placed.left, h = placed.bottom - placed.top;
        POINT want;
        if (c.dock & 0x1000)
            want = {bar.right, bar.top + 52};
        else if (c.dock & 0x4000)
            want = {bar.left - w, bar.top + 52};
        else if (c.dock & 0x8000)
            want = {bar.left + 54, bar.top - h};
        else
            want = {bar.left + 54, bar.bottom};
        EXPECT_EQ(placed.left, want.x) << std::hex << c.dock;
        EXPECT_EQ(placed.top, want.y) << std::hex << c.dock;
    }
}

// Without a field the picker checks off, and a choice changes no field.
TEST_F(JustifyWindows, PickerWithoutAFieldChecksOff) {
    SetCurrentKgenDoc(nullptr);
    ASSERT_EQ(JUSTIFY_PICKER_DLG::GetCurrentVertical(), JUST_OFF);
    dialogs::ScriptedAnswer answer;
    answer.action = [&](HWND dialog) {
        EXPECT_EQ(::SendMessage(::GetDlgItem(dialog, 1025), BM_GETCHECK, 0, 0), 1);
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, 1025));
    };
    answer.button = 1027;
    dialogs::PushAnswer(answer);
    {
        JUSTIFY_PICKER_DLG picker;
        EXPECT_EQ(picker.DoModal(), IDOK);
    }
    SetCurrentKgenDoc(doc);
    EXPECT_EQ(Codes(), std::make_pair(2, 7));
}

// The frame's first two commands open the anchor and row windows beside its bar; the anchor
// window's default button is the current anchor, so Enter presses it and turns both codes off.
TEST_F(JustifyWindows, FrameOpensTheAnchorAndRowWindowsBesideItsBar) {
    MakeFrame();
    RECT bar;
    DWORD dock = 0;
    ASSERT_TRUE(GetJustifyBarPlace(&bar, &dock));
    RECT placed = {};
    dialogs::ScriptedAnswer answer;
    answer.action = [&](HWND dialog) {
        plat::user::PumpUntilIdle();
        ::GetWindowRect(dialog, &placed);
        const LRESULT def = ::SendMessage(dialog, DM_GETDEFID, 0, 0);
        EXPECT_EQ(HIWORD(def), DC_HASDEFID);
        EXPECT_EQ(LOWORD(def), 1007);
        EXPECT_EQ(::SendMessage(::GetDlgItem(dialog, 1007), BM_GETCHECK, 0, 0), 1);
        RECT area;
        ::GetWindowRect(dialog, &area);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("JustifyAnchorButtons"), &area));
        plat::user::InjectKeyPress(VK_RETURN);
    };
    answer.button = 0;
    dialogs::PushAnswer(answer);
    frame->SendMessage(WM_COMMAND, JUSTIFY_CMD_ANCHOR);
    EXPECT_EQ(placed.left, bar.left);
    EXPECT_EQ(placed.top, bar.bottom);
    EXPECT_EQ(Codes(), std::make_pair(1, 1));

    // No anchor: the default is button 1000, which also means off.
    field->m_horizontal = JUST_FULL;
    dialogs::ScriptedAnswer none;
    none.action = [&](HWND dialog) {
        EXPECT_EQ(LOWORD(::SendMessage(dialog, DM_GETDEFID, 0, 0)), 1000);
        ClickItem(dialog, 1005);
    };
    none.button = 0;
    dialogs::PushAnswer(none);
    frame->SendMessage(WM_COMMAND, JUSTIFY_CMD_ANCHOR);
    EXPECT_EQ(Codes(), std::make_pair(4, 4));

    dialogs::ScriptedAnswer row;
    row.action = [&](HWND dialog) {
        ::GetWindowRect(dialog, &placed);
        EXPECT_EQ(::SendMessage(::GetDlgItem(dialog, 1031), BM_GETCHECK, 0, 0), 1);
        RECT area;
        ::GetWindowRect(dialog, &area);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("JustifyRowButtons"), &area));
        ClickItem(dialog, 1029);
    };
    row.button = 0;
    dialogs::PushAnswer(row);
    frame->SendMessage(WM_COMMAND, JUSTIFY_CMD_ROW);
    EXPECT_EQ(placed.left, bar.left + 31);
    EXPECT_EQ(placed.top, bar.bottom);
    EXPECT_EQ(Codes(), std::make_pair(3, 4));
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
}

// The buttons take the size of their picture and its frame; while the anchor window is open the
// keypad setting is off, and it comes back afterwards.
TEST_F(JustifyWindows, ButtonsAndTheKeypadSetting) {
    PREFERENCE* preference = GetPreference();
    preference->m_enhancedKeypad = 1;
    dialogs::ScriptedAnswer answer;
    answer.action = [&](HWND dialog) {
        EXPECT_EQ(GetPreference()->m_enhancedKeypad, 0);
        for (int id = 1001; id <= 1009; id++) {
            RECT r;
            ::GetWindowRect(::GetDlgItem(dialog, id), &r);
            EXPECT_EQ(r.right - r.left, 16 + 7) << id;
            EXPECT_EQ(r.bottom - r.top, 15 + 7) << id;
        }
    };
    answer.button = IDCANCEL;
    dialogs::PushAnswer(answer);
    {
        JUSTIFY_DLG dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(preference->m_enhancedKeypad, 1);
    preference->m_enhancedKeypad = 0;
}

// A document that still renders in idle time holds the toolbar's updates back.
class BusyDoc : public TARSO_DOC {
public:
    BOOL NeedsIdle() override { return busy; }
    BOOL busy = TRUE;
};

TEST_F(JustifyWindows, ToolbarWaitsWhileADocumentNeedsIdleTime) {
    MakeFrame();
    JUSTIFY_TOOLBAR* bar = frame->GetJustifyToolbar();
    auto image = [&](int i) {
        UINT id = 0, style = 0;
        int picture = 0;
        bar->GetButtonInfo(i, id, style, picture);
        return picture;
    };
    bar->OnUpdateCmdUI(frame, FALSE);
    ASSERT_EQ(image(0), 9);  // left, top: anchor 7
    // A template of another type holds the busy document.
    auto* docTemplate = new DOC_TEMPLATE(500, RUNTIME_CLASS(TARSO_DOC), nullptr, nullptr, 7, 0, 0, "\nBusy\n");
    BusyDoc busy;
    docTemplate->AddDocument(&busy);
    EXPECT_TRUE(TARSO_APP::AnyDocNeedsIdle());
    field->m_vertical = JUST_BOTTOM;
    bar->OnUpdateCmdUI(frame, FALSE);
    EXPECT_EQ(image(0), 9);
    busy.busy = FALSE;
    EXPECT_FALSE(TARSO_APP::AnyDocNeedsIdle());
    bar->OnUpdateCmdUI(frame, FALSE);
    EXPECT_EQ(image(0), 3);  // left, bottom: anchor 1
    docTemplate->RemoveDocument(&busy);
}

// The windows paint in the system colours of the Windows 4 shell; older systems keep the
// framework's colours.
TEST_F(JustifyWindows, WindowsTakeTheShellColours) {
    HBRUSH asked = nullptr, editAsked = nullptr;
    dialogs::ScriptedAnswer answer;
    answer.action = [&](HWND dialog) {
        HDC dc = ::GetDC(dialog);
        HWND item = ::GetDlgItem(dialog, 1025);
        asked = reinterpret_cast<HBRUSH>(::SendMessage(dialog, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(item)));
        editAsked = reinterpret_cast<HBRUSH>(::SendMessage(
            dialog, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(item)));
        ::ReleaseDC(dialog, dc);
    };
    answer.button = IDCANCEL;
    dialogs::PushAnswer(answer);
    {
        JUSTIFY_PICKER_DLG picker;
        picker.DoModal();
    }
    EXPECT_EQ(asked, TarsoBrush(TB_BTNFACE));
    EXPECT_EQ(editAsked, TarsoBrush(TB_WINDOW));

    HBRUSH framework = ::GetSysColorBrush(COLOR_HIGHLIGHT);
    const struct {
        DWORD platform, major, minor, build;
        bool rule;
    } systems[] = {{2, 4, 0, 1381, true}, {1, 4, 10, 1998, true}, {2, 3, 51, 1057, false}, {2, 5, 0, 2195, false}};
    for (const auto& sys : systems) {
        plat::OsVersion v;
        v.platformId = sys.platform;
        v.major = sys.major;
        v.minor = sys.minor;
        v.build = sys.build;
        plat::SetOsVersion(v);
        EXPECT_EQ(FDIALOG::ApplyColorRule(nullptr, CTLCOLOR_STATIC, framework),
                  sys.rule ? TarsoBrush(TB_BTNFACE) : framework)
            << sys.major << "." << sys.minor;
        EXPECT_EQ(FDIALOG::ApplyColorRule(nullptr, CTLCOLOR_LISTBOX, framework),
                  sys.rule ? TarsoBrush(TB_WINDOW) : framework);
    }
    plat::ResetOsVersion();
}

// The buttons draw themselves: raised with the picture on the face, or sunk with the face's
// background dithered when checked; pressed, the picture moves one pixel right and down.
TEST_F(JustifyWindows, ButtonsDrawRaisedCheckedAndPressed) {
    struct Drawn {
        std::vector<COLORREF> pixels;
        int width = 0, height = 0;
        COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    };
    auto draw = [](JUSTIFY_BUTTON* button, UINT state) {
        RECT r;
        button->GetClientRect(&r);
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, r.right, r.bottom);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.hwndItem = button->GetSafeHwnd();
        item.hDC = dc;
        item.rcItem = r;
        item.itemState = state;
        button->DrawItem(&item);
        Drawn out;
        out.width = r.right;
        out.height = r.bottom;
        for (int y = 0; y < r.bottom; y++)
            for (int x = 0; x < r.right; x++)
                out.pixels.push_back(::GetPixel(dc, x, y));
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);
        return out;
    };
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    dialogs::ScriptedAnswer answer;
    answer.action = [&](HWND dialog) {
        auto* checked = dynamic_cast<JUSTIFY_BUTTON*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, 1027)));
        auto* plain = dynamic_cast<JUSTIFY_BUTTON*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, 1022)));
        ASSERT_TRUE(checked && plain);
        ASSERT_EQ(checked->GetState(0, 0), 1);
        const Drawn raised = draw(plain, 0);
        const Drawn sunk = draw(checked, 0);
        // Raised: highlight on the top-left edge inside the frame; the picture (a grey square on
        // the face) from (3, 3), its face plain.
        EXPECT_EQ(raised.at(3, 2), light);
        EXPECT_EQ(raised.at(4, 4), RGB(128, 128, 128));
        EXPECT_EQ(raised.at(6, 6), face);
        EXPECT_EQ(raised.at(7, 6), face);
        // Checked: sunk one pixel, and the picture's face is a checkerboard of face and highlight.
        EXPECT_EQ(sunk.at(5, 5), RGB(128, 128, 128));
        const COLORREF a = sunk.at(7, 11), b = sunk.at(8, 11);
        EXPECT_NE(a, b);
        EXPECT_TRUE((a == face && b == light) || (a == light && b == face));
        EXPECT_EQ(sunk.at(7, 12), b);
        // The picture's own strokes are not dithered.
        EXPECT_EQ(sunk.at(8, 7), RGB(0, 0, 0));
        // Pressed: the content sinks under the thicker shadow and the picture one pixel more.
        const Drawn pressed = draw(plain, ODS_SELECTED);
        int moved = 0, compared = 0;
        for (int y = 3; y < 18; y++)
            for (int x = 3; x < 19; x++) {
                compared++;
                moved += pressed.at(x + 2, y + 2) == raised.at(x, y);
            }
        EXPECT_EQ(moved, compared);
    };
    answer.button = IDCANCEL;
    dialogs::PushAnswer(answer);
    JUSTIFY_PICKER_DLG picker;
    picker.DoModal();
}

}  // namespace
