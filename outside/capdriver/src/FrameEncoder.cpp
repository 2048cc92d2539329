#include "capdriver/FrameEncoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace capdriver {
namespace {

constexpr int kRowBytes = 105;
constexpr DWORD kCodedBytes = kRowBytes * kCaptureHeight;
constexpr DWORD kPlaneBytes = kCaptureWidth * kCaptureHeight;
constexpr DWORD kChromaBytes = (kCaptureWidth / 4) * (kCaptureHeight / 4);
constexpr DWORD kSampleBytes = 5 * kCaptureHeight;
// The bytes of a coded row that the box samples for scene detection.
constexpr int kSampleOffsets[5] = {25, 36, 57, 78, 99};

BITMAPINFOHEADER Header(DWORD compression, WORD bits, DWORD size) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = kCaptureWidth;
    h.biHeight = kCaptureHeight;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    h.biSizeImage = size;
    return h;
}

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

// The picture's byte formulas are written in doubles (0.299 R + 0.587 G + 0.114 B and so on); the
// work is done on the same formulas scaled to whole numbers, which give the same bytes wherever
// the exact value is not a half: the doubles' rounding error (far below 1e-9) cannot cross a
// rounding boundary that lies at least 1/16,000,000 away. On an exact half the doubles may fall
// either side, so there the double formula itself decides.

// 1000 times a pixel's luminance; byte 0 counts as red.
inline int Luma1000(const uint8_t* p) { return 299 * p[0] + 587 * p[1] + 114 * p[2]; }
inline double Luma(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

// Clamp(n / d) for whole numbers (d even); -1 when n / d + 1/2 is a whole number.
inline int RoundedByte(int64_t n, int64_t d) {
    const int64_t m = n + d / 2;
    if (m % d == 0)
        return -1;
    return m < 0 ? 0 : int(std::min<int64_t>(m / d, 255));
}

const uint8_t* SourceRow(const uint8_t* rgb, int row) {
    return rgb + size_t(kCaptureHeight - 1 - row) * kCaptureWidth * 3;
}

// A 4 by 4 block's colour difference bytes as the double formula gives them.
void ChromaInDoubles(const uint8_t* rgb, int by, int bx, uint8_t* u, uint8_t* v) {
    double su = 0, sv = 0;
    for (int k = 0; k < 16; ++k) {
        const uint8_t* p = SourceRow(rgb, 4 * by + k / 4) + 3 * (4 * bx + k % 4);
        const double luma = Luma(p);
        su += 0.564 * (p[2] - luma);
        sv += 0.713 * (p[0] - luma);
    }
    *u = Clamp(128 + su / 16);
    *v = Clamp(128 + sv / 16);
}

// A scene sample: the mean luminance of the 32 pixels from p, given 1000 times their sum.
uint8_t SampleByte(const uint8_t* p, int sum) {
    const int b = RoundedByte(sum, 32000);
    if (b >= 0)
        return uint8_t(b);
    double exact = 0;
    for (int x = 0; x < 32; ++x)
        exact += Luma(p + 3 * x);
    return Clamp(exact / 32);
}


// A row's sums over each block of four pixels (luminance in thousandths, blue, red), and its pixels
// whose luminance lies on an exact half (bit k of halves[g] for pixel 8g + k): their bytes are to
// be taken from the double formula.
struct RowSums {
    int luma[kCaptureWidth / 4];
    int blue[kCaptureWidth / 4];
    int red[kCaptureWidth / 4];
    uint8_t halves[kCaptureWidth / 8];
};

// One row: its luminance bytes into y and its sums; true when a pixel lies on an exact half.
bool LumaRowPlain(const uint8_t* p, uint8_t* y, RowSums& sums) {
    bool half = false;
    for (int bx = 0; bx < kCaptureWidth / 4; ++bx) {
        int lumas = 0, blue = 0, red = 0;
        if (bx % 2 == 0)
            sums.halves[bx / 2] = 0;
        for (int k = 0; k < 4; ++k, p += 3) {
            const int luma = Luma1000(p);
            const int m = luma + 500;  // never past 255,500: no clamping
            y[4 * bx + k] = uint8_t(m / 1000);
            if (m % 1000 == 0) {
                sums.halves[bx / 2] |= uint8_t(1 << (4 * (bx % 2) + k));
                half = true;
            }
            lumas += luma;
            blue += p[2];
            red += p[0];
        }
        sums.luma[bx] = lumas;
        sums.blue[bx] = blue;
        sums.red[bx] = red;
    }
    return half;
}

#if defined(__x86_64__)
// Eight pixels at a time, two blocks of four, one in each half of the register. The division by
// 1000 goes through single floats: the numbers stay below 2^24, so the quotient is exact on a
// multiple and at least 1/1000 clear of the next whole number otherwise.
__attribute__((target("avx2"))) bool LumaRowVector(const uint8_t* p, uint8_t* y, RowSums& sums) {
    const __m256i redGreen = _mm256_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1, 0, -1, 1, -1, 3,
                                              -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m256i blueOnly = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1,
                                              -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m256i redOnly = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1, -1,
                                             3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
    const __m256i redGreenWeights = _mm256_set1_epi32(299 | 587 << 16);
    const __m256i blueWeight = _mm256_set1_epi32(114);
    const __m256i rounding = _mm256_set1_epi32(500);
    const __m256 thousand = _mm256_set1_ps(1000.0f);
    int anyHalf = 0;
    alignas(32) uint8_t last[32] = {};
    for (int x = 0; x < kCaptureWidth; x += 8) {
        const uint8_t* q = p + 3 * x;
        if (x + 8 == kCaptureWidth) {
            std::memcpy(last, q, 24);  // the loads would reach four bytes past the row
            q = last;
        }
        const __m256i pixels = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 12)), 1);
        const __m256i blue = _mm256_shuffle_epi8(pixels, blueOnly);
        const __m256i red = _mm256_shuffle_epi8(pixels, redOnly);
        const __m256i luma = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(pixels, redGreen), redGreenWeights),
                                              _mm256_madd_epi16(blue, blueWeight));
        const __m256 m = _mm256_cvtepi32_ps(_mm256_add_epi32(luma, rounding));
        const __m256 quotient = _mm256_round_ps(_mm256_div_ps(m, thousand), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const int halves = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_mul_ps(quotient, thousand), m, _CMP_EQ_OQ));
        sums.halves[x / 8] = uint8_t(halves);
        anyHalf |= halves;
        const __m256i q32 = _mm256_cvttps_epi32(quotient);
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(q32, q32), _mm256_setzero_si256());
        const uint32_t left = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
        const uint32_t right = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
        std::memcpy(y + x, &left, 4);
        std::memcpy(y + x + 4, &right, 4);
        // Each half's four luminances, blues and reds added up: {luma, blue, red, red} per half.
        const __m256i pairs = _mm256_hadd_epi32(luma, blue);
        const __m256i reds = _mm256_hadd_epi32(red, red);
        alignas(32) int32_t total[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(total), _mm256_hadd_epi32(pairs, reds));
        const int bx = x / 4;
        sums.luma[bx] = total[0], sums.blue[bx] = total[1], sums.red[bx] = total[2];
        sums.luma[bx + 1] = total[4], sums.blue[bx + 1] = total[5], sums.red[bx + 1] = total[6];
    }
    return anyHalf != 0;
}

