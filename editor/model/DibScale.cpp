#include "model/DibScale.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "model/DibTrace.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

inline namespace KAVLO_DIB_NS {

namespace {

// Phase f: taps n-3 .. n+4, as designed (each phase sums to about 1000).
int g_kernel8[32][8] = {
    {-2, 5, -14, 1013, 14, -5, 2, 0},        {-6, 15, -41, 1009, 45, -17, 6, -1},
    {-9, 25, -65, 1002, 78, -29, 11, -3},    {-13, 34, -87, 992, 113, -41, 16, -4},
    {-16, 42, -107, 979, 150, -54, 21, -6},  {-18, 49, -125, 962, 188, -66, 26, -8},
    {-20, 55, -140, 942, 228, -79, 31, -9},  {-22, 60, -153, 919, 268, -92, 37, -11},
    {-24, 65, -163, 894, 310, -104, 42, -13}, {-25, 68, -171, 866, 352, -116, 47, -15},
    {-26, 71, -177, 835, 395, -128, 51, -17}, {-26, 73, -181, 802, 439, -139, 56, -18},
    {-26, 73, -183, 767, 482, -149, 60, -20}, {-26, 74, -183, 730, 525, -158, 64, -21},
    {-26, 73, -181, 691, 568, -166, 67, -23}, {-25, 71, -177, 651, 610, -172, 69, -24},
    {-24, 69, -172, 610, 651, -177, 71, -25}, {-23, 67, -166, 568, 691, -181, 73, -26},
    {-21, 64, -158, 525, 730, -183, 74, -26}, {-20, 60, -149, 482, 767, -183, 73, -26},
    {-18, 56, -139, 439, 802, -181, 73, -26}, {-17, 51, -128, 395, 835, -177, 71, -26},
    {-15, 47, -116, 352, 866, -171, 68, -25}, {-13, 42, -104, 310, 894, -163, 65, -24},
    {-11, 37, -92, 268, 919, -153, 60, -22},  {-9, 31, -79, 228, 942, -140, 55, -20},
    {-8, 26, -66, 188, 962, -125, 49, -18},   {-6, 21, -54, 150, 979, -107, 42, -16},
    {-4, 16, -41, 113, 992, -87, 34, -13},    {-3, 11, -29, 78, 1002, -65, 25, -9},
    {-1, 6, -17, 45, 1009, -41, 15, -6},      {0, 2, -5, 14, 1013, -14, 5, -2},
};
bool g_kernel8Normalised = false;

// Mode 3's kernel: a cubic convolution (a = -0.5) in 32 phases, taps n-1 .. n+2, summing to 65536.
int g_kernel4[32][4];
bool g_kernel4Built = false;

inline int At(const int* v, int n, long long i) { return v[i < 0 ? 0 : (i >= n ? n - 1 : i)]; }

inline BYTE Limit(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

const int* DibScale::Kernel8() {
    if (!g_kernel8Normalised) {
        for (int f = 0; f < 32; ++f) {
            int sum = 0;
            for (int t = 0; t < 8; ++t)
                sum += g_kernel8[f][t];
            int normalised = 0;
            DIB_TRACE("Phase %2d: ", f);
            for (int t = 0; t < 8; ++t) {
                g_kernel8[f][t] = static_cast<int>(static_cast<long long>(g_kernel8[f][t]) * 65536 / sum);
                normalised += g_kernel8[f][t];
                DIB_TRACE("%7d", g_kernel8[f][t]);
            }
            DIB_TRACE(" (sum =%6d)\n", normalised);
        }
        g_kernel8Normalised = true;
    }
    return &g_kernel8[0][0];
}

const int* DibScale::Kernel4() {
    if (!g_kernel4Built) {
        for (int f = 0; f < 32; ++f) {
            double t = f / 32.0, t2 = t * t, t3 = t2 * t;
            double w[4] = {(-t3 + 2 * t2 - t) / 2, (3 * t3 - 5 * t2 + 2) / 2, (-3 * t3 + 4 * t2 + t) / 2,
                           (t3 - t2) / 2};
            int sum = 0;
            for (int i = 0; i < 4; ++i) {
                g_kernel4[f][i] = static_cast<int>(w[i] * 65536 + (w[i] < 0 ? -0.5 : 0.5));
                sum += g_kernel4[f][i];
            }
            g_kernel4[f][1] += 65536 - sum;
        }
        g_kernel4Built = true;
    }
    return &g_kernel4[0][0];
}

void DibScale::Halve(const int* in, int n, int* out) {
    const int h = (n + 1) / 2;
    auto s = [&](long long i) { return At(in, n, i); };
    if (h <= 0)
        return;
    out[0] = (s(0) + s(1) + 1) >> 1;
    if (h >= 2)
        out[h - 1] = (s(2 * h - 3) + s(2 * h - 2) + 1) >> 1;
    if (h >= 3) {
        out[1] = (s(1) + 2 * s(2) + s(3) + 2) >> 2;
        // Away from the ends no index needs clamping.
        for (int k = 2; k <= h - 3; ++k) {
            const int* p = in + 2 * k;
            int v = (-4 * p[-4] + 4 * p[-2] + 10 * p[-1] + 12 * p[0] + 10 * p[1] + 4 * p[2] - 4 * p[4] + 16) >> 5;
            out[k] = v < 0 ? 0 : v;
        }
        out[h - 2] = (s(2 * h - 5) + 2 * s(2 * h - 4) + s(2 * h - 3) + 2) >> 2;
    }
}

void DibScale::Resample(const int* in, int n, int* out, int m) {
    if (n <= 0 || m <= 0)
        return;
    bool constant = true;
    for (int i = 1; i < n && constant; ++i)
        constant = in[i] == in[0];
    if (constant) {
        std::fill(out, out + m, in[0]);
        return;
    }
    if (m < n) {
        long long R = static_cast<long long>(n) * 65536 / m;
        if (m_workA.GetSize() < n)
            m_workA.SetSize(n);
        if (m_workB.GetSize() < n)
            m_workB.SetSize(n);
        int* buffers[2] = {m_workA.GetData(), m_workB.GetData()};
        const int* fine = in;
        int fineCount = n;
        int* coarse = buffers[0];
        int coarseCount = (n + 1) / 2;
        Halve(fine, fineCount, coarse);
        int which = 0;
        while (R > 0x20000) {
            R /= 2;
            fine = coarse;
            fineCount = coarseCount;
            which ^= 1;
            coarse = buffers[which];
            coarseCount = (fineCount + 1) / 2;
            Halve(fine, fineCount, coarse);
        }
        if (R == 0x20000) {
            for (int k = 0; k < m; ++k)
                out[k] = At(coarse, coarseCount, k);
            return;
        }
        for (int k = 0; k < m; ++k) {
            long long c = k * R;
            long long i = c >> 16, fr = c & 0xFFFF;
            long long f = At(fine, fineCount, i) * 65536LL + fr * (At(fine, fineCount, i + 1) - At(fine, fineCount, i));
            long long c2 = c / 2;
            long long j = c2 >> 16, gr = c2 & 0xFFFF;
            long long g =
                At(coarse, coarseCount, j) * 65536LL + gr * (At(coarse, coarseCount, j + 1) - At(coarse, coarseCount, j));
            out[k] = static_cast<int>((f + (R & 0xFFFF) * ((g - f + 0x8000) >> 16) + 0x8000) >> 16);
        }
        return;
    }
    const long long step = static_cast<long long>(n) * 65536 / m;
    for (int k = 0; k < m; ++k) {
        long long c = k * step;
        long long i = c >> 16, fr = c & 0xFFFF;
        if (m_nMode == 4 || m_nMode == 3) {
            const int taps = m_nMode == 4 ? 8 : 4;
            const int* kernel = (m_nMode == 4 ? Kernel8() : Kernel4()) + ((c >> 11) & 31) * taps;
            long long first = i - (taps == 8 ? 3 : 1);
            long long sum = 0;
            for (int t = 0; t < taps; ++t)
                sum += static_cast<long long>(At(in, n, first + t)) * kernel[t];
            out[k] = sum < 0 ? 0 : static_cast<int>((sum + 0x8000) >> 16);
        } else {
            out[k] = static_cast<int>((At(in, n, i) * (65536 - fr) + fr * At(in, n, i + 1) + 0x8000) >> 16);
        }
    }
}

BOOL DibScale::Progress() {
    if (m_pfnProgress && !m_pfnProgress(m_nTotal ? static_cast<double>(m_nDone) / m_nTotal : 0.0)) {
        m_bCancelled = TRUE;
        return FALSE;
    }
    ++m_nDone;
    return TRUE;
}

namespace {

// Rows are reached from the first pixel of a row and the distance between two rows, so top-down and
// bottom-up pictures share the loops.
struct Rows {
    BYTE* first;
    long step;
    explicit Rows(const Dib& dib) {
        Dib& d = const_cast<Dib&>(dib);
        first = d.GetBits() && d.Width() > 0 && d.Height() > 0 ? d.PixelAddress(0, 0) : NULL;
        long line = d.LineSize();
        step = d.IsTopDown() ? line : -line;
    }
    BYTE* Row(int y) const { return first + static_cast<long>(y) * step; }
};

}  // namespace

void DibScale::Nearest(Dib& out, const Dib& in) {
    const int ow = out.Width(), oh = out.Height(), ps = out.PixelSize();
    const long long across = static_cast<long long>(in.Width()) * 65536 / ow;
    const long long down = static_cast<long long>(in.Height()) * 65536 / oh;
    Rows src(in), dst(out);
    m_nTotal = oh;
    for (int y = 0; y < oh; ++y) {
        if (!Progress())
            return;
        const BYTE* s = src.Row(static_cast<int>((y * down) >> 16));
        BYTE* d = dst.Row(y);
        for (int x = 0; x < ow; ++x)
            std::memcpy(d + x * ps, s + ((x * across) >> 16) * ps, static_cast<size_t>(ps));
    }
}

namespace {

#if defined(__x86_64__)
// A row of PS-byte pixels between two source columns each (no weight down the picture), eight
// output pixels a step, with BilinearRow's arithmetic; each source pixel is read as the four bytes
// at its start, so the steps stop before a pixel whose four bytes would reach past `limit` (the
// bytes of the source row). Answers how many pixels it made.
template <int PS>
__attribute__((target("avx2"))) int BilinearAcrossAvx2(BYTE* d, const BYTE* A, int ow, int limit, const int* colA,
                                                       const int* colB, const int* weight) {
    const __m256i rounding = _mm256_set1_epi32(0x7FFF), bytes = _mm256_set1_epi32(0xFF);
    const int* row = reinterpret_cast<const int*>(A);
    int x = 0;
    for (; x + 8 <= ow && colB[x + 7] + 4 <= limit; x += 8) {
        const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + x));
        const __m256i pa = _mm256_i32gather_epi32(row, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colA + x)), 1);
        const __m256i pb = _mm256_i32gather_epi32(row, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colB + x)), 1);
        __m256i pixels = _mm256_setzero_si256();
        for (int c = 0; c < PS; ++c) {
            const __m256i a = _mm256_and_si256(_mm256_srli_epi32(pa, 8 * c), bytes);
            const __m256i b = _mm256_and_si256(_mm256_srli_epi32(pb, 8 * c), bytes);
            const __m256i step = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, _mm256_sub_epi32(a, b)), rounding), 16);
            pixels = _mm256_or_si256(pixels, _mm256_slli_epi32(_mm256_and_si256(_mm256_sub_epi32(a, step), bytes), 8 * c));
        }
        if constexpr (PS == 4) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * x), pixels);
        } else if constexpr (PS == 3) {
            // Each half's four pixels packed into its first twelve bytes.
            const __m256i packed = _mm256_shuffle_epi8(
                pixels, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                         9, 10, 12, 13, 14, -1, -1, -1, -1));
            alignas(32) BYTE out[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(out), packed);
            std::memcpy(d + 3 * x, out, 12);
            std::memcpy(d + 3 * x + 12, out + 16, 12);
        } else {
            const __m256i words = _mm256_packus_epi32(pixels, pixels);
            const __m256i eight = _mm256_packus_epi16(words, words);
            const uint32_t low = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(eight)));
            const uint32_t high = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(eight, 1)));
            std::memcpy(d + x, &low, 4);
            std::memcpy(d + x + 4, &high, 4);
        }
    }
    return x;
}

bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// One output row of the bilinear mode for pixels of PS bytes. The sums stay within 32 bits: a
// weight is below 65536 and a difference of two samples within 255 either way.
template <int PS>
void BilinearRow(BYTE* d, const BYTE* A, const BYTE* B, int fy, int ow, int ps, int limit, const int* colA,
                 const int* colB, const int* weight) {
    const int n = PS ? PS : ps;
    if (fy == 0) {
        int x = 0;
#if defined(__x86_64__)
        if constexpr (PS != 0)
            if (HasAvx2())
                x = BilinearAcrossAvx2<PS>(d, A, ow, limit, colA, colB, weight);
#endif
        // Between two samples the value stays between them: no limits to apply.
        for (; x < ow; ++x) {
            const BYTE* pa = A + colA[x];
            const BYTE* pb = A + colB[x];
            const int fx = weight[x];
            for (int c = 0; c < n; ++c) {
                const int Aa = pa[c], Ab = pb[c];
                d[x * n + c] = static_cast<BYTE>(Aa - ((fx * (Aa - Ab) + 0x7FFF) >> 16));
            }
        }
        return;
    }
    for (int x = 0; x < ow; ++x) {
        const int a = colA[x], b = colB[x], fx = weight[x];
        for (int c = 0; c < n; ++c) {
            const int Aa = A[a + c], Ab = A[b + c], Ba = B[a + c], Bb = B[b + c];
            const int top = fx * (Ab - Aa) + 65536 * Aa;
            const int bottom = fx * (Bb - Ba) + 65536 * Ba;
            d[x * n + c] = Limit((top + fy * ((bottom - top + 0x8000) >> 16) + 0x8000) >> 16);
        }
    }
}

}  // namespace

