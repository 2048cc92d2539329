// Run-length bitmap data (resources and files) through the four decoders.
#include <afx.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/Dib.h"

// Wraps the input in an in-memory packed DIB, as RLE4 or RLE8, and copies it into an 8-bit and a
// 24-bit Dib of the same size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    // First byte: the shape; the rest is the stream.
    const bool four = data[0] & 1;
    // The mask and the added one keep each side within 1 to 64, so 0xFF gives 64 and no input
    // makes an empty bitmap.
    const int w = 1 + (data[1] & 0x3F), h = 1 + (data[2] & 0x3F);
    data += 3;
    size -= 3;
    const int colours = four ? 16 : 256;
    // The stream follows the header and a zeroed table of 4-byte colours, at offset 104 for RLE4;
    // the block ends with the stream's last byte.
    std::vector<BYTE> block(40 + colours * 4 + size);
    BITMAPINFOHEADER hd = {};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = four ? 4 : 8;
    hd.biCompression = four ? BI_RLE4 : BI_RLE8;
    hd.biSizeImage = static_cast<DWORD>(size);
    std::memcpy(block.data(), &hd, 40);
    if (size)
        std::memcpy(block.data() + 40 + colours * 4, data, size);
    Dib source(reinterpret_cast<BITMAPINFO*>(block.data()));
    // By DIB convention a negative height means top-down rows, the reverse of the source's order.
    Dib indices(w, h, 8), rgb(w, -h, 24);
    indices.Copy(source);
    rgb.Copy(source);
    return 0;
}
