/*
 * Does per-pixel colour arithmetic on premultiplied BGRA bytes, tests and corrects colours against
 * a composite-video level limit, and converts rows between BGRA and 4:2:2 YUV with alpha. The
 * blending methods use integer arithmetic and change the pixel in place. The legality methods
 * share one process-wide state that PrepareLegalTable fills for a board; IsVideoLegal prepares it
 * itself, while MakeVideoLegal and GetPeakLevel read whatever was prepared last. The row
 * converters share fixed-point tables that are built once, on first use.
 */
#include "imaging/RGBA.h"

#include <afx.h>

#include <algorithm>
#include <cmath>

#include "render/HARDWARE.h"

// Initialisers follow memory order, blue, green, red, alpha, so {0, 0, 255, 255} is red. The _75
// set uses 191, which is 255 x 0.75 rounded down.
const RGBA rgba_clear{0, 0, 0, 0};
const RGBA rgba_black{0, 0, 0, 255};
const RGBA rgba_white{255, 255, 255, 255};
const RGBA rgba_grey{128, 128, 128, 255};
const RGBA rgba_light_grey{192, 192, 192, 255};
const RGBA rgba_dark_grey{64, 64, 64, 255};
const RGBA rgba_red{0, 0, 255, 255};
const RGBA rgba_green{0, 255, 0, 255};
const RGBA rgba_blue{255, 0, 0, 255};
const RGBA rgba_yellow{0, 255, 255, 255};
const RGBA rgba_cyan{255, 255, 0, 255};
const RGBA rgba_magenta{255, 0, 255, 255};
const RGBA rgba_red_75{0, 0, 191, 255};
const RGBA rgba_green_75{0, 191, 0, 255};
const RGBA rgba_blue_75{191, 0, 0, 255};
const RGBA rgba_yellow_75{0, 191, 191, 255};
const RGBA rgba_cyan_75{191, 191, 0, 255};
const RGBA rgba_magenta_75{191, 0, 191, 255};

void RGBA::Premultiply() {
    if (alpha == 0) {
        *this = rgba_clear;
        return;
    }
    // Opaque pixels must skip the shift: 255 x 255 >> 8 would give 254 and darken them.
    if (alpha == 255)
        return;
    blue = static_cast<uint8_t>((blue * alpha) >> 8);
    green = static_cast<uint8_t>((green * alpha) >> 8);
    red = static_cast<uint8_t>((red * alpha) >> 8);
}

// Premultiply rounds down, so the round trip loses a little: 255 at alpha 128 is stored as 127 and
// comes back as 253.
void RGBA::Unpremultiply() {
    if (alpha == 0 || alpha == 255)
        return;
    // A colour byte above its alpha (not a premultiplied value) saturates instead of wrapping.
    auto un = [this](uint8_t c) { return static_cast<uint8_t>(std::min(255, (c * 255 + alpha / 2) / alpha)); };
    blue = un(blue);
    green = un(green);
    red = un(red);
}

void RGBA::ClampToAlpha() {
    if (alpha == 0) {
        *this = rgba_clear;
        return;
    }
    blue = std::min(blue, alpha);
    green = std::min(green, alpha);
    red = std::min(red, alpha);
}

int RGBA::IsValidPremultiplied() const {
    return alpha == 255 || Value() == 0 || (blue <= alpha && green <= alpha && red <= alpha);
}

void RGBA::SetRGB(uint32_t colour) {
    red = static_cast<uint8_t>(colour);
    green = static_cast<uint8_t>(colour >> 8);
    blue = static_cast<uint8_t>(colour >> 16);
    alpha = 255;
}

// The cast to a byte keeps only the low eight bits, so the caller must keep f x c + 0.5 below 256
// for every byte.
void RGBA::Scale(double f) {
    for (uint8_t* c : {&blue, &green, &red, &alpha})
        *c = static_cast<uint8_t>(static_cast<int>(f * *c + 0.5));
}

