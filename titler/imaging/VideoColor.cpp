/*
 * Converts one packed 32-bit colour at a time between RGBA and two video forms, with integer
 * coefficients scaled by 8192. Each conversion tries its own static memo first; on a miss it
 * unpacks the bytes, multiplies and clamps, then packs and stores the answer. Alpha is carried
 * through unchanged, moving between byte 3 in RGBA and byte 0 in the video forms. The memos are
 * shared by their callers without a lock.
 */
#include "imaging/VideoColor.h"

#include <algorithm>

namespace {

// (s + 4096) / 8192, the division truncated toward zero.
int Fix(int s) { return (s + 4096) / 8192; }

// Masking lets signed chroma go in as two's complement: -84 is stored as 172, and VideoSigned
// turns it back into -84.
uint32_t VideoPack(int b0, int b1, int b2, int b3) {
    return static_cast<uint32_t>(b0 & 0xFF) | static_cast<uint32_t>(b1 & 0xFF) << 8 |
           static_cast<uint32_t>(b2 & 0xFF) << 16 | static_cast<uint32_t>(b3 & 0xFF) << 24;
}
int VideoByte(uint32_t v, int i) { return static_cast<int>((v >> (8 * i)) & 0xFF); }
int VideoSigned(uint32_t v, int i) { return static_cast<int8_t>(static_cast<uint8_t>(v >> (8 * i))); }

struct Memo {
    // Needed because 0 is a possible input: without it a first RgbToYcbcr(0) would match the blank
    // memo and return 0 instead of a colour with Y 16.
    bool valid = false;
    uint32_t in = 0;
    uint32_t out = 0;
    int legal = 1;
};

constexpr uint32_t YcbcrConst(int y, int cb, int cr) {
    return 255u | static_cast<uint32_t>(y & 0xFF) << 8 | static_cast<uint32_t>(cb & 0xFF) << 16 |
           static_cast<uint32_t>(cr & 0xFF) << 24;
}

}  // namespace

const uint32_t ycbcr_yellow_bar = YcbcrConst(161, -84, 13);
const uint32_t ycbcr_cyan_bar = YcbcrConst(131, 28, -84);
const uint32_t ycbcr_green_bar = YcbcrConst(112, -56, -71);
const uint32_t ycbcr_magenta_bar = YcbcrConst(83, 55, 70);
const uint32_t ycbcr_red_bar = YcbcrConst(65, -29, 84);
const uint32_t ycbcr_blue_bar = YcbcrConst(34, 84, -14);

uint32_t RgbToYcbcr(uint32_t rgba) {
    static Memo memo;
    if (memo.valid && memo.in == rgba)
        return memo.out;
    int b = VideoByte(rgba, 0), g = VideoByte(rgba, 1), r = VideoByte(rgba, 2), a = VideoByte(rgba, 3);
    // White, 255 in each channel, gives 219 + 16 = 235 here.
    int y = Fix(2103 * r + 4129 * g + 802 * b) + 16;
    int cb = Fix(-1216 * r - 2381 * g + 3598 * b);
    int cr = Fix(3598 * r - 3015 * g - 582 * b);
    memo = {true, rgba, VideoPack(a, y, cb, cr), 1};
    return memo.out;
}

uint32_t YcbcrToRgb(uint32_t ycbcr, int* legal) {
    static Memo memo;
    // A hit skips only the arithmetic, since legal still has to be written from the memo.
    if (!(memo.valid && memo.in == ycbcr)) {
        int y = std::clamp(VideoByte(ycbcr, 1), 16, 235) - 16;
        int cb = std::clamp(VideoSigned(ycbcr, 2), -112, 112);
        int cr = std::clamp(VideoSigned(ycbcr, 3), -112, 112);
        int ch[3] = {Fix(9538 * y + 16534 * cb), Fix(9538 * y - 3208 * cb - 6658 * cr),
                     Fix(9538 * y + 13083 * cr)};
        int ok = 1;
        for (int& c : ch) {
            // Judged before the clamp below, which would hide the excess; -1 and 256 still pass.
            if (c < -1 || c > 256)
                ok = 0;
            c = std::clamp(c, 0, 255);
        }
        memo = {true, ycbcr, VideoPack(ch[0], ch[1], ch[2], VideoByte(ycbcr, 0)), ok};
    }
    if (legal)
        *legal = memo.legal;
    return memo.out;
}

int YcbcrToRgbChecked(uint32_t ycbcr) {
    int legal = 1;
    YcbcrToRgb(ycbcr, &legal);
    return legal;
}

uint32_t BoardYuvToRgb(uint32_t yuv) {
    static Memo memo;
    if (memo.valid && memo.in == yuv)
        return memo.out;
    int y = std::clamp(VideoByte(yuv, 1), 63, 223) - 63;
    int u = std::clamp(VideoSigned(yuv, 2), -80, 80);
    int v = std::clamp(VideoSigned(yuv, 3), -80, 80);
    int b = std::clamp(Fix(13138 * y + 26644 * u), 0, 255);
    int g = std::clamp(Fix(13138 * y - 5176 * u - 7633 * v), 0, 255);
    int r = std::clamp(Fix(13138 * y + 14977 * v), 0, 255);
    memo = {true, yuv, VideoPack(b, g, r, VideoByte(yuv, 0)), 1};
    return memo.out;
}

uint32_t YcbcrToBoardYuv(uint32_t ycbcr) {
    static Memo memo;
    if (memo.valid && memo.in == ycbcr)
        return memo.out;
    int y = Fix(5947 * (VideoByte(ycbcr, 1) - 16));
    int by = y > 160 ? 223 : y < 0 ? 63 : 63 + y;
    int u = std::clamp(Fix(5076 * VideoSigned(ycbcr, 2)), -80, 80);
    // Cr 112 comes to 98, beyond the board's range, so it is held at 80.
    int v = std::clamp(Fix(7152 * VideoSigned(ycbcr, 3)), -80, 80);
    memo = {true, ycbcr, VideoPack(VideoByte(ycbcr, 0), by, u, v), 1};
    return memo.out;
}

uint32_t BoardYuvToYcbcr(uint32_t yuv) {
    static Memo memo;
    if (memo.valid && memo.in == yuv)
        return memo.out;
    int board = VideoByte(yuv, 1);
    int y = Fix(11283 * (board - 63));
    // Board Y 0 stays 0, while 1 to 62 give 16. At the top, 223 computes 220, which would make
    // 236, so it is held at 235.
    int vy = board == 0 ? 0 : y >= 220 ? 235 : y < 0 ? 16 : 16 + y;
    int cb = std::clamp(Fix(13202 * VideoSigned(yuv, 2)), -112, 112);
    int cr = std::clamp(Fix(9382 * VideoSigned(yuv, 3)), -112, 112);
    memo = {true, yuv, VideoPack(VideoByte(yuv, 0), vy, cb, cr), 1};
    return memo.out;
}
