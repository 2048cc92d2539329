/*
 * Converts packed colours to and from hue, saturation and value in integer arithmetic, by two
 * separate routes. FromRgba and ToRgba work on the channels directly; HsvToYuv and YuvToHsv go
 * through video luma and chroma, where hue is an angle in the U-V plane and value follows luma
 * alone. Table lookups clamp their index, so input out of range gets an end entry. YuvToHsv calls
 * HsvToYuv for the strongest chroma of the hue it has found, so the two must change together.
 */
#include "render/HSVA.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "imaging/VideoColor.h"
#include "render/KCOLOR.h"

namespace {

struct Tables {
    std::array<int, 1025> from1024;
    std::array<int, 256> to1024, lumaFrom8, chromaFrom8, eightFromLuma, eightFromChroma;
    std::array<int, 361> cosine, sine;

    Tables() {
        for (int i = 0; i <= 1024; i++)
            from1024[size_t(i)] = i * 255 / 1024;
        for (int i = 0; i < 256; i++) {
            // Both directions truncate, so a round trip can lose a step: 128 becomes 514, and 514
            // comes back as 127.
            to1024[size_t(i)] = i * 1024 / 255;
            lumaFrom8[size_t(i)] = (219 * i + 128) / 255 + 16;
            chromaFrom8[size_t(i)] = (225 * i - 28672) / 255;
            eightFromLuma[size_t(i)] = i < 16 ? 0 : i >= 235 ? 255 : (255 * i - 3970) / 219;
            const int c = i - 128;
            eightFromChroma[size_t(i)] = c < -112 ? -128 : c > 112 ? 127 : (255 * c + 112) / 225;
        }
        for (int i = 0; i <= 360; i++) {
            const double r = i * 3.14159265358979323846 / 180;
            cosine[size_t(i)] = static_cast<int>(std::lround(1024 * std::cos(r)));
            sine[size_t(i)] = static_cast<int>(std::lround(1024 * std::sin(r)));
        }
    }
};

// Built before any thread of the program runs.
const Tables& T() {
    static const Tables tables;
    return tables;
}

int HsvaByte(uint32_t v, int i) { return static_cast<int>((v >> (8 * i)) & 0xFF); }
// The cast to int8_t restores the sign that HsvaPack's mask folded into the byte: -112 is stored
// as 0x90.
int HsvaSigned(uint32_t v, int i) { return static_cast<int8_t>(static_cast<uint8_t>(v >> (8 * i))); }
uint32_t HsvaPack(int b0, int b1, int b2, int b3) {
    return static_cast<uint32_t>(b0 & 0xFF) | static_cast<uint32_t>(b1 & 0xFF) << 8 |
           static_cast<uint32_t>(b2 & 0xFF) << 16 | static_cast<uint32_t>(b3 & 0xFF) << 24;
}

// A stored fraction in 1024ths (or percent in 255ths), held within range of an int.
int HsvaScaled(double v, double by) {
    v *= by;
    // Only NaN differs from itself. It and huge values are caught here because casting a double
    // beyond int's range is undefined.
    if (!(v == v))
        return 0;
    return static_cast<int>(v < -1e6 ? -1e6 : v > 1e6 ? 1e6 : v);
}

// The floating-point root is a first guess; the loops step it to the exact root, rounded down:
// 21029 gives 145.
int Isqrt(int64_t n) {
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n)
        r--;
    while ((r + 1) * (r + 1) <= n)
        r++;
    return static_cast<int>(r);
}

}  // namespace

namespace colour_tables {
int From1024(int i) { return T().from1024[size_t(std::clamp(i, 0, 1024))]; }
int To1024(int i) { return T().to1024[size_t(std::clamp(i, 0, 255))]; }
int LumaFrom8(int i) { return T().lumaFrom8[size_t(std::clamp(i, 0, 255))]; }
int ChromaFrom8(int i) { return T().chromaFrom8[size_t(std::clamp(i, 0, 255))]; }
int EightFromLuma(int y) { return T().eightFromLuma[size_t(std::clamp(y, 0, 255))]; }
int EightFromChroma(int c) { return T().eightFromChroma[size_t(std::clamp(c + 128, 0, 255))]; }
int Cosine(int degrees) { return T().cosine[size_t(std::clamp(degrees, 0, 360))]; }
int Sine(int degrees) { return T().sine[size_t(std::clamp(degrees, 0, 360))]; }
}  // namespace colour_tables

using namespace colour_tables;

// Hue is counted in 1024ths of a sixth of the circle, starting from the largest channel, then
// divided by 6. Red 255, green 128, blue 0 become 1024, 514 and 0, so h is 514 and the hue 85,
// about 30 degrees.
void HSVA::FromRgba(uint32_t packed) {
    alpha = HsvaByte(packed, 3);
    const int r = To1024(HsvaByte(packed, 2)), g = To1024(HsvaByte(packed, 1)), b = To1024(HsvaByte(packed, 0));
    const int max = std::max({r, g, b}), min = std::min({r, g, b});
    value = max;
    if (max == 0)
        return;
    saturation = (max - min) * 1024 / max;
    // Past this point span is at least 1, which the divisions need.
    if (saturation == 0)
        return;
    const int span = max - min;
    int h;
    if (r == max)
        h = (g - b) * 1024 / span;
    else if (g == max)
        h = (b - r) * 1024 / span + 2048;
    else
        h = (r - g) * 1024 / span + 4096;
    h /= 6;
    if (h < 0)
        h += 1024;
    else if (h >= 1024)
        h -= 1024;
    hue = h;
}