void RGBA::Over(RGBA other) {
    if (alpha == 255 || other.alpha == 0)
        return;
    if (alpha == 0) {
        *this = other;
        return;
    }
    // With each front byte at most its alpha, the sum can't pass 255. Front alpha 128 over an
    // opaque pixel: k = 127, (255 x 127 + 128) >> 8 = 127, and 128 + 127 = 255.
    const int k = 255 - alpha;
    auto over = [k](uint8_t front, uint8_t back) {
        return static_cast<uint8_t>(front + ((back * k + 128) >> 8));
    };
    blue = over(blue, other.blue);
    green = over(green, other.green);
    red = over(red, other.red);
    alpha = over(alpha, other.alpha);
}

void RGBA::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(Value());
    } else {
        DWORD v;
        ar >> v;
        *this = FromValue(v);
    }
}

// ---- legal colours ------------------------------------------------------------------------------------

namespace {

struct LegalState {
    // Needed beside the pointer because null is a valid key: without it, a first call with no
    // board would look already prepared.
    bool prepared = false;
    const HARDWARE* preparedFor = nullptr;
    bool gamma = false;
    uint8_t table[256] = {};
    int limit = 0;
};

LegalState& Legal() {
    static LegalState state;
    return state;
}

}  // namespace

void RGBA::PrepareLegalTable(HARDWARE* h) {
    LegalState& s = Legal();
    // The pointer is the whole key, so repeated calls for the same board don't read its settings
    // again.
    if (s.prepared && s.preparedFor == h)
        return;
    s.gamma = false;
    double g = 1.0;
    // No board takes the default branch, which leaves limit as it was and g at 1.0.
    switch (h ? h->video_standard : 4) {
    case 2: case 5: case 7: case 10:
        if (h->ntsc_out_composite_gamma == 0)
            g = 2.2;
        s.limit = 120;
        break;
    case 3: case 6: case 8: case 9:
        if (h->pal_out_composite_gamma == 0)
            g = 2.8;
        s.limit = 117;
        break;
    default:
        break;
    }
    if (g != 1.0) {
        s.gamma = true;
        s.table[0] = 0;
        // Encodes with exponent 1 / g, which lifts the middle levels: at 2.2, byte 128 becomes
        // 186.
        for (int i = 1; i < 256; i++)
            s.table[i] = static_cast<uint8_t>(std::floor(std::pow(i / 255.0, 1 / g) * 255 + 0.5));
    }
    s.prepared = true;
    s.preparedFor = h;
}

int RGBA::LegalLimit() { return Legal().limit; }

// Full yellow has luma 0.89 and chroma amplitude about 0.449, so it peaks near 1.34, above either
// limit.
double RGBA::GetPeakLevel() const {
    const LegalState& s = Legal();
    auto level = [&s](uint8_t c) { return (s.gamma ? s.table[c] : c) / 255.0; };
    const double r = level(red), g = level(green), b = level(blue);
    const double y = 0.3 * r + 0.59 * g + 0.11 * b;
    const double u = 0.493 * (b - y), v = 0.877 * (r - y);
    return y + std::sqrt(u * u + v * v);
}

int RGBA::IsVideoLegal() const {
    PrepareLegalTable(GetHardware());
    const LegalState& s = Legal();
    if ((s.gamma ? s.table[green] : green) <= 204)
        return 1;
    // The percentage is truncated, so 120.9 still meets a limit of 120; MakeVideoLegal compares
    // the unrounded level.
    return static_cast<int>(100 * GetPeakLevel()) <= s.limit;
}

void RGBA::MakeVideoLegal() {
    // Without a prepared standard there is no limit to meet (and raising bytes would never end).
    const int limit = Legal().limit;
    if (limit == 0)
        return;
    // Raising the smallest byte pulls the colour towards grey, so chroma falls faster than luma
    // rises. Yellow under limit 120 without gamma stops at blue 105. The loop ends at white at the
    // latest, since a smallest byte of 255 means all three are 255.
    for (;;) {
        uint8_t* smallest = &blue;
        if (red < *smallest)
            smallest = &red;
        if (green < *smallest)
            smallest = &green;
        if (GetPeakLevel() <= limit * 0.01 || *smallest == 255)
            return;
        ++*smallest;
    }
}

