// The vector sets of the row kernels, for processors with AVX2 and for those with AVX-512 as well;
// compiled for those instruction sets function by function, so the rest of the codec runs anywhere.
#include "CodecRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace codec_rows {
namespace {

#define KAVLO_AVX2 __attribute__((target("avx2")))

// A 16 by 16 byte tile: row i of the destination is column i of the source.
KAVLO_AVX2 inline void Transpose16(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride) {
    __m128i r[16], b[16], c[16];
    for (int i = 0; i < 16; ++i)
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * srcStride));
    for (int i = 0; i < 8; ++i) {
        b[i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        b[i + 8] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    // c[m + g]: columns m..m+3 of rows 4g..4g+3
    for (int g = 0; g < 4; ++g) {
        c[g] = _mm_unpacklo_epi16(b[2 * g], b[2 * g + 1]);
        c[4 + g] = _mm_unpackhi_epi16(b[2 * g], b[2 * g + 1]);
        c[8 + g] = _mm_unpacklo_epi16(b[8 + 2 * g], b[8 + 2 * g + 1]);
        c[12 + g] = _mm_unpackhi_epi16(b[8 + 2 * g], b[8 + 2 * g + 1]);
    }
    for (int m = 0; m < 16; m += 4) {
        const __m128i lo01 = _mm_unpacklo_epi32(c[m], c[m + 1]), hi01 = _mm_unpackhi_epi32(c[m], c[m + 1]);
        const __m128i lo23 = _mm_unpacklo_epi32(c[m + 2], c[m + 3]), hi23 = _mm_unpackhi_epi32(c[m + 2], c[m + 3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + m * dstStride), _mm_unpacklo_epi64(lo01, lo23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (m + 1) * dstStride), _mm_unpackhi_epi64(lo01, lo23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (m + 2) * dstStride), _mm_unpacklo_epi64(hi01, hi23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (m + 3) * dstStride), _mm_unpackhi_epi64(hi01, hi23));
    }
}

// Sixteen rows side by side, one byte lane each: the rows' bytes are turned into columns, every
// code moves all sixteen levels at once, and the levels are turned back into rows.
KAVLO_AVX2 void DecodeLevelsVector(const uint8_t* in, int rows, uint8_t (*levels)[kWidth]) {
    alignas(16) uint8_t padded[kRowGroup][kRowBytes];
    const uint8_t* src = in;
    if (rows < kRowGroup) {
        // A short group: the missing rows are read as zeros, never past the frame.
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, in, static_cast<size_t>(rows) * kRowBytes);
        src = padded[0];
    }
    alignas(16) uint8_t columns[kRowBytes][kRowGroup];
    for (int c = 0; c + 16 <= kRowBytes; c += 16)
        Transpose16(src + c, kRowBytes, columns[c], kRowGroup);
    Transpose16(src + kRowBytes - 16, kRowBytes, columns[kRowBytes - 16], kRowGroup);  // the last 9, overlapping

    alignas(16) int8_t stepBytes[16];
    for (int i = 0; i < 16; ++i)
        stepBytes[i] = static_cast<int8_t>(kStep[i]);
    const __m128i steps = _mm_load_si128(reinterpret_cast<const __m128i*>(stepBytes));
    const __m128i nibble = _mm_set1_epi8(0x0F), zero = _mm_setzero_si128(), top = _mm_set1_epi8(63);
    __m128i level = _mm_set1_epi8(32);
    alignas(16) uint8_t out[kWidth][kRowGroup];
    for (int blk = 0; blk < 10; ++blk)
        for (int k = 0; k < 8; ++k) {
            const __m128i pairs =
                _mm_load_si128(reinterpret_cast<const __m128i*>(columns[DataOffset(10 * blk + kLumaByte[k])]));
            const __m128i high = _mm_and_si128(_mm_srli_epi16(pairs, 4), nibble);
            const __m128i low = _mm_and_si128(pairs, nibble);
            level = _mm_min_epi8(_mm_max_epi8(_mm_add_epi8(level, _mm_shuffle_epi8(steps, high)), zero), top);
            _mm_store_si128(reinterpret_cast<__m128i*>(out[16 * blk + 2 * k]), level);
            level = _mm_min_epi8(_mm_max_epi8(_mm_add_epi8(level, _mm_shuffle_epi8(steps, low)), zero), top);
            _mm_store_si128(reinterpret_cast<__m128i*>(out[16 * blk + 2 * k + 1]), level);
        }
    if (rows == kRowGroup) {
        for (int p = 0; p < kWidth; p += 16)
            Transpose16(out[p], kRowGroup, levels[0] + p, kWidth);
        return;
    }
    alignas(16) uint8_t all[kRowGroup][kWidth];
    for (int p = 0; p < kWidth; p += 16)
        Transpose16(out[p], kRowGroup, all[0] + p, kWidth);
    std::memcpy(levels, all, static_cast<size_t>(rows) * kWidth);
}

