// The code every frame of a simulated tape carries: which tape and which frame, drawn as a row of
// black and white blocks near the top of the picture. The blocks are 20 pixels wide and 32 lines
// high, so the code survives the box, grabs, scaling down to thumbnails and the capture codec;
// a check field tells a readable code from a picture that has none.
//
// 36 blocks across the 720-pixel line: white, black (the start), 8 bits of the tape's id, 20 bits
// of the frame number, 6 check bits; most significant bit first.
#pragma once
#include <cstdint>
#include <optional>

namespace devices {

struct FrameCode {
    int tape = 0;   // 0..255
    int frame = 0;  // 0..0xFFFFF
    bool operator==(const FrameCode&) const = default;
};

constexpr int kCodeTop = 16, kCodeLines = 32, kCodeBits = 36, kCodeBitWidth = 20;
constexpr uint8_t kCodeWhite = 235, kCodeBlack = 16;

// True for the lines of a 720-pixel frame that carry the code.
constexpr bool IsCodeLine(int line) { return line >= kCodeTop && line < kCodeTop + kCodeLines; }

// Draws the code into one line of a 720-pixel frame: luma blocks, neutral chroma.
void DrawFrameCode(FrameCode code, uint8_t* luma, uint8_t* chroma);

// Reads the code from one line of luma samples of a picture `width` pixels wide (the frame scaled
// to any width); `step` is the distance between samples in bytes. Nothing when the line carries no
// code that checks out.
std::optional<FrameCode> ReadFrameCode(const uint8_t* luma, int width, int step = 1);
// The same from a line of a 24-bit picture (blue, green, red), reading the green samples.
std::optional<FrameCode> ReadFrameCodeBgr(const uint8_t* row, int width);
// The line in the middle of the code band of a picture `height` lines high that was scaled from
// a 480- or 572-line frame.
constexpr int FrameCodeLine(int height) { return (kCodeTop + kCodeLines / 2) * height / 480; }

}  // namespace devices
