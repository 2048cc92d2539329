#include "CodecEngine.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "CodecSettings.h"
#include "media/YuvConvert.h"

namespace {

// Luminance step of each 4-bit code.
constexpr int kStep[16] = {0, -1, -2, -4, -7, -14, -24, -39, 0, 1, 2, 4, 7, 14, 24, 39};

// Marker slots of a coded row: written as 0x80, skipped on reading.
constexpr bool IsMarker(int rowPos) {
    return rowPos == 25 || rowPos == 36 || rowPos == 57 || rowPos == 78 || rowPos == 99;
}

// Data bytes of a block: luminance bytes L0..L7 and the two chroma bytes.
constexpr int kLumaByte[8] = {0, 1, 2, 4, 5, 6, 7, 9};
constexpr int kChromaAByte = 3;
constexpr int kChromaBByte = 8;

const char* const kDigitFont[10][7] = {
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", ".###.", "#....", "#....", "#####"},
    {".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {".###.", "#...#", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "#...#", ".###."},
};

// The quantiser's code and carried remainder for each index: 0..63 stand for the differences 0..63,
// 64..127 for -64..-1.
struct Quantiser {
    BYTE code[128];
    signed char remainder[128];
};

constexpr Quantiser BuildQuantiser() {
    Quantiser q{};
    for (int index = 0; index < 128; ++index) {
        int diff = index < 64 ? index : index - 128;
        if (index == 64) {  // -64 is dropped rather than carried
            q.code[index] = 0;
            q.remainder[index] = 0;
            continue;
        }
        int magnitude = diff < 0 ? -diff : diff;
        int best = 0;
        for (int j = 1; j < 8; ++j)
            if (kStep[8 + j] <= magnitude)
                best = j;
        int code = diff < 0 ? best : 8 + best;
        q.code[index] = static_cast<BYTE>(code);
        q.remainder[index] = static_cast<signed char>(diff - kStep[code]);
    }
    return q;
}

constexpr Quantiser kQuantiser = BuildQuantiser();

BYTE g_gamma[256];  // all zeros until the first build

inline int Fix(int32_t s) { return (s + 0x8000) >> 16; }
inline BYTE Clamp(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One decoded pixel: byte 0 takes the 1.596 term of the second chroma, byte 2 the 2.017 term of the
// first.
inline void ToPixel(const YuvTables& t, int y, int first, int second, BYTE* out) {
    int32_t luma = t.y[y];
    out[0] = Clamp(Fix(luma + t.vToR[second]));
    out[1] = Clamp(Fix(luma + t.vToG[second] + t.uToG[first]));
    out[2] = Clamp(Fix(luma + t.uToB[first]));
}

}  // namespace

CodecEngine::CodecEngine() : m_width(kFrameWidth), m_height(kFrameHeight), m_blockWidth(kBlockWidth) {
    std::memset(m_luma, 0, sizeof m_luma);
    std::memset(m_chromaA, 0, sizeof m_chromaA);
    std::memset(m_chromaB, 0, sizeof m_chromaB);
    for (int d = 0; d < 10; ++d)
        for (int r = 0; r < 7; ++r) {
            BYTE bits = 0;
            for (int c = 0; c < 5; ++c)
                if (kDigitFont[d][r][c] == '#')
                    bits |= static_cast<BYTE>(0x10 >> c);
            m_font[d][r] = bits;
        }
    m_burnIn = ReadTimecodeSetting();
}

BYTE CodecEngine::ReadByte(const BYTE* in) {
    if (IsMarker(m_readRowPos)) {
        ++m_readPos;
        ++m_readRowPos;
    }
    if (++m_readRowPos == kCodedRowBytes)
        m_readRowPos = 0;
    return in[m_readPos++];
}

void CodecEngine::WriteByte(BYTE* out, BYTE value) {
    if (IsMarker(m_writeRowPos)) {
        out[m_writePos++] = 0x80;
        ++m_writeRowPos;
    }
    if (++m_writeRowPos == kCodedRowBytes)
        m_writeRowPos = 0;
    out[m_writePos++] = value;
}

BYTE CodecEngine::QuantiseLuma(BYTE luma) {
    int sample = luma >> 2;
    int index = m_remainder + sample - m_prevSample;
    m_prevSample = sample;
    if (index < 0)
        index += 128;
    index = index < 0 ? 0 : (index > 127 ? 127 : index);
    m_remainder = kQuantiser.remainder[index];
    return kQuantiser.code[index];
}

void CodecEngine::CompressFrame(const BYTE* rgb, BYTE* out) {
    const int stride = m_width * 3;
    for (int r = 0; r < m_height; ++r) {
        const BYTE* src = rgb + (m_height - 1 - r) * stride;  // coded row 0 is the top
        BYTE* y = m_luma + r * m_width;
        BYTE* a = m_chromaA + r * m_width;
        BYTE* b = m_chromaB + r * m_width;
        for (int i = 0; i < m_width; ++i, src += 3)
            RgbToYuvPixel(src[0], src[1], src[2], &y[i], &a[i], &b[i]);
    }
    m_writePos = 0;
    m_writeRowPos = 0;
    for (int r = 0; r < m_height; ++r) {
        m_prevSample = 32;
        m_remainder = 0;
        const BYTE* y = m_luma + r * m_width;
        const BYTE* a = m_chromaA + r * m_width;
        const BYTE* b = m_chromaB + r * m_width;
        for (int x0 = 0; x0 < m_width; x0 += m_blockWidth) {
            int sumA = 0, sumB = 0;
            for (int k = 0; k < m_blockWidth; ++k) {
                sumA += a[x0 + k];
                sumB += b[x0 + k];
            }
            BYTE data[10];
            for (int k = 0; k < 8; ++k) {
                BYTE high = QuantiseLuma(y[x0 + 2 * k]);
                BYTE low = QuantiseLuma(y[x0 + 2 * k + 1]);
                data[kLumaByte[k]] = static_cast<BYTE>((high << 4) | low);
            }
            data[kChromaAByte] = static_cast<BYTE>(sumA / 16);
            data[kChromaBByte] = static_cast<BYTE>(sumB / 16);
            for (BYTE v : data)
                WriteByte(out, v);
        }
    }
}

void CodecEngine::DecompressFull(const BYTE* in, BYTE* rgb) { Decompress(in, rgb, FALSE); }

void CodecEngine::DecompressHalf(const BYTE* in, BYTE* rgb) { Decompress(in, rgb, TRUE); }

void CodecEngine::Decompress(const BYTE* in, BYTE* rgb, BOOL half) {
    const int rows = half ? m_height / 2 : m_height;
    const int blocks = m_width / m_blockWidth;
    const int halfBlock = m_blockWidth / 2;
    m_readPos = 0;
    m_readRowPos = 0;
    for (int r = 0; r < rows; ++r) {
        m_level = 32;
        BYTE* y = m_luma + r * m_width;
        BYTE* a = m_chromaA + r * m_width;
        BYTE* b = m_chromaB + r * m_width;
        int prevA = 0, prevB = 0;
        for (int blk = 0; blk < blocks; ++blk) {
            BYTE data[10];
            for (BYTE& v : data)
                v = ReadByte(in);
            BYTE* out = y + blk * m_blockWidth;
            for (int k = 0; k < 8; ++k) {
                BYTE pair = data[kLumaByte[k]];
                for (int code : {pair >> 4, pair & 0x0F}) {
                    m_level += kStep[code];
                    m_level = m_level < 0 ? 0 : (m_level > 63 ? 63 : m_level);
                    *out++ = g_gamma[m_level * 4];
                }
            }
            // Chroma runs linearly from one block centre to the next.
            int curA = data[kChromaAByte], curB = data[kChromaBByte];
            if (blk == 0) {
                std::memset(a, curA, halfBlock);
                std::memset(b, curB, halfBlock);
            } else {
                int at = halfBlock + (blk - 1) * m_blockWidth;
                for (int k = 0; k < m_blockWidth; ++k) {
                    a[at + k] = static_cast<BYTE>(prevA + (k * (curA - prevA)) / 16);
                    b[at + k] = static_cast<BYTE>(prevB + (k * (curB - prevB)) / 16);
                }
            }
            prevA = curA;
            prevB = curB;
        }
        std::memset(a + m_width - halfBlock, prevA, halfBlock);
        std::memset(b + m_width - halfBlock, prevB, halfBlock);
    }
    if (m_burnIn)
        BurnTimecode(1000 * in[25] + 100 * in[36] + 10 * in[57] + in[78]);
    PlanesToPicture(rows, half, rgb);
}

void CodecEngine::PlanesToPicture(int planeRows, BOOL half, BYTE* rgb) const {
    const YuvTables& t = GetYuvTables();
    const int stride = m_width * 3;
    for (int r = 0; r < planeRows; ++r) {
        const BYTE* y = m_luma + r * m_width;
        const BYTE* a = m_chromaA + r * m_width;
        const BYTE* b = m_chromaB + r * m_width;
        int pictureRow = half ? 2 * r : r;
        BYTE* out = rgb + (m_height - 1 - pictureRow) * stride;
        for (int i = 0; i < m_width; ++i)
            ToPixel(t, y[i], a[i], b[i], out + 3 * i);
        if (half)
            std::memcpy(out - stride, out, stride);
    }
}

void CodecEngine::BurnTimecode(int value) {
    if (value < 0)
        value = 0;
    const int digits[4] = {(value / 1000) % 10, (value / 100) % 10, (value / 10) % 10, value % 10};
    constexpr int kTop = 10, kLeft = 10, kCellWidth = 7, kCellHeight = 9;
    constexpr BYTE kDark = 16, kLit = 224;
    for (int n = 0; n < 4; ++n) {
        const BYTE* glyph = m_font[digits[n]];
        for (int row = 0; row < kCellHeight; ++row) {
            BYTE* line = m_luma + (kTop + row) * m_width + kLeft + n * kCellWidth;
            for (int col = 0; col < kCellWidth; ++col) {
                bool inside = row >= 1 && row <= 7 && col >= 1 && col <= 5;
                bool lit = inside && (glyph[row - 1] & (0x10 >> (col - 1)));
                line[col] = lit ? kLit : kDark;
            }
        }
    }
}

void DecodeYvu9(const BYTE* in, BYTE* rgb) {
    const YuvTables& t = GetYuvTables();
    const BYTE* first = in + kFrameWidth * kFrameHeight;
    const BYTE* second = first + (kFrameWidth / 4) * (kFrameHeight / 4);
    const int stride = kFrameWidth * 3;
    for (int n = 0; n < kFrameHeight; ++n) {
        const BYTE* y = in + n * kFrameWidth;
        const BYTE* p1 = first + (n / 4) * (kFrameWidth / 4);
        const BYTE* p2 = second + (n / 4) * (kFrameWidth / 4);
        BYTE* out = rgb + (kFrameHeight - 1 - n) * stride;
        for (int i = 0; i < kFrameWidth; ++i)
            ToPixel(t, y[i], p1[i / 4], p2[i / 4], out + 3 * i);
    }
}

void BuildGammaTable(double gamma) {
    if (gamma == 0)
        gamma = 1.3;
    g_gamma[0] = 0;
    const double scale = std::pow(255.0, gamma - 1);
    for (int i = 1; i < 256; ++i) {
        double v = scale / std::pow(static_cast<double>(i), gamma - 2);
        // Above 2.0 the curve starts over 255: held there rather than wrapped.
        g_gamma[i] = !(v < 255.0) ? 255 : static_cast<BYTE>(v);
    }
}

const BYTE* GammaTable() { return g_gamma; }
