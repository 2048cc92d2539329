// A memory DC over a top-down 32-bit DIB section, for pixel tests of the drawing core.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wingdi.h"

namespace gditest {

// Places a 32-bit DIB section under a memory DC, so that tests draw through GDI and read the
// result from memory. Fill, At, Raw, Map and Count go through `bits` and so bypass the DC's
// clipping, mapping and raster operation. Rows builds the same text as Map, one line per row. The
// canvas owns the DC and the bitmap, and `bits` is valid as long as the bitmap.
struct Canvas {
    int w, h;
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;

    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A negative height stores the top row first, so pixel (x, y) is at y * w + x.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bmp);
        Fill(fill);
    }
    ~Canvas() {
        // The bitmap must leave the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    void Fill(COLORREF c) {
        // COLORREF holds red in the low byte, the DIB pixel holds it in bits 16 to 23.
        uint32_t raw = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        for (int i = 0; i < w * h; ++i)
            bits[i] = raw;
    }
    // Pixel as a COLORREF.
    COLORREF At(int x, int y) const {
        uint32_t v = bits[y * w + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // Keeps the top byte, which At drops.
    uint32_t Raw(int x, int y) const { return bits[y * w + x]; }
    // The picture as text: '.' for the background colour, '#' for anything else.
    std::string Map(COLORREF background = RGB(255, 255, 255)) const {
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                s += At(x, y) == background ? '.' : '#';
            s += '\n';
        }
        return s;
    }
    int Count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += At(x, y) == c;
        return n;
    }
};

inline std::string Rows(std::initializer_list<const char*> rows) {
    std::string s;
    for (const char* r : rows) {
        s += r;
        s += '\n';
    }
    return s;
}

}  // namespace gditest