void DibScale::Bilinear(Dib& out, const Dib& in) {
    const int ow = out.Width(), oh = out.Height(), ps = out.PixelSize();
    const int iw = in.Width(), ih = in.Height();
    const long long across = static_cast<long long>(iw) * 65536 / ow;
    const long long down = static_cast<long long>(ih) * 65536 / oh;
    // The two source columns and the weight of every output column, the same for all rows.
    std::vector<int> colA(static_cast<size_t>(ow)), colB(static_cast<size_t>(ow)), weight(static_cast<size_t>(ow));
    for (int x = 0; x < ow; ++x) {
        const long long q = x * across;
        const int a = static_cast<int>(q >> 16);
        colA[x] = a * ps;
        colB[x] = (a + 1 < iw ? a + 1 : a) * ps;
        weight[x] = static_cast<int>(q & 0xFFFF);
    }
    Rows src(in), dst(out);
    m_nTotal = oh;
    for (int y = 0; y < oh; ++y) {
        if (!Progress())
            return;
        const long long p = y * down;
        const int rowA = static_cast<int>(p >> 16);
        const int rowB = rowA + 1 < ih ? rowA + 1 : rowA;
        const int fy = static_cast<int>(p & 0xFFFF);
        const BYTE* A = src.Row(rowA);
        const BYTE* B = src.Row(rowB);
        BYTE* d = dst.Row(y);
        switch (ps) {
        case 3: BilinearRow<3>(d, A, B, fy, ow, ps, iw * ps, colA.data(), colB.data(), weight.data()); break;
        case 4: BilinearRow<4>(d, A, B, fy, ow, ps, iw * ps, colA.data(), colB.data(), weight.data()); break;
        case 1: BilinearRow<1>(d, A, B, fy, ow, ps, iw * ps, colA.data(), colB.data(), weight.data()); break;
        default: BilinearRow<0>(d, A, B, fy, ow, ps, iw * ps, colA.data(), colB.data(), weight.data()); break;
        }
    }
}

