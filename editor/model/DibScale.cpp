#include "model/DibScale.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/DibTrace.h"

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
        for (int k = 2; k <= h - 3; ++k) {
            int v = (-4 * s(2 * k - 4) + 4 * s(2 * k - 2) + 10 * s(2 * k - 1) + 12 * s(2 * k) + 10 * s(2 * k + 1) +
                     4 * s(2 * k + 2) - 4 * s(2 * k + 4) + 16) >>
                    5;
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

void DibScale::Bilinear(Dib& out, const Dib& in) {
    const int ow = out.Width(), oh = out.Height(), ps = out.PixelSize();
    const int iw = in.Width(), ih = in.Height();
    const long long across = static_cast<long long>(iw) * 65536 / ow;
    const long long down = static_cast<long long>(ih) * 65536 / oh;
    Rows src(in), dst(out);
    m_nTotal = oh;
    for (int y = 0; y < oh; ++y) {
        if (!Progress())
            return;
        long long p = y * down;
        int rowA = static_cast<int>(p >> 16);
        int rowB = rowA + 1 < ih ? rowA + 1 : rowA;
        long long fy = p & 0xFFFF;
        const BYTE* A = src.Row(rowA);
        const BYTE* B = src.Row(rowB);
        BYTE* d = dst.Row(y);
        for (int x = 0; x < ow; ++x) {
            long long q = x * across;
            int a = static_cast<int>(q >> 16);
            int b = a + 1 < iw ? a + 1 : a;
            long long fx = q & 0xFFFF;
            for (int c = 0; c < ps; ++c) {
                long long Aa = A[a * ps + c], Ab = A[b * ps + c];
                long long v;
                if (fy == 0) {
                    v = Aa == Ab ? Aa : Aa - ((fx * (Aa - Ab) + 0x7FFF) >> 16);
                } else {
                    long long Ba = B[a * ps + c], Bb = B[b * ps + c];
                    if (Aa == Ab && Aa == Ba && Aa == Bb) {
                        v = Aa;
                    } else {
                        long long top = fx * (Ab - Aa) + 65536 * Aa;
                        long long bottom = fx * (Bb - Ba) + 65536 * Ba;
                        v = (top + fy * ((bottom - top + 0x8000) >> 16) + 0x8000) >> 16;
                    }
                }
                d[x * ps + c] = Limit(static_cast<int>(v));
            }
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
    if (dh == sh) {
        if (dw == sw) {
            destination->Copy(*in);
            return;
        }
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
