// Pictures over a header built on the stack, for the variant test programs.
#pragma once
#include <cstring>
#include <vector>

#include "model/Dib.h"

namespace dibvariant {

// A packed picture: header, colour table (colours entries), data bytes.
struct Packed {
    std::vector<BYTE> block;
    Packed(int width, int height, int bitCount, DWORD compression, int colours, std::vector<BYTE> data) {
        BITMAPINFOHEADER h = {40, width, height, 1, WORD(bitCount), compression, DWORD(data.size()), 0, 0,
                              DWORD(colours), 0};
        block.resize(40 + 4 * size_t(colours) + data.size());
        std::memcpy(block.data(), &h, 40);
        for (int i = 0; i < colours; ++i)
            block[40 + 4 * i] = block[41 + 4 * i] = block[42 + 4 * i] = BYTE(i * 16);
        std::memcpy(block.data() + 40 + 4 * size_t(colours), data.data(), data.size());
    }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(block.data()); }
};

inline int LineSizeOf(int width, int bitCount, DWORD compression = BI_RGB) {
    Packed p(width, 1, bitCount, compression, 0, std::vector<BYTE>(16));
    Dib dib(p.Info());
    return dib.LineSize();
}

// Whether Copy converts a 2 x 1 picture of sourceBits into one of destinationBits.
inline BOOL Converts(int sourceBits, int destinationBits) {
    Dib source(2, 1, sourceBits), destination(2, 1, destinationBits);
    return destination.Copy(source);
}

}  // namespace dibvariant