void DibScale::HorizontalPass(Dib& out, const Dib& in) {
    const int iw = in.Width(), ow = out.Width(), oh = out.Height(), ps = out.PixelSize();
    std::vector<int> line(static_cast<size_t>(iw)), result(static_cast<size_t>(ow));
    Rows src(in), dst(out);
    for (int y = 0; y < oh; ++y) {
        if (!Progress())
            return;
        const BYTE* s = src.Row(y);
        BYTE* d = dst.Row(y);
        for (int c = 0; c < ps; ++c) {
            for (int x = 0; x < iw; ++x)
                line[x] = s[x * ps + c];
            Resample(line.data(), iw, result.data(), ow);
            for (int x = 0; x < ow; ++x)
                d[x * ps + c] = Limit(result[x]);
        }
    }
}

void DibScale::VerticalPass(Dib& out, const Dib& in) {
    const int ih = in.Height(), ow = out.Width(), oh = out.Height(), ps = out.PixelSize();
    std::vector<int> column(static_cast<size_t>(ih)), result(static_cast<size_t>(oh));
    Rows src(in), dst(out);
    for (int x = 0; x < ow; ++x) {
        if (!Progress())
            return;
        for (int c = 0; c < ps; ++c) {
            for (int y = 0; y < ih; ++y)
                column[y] = src.Row(y)[x * ps + c];
            Resample(column.data(), ih, result.data(), oh);
            for (int y = 0; y < oh; ++y)
                dst.Row(y)[x * ps + c] = Limit(result[y]);
        }
    }
}

// ---- separable modes by rows ----------------------------------------------------------------------
// The same arithmetic as Resample, laid out for speed. Each axis is planned once (levels, taps and
// weights of every output). Across, a vector holds a pixel's channels of a block of rows (two rows of
// colour pixels, padded to four lanes each, or eight grey rows), so that each tap of the filter is
// one operation on all of them, and the filter's interior runs without index clamps. Down the
// picture, whole rows are filtered, each level of the pyramid keeping a small window of its latest
// rows. A pyramid is a level deeper than the one before for every halving; its values grow by at
// most a quarter a level, so they stay inside 32 bits while it is at most kMaxLevels deep.

