// The object table: stock objects, selection, deleting selected objects, GetObject, saved states.
#include <gtest/gtest.h>

#include "core_fixture.h"

namespace {

// Stock handles are shared constants: each request for the same index gives the same handle, and
// DeleteObject reports success on one without destroying it, so code that deletes whatever it
// deselects does no harm.
TEST(GdiObjects, StockObjectsAreSharedAndSurviveDeletion) {
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    ASSERT_TRUE(white);
    EXPECT_EQ(white, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_PALETTE)), static_cast<DWORD>(OBJ_PAL));
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetObjectType(white), static_cast<DWORD>(OBJ_BRUSH));
    // Index 9 is a gap in the stock numbering, between NULL_PEN at 8 and OEM_FIXED_FONT at 10; 100
    // lies past its end. Both give null.
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(100), nullptr);
    LOGBRUSH lb;
    EXPECT_EQ(GetObject(GetStockObject(NULL_BRUSH), sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_NULL));
    LOGPEN lp;
    GetObject(GetStockObject(WHITE_PEN), sizeof(lp), &lp);
    EXPECT_EQ(lp.lopnColor, RGB(255, 255, 255));
    // For a palette GetObject writes just the entry count, a WORD, so the buffer is a WORD and not
    // a structure.
    WORD entries = 0;
    GetObject(GetStockObject(DEFAULT_PALETTE), sizeof(entries), &entries);
    EXPECT_EQ(entries, 20);
}

TEST(GdiObjects, DeletingASelectedObject) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    // A new DC has the stock white brush selected. The handle is kept because putting it back is
    // what later lets go of the test's own brush.
    HGDIOBJ old = SelectObject(dc, brush);
    EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
    // A selected brush goes only when it is deselected.
    EXPECT_TRUE(DeleteObject(brush));
    // The delete above returned TRUE but is only pending: the handle keeps its type and stays
    // current in the DC.
    EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(SelectObject(dc, old), brush);
    // Deselecting carried out the pending delete. SelectObject still returned the old handle, but
    // it now names nothing and has type 0.
    EXPECT_EQ(GetObjectType(brush), 0u);
    // A selected bitmap cannot be deleted, nor selected into a second DC.
    HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    // Unlike the brush, a selected bitmap makes DeleteObject fail outright, with no delete left
    // pending. The later DeleteObject has to be a fresh call after deselection.
    EXPECT_FALSE(DeleteObject(bmp));
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bmp), nullptr);
    SelectObject(dc, oldBmp);
    EXPECT_TRUE(SelectObject(other, bmp));
    DeleteDC(other);  // deselects it
    EXPECT_TRUE(DeleteObject(bmp));
    // A brush selected in a saved state lives until that state goes too.
    HBRUSH saved = CreateSolidBrush(RGB(9, 9, 9));
    SelectObject(dc, saved);
    int level = SaveDC(dc);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    DeleteObject(saved);
    // The brush is no longer current, but the saved state still refers to it, so the delete waits
    // as it does for a selected brush.
    EXPECT_EQ(GetObjectType(saved), static_cast<DWORD>(OBJ_BRUSH));
    RestoreDC(dc, level);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), saved);
    // The restore used up the saved state and made the brush current again with its delete still
    // pending. Replacing it drops the last use, and the object goes.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetObjectType(saved), 0u);
    EXPECT_TRUE(DeleteDC(dc));
    // The handle died with the first DeleteDC, so a second call fails, as does deleting a null
    // handle.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(GdiObjects, MemoryDcStartsWithAOnePixelMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    HBITMAP current = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    BITMAP bm;
    ASSERT_EQ(GetObject(current, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // So a bitmap "compatible" with it is monochrome, and one compatible with the screen is not.
    HBITMAP mono = CreateCompatibleBitmap(dc, 9, 3);
    GetObject(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Nine pixels at one bit each need two bytes. Rows of a BITMAP are padded to 16 bits, not to
    // the 32 bits of a DIB row, so the width stays 2.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
    HBITMAP colour = CreateCompatibleBitmap(screen, 9, 3);
    GetObject(colour, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, GetDeviceCaps(screen, BITSPIXEL));
    // A device-dependent bitmap exposes no pixel pointer; a DIB section does, as the next test
    // checks.
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(CreateDC("PRINTER", nullptr, nullptr, nullptr), nullptr);
    DeleteObject(mono);
    DeleteObject(colour);
    DeleteDC(screen);
    DeleteDC(dc);
}

TEST(GdiObjects, GetObjectDescribesPensBrushesAndSections) {
    HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
    LOGPEN lp;
    EXPECT_EQ(GetObject(pen, sizeof(lp), &lp), static_cast<int>(sizeof(lp)));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    // With no buffer GetObject returns the size the caller has to provide.
    EXPECT_EQ(GetObject(pen, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
    LOGBRUSH lb;
    GetObject(hatch, sizeof(lb), &lb);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
    BITMAPINFO bi{};
    // Width 5, a positive height of 3 for bottom-up rows, one plane, 24 bits. The image size is
    // passed as 0 and has to come back computed.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 5, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(section, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    // 5 pixels of 3 bytes make 15, rounded up to a multiple of 4 gives 16; three such rows give
    // the 48 bytes of biSizeImage.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
    EXPECT_EQ(ds.dsBmih.biHeight, 3);
    EXPECT_EQ(ds.dsBmih.biSizeImage, 48u);
    BITMAP bm;
    // The size passed picks the answer: the same section fills a whole DIBSECTION or just a
    // BITMAP.
    EXPECT_EQ(GetObject(section, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    for (HGDIOBJ h : {HGDIOBJ(pen), HGDIOBJ(hatch), HGDIOBJ(section)})
        DeleteObject(h);
}

TEST(GdiObjects, SavedStatesRestoreAttributes) {
    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, RGB(1, 1, 1));
    SetBkMode(dc, TRANSPARENT);
    int first = SaveDC(dc);
    SetTextColor(dc, RGB(2, 2, 2));
    SetROP2(dc, R2_XORPEN);
    SetMapMode(dc, MM_TWIPS);
    int second = SaveDC(dc);
    EXPECT_EQ(second, first + 1);
    SetTextColor(dc, RGB(3, 3, 3));
    // A negative level counts back from the newest state, so -1 pops the second save and leaves
    // the first in place.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(2, 2, 2));
    EXPECT_TRUE(RestoreDC(dc, first));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 1, 1));
    // The raster operation and the mapping mode were changed after the first save, so they return
    // to the defaults of a new DC.
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_FALSE(RestoreDC(dc, 1));  // nothing left to restore
    // 7 is no background mode: the call returns 0 and the mode stays as it was.
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    DeleteDC(dc);
}

TEST(GdiObjects, DeviceCapsOfATrueColourScreen) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    // These values hold for screens deeper than 8 bits; a palette screen reports a palette and a
    // real colour count instead.
    if (GetDeviceCaps(dc, BITSPIXEL) > 8) {
        EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
        EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), -1);
        EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 0);
    }
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB, 0);
    EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
    DeleteDC(dc);
}

}  // namespace