// Each span of sixteen pixels between two block centres at once: prev + (k x diff) / 16 for
// k = 0..15 on 16-bit lanes, the division truncating toward zero as the plain kernel's does.
KAVLO_AVX2 void InterpolateChromaVector(const uint8_t* blocks, uint8_t* out) {
    std::memset(out, blocks[0], 8);
    const __m256i k = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i fifteen = _mm256_set1_epi16(15);
    for (int blk = 1; blk < 10; ++blk) {
        const int prev = blocks[blk - 1], diff = blocks[blk] - prev;
        const __m256i x = _mm256_mullo_epi16(k, _mm256_set1_epi16(static_cast<int16_t>(diff)));
        const __m256i q = _mm256_srai_epi16(_mm256_add_epi16(x, _mm256_and_si256(_mm256_srai_epi16(x, 15), fifteen)), 4);
        const __m256i v = _mm256_add_epi16(q, _mm256_set1_epi16(static_cast<int16_t>(prev)));
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 + (blk - 1) * 16), bytes);
    }
    std::memset(out + kWidth - 8, blocks[9], 8);
}

KAVLO_AVX2 void ChromaTermsVector(const uint8_t* a, const uint8_t* b, int32_t* t0, int32_t* t1, int32_t* t2) {
    const Tables& t = GetTables();
    for (int i = 0; i < kWidth; i += 8) {
        const __m256i ai = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)));
        const __m256i bi = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i)));
        const __m256i r = _mm256_i32gather_epi32(t.vToR, bi, 4);
        const __m256i g = _mm256_add_epi32(_mm256_i32gather_epi32(t.vToG, bi, 4), _mm256_i32gather_epi32(t.uToG, ai, 4));
        const __m256i bl = _mm256_i32gather_epi32(t.uToB, ai, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t0 + i), r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t1 + i), g);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t2 + i), bl);
    }
}

// Where each byte of 16 pixels' 48 output bytes comes from, per channel and 16-byte chunk (0x80:
// from another channel).
struct InterleaveMasks {
    alignas(16) int8_t mask[3][3][16];
};
constexpr InterleaveMasks BuildMasks() {
    InterleaveMasks m{};
    for (int o = 0; o < 48; ++o)
        for (int c = 0; c < 3; ++c)
            m.mask[o / 16][c][o % 16] = static_cast<int8_t>(o % 3 == c ? o / 3 : 0x80);
    return m;
}
constexpr InterleaveMasks kMasks = BuildMasks();

// 16 sums of luma and term, shifted down and held to 0..255, as 16 bytes in pixel order.
KAVLO_AVX2 inline __m128i Channel(__m256i y0, __m256i y1, const int32_t* term) {
    const __m256i s0 = _mm256_srai_epi32(_mm256_add_epi32(y0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(term))), 16);
    const __m256i s1 =
        _mm256_srai_epi32(_mm256_add_epi32(y1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(term + 8))), 16);
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(s0, s1), 0xD8);
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

