// DrawDib: row order of the source rectangle, stretching, packed pictures, run-length pictures,
// redrawing the kept picture, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vfw.h"

namespace {

// A memory context over a top-down 32-bit section, cleared to white.
struct Canvas {
    int w, h;
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    Canvas(int width, int height) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bmp);
        for (int i = 0; i < w * h; ++i)
            bits[i] = 0xFFFFFF;
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    uint32_t At(int x, int y) const { return bits[y * w + x] & 0xFFFFFF; }
};

// An 8-bit picture with a grey table whose pixel (x, y) from the top is 10 * y + x.
struct Packed8 {
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
    uint8_t rows[4][4];
    explicit Packed8(bool topDown) {
        h = {sizeof(BITMAPINFOHEADER), 4, topDown ? -4 : 4, 1, 8, BI_RGB, 16, 0, 0, 0, 0};
        for (int i = 0; i < 256; ++i)
            colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                rows[topDown ? y : 3 - y][x] = BYTE(10 * y + x);
    }
};

uint32_t Grey(int v) { return uint32_t(v) * 0x010101; }

TEST(DrawDib, SourceRectangleCountsFromTheTopInBothRowOrders) {
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        Packed8 pic(topDown);
        Canvas c(4, 4);
        HDRAWDIB hdd = DrawDibOpen();
        ASSERT_TRUE(hdd);
        // the 2x2 block at (1, 1) drawn at (0, 0) without stretching; bits follow the table
        ASSERT_TRUE(DrawDibDraw(hdd, c.dc, 0, 0, 2, 2, &pic.h, nullptr, 1, 1, 2, 2, 0));
        EXPECT_EQ(c.At(0, 0), Grey(11));
        EXPECT_EQ(c.At(1, 0), Grey(12));
        EXPECT_EQ(c.At(0, 1), Grey(21));
        EXPECT_EQ(c.At(1, 1), Grey(22));
        EXPECT_EQ(c.At(2, 2), 0xFFFFFFu);
        EXPECT_TRUE(DrawDibClose(hdd));
    }
}

TEST(DrawDib, WholePictureStretchedAndRedrawnFromItsOwnCopy) {
    Packed8 pic(false);
    Canvas c(8, 8);
    HDRAWDIB hdd = DrawDibOpen();
    ASSERT_TRUE(DrawDibDraw(hdd, c.dc, 0, 0, 8, 8, &pic.h, pic.rows, 0, 0, -1, -1, 0));
    EXPECT_EQ(c.At(0, 0), Grey(0));
    EXPECT_EQ(c.At(7, 7), Grey(33));
    EXPECT_EQ(c.At(2, 4), Grey(21));
    // the caller's buffer changes; an update draws the picture as it was given
    std::memset(pic.rows, 0x80, sizeof pic.rows);
    Canvas d(8, 8);
    ASSERT_TRUE(DrawDibUpdate(hdd, d.dc, 0, 0));
    EXPECT_EQ(d.At(7, 7), Grey(33));
    EXPECT_TRUE(DrawDibClose(hdd));
}

TEST(DrawDib, DestinationOfMinusOneIsThePicturesSize) {
    Packed8 pic(true);
    Canvas c(8, 8);
    HDRAWDIB hdd = DrawDibOpen();
    ASSERT_TRUE(DrawDibDraw(hdd, c.dc, 2, 2, -1, -1, &pic.h, pic.rows, 0, 0, -1, -1, 0));
    EXPECT_EQ(c.At(2, 2), Grey(0));
    EXPECT_EQ(c.At(5, 5), Grey(33));
    EXPECT_EQ(c.At(6, 6), 0xFFFFFFu);
    DrawDibClose(hdd);
}

TEST(DrawDib, RunLengthPicture) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
        uint8_t data[10];
    } pic{};
    // bottom row: two of colour 1, two of colour 0; top row: four of colour 1
    const uint8_t data[] = {2, 1, 2, 0, 0, 0, 4, 1, 0, 1};
    std::memcpy(pic.data, data, sizeof data);
    pic.h = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 8, BI_RLE8, sizeof data, 0, 0, 2, 0};
    pic.colours[0] = RGBQUAD{0, 0, 255, 0};
    pic.colours[1] = RGBQUAD{255, 0, 0, 0};
    Canvas c(4, 2);
    HDRAWDIB hdd = DrawDibOpen();
    ASSERT_TRUE(DrawDibDraw(hdd, c.dc, 0, 0, 4, 2, &pic.h, pic.data, 0, 0, 4, 2, 0));
    EXPECT_EQ(c.At(0, 0), 0x0000FFu);  // blue
    EXPECT_EQ(c.At(3, 0), 0x0000FFu);
    EXPECT_EQ(c.At(0, 1), 0x0000FFu);
    EXPECT_EQ(c.At(3, 1), 0xFF0000u);  // red
    DrawDibClose(hdd);
}

