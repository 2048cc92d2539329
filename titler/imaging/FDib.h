// FDib: a view over a packed device-independent bitmap (header, colour table, pixels in one
// block); it owns nothing.
#pragma once
#include <windows.h>

#include <cstdint>

class FDib {
public:
    explicit FDib(const BITMAPINFOHEADER* header) : m_header(header) {}

    int64_t GetColorCount() const;
    int64_t GetColorTableSize() const { return 4 * GetColorCount(); }
    // Bytes per stored row; 0 for a compression other than none or bit fields.
    int64_t GetStride() const;
    int64_t GetImageSize() const;
    int64_t GetTotalSize() const;
    int GetBitCount() const { return m_header ? m_header->biBitCount : 0; }
    const uint8_t* GetBits() const;
    int PixelSize() const;
    // Pixel x of row y counted from the top, bottom-up or top-down; null outside the picture.
    const uint8_t* PixelAddress(int x, int y) const;

private:
    const BITMAPINFOHEADER* m_header;
};