// 16 pixels' three channels as 48 bytes, interleaved.
KAVLO_AVX2 inline void StorePixels(const __m128i* ch, const __m128i (*masks)[3], uint8_t* out) {
    for (int q = 0; q < 3; ++q) {
        const __m128i bytes = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(ch[0], masks[q][0]), _mm_shuffle_epi8(ch[1], masks[q][1])),
            _mm_shuffle_epi8(ch[2], masks[q][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * q), bytes);
    }
}

KAVLO_AVX2 void ConvertRowVector(const uint8_t* index, const int32_t* luma, const int32_t* t0, const int32_t* t1,
                                 const int32_t* t2, uint8_t* out) {
    __m128i masks[3][3];
    for (int q = 0; q < 3; ++q)
        for (int c = 0; c < 3; ++c)
            masks[q][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.mask[q][c]));
    for (int i = 0; i < kWidth; i += 16, out += 48) {
        const __m256i i0 = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(index + i)));
        const __m256i i1 = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(index + i + 8)));
        const __m256i y0 = _mm256_i32gather_epi32(luma, i0, 4);
        const __m256i y1 = _mm256_i32gather_epi32(luma, i1, 4);
        const __m128i ch[3] = {Channel(y0, y1, t0 + i), Channel(y0, y1, t1 + i), Channel(y0, y1, t2 + i)};
        StorePixels(ch, masks, out);
    }
}

// ---- AVX2 without gathers ----
// Gathers are slow on many processors and cost the most of a row there. Each chroma term is
// trunc(v x K) with v = x - 128, computed as sign x ((|v| x m) >> 12) in 64-bit products, m found
// from the table at start-up so that every entry comes out as the table has it; the luminance of
// the 64 levels comes from byte tables by shuffles. Only rows past the levels (burnt-in digits)
// still gather.

constexpr int kTermShift = 12;

struct TermMultiplier {
    uint32_t m = 0;
    bool negative = false;  // the term's sign is the opposite of v's
};

// The multiplier that gives every entry of a table, if one does.
bool FindMultiplier(const int32_t* table, TermMultiplier& out) {
    uint64_t lo = 0, hi = UINT32_MAX;
    const bool negative = table[255] < 0;
    for (int x = 0; x < 256; ++x) {
        const int v = x - 128;
        const int64_t t = table[x];
        if (v == 0 || t == 0) {
            if (t != 0)
                return false;
            // a zero term (or v) asks only that |v| m stay under one step
            if (v != 0)
                hi = std::min<uint64_t>(hi, ((uint64_t{1} << kTermShift) - 1) / static_cast<uint64_t>(v < 0 ? -v : v));
            continue;
        }
        if ((t < 0) != ((v < 0) != negative))
            return false;
        const uint64_t u = static_cast<uint64_t>(v < 0 ? -v : v), mag = static_cast<uint64_t>(t < 0 ? -t : t);
        lo = std::max(lo, ((mag << kTermShift) + u - 1) / u);
        hi = std::min(hi, (((mag + 1) << kTermShift) + u - 1) / u - 1);
    }
    if (lo > hi)
        return false;
    out = {static_cast<uint32_t>(lo), negative};
    for (int x = 0; x < 256; ++x) {  // the kernel's own sum, entry by entry
        const int v = x - 128;
        const uint64_t u = static_cast<uint64_t>(v < 0 ? -v : v);
        const int32_t mag = static_cast<int32_t>((u * out.m) >> kTermShift);
        if (((v < 0) != negative ? -mag : mag) != table[x])
            return false;
    }
    return true;
}

struct TermMultipliers {
    TermMultiplier vToR, vToG, uToG, uToB;
};

