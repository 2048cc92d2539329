// The picture buttons: their size from the bitmap and frame, the checked, pressed and embossed
// faces, the checked bitmap, the right-click command and prompts, and the miniature button.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/BITMAP_BUTTON.h"
#include "app/MINIPIC_BUTTON.h"
#include "app/NUM_EDIT.h"
#include "app/TarsoStatus.h"
#include "controls_kit.h"
#include "imaging/FBUF.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 160);

using Buttons = ControlsTest;

bool operator==(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// The letter B's top-left stroke is 5, 3 into its 16 by 15 picture.
constexpr POINT kStroke = {5, 3};

TEST_F(Buttons, SizeIsTheBitmapPlusTheFrame) {
    const struct {
        const char* name;
        int style;
        int width, height;
    } cases[] = {{"FONTB", 0, 23, 22}, {"FONTB", OWNERDRAW_BUTTON::ODB_FRAMELESS, 16, 15}};
    int id = 1000;
    for (const auto& c : cases) {
        AddButton(++id);
        BITMAP_BUTTON button;
        ASSERT_TRUE(button.CreateNamed(id, &host, c.style, c.name));
        const SIZE size = WindowSize(button.m_hWnd);
        EXPECT_EQ(size.cx, c.width) << c.style;
        EXPECT_EQ(size.cy, c.height) << c.style;
    }
    // A missing bitmap is traced and fails; so does a missing dialog item.
    AddButton(1100);
    BITMAP_BUTTON missing;
    EXPECT_FALSE(missing.CreateNamed(1100, &host, 0, "NO_SUCH_PICTURE"));
    ASSERT_FALSE(Traces().empty());
    EXPECT_EQ(Traces().back(), "Failed to load bitmap NO_SUCH_PICTURE \n");
    BITMAP_BUTTON orphan;
    EXPECT_FALSE(orphan.CreateNamed(1101, &host, 0, "FONTB"));
}

// Raised, the picture stands at the content's corner; pressed and checked it moves one pixel
// right and down inside the sunken content.
TEST_F(Buttons, PressedAndCheckedPicturesMoveOnePixel) {
    AddButton(1001);
    BITMAP_BUTTON button;
    ASSERT_TRUE(button.CreateNamed(1001, &host, OWNERDRAW_BUTTON::ODB_CHECK_STATE, "FONTB"));
    const struct {
        UINT itemState;
        int checkState;
        int offset;
    } cases[] = {{0, 0, 0}, {ODS_SELECTED, 0, 1}, {0, 1, 1}};
    for (const auto& c : cases) {
        button.SetState(c.checkState, 0);
        const Drawn drawn = Draw(button, c.itemState);
        const RECT content = button.GetContentRect();
        const POINT stroke = drawn.FindIn(kBlack, content);
        EXPECT_EQ(stroke.x, content.left + c.offset + kStroke.x) << c.itemState << " " << c.checkState;
        EXPECT_EQ(stroke.y, content.top + c.offset + kStroke.y) << c.itemState << " " << c.checkState;
    }
}

// State 2 of a check-state button: the sunken checked frame, the picture embossed (no black left,
// shadow where the letter was) and the dithered face around it.
TEST_F(Buttons, IndeterminateStateIsCheckedAndEmbossed) {
    AddButton(1001);
    BITMAP_BUTTON button;
    ASSERT_TRUE(button.CreateNamed(1001, &host, OWNERDRAW_BUTTON::ODB_CHECK_STATE, "FONTB"));
    button.SetState(2, 0);
    const Drawn drawn = Draw(button, 0);
    const RECT content = button.GetContentRect();
    EXPECT_EQ(content.left, 3);
    EXPECT_EQ(drawn.At(5, 2), kShadow);  // the checked frame's top shadow
    EXPECT_EQ(drawn.FindIn(kBlack, content).x, -1);
    EXPECT_EQ(drawn.At(content.left + 1 + kStroke.x, content.top + 1 + kStroke.y), kShadow);
    // The face between frame and picture takes the checkerboard of face and highlight.
    const COLORREF a = drawn.At(content.left, content.top + 6), b = drawn.At(content.left, content.top + 7);
    EXPECT_NE(a, b);
    for (COLORREF c : {a, b})
        EXPECT_TRUE(c == kFace || c == kHighlight) << std::hex << c;
    // Without the check-state style the state is not drawn.
    AddButton(1002);
    BITMAP_BUTTON plain;
    ASSERT_TRUE(plain.CreateNamed(1002, &host, 0, "FONTB"));
    plain.SetState(2, 0);
    EXPECT_NE(Draw(plain, 0).FindIn(kBlack, plain.GetContentRect()).x, -1);
}

// "FONTU" has "FONTU_CHK": checked, the button shows that picture and no dither.
TEST_F(Buttons, CheckedBitmapIsShownWithoutDither) {
    AddButton(1001);
    BITMAP_BUTTON button;
    ASSERT_TRUE(button.CreateNamed(1001, &host, OWNERDRAW_BUTTON::ODB_CHECK_STATE, "FONTU"));
    EXPECT_TRUE(button.HasCheckedBitmap());
    EXPECT_TRUE(button.GetStyleBits() & OWNERDRAW_BUTTON::ODB_NO_DITHER);
    EXPECT_EQ(Draw(button, 0).FindIn(kBlue, button.GetContentRect()).x, -1);
    button.SetState(1, 0);
    const Drawn drawn = Draw(button, 0);
    const RECT content = button.GetContentRect();
    EXPECT_NE(drawn.FindIn(kBlue, content).x, -1);
    EXPECT_EQ(drawn.At(content.left + 1, content.top + 1), kHighlight);  // the checked picture's ground
    for (int y = content.top; y < content.bottom; y++)
        EXPECT_EQ(drawn.At(content.left, y), kFace) << y;
    // Loading by ids keeps no checked picture when that id is missing.
    AddButton(1002);
    BITMAP_BUTTON byId;
    ASSERT_TRUE(byId.CreateWithIds(1002, &host, 0, 201, 9999));
    EXPECT_FALSE(byId.HasCheckedBitmap());
    EXPECT_EQ(WindowSize(byId.m_hWnd).cx, 15 + 7);
}

// A right click shows the command's prompt; released outside it sends nothing but the idle
// prompt comes back; released inside, the command goes to the main window.
TEST_F(Buttons, RightClickReleasedOutsideSendsNothing) {
    AddButton(1001);
    BITMAP_BUTTON button;
    ASSERT_TRUE(button.CreateNamed(1001, &host, 0, "FONTB"));
    button.SetRightCommand(5000);
    button.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(-5, 40));
    EXPECT_EQ(main.prompts, (std::vector<WPARAM>{5000, 0xE001}));
    EXPECT_TRUE(main.commands.empty());
    button.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(6, 6));
    EXPECT_EQ(main.commands, (std::vector<WPARAM>{5000}));
    // A left click shows the control's own prompt, then the idle one.
    main.prompts.clear();
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(main.prompts, (std::vector<WPARAM>{1001, 0xE001}));
}