TEST(DrawDib, Refusals) {
    Packed8 pic(true);
    Canvas c(4, 4);
    HDRAWDIB hdd = DrawDibOpen();
    // nothing kept yet to update
    EXPECT_FALSE(DrawDibUpdate(hdd, c.dc, 0, 0));
    // no context: the picture is still taken, nothing is drawn
    EXPECT_FALSE(DrawDibDraw(hdd, nullptr, 0, 0, 4, 4, &pic.h, pic.rows, 0, 0, 4, 4, 0));
    EXPECT_TRUE(DrawDibDraw(hdd, nullptr, 0, 0, 4, 4, &pic.h, pic.rows, 0, 0, 4, 4, DDF_DONTDRAW));
    EXPECT_EQ(c.At(0, 0), 0xFFFFFFu);
    EXPECT_TRUE(DrawDibUpdate(hdd, c.dc, 0, 0));
    EXPECT_EQ(c.At(3, 3), Grey(33));
    // a compressed format with no decompressor (none that a machine may have installed), a bad bit
    // count, no header
    BITMAPINFOHEADER none{sizeof(BITMAPINFOHEADER), 160, 120, 1, 24, mmioFOURCC('n', 'o', 'n', 'e'), 12600, 0, 0, 0, 0};
    std::vector<uint8_t> frame(12600);
    EXPECT_FALSE(DrawDibDraw(hdd, c.dc, 0, 0, 4, 4, &none, frame.data(), 0, 0, -1, -1, 0));
    BITMAPINFOHEADER bad = pic.h;
    bad.biBitCount = 7;
    EXPECT_FALSE(DrawDibDraw(hdd, c.dc, 0, 0, 4, 4, &bad, pic.rows, 0, 0, -1, -1, 0));
    EXPECT_FALSE(DrawDibDraw(hdd, c.dc, 0, 0, 4, 4, nullptr, pic.rows, 0, 0, -1, -1, 0));
    EXPECT_TRUE(DrawDibClose(hdd));
    // a closed handle is no handle
    EXPECT_FALSE(DrawDibClose(hdd));
    EXPECT_FALSE(DrawDibDraw(hdd, c.dc, 0, 0, 4, 4, &pic.h, pic.rows, 0, 0, 4, 4, 0));
    EXPECT_FALSE(DrawDibClose(nullptr));
}

// A decompressor of 'tint' frames: every output pixel takes the frame's first byte as its grey.
constexpr DWORD kTint = mmioFOURCC('t', 'i', 'n', 't');
int g_tintOpens = 0, g_tintDecodes = 0;

LRESULT CALLBACK TintProc(DWORD_PTR id, HDRVR hdrvr, UINT msg, LPARAM l1, LPARAM l2) {
    switch (msg) {
    case DRV_OPEN:
        ++g_tintOpens;
        return 1;
    case ICM_DECOMPRESS_QUERY:
    case ICM_DECOMPRESS_BEGIN: {
        const auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(l1);
        const auto* out = reinterpret_cast<const BITMAPINFOHEADER*>(l2);
        return in->biCompression == kTint && (!out || out->biBitCount == 24) ? ICERR_OK : ICERR_BADFORMAT;
    }
    case ICM_DECOMPRESS: {
        ++g_tintDecodes;
        const auto* ic = reinterpret_cast<const ICDECOMPRESS*>(l1);
        const uint8_t grey = *static_cast<const uint8_t*>(ic->lpInput);
        std::memset(ic->lpOutput, grey, ic->lpbiOutput->biSizeImage);
        return ICERR_OK;
    }
    default:
        return DefDriverProc(id, hdrvr, msg, l1, l2);
    }
}

TEST(DrawDib, CompressedPicturesAreDecodedByAnInstalledDecompressor) {
    ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, kTint, reinterpret_cast<LPARAM>(&TintProc), nullptr, ICINSTALL_FUNCTION));
    BITMAPINFOHEADER tint{sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, kTint, 1, 0, 0, 0, 0};
    uint8_t frame[1] = {0x40};
    Canvas c(8, 8);
    HDRAWDIB hdd = DrawDibOpen();
    EXPECT_TRUE(DrawDibDraw(hdd, c.dc, 0, 0, -1, -1, &tint, frame, 0, 0, -1, -1, 0));
    EXPECT_EQ(c.At(7, 7), Grey(0x40));
    // The decompressor is kept for the next frame of the same format.
    frame[0] = 0x80;
    EXPECT_TRUE(DrawDibDraw(hdd, c.dc, 0, 0, -1, -1, &tint, frame, 0, 0, -1, -1, 0));
    EXPECT_EQ(c.At(0, 0), Grey(0x80));
    EXPECT_EQ(g_tintOpens, 1);
    EXPECT_EQ(g_tintDecodes, 2);
    // A frame no decompressor takes is refused, and the kept picture stays.
    BITMAPINFOHEADER other = tint;
    other.biCompression = mmioFOURCC('n', 'o', 'n', 'e');
    EXPECT_FALSE(DrawDibDraw(hdd, c.dc, 0, 0, -1, -1, &other, frame, 0, 0, -1, -1, 0));
    EXPECT_TRUE(DrawDibUpdate(hdd, c.dc, 0, 0));
    EXPECT_TRUE(DrawDibClose(hdd));
    ICRemove(ICTYPE_VIDEO, kTint, 0);
}

}  // namespace