// Null when a table is not such a product.
const TermMultipliers* Multipliers() {
    static const std::optional<TermMultipliers> found = []() -> std::optional<TermMultipliers> {
        const Tables& t = GetTables();
        TermMultipliers m;
        if (FindMultiplier(t.vToR, m.vToR) && FindMultiplier(t.vToG, m.vToG) && FindMultiplier(t.uToG, m.uToG) &&
            FindMultiplier(t.uToB, m.uToB))
            return m;
        return std::nullopt;
    }();
    return found ? &*found : nullptr;
}

// |v| x m >> 12 on eight 32-bit lanes: the even lanes' products and the odd lanes' (from uOdd, the
// lanes moved down) put back together; then the sign of s.
KAVLO_AVX2 inline __m256i TermProduct8(__m256i u, __m256i uOdd, __m256i m, __m256i s) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(u, m), kTermShift);
    const __m256i odd = _mm256_slli_epi64(_mm256_mul_epu32(uOdd, m), 32 - kTermShift);
    return _mm256_sign_epi32(_mm256_blend_epi32(even, odd, 0xAA), s);
}

KAVLO_AVX2 void ChromaTermsArithmetic(const uint8_t* a, const uint8_t* b, int32_t* t0, int32_t* t1, int32_t* t2) {
    const TermMultipliers* found = Multipliers();
    if (!found) {
        ChromaTermsVector(a, b, t0, t1, t2);
        return;
    }
    const TermMultipliers& k = *found;
    const __m256i mR = _mm256_set1_epi32(static_cast<int>(k.vToR.m)), mVG = _mm256_set1_epi32(static_cast<int>(k.vToG.m));
    const __m256i mUG = _mm256_set1_epi32(static_cast<int>(k.uToG.m)), mB = _mm256_set1_epi32(static_cast<int>(k.uToB.m));
    const __m256i centre = _mm256_set1_epi32(128), zero = _mm256_setzero_si256();
    for (int i = 0; i < kWidth; i += 8) {
        const __m256i va = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i))), centre);
        const __m256i vb = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i))), centre);
        const __m256i ua = _mm256_abs_epi32(va), ub = _mm256_abs_epi32(vb);
        const __m256i uaOdd = _mm256_srli_epi64(ua, 32), ubOdd = _mm256_srli_epi64(ub, 32);
        const __m256i na = _mm256_sub_epi32(zero, va), nb = _mm256_sub_epi32(zero, vb);
        const __m256i r = TermProduct8(ub, ubOdd, mR, k.vToR.negative ? nb : vb);
        const __m256i g = _mm256_add_epi32(TermProduct8(ub, ubOdd, mVG, k.vToG.negative ? nb : vb),
                                           TermProduct8(ua, uaOdd, mUG, k.uToG.negative ? na : va));
        const __m256i bl = TermProduct8(ua, uaOdd, mB, k.uToB.negative ? na : va);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t0 + i), r);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t1 + i), g);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t2 + i), bl);
    }
}

