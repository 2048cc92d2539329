/*
 * Writes a tape and frame number into a picture row as black and white blocks, and reads them
 * back. Drawing packs both with a marker and checksum, highest bit first; reading samples each
 * block once and returns nothing unless marker and checksum match.
 */
#include "devices/FrameCode.h"

#include <cstring>

namespace devices {
namespace {

// CRC-6 (polynomial x^6 + x + 1) over the 28 data bits.
uint32_t Check(uint32_t data) {
    uint32_t crc = 0;
    for (int i = 27; i >= 0; --i) {
        const uint32_t bit = ((data >> i) & 1u) ^ ((crc >> 5) & 1u);
        crc = ((crc << 1) & 0x3F) ^ (bit ? 0x03u : 0u);
    }
    return crc;
}

uint64_t Bits(FrameCode code) {
    // Higher bits are dropped, so tape 256 reads back as 0.
    const uint32_t data = (uint32_t(code.tape & 0xFF) << 20) | uint32_t(code.frame & 0xFFFFF);
    // From the top: marker 10, 8 tape bits, 20 frame bits, 6 check bits.
    return (uint64_t(2) << 34) | (uint64_t(data) << 6) | Check(data);
}

}  // namespace

void DrawFrameCode(FrameCode code, uint8_t* luma, uint8_t* chroma) {
    const uint64_t bits = Bits(code);
    for (int b = 0; b < kCodeBits; ++b) {
        const uint8_t v = (bits >> (kCodeBits - 1 - b)) & 1 ? kCodeWhite : kCodeBlack;
        std::memset(luma + b * kCodeBitWidth, v, kCodeBitWidth);
    }
    std::memset(chroma, 128, size_t(kCodeBits) * kCodeBitWidth);
}

std::optional<FrameCode> ReadFrameCode(const uint8_t* luma, int width, int step) {
    if (width < kCodeBits * 2 || step < 1)
        return std::nullopt;
    uint64_t bits = 0;
    for (int b = 0; b < kCodeBits; ++b) {
        // The middle of the block, scaled to the picture's width.
        const int x = (b * kCodeBitWidth + kCodeBitWidth / 2) * width / (kCodeBits * kCodeBitWidth);
        bits = (bits << 1) | (luma[size_t(x) * size_t(step)] >= (kCodeWhite + kCodeBlack) / 2 ? 1u : 0u);
    }
    // An all-black row has a matching checksum of 0, so only the marker rejects it.
    if ((bits >> 34) != 2)
        return std::nullopt;
    const uint32_t data = uint32_t(bits >> 6) & 0xFFFFFFF;
    if (Check(data) != (bits & 0x3F))
        return std::nullopt;
    return FrameCode{int(data >> 20), int(data & 0xFFFFF)};
}

// Green, the middle byte of each pixel, serves as luma.
std::optional<FrameCode> ReadFrameCodeBgr(const uint8_t* row, int width) { return ReadFrameCode(row + 1, width, 3); }

}  // namespace devices
