// The shared drawing operations, checked pixel by pixel on DIB sections, and the static and edit
// controls.
#include <cmath>
#include <vector>

#include "controls_kit.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"
#include "shell/XDC.h"

using namespace controls_kit;

namespace {

class XdcTest : public ControlsTest {
protected:
    XdcTest() {
        picture.CreateDIBSection(64, 48, 24);
        Fill(0x00336699);
    }
    void Fill(DWORD value) {
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                picture.SetPixel(x, y, value);
    }
    std::vector<DWORD> Pixels() const {
        std::vector<DWORD> out;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                out.push_back(picture.GetPixel(x, y));
        return out;
    }
    // Pixels that differ from the fill, as a mask row by row.
    std::vector<std::string> Changed(DWORD fill) const {
        std::vector<std::string> rows;
        for (int y = 0; y < 48; ++y) {
            std::string row;
            for (int x = 0; x < 64; ++x)
                row += picture.GetPixel(x, y) == fill ? '.' : '#';
            rows.push_back(row);
        }
        return rows;
    }
    // The bounding box of changed pixels.
    CRect Ink(DWORD fill) const {
        CRect box(64, 48, -1, -1);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (picture.GetPixel(x, y) != fill) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }

    DibSection picture;
};

TEST_F(XdcTest, InvertingAFrameTwiceRestoresThePixels) {
    const DWORD fill = 0x00336699;
    std::vector<DWORD> before = Pixels();
    {
        DibSectionDC dc(picture);
        XDC::From(&dc)->InvertFrame(CRect(10, 8, 40, 30), 1);
    }
    // Exactly the 2-pixel frame changed, on the checkerboard.
    auto rows = Changed(fill);
    int changed = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            bool inFrame = x >= 10 && x < 40 && y >= 8 && y < 30 && (x < 12 || x >= 38 || y < 10 || y >= 28);
            if (!inFrame)
                ASSERT_EQ(rows[y][x], '.') << x << "," << y;
            changed += rows[y][x] == '#';
        }
    EXPECT_EQ(changed, (30 * 22 - 26 * 18) / 2);  // the checkerboard's half of the frame
    {
        DibSectionDC dc(picture);
        XDC::From(&dc)->InvertFrame(CRect(10, 8, 40, 30), 1);
    }
    EXPECT_EQ(Pixels(), before);

    // Stacked frames behind: drawn and erased the same way.
    {
        DibSectionDC dc(picture);
        XDC::From(&dc)->InvertFrame(CRect(20, 20, 50, 44), 3);
    }
    CRect ink = Ink(fill);
    EXPECT_EQ(ink, CRect(12, 12, 50, 44));
    {
        DibSectionDC dc(picture);
        XDC::From(&dc)->InvertFrame(CRect(20, 20, 50, 44), 3);
    }
    EXPECT_EQ(Pixels(), before);
}

TEST_F(XdcTest, AnArcIsDrawnWithALineEveryThreeHundredthsOfARadian) {
    HDC dc = ::CreateCompatibleDC(NULL);
    ::BeginPath(dc);
    ::MoveToEx(dc, 0, 0, NULL);
    XDC::From(CDC::FromHandle(dc))->DrawArc(50, 50, 10, 0, 90);
    ::EndPath(dc);
    int n = ::GetPath(dc, NULL, NULL, 0);
    std::vector<POINT> points(n);
    std::vector<BYTE> kinds(n);
    ::GetPath(dc, points.data(), kinds.data(), n);
    ::DeleteDC(dc);
    // The move, then 54 lines: to (60, 50) twice, then along the arc up to 1.56 radians.
    ASSERT_EQ(n, 55);
    EXPECT_EQ(kinds[0], PT_MOVETO);
    EXPECT_EQ(kinds[1], PT_LINETO);
    EXPECT_EQ(points[1].x, 60);
    EXPECT_EQ(points[1].y, 50);
    EXPECT_EQ(points[2].x, 60);
    EXPECT_EQ(points[2].y, 50);
    EXPECT_EQ(points[54].x, 50);
    EXPECT_EQ(points[54].y, 41);
    // Offsets are cut towards zero before they are added.
    EXPECT_EQ(points[27].x, 50 + int(10 * std::cos(0.03 * 25)));
    EXPECT_EQ(points[27].y, 50 - int(10 * std::sin(0.03 * 25)));
}