// The preset commands' menu items show their prompts; other items show nothing.
TEST_F(Buttons, PresetMenuItemsShowTheirPrompts) {
    AddButton(34057);
    BITMAP_BUTTON slot;
    ASSERT_TRUE(slot.CreateNamed(34057, &host, 0, "FONTB"));
    const struct {
        UINT item;
        const char* shown;
    } cases[] = {{5000, ""},
                 {ODB_CMD_SELECT_PRESET, "Use this preset for the selection"},
                 {ODB_CMD_SET_PRESET, "Store the current style in this preset"}};
    for (const auto& c : cases) {
        StatusStore("");
        slot.SendMessage(WM_MENUSELECT, MAKEWPARAM(c.item, MF_STRING), 0);
        EXPECT_STREQ(StatusBuffer(), c.shown) << c.item;
    }
}

// A 4 by 4 Targa picture of one colour.
void WriteTarga(const char* path, uint32_t bgra) {
    unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 0x28};
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    file.Write(header, sizeof header);
    for (int i = 0; i < 16; i++)
        file.Write(&bgra, 4);
}

TEST_F(Buttons, MiniatureIsKeptWhileTheFileIsUnchanged) {
    AddButton(1001, "", 40, 30);
    MINIPIC_BUTTON button;
    ASSERT_TRUE(button.Create(1001, &host, 0, nullptr));
    WriteTarga("C:\\mini.tga", 0xFFFF0000);
    button.SetFile("C:\\mini.tga");
    Draw(button, 0);
    button.Refresh();
    FBUF* first = button.GetMiniature();
    ASSERT_TRUE(first);
    const RGBA middle = RGBA::FromValue(first->GetPixel(first->Width() / 2, first->Height() / 2));
    EXPECT_EQ(middle.red, 255);
    EXPECT_EQ(middle.blue, 0);
    // Drawn, the miniature fills the content.
    const Drawn drawn = Draw(button, 0);
    const RECT content = button.GetContentRect();
    EXPECT_EQ(drawn.At((content.left + content.right) / 2, (content.top + content.bottom) / 2), RGB(255, 0, 0));

    button.SetFile("C:\\mini.tga");
    EXPECT_EQ(button.GetMiniature(), first);
    // The same file written later is another picture.
    {
        HANDLE file = ::CreateFileA("C:\\mini.tga", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILETIME written{};
        ::GetFileTime(file, nullptr, nullptr, &written);
        ULARGE_INTEGER later;
        later.LowPart = written.dwLowDateTime;
        later.HighPart = written.dwHighDateTime;
        later.QuadPart += 3600ULL * 10000000ULL;
        written.dwLowDateTime = later.LowPart;
        written.dwHighDateTime = later.HighPart;
        ::SetFileTime(file, nullptr, nullptr, &written);
        ::CloseHandle(file);
    }
    button.SetFile("C:\\mini.tga");
    EXPECT_FALSE(button.GetMiniature());
    EXPECT_EQ(button.GetPath(), "C:\\mini.tga");
}

// Files that are neither a document with a thumbnail nor a readable picture give no miniature.
TEST_F(Buttons, DamagedFilesGiveNoMiniature) {
    AddButton(1001, "", 40, 30);
    MINIPIC_BUTTON button;
    ASSERT_TRUE(button.Create(1001, &host, 0, nullptr));
    FBUF target(20, 20);
    const struct {
        const char* path;
        std::string bytes;
    } cases[] = {{"C:\\cut.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\xff\x7f\xff\x7f\x20\x28", 18)},
                 {"C:\\title.vxt", std::string("vexa\x03\0\0\0garbage", 15)},
                 {"C:\\empty.vxt", std::string()},
                 {"C:\\notes.txt", std::string("hello")}};
    for (const auto& c : cases) {
        {
            CFile file(c.path, CFile::modeCreate | CFile::modeWrite);
            file.Write(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
        }
        button.SetFile(c.path);
        EXPECT_EQ(button.RenderInto(&target, nullptr), 0) << c.path;
    }
    button.SetFile("C:\\missing.tga");
    EXPECT_EQ(button.RenderInto(&target, nullptr), 0);
    button.SetFile("");
    EXPECT_EQ(button.RenderInto(&target, nullptr), 0);
}

}  // namespace