uint32_t HSVA::ToRgba() const {
    if (saturation == 0) {
        const int grey = From1024(value);
        return HsvaPack(grey, grey, grey, alpha);
    }
    // Set lets a hue of 1024 through; it must count as 0, or the switch would take its default
    // branch.
    int h = hue % 1024;
    if (h < 0)
        h += 1024;
    // Records from stored colours may hold anything: held within a full turn's steps.
    const int c = std::clamp(value, 0, 1024);
    const int a = std::clamp(saturation, 0, 1024) * c / 1024;
    // How far the hue has moved through its sixth, scaled by the chroma a. Hue 85 at full
    // saturation and value gives 510, so green rises to From1024(510) = 127.
    const int f = ((h * 6) % 1024) * a / 1024;
    const int V = From1024(c), falling = From1024(c - f), rising = From1024(c + f - a), bottom = From1024(c - a);
    int r, g, b;
    switch (h * 6 / 1024) {
    case 0: r = V, g = rising, b = bottom; break;
    case 1: r = falling, g = V, b = bottom; break;
    case 2: r = bottom, g = V, b = rising; break;
    case 3: r = bottom, g = falling, b = V; break;
    case 4: r = rising, g = bottom, b = V; break;
    default: r = V, g = bottom, b = falling; break;
    }
    return HsvaPack(b, g, r, 255);
}

void HSVA::Set(int h, int s, int v, int a) {
    hue = std::min(h, 1024);
    saturation = std::min(s, 1024);
    value = std::min(v, 1024);
    alpha = std::min(a, 1024);
}

void HSVA::FromColor(const KCOLOR& colour) {
    if (colour.m_form == 2) {
        hue = HsvaScaled(colour.m_first, 1024);
        saturation = HsvaScaled(colour.m_second, 1024);
        value = HsvaScaled(colour.m_third, 1024);
        alpha = HsvaScaled(colour.m_opacity, 2.55);
        return;
    }
    FromRgba(colour.GetRgba().Value());
}

// Stretches the hue's direction to the edge of a square of half side 512, so full saturation
// reaches the chroma limit on at least one axis. Hue 85 is 29 degrees, cosine 896 and sine 496: a
// stays 512, b becomes 512 * 496 / 896 = 283, and saturation 1024 gives U 112 and V 62.
uint32_t HsvToYuv(const HSVA& hsva) {
    const int d = std::clamp(hsva.hue * 360 / 1024, 0, 360);
    const int c = Cosine(d), s = Sine(d);
    int a = c > 0 ? 512 : c < 0 ? -512 : 0;
    int b = s > 0 ? 512 : s < 0 ? -512 : 0;
    if (c != 0 && s != 0) {
        const int t = b * c / s;
        if (std::abs(t) < std::abs(a))
            a = t;
        else
            b = a * s / c;
    }
    const int y = LumaFrom8(std::min(hsva.value / 4, 255));
    // A full saturation along an axis reaches offset +128, one past the table: it takes the
    // table's last entry.
    const int u = ChromaFrom8((a * hsva.saturation >> 12) + 128);
    const int v = ChromaFrom8((b * hsva.saturation >> 12) + 128);
    return HsvaPack(hsva.alpha, y, u, v);
}

void YuvToHsv(uint32_t yuv, HSVA& hsva) {
    hsva.value = EightFromLuma(HsvaByte(yuv, 1)) * 4;
    const int u = EightFromChroma(HsvaSigned(yuv, 2)), v = EightFromChroma(HsvaSigned(yuv, 3));
    if (u == 0 && v == 0) {
        hsva.hue = 0;
        hsva.saturation = 0;
        return;
    }
    // One of u and v is nonzero here, so the root is at least 1. The ratio is the sine of the
    // angle within a quarter turn, matched by halving the range 0..90: U 112 and V 62 become 127
    // and 70, the ratio is 494, and the last angle tried is 28 degrees, hue 79.
    const int ratio = std::abs(v) * 1024 / Isqrt(int64_t(u) * u + int64_t(v) * v);
    int lo = 0, hi = 90, mid = 0;
    do {
        mid = (lo + hi) / 2;
        if (Sine(mid) > ratio)
            hi = mid - 1;
        else
            lo = mid + 1;
    } while (lo < hi);
    int hue = mid * 1024 / 360;
    if (u < 0 && v >= 0)
        hue = 512 - hue;
    else if (u < 0 && v < 0)
        hue = 512 + hue;
    else if (u >= 0 && v < 0)
        hue = 1024 - hue;
    if (hue == 1024)
        hue = 0;
    // Stored before the copy, since full has to carry the new hue into HsvToYuv.
    hsva.hue = hue;
    HSVA full = hsva;
    full.saturation = 1024;
    const uint32_t edge = HsvToYuv(full);
    // The full chroma in the same 8-bit steps as u and v: chroma against 8-bit steps would read
    // every saturation an eighth too high.
    const int fu = EightFromChroma(HsvaSigned(edge, 2)), fv = EightFromChroma(HsvaSigned(edge, 3));
    int saturation;
    if (std::abs(fu) >= std::abs(fv))
        saturation = u == 0 || fu == 0 ? 0 : std::abs(u * 1024 / fu);
    else
        saturation = v == 0 || fv == 0 ? 0 : std::abs(v * 1024 / fv);
    hsva.saturation = std::min(saturation, 1022);
}

// The record's alpha stays as it was, because YuvToHsv does not write it.
void RgbToHsvThroughYuv(uint32_t rgba, HSVA& hsva) { YuvToHsv(RgbToYcbcr(rgba), hsva); }

uint32_t HsvToRgbThroughYuv(const HSVA& hsva) { return YcbcrToRgb(HsvToYuv(hsva)); }
