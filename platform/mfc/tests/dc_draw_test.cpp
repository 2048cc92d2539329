// Device contexts and drawing objects: the handle maps (permanent owners, temporary stand-ins
// swept in idle time), drawing through selected objects, the framework's own drawing helpers,
// drag frames that take themselves away, and painting into a window.
#include <vector>

#include "wnd_kit.h"

using namespace wndtest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// A memory DC with a 32-bit bitmap of its own, cleared to white.
struct MemoryCanvas {
    CDC dc;
    CBitmap bitmap;
    CBitmap* pOld = nullptr;
    MemoryCanvas(int cx, int cy) {
        CClientDC screen(NULL);
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, cx, cy);
        pOld = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, cx, cy, kWhite);
    }
    ~MemoryCanvas() { dc.SelectObject(pOld); }
    std::vector<COLORREF> Snapshot(int cx, int cy) {
        std::vector<COLORREF> px;
        for (int y = 0; y < cy; y++)
            for (int x = 0; x < cx; x++)
                px.push_back(dc.GetPixel(x, y));
        return px;
    }
};

class DcObjects : public WndTest {};
class DcDraw : public WndTest {};

TEST_F(DcObjects, OwnersArePermanentAndOthersGetTemporaryStandIns) {
    CPen pen;
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, kRed));
    EXPECT_EQ(CGdiObject::FromHandlePermanent(pen.m_hObject), &pen);
    EXPECT_EQ(CPen::FromHandle(pen), &pen);

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
    EXPECT_EQ(CDC::FromHandle(dc.m_hDC), &dc);
    CPen* pOld = dc.SelectObject(&pen);
    ASSERT_NE(pOld, nullptr);
    EXPECT_EQ(pOld->m_hObject, ::GetStockObject(BLACK_PEN));
    EXPECT_EQ(CGdiObject::FromHandlePermanent(pOld->m_hObject), nullptr);  // a stand-in
    EXPECT_EQ(CPen::FromHandle(*pOld), pOld);  // the same one until idle time
    EXPECT_EQ(dc.GetCurrentPen(), &pen);
    EXPECT_EQ(dc.SelectObject(pOld), &pen);

    // The stand-in never owned the stock pen: sweeping it leaves the handle alive.
    HGDIOBJ hStock = pOld->m_hObject;
    AfxDeleteTempMaps();
    EXPECT_NE(::GetObjectType(hStock), 0u);

    // Attach makes an object the owner; Detach hands the handle back undeleted; the owner's
    // destructor deletes what it still owns.
    HBRUSH hBrush = ::CreateSolidBrush(kBlue);
    {
        CBrush brush;
        ASSERT_TRUE(brush.Attach(hBrush));
        EXPECT_EQ(CBrush::FromHandle(hBrush), &brush);
        EXPECT_EQ(brush.Detach(), hBrush);
        EXPECT_EQ(CGdiObject::FromHandlePermanent(hBrush), nullptr);
        ASSERT_TRUE(brush.Attach(hBrush));
    }
    EXPECT_EQ(::GetObjectType(hBrush), 0u);
    EXPECT_EQ(CGdiObject::FromHandlePermanent(hBrush), nullptr);
}

TEST_F(DcObjects, TemporaryDcsOfWindowsAreSweptButNotReleased) {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50,
                             NULL, NULL));
    CDC* pDC = wnd.GetDC();
    ASSERT_NE(pDC, nullptr);
    HDC hDC = pDC->m_hDC;
    EXPECT_EQ(CDC::FromHandle(hDC), pDC);
    EXPECT_EQ(pDC->GetWindow(), &wnd);
    AfxDeleteTempMaps();
    // The handle is still the window's until it is released.
    EXPECT_NE(::GetPixel(hDC, 0, 0), CLR_INVALID);
    EXPECT_EQ(::ReleaseDC(wnd.m_hWnd, hDC), 1);
}

TEST_F(DcObjects, PointFontsAreTenthsOfAPointAtTheScreenResolution) {
    CFont small, large;
    ASSERT_TRUE(small.CreatePointFont(80, "Arial"));
    ASSERT_TRUE(large.CreatePointFont(240, "Arial"));
    LOGFONT lf{};
    ASSERT_TRUE(large.GetLogFont(&lf));
    CClientDC screen(NULL);
    int dpi = screen.GetDeviceCaps(LOGPIXELSY);
    EXPECT_EQ(lf.lfHeight, -MulDiv(24, dpi, 72));
    EXPECT_STREQ(lf.lfFaceName, "Arial");

    CFont* pOld = screen.SelectObject(&small);
    CSize smallText = screen.GetTextExtent("Kavlo");
    screen.SelectObject(&large);
    CSize largeText = screen.GetTextExtent(CString("Kavlo"));
    screen.SelectObject(pOld);
    EXPECT_GT(largeText.cy, smallText.cy * 2);
    EXPECT_GT(largeText.cx, smallText.cx * 2);
}

