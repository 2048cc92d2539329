// The control and drawing wrappers: hot keys kept away while hidden, combo boxes in the
// program's terms, the caret's place, the path walker, the
// file sequence, and the small controls (digits only, a list view tracking its visible items).
#include <afxwin.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CARET.h"
#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/FControls.h"
#include "app/FFONT.h"
#include "app/FILE_SEQUENCE.h"
#include "app/FPOLY.h"
#include "app/SMALL_CONTROLS.h"
#include "app/TarsoGdi.h"
#include "controls_kit.h"
#include "lang/CHOICE_DESC.h"
#include "lang/KPaths.h"
#include "plat/User.h"

namespace {

using Wrappers = ControlsTest;

// Reads the entries back through the plain CComboBox interface, so the tests compare what the
// control really shows, in list order.
std::vector<std::string> Items(CComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.GetCount(); i++) {
        CString text;
        box.GetLBText(i, text);
        items.emplace_back(text);
    }
    return items;
}

TEST_F(Wrappers, HiddenWindowKeepsNoHotKey) {
    CWnd window;
    // WM_SETHOTKEY does not work on a child window, so this one is a popup, and WS_VISIBLE makes
    // it start out shown.
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "keyed", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50),
                                nullptr, 0));
    WINDOW_VISIBILITY visibility;
    visibility.Attach(&window);
    // The virtual key sits in the low byte and the modifier flags in the high byte, giving 0x024B.
    const WPARAM key = MAKEWORD('K', 2);  // Ctrl+K;
    window.SendMessage(WM_SETHOTKEY, key);
    visibility.Show(false);
    EXPECT_FALSE(window.IsWindowVisible());
    // While the window is hidden the system reports no hot key for it, yet Show(true) brings back
    // the very same value, so the wrapper has to remember the key in between.
    EXPECT_EQ(window.SendMessage(WM_GETHOTKEY), 0);
    visibility.Show(true);
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_EQ(window.SendMessage(WM_GETHOTKEY), static_cast<LRESULT>(key));
    window.DestroyWindow();
}

