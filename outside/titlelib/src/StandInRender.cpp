/*
 * Draws a title as a packed picture, a bitmap header followed directly by the pixels. The text is
 * first drawn white on black through GDI, and the brightness of each pixel becomes its coverage.
 * DrawStandInTitle turns that coverage into a 32-bit picture with colour, shadow and opacity.
 * ComposePreview scales a background to the wanted size and blends that same picture over it, so
 * the preview and the rendered title share one drawing path.
 */
#include "StandInRender.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <windows.h>

#include "VexaUlState.h"

namespace {

BITMAPINFOHEADER Header(int width, int height, int bitCount) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 15 bytes, stored as 16.
    h.biSizeImage = static_cast<DWORD>(((width * bitCount / 8 + 3) & ~3) * height);
    return h;
}

// How much of each pixel the text covers (0 to 255), rows from the top; empty on failure.
std::vector<uint8_t> TextCoverage(const std::string& text, int width, int height) {
    // An empty text returns this zeroed buffer, which gives a fully transparent title. An empty
    // vector is kept for failure, and the caller tells the two apart by that.
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * height, 0);
    if (text.empty())
        return coverage;
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down, so its first row is the top one, as in the
    // coverage.
    info.bmiHeader = Header(width, -height, 32);
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!bitmap || !bits) {
        if (dc)
            DeleteDC(dc);
        return {};
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
    // A negative height asks for the character height without internal leading: a picture 480 high
    // gets 60 pixels, and a very low one no less than 8.
    HFONT font = CreateFontA(-std::max(8, height / 8), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    const UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    RECT measure = {width / 16, 0, width - width / 16, height};
    // DT_CALCRECT draws nothing and only fits the rectangle to the wrapped text. In a picture 480
    // high, a text 120 high then starts at row 180. A text taller than the picture starts at row 0
    // and is cut at the bottom.
    DrawTextA(dc, text.c_str(), -1, &measure, format | DT_CALCRECT);
    const int textHeight = measure.bottom - measure.top;
    RECT place = {width / 16, std::max(0, (height - textHeight) / 2), width - width / 16, height};
    place.bottom = std::min<LONG>(height, place.top + textHeight);
    DrawTextA(dc, text.c_str(), -1, &place, format);
    // GDI may still hold drawing calls in its batch; they must be finished before the bits are
    // read directly.
    GdiFlush();
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < coverage.size(); ++i)
        coverage[i] = std::max({p[i * 4], p[i * 4 + 1], p[i * 4 + 2]});
    // The old objects go back first, because a font or bitmap should not be deleted while it is
    // selected into a device context.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return coverage;
}

}  // namespace

std::vector<uint8_t> DrawStandInTitle(const StandInRecord& record, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    std::vector<uint8_t> coverage = TextCoverage(record.text, width, height);
    if (coverage.empty())
        return {};
    const BITMAPINFOHEADER header = Header(width, height, 32);
    std::vector<uint8_t> picture(sizeof header + header.biSizeImage, 0);
    std::memcpy(picture.data(), &header, sizeof header);
    uint8_t* pixels = picture.data() + sizeof header;
    // The shadow's offset grows with the picture: 4 pixels at a height of 480, and at least 1.
    const int shift = std::max(1, height / 100);
    const uint32_t r = record.colour >> 16 & 0xFF, g = record.colour >> 8 & 0xFF, b = record.colour & 0xFF;
    for (int y = 0; y < height; ++y) {
        // The picture is bottom-up; coverage rows run from the top.
        uint8_t* row = pixels + static_cast<size_t>(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const uint32_t text = coverage[static_cast<size_t>(y) * width + x];
            const int sx = x - shift, sy = y - shift;
            // Shadow at this pixel comes from the coverage up and to the left, at most 160 of 255.
            // Outside the picture there is none.
            const uint32_t shadow =
                sx >= 0 && sy >= 0 ? coverage[static_cast<size_t>(sy) * width + sx] * 160u / 255u : 0u;
            // The text over its shadow, in straight colour.
            const uint32_t alpha = text + shadow * (255u - text) / 255u;
            uint8_t* px = row + x * 4;
            // The shadow is black, so it adds to the opacity but not to the colour. With text 128
            // and shadow 160, alpha is 128 + 79 = 207, and a channel of 255 becomes 255 * 128 /
            // 207 = 157. Text is never above alpha, so the result fits a byte; the test also
            // avoids dividing by zero.
            if (alpha) {
                px[0] = static_cast<uint8_t>(b * text / alpha);
                px[1] = static_cast<uint8_t>(g * text / alpha);
                px[2] = static_cast<uint8_t>(r * text / alpha);
            }
            px[3] = static_cast<uint8_t>(alpha);
        }
    }
    return picture;
}

std::vector<uint8_t> ComposePreview(const StandInRecord& record, const std::vector<uint8_t>& background, int width,
                                    int height) {
    const BITMAPINFOHEADER header = Header(width, height, 24);
    std::vector<uint8_t> out(sizeof header + header.biSizeImage, 0);
    std::memcpy(out.data(), &header, sizeof header);
    uint8_t* pixels = out.data() + sizeof header;
    // Rows of 24 bits need the same padding as in Header, or each row would start at the wrong
    // byte.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    // The background, nearest pixel, or mid grey.
    const size_t backSize = PackedPictureSize(background.data(), background.size(), 24, 4096);
    BITMAPINFOHEADER back{};
    if (backSize)
        std::memcpy(&back, background.data(), sizeof back);
    // The sign of biHeight tells only the row order; the scaling needs the plain number of rows.
    const int backHeight = back.biHeight < 0 ? -back.biHeight : back.biHeight;
    const size_t backStride = (static_cast<size_t>(back.biWidth) * 3 + 3) & ~size_t(3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = pixels + static_cast<size_t>(y) * stride + x * 3;
            if (!backSize) {
                px[0] = px[1] = px[2] = 96;
                continue;
            }
            // Both bottom-up (row y counts from the bottom) unless the background is top-down.
            int by = y * backHeight / height;
            // A top-down background holds its rows in the opposite order, so with 100 rows, row 0
            // from the bottom is stored row 99.
            if (back.biHeight < 0)
                by = backHeight - 1 - by;
            // At a width of 200 over a background 720 wide, x = 100 reads column 360. The result
            // stays below biWidth because x stays below width.
            const int bx = x * back.biWidth / width;
            const uint8_t* src = background.data() + sizeof back + static_cast<size_t>(by) * backStride + bx * 3;
            std::memcpy(px, src, 3);
        }
    std::vector<uint8_t> title = DrawStandInTitle(record, width, height);
    // A title that cannot be drawn leaves the background alone as the preview.
    if (title.empty())
        return out;
    const uint8_t* t = title.data() + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Both pictures are bottom-up, so the same y fits both. Rows of 32 bits need no
            // padding.
            const uint8_t* src = t + (static_cast<size_t>(y) * width + x) * 4;
            uint8_t* px = pixels + static_cast<size_t>(y) * stride + x * 3;
            // The 127 rounds to the nearest value: 157 at opacity 207 over 96 gives 37107 / 255,
            // about 145.5, stored as 146.
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<uint8_t>((src[c] * src[3] + px[c] * (255 - src[3]) + 127) / 255);
        }
    return out;
}