// The four bytes of the 64 levels' luminance, each as four 16-entry tables told apart by XOR:
// table[4 byte + j] holds entries 16j..16j+15 XOR those of table j - 1, in both lanes. A byte
// shuffle with index i - 16j gives zero where that is negative, so the XOR of the four shuffles is
// byte `byte` of entry i.
KAVLO_AVX2 void BuildLevelBytes(const int32_t* luma, LevelTable& table) {
    // Within each 16 bytes (four entries), byte k of the four entries together.
    const __m256i gather = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                            9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    __m128i plain[4][4];  // [byte][j]: entries 16j..16j+15
    for (int j = 0; j < 4; j += 2) {
        // Lane 0 holds entries of table j, lane 1 of table j + 1.
        __m256i c[4];
        for (int q = 0; q < 4; ++q)
            c[q] = _mm256_shuffle_epi8(
                _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + 16 * j + 4 * q))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + 16 * (j + 1) + 4 * q)), 1),
                gather);
        // A 4 by 4 transpose of 32-bit words: row k becomes byte k of the 16 entries.
        const __m256i lo01 = _mm256_unpacklo_epi32(c[0], c[1]), hi01 = _mm256_unpackhi_epi32(c[0], c[1]);
        const __m256i lo23 = _mm256_unpacklo_epi32(c[2], c[3]), hi23 = _mm256_unpackhi_epi32(c[2], c[3]);
        const __m256i rows[4] = {_mm256_unpacklo_epi64(lo01, lo23), _mm256_unpackhi_epi64(lo01, lo23),
                                 _mm256_unpacklo_epi64(hi01, hi23), _mm256_unpackhi_epi64(hi01, hi23)};
        for (int k = 0; k < 4; ++k) {
            plain[k][j] = _mm256_castsi256_si128(rows[k]);
            plain[k][j + 1] = _mm256_extracti128_si256(rows[k], 1);
        }
    }
    auto* out = reinterpret_cast<__m256i*>(table.words);
    for (int k = 0; k < 4; ++k) {
        _mm256_store_si256(out + 4 * k, _mm256_broadcastsi128_si256(plain[k][0]));
        for (int j = 1; j < 4; ++j)
            _mm256_store_si256(out + 4 * k + j, _mm256_broadcastsi128_si256(_mm_xor_si128(plain[k][j], plain[k][j - 1])));
    }
}

// Byte k of the entries at 32 levels; i1..i3 are the levels less 16, 32 and 48.
KAVLO_AVX2 inline __m256i LevelByte(const __m256i* table, int k, __m256i i0, __m256i i1, __m256i i2, __m256i i3) {
    const __m256i* t = table + 4 * k;
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_shuffle_epi8(_mm256_load_si256(t), i0),
                                             _mm256_shuffle_epi8(_mm256_load_si256(t + 1), i1)),
                            _mm256_xor_si256(_mm256_shuffle_epi8(_mm256_load_si256(t + 2), i2),
                                             _mm256_shuffle_epi8(_mm256_load_si256(t + 3), i3)));
}

// Where each byte of 32 pixels' 96 output bytes comes from, for the shuffled row: each lane of a
// channel holds its 16 pixels in the order 0-3, 8-11, 4-7, 12-15; output register q holds bytes
// 16q.. of the first 48 in its low lane and of the second 48 in its high lane.
struct LaneMasks {
    alignas(32) int8_t mask[3][3][32];
};
constexpr LaneMasks BuildLaneMasks() {
    constexpr int kAt[16] = {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15};  // pixel -> byte of the lane
    LaneMasks m{};
    for (int q = 0; q < 3; ++q)
        for (int c = 0; c < 3; ++c)
            for (int b = 0; b < 32; ++b) {
                const int o = 16 * q + b % 16;
                m.mask[q][c][b] = static_cast<int8_t>(o % 3 == c ? kAt[o / 3] : 0x80);
            }
    return m;
}
constexpr LaneMasks kLaneMasks = BuildLaneMasks();

// Eight sums of luminance and term, pixels [0-3 | 16-19] from term, shifted down.
KAVLO_AVX2 inline __m256i Sum8(__m256i y, const int32_t* term) {
    const __m256i t = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(term))),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(term + 16)), 1);
    return _mm256_srai_epi32(_mm256_add_epi32(y, t), 16);
}

// Sums of luminance y0..y3 (pixels [0-3 | 16-19], [4-7 | 20-23], [8-11 | 24-27], [12-15 | 28-31])
// and terms, held to 0..255, as bytes in the lanes' order above.
KAVLO_AVX2 inline __m256i Channel32(__m256i y0, __m256i y1, __m256i y2, __m256i y3, const int32_t* term) {
    return _mm256_packus_epi16(_mm256_packs_epi32(Sum8(y0, term), Sum8(y2, term + 8)),
                               _mm256_packs_epi32(Sum8(y1, term + 4), Sum8(y3, term + 12)));
}

