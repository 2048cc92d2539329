// Bitmaps and DIBs: sections, round trips at every depth, the bottom-up rules of the transfers,
// monochrome conversion, stretching and masks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core_fixture.h"
#include "w32kernel.h"

using gditest::Canvas;
using gditest::Rows;

namespace {

// Checks how bitmaps and device-independent pixels move through GDI: creation, copies in and out,
// stretching, masking and colour lookup. Info puts a full 256-entry table right behind the header,
// so one object can be cast to BITMAPINFO at any depth, and Header fills it in. The tests build
// pixel memory by hand, send it through one or more calls, then read it back by GetPixel, through
// a Canvas or straight from the section's memory. Expected values are worked out from the row
// order, so a negative height (top-down) or positive one (bottom-up) matters throughout. Selected
// objects are released from their DC before they are deleted.
struct Info {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
};

// A negative h asks for top-down rows. The size and colour-count fields stay 0, which suits
// uncompressed data; a run-length picture must set biSizeImage afterwards.
Info Header(int w, int h, int bpp, DWORD compression = BI_RGB) {
    Info i{};
    i.h = {sizeof(BITMAPINFOHEADER), w, h, 1, static_cast<WORD>(bpp), compression, 0, 0, 0, 0, 0};
    // Blue equals the index, so no two entries are alike and a colour can be mapped back to
    // exactly one index. Red wraps at 256: entry 37 gets 259 - 256 = 3.
    for (int c = 0; c < 256; ++c)
        i.colors[c] =
            RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(255 - c), static_cast<BYTE>(c * 7), 0};
    return i;
}

TEST(GdiDib, SectionsStartZeroed) {
    Info info = Header(13, -5, 8);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    ASSERT_TRUE(bmp);
    const auto* p = static_cast<const uint8_t*>(bits);
    // Rows are padded to 4 bytes, so 13 one-byte pixels take 16, and the loop covers the padding
    // too.
    for (int i = 0; i < 16 * 5; ++i)
        ASSERT_EQ(p[i], 0);
    DeleteObject(bmp);
    // Zero width must be refused. The null check that follows relies on bits still holding the
    // first section's address, so the failing call itself has to clear it.
    Info bad = Header(0, 5, 8);
    EXPECT_FALSE(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bad), DIB_RGB_COLORS,
                                  &bits, nullptr, 0));
    EXPECT_EQ(bits, nullptr);
    // 7 is not a DIB depth.
    bad = Header(4, 4, 7);
    EXPECT_FALSE(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bad), DIB_RGB_COLORS,
                                  &bits, nullptr, 0));
    // A section needs directly addressable pixels, so run-length data cannot back one.
    bad = Header(4, 4, 8, BI_RLE8);
    EXPECT_FALSE(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bad), DIB_RGB_COLORS,
                                  &bits, nullptr, 0));
}

TEST(GdiDib, SectionOverAFileMappingAtAnOffset) {
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
    ASSERT_TRUE(mapping);
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4096));
    ASSERT_TRUE(view);
    // These three bytes become the blue, green and red of pixel (0, 0), written before the section
    // exists to show that creation keeps what the mapping already holds.
    view[64] = 0x11;
    view[65] = 0x22;
    view[66] = 0x33;
    Info info = Header(4, -2, 32);
    void* bits = nullptr;
    // The offset has to be a multiple of 4. The first pixel then sits at byte 64 of the mapping.
    HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, mapping, 64);
    ASSERT_TRUE(bmp);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x33, 0x22, 0x11));
    SetPixel(dc, 1, 0, RGB(1, 2, 3));
    // Pixel 1 starts at 64 + 4 = 68, and its first byte is blue, the 3 of RGB(1, 2, 3).
    EXPECT_EQ(view[68], 3);  // drawing lands in the mapping
    DIBSECTION ds;
    GetObject(bmp, sizeof(ds), &ds);
    // The section reports the caller's own handle, and that handle stays the caller's to close at
    // the end.
    EXPECT_EQ(ds.dshSection, mapping);
    EXPECT_EQ(ds.dsOffset, 64u);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

