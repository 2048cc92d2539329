// Icons and cursors, their resource layout, and enhanced metafile playback.
#include <gtest/gtest.h>
#include <plat/gdi/Metafile.h>
#include <plat/gdi/Objects.h>

#include <cstring>

#include "core_fixture.h"

using gditest::Canvas;

namespace {

TEST(GdiIcons, SystemIconsAreSharedPictures) {
    HICON hand = LoadIcon(nullptr, IDI_HAND);
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand, LoadIcon(nullptr, IDI_HAND));
    for (LPCSTR id : {IDI_APPLICATION, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK})
        EXPECT_TRUE(LoadIcon(nullptr, id));
    EXPECT_FALSE(LoadIcon(nullptr, MAKEINTRESOURCE(123)));
    Canvas cv(34, 34);
    EXPECT_TRUE(DrawIcon(cv.dc, 1, 1, hand));
    EXPECT_EQ(cv.At(1, 1), RGB(255, 255, 255));    // the corner is transparent
    EXPECT_EQ(cv.At(8, 17), RGB(255, 0, 0));       // the red disc
    EXPECT_EQ(cv.At(17, 17), RGB(255, 255, 255));  // its white cross
    EXPECT_EQ(cv.At(33, 17), RGB(255, 255, 255));  // nothing beyond 32 pixels
    EXPECT_TRUE(DestroyIcon(hand));                // a shared icon stays
    EXPECT_TRUE(DrawIcon(cv.dc, 1, 1, hand));
    ICONINFO ii;
    ASSERT_TRUE(GetIconInfo(hand, &ii));
    EXPECT_TRUE(ii.fIcon);
    BITMAP bm;
    GetObject(ii.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    for (LPCSTR id :
         {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE, IDC_SIZENESW,
          IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND, IDC_APPSTARTING}) {
        HCURSOR c = LoadCursor(nullptr, id);
        ASSERT_TRUE(c);
        ASSERT_TRUE(GetIconInfo(c, &ii));
        EXPECT_FALSE(ii.fIcon);
        EXPECT_EQ(ii.hbmColor, nullptr);  // monochrome: AND over XOR
        GetObject(ii.hbmMask, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmHeight, 64);
        DeleteObject(ii.hbmMask);
    }
    ASSERT_TRUE(GetIconInfo(LoadCursor(nullptr, IDC_CROSS), &ii));
    EXPECT_EQ(ii.xHotspot, 15u);
    DeleteObject(ii.hbmMask);
}

TEST(GdiIcons, MasksAndAlpha) {
    // 2x1: left pixel opaque red, right transparent.
    const WORD andRow[] = {0x40};
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, andRow);
    struct {
        BITMAPINFOHEADER h;
    } info{{sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0}};
    void* bits;
    HBITMAP color = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
    static_cast<uint32_t*>(bits)[0] = 0x00FF0000;
    ICONINFO ii{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_TRUE(icon);
    Canvas cv(2, 1, RGB(0, 0, 255));
    DrawIconEx(cv.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(cv.At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(cv.At(1, 0), RGB(0, 0, 255));
    cv.Fill(RGB(0, 0, 255));
    DrawIconEx(cv.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_MASK);
    EXPECT_EQ(cv.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(cv.At(1, 0), RGB(255, 255, 255));
    // Stretched to 4 wide.
    cv.Fill(RGB(0, 0, 255));
    Canvas wide(4, 1, RGB(0, 0, 255));
    DrawIconEx(wide.dc, 0, 0, icon, 4, 1, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(wide.At(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(wide.At(2, 0), RGB(0, 0, 255));
    // With alpha the mask is not used: half-transparent white over blue.
    static_cast<uint32_t*>(bits)[0] = 0x80FFFFFF;
    static_cast<uint32_t*>(bits)[1] = 0x00000000;
    HICON alpha = CreateIconIndirect(&ii);
    DrawIconEx(cv.dc, 0, 0, alpha, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(cv.At(0, 0), RGB(128, 128, 255));
    EXPECT_EQ(cv.At(1, 0), RGB(0, 0, 255));
    HICON copy = CopyIcon(icon);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_TRUE(DrawIcon(cv.dc, 0, 0, copy));
    DestroyIcon(copy);
    DestroyIcon(alpha);
    DeleteObject(mask);
    DeleteObject(color);
}

// A cursor as a picture for the display: clear, black and white where the masks say so, what they
// invert black with a white rim, colours with alpha premultiplied, and the hot spot.
TEST(GdiIcons, CursorsAsPicturesForTheDisplay) {
    // 8x2, AND over XOR: clear, black, white, inverted, clear, then black.
    const BYTE andBits[] = {0x98, 0, 0x00, 0};  // rows padded to 16 bits: pixels 0, 3 and 4 AND
    const BYTE xorBits[] = {0x30, 0, 0x00, 0};  // pixels 2 and 3 XOR
    HCURSOR cursor = CreateCursor(nullptr, 2, 1, 8, 2, andBits, xorBits);
    ASSERT_TRUE(cursor);
    plat::gdi::IconPixels pixels;
    ASSERT_TRUE(plat::gdi::GetIconPixels(cursor, &pixels));
    EXPECT_EQ(pixels.width, 8);
    EXPECT_EQ(pixels.height, 2);
    EXPECT_EQ(pixels.hotspot.x, 2);
    EXPECT_EQ(pixels.hotspot.y, 1);
    ASSERT_EQ(pixels.argb.size(), 16u);
    const uint32_t clear = 0, black = 0xFF000000u, white = 0xFFFFFFFFu;
    // Row 0: clear, black, white, inverted (black), and the clear pixel beside it rimmed white.
    EXPECT_EQ(pixels.argb[0], clear);
    EXPECT_EQ(pixels.argb[1], black);
    EXPECT_EQ(pixels.argb[2], white);
    EXPECT_EQ(pixels.argb[3], black);
    EXPECT_EQ(pixels.argb[4], white);
    EXPECT_EQ(pixels.argb[5], black);
    // Row 1 is all black (both masks 0).
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(pixels.argb[8 + x], black) << x;
    DestroyCursor(cursor);

    // The system's I-beam inverts what is under it: black, ringed in white, seen on any ground.
    ASSERT_TRUE(plat::gdi::GetIconPixels(LoadCursor(nullptr, IDC_IBEAM), &pixels));
    const auto at = [&](int x, int y) { return pixels.argb[static_cast<size_t>(y) * pixels.width + x]; };
    EXPECT_EQ(at(15, 13), black);
    EXPECT_EQ(at(14, 13), white);
    EXPECT_EQ(at(16, 13), white);
    EXPECT_EQ(at(0, 0), clear);

    // Colour with alpha: half-covered white is premultiplied.
    const WORD andRow[] = {0};
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, andRow);
    struct {
        BITMAPINFOHEADER h;
    } info{{sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0}};
    void* bits;
    HBITMAP color = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
    static_cast<uint32_t*>(bits)[0] = 0x80FFFFFF;
    static_cast<uint32_t*>(bits)[1] = 0xFF0000FF;
    ICONINFO ii{FALSE, 1, 0, mask, color};
    HICON alpha = CreateIconIndirect(&ii);
    ASSERT_TRUE(plat::gdi::GetIconPixels(alpha, &pixels));
    EXPECT_EQ(pixels.argb[0], 0x80808080u);
    EXPECT_EQ(pixels.argb[1], 0xFF0000FFu);
    EXPECT_EQ(pixels.hotspot.x, 1);
    EXPECT_FALSE(plat::gdi::GetIconPixels(reinterpret_cast<HICON>(mask), &pixels));
    DestroyIcon(alpha);
    DeleteObject(mask);
    DeleteObject(color);
}

TEST(GdiIcons, ResourceLayoutsAndMonochromeCursors) {
    // A 2x2 32-bit icon image: header with double height, XOR rows, AND rows (bottom-up).
    std::vector<uint8_t> image(40 + 2 * 8 + 2 * 4);
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 2, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(image.data(), &h, sizeof(h));
    uint32_t xorRows[4] = {0x0000FF00, 0x0000FF00, 0x000000FF, 0x00000000};  // bottom row first
    std::memcpy(image.data() + 40, xorRows, sizeof(xorRows));
    image[40 + 16] = 0x00;  // bottom row opaque
    image[40 + 20] = 0x40;  // top row: right pixel transparent
    HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE,
                                          0x30000, 0, 0, 0);
    ASSERT_TRUE(icon);
    Canvas cv(2, 2, RGB(255, 0, 0));
    DrawIcon(cv.dc, 0, 0, icon);
    EXPECT_EQ(cv.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(cv.At(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(cv.At(0, 1), RGB(0, 255, 0));
    DestroyIcon(icon);
    EXPECT_FALSE(CreateIconFromResourceEx(image.data(), 50, TRUE, 0x30000, 0, 0, 0));  // cut short
    // A group directory: the 32x32 entry wins over the 16x16 one.
    uint8_t dir[6 + 2 * 14] = {0, 0, 1, 0, 2, 0};
    uint8_t e16[14] = {16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 7, 0};
    uint8_t e32[14] = {32, 32, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 9, 0};
    std::memcpy(dir + 6, e16, 14);
    std::memcpy(dir + 20, e32, 14);
    EXPECT_EQ(LookupIconIdFromDirectoryEx(dir, TRUE, 0, 0, LR_DEFAULTSIZE), 9);
    EXPECT_EQ(LookupIconIdFromDirectoryEx(dir, TRUE, 16, 16, 0), 7);
    // A monochrome cursor: AND 1 XOR 1 inverts, AND 0 XOR 1 is white.
    const BYTE andBits[] = {0x80, 0, 0x00, 0};
    const BYTE xorBits[] = {0x80, 0, 0x80, 0};
    HCURSOR cursor = CreateCursor(nullptr, 0, 1, 1, 2, andBits, xorBits);
    Canvas cc(1, 2, RGB(0, 0, 255));
    DrawIcon(cc.dc, 0, 0, cursor);
    EXPECT_EQ(cc.At(0, 0), RGB(255, 255, 0));
    EXPECT_EQ(cc.At(0, 1), RGB(255, 255, 255));
    ICONINFO ii;
    GetIconInfo(cursor, &ii);
    EXPECT_EQ(ii.yHotspot, 1u);
    DeleteObject(ii.hbmMask);
    DestroyCursor(cursor);
}

std::vector<uint8_t> Square(COLORREF own) {
    plat::gdi::EmfBuilder b(RECT{0, 0, 99, 99});
    b.CreatePen(1, PS_SOLID, 0, own);
    b.CreateBrush(2, own);
    b.SelectObject(1);
    b.SelectObject(2);
    b.SetBkColor(own);
    b.Polygon({{25, 25}, {75, 25}, {75, 75}, {25, 75}});
    b.SelectObject(ENHMETA_STOCK_OBJECT | BLACK_PEN);
    b.DeleteObject(1);
    return b.Finish();
}

TEST(GdiMetafile, PlaysIntoTheGivenBox) {
    auto bytes = Square(RGB(255, 0, 0));
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    ASSERT_TRUE(emf);
    ENHMETAHEADER hdr;
    EXPECT_EQ(GetEnhMetaFileHeader(emf, sizeof(hdr), &hdr), 108u);
    EXPECT_EQ(hdr.dSignature, static_cast<DWORD>(ENHMETA_SIGNATURE));
    EXPECT_EQ(hdr.nBytes, bytes.size());
    EXPECT_EQ(GetEnhMetaFileBits(emf, 0, nullptr), bytes.size());
    std::vector<uint8_t> back(bytes.size());
    EXPECT_EQ(GetEnhMetaFileBits(emf, static_cast<UINT>(back.size()), back.data()), bytes.size());
    EXPECT_EQ(back, bytes);

    Canvas cv(60, 60);
    RECT box{10, 10, 50, 50};  // 100 units onto 40 pixels
    EXPECT_TRUE(PlayEnhMetaFile(cv.dc, emf, &box));
    EXPECT_EQ(cv.At(30, 30), RGB(255, 0, 0));
    EXPECT_EQ(cv.At(21, 21), RGB(255, 0, 0));
    EXPECT_EQ(cv.At(18, 18), RGB(255, 255, 255));
    EXPECT_EQ(cv.At(41, 41), RGB(255, 255, 255));
    // The DC's own state is as it was.
    EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetBkColor(cv.dc), RGB(255, 255, 255));
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
}

// The wipe's way: its own pen and brush, the metafile's colours and objects left out.
struct WipeState {
    HPEN pen;
    HBRUSH brush;
    int records = 0;
    int stopAfter = 1000;
};

int CALLBACK PlayGrey(HDC dc, HANDLETABLE* table, const ENHMETARECORD* rec, int handles,
                      LPARAM data) {
    auto* st = reinterpret_cast<WipeState*>(data);
    if (++st->records > st->stopAfter)
        return 0;
    HGDIOBJ oldPen = SelectObject(dc, st->pen);
    HGDIOBJ oldBrush = SelectObject(dc, st->brush);
    switch (rec->iType) {
        case EMR_SETBKCOLOR:
        case EMR_SELECTOBJECT:
        case EMR_CREATEPEN:
        case EMR_DELETEOBJECT: break;
        default: PlayEnhMetaFileRecord(dc, table, rec, static_cast<UINT>(handles));
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    return 1;
}

TEST(GdiMetafile, EnumerationLetsTheCallerChooseRecords) {
    auto bytes = Square(RGB(255, 0, 0));
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
    // An 8-bit grey section, as the wipe patterns are.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info{{sizeof(BITMAPINFOHEADER), 20, -20, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, {}};
    for (int i = 0; i < 256; ++i)
        info.c[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    void* bits;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    WipeState st{CreatePen(PS_SOLID, 0, RGB(77, 77, 77)), CreateSolidBrush(RGB(77, 77, 77))};
    RECT box{0, 0, 20, 20};
    EXPECT_TRUE(EnumEnhMetaFile(dc, emf, PlayGrey, &st, &box));
    const auto* p = static_cast<const uint8_t*>(bits);
    EXPECT_EQ(p[10 * 20 + 10], 77);  // stride 20: row 10, column 10
    EXPECT_EQ(p[1 * 20 + 1], 0);
    // A callback that answers 0 stops the enumeration.
    WipeState stop{st.pen, st.brush, 0, 2};
    EXPECT_FALSE(EnumEnhMetaFile(dc, emf, PlayGrey, &stop, &box));
    EXPECT_EQ(stop.records, 3);
    SelectObject(dc, old);
    DeleteObject(st.pen);
    DeleteObject(st.brush);
    DeleteObject(section);
    DeleteDC(dc);
    DeleteEnhMetaFile(emf);
}

TEST(GdiMetafile, DamagedMetafilesAreRefusedOrStop) {
    auto bytes = Square(RGB(0, 0, 0));
    EXPECT_FALSE(SetEnhMetaFileBits(40, bytes.data()));
    auto bad = bytes;
    bad[40] ^= 0xFF;  // signature
    EXPECT_FALSE(SetEnhMetaFileBits(static_cast<UINT>(bad.size()), bad.data()));
    // A record claiming more bytes than there are stops the playback.
    auto cut = bytes;
    size_t second = 108;
    uint32_t huge = 0x7FFFFFF0;
    std::memcpy(cut.data() + second + 4, &huge, 4);
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(cut.size()), cut.data());
    ASSERT_TRUE(emf);
    Canvas cv(10, 10);
    RECT box{0, 0, 10, 10};
    EXPECT_FALSE(PlayEnhMetaFile(cv.dc, emf, &box));
    EXPECT_EQ(cv.Count(RGB(255, 255, 255)), 100);
    DeleteEnhMetaFile(emf);
    // A polygon whose count runs past its record draws nothing.
    auto lying = bytes;
    for (size_t at = 108; at + 8 <= lying.size();) {
        uint32_t type, size;
        std::memcpy(&type, lying.data() + at, 4);
        std::memcpy(&size, lying.data() + at + 4, 4);
        if (type == EMR_POLYGON) {
            uint32_t count = 1000;
            std::memcpy(lying.data() + at + 24, &count, 4);
        }
        at += size;
    }
    emf = SetEnhMetaFileBits(static_cast<UINT>(lying.size()), lying.data());
    PlayEnhMetaFile(cv.dc, emf, &box);
    EXPECT_EQ(cv.Count(RGB(255, 255, 255)), 100);
    DeleteEnhMetaFile(emf);
}

}  // namespace
