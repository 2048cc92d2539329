#include "capdriver/FrameEncoder.h"

#include <algorithm>
#include <cstring>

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
            const uint8_t* p = source;
            uint8_t* yr = y + row * kCaptureWidth;
            int bands[5] = {};
            bool half = false;
            for (int bx = 0; bx < kBlocks; ++bx) {
                int lumas = 0, su = 0, sv = 0;
                for (int k = 0; k < 4; ++k, p += 3) {
                    const int luma = Luma1000(p);
                    const int m = luma + 500;  // never past 255,500: no clamping
                    yr[4 * bx + k] = uint8_t(m / 1000);
                    half |= m % 1000 == 0;
                    lumas += luma;
                    su += 1000 * p[2] - luma;
                    sv += 1000 * p[0] - luma;
                }
                bands[bx / 8] += lumas;
                du[bx] += su;
                dv[bx] += sv;
            }
            if (half)
                for (int x = 0; x < kCaptureWidth; ++x)
                    if (RoundedByte(Luma1000(source + 3 * x), 1000) < 0)
                        yr[x] = Clamp(Luma(source + 3 * x));
            for (int k = 0; k < 5; ++k)
                samples[5 * row + k] = SampleByte(source + 3 * 32 * k, bands[k]);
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