namespace {

// A picture drawn at paint time, as the sample-letter buttons make theirs: a dark ground with a
// white square in it.
class PaintedButton : public OWNERDRAW_BUTTON {
public:
    void BeginPaint(LPDRAWITEMSTRUCT item) override {
        OWNERDRAW_BUTTON::BeginPaint(item);
        m_picture = ::CreateCompatibleBitmap(m_targetDC, m_pictureSize.cx, m_pictureSize.cy);
        m_old = ::SelectObject(m_pictureDC, m_picture);
        RECT all = {0, 0, m_pictureSize.cx, m_pictureSize.cy};
        HBRUSH ground = ::CreateSolidBrush(kDark);
        ::FillRect(m_pictureDC, &all, ground);
        ::DeleteObject(ground);
        RECT square = {4, 4, 8, 8};
        ::FillRect(m_pictureDC, &square, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }
    void EndPaint() override {
        ::SelectObject(m_pictureDC, m_old);
        OWNERDRAW_BUTTON::EndPaint();
        ::DeleteObject(m_picture);
    }
    static constexpr COLORREF kDark = RGB(64, 64, 64);

private:
    HBITMAP m_picture = nullptr;
    HGDIOBJ m_old = nullptr;
};

// Checked, a picture with no face-coloured pixels stays whole: only the face between the frame
// and the picture takes the checkerboard.
TEST_F(Buttons, CheckedFaceKeepsADarkPicture) {
    AddButton(1001);
    PaintedButton button;
    ASSERT_TRUE(button.Create(1001, &host, OWNERDRAW_BUTTON::ODB_CHECK_STATE, nullptr));
    ::SetWindowPos(button.m_hWnd, nullptr, 0, 0, 30, 30, SWP_NOMOVE | SWP_NOZORDER);
    button.SetState(1, 0);
    const Drawn drawn = Draw(button, 0);
    const RECT content = button.GetContentRect();
    const int x = content.left + 1, y = content.top + 1;  // pressed in by one pixel
    EXPECT_EQ(drawn.At(x, y), PaintedButton::kDark);
    EXPECT_EQ(drawn.At(x + 5, y + 5), kHighlight);
    EXPECT_EQ(drawn.At(x + 2, y + 2), PaintedButton::kDark);
}

// The first button of a form gets the default push button's kind from the dialog before it is
// subclassed; it still draws itself, picture and all.
TEST_F(Buttons, TheDialogsDefaultMarkDoesNotTakeOverTheDrawing) {
    HWND item = AddButton(1001);
    ::SendMessageA(item, BM_SETSTYLE, BS_DEFPUSHBUTTON | WS_TABSTOP, FALSE);
    PaintedButton button;
    ASSERT_TRUE(button.Create(1001, &host, OWNERDRAW_BUTTON::ODB_CHECK_STATE, nullptr));
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_TRUE(button.GetStyle() & WS_TABSTOP);
    button.SetState(1, 0);
    const Drawn drawn = Draw(button, 0);
    const RECT content = button.GetContentRect();
    EXPECT_EQ(drawn.At(content.left + 1, content.top + 1), PaintedButton::kDark);
}

}  // namespace
