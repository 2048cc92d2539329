#include "PcmGain.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace dshow_impl {

namespace {

// A product rounded half away from zero as std::lround rounds it, for products under 2^31: the
// largest number below a half, with the product's sign, added, and the sum truncated.
inline int32_t RoundHalfAway(double x) { return static_cast<int32_t>(x + std::copysign(0.49999999999999994, x)); }

// Gains that keep every product of a 16-bit sample under 2^31.
bool WithinRounding(double gain) { return gain >= -65535.0 && gain <= 65535.0; }

// 16-bit samples sixteen at a time, in a loop of fixed length that the compiler makes vector steps
// of with the processor's basic vector set; answers how many samples it took.
size_t Gain16Blocks(uint8_t* pcm, size_t samples, double evenGain, double oddGain) {
    constexpr size_t kBlock = 16;
    size_t i = 0;
    for (; i + kBlock <= samples; i += kBlock) {
        int16_t s[kBlock];
        std::memcpy(s, pcm + 2 * i, sizeof s);
        for (size_t k = 0; k < kBlock; k += 2) {
            s[k] = static_cast<int16_t>(RoundHalfAway(s[k] * evenGain));
            s[k + 1] = static_cast<int16_t>(RoundHalfAway(s[k + 1] * oddGain));
        }
        std::memcpy(pcm + 2 * i, s, sizeof s);
    }
    return i;
}

}  // namespace

void ApplyPcmGainPlain(uint8_t* pcm, size_t bytes, int bitsPerSample, double evenGain, double oddGain) {
    if (bitsPerSample == 16) {
        size_t i = 0;
        if (WithinRounding(evenGain) && WithinRounding(oddGain))
            i = 2 * Gain16Blocks(pcm, bytes / 2, evenGain, oddGain);
        // The blocks take an even number of samples, so the rest starts on an even one.
        for (; i + 1 < bytes; i += 2) {
            int16_t s;
            std::memcpy(&s, pcm + i, 2);
            s = static_cast<int16_t>(std::lround(s * ((i / 2) % 2 ? oddGain : evenGain)));
            std::memcpy(pcm + i, &s, 2);
        }
        return;
    }
    for (size_t i = 0; i < bytes; ++i)
        pcm[i] = static_cast<uint8_t>(128 + std::lround((int(pcm[i]) - 128) * (i % 2 ? oddGain : evenGain)));
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

#define KAVLO_AVX2 __attribute__((target("avx2")))

// Four products rounded half away from zero: the largest number below a half, with the product's
// sign, added, and the sum truncated. A product that is a half or more past a whole number reaches
// the next one, any less stays short of it; exact for products this small (under 2^16).
KAVLO_AVX2 inline __m128i RoundAway(__m256d x) {
    const __m256d sign = _mm256_and_pd(x, _mm256_set1_pd(-0.0));
    const __m256d half = _mm256_or_pd(sign, _mm256_set1_pd(0.49999999999999994));
    return _mm256_cvttpd_epi32(_mm256_add_pd(x, half));
}

// 16-bit samples, sixteen at a time; gains of at most 1 keep every product within 16 bits.
KAVLO_AVX2 size_t Gain16Vector(uint8_t* pcm, size_t samples, double evenGain, double oddGain) {
    const __m256d gain = _mm256_setr_pd(evenGain, oddGain, evenGain, oddGain);
    size_t i = 0;
    for (; i + 16 <= samples; i += 16) {
        uint8_t* at = pcm + 2 * i;
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m128i lo = _mm256_castsi256_si128(words), hi = _mm256_extracti128_si256(words, 1);
        const __m128i out[4] = {
            RoundAway(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepi16_epi32(lo)), gain)),
            RoundAway(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_srli_si128(lo, 8))), gain)),
            RoundAway(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepi16_epi32(hi)), gain)),
            RoundAway(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_srli_si128(hi, 8))), gain))};
        const __m256i packed =
            _mm256_setr_m128i(_mm_packs_epi32(out[0], out[1]), _mm_packs_epi32(out[2], out[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), packed);
    }
    return i;
}

#define KAVLO_AVX512 __attribute__((target("avx2,avx512f")))

KAVLO_AVX512 inline __m256i RoundAway8(__m512d x) {
    const __m512i bits = _mm512_castpd_si512(x);
    const __m512i sign = _mm512_and_si512(bits, _mm512_set1_epi64(INT64_MIN));
    const __m512i half = _mm512_or_si512(sign, _mm512_castpd_si512(_mm512_set1_pd(0.49999999999999994)));
    return _mm512_cvttpd_epi32(_mm512_add_pd(x, _mm512_castsi512_pd(half)));
}

// The same with AVX-512, sixteen samples a step in two registers of eight products.
KAVLO_AVX512 size_t Gain16Avx512(uint8_t* pcm, size_t samples, double evenGain, double oddGain) {
    const __m512d gain = _mm512_setr_pd(evenGain, oddGain, evenGain, oddGain, evenGain, oddGain, evenGain, oddGain);
    size_t i = 0;
    for (; i + 16 <= samples; i += 16) {
        uint8_t* at = pcm + 2 * i;
        const __m512i wide = _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
        const __m256i lo = RoundAway8(_mm512_mul_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(wide)), gain));
        const __m256i hi = RoundAway8(_mm512_mul_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(wide, 1)), gain));
        const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm512_cvtsepi32_epi16(both));
    }
    return i;
}

bool HasAvx512() {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2");
    return available;
}

bool HasAvx2() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

}  // namespace
#endif

int BestPcmGainForm() {
#if defined(__x86_64__) || defined(__i386__)
    return HasAvx512() ? 2 : HasAvx2() ? 1 : 0;
#else
    return 0;
#endif
}

void ApplyPcmGainWith(int form, uint8_t* pcm, size_t bytes, int bitsPerSample, double evenGain, double oddGain) {
#if defined(__x86_64__) || defined(__i386__)
    // Gains within 0..1 (all the volume and balance give): the products fit the samples.
    if (form > 0 && form <= BestPcmGainForm() && bitsPerSample == 16 && evenGain >= 0 && evenGain <= 1 &&
        oddGain >= 0 && oddGain <= 1) {
        const size_t done = form == 2 ? Gain16Avx512(pcm, bytes / 2, evenGain, oddGain)
                                      : Gain16Vector(pcm, bytes / 2, evenGain, oddGain);
        // The vector steps take an even number of samples, so the rest starts on an even one.
        ApplyPcmGainPlain(pcm + 2 * done, bytes - 2 * done, 16, evenGain, oddGain);
        return;
    }
#endif
    ApplyPcmGainPlain(pcm, bytes, bitsPerSample, evenGain, oddGain);
}

void ApplyPcmGain(uint8_t* pcm, size_t bytes, int bitsPerSample, double evenGain, double oddGain) {
    static const int best = BestPcmGainForm();
    ApplyPcmGainWith(best, pcm, bytes, bitsPerSample, evenGain, oddGain);
}

}  // namespace dshow_impl