bool VectorRowsAvailable() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#else
bool VectorRowsAvailable() { return false; }
#endif

std::atomic<bool> g_useVectorRows{true};

bool LumaRow(const uint8_t* p, uint8_t* y, RowSums& sums) {
#if defined(__x86_64__)
    if (g_useVectorRows.load(std::memory_order_relaxed) && VectorRowsAvailable())
        return LumaRowVector(p, y, sums);
#endif
    return LumaRowPlain(p, y, sums);
}
}  // namespace

void SceneSamples(const uint8_t* rgb, uint8_t* samples) {
    for (int row = 0; row < kCaptureHeight; ++row) {
        const uint8_t* p = SourceRow(rgb, row);
        for (int k = 0; k < 5; ++k) {
            int sum = 0;
            for (int x = 32 * k; x < 32 * k + 32; ++x)
                sum += Luma1000(p + 3 * x);
            samples[5 * row + k] = SampleByte(p + 3 * 32 * k, sum);
        }
    }
}

void UseVectorRows(bool use) { g_useVectorRows = use; }

void EncodeYvu9(const uint8_t* rgb, uint8_t* out) {
    // Planes top-down: luminance, then the two chroma planes of 4 by 4 blocks (blue difference
    // first), then the scene samples.
    uint8_t* y = out;
    uint8_t* u = y + kPlaneBytes;
    uint8_t* v = u + kChromaBytes;
    uint8_t* samples = v + kChromaBytes;
    constexpr int kBlocks = kCaptureWidth / 4;
    for (int by = 0; by < kCaptureHeight / 4; ++by) {
        // 1000 times the block's summed differences B - Y and R - Y.
        int du[kBlocks] = {}, dv[kBlocks] = {};
        for (int dy = 0; dy < 4; ++dy) {
            const int row = 4 * by + dy;
            const uint8_t* source = SourceRow(rgb, row);
            uint8_t* yr = y + row * kCaptureWidth;
            RowSums sums;
            if (LumaRow(source, yr, sums))
                for (int g = 0; g < kCaptureWidth / 8; ++g)
                    for (int k = 0; k < 8; ++k)
                        if (sums.halves[g] >> k & 1)
                            yr[8 * g + k] = Clamp(Luma(source + 3 * (8 * g + k)));
            for (int bx = 0; bx < kBlocks; ++bx) {
                du[bx] += 1000 * sums.blue[bx] - sums.luma[bx];
                dv[bx] += 1000 * sums.red[bx] - sums.luma[bx];
            }
            for (int k = 0; k < 5; ++k) {
                int band = 0;
                for (int bx = 8 * k; bx < 8 * k + 8; ++bx)
                    band += sums.luma[bx];
                samples[5 * row + k] = SampleByte(source + 3 * 32 * k, band);
            }
        }
        for (int bx = 0; bx < kBlocks; ++bx) {
            const int bu = RoundedByte(128 * 16000000LL + 564LL * du[bx], 16000000);
            const int bv = RoundedByte(128 * 16000000LL + 713LL * dv[bx], 16000000);
            uint8_t* ub = u + by * kBlocks + bx;
            uint8_t* vb = v + by * kBlocks + bx;
            if (bu < 0 || bv < 0)
                ChromaInDoubles(rgb, by, bx, ub, vb);
            else
                *ub = uint8_t(bu), *vb = uint8_t(bv);
        }
    }
}