namespace {

constexpr int kMaxLevels = 16;

// How n samples become m along one axis.
struct AxisPlan {
    enum Kind { linear, pick, mix } kind = linear;
    std::vector<int> counts;  // samples of each level: counts[0] = n, then one per halving
    int weight = 0;           // mix: how far the ratio lies above 1 (R & 0xFFFF)
    struct Tap {
        int i, i1, j, j1, fi, fj;
    };
    std::vector<Tap> taps;  // per output: fine (or input) samples i, i1 at fi; coarse j, j1 at fj

    int Levels() const { return static_cast<int>(counts.size()) - 1; }

    // False where the axis needs an enlargement kernel (modes 3 and 4) or too deep a pyramid.
    bool Make(int n, int m, int mode) {
        counts.assign(1, n);
        taps.resize(static_cast<size_t>(m));
        auto clamp = [](long long i, int count) { return static_cast<int>(i < count ? i : count - 1); };
        if (m >= n) {
            if (mode != 2)
                return false;
            kind = linear;
            const long long step = static_cast<long long>(n) * 65536 / m;
            for (int k = 0; k < m; ++k) {
                long long c = k * step;
                taps[k] = {clamp(c >> 16, n), clamp((c >> 16) + 1, n), 0, 0, static_cast<int>(c & 0xFFFF), 0};
            }
            return true;
        }
        long long R = static_cast<long long>(n) * 65536 / m;
        counts.push_back((n + 1) / 2);
        while (R > 0x20000) {
            R /= 2;
            counts.push_back((counts.back() + 1) / 2);
        }
        if (Levels() > kMaxLevels)
            return false;
        const int fine = counts[counts.size() - 2], coarse = counts.back();
        if (R == 0x20000) {
            kind = pick;
            for (int k = 0; k < m; ++k)
                taps[k] = {0, 0, clamp(k, coarse), 0, 0, 0};
            return true;
        }
        kind = mix;
        weight = static_cast<int>(R & 0xFFFF);
        for (int k = 0; k < m; ++k) {
            long long c = k * R, c2 = c / 2;
            taps[k] = {clamp(c >> 16, fine),           clamp((c >> 16) + 1, fine), clamp(c2 >> 16, coarse),
                       clamp((c2 >> 16) + 1, coarse), static_cast<int>(c & 0xFFFF), static_cast<int>(c2 & 0xFFFF)};
        }
        return true;
    }
};

// f(0) .. f(N - 1), written out, so that the channels of a pixel make one straight-line block.
template <int N, class F>
inline void Each(F f) {
    [&]<int... c>(std::integer_sequence<int, c...>) { (f(c), ...); }(std::make_integer_sequence<int, N>{});
}

// The three ways an output comes from its taps, on 32 bits.
inline int Linear(int a, int b, int fraction) { return (a * (65536 - fraction) + fraction * b + 0x8000) >> 16; }
inline int Mixed(int f0, int f1, int fi, int c0, int c1, int fj, int weight) {
    int f = f0 * 65536 + fi * (f1 - f0);
    int g = c0 * 65536 + fj * (c1 - c0);
    return (f + weight * ((g - f + 0x8000) >> 16) + 0x8000) >> 16;
}

// Vectors of the compiler's: eight 16-bit or four 32-bit lanes.
using Lanes16 = short __attribute__((vector_size(16)));
using Lanes32 = int __attribute__((vector_size(16)));

// The 2:1 filter on whole vectors: n in, (n + 1) / 2 out. The values a pyramid of at most
// kMaxShortLevels levels holds, and the sums the filter makes of them, fit 16-bit lanes.
template <class V>
void HalveVectors(const V* __restrict in, int n, V* __restrict out) {
    constexpr int sign = 8 * sizeof(V{}[0]) - 1;
    const int h = (n + 1) / 2;
    auto at = [&](int i) { return in[i < n ? i : n - 1]; };
    if (h <= 0)
        return;
    out[0] = (at(0) + at(1) + 1) >> 1;
    if (h >= 2)
        out[h - 1] = (at(2 * h - 3) + at(2 * h - 2) + 1) >> 1;
    if (h >= 3) {
        out[1] = (at(1) + 2 * at(2) + at(3) + 2) >> 2;
        // (-4 a + 4 b + 10 c + 12 d + 10 e + 4 f - 4 g + 16) >> 5, every weight halved; a negative
        // result becomes 0.
        for (int k = 2; k < h - 2; ++k) {
            const V* p = in + 2 * k;
            V outer = p[-2] + p[2] - p[-4] - p[4];
            V inner = p[-1] + p[1];
            V v = (2 * outer + 5 * inner + 6 * p[0] + 8) >> 4;
            out[k] = v & ~(v >> sign);
        }
        out[h - 2] = (at(2 * h - 5) + 2 * at(2 * h - 4) + at(2 * h - 3) + 2) >> 2;
    }
}

constexpr int kMaxShortLevels = 8;

// Rows across, a block at a time: the lanes of one vector hold a pixel's channels (padded to four)
// of each row of the block, or one grey pixel of each. Out come the limited results, PS interleaved
// integers per pixel, row by row.
template <int PS, class V>
class RowScaler {
public:
    static constexpr int kLanes = sizeof(V) / sizeof(V{}[0]);
    static constexpr int kStride = PS == 1 ? 1 : 4;  // lanes of one row's pixel
    static constexpr int kRows = kLanes / kStride;

