// The decoders' row kernels: the luminance levels of coded rows decoded side by side, the chroma
// terms of a row, and a row's conversion to 24-bit pixels. A plain set and, where the processor
// has it, a vector set give the same bytes; the vector set is chosen at run time.
#pragma once
#include <cstdint>

namespace codec_rows {

constexpr int kWidth = 160;
constexpr int kRowBytes = 105;
// Coded rows whose levels are decoded together.
constexpr int kRowGroup = 16;

// Luminance step of each 4-bit code.
inline constexpr int kStep[16] = {0, -1, -2, -4, -7, -14, -24, -39, 0, 1, 2, 4, 7, 14, 24, 39};
// Data bytes of a block: luminance bytes L0..L7 and the two chroma bytes.
inline constexpr int kLumaByte[8] = {0, 1, 2, 4, 5, 6, 7, 9};
constexpr int kChromaAByte = 3;
constexpr int kChromaBByte = 8;

// Where data byte n (0..99) of a coded row sits, past the marker slots before it.
constexpr int DataOffset(int n) {
    return n < 25 ? n : n < 35 ? n + 1 : n < 55 ? n + 2 : n < 75 ? n + 3 : n < 95 ? n + 4 : n + 5;
}

// The conversion tables of the decoders: the luminance term with the rounding half folded in, and
// the four chroma terms.
struct Tables {
    int32_t luma[256];
    int32_t vToR[256];
    int32_t vToG[256];
    int32_t uToG[256];
    int32_t uToB[256];
};
const Tables& GetTables();

// The 64 levels' luminance terms in the form a set's row conversion reads them, made once a frame.
struct LevelTable {
    alignas(32) int32_t words[128];
};

struct Kernels {
    // The 6-bit levels of `rows` (1..16) coded rows of 105 bytes that follow one another in `in`,
    // into levels[row][pixel].
    void (*decodeLevels)(const uint8_t* in, int rows, uint8_t (*levels)[kWidth]);
    // A row's chroma from its ten block values: flat to the first block's centre, then linear from
    // one centre to the next (truncated toward zero), then flat after the last.
    void (*interpolateChroma)(const uint8_t* blocks, uint8_t* out);
    // Per pixel of a row: the term of byte 0 (from b), of byte 1 (from a and b) and of byte 2 (from a).
    void (*chromaTerms)(const uint8_t* a, const uint8_t* b, int32_t* t0, int32_t* t1, int32_t* t2);
    // One row of pixels: luma[index[i]] plus each byte's term, shifted down 16 and held to 0..255.
    void (*convertRow)(const uint8_t* index, const int32_t* luma, const int32_t* t0, const int32_t* t1,
                       const int32_t* t2, uint8_t* out);
    // The 64 luminance terms of the levels (luma[0..63]) made into a table for convertLevels.
    void (*prepareLevels)(const int32_t* luma, LevelTable& table);
    // convertRow of a row of levels (each 0..63) through a table made by prepareLevels.
    void (*convertLevels)(const uint8_t* levels, const LevelTable& table, const int32_t* t0, const int32_t* t1,
                          const int32_t* t2, uint8_t* out);
};

// The set in use: the best vector set the processor has, else the plain one.
const Kernels& ActiveKernels();
// That set made the active one whatever the processor has (null: the choice by processor again),
// for comparing the sets.
void ForceKernels(const Kernels* set);

const Kernels& PlainKernels();
// The plain form of a level table: the 64 terms as they are, in words[0..63].
void CopyLevels(const int32_t* luma, LevelTable& table);
// The best vector set of the processor (AVX-512 before AVX2); null when the processor or the build
// has none.
const Kernels* VectorKernels();
// Each vector set alone, null where the processor lacks it (for comparing the sets).
const Kernels* Avx512Kernels();
const Kernels* Avx2Kernels();

}  // namespace codec_rows
