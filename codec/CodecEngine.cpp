/*
 * Codes pictures into vmra rows and decodes the three frame formats back into bottom-up 24-bit
 * pictures. Luminance travels as 4-bit codes for steps between neighbouring 6-bit samples, chroma
 * as one average per 16 pixels. Encoder and decoder stay in step because both start each row at 32
 * and use codec_rows::kStep. The coded formats pass through g_gamma, one table for all engines, so
 * BuildGammaTable has to run before their first decode. The encoder's planes and write position
 * are members, so calls of CompressFrame on one engine must not overlap.
 */
#include "CodecEngine.h"

#include <cmath>
#include <cstring>

#include "CodecRows.h"
#include "CodecSettings.h"
#include "media/YuvConvert.h"

namespace {

using codec_rows::DataOffset;
using codec_rows::kChromaAByte;
using codec_rows::kChromaBByte;
using codec_rows::kLumaByte;
using codec_rows::kStep;

// Marker slots of a coded row: written as 0x80, skipped on reading.
constexpr bool IsMarker(int rowPos) {
    // These positions must agree with the jumps in DataOffset: data byte 24 sits at 24, the marker
    // at 25 and data byte 25 at 26.
    return rowPos == 25 || rowPos == 36 || rowPos == 57 || rowPos == 78 || rowPos == 99;
}

struct ChromaOffsets {
    int a[10], b[10];
};
constexpr ChromaOffsets BuildChromaOffsets() {
    ChromaOffsets o{};
    for (int blk = 0; blk < 10; ++blk) {
        o.a[blk] = DataOffset(10 * blk + kChromaAByte);
        o.b[blk] = DataOffset(10 * blk + kChromaBByte);
    }
    return o;
}
constexpr ChromaOffsets kChromaOffsets = BuildChromaOffsets();
constexpr const int* kChromaAOffset = kChromaOffsets.a;
constexpr const int* kChromaBOffset = kChromaOffsets.b;

// The burn-in's cells: 7 by 9, the first with its top left at plane row 10, column 10.
constexpr int kBurnTop = 10, kBurnLeft = 10, kCellWidth = 7, kCellHeight = 9;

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

// Picks the largest step not above the difference and keeps the rest as remainder. A difference of
// 10 gets code 12 (step 7) and remainder 3; -10, at index 118, gets code 4 and remainder -3.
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

void CodecEngine::WriteByte(BYTE* out, BYTE value) {
    // The marker goes in just ahead of the data byte due at its slot. No two slots are adjacent,
    // so one test is enough, and 100 data bytes with 5 markers bring the row position back to 0.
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
    // The rest of the last step is added to the new difference, so errors are made up later
    // instead of piling up. From 32 to a steady 42 the steps are 7, 2 and 1, and the decoder
    // reaches 39, 41 and 42.
    int index = m_remainder + sample - m_prevSample;
    m_prevSample = sample;
    // Negative differences sit in the upper half of the table: -1 is looked up at 127.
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
        // Both values restart with the row, matching the decoder's start at 32; this makes rows
        // independent, so that the kernels can decode several at once.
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
                // The left pixel must be quantised first, as each call moves the predictor on; it
                // takes the high four bits.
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

// Row by row straight into the picture: the levels of a group of coded rows are decoded side by
// side, then each row gets its chroma and is converted; the planes stay the compressor's.
void CodecEngine::Decompress(const BYTE* in, BYTE* rgb, BOOL half) {
    using namespace codec_rows;
    const Kernels& kernels = ActiveKernels();
    const Tables& tables = GetTables();
    const int rows = half ? m_height / 2 : m_height;
    const int stride = m_width * 3;
    // The luminance term of each level through the gamma table as it stands now.
    int32_t levelLuma[64];
    // Levels have 6 bits, so they are scaled by 4 to reach the 256-entry table: level 32 reads
    // g_gamma[128].
    for (int level = 0; level < 64; ++level)
        levelLuma[level] = tables.luma[g_gamma[level * 4]];
    LevelTable levelTable;
    kernels.prepareLevels(levelLuma, levelTable);
    int digits[4] = {};
    // The number is read from the first four marker slots of the first coded row, one digit a
    // slot: 1, 2, 3, 4 show as 1234.
    if (m_burnIn)
        TimecodeDigits(1000 * in[25] + 100 * in[36] + 10 * in[57] + in[78], digits);

    alignas(32) BYTE levels[kRowGroup][kWidth];
    alignas(32) BYTE chromaA[kWidth], chromaB[kWidth], luma[kWidth];
    alignas(32) int32_t term0[kWidth], term1[kWidth], term2[kWidth];
    for (int first = 0; first < rows; first += kRowGroup) {
        // The last group may be short: 120 rows make seven groups of 16 and one of 8, 60 rows make
        // three and one of 12.
        const int count = rows - first < kRowGroup ? rows - first : kRowGroup;
        const BYTE* group = in + first * kCodedRowBytes;
        kernels.decodeLevels(group, count, levels);
        for (int j = 0; j < count; ++j) {
            const int r = first + j;
            const BYTE* coded = group + j * kCodedRowBytes;
            BYTE blockA[10], blockB[10];
            for (int blk = 0; blk < 10; ++blk) {
                blockA[blk] = coded[kChromaAOffset[blk]];
                blockB[blk] = coded[kChromaBOffset[blk]];
            }
            kernels.interpolateChroma(blockA, chromaA);
            kernels.interpolateChroma(blockB, chromaB);
            kernels.chromaTerms(chromaA, chromaB, term0, term1, term2);
            const int pictureRow = half ? 2 * r : r;
            BYTE* out = rgb + (m_height - 1 - pictureRow) * stride;
            // Counted in coded rows, so in a half-height frame the digits come out twice as tall.
            const int cellRow = r - kBurnTop;
            if (m_burnIn && cellRow >= 0 && cellRow < kCellHeight) {
                // The digits go into the row's luminance before it is converted.
                for (int i = 0; i < kWidth; ++i)
                    luma[i] = g_gamma[levels[j][i] * 4];
                DrawDigitsRow(digits, cellRow, luma);
                // Here luma holds finished 8-bit values, hence the full table; the digits' 16 and
                // 224 thus bypass the gamma.
                kernels.convertRow(luma, tables.luma, term0, term1, term2, out);
            } else {
                kernels.convertLevels(levels[j], levelTable, term0, term1, term2, out);
            }
            // The picture is bottom-up, so the row before out in memory is the one below it on
            // screen.
            if (half)
                std::memcpy(out - stride, out, stride);
        }
    }
}

void CodecEngine::TimecodeDigits(int value, int digits[4]) {
    if (value < 0)
        value = 0;
    digits[0] = (value / 1000) % 10;
    digits[1] = (value / 100) % 10;
    digits[2] = (value / 10) % 10;
    digits[3] = value % 10;
}

void CodecEngine::DrawDigitsRow(const int digits[4], int cellRow, BYTE* lumaRow) const {
    constexpr BYTE kDark = 16, kLit = 224;
    for (int n = 0; n < 4; ++n) {
        const BYTE* glyph = m_font[digits[n]];
        BYTE* line = lumaRow + kBurnLeft + n * kCellWidth;
        for (int col = 0; col < kCellWidth; ++col) {
            // The one-pixel border stays dark, and testing it first keeps cellRow - 1 and col - 1
            // from going negative.
            bool inside = cellRow >= 1 && cellRow <= 7 && col >= 1 && col <= 5;
            bool lit = inside && (glyph[cellRow - 1] & (0x10 >> (col - 1)));
            line[col] = lit ? kLit : kDark;
        }
    }
}

// The next CompressFrame refills the plane and wipes these digits.
void CodecEngine::BurnTimecode(int value) {
    int digits[4];
    TimecodeDigits(value, digits);
    for (int row = 0; row < kCellHeight; ++row)
        DrawDigitsRow(digits, row, m_luma + (kBurnTop + row) * m_width);
}

// Each 4 by 4 block's chroma terms once, for its four rows.
void DecodeYvu9(const BYTE* in, BYTE* rgb) {
    using namespace codec_rows;
    const Kernels& kernels = ActiveKernels();
    const Tables& tables = GetTables();
    constexpr int kBlocks = kFrameWidth / 4;
    // 19200 bytes of luminance come first, then two chroma planes of 1200 bytes each, 21600 in
    // all.
    const BYTE* first = in + kFrameWidth * kFrameHeight;
    const BYTE* second = first + kBlocks * (kFrameHeight / 4);
    const int stride = kFrameWidth * 3;
    alignas(32) int32_t term0[kWidth], term1[kWidth], term2[kWidth];
    for (int blockRow = 0; blockRow < kFrameHeight / 4; ++blockRow) {
        const BYTE* p1 = first + blockRow * kBlocks;
        const BYTE* p2 = second + blockRow * kBlocks;
        for (int blk = 0; blk < kBlocks; ++blk) {
            const int32_t t0 = tables.vToR[p2[blk]];
            const int32_t t1 = tables.vToG[p2[blk]] + tables.uToG[p1[blk]];
            const int32_t t2 = tables.uToB[p1[blk]];
            for (int k = 0; k < 4; ++k) {
                term0[4 * blk + k] = t0;
                term1[4 * blk + k] = t1;
                term2[4 * blk + k] = t2;
            }
        }
        for (int n = 4 * blockRow; n < 4 * blockRow + 4; ++n)
            kernels.convertRow(in + n * kFrameWidth, tables.luma, term0, term1, term2,
                               rgb + (kFrameHeight - 1 - n) * stride);
    }
}

void BuildGammaTable(double gamma) {
    if (gamma == 0)
        gamma = 1.3;
    // Set by hand, because the formula would divide by zero here for a gamma above 2.
    g_gamma[0] = 0;
    const double scale = std::pow(255.0, gamma - 1);
    for (int i = 1; i < 256; ++i) {
        // Equals 255 * (i / 255) ^ (2 - gamma): a gamma of 1 is a straight line, and at 1.3 entry
        // 128 becomes 157. The inverted test below also sends a NaN to 255.
        double v = scale / std::pow(static_cast<double>(i), gamma - 2);
        // Above 2.0 the curve starts over 255: held there rather than wrapped.
        g_gamma[i] = !(v < 255.0) ? 255 : static_cast<BYTE>(v);
    }
}

// Callers see the live table, which the next build changes under them.
const BYTE* GammaTable() { return g_gamma; }