    RowScaler(const AxisPlan& plan, const Rows& source, int height)
        : m_plan(plan), m_source(source), m_height(height), m_width(static_cast<int>(plan.taps.size()) * PS) {
        const size_t n = static_cast<size_t>(plan.counts[0]);
        m_line.assign(n, V{});
        m_a.assign(n / 2 + 1, V{});
        m_b.assign(n / 2 + 1, V{});
        m_out.assign(static_cast<size_t>(kRows) * m_width, 0);
        // room for the last pixel's 64-bit load
        for (auto& wide : m_wide)
            wide.assign(n * PS + 4, 0);
    }

    const int* Row(int y) {
        const int base = y - y % kRows;
        if (base != m_base) {
            Block(base);
            m_base = base;
        }
        return m_out.data() + static_cast<size_t>(y - base) * m_width;
    }

private:
    void Block(int base) {
        const AxisPlan& plan = m_plan;
        const int n = plan.counts[0], m = static_cast<int>(plan.taps.size());
        const BYTE* rows[kRows];
        for (int r = 0; r < kRows; ++r)
            rows[r] = m_source.Row(base + r < m_height ? base + r : m_height - 1);
        V* line = m_line.data();
        if constexpr (kLanes == 8 && kRows == 2) {
            // Each row widened to 16 bits as it lies, then a pixel's channels are one 64-bit load
            // (the channel after them masked off) for each half of the vector.
            const uint64_t mask = PS == 4 ? ~0ull : (1ull << (16 * PS)) - 1;
            Each<kRows>([&](int r) {
                short* wide = m_wide[r].data();
                for (int i = 0; i < n * PS; ++i)
                    wide[i] = rows[r][i];
            });
            for (int x = 0; x < n; ++x) {
                uint64_t half[2];
                std::memcpy(&half[0], m_wide[0].data() + x * PS, 8);
                std::memcpy(&half[1], m_wide[1].data() + x * PS, 8);
                half[0] &= mask;
                half[1] &= mask;
                std::memcpy(&line[x], half, sizeof half);
            }
        } else {
            for (int x = 0; x < n; ++x) {
                V v = {};
                Each<kRows>([&](int r) { Each<PS>([&](int c) { v[r * kStride + c] = rows[r][x * PS + c]; }); });
                line[x] = v;
            }
        }
        int* out = m_out.data();
        // Each result lane back to its row and channel.
        auto put = [&](int k, auto value) {
            Each<kRows>([&](int r) {
                Each<PS>([&](int c) { out[r * m_width + k * PS + c] = Limit(value(r * kStride + c)); });
            });
        };
        const AxisPlan::Tap* taps = plan.taps.data();
        if (plan.kind == AxisPlan::linear) {
            for (int k = 0; k < m; ++k) {
                const AxisPlan::Tap& t = taps[k];
                const V &a = line[t.i], &b = line[t.i1];
                put(k, [&](int l) { return Linear(a[l], b[l], t.fi); });
            }
            return;
        }
        // The levels alternate between the two work rows, as in Resample.
        const V* fine = line;
        V* coarse = m_a.data();
        HalveVectors(fine, n, coarse);
        for (int level = 2; level <= plan.Levels(); ++level) {
            fine = coarse;
            coarse = coarse == m_a.data() ? m_b.data() : m_a.data();
            HalveVectors(fine, plan.counts[level - 1], coarse);
        }
        if (plan.kind == AxisPlan::pick) {
            for (int k = 0; k < m; ++k) {
                const V& a = coarse[taps[k].j];
                put(k, [&](int l) { return static_cast<int>(a[l]); });
            }
            return;
        }
        for (int k = 0; k < m; ++k) {
            const AxisPlan::Tap& t = taps[k];
            const V &f0 = fine[t.i], &f1 = fine[t.i1], &c0 = coarse[t.j], &c1 = coarse[t.j1];
            put(k, [&](int l) { return Mixed(f0[l], f1[l], t.fi, c0[l], c1[l], t.fj, plan.weight); });
        }
    }