KAVLO_AVX2 void ConvertLevelsShuffled(const uint8_t* index, const LevelTable& table, const int32_t* t0,
                                      const int32_t* t1, const int32_t* t2, uint8_t* out) {
    const auto* bytes = reinterpret_cast<const __m256i*>(table.words);
    __m256i masks[3][3];
    for (int q = 0; q < 3; ++q)
        for (int c = 0; c < 3; ++c)
            masks[q][c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneMasks.mask[q][c]));
    const __m256i sixteen = _mm256_set1_epi8(16);
    static_assert(kWidth % 32 == 0);
    for (int i = 0; i < kWidth; i += 32, out += 96) {
        const __m256i i0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + i));
        const __m256i i1 = _mm256_sub_epi8(i0, sixteen), i2 = _mm256_sub_epi8(i1, sixteen), i3 = _mm256_sub_epi8(i2, sixteen);
        const __m256i b0 = LevelByte(bytes, 0, i0, i1, i2, i3), b1 = LevelByte(bytes, 1, i0, i1, i2, i3);
        const __m256i b2 = LevelByte(bytes, 2, i0, i1, i2, i3), b3 = LevelByte(bytes, 3, i0, i1, i2, i3);
        const __m256i lo01 = _mm256_unpacklo_epi8(b0, b1), hi01 = _mm256_unpackhi_epi8(b0, b1);
        const __m256i lo23 = _mm256_unpacklo_epi8(b2, b3), hi23 = _mm256_unpackhi_epi8(b2, b3);
        // pixels [0-3 | 16-19], [4-7 | 20-23], [8-11 | 24-27], [12-15 | 28-31]
        const __m256i y0 = _mm256_unpacklo_epi16(lo01, lo23), y1 = _mm256_unpackhi_epi16(lo01, lo23);
        const __m256i y2 = _mm256_unpacklo_epi16(hi01, hi23), y3 = _mm256_unpackhi_epi16(hi01, hi23);
        const __m256i ch[3] = {Channel32(y0, y1, y2, y3, t0 + i), Channel32(y0, y1, y2, y3, t1 + i),
                               Channel32(y0, y1, y2, y3, t2 + i)};
        __m256i o[3];
        for (int q = 0; q < 3; ++q)
            o[q] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(ch[0], masks[q][0]),
                                                   _mm256_shuffle_epi8(ch[1], masks[q][1])),
                                   _mm256_shuffle_epi8(ch[2], masks[q][2]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(o[0], o[1], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(o[2], o[0], 0x30));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_permute2x128_si256(o[1], o[2], 0x31));
    }
}

constexpr Kernels kVector = {DecodeLevelsVector, InterpolateChromaVector, ChromaTermsArithmetic,
                             ConvertRowVector,   BuildLevelBytes,         ConvertLevelsShuffled};

// ---- AVX-512 ----
// The chroma terms computed in doubles as the tables were made, and the luminance of the 64 levels
// from four registers by permutes.

#define KAVLO_AVX512 __attribute__((target("avx2,avx512f")))

// The chroma coefficients of the tables, the table being trunc((x - 128) c 65536).
constexpr double kVToR = 1.596, kVToG = -0.813, kUToG = -0.392, kUToB = 2.017;

KAVLO_AVX512 inline __m256i Term8(__m256i x, double c) {
    const __m512d v = _mm512_cvtepi32_pd(_mm256_sub_epi32(x, _mm256_set1_epi32(128)));
    return _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_mul_pd(v, _mm512_set1_pd(c)), _mm512_set1_pd(65536.0)));
}

KAVLO_AVX512 void ChromaTerms512(const uint8_t* a, const uint8_t* b, int32_t* t0, int32_t* t1, int32_t* t2) {
    for (int i = 0; i < kWidth; i += 8) {
        const __m256i ai = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)));
        const __m256i bi = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t0 + i), Term8(bi, kVToR));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t1 + i), _mm256_add_epi32(Term8(bi, kVToG), Term8(ai, kUToG)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t2 + i), Term8(ai, kUToB));
    }
}

