// The vector sets of the row kernels, for processors with AVX2 and for those with AVX-512 as well;
// compiled for those instruction sets function by function, so the rest of the codec runs anywhere.
#include "CodecRows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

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
        for (int q = 0; q < 3; ++q) {
            const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(ch[0], masks[q][0]),
                                                            _mm_shuffle_epi8(ch[1], masks[q][1])),
                                               _mm_shuffle_epi8(ch[2], masks[q][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * q), bytes);
        }
    }
}

constexpr Kernels kVector = {DecodeLevelsVector, InterpolateChromaVector, ChromaTermsVector, ConvertRowVector};

// ---- AVX-512 ----
// Gathers are slow on some processors with AVX2 and cost the most of a row there: with AVX-512 the
// chroma terms are computed as the tables were made, and the luminance of the 64 levels comes from
// four registers by permutes.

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
        for (int q = 0; q < 3; ++q) {
            const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(ch[0], masks[q][0]),
                                                            _mm_shuffle_epi8(ch[1], masks[q][1])),
                                               _mm_shuffle_epi8(ch[2], masks[q][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * q), bytes);
        }
    }
}

constexpr Kernels kVector512 = {DecodeLevelsVector, InterpolateChromaVector, ChromaTerms512, ConvertRow512};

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

const Kernels* VectorKernels() {
    static const Kernels* chosen = [] {
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") && TermsMatchTables())
            return &kVector512;
        return __builtin_cpu_supports("avx2") ? &kVector : nullptr;
    }();
    return chosen;
}

const Kernels* Avx2Kernels() { return __builtin_cpu_supports("avx2") ? &kVector : nullptr; }

}  // namespace codec_rows

#else

namespace codec_rows {
const Kernels* VectorKernels() { return nullptr; }
const Kernels* Avx2Kernels() { return nullptr; }
}  // namespace codec_rows

#endif