TEST_F(DcDraw, ShapesUseTheSelectedPenAndBrushAndTheHelpersTheirColours) {
    MemoryCanvas canvas(40, 40);
    CDC& dc = canvas.dc;
    CPen pen(PS_SOLID, 1, kRed);
    CBrush brush(kBlue);
    CPen* pOldPen = dc.SelectObject(&pen);
    CBrush* pOldBrush = dc.SelectObject(&brush);
    dc.Rectangle(2, 2, 12, 12);
    dc.SelectObject(pOldPen);
    dc.SelectObject(pOldBrush);
    EXPECT_EQ(dc.GetPixel(2, 2), kRed);
    EXPECT_EQ(dc.GetPixel(11, 11), kRed);
    EXPECT_EQ(dc.GetPixel(6, 6), kBlue);
    EXPECT_EQ(dc.GetPixel(12, 12), kWhite);

    // FillSolidRect goes through the background colour and leaves it set.
    dc.SetBkColor(kWhite);
    dc.FillSolidRect(CRect(30, 30, 20, 20), kGreen);  // upside down: filled all the same
    EXPECT_EQ(dc.GetPixel(25, 25), kGreen);
    EXPECT_EQ(dc.GetBkColor(), kGreen);

    dc.Draw3dRect(CRect(14, 2, 24, 12), kRed, kBlue);
    EXPECT_EQ(dc.GetPixel(14, 2), kRed);   // top left
    EXPECT_EQ(dc.GetPixel(22, 2), kRed);   // top
    EXPECT_EQ(dc.GetPixel(14, 10), kRed);  // left
    EXPECT_EQ(dc.GetPixel(23, 11), kBlue);  // bottom right
    EXPECT_EQ(dc.GetPixel(23, 3), kBlue);   // right
    EXPECT_EQ(dc.GetPixel(15, 11), kBlue);  // bottom
    EXPECT_EQ(dc.GetPixel(18, 6), kWhite);  // inside untouched

    BITMAP bm{};
    ASSERT_TRUE(canvas.bitmap.GetBitmap(&bm));
    EXPECT_EQ(bm.bmWidth, 40);
    EXPECT_EQ(bm.bmHeight, 40);
}

TEST_F(DcDraw, DragFramesMoveAndTakeThemselvesAway) {
    MemoryCanvas canvas(40, 40);
    CDC& dc = canvas.dc;
    dc.FillSolidRect(10, 10, 20, 20, kBlue);
    const auto before = canvas.Snapshot(40, 40);

    // The halftone frame inverts every other pixel: count the changes in a 2x2 block.
    auto changedAt = [&](const std::vector<COLORREF>& now, int x, int y) {
        int n = 0;
        for (int dy = 0; dy < 2; dy++)
            for (int dx = 0; dx < 2; dx++)
                n += now[(y + dy) * 40 + x + dx] != before[(y + dy) * 40 + x + dx];
        return n;
    };
    CRect first(2, 2, 20, 20), second(8, 6, 36, 30);
    CSize thick(2, 2);
    dc.DrawDragRect(first, thick, NULL, CSize(0, 0));
    auto drawn = canvas.Snapshot(40, 40);
    EXPECT_EQ(changedAt(drawn, 2, 2), 2);    // on the frame
    EXPECT_EQ(changedAt(drawn, 10, 10), 0);  // inside it

    dc.DrawDragRect(second, thick, first, thick);
    auto moved = canvas.Snapshot(40, 40);
    EXPECT_EQ(changedAt(moved, 2, 2), 0);  // the first frame is gone
    EXPECT_EQ(changedAt(moved, 30, 6), 2);

    dc.DrawDragRect(second, CSize(0, 0), second, thick);  // erase only
    EXPECT_EQ(canvas.Snapshot(40, 40), before);
}

class CPaintedWnd : public CWnd {
public:
    int paints = 0;

protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        paints++;
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, kGreen);
        dc.SetPixel(0, 0, kRed);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintedWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST_F(DcDraw, PaintingReachesTheScreenAtTheClientArea) {
    CPaintedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 100, 80, 60, 40,
                             NULL, NULL));
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, 1);
    CRect update;
    EXPECT_FALSE(wnd.GetUpdateRect(&update));  // CPaintDC ended the paint
    POINT origin = ScreenPoint(wnd.m_hWnd, 0, 0);
    EXPECT_EQ(Pixel(origin.x, origin.y), kRed);
    EXPECT_EQ(Pixel(origin.x + 30, origin.y + 20), kGreen);

    // A client DC draws at once, outside any paint.
    {
        CClientDC dc(&wnd);
        dc.FillSolidRect(10, 10, 5, 5, kBlue);
    }
    EXPECT_EQ(Pixel(origin.x + 12, origin.y + 12), kBlue);
    wnd.Invalidate();
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, 2);
    EXPECT_EQ(Pixel(origin.x + 12, origin.y + 12), kGreen);
}

}  // namespace