// Every depth: pixels written through a DC come back the same through GetDIBits and SetDIBits.
TEST(GdiDib, RoundTripsAtEveryDepth) {
    // The masks are used only with BI_BITFIELDS; the other rows leave them zero.
    struct Depth {
        int bpp;
        DWORD compression;
        DWORD masks[3];
    } depths[] = {{1, BI_RGB, {}},
                  {4, BI_RGB, {}},
                  {8, BI_RGB, {}},
                  {16, BI_RGB, {}},
                  {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
                  {24, BI_RGB, {}},
                  {32, BI_RGB, {}}};
    for (const Depth& d : depths) {
        // 1 gives bottom-up storage and -1 top-down. The 32-bit header below uses the same sign.
        for (int sign : {1, -1}) {
            const int w = 7, h = 5;
            Info info = Header(w, sign * h, d.bpp, d.compression);
            // With bit fields, three DWORD masks stand where the colour table would begin. They
            // must be in place before the section is created, because they define the pixel
            // layout.
            if (d.compression == BI_BITFIELDS)
                std::memcpy(info.colors, d.masks, sizeof(d.masks));
            void* bits;
            HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_TRUE(bmp) << d.bpp;
            // Bits per row rounded up to whole DWORDs. With w = 7, 1 bpp gives 38 / 32 = 1 DWORD
            // or 4 bytes, and 24 bpp gives 199 / 32 = 6 DWORDs or 24 bytes.
            int stride = ((w * d.bpp + 31) / 32) * 4;
            auto* p = static_cast<uint8_t*>(bits);
            // 37 is odd, so the byte values do not repeat within 256 steps, and a swapped row or
            // shifted pixel shows up.
            for (int i = 0; i < stride * h; ++i)
                p[i] = static_cast<uint8_t>(i * 37 + 11);
            // The odd bytes are the high halves of the little-endian pixels. That top bit has no
            // place in the 32-bit copy, so it could not come back and would fail the comparison.
            if (d.bpp == 16 && d.compression == BI_RGB)
                for (int i = 1; i < stride * h; i += 2)
                    p[i] &= 0x7F;  // the unused top bit of 5-5-5
            std::vector<uint8_t> original(p, p + stride * h);
            HDC dc = CreateCompatibleDC(nullptr);
            // Out to 32 bits and back.
            Info out = Header(w, sign * h, 32);
            std::vector<uint32_t> pixels(w * h);
            // bmp is never selected into dc, as GetDIBits and SetDIBits require of the bitmap they
            // work on.
            ASSERT_EQ(GetDIBits(dc, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&out),
                                DIB_RGB_COLORS),
                      h);
            // Wiping the section first means a later match can only come from what SetDIBits
            // writes.
            std::memset(p, 0, stride * h);
            ASSERT_EQ(SetDIBits(dc, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&out),
                                DIB_RGB_COLORS),
                      h);
            // Compares bit by bit so that row padding is left out: at 1 bpp only the first 7 bits
            // of each 4-byte row count. At 32 bpp the fourth byte of a pixel is compared as well.
            auto sameRows = [&](const uint8_t* a, const uint8_t* b) {
                int bitsInRow = w * d.bpp;
                for (int y = 0; y < h; ++y)
                    for (int bit = 0; bit < bitsInRow; ++bit) {
                        // The leftmost pixel lies in the highest bit of a byte, so bit 0 is read
                        // with shift 7.
                        int byte = y * stride + bit / 8, shift = 7 - bit % 8;
                        if (((a[byte] >> shift) & 1) != ((b[byte] >> shift) & 1))
                            return false;
                    }
                return true;
            };
            EXPECT_TRUE(sameRows(p, original.data())) << d.bpp << " bpp, sign " << sign;
            // Same depth out: the bytes themselves, rows in the asked order.
            Info same = Header(w, sign * h, d.bpp, d.compression);
            if (d.compression == BI_BITFIELDS)
                std::memcpy(same.colors, d.masks, sizeof(d.masks));
            std::vector<uint8_t> copy(stride * h);
            GetDIBits(dc, bmp, 0, h, copy.data(), reinterpret_cast<BITMAPINFO*>(&same),
                      DIB_RGB_COLORS);
            EXPECT_TRUE(sameRows(copy.data(), p)) << d.bpp << " bpp, sign " << sign;
            if (d.bpp <= 8) {
                // Header's ramp gives entry 1 a green of 255 - 1 = 254, and the table must still
                // say so after the call.
                EXPECT_EQ(same.colors[1].rgbGreen, 254);
            }
            DeleteDC(dc);
            DeleteObject(bmp);
        }
    }
}