// 16 sums of luma and term, shifted down and held to 0..255, as 16 bytes.
KAVLO_AVX512 inline __m128i Channel16(__m512i y, const int32_t* term) {
    const __m512i s = _mm512_srai_epi32(_mm512_add_epi32(y, _mm512_loadu_si512(term)), 16);
    return _mm512_cvtusepi32_epi8(_mm512_max_epi32(s, _mm512_setzero_si512()));
}

KAVLO_AVX512 void ConvertRow512(const uint8_t* index, const int32_t* luma, const int32_t* t0, const int32_t* t1,
                                const int32_t* t2, uint8_t* out) {
    __m128i masks[3][3];
    for (int q = 0; q < 3; ++q)
        for (int c = 0; c < 3; ++c)
            masks[q][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks.mask[q][c]));
    // Every table holds at least the 64 levels; a row whose indices all stay below 64 (every row
    // but those with burnt-in digits) reads them from registers.
    __m128i any = _mm_setzero_si128();
    for (int i = 0; i < kWidth; i += 16)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(index + i)));
    const bool levels = _mm_testz_si128(any, _mm_set1_epi8(static_cast<char>(0xC0)));
    const __m512i l0 = _mm512_loadu_si512(luma), l1 = _mm512_loadu_si512(luma + 16);
    const __m512i l2 = _mm512_loadu_si512(luma + 32), l3 = _mm512_loadu_si512(luma + 48);
    for (int i = 0; i < kWidth; i += 16, out += 48) {
        const __m512i idx = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(index + i)));
        __m512i y;
        if (levels) {
            const __m512i low = _mm512_permutex2var_epi32(l0, idx, l1);
            const __m512i high = _mm512_permutex2var_epi32(l2, idx, l3);
            y = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(idx, _mm512_set1_epi32(32)), low, high);
        } else {
            y = _mm512_i32gather_epi32(idx, luma, 4);
        }
        const __m128i ch[3] = {Channel16(y, t0 + i), Channel16(y, t1 + i), Channel16(y, t2 + i)};
        StorePixels(ch, masks, out);
    }
}

KAVLO_AVX512 void ConvertLevels512(const uint8_t* levels, const LevelTable& table, const int32_t* t0, const int32_t* t1,
                                  const int32_t* t2, uint8_t* out) {
    ConvertRow512(levels, table.words, t0, t1, t2, out);
}

constexpr Kernels kVector512 = {DecodeLevelsVector, InterpolateChromaVector, ChromaTerms512,
                                ConvertRow512,      CopyLevels,              ConvertLevels512};

// The computed terms stand in for the tables only where they give every entry of them.
bool TermsMatchTables() {
    const Tables& t = GetTables();
    for (int x = 0; x < 256; ++x) {
        const double v = x - 128;
        if (t.vToR[x] != static_cast<int32_t>(v * kVToR * 65536.0) || t.vToG[x] != static_cast<int32_t>(v * kVToG * 65536.0) ||
            t.uToG[x] != static_cast<int32_t>(v * kUToG * 65536.0) || t.uToB[x] != static_cast<int32_t>(v * kUToB * 65536.0))
            return false;
    }
    return true;
}

}  // namespace

const Kernels* Avx512Kernels() {
    static const Kernels* set =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") && TermsMatchTables() ? &kVector512 : nullptr;
    return set;
}

const Kernels* Avx2Kernels() { return __builtin_cpu_supports("avx2") ? &kVector : nullptr; }

const Kernels* VectorKernels() {
    static const Kernels* chosen = Avx512Kernels() ? Avx512Kernels() : Avx2Kernels();
    return chosen;
}

}  // namespace codec_rows

#else

namespace codec_rows {
const Kernels* VectorKernels() { return nullptr; }
const Kernels* Avx512Kernels() { return nullptr; }
const Kernels* Avx2Kernels() { return nullptr; }
}  // namespace codec_rows

#endif
