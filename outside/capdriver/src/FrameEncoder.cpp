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

}  // namespace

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

// The codec leaves the marker slots of each coded row empty; the box puts its scene samples there:
// the mean luminance of the row's five bands of 32 pixels.
void FrameEncoder::Samples(const uint8_t* rgb) {
    for (int row = 0; row < kCaptureHeight; ++row) {
        const uint8_t* p = rgb + size_t(kCaptureHeight - 1 - row) * kCaptureWidth * 3;
        for (int k = 0; k < 5; ++k) {
            double sum = 0;
            for (int x = 32 * k; x < 32 * k + 32; ++x)
                sum += 0.299 * p[3 * x] + 0.587 * p[3 * x + 1] + 0.114 * p[3 * x + 2];
            m_coded[size_t(row) * kRowBytes + kSampleOffsets[k]] = Clamp(sum / 32);
        }
    }
}

bool FrameEncoder::Encode(DWORD fourcc, const uint8_t* rgb, std::vector<uint8_t>& out) {
    const DWORD bytes = FrameBytes(fourcc);
    if (!bytes || !m_hic)
        return false;
    if (fourcc == kFourccYvu9)
        Samples(rgb);  // of the coded rows this format carries only the samples
    else if (!Coded(rgb))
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
    // Planes top-down: luminance, then the two chroma planes of 4 by 4 blocks (blue difference
    // first). Byte 0 of a pixel counts as red, as the codec reads its pictures.
    uint8_t* y = out.data();
    uint8_t* u = y + kPlaneBytes;
    uint8_t* v = u + kChromaBytes;
    m_cb.resize(kPlaneBytes);
    m_cr.resize(kPlaneBytes);
    double* cb = m_cb.data();
    double* cr = m_cr.data();
    for (int row = 0; row < kCaptureHeight; ++row) {
        const uint8_t* p = rgb + size_t(kCaptureHeight - 1 - row) * kCaptureWidth * 3;
        for (int x = 0; x < kCaptureWidth; ++x, p += 3) {
            const double r = p[0], g = p[1], b = p[2];
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            y[row * kCaptureWidth + x] = Clamp(luma);
            cb[row * kCaptureWidth + x] = 0.564 * (b - luma);
            cr[row * kCaptureWidth + x] = 0.713 * (r - luma);
        }
    }
    for (int by = 0; by < kCaptureHeight / 4; ++by)
        for (int bx = 0; bx < kCaptureWidth / 4; ++bx) {
            double su = 0, sv = 0;
            for (int k = 0; k < 16; ++k) {
                const int i = (4 * by + k / 4) * kCaptureWidth + 4 * bx + k % 4;
                su += cb[i];
                sv += cr[i];
            }
            u[by * (kCaptureWidth / 4) + bx] = Clamp(128 + su / 16);
            v[by * (kCaptureWidth / 4) + bx] = Clamp(128 + sv / 16);
        }
    uint8_t* samples = v + kChromaBytes;
    for (int r = 0; r < kCaptureHeight; ++r)
        for (int k = 0; k < 5; ++k)
            samples[5 * r + k] = m_coded[size_t(r) * kRowBytes + kSampleOffsets[k]];
    return true;
}

}  // namespace capdriver