// ---- video rows ------------------------------------------------------------------------------------------

namespace {

struct YuvTables {
    bool ready = false;
    int32_t luma[256], crToRed[256], crToGreen[256], cbToGreen[256], cbToBlue[256];
    int32_t redToY[256], greenToY[256], blueToY[256];
    int32_t blueToCb[256], greenToCb[256], redToCb[256], redToCr[256], greenToCr[256], blueToCr[256];
};

YuvTables& Yuv() {
    static YuvTables tables;
    return tables;
}

// 21 fraction bits to the nearest integer, within a byte.
uint8_t Fixed(int32_t v) {
    const int32_t r = (v + (1 << 20)) >> 21;
    return static_cast<uint8_t>(std::clamp(r, 0, 255));
}

}  // namespace

void init_yuv_tables() {
    YuvTables& t = Yuv();
    if (t.ready)
        return;
    for (int i = 0; i < 256; i++) {
        // Luma 16 and below decodes as black; 235 gives 219 x 2441889, which is 255 in 21-bit
        // fixed point. The largest sums of table entries stay within 32 bits.
        t.luma[i] = i <= 16 ? 0 : (i - 16) * 2441889;
        t.crToRed[i] = (i - 128) * 3349498;
        t.crToGreen[i] = (i - 128) * 1711753;
        t.cbToGreen[i] = (i - 128) * 821259;
        t.cbToBlue[i] = (i - 128) * 4232829;
        t.redToY[i] = i * 538524;
        t.greenToY[i] = i * 1057236;
        t.blueToY[i] = i * 205323;
        t.blueToCb[i] = i * 921102;
        t.greenToCb[i] = i * 606770;
        t.redToCb[i] = i * 311332;
        t.redToCr[i] = i * 921102;
        t.greenToCr[i] = i * 771884;
        t.blueToCr[i] = i * 149219;
    }
    t.ready = true;
}

void yuva_row_to_bgra(const uint8_t* src, uint8_t* dst, int n) {
    init_yuv_tables();
    const YuvTables& t = Yuv();
    for (int p = 0; p + 1 < n; p += 2, src += 8, dst += 8) {
        // Both pixels of a pair share these. They are read before any write, so source and
        // destination may be the same row.
        const int cb = src[2], cr = src[6];
        for (int k = 0; k < 2; k++) {
            const int32_t l = t.luma[src[4 * k + 1]];
            dst[4 * k + 0] = Fixed(l + t.cbToBlue[cb]);
            dst[4 * k + 1] = Fixed(l - t.cbToGreen[cb] - t.crToGreen[cr]);
            dst[4 * k + 2] = Fixed(l + t.crToRed[cr]);
            dst[4 * k + 3] = src[4 * k + 3];
        }
    }
}

// Needs separate rows: the luma loop overwrites bytes that the chroma averages still read from the
// source. White gives Y 235 with Cb and Cr 128.
void bgra_row_to_yuva(const uint8_t* src, uint8_t* dst, int n) {
    init_yuv_tables();
    const YuvTables& t = Yuv();
    for (int p = 0; p + 1 < n; p += 2, src += 8, dst += 8) {
        for (int k = 0; k < 2; k++) {
            const uint8_t* c = src + 4 * k;
            dst[4 * k + 0] = 0;
            dst[4 * k + 1] = Fixed((16 << 21) + t.redToY[c[2]] + t.greenToY[c[1]] + t.blueToY[c[0]]);
            dst[4 * k + 3] = c[3];
        }
        // One chroma sample serves two pixels, so it comes from their average, rounded down; luma
        // and alpha stay per pixel.
        const int b = (src[0] + src[4]) / 2, g = (src[1] + src[5]) / 2, r = (src[2] + src[6]) / 2;
        dst[2] = Fixed((128 << 21) + t.blueToCb[b] - t.greenToCb[g] - t.redToCb[r]);
        dst[6] = Fixed((128 << 21) + t.redToCr[r] - t.greenToCr[g] - t.blueToCr[b]);
    }
}