DWORD FrameBytes(DWORD fourcc) {
    switch (fourcc) {
    case kFourccVmra:
        return kCodedBytes;
    case kFourccNbxl:
        return kCodedBytes / 2;
    case kFourccYvu9:
        return kPlaneBytes + 2 * kChromaBytes + kSampleBytes;
    default:
        return 0;
    }
}

BITMAPINFOHEADER SampleHeader(DWORD fourcc) {
    return Header(fourcc, fourcc == kFourccYvu9 ? 9 : 24, FrameBytes(fourcc) + 4);
}

LONGLONG SampleTime(int standard) { return standard == 1 ? 800000 : 667334; }

FrameEncoder::~FrameEncoder() { Close(); }

bool FrameEncoder::Open() {
    if (m_hic)
        return true;
    m_hic = ICOpen(ICTYPE_VIDEO, kFourccVmra, ICMODE_COMPRESS);
    if (!m_hic)
        return false;
    BITMAPINFOHEADER in = Header(BI_RGB, 24, kCaptureWidth * kCaptureHeight * 3);
    BITMAPINFOHEADER out = Header(kFourccVmra, 24, kCodedBytes);
    if (ICCompressBegin(m_hic, &in, &out) != ICERR_OK) {
        Close();
        return false;
    }
    m_begun = true;
    m_coded.assign(kCodedBytes, 0);
    return true;
}

void FrameEncoder::Close() {
    if (m_hic) {
        if (m_begun)
            ICCompressEnd(m_hic);
        ICClose(m_hic);
    }
    m_hic = nullptr;
    m_begun = false;
}

bool FrameEncoder::Coded(const uint8_t* rgb) {
    if (!m_hic)
        return false;
    BITMAPINFOHEADER in = Header(BI_RGB, 24, kCaptureWidth * kCaptureHeight * 3);
    BITMAPINFOHEADER out = Header(kFourccVmra, 24, kCodedBytes);
    DWORD flags = 0;
    if (ICCompress(m_hic, 0, &out, m_coded.data(), &in, const_cast<uint8_t*>(rgb), nullptr, &flags, 0, 0, 0,
                   nullptr, nullptr) != ICERR_OK)
        return false;
    Samples(rgb);
    return true;
}

// The codec leaves the marker slots of each coded row empty; the box puts its scene samples there.
void FrameEncoder::Samples(const uint8_t* rgb) {
    uint8_t samples[kSampleBytes];
    SceneSamples(rgb, samples);
    for (int row = 0; row < kCaptureHeight; ++row)
        for (int k = 0; k < 5; ++k)
            m_coded[size_t(row) * kRowBytes + kSampleOffsets[k]] = samples[5 * row + k];
}

bool FrameEncoder::Encode(DWORD fourcc, const uint8_t* rgb, std::vector<uint8_t>& out) {
    const DWORD bytes = FrameBytes(fourcc);
    if (!bytes || !m_hic)
        return false;
    if (fourcc != kFourccYvu9 && !Coded(rgb))
        return false;
    out.resize(bytes);
    if (fourcc == kFourccVmra) {
        std::memcpy(out.data(), m_coded.data(), kCodedBytes);
        return true;
    }
    if (fourcc == kFourccNbxl) {
        // Half height: the even coded rows, each a row of its own.
        for (int r = 0; r < kCaptureHeight / 2; ++r)
            std::memcpy(out.data() + r * kRowBytes, m_coded.data() + 2 * r * kRowBytes, kRowBytes);
        return true;
    }
    EncodeYvu9(rgb, out.data());
    return true;
}

}  // namespace capdriver
