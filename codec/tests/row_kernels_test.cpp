// Every vector set of the row kernels this processor has gives the plain set's bytes: chroma terms
// of every chroma value, rows converted from the 64 levels and from the whole luminance table
// across both clamps, rows of levels through each set's level table, levels of random coded rows
// in groups of every size, and chroma rows interpolated from their block values.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "CodecRows.h"

namespace {

using namespace codec_rows;

std::vector<const Kernels*> VectorSets() {
    std::vector<const Kernels*> sets;
    for (const Kernels* k : {Avx2Kernels(), Avx512Kernels()})
        if (k)
            sets.push_back(k);
    return sets;
}

TEST(RowKernels, VectorSetsGiveThePlainBytes) {
    const Kernels& plain = PlainKernels();
    std::mt19937 rng(82);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::vector<const Kernels*> sets = VectorSets();
    if (sets.empty())
        GTEST_SKIP() << "this processor (or this build) has no vector set to compare with the plain one";
    for (const Kernels* k : sets) {
        // Chroma terms: every value of a and of b, in rows that cover 0..255 with two offsets.
        for (int shift : {0, 96, 160}) {
            alignas(32) uint8_t a[kWidth], b[kWidth];
            for (int i = 0; i < kWidth; ++i) {
                a[i] = static_cast<uint8_t>(i + shift);
                b[i] = static_cast<uint8_t>(255 - i - shift);
            }
            alignas(32) int32_t want[3][kWidth], got[3][kWidth];
            plain.chromaTerms(a, b, want[0], want[1], want[2]);
            k->chromaTerms(a, b, got[0], got[1], got[2]);
            ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << shift;
        }
        // Rows: indices below 64, and over the whole table, with terms that push past both ends.
        const Tables& t = GetTables();
        int32_t levelLuma[64];
        for (int i = 0; i < 64; ++i)
            levelLuma[i] = t.luma[(i * 4 + 3) & 255];
        for (int trial = 0; trial < 40; ++trial) {
            const bool levels = trial % 2 == 0;
            alignas(32) uint8_t index[kWidth], a[kWidth], b[kWidth];
            for (int i = 0; i < kWidth; ++i) {
                index[i] = static_cast<uint8_t>(levels ? byte(rng) & 63 : byte(rng));
                a[i] = static_cast<uint8_t>(byte(rng));
                b[i] = static_cast<uint8_t>(byte(rng));
            }
            if (!levels && trial % 4 == 1)
                for (int i = 0; i < kWidth; ++i)
                    index[i] &= 63;  // a whole-table row whose values all stay below 64
            alignas(32) int32_t t0[kWidth], t1[kWidth], t2[kWidth];
            plain.chromaTerms(a, b, t0, t1, t2);
            uint8_t want[3 * kWidth], got[3 * kWidth];
            const int32_t* table = levels ? levelLuma : t.luma;
            plain.convertRow(index, table, t0, t1, t2, want);
            k->convertRow(index, table, t0, t1, t2, got);
            ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << "trial " << trial;
        }
        // Rows of levels through the set's own level table, made from the gamma-like table above
        // and from entries drawn anywhere in the whole table (negative ones among them).
        for (int trial = 0; trial < 40; ++trial) {
            int32_t luma[64];
            for (int i = 0; i < 64; ++i)
                luma[i] = trial % 2 == 0 ? levelLuma[i] : t.luma[byte(rng)];
            alignas(32) uint8_t index[kWidth], a[kWidth], b[kWidth];
            for (int i = 0; i < kWidth; ++i) {
                index[i] = static_cast<uint8_t>(trial < 2 ? (i + 7 * trial) & 63 : byte(rng) & 63);
                a[i] = static_cast<uint8_t>(byte(rng));
                b[i] = static_cast<uint8_t>(byte(rng));
            }
            alignas(32) int32_t t0[kWidth], t1[kWidth], t2[kWidth];
            plain.chromaTerms(a, b, t0, t1, t2);
            uint8_t want[3 * kWidth], got[3 * kWidth];
            plain.convertRow(index, luma, t0, t1, t2, want);
            LevelTable table;
            k->prepareLevels(luma, table);
            k->convertLevels(index, table, t0, t1, t2, got);
            ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << "level trial " << trial;
        }
        // Levels of groups of 1..16 coded rows.
        for (int rows = 1; rows <= kRowGroup; ++rows) {
            std::vector<uint8_t> coded(static_cast<size_t>(rows) * kRowBytes);
            for (uint8_t& c : coded)
                c = static_cast<uint8_t>(byte(rng));
            alignas(32) uint8_t want[kRowGroup][kWidth] = {}, got[kRowGroup][kWidth] = {};
            plain.decodeLevels(coded.data(), rows, want);
            k->decodeLevels(coded.data(), rows, got);
            ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << rows << " rows";
        }
        // Chroma rows from ten block values: steps of the whole range either way, then random ones.
        for (int trial = 0; trial < 40; ++trial) {
            uint8_t blocks[10];
            for (int i = 0; i < 10; ++i)
                blocks[i] = static_cast<uint8_t>(trial < 2 ? (i + trial) % 2 * 255 : byte(rng));
            uint8_t want[kWidth], got[kWidth];
            plain.interpolateChroma(blocks, want);
            k->interpolateChroma(blocks, got);
            ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << "chroma trial " << trial;
        }
    }
}

}  // namespace
