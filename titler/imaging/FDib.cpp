/*
 * Works out sizes and addresses inside a packed bitmap from its header. The colour count gives the
 * table size, which places the pixels behind the header; the stride then leads to the image size
 * and to single pixels. Nothing is cached, so a changed header shows in the next call.
 */
#include "imaging/FDib.h"

#include <cstdlib>

#include "lang/KStrings.h"

namespace {
// Widened before the absolute value is taken, since the lowest 32-bit height has no positive
// 32-bit counterpart.
int64_t DibRows(const BITMAPINFOHEADER* h) { return std::llabs(static_cast<int64_t>(h->biHeight)); }
}  // namespace

int64_t FDib::GetColorCount() const {
    if (!m_header)
        return 0;
    // A count stated in the header wins over the one implied by the bit depth.
    if (m_header->biClrUsed)
        return static_cast<int64_t>(m_header->biClrUsed);
    switch (m_header->biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 16:
    case 32: return 3;
    default: return 0;
    }
}

int64_t FDib::GetStride() const {
    if (!m_header || (m_header->biCompression != 0 && m_header->biCompression != 3))
        return 0;
    const int64_t w = m_header->biWidth;
    int64_t bytes;
    switch (m_header->biBitCount) {
    case 1: bytes = (w + 7) / 8; break;
    case 4: bytes = (w + 1) / 2; break;
    case 16: bytes = 2 * w; break;
    case 24: bytes = 3 * w; break;
    case 32: return 4 * w;
    default: bytes = w; break;
    }
    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and are stored in 16.
    return (bytes + 3) / 4 * 4;
}

int64_t FDib::GetImageSize() const {
    if (!m_header)
        return 0;
    return m_header->biCompression != 0 ? static_cast<int64_t>(m_header->biSizeImage) : DibRows(m_header) * GetStride();
}

int64_t FDib::GetTotalSize() const {
    if (!m_header)
        return 0;
    return 40 + GetColorTableSize() + GetImageSize();
}

const uint8_t* FDib::GetBits() const {
    // A view without a header has no bits.
    if (!m_header)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(m_header) + m_header->biSize + GetColorTableSize();
}

int FDib::PixelSize() const {
    switch (GetBitCount()) {
    case 1:
    case 4:
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default:
        debug_printf("FDib::PixelSize: unexpected biBitCount\n");
        return 1;
    }
}

const uint8_t* FDib::PixelAddress(int x, int y) const {
    if (!m_header || x < 0 || x >= m_header->biWidth || y < 0 || y >= DibRows(m_header)) {
        debug_printf("FDib::PixelAddress invalid pixel\n");
        return nullptr;
    }
    // A positive height means the bottom row is stored first: with 10 rows, y = 0 is stored row 9.
    const int64_t row = m_header->biHeight < 0 ? y : DibRows(m_header) - y - 1;
    return GetBits() + static_cast<int64_t>(x) * PixelSize() + row * GetStride();
}