TEST_F(XdcTest, TextIsPlacedOnThePointAsTheFlagsSay) {
    const DWORD fill = 0x00FFFFFF;
    CFont* font = fonts->GetArial16();
    auto inkOf = [&](UINT flags) {
        Fill(fill);
        {
            DibSectionDC dc(picture);
            CFont* previous = dc.SelectObject(font);
            XDC::From(&dc)->DrawTextAt("Hi", CPoint(32, 24), RGB(0, 0, 0), XDC_TRANSPARENT, flags);
            dc.SelectObject(previous);
        }
        return Ink(fill);
    };
    CRect left = inkOf(0);
    CRect centred = inkOf(XDC_CENTER | XDC_VCENTER);
    CRect right = inkOf(XDC_RIGHT);
    ASSERT_FALSE(left.IsRectEmpty());
    EXPECT_GE(left.left, 32);
    EXPECT_LE(right.right, 32);
    EXPECT_EQ(right.top, left.top);
    EXPECT_LT(centred.left, 32);
    EXPECT_GT(centred.right, 32);
    EXPECT_LT(centred.top, 24);
    EXPECT_GT(centred.bottom, 24);
    EXPECT_EQ(centred.Width(), left.Width());
    // A background colour fills the text's cell; the transparent value leaves the pixels.
    Fill(fill);
    {
        DibSectionDC dc(picture);
        dc.SelectObject(font);
        XDC::From(&dc)->DrawTextAt("Hi", CPoint(2, 2), RGB(0, 0, 0), RGB(0, 0, 128), 0);
    }
    EXPECT_EQ(picture.GetPixel(2, 2), RGB(0, 0, 128));
}

TEST_F(XdcTest, TheBandBetweenTwoRectangles) {
    const DWORD fill = 0x00336699;
    auto band = [&](CRect outer, CRect inner, const RECT* clip) {
        Fill(fill);
        {
            DibSectionDC dc(picture);
            XDC::From(&dc)->FillBetweenRects(outer, inner, clip, RGB(255, 0, 0));
        }
        return Changed(fill);
    };
    auto rows = band(CRect(4, 4, 30, 20), CRect(10, 8, 20, 16), NULL);
    int filled = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            bool expected = x >= 4 && x < 30 && y >= 4 && y < 20 && !(x >= 10 && x < 20 && y >= 8 && y < 16);
            ASSERT_EQ(rows[y][x] == '#', expected) << x << "," << y;
            filled += expected;
        }
    EXPECT_EQ(filled, 26 * 16 - 10 * 8);
    EXPECT_EQ(picture.GetPixel(4, 4), RGB(255, 0, 0));

    rows = band(CRect(4, 4, 30, 20), CRect(4, 4, 30, 20), NULL);
    EXPECT_EQ(Ink(fill), CRect(64, 48, -1, -1));
    CRect clip(0, 0, 12, 48);
    band(CRect(4, 4, 30, 20), CRect(10, 8, 20, 16), &clip);
    EXPECT_EQ(Ink(fill), CRect(4, 4, 12, 20));
}

// ---- XStatic and XEdit ----

TEST_F(XdcTest, AStaticEdgeMovesTheTextFourPixels) {
    RecordingParent parent({});
    auto inkOn = [&](DWORD exStyle) {
        XStatic text;
        text.CreateEx(exStyle, NULL, "Ab", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 100);
        text.m_pFont = fonts->GetArial16();
        text.m_backColor = RGB(255, 255, 255);
        text.m_textFlags = DT_NOPREFIX;
        text.SetWindowText("Ab");
        plat::user::PumpUntilIdle();
        CRect client;
        text.GetClientRect(&client);
        COLORREF white = ScreenPixel(text, CPoint(client.right - 1, client.bottom - 1));
        CRect box(1000, 1000, -1, -1);
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                if (ScreenPixel(text, CPoint(x, y)) != white) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                }
        Screenshot(parent, exStyle ? "xstatic_edge" : "xstatic");
        return box.TopLeft();
    };
    CPoint plain = inkOn(0);
    CPoint edged = inkOn(WS_EX_STATICEDGE);
    EXPECT_EQ(edged.x - plain.x, 4);
    EXPECT_EQ(edged.y - plain.y, 4);
}

