/*
 * Supplies the portable row kernels, the conversion tables they read and the choice between kernel
 * sets. A decoder takes one set from ActiveKernels for a frame and works through its function
 * pointers, from levels and chroma terms to converted rows; a forced set wins, then a vector set,
 * then the plain one. The sets must give the same bytes, so a change to rounding or clamping here
 * has to be made in the vector sets too.
 */
#include "CodecRows.h"

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "media/YuvConvert.h"

namespace codec_rows {
namespace {

Tables BuildTables() {
    const YuvTables& t = GetYuvTables();
    Tables out{};
    for (int i = 0; i < 256; ++i) {
        // The half is added once here, to the term that all three bytes share, so the later shift
        // by 16 rounds: 1.5 (0x18000) becomes 0x20000 and gives 2.
        out.luma[i] = t.y[i] + 0x8000;
        out.vToR[i] = t.vToR[i];
        out.vToG[i] = t.vToG[i];
        out.uToG[i] = t.uToG[i];
        out.uToB[i] = t.uToB[i];
    }
    return out;
}

inline uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Two rows at a time, so that the two chains of levels overlap.
void DecodeLevelsPlain(const uint8_t* in, int rows, uint8_t (*levels)[kWidth]) {
    int r = 0;
    for (; r + 2 <= rows; r += 2) {
        const uint8_t* row0 = in + r * kRowBytes;
        const uint8_t* row1 = row0 + kRowBytes;
        uint8_t* out0 = levels[r];
        uint8_t* out1 = levels[r + 1];
        int level0 = 32, level1 = 32;
        for (int blk = 0; blk < 10; ++blk)
            for (int k = 0; k < 8; ++k) {
                const int at = DataOffset(10 * blk + kLumaByte[k]);
                const int pair0 = row0[at], pair1 = row1[at];
                const int p = 16 * blk + 2 * k;
                level0 += kStep[pair0 >> 4];
                level1 += kStep[pair1 >> 4];
                // The limit applies after each single step, since the held level is the base of
                // the next: 60 + 39 is held at 63, and a step of -1 then gives 62.
                level0 = level0 < 0 ? 0 : (level0 > 63 ? 63 : level0);
                level1 = level1 < 0 ? 0 : (level1 > 63 ? 63 : level1);
                out0[p] = static_cast<uint8_t>(level0);
                out1[p] = static_cast<uint8_t>(level1);
                level0 += kStep[pair0 & 15];
                level1 += kStep[pair1 & 15];
                level0 = level0 < 0 ? 0 : (level0 > 63 ? 63 : level0);
                level1 = level1 < 0 ? 0 : (level1 > 63 ? 63 : level1);
                out0[p + 1] = static_cast<uint8_t>(level0);
                out1[p + 1] = static_cast<uint8_t>(level1);
            }
    }
    for (; r < rows; ++r) {
        const uint8_t* row = in + r * kRowBytes;
        uint8_t* out = levels[r];
        int level = 32;
        for (int blk = 0; blk < 10; ++blk)
            for (int k = 0; k < 8; ++k) {
                const int pair = row[DataOffset(10 * blk + kLumaByte[k])];
                for (int code : {pair >> 4, pair & 15}) {
                    level += kStep[code];
                    level = level < 0 ? 0 : (level > 63 ? 63 : level);
                    *out++ = static_cast<uint8_t>(level);
                }
            }
    }
}

void InterpolateChromaPlain(const uint8_t* blocks, uint8_t* out) {
    std::memset(out, blocks[0], 8);
    for (int blk = 1; blk < 10; ++blk) {
        const int prev = blocks[blk - 1], diff = blocks[blk] - prev;
        // Eight flat pixels, nine spans of 16 and eight more fill the 160.
        uint8_t* span = out + 8 + (blk - 1) * 16;
        // The division truncates toward zero, which a shift would not: from 100 to 90, k = 1 gives
        // 100 where a shift gives 99.
        for (int k = 0; k < 16; ++k)
            span[k] = static_cast<uint8_t>(prev + (k * diff) / 16);
    }
    std::memset(out + kWidth - 8, blocks[9], 8);
}

void ChromaTermsPlain(const uint8_t* a, const uint8_t* b, int32_t* t0, int32_t* t1, int32_t* t2) {
    const Tables& t = GetTables();
    for (int i = 0; i < kWidth; ++i) {
        t0[i] = t.vToR[b[i]];
        t1[i] = t.vToG[b[i]] + t.uToG[a[i]];
        t2[i] = t.uToB[a[i]];
    }
}

void ConvertRowPlain(const uint8_t* index, const int32_t* luma, const int32_t* t0, const int32_t* t1,
                     const int32_t* t2, uint8_t* out) {
    for (int i = 0; i < kWidth; ++i, out += 3) {
        const int32_t y = luma[index[i]];
        out[0] = Clamp((y + t0[i]) >> 16);
        out[1] = Clamp((y + t1[i]) >> 16);
        out[2] = Clamp((y + t2[i]) >> 16);
    }
}

void ConvertLevelsPlain(const uint8_t* levels, const LevelTable& table, const int32_t* t0, const int32_t* t1,
                        const int32_t* t2, uint8_t* out) {
    ConvertRowPlain(levels, table.words, t0, t1, t2, out);
}

// Positional, so the order must follow the fields of Kernels.
constexpr Kernels kPlain = {DecodeLevelsPlain, InterpolateChromaPlain, ChromaTermsPlain, ConvertRowPlain,
                            CopyLevels,        ConvertLevelsPlain};

std::atomic<const Kernels*> g_forced{nullptr};

}  // namespace

const Tables& GetTables() {
    static const Tables tables = BuildTables();
    return tables;
}

const Kernels& PlainKernels() { return kPlain; }

// Words 64 to 127 are not written, so a table must be read by the convertLevels of the set that
// prepared it.
void CopyLevels(const int32_t* luma, LevelTable& table) { std::memcpy(table.words, luma, 64 * sizeof(int32_t)); }

const Kernels& ActiveKernels() {
    // Decoders ask once a frame, so a newly forced set takes effect with the next one.
    if (const Kernels* forced = g_forced.load(std::memory_order_relaxed))
        return *forced;
    const Kernels* vector = VectorKernels();
    return vector ? *vector : kPlain;
}

// Keeps the pointer and not a copy, so the set must outlive its use.
void ForceKernels(const Kernels* set) { g_forced.store(set, std::memory_order_relaxed); }

}  // namespace codec_rows