// A null buffer with biBitCount 0 asks only for the header fields. No colour table is returned in
// this mode, so a plain BITMAPINFO with its single entry is large enough.
TEST(GdiDib, GetDIBitsDescribesTheBitmapWithoutBits) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(10, 3, 1, 1, nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_NE(GetDIBits(dc, bmp, 0, 3, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 10);
    EXPECT_EQ(info.bmiHeader.biHeight, 3);
    EXPECT_EQ(info.bmiHeader.biBitCount, 1);
    // DIB rows are DWORD-aligned: 10 one-bit pixels take 4 bytes, times 3 rows is 12.
    EXPECT_EQ(info.bmiHeader.biSizeImage, 12u);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(GdiDib, BottomUpRowsCountFromTheBottom) {
    // A 2x4 bottom-up 32-bit DIB: memory row r holds the value r + 1 in blue.
    uint32_t bits[8];
    for (int r = 0; r < 4; ++r)
        bits[2 * r] = bits[2 * r + 1] = static_cast<uint32_t>(r + 1);
    Info info = Header(2, 4, 32);
    Canvas cv(2, 4);
    // StretchDIBits: source y counts from the bottom for a bottom-up DIB.
    EXPECT_EQ(StretchDIBits(cv.dc, 0, 0, 2, 2, 0, 1, 2, 2, bits,
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_EQ(cv.Raw(0, 0), 3u);  // the upper of memory rows 1 and 2
    EXPECT_EQ(cv.Raw(0, 1), 2u);
    // Row 2 lies outside the 2-row destination and keeps the canvas's white.
    EXPECT_EQ(cv.Raw(0, 2), 0xFFFFFFu);
    // The same with a top-down header: rows count from the top.
    Info down = Header(2, -4, 32);
    // Clears the first result so that the next checks see only the top-down copy.
    cv.Fill(RGB(255, 255, 255));
    StretchDIBits(cv.dc, 0, 0, 2, 2, 0, 1, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&down),
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(cv.Raw(0, 0), 2u);
    EXPECT_EQ(cv.Raw(0, 1), 3u);
    // Stretching doubles rows, and a negative destination height mirrors.
    Canvas big(2, 8);
    // The top of the picture is memory row 3, value 4, and fills canvas rows 0 and 1; memory row
    // 0, value 1, ends in rows 6 and 7.
    StretchDIBits(big.dc, 0, 0, 2, 8, 0, 0, 2, 4, bits, reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(big.Raw(0, 0), 4u);
    EXPECT_EQ(big.Raw(0, 1), 4u);
    EXPECT_EQ(big.Raw(0, 7), 1u);
    // Starting at y 8 with height -8 covers the same rows 0 to 7, now upside down.
    StretchDIBits(big.dc, 0, 8, 2, -8, 0, 0, 2, 4, bits, reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(big.Raw(0, 0), 1u);
    EXPECT_EQ(big.Raw(0, 7), 4u);
}

// A 24-bit picture stretched, mirrored and clipped onto 32-bit pixels: each pixel is the nearest
// source pixel's colour, and the clip and the destination's other pixels are left alone.
TEST(GdiDib, StretchedTrueColourPicturesTakeTheNearestSourcePixel) {
    constexpr int kW = 5, kH = 3, kDW = 13, kDH = 7;
    // 5 pixels of 3 bytes make 15, rounded up to 16.
    constexpr int kStride = (kW * 3 + 3) & ~3;
    std::vector<uint8_t> bits(static_cast<size_t>(kStride) * kH);
    // Gives each source pixel its own colour, so a wrong neighbour is noticed. The largest, at (4,
    // 2), is 0xA50A4F and still fits in 24 bits.
    auto colour = [](int x, int y) { return static_cast<uint32_t>(0x10203 * (x + 1) + 0x500000 * y + 0x40); };
    for (int y = 0; y < kH; ++y)  // memory rows bottom-up
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = bits.data() + static_cast<size_t>(kH - 1 - y) * kStride + 3 * x;
            const uint32_t c = colour(x, y);
            // Stored as blue, green, red.
            p[0] = static_cast<uint8_t>(c), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c >> 16);
        }
    Info info = Header(kW, kH, 24);
    for (bool mirrored : {false, true}) {
        // The canvas has a one-pixel margin around the destination, to catch writes beyond its
        // edges.
        Canvas cv(kDW + 2, kDH + 2, RGB(1, 2, 3));
        HRGN clip = CreateRectRgn(0, 0, kDW + 2, kDH);  // the last destination row is cut off
        SelectClipRgn(cv.dc, clip);
        // SelectClipRgn works on a copy of the region, so the handle can go at once.
        DeleteObject(clip);
        // A negative width runs left from x, so 14 with -13 covers columns 1 to 13, the same as
        // the unmirrored case.
        const int x = mirrored ? kDW + 1 : 1, w = mirrored ? -kDW : kDW;
        // The result counts source rows, 3, and not the 7 destination rows.
        EXPECT_EQ(StretchDIBits(cv.dc, x, 1, w, kDH, 0, 0, kW, kH, bits.data(),
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
                  kH);
        for (int dy = 0; dy < kDH + 2; ++dy)
            for (int dx = 0; dx < kDW + 2; ++dx) {
                uint32_t want = 0x010203;  // RGB(1, 2, 3) as stored
                // Destination rows run from 1 to 7, but the clip ends before row 7, hence dy <
                // kDH.
                if (dx >= 1 && dx <= kDW && dy >= 1 && dy < kDH) {
                    int i = dx - 1;
                    if (mirrored)
                        i = kDW - 1 - i;
                    // Maps the centre of a destination pixel back to the source in whole numbers.
                    // For i = 2, 5 * 5 / 26 = 0; for i = 3, 7 * 5 / 26 = 1; so the first three
                    // columns share source column 0.
                    want = colour((2 * i + 1) * kW / (2 * kDW), (2 * (dy - 1) + 1) * kH / (2 * kDH));
                }
                EXPECT_EQ(cv.Raw(dx, dy), want) << dx << "," << dy << (mirrored ? " mirrored" : "");
            }
    }
}

TEST(GdiDib, SetDIBitsToDeviceWithPartialScanLines) {
    // A 3-row band handed over by a pointer to its lowest row, as frame buffers do.
    const int w = 2, h = 6;
    uint32_t picture[h][w];
    for (int y = 0; y < h; ++y)
        picture[y][0] = picture[y][1] = static_cast<uint32_t>(0x100 + y);
    // Bottom-up storage: picture row y at memory row h - 1 - y.
    uint32_t memory[h][w];
    for (int y = 0; y < h; ++y)
        std::memcpy(memory[h - 1 - y], picture[y], sizeof(picture[y]));
    Info info = Header(w, h, 32);
    Canvas cv(2, 3);
    int top = 2, rows = 3;  // picture rows 2..4
    // The pointer is memory[6 - 1 - 4] = memory[1], picture row 4. The header still says 6 rows,
    // but start scan 0 and 3 lines make the call treat this row as the bottom one and read upwards
    // to picture row 2.
    EXPECT_EQ(
        SetDIBitsToDevice(cv.dc, 0, 0, w, rows, 0, 0, 0, rows, memory[h - 1 - (top + rows - 1)],
                          reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
        rows);
    EXPECT_EQ(cv.Raw(0, 0), 0x102u);
    EXPECT_EQ(cv.Raw(1, 1), 0x103u);
    EXPECT_EQ(cv.Raw(0, 2), 0x104u);
    // 32 bits with bit fields, as the frame buffer's header has them.
    Info fields = Header(1, -1, 32, BI_BITFIELDS);
    DWORD masks[3] = {0xFF0000, 0xFF00, 0xFF};
    std::memcpy(fields.colors, masks, sizeof(masks));
    uint32_t px = 0x00123456;
    // Overwrites the single pixel (1, 2). The masks put red in the high byte, so 0x123456 reads as
    // red 0x12, green 0x34, blue 0x56.
    SetDIBitsToDevice(cv.dc, 1, 2, 1, 1, 0, 0, 0, 1, &px, reinterpret_cast<BITMAPINFO*>(&fields),
                      DIB_RGB_COLORS);
    EXPECT_EQ(cv.At(1, 2), RGB(0x12, 0x34, 0x56));
}

TEST(GdiDib, MonochromeConversionUsesTheDcColours) {
    // Colour to monochrome: the source's background colour becomes white, the rest black.
    Canvas src(4, 1, RGB(192, 192, 192));
    SetPixel(src.dc, 1, 0, RGB(0, 0, 255));
    // One step off in blue is enough to turn black: the match with the background colour must be
    // exact.
    SetPixel(src.dc, 2, 0, RGB(192, 192, 193));
    SetBkColor(src.dc, RGB(192, 192, 192));
    HDC mono = CreateCompatibleDC(nullptr);
    HBITMAP monoBmp = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mono, monoBmp);
    BitBlt(mono, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mono, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mono, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mono, 2, 0), RGB(0, 0, 0));
    // Monochrome to colour: 0 bits take the text colour, 1 bits the background colour.
    Canvas dst(4, 1);
    // The mono bitmap now holds bits 1, 0, 0, 1, so pixel 0 should turn green and pixel 1 red.
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 255, 0));
    BitBlt(dst.dc, 0, 0, 4, 1, mono, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(dst.At(1, 0), RGB(255, 0, 0));
    // A monochrome DIB section brings its own colours.
    Info info = Header(4, 1, 1);
    info.colors[0] = RGBQUAD{255, 0, 0, 0};    // blue
    info.colors[1] = RGBQUAD{0, 255, 255, 0};  // yellow
    void* bits;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    // Sets only the leftmost pixel to 1. The red and green chosen above are still set on dst.dc,
    // so blue and yellow in the result prove that the section's table wins.
    static_cast<uint8_t*>(bits)[0] = 0x80;
    HDC dibDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldDib = SelectObject(dibDc, dib);
    BitBlt(dst.dc, 0, 0, 4, 1, dibDc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), RGB(255, 255, 0));
    EXPECT_EQ(dst.At(1, 0), RGB(0, 0, 255));
    SelectObject(dibDc, oldDib);
    SelectObject(mono, old);
    DeleteObject(dib);
    DeleteObject(monoBmp);
    DeleteDC(dibDc);
    DeleteDC(mono);
}

// CreateBitmap rows are padded to 2 bytes, unlike the 4 of a DIB, so three rows of 9 pixels take 6
// bytes.
TEST(GdiDib, BitmapBitsUseWordAlignedRows) {
    const BYTE rows[] = {0xFF, 0x80, 0x00, 0x00, 0x01, 0x00};  // 9 pixels: 2 bytes a row
    HBITMAP bmp = CreateBitmap(9, 3, 1, 1, rows);
    BYTE back[6] = {};
    EXPECT_EQ(GetBitmapBits(bmp, sizeof(back), back), 6);
    EXPECT_EQ(back[0], 0xFF);
    EXPECT_EQ(back[1], 0x80);
    EXPECT_EQ(back[4], 0x01);
    // With no buffer the call returns the size needed.
    EXPECT_EQ(GetBitmapBits(bmp, 0, nullptr), 6);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 8, 0), RGB(255, 255, 255));
    // Row 2 starts with 0x01, whose lowest bit is pixel 7; pixel 8 begins the next byte, which is
    // 0.
    EXPECT_EQ(GetPixel(dc, 7, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 8, 2), RGB(0, 0, 0));
    BYTE ones[6] = {0, 0, 0, 0, 0, 0};
    // Two bytes replace row 0 alone, turning its pixels black while the bitmap stays selected in
    // dc.
    EXPECT_EQ(SetBitmapBits(bmp, 2, ones), 2);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    SIZE dim;
    // These dimensions are just values stored with the bitmap; its 9x3 pixels do not change.
    SetBitmapDimensionEx(bmp, 30, 40, nullptr);
    GetBitmapDimensionEx(bmp, &dim);
    EXPECT_EQ(dim.cy, 40);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(GdiDib, StretchBltMirrorsAndMaskBltChoosesPerPixel) {
    Canvas src(4, 1);
    for (int x = 0; x < 4; ++x)
        src.bits[x] = static_cast<uint32_t>(x + 1);
    Canvas dst(8, 2);
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(dst.Raw(0, 0), 1u);
    EXPECT_EQ(dst.Raw(1, 0), 1u);
    EXPECT_EQ(dst.Raw(7, 0), 4u);
    // x 4 with width -4 covers columns 0 to 3 of row 1 in reverse, so source value 4 comes first.
    StretchBlt(dst.dc, 4, 1, -4, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(dst.Raw(0, 1), 4u);
    EXPECT_EQ(dst.Raw(3, 1), 1u);
    // Mask bits 1010: foreground (copy) where set, background (keep destination) elsewhere.
    const WORD maskRow[] = {0xA0};
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskRow);
    dst.Fill(RGB(255, 255, 255));
    EXPECT_TRUE(
        MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
    EXPECT_EQ(dst.Raw(0, 0), 1u);
    EXPECT_EQ(dst.Raw(1, 0), 0xFFFFFFu);
    EXPECT_EQ(dst.Raw(2, 0), 3u);
    DeleteObject(mask);
    // A blit within one surface that overlaps itself.
    Canvas cv(1, 4);
    for (int y = 0; y < 4; ++y)
        cv.bits[y] = static_cast<uint32_t>(y);
    // Rows 0 to 2 move down by one onto themselves. Copying from the top in place would spread row
    // 0's value to the bottom; the result must be 0, 0, 1, 2.
    BitBlt(cv.dc, 0, 1, 1, 3, cv.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(cv.Raw(0, 1), 0u);
    EXPECT_EQ(cv.Raw(0, 3), 2u);
}

TEST(GdiDib, RunLengthPicturesAreExpanded) {
    // A 4x2 RLE8 picture: bottom row three 1s and a 2, top row absolute 3 4 5 6.
    std::vector<uint8_t> rle = {3, 1, 1, 2, 0, 0, 0, 4, 3, 4, 5, 6, 0, 1};
    Info info = Header(4, 2, 8, BI_RLE8);
    // Compressed data has no length that follows from width and height, so the header must state
    // it.
    info.h.biSizeImage = static_cast<DWORD>(rle.size());
    // Index c becomes blue c * 10, so index 6 reads back as 60.
    for (int c = 0; c < 8; ++c)
        info.colors[c] = RGBQUAD{static_cast<BYTE>(c * 10), 0, 0, 0};
    Canvas cv(4, 2);
    EXPECT_EQ(SetDIBitsToDevice(cv.dc, 0, 0, 4, 2, 0, 0, 0, 2, rle.data(),
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              2);
    EXPECT_EQ(cv.At(0, 1), RGB(0, 0, 10));
    EXPECT_EQ(cv.At(3, 1), RGB(0, 0, 20));
    EXPECT_EQ(cv.At(0, 0), RGB(0, 0, 30));
    EXPECT_EQ(cv.At(3, 0), RGB(0, 0, 60));
}

TEST(GdiDib, ColourTablesOfSections) {
    Info info = Header(2, 2, 8);
    void* bits;
    HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    RGBQUAD grey[256];
    for (int i = 0; i < 256; ++i)
        grey[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    EXPECT_EQ(SetDIBColorTable(dc, 0, 256, grey), 256u);
    // Only entries 250 to 255 remain, so 6 of the 10 are set. They now repeat greys 0 to 5, which
    // leaves the entries checked below untouched.
    EXPECT_EQ(SetDIBColorTable(dc, 250, 10, grey), 6u);
    RGBQUAD back[4];
    EXPECT_EQ(GetDIBColorTable(dc, 100, 4, back), 4u);
    EXPECT_EQ(back[0].rgbRed, 100);
    // Colours drawn into the section take the nearest entry.
    SetPixel(dc, 0, 0, RGB(7, 7, 9));
    EXPECT_EQ(static_cast<uint8_t*>(bits)[4], 8);  // bottom-up: row 0 is the second in memory
    EXPECT_EQ(GetNearestColor(dc, RGB(7, 7, 9)), RGB(8, 8, 8));
    // DIB_PAL_COLORS: the table comes from the DC's palette.
    struct {
        WORD version, count;
        PALETTEENTRY e[3];
    } lp{0x300, 3, {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    // The palette must be selected before the section is created, since the indices are looked up
    // through this DC.
    SelectPalette(dc, pal, TRUE);
    // The table holds WORD palette indices in place of RGBQUADs: colour 0 is palette entry 2 (70,
    // 80, 90) and colour 1 is entry 0 (10, 20, 30).
    struct {
        BITMAPINFOHEADER h;
        WORD idx[2];
    } pinfo{{sizeof(BITMAPINFOHEADER), 2, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {2, 0}};
    HBITMAP pbmp = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&pinfo), DIB_PAL_COLORS,
                                    &bits, nullptr, 0);
    ASSERT_TRUE(pbmp);
    HDC pdc = CreateCompatibleDC(nullptr);
    SelectObject(pdc, pbmp);
    EXPECT_EQ(GetDIBColorTable(pdc, 0, 2, back), 2u);
    EXPECT_EQ(back[0].rgbRed, 70);
    EXPECT_EQ(back[1].rgbBlue, 30);
    // pbmp is still selected here, so its DC goes first to free it for deletion.
    DeleteDC(pdc);
    SelectObject(dc, old);
    // Selecting the stock palette releases pal, which can then be deleted.
    SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
    DeleteObject(pbmp);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(GdiDib, CreateDIBitmapInitialisesACompatibleBitmap) {
    uint32_t px[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    Info info = Header(2, -2, 32);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // The first header gives the new bitmap's size; the second describes px, which is copied in
    // because of CBM_INIT.
    HBITMAP bmp = CreateDIBitmap(screen, &info.h, CBM_INIT, px,
                                 reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ASSERT_TRUE(bmp);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    // Rows are top-down, two pixels wide, so (0, 1) is px[2]. Its 0x0000FF is blue in a DIB, while
    // COLORREF keeps red in the low byte.
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    DeleteDC(screen);
}

}  // namespace