// Sized to its text, a static shows every line it draws, whether its owner gave it a font or it
// draws in its context's own (the font its dialog set is not the one it draws with).
TEST_F(XdcTest, AStaticSizedToItsTextShowsEveryLine) {
    RecordingParent parent({}, CRect(0, 0, 600, 230));
    const char* text = "The video file C:\\Video\\Headers.avi holds no whole picture: it may have been cut short.";
    const struct {
        const char* name;
        bool ownFont;
    } cases[] = {{"own font", true}, {"the context's font", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sized static, and beside it one tall enough for any wrapping, at the same width;
        // each a dialog's static control taken over, with the dialog's font.
        auto make = [&](XStatic* s, int x, int height) {
            HWND control = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, x, 10, 280, height,
                                             parent.GetSafeHwnd(), NULL, NULL, NULL);
            ::SendMessageA(control, WM_SETFONT, WPARAM(fonts->GetSansSerif10()->GetSafeHandle()), FALSE);
            s->SubclassWindow(control);
            s->m_pFont = c.ownFont ? fonts->GetArial16() : NULL;
            s->m_backColor = RGB(255, 255, 255);
            s->m_textFlags = DT_NOPREFIX;
            s->SetWindowText(text);
        };
        XStatic sized, tall;
        make(&sized, 10, 8);
        make(&tall, 300, 200);
        sized.SizeToText();
        plat::user::PumpUntilIdle();
        Screenshot(parent, c.ownFont ? "xstatic_sized_own_font" : "xstatic_sized");
        CRect client;
        sized.GetClientRect(&client);
        // The tall one's ink ends inside the sized height, and the two agree there.
        const COLORREF white = RGB(255, 255, 255);
        int inkBottom = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 280; ++x)
                if (ScreenPixel(tall, CPoint(x, y)) != white)
                    inkBottom = y + 1;
        EXPECT_GT(inkBottom, 0);
        EXPECT_LE(inkBottom, client.Height());
        int differing = 0;
        for (int y = 0; y < client.Height(); ++y)
            for (int x = 0; x < client.Width(); ++x)
                differing += ScreenPixel(sized, CPoint(x, y)) != ScreenPixel(tall, CPoint(x, y));
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(XdcTest, AnEditEndsOnTabAndWhenTheFocusLeaves) {
    RecordingParent parent({WM_XEDIT_DONE});
    ZandorView view;
    view.Create(NULL, "view", WS_CHILD | WS_VISIBLE, CRect(200, 0, 300, 100), &parent, 50);
    app.m_pView = &view;
    XEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 150, 34), &parent, 101);
    edit.SetFocus();
    plat::user::PumpUntilIdle();
    ASSERT_EQ(GetFocus(), edit.m_hWnd);
    plat::user::InjectKeyPress(VK_TAB);
    plat::user::PumpUntilIdle();
    // Once for the key, once more as the focus went on to the view.
    EXPECT_EQ(parent.Got(WM_XEDIT_DONE).size(), 2u);
    EXPECT_EQ(parent.Got(WM_XEDIT_DONE)[0].wParam, reinterpret_cast<WPARAM>(edit.m_hWnd));
    EXPECT_EQ(GetFocus(), view.m_hWnd);

    // Focus not allowed: it goes straight on.
    EXPECT_EQ(edit.SetMode(0), 1);
    edit.SetFocus();
    plat::user::PumpUntilIdle();
    EXPECT_EQ(GetFocus(), view.m_hWnd);
    EXPECT_EQ(edit.SendMessage(WM_GETDLGCODE), 0x87);
}

}  // namespace