    const AxisPlan& m_plan;
    const Rows& m_source;
    const int m_height, m_width;
    int m_base = -1;
    std::vector<V> m_line, m_a, m_b;
    std::vector<short> m_wide[2];
    std::vector<int> m_out;
};

// The vertical pyramid over whole rows of width integers. Level 0 rows come from the horizontal
// pass when first asked for; each further level keeps a window of its latest rows, enough for
// every row still to be made from it.
class RowPyramid {
public:
    static constexpr int kWindow = 16;

    RowPyramid(const AxisPlan& plan, int width, std::function<bool(int, int*)> source)
        : m_plan(plan), m_width(width), m_source(std::move(source)) {
        const size_t levels = plan.counts.size();
        m_rows.resize(levels);
        m_made.assign(levels, 0);
        for (auto& rows : m_rows)
            rows.assign(static_cast<size_t>(kWindow) * width, 0);
    }

    // Row r of a level (clamped to its last row); null when the source stopped.
    const int* Row(int level, int r) {
        const int count = m_plan.counts[level];
        if (r >= count)
            r = count - 1;
        while (m_made[level] <= r) {
            if (!Make(level, m_made[level]))
                return NULL;
            ++m_made[level];
        }
        return Slot(level, r);
    }

private:
    int* Slot(int level, int r) { return m_rows[level].data() + static_cast<size_t>(r % kWindow) * m_width; }

    bool Make(int level, int k) {
        int* __restrict out = Slot(level, k);
        if (level == 0)
            return m_source(k, out);
        const int below = level - 1, h = m_plan.counts[level];
        const int w = m_width;
        // Rows in ascending order, made highest first so that the others are in the window.
        const int* r[7];
        auto take = [&](std::initializer_list<int> indices) {
            const int* index = indices.begin();
            for (int t = static_cast<int>(indices.size()) - 1; t >= 0; --t)
                if (!(r[t] = Row(below, index[t])))
                    return false;
            return true;
        };
        if (k == 0 || (h >= 2 && k == h - 1)) {
            int first = k == 0 ? 0 : 2 * h - 3;
            if (!take({first, first + 1}))
                return false;
            for (int x = 0; x < w; ++x)
                out[x] = (r[0][x] + r[1][x] + 1) >> 1;
        } else if (k == 1 || k == h - 2) {
            int first = k == h - 2 ? 2 * h - 5 : 1;
            if (!take({first, first + 1, first + 2}))
                return false;
            for (int x = 0; x < w; ++x)
                out[x] = (r[0][x] + 2 * r[1][x] + r[2][x] + 2) >> 2;
        } else {
            if (!take({2 * k - 4, 2 * k - 2, 2 * k - 1, 2 * k, 2 * k + 1, 2 * k + 2, 2 * k + 4}))
                return false;
            for (int x = 0; x < w; ++x) {
                int v = (-4 * r[0][x] + 4 * r[1][x] + 10 * r[2][x] + 12 * r[3][x] + 10 * r[4][x] + 4 * r[5][x] -
                         4 * r[6][x] + 16) >>
                        5;
                out[x] = v < 0 ? 0 : v;
            }
        }
        return true;
    }

    const AxisPlan& m_plan;
    const int m_width;
    std::function<bool(int, int*)> m_source;
    std::vector<std::vector<int>> m_rows;
    std::vector<int> m_made;
};

// Scales by rows; progress is asked before each input row and each output row and stops the job
// when it answers false.
template <int PS, class V, class Progress>
void SeparableRows(Dib& out, const Dib& in, const AxisPlan& across, const AxisPlan& down, Progress progress) {
    const int oh = out.Height(), ih = in.Height();
    const int ow = out.Width();
    const int width = ow * PS;
    Rows src(in), dst(out);
    RowScaler<PS, V> scaler(across, src, ih);
    std::vector<int> line(static_cast<size_t>(width));
    auto store = [&](const int* values, BYTE* row) {
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<BYTE>(values[x]);
    };
    if (oh == ih) {
        for (int y = 0; y < oh; ++y) {
            if (!progress())
                return;
            store(scaler.Row(y), dst.Row(y));
        }
        return;
    }
    RowPyramid pyramid(down, width, [&](int y, int* row) {
        if (!progress())
            return false;
        std::memcpy(row, scaler.Row(y), static_cast<size_t>(width) * sizeof(int));
        return true;
    });
    const int top = down.Levels();
    for (int y = 0; y < oh; ++y) {
        if (!progress())
            return;
        const AxisPlan::Tap& t = down.taps[y];
        int* __restrict result = line.data();
        if (down.kind == AxisPlan::linear) {
            const int* b = pyramid.Row(0, t.i1);
            const int* a = pyramid.Row(0, t.i);
            if (!a || !b)
                return;
            for (int x = 0; x < width; ++x)
                result[x] = Limit(Linear(a[x], b[x], t.fi));
        } else if (down.kind == AxisPlan::pick) {
            const int* c = pyramid.Row(top, t.j);
            if (!c)
                return;
            for (int x = 0; x < width; ++x)
                result[x] = Limit(c[x]);
        } else {
            // The coarse rows first: making them moves the fine level on.
            const int* c1 = pyramid.Row(top, t.j1);
            const int* c0 = pyramid.Row(top, t.j);
            const int* f1 = pyramid.Row(top - 1, t.i1);
            const int* f0 = pyramid.Row(top - 1, t.i);
            if (!c1 || !c0 || !f1 || !f0)
                return;
            for (int x = 0; x < width; ++x)
                result[x] = Limit(Mixed(f0[x], f1[x], t.fi, c0[x], c1[x], t.fj, down.weight));
        }
        store(result, dst.Row(y));
    }
}

}  // namespace