TEST_F(Wrappers, ComboBoxInTheProgramsTerms) {
    // A drop-down list has no edit part, so its text can only come from a selected entry. The
    // height of 200 includes the opened list.
    AddItem("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 1300, 10, 10, 150, 200);
    FCOMBO combo;
    ASSERT_EQ(combo.Create(1300, &host, 1), 1);
    // Underscores show as blanks and come back when saved.
    combo.AddToList("Times_New_Roman", nullptr);
    // An empty text adds no entry, which is why only one item is expected below.
    combo.AddToList("", nullptr);
    EXPECT_EQ(Items(combo), (std::vector<std::string>{"Times New Roman"}));
    CString text = "Times_New_Roman";
    // FALSE carries the text into the control and TRUE carries the selection back out. The
    // variable is emptied in between, so the saved text can only have come from the box.
    combo.Exchange(FALSE, text, nullptr);
    EXPECT_EQ(combo.GetCurSel(), 0);
    text.Empty();
    combo.Exchange(TRUE, text, nullptr);
    EXPECT_EQ(text, "Times_New_Roman");
    // An empty text leaves no selection; saving then gives an empty text.
    CString none;
    combo.Exchange(FALSE, none, nullptr);
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    // A leftover text shows that saving without a selection overwrites the variable rather than
    // leaving it alone.
    text = "x";
    combo.Exchange(TRUE, text, nullptr);
    EXPECT_EQ(text, "");
    // A bar list adds the parts followed by a bar.
    combo.FillFromBarList("a|b|c");
    // No bar follows "c", so it is left out. The font name added earlier is gone too, so filling
    // replaces the old entries.
    EXPECT_EQ(Items(combo), (std::vector<std::string>{"a", "b"}));
    // A choice list up to its last row, translated both ways.
    AddItem("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 1301, 10, 40, 150, 200);
    FCOMBO plain;
    ASSERT_EQ(plain.Create(1301, &host, 0), 1);
    static const char* const kTable[] = {"left", "Left side", "right", "Right side", ""};
    // The row marked CHOICE_LAST is still added and the one after it is not, so "past" must not
    // appear in the box.
    const CHOICE_DESC rows[] = {{"left", 1, nullptr, 0}, {"right", 2, nullptr, CHOICE_LAST}, {"past", 3, nullptr, 0}};
    plain.FillFromChoiceList(rows, kTable);
    EXPECT_EQ(Items(plain), (std::vector<std::string>{"Left side", "Right side"}));
    // Index 1 shows "Right side", and saving looks that up in the table to give the stored word
    // "right".
    plain.SelectIndex(1);
    plain.Exchange(TRUE, text, kTable);
    EXPECT_EQ(text, "right");
}

// A bitmap caret is anchored at its bottom-right corner; it shows only while its owner has the
// focus.
TEST_F(Wrappers, CaretPlaceFromItsBitmap) {
    // Only the size of 2 by 16 matters to this test; the bits are left unset.
    HBITMAP bitmap = ::CreateBitmap(2, 16, 1, 1, nullptr);
    // The focus has to be on the host before the caret is made, or the caret would not be shown.
    host.SetFocus();
    CARET caret(&host, bitmap);
    EXPECT_TRUE(caret.IsShown());
    caret.SetPosition(10, 20);
    // The bitmap's size is taken off the given corner: 10 - 2 = 8 and 20 - 16 = 4.
    EXPECT_EQ(caret.GetPosition().x, 8);
    EXPECT_EQ(caret.GetPosition().y, 4);
    // Asks the system as well, so the wrapper's own record and the real caret must agree.
    POINT shown{};
    ::GetCaretPos(&shown);
    EXPECT_EQ(shown.x, 8);
    EXPECT_EQ(shown.y, 4);
    // The result tells whether there was a caret to destroy, so a second call is harmless and
    // gives 0.
    EXPECT_EQ(caret.Destroy(), 1);
    EXPECT_EQ(caret.Destroy(), 0);
    ::SetFocus(nullptr);
    CARET bar(&host, 1, 12, CARET::KIND_GREY);
    EXPECT_FALSE(bar.IsShown());
    bar.SetPosition(10, 20);
    // A caret without a bitmap uses the given x as it stands.
    EXPECT_EQ(bar.GetPosition().x, 10);
    ::DeleteObject(bitmap);
}

// Move, line, then one curve through the next three points; a curve without its points fails.
TEST_F(Wrappers, PolyDrawMovesDrawsALineAndACurve) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made from the screen DC because a fresh memory DC holds a one-pixel monochrome bitmap, and a
    // bitmap compatible with that would be monochrome too.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 40, 40);
    ::ReleaseDC(nullptr, screen);
    // The old bitmap is kept so it can be selected back at the end; a bitmap still selected into a
    // DC cannot be deleted.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::PatBlt(dc, 0, 0, 40, 40, WHITENESS);
    const POINT points[] = {{2, 2}, {30, 2}, {30, 20}, {2, 20}, {2, 36}};
    // These are the GDI point types: 6 is PT_MOVETO, 2 is PT_LINETO and 4 is PT_BEZIERTO. The
    // curve starts at the line's end (30, 2), bends by (30, 20) and (2, 20), and ends at (2, 36).
    const BYTE types[] = {6, 2, 4, 4, 4};
    EXPECT_TRUE(TarsoPolyDraw(dc, points, types, 5));
    EXPECT_EQ(::GetPixel(dc, 15, 2), RGB(0, 0, 0));   // the line
    // Near y = 28 the curve is still at about x = 5 and it reaches column 3 a few rows lower, so
    // more than four of the eight rows is enough.
    int curve = 0;  // the curve's last stretch, down the left side
    for (int y = 28; y < 36; y++)
        curve += ::GetPixel(dc, 2, y) == RGB(0, 0, 0) || ::GetPixel(dc, 3, y) == RGB(0, 0, 0);
    EXPECT_GT(curve, 4);
    // The curve's middle is near (16, 20), so this point inside the bend stays white as long as
    // the path is only stroked.
    EXPECT_EQ(::GetPixel(dc, 15, 10), RGB(255, 255, 255));
    POINT at{};
    ::GetCurrentPositionEx(dc, &at);
    // Drawing also moves the DC's current position to the last point, as the GDI's own PolyDraw
    // does.
    EXPECT_EQ(at.x, 2);
    EXPECT_EQ(at.y, 36);
    const BYTE cut[] = {6, 2, 4, 4};
    EXPECT_FALSE(TarsoPolyDraw(dc, points, cut, 4));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

TEST_F(Wrappers, FloatPathPointsAndBounds) {
    FPOLY path(3);
    EXPECT_EQ(path.IsWellFormed(), 0);  // type 0 first
    path.SetPoint(0, 6, 1, 5);
    path.SetPoint(1, 2, 4, -2);
    path.SetPoint(2, 2, -3, 7);
    EXPECT_EQ(path.IsWellFormed(), 1);
    double up[4], down[4];
    path.GetBounds(up, true);
    path.GetBounds(down, false);
    // The order is left, top, right, bottom. The points span x from -3 to 4 and y from -2 to 7;
    // with y pointing up the top is 7, and with y pointing down it is -2.
    EXPECT_EQ(std::vector<double>(up, up + 4), (std::vector<double>{-3, 7, 4, -2}));
    EXPECT_EQ(std::vector<double>(down, down + 4), (std::vector<double>{-3, -2, 4, 7}));
    // Three points allow indexes 0 to 2, so 3 is the first one that must throw.
    const Thrown outside = Catch([&] { path.SetPoint(3, 2, 0, 0); });
    EXPECT_TRUE(outside.tarso);
    EXPECT_NE(outside.text.find("Point index out of range"), std::string::npos) << outside.text;
    // A path without points counts as well formed, although one that starts with type 0 does not.
    EXPECT_EQ(FPOLY().IsWellFormed(), 1);
    // A face that is not installed makes no font when only installed ones are asked for.
    EXPECT_FALSE(FFONT("No Such Face 123", 20, 0, 0, 1).IsCreated());
    EXPECT_TRUE(FFONT("No Such Face 123", 20, 0, 0, 0).IsCreated());
}

TEST_F(Wrappers, FileSequenceStepsThroughOneExtension) {
    ::CreateDirectoryA("C:\\seq", nullptr);
    // "b" is created before "a", so the order expected below is not the order of creation. Each
    // file is closed at the end of its turn.
    for (const char* name : {"C:\\seq\\b.vxt", "C:\\seq\\a.vxt", "C:\\seq\\c.sty"}) {
        CFile file(name, CFile::modeCreate | CFile::modeWrite);
    }
    DIRECTORY_FILE_SEQUENCE files("C:\\seq\\*.vxt");
    EXPECT_EQ(files.GetPattern(), "C:\\seq\\*.vxt");
    EXPECT_EQ(files.GetCount(), 2);
    EXPECT_EQ(files.Next(), "C:\\seq\\a.vxt");
    EXPECT_EQ(files.Next(), "C:\\seq\\b.vxt");
    // The end of the sequence is told by an empty name.
    EXPECT_EQ(files.Next(), "");
    // The file named here does not exist; only its directory and extension count. Setting a path
    // also starts the walk again after it had run out.
    files.SetPath("C:\\seq\\x.sty");
    EXPECT_EQ(files.GetCount(), 1);
    EXPECT_EQ(files.Next(), "C:\\seq\\c.sty");
}

// The file-name field steps through the names of the current type's directory.
TEST_F(Wrappers, FileNameFieldStepsThroughTheDirectory) {
    GetDocManager()->NoteActiveDoc(NewDoc(1, 0, CHANNEL_A), FALSE);
    DOC_TEMPLATE* titles = GetDocManager()->GetTemplate(0);
    // Stops the test here, before the pointer is used.
    ASSERT_TRUE(titles);
    CString directory;
    titles->GetDocDirectory(directory);
    // The names are appended straight to the directory below, so it must end in a backslash.
    path_add_backslash(directory);
    ::CreateDirectoryA(directory, nullptr);
    for (const char* name : {"aa2.vxt", "aa1.vxt", "aa3.vxt"}) {
        CFile file(directory + name, CFile::modeCreate | CFile::modeWrite);
    }
    AddItem("EDIT", "aa1.vxt", WS_BORDER, 1600, 10, 10, 120, 20);
    FILE_LIST_EDIT field;
    ASSERT_EQ(field.Subclass(1600, &host), 1);
    const auto text = [&] {
        CString shown;
        field.GetWindowText(shown);
        return std::string(shown);
    };
    // Stepping up goes to the next name in order and stepping down to the one before; the arrow
    // key does the same as the step message.
    field.SendMessage(WM_STEP_UP, 0, 1);
    EXPECT_EQ(text(), "aa2.vxt");
    field.SendMessage(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(text(), "aa3.vxt");
    field.SendMessage(WM_STEP_DOWN, 0, 1);
    EXPECT_EQ(text(), "aa2.vxt");
    // Drops whatever the earlier steps sent, so that only the notification from the key release is
    // compared.
    host.commands.clear();
    field.SendMessage(WM_KEYUP, VK_DOWN, 0);
    EXPECT_EQ(host.commands, (std::vector<WPARAM>{MAKEWPARAM(1600, FEDIT_STEPPED)}));
}

TEST_F(Wrappers, DigitFieldBeepsOnAnythingButDigits) {
    AddItem("EDIT", "", WS_BORDER, 1400, 10, 10, 80, 20);
    DIGIT_EDIT digits;
    ASSERT_TRUE(digits.SubclassDlgItem(1400, &host));
    // The record of beeps lives outside the test, so it is cleared before each half to count only
    // that half's keys.
    plat::user::ClearRecordedMessageBeeps();
    for (UINT ch : {'a', ' ', '.', 'Z', '-'})
        digits.SendMessage(WM_CHAR, ch, 0);
    EXPECT_EQ(plat::user::RecordedMessageBeeps(), (std::vector<UINT>(5, MB_ICONINFORMATION)));
    plat::user::ClearRecordedMessageBeeps();
    // The backspace removes the 2, so 4, 2, backspace, 7 leaves "47". The tab neither beeps nor
    // adds a character.
    for (UINT ch : {'4', '2', '\b', '7', '\t'})
        digits.SendMessage(WM_CHAR, ch, 0);
    EXPECT_TRUE(plat::user::RecordedMessageBeeps().empty());
    CString text;
    digits.GetWindowText(text);
    EXPECT_EQ(text, "47");
}

TEST_F(Wrappers, EmptyTrackingListKeepsMinusOne) {
    AddItem(WC_LISTVIEWA, "", LVS_ICON, 1500, 10, 10, 200, 100);
    TRACKING_LIST_CTRL list;
    ASSERT_TRUE(list.SubclassDlgItem(1500, &host));
    // A key release makes the list work out its visible range; with no items both ends stay at -1.
    list.SendMessage(WM_KEYUP, VK_NEXT, 0);
    EXPECT_EQ(list.m_firstVisible, -1);
    EXPECT_EQ(list.m_lastVisible, -1);
    for (int i = 0; i < 30; i++)
        list.InsertItem(i, "item");
    // Thirty icons do not fit in 200 by 100 pixels, so after this update the last visible index
    // lies above 0 but below the final index, 29.
    list.SendMessage(WM_KEYUP, VK_DOWN, 0);
    EXPECT_EQ(list.m_firstVisible, 0);
    EXPECT_GT(list.m_lastVisible, 0);
    EXPECT_LT(list.m_lastVisible, 29);
}

}  // namespace
