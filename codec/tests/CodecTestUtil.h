// Frames built by hand for the codec's tests, written from the format's layout rather than through
// the engine's own row writer.
#pragma once
#include <array>
#include <cstring>
#include <vector>

#include "CodecEngine.h"
#include "vfw.h"

namespace codec_test {

constexpr DWORD kVmra = mmioFOURCC('v', 'm', 'r', 'a');
constexpr DWORD kNbxl = mmioFOURCC('n', 'b', 'x', 'l');
constexpr DWORD kYvu9 = mmioFOURCC('Y', 'V', 'U', '9');
constexpr int kMarkerSlots[5] = {25, 36, 57, 78, 99};

// Where data byte n (0..99) of a coded row sits.
inline int DataOffset(int n) {
    return n < 25 ? n : n < 35 ? n + 1 : n < 55 ? n + 2 : n < 75 ? n + 3 : n < 95 ? n + 4 : n + 5;
}

// One block: eight luminance bytes (two codes each) and the two chroma bytes.
struct Block {
    std::array<BYTE, 8> luma;
    BYTE a, b;
};

inline Block Flat(BYTE a = 128, BYTE b = 128) {
    Block blk;
    blk.luma.fill(0x88);
    blk.a = a;
    blk.b = b;
    return blk;
}

inline void PutRow(BYTE* row, const std::array<Block, 10>& blocks, BYTE marker = 0x80) {
    static constexpr int kLumaAt[8] = {0, 1, 2, 4, 5, 6, 7, 9};
    for (int slot : kMarkerSlots)
        row[slot] = marker;
    for (int b = 0; b < 10; ++b) {
        BYTE data[10];
        for (int k = 0; k < 8; ++k)
            data[kLumaAt[k]] = blocks[b].luma[k];
        data[3] = blocks[b].a;
        data[8] = blocks[b].b;
        for (int j = 0; j < 10; ++j)
            row[DataOffset(10 * b + j)] = data[j];
    }
}

// A frame of rows all alike.
inline std::vector<BYTE> UniformFrame(int rows, const Block& blk, BYTE marker = 0x80) {
    std::vector<BYTE> frame(rows * 105);
    std::array<Block, 10> blocks;
    blocks.fill(blk);
    for (int r = 0; r < rows; ++r)
        PutRow(frame.data() + r * 105, blocks, marker);
    return frame;
}

inline BITMAPINFOHEADER Header(DWORD compression, WORD bits, LONG w = 160, LONG h = 120, DWORD size = 0) {
    return BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, bits, compression, size, 0, 0, 0, 0};
}

// The decoded bytes of one pixel by the format's arithmetic (16.16 terms truncated toward zero).
inline std::array<BYTE, 3> ExpectedPixel(int y, int a, int b) {
    auto term = [](int x, double c) { return static_cast<int32_t>(x * c * 65536.0); };
    auto out = [](int32_t s) {
        int v = (s + 0x8000) >> 16;
        return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    int32_t luma = term(y - 16, 1.164);
    return {out(luma + term(b - 128, 1.596)), out(luma + term(b - 128, -0.813) + term(a - 128, -0.392)),
            out(luma + term(a - 128, 2.017))};
}

// Pixel (x, y from the top) of a decoded bottom-up picture.
inline std::array<BYTE, 3> PixelAt(const std::vector<BYTE>& rgb, int x, int y) {
    const BYTE* p = rgb.data() + (119 - y) * 480 + 3 * x;
    return {p[0], p[1], p[2]};
}

}  // namespace codec_test
