/*
 * Converts single pixels and whole rows between RGB and YUV by adding entries of one constant
 * table set. Colour output goes through ToRgb, and YUV output through LumaOf, UOf and VOf, so the
 * row and pixel functions agree on every value. Grey output takes a shorter path through the
 * limited luma table.
 */
#include "media/YuvConvert.h"

inline namespace KAVLO_YUV_NS {

namespace {

// trunc(x x c x 65536), truncation toward zero.
constexpr int32_t Term(int x, double c) { return static_cast<int32_t>(x * c * 65536.0); }

constexpr YuvTables BuildTables() {
    // The YUV-side tables take the raw byte and have the 16 or 128 offset built in; the RGB-side
    // tables do not, so LumaOf, UOf and VOf add it after rounding.
    YuvTables t{};
    for (int i = 0; i < 256; ++i) {
        t.y[i] = Term(i - 16, 1.164);
        t.vToR[i] = Term(i - 128, 1.596);
        t.vToG[i] = Term(i - 128, -0.813);
        t.uToG[i] = Term(i - 128, -0.392);
        t.uToB[i] = Term(i - 128, 2.017);
        t.rToY[i] = Term(i, 0.257);
        t.gToY[i] = Term(i, 0.504);
        t.bToY[i] = Term(i, 0.098);
        t.rToU[i] = Term(i, -0.148);
        t.gToU[i] = Term(i, -0.291);
        t.bToU[i] = Term(i, 0.439);
        t.rToV[i] = Term(i, 0.439);
        t.gToV[i] = Term(i, -0.368);
        t.bToV[i] = Term(i, -0.071);
        int32_t v = t.y[i];
        // 0xFF0000 is 255 in 16.16. Luma 16 and below gives 0, and the cap takes hold from 236,
        // where 220 x 1.164 is 256.08.
        t.yLimited[i] = v < 0 ? 0 : (v > 0xFF0000 ? 0xFF0000 : v);
    }
    return t;
}

constexpr YuvTables kTables = BuildTables();

// Rounds a 16.16 value to the nearest integer with halves going up: 1.5 becomes 2 and -1.5 becomes
// -1.
inline int Fix(int32_t s) { return (s + 0x8000) >> 16; }
inline uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline void ToRgb(int y, int u, int v, uint8_t* bgr) {
    const YuvTables& t = kTables;
    int32_t luma = t.y[y];
    // Sums can leave the byte range, so each is clamped: Y 255 with U 255 comes to 534 and is
    // stored as 255.
    bgr[0] = Clamp(Fix(luma + t.uToB[u]));
    bgr[1] = Clamp(Fix(luma + t.vToG[v] + t.uToG[u]));
    bgr[2] = Clamp(Fix(luma + t.vToR[v]));
}

// White sums to 0.859 x 255, rounds to 219 and gives 235; black gives 16.
inline int LumaOf(int r, int g, int b) {
    return Clamp(Fix(kTables.rToY[r] + kTables.gToY[g] + kTables.bToY[b]) + 16);
}
// The three weights add up to zero, so any grey gives 128; pure blue gives 112 + 128 = 240.
inline int UOf(int r, int g, int b) {
    return Clamp(Fix(kTables.rToU[r] + kTables.gToU[g] + kTables.bToU[b]) + 128);
}
inline int VOf(int r, int g, int b) {
    return Clamp(Fix(kTables.rToV[r] + kTables.gToV[g] + kTables.bToV[b]) + 128);
}

}  // namespace

const YuvTables& GetYuvTables() { return kTables; }

void YuvToRgbRow(const uint8_t* yuv, uint8_t* rgb, int count) {
    for (int i = 0; i < count; ++i, yuv += 3, rgb += 3)
        ToRgb(yuv[0], yuv[1], yuv[2], rgb);
}

void RgbToYuvRow(const uint8_t* rgb, uint8_t* yuv, int count, const uint8_t* map) {
    for (int i = 0; i < count; ++i, rgb += 3, yuv += 3) {
        // All three bytes are read before any is written, so the row can be converted in place.
        int b = rgb[0], g = rgb[1], r = rgb[2];
        yuv[0] = map[LumaOf(r, g, b)];
        yuv[1] = static_cast<uint8_t>(UOf(r, g, b));
        yuv[2] = static_cast<uint8_t>(VOf(r, g, b));
    }
}

void Yuv422ToRgbRow(const uint8_t* y, const uint8_t* uv, const uint8_t* alpha, uint8_t* out, int width) {
    if (!uv) {
        GreyToRgbRow(y, alpha, out, width);
        return;
    }
    const int step = alpha ? 4 : 3;
    for (int x = 0; x < width; ++x, out += step) {
        // Pixels 4 and 5 both read the chroma bytes at 4 and 5.
        const uint8_t* pair = uv + (x >> 1) * 2;
        ToRgb(y[x], pair[0], pair[1], out);
        if (alpha)
            out[3] = alpha[x];
    }
}

void GreyToRgbRow(const uint8_t* y, const uint8_t* alpha, uint8_t* out, int width) {
    const int step = alpha ? 4 : 3;
    for (int x = 0; x < width; ++x, out += step) {
        // Needs no Clamp, as yLimited already keeps the rounded value within 0..255.
        uint8_t grey = static_cast<uint8_t>(Fix(kTables.yLimited[y[x]]));
        out[0] = out[1] = out[2] = grey;
        if (alpha)
            out[3] = alpha[x];
    }
}

namespace {

// Whole pixel pairs of a row, with the row's choices (pixel size, alpha, chroma) made once.
template <int kStep, bool kAlpha, bool kChroma>
void RgbToYuv422Pairs(uint8_t* y, uint8_t* uv, uint8_t* alpha, const uint8_t* in, int pairs) {
    for (int p = 0; p < pairs; ++p) {
        const uint8_t* first = in + 2 * p * kStep;
        const uint8_t* second = first + kStep;
        y[2 * p] = static_cast<uint8_t>(LumaOf(first[2], first[1], first[0]));
        y[2 * p + 1] = static_cast<uint8_t>(LumaOf(second[2], second[1], second[0]));
        if (kAlpha) {
            alpha[2 * p] = first[3];
            alpha[2 * p + 1] = second[3];
        }
        if (kChroma) {
            // Chroma comes from the mean colour of the two pixels, rounded down: 10 and 13 give
            // 11.
            const int b = (first[0] + second[0]) >> 1;
            const int g = (first[1] + second[1]) >> 1;
            const int r = (first[2] + second[2]) >> 1;
            uv[2 * p] = static_cast<uint8_t>(UOf(r, g, b));
            uv[2 * p + 1] = static_cast<uint8_t>(VOf(r, g, b));
        }
    }
}

}  // namespace

void RgbToYuv422Row(uint8_t* y, uint8_t* uv, uint8_t* alpha, const uint8_t* in, int width) {
    // A negative width gives no pairs, and the check after the pair loop then returns.
    const int pairs = width > 0 ? width / 2 : 0;
    if (alpha)
        uv ? RgbToYuv422Pairs<4, true, true>(y, uv, alpha, in, pairs)
           : RgbToYuv422Pairs<4, true, false>(y, uv, alpha, in, pairs);
    else
        uv ? RgbToYuv422Pairs<3, false, true>(y, uv, alpha, in, pairs)
           : RgbToYuv422Pairs<3, false, false>(y, uv, alpha, in, pairs);
    if (width <= 0 || !(width & 1))
        return;
    // A lone last pixel pairs with itself.
    const int x = width - 1;
    // The pixel size follows from the alpha row alone, as in the pair loop: four bytes with it,
    // three without.
    const uint8_t* last = in + x * (alpha ? 4 : 3);
    y[x] = static_cast<uint8_t>(LumaOf(last[2], last[1], last[0]));
    if (alpha)
        alpha[x] = last[3];
    if (uv) {
        // x is even here, so it is also the offset of the last chroma pair: width 5 writes bytes 4
        // and 5, and uv needs 6 bytes.
        uv[x] = static_cast<uint8_t>(UOf(last[2], last[1], last[0]));
        uv[x + 1] = static_cast<uint8_t>(VOf(last[2], last[1], last[0]));
    }
}

void RgbToYRow(uint8_t* y, uint8_t* alpha, const uint8_t* in, int width) {
    RgbToYuv422Row(y, nullptr, alpha, in, width);
}

// The masks keep the table indices within 0..255 by wrapping, not clamping: 256 counts as 0 and -1
// as 255.
void RgbToYuvPixel(int r, int g, int b, uint8_t* outY, uint8_t* outU, uint8_t* outV) {
    *outY = static_cast<uint8_t>(LumaOf(r & 0xFF, g & 0xFF, b & 0xFF));
    *outU = static_cast<uint8_t>(UOf(r & 0xFF, g & 0xFF, b & 0xFF));
    *outV = static_cast<uint8_t>(VOf(r & 0xFF, g & 0xFF, b & 0xFF));
}

void YuvToRgbPixel(int y, int u, int v, uint8_t* outR, uint8_t* outG, uint8_t* outB) {
    uint8_t bgr[3];
    ToRgb(y & 0xFF, u & 0xFF, v & 0xFF, bgr);
    *outB = bgr[0];
    *outG = bgr[1];
    *outR = bgr[2];
}

}  // inline namespace KAVLO_YUV_NS