BOOL DibScale::Separable(Dib& out, const Dib& in) {
    AxisPlan across, down;
    if (!across.Make(in.Width(), out.Width(), m_nMode) || !down.Make(in.Height(), out.Height(), m_nMode))
        return FALSE;
    m_nTotal = out.Height() == in.Height() ? out.Height() : in.Height() + out.Height();
    auto progress = [this] { return Progress() != FALSE; };
    // 16-bit lanes take two rows (eight grey ones) at a time where the pyramid is shallow enough.
    const bool shortLanes = across.Levels() <= kMaxShortLevels;
    switch (out.PixelSize()) {
    case 1:
        shortLanes ? SeparableRows<1, Lanes16>(out, in, across, down, progress)
                   : SeparableRows<1, Lanes32>(out, in, across, down, progress);
        return TRUE;
    case 2:
        shortLanes ? SeparableRows<2, Lanes16>(out, in, across, down, progress)
                   : SeparableRows<2, Lanes32>(out, in, across, down, progress);
        return TRUE;
    case 3:
        shortLanes ? SeparableRows<3, Lanes16>(out, in, across, down, progress)
                   : SeparableRows<3, Lanes32>(out, in, across, down, progress);
        return TRUE;
    case 4:
        shortLanes ? SeparableRows<4, Lanes16>(out, in, across, down, progress)
                   : SeparableRows<4, Lanes32>(out, in, across, down, progress);
        return TRUE;
    default:
        return FALSE;
    }
}

DibScale::DibScale(Dib* destination, Dib* source, int mode, int (*progress)(double))
    : m_nDone(0), m_pfnProgress(progress), m_nTotal(0), m_bCancelled(FALSE), m_nMode(mode) {
    if (!destination || !source || destination->Width() <= 0 || destination->Height() <= 0 ||
        source->Width() <= 0 || source->Height() <= 0 || !destination->GetBits() || !source->GetBits())
        return;
    const int dw = destination->Width(), dh = destination->Height();
    const int sw = source->Width(), sh = source->Height();
    if (m_nMode == 2 && dw >= (4 * sw) / 5 && dh >= (4 * sh) / 5)
        m_nMode = 1;

    // Bring the source to the destination's format first.
    Dib converted;
    const Dib* in = source;
    const int bits = destination->BitCount();
    if (source->BitCount() != bits || (source->BitCount() == 8 && !source->IsGreyScale())) {
        if (bits == 24) {
            if (!converted.Create(sw, sh, 24) || !converted.Copy(*source))
                return;
        } else if (bits == 8) {
            if (!converted.MapToGreyScale(*source))
                return;
        } else {
            // Nothing sensible can be made for other depths: the destination stays as it was.
            DIB_TRACE("DibScale: invalid pixel size\n");
            return;
        }
        in = &converted;
    }
    // Both pictures must have plain rows of the same pixel size.
    if (in->BitCount() != bits || in->LineSize() <= 0 || destination->LineSize() <= 0 ||
        (in->Compression() != BI_RGB && in->Compression() != BI_BITFIELDS))
        return;

    switch (m_nMode) {
    case 0:
        Nearest(*destination, *in);
        return;
    case 1:
        Bilinear(*destination, *in);
        return;
    default:
        break;
    }
    if (dh == sh && dw == sw) {
        destination->Copy(*in);
        return;
    }
    if (Separable(*destination, *in))
        return;
    if (dh == sh) {
        m_nTotal = dh;
        HorizontalPass(*destination, *in);
        return;
    }
    Dib temporary;
    if (!temporary.Create(dw, sh, bits))
        return;
    m_nTotal = sh + dw;
    HorizontalPass(temporary, *in);
    if (!m_bCancelled)
        VerticalPass(*destination, temporary);
}

}  // inline namespace KAVLO_DIB_NS
