// The colour space converter: uncompressed video from one RGB layout to another of the same size
// (8-bit with its palette, 5-5-5, 5-6-5, 24 and 32 bits in; 24, 32, 5-6-5 and 5-5-5 out), turning
// the picture over where the two differ in row order. It never scales: a size that differs fails,
// so that the caller puts its own scaler in.
#include <cstring>
#include <vector>

#include "VideoFormats.h"
#include "plat/Com.h"

namespace dshow_impl {
namespace {

enum class Layout { Pal8, Rgb555, Rgb565, Rgb24, Rgb32, None };

Layout LayoutOf(const VIDEOINFOHEADER* vih, ULONG formatLength) {
    const BITMAPINFOHEADER& h = vih->bmiHeader;
    if (h.biPlanes > 1)
        return Layout::None;
    if (h.biCompression == BI_BITFIELDS) {
        if (h.biBitCount != 16 || formatLength < sizeof(VIDEOINFOHEADER) + 12)
            return Layout::None;
        DWORD masks[3];
        std::memcpy(masks, reinterpret_cast<const BYTE*>(vih) + sizeof(VIDEOINFOHEADER), sizeof masks);
        if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
            return Layout::Rgb565;
        if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)
            return Layout::Rgb555;
        return Layout::None;
    }
    if (h.biCompression != BI_RGB)
        return Layout::None;
    switch (h.biBitCount) {
    case 8: return Layout::Pal8;
    case 16: return Layout::Rgb555;
    case 24: return Layout::Rgb24;
    case 32: return Layout::Rgb32;
    default: return Layout::None;
    }
}

// A pixel read from a row of the layout (32 bits for any other).
template <Layout L>
void ReadPixel(const BYTE* row, long x, const RGBQUAD* palette, BYTE* r, BYTE* g, BYTE* b) {
    if constexpr (L == Layout::Pal8) {
        const RGBQUAD& q = palette[row[x]];
        *r = q.rgbRed, *g = q.rgbGreen, *b = q.rgbBlue;
    } else if constexpr (L == Layout::Rgb555) {
        const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
        *r = BYTE((v >> 10 & 31) * 255 / 31), *g = BYTE((v >> 5 & 31) * 255 / 31), *b = BYTE((v & 31) * 255 / 31);
    } else if constexpr (L == Layout::Rgb565) {
        const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
        *r = BYTE((v >> 11 & 31) * 255 / 31), *g = BYTE((v >> 5 & 63) * 255 / 63), *b = BYTE((v & 31) * 255 / 31);
    } else if constexpr (L == Layout::Rgb24) {
        *b = row[3 * x], *g = row[3 * x + 1], *r = row[3 * x + 2];
    } else {
        *b = row[4 * x], *g = row[4 * x + 1], *r = row[4 * x + 2];
    }
}

// A pixel written into a row of the layout (32 bits for any other).
template <Layout L>
void WritePixel(BYTE* row, long x, BYTE r, BYTE g, BYTE b) {
    if constexpr (L == Layout::Rgb555) {
        const unsigned v = unsigned(r >> 3) << 10 | unsigned(g >> 3) << 5 | unsigned(b >> 3);
        row[2 * x] = BYTE(v), row[2 * x + 1] = BYTE(v >> 8);
    } else if constexpr (L == Layout::Rgb565) {
        const unsigned v = unsigned(r >> 3) << 11 | unsigned(g >> 2) << 5 | unsigned(b >> 3);
        row[2 * x] = BYTE(v), row[2 * x + 1] = BYTE(v >> 8);
    } else if constexpr (L == Layout::Rgb24) {
        row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
    } else {
        row[4 * x] = b, row[4 * x + 1] = g, row[4 * x + 2] = r, row[4 * x + 3] = 0;
    }
}

using RowConverter = void (*)(const BYTE* in, BYTE* out, long width, const RGBQUAD* palette);

// A row's loop made for each pair of layouts, so that no pixel asks which layouts it is in.
template <Layout In, Layout Out>
void ConvertRow(const BYTE* in, BYTE* out, long width, const RGBQUAD* palette) {
    if constexpr (In == Layout::Rgb24 && Out == Layout::Rgb24) {
        std::memcpy(out, in, size_t(width) * 3);  // only the row order may change
    } else {
        for (long x = 0; x < width; ++x) {
            BYTE r, g, b;
            ReadPixel<In>(in, x, palette, &r, &g, &b);
            WritePixel<Out>(out, x, r, g, b);
        }
    }
}

template <Layout In>
RowConverter RowConverterTo(Layout out) {
    switch (out) {
    case Layout::Rgb555: return &ConvertRow<In, Layout::Rgb555>;
    case Layout::Rgb565: return &ConvertRow<In, Layout::Rgb565>;
    case Layout::Rgb24: return &ConvertRow<In, Layout::Rgb24>;
    default: return &ConvertRow<In, Layout::Rgb32>;
    }
}

RowConverter RowConverterFor(Layout in, Layout out) {
    switch (in) {
    case Layout::Pal8: return RowConverterTo<Layout::Pal8>(out);
    case Layout::Rgb555: return RowConverterTo<Layout::Rgb555>(out);
    case Layout::Rgb565: return RowConverterTo<Layout::Rgb565>(out);
    case Layout::Rgb24: return RowConverterTo<Layout::Rgb24>(out);
    default: return RowConverterTo<Layout::Rgb32>(out);
    }
}

class ColourConverter final : public CTransformFilter {
public:
    explicit ColourConverter(LPUNKNOWN pUnk) : CTransformFilter("Colour space converter", pUnk, CLSID_Colour) {}
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* f = new (std::nothrow) ColourConverter(pUnk);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }

    HRESULT CheckInputType(const CMediaType* mt) override {
        const VIDEOINFOHEADER* vih = VideoInfo(*mt);
        if (!vih || LayoutOf(vih, mt->FormatLength()) == Layout::None || vih->bmiHeader.biWidth <= 0 ||
            vih->bmiHeader.biHeight == 0)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        if (CheckInputType(in) != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
        const VIDEOINFOHEADER* vi = VideoInfo(*in);
        const VIDEOINFOHEADER* vo = VideoInfo(*out);
        if (!vo)
            return VFW_E_TYPE_NOT_ACCEPTED;
        const Layout lo = LayoutOf(vo, out->FormatLength());
        if (lo == Layout::None || lo == Layout::Pal8)
            return VFW_E_TYPE_NOT_ACCEPTED;
        if (vo->bmiHeader.biWidth != vi->bmiHeader.biWidth ||
            std::abs(vo->bmiHeader.biHeight) != std::abs(vi->bmiHeader.biHeight))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    HRESULT GetMediaType(int i, CMediaType* mt) override {
        if (i < 0)
            return E_INVALIDARG;
        if (!m_pInput->IsConnected())
            return E_UNEXPECTED;
        if (i >= kUncompressedFormats)
            return VFW_S_NO_MORE_ITEMS;
        const VIDEOINFOHEADER* vi = VideoInfo(m_pInput->CurrentMediaType());
        *mt = UncompressedFormat(i, vi->bmiHeader.biWidth, std::abs(vi->bmiHeader.biHeight), vi->AvgTimePerFrame);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
        const long bytes = long(OutBytes());
        ALLOCATOR_PROPERTIES want = *req, got{};
        want.cBuffers = std::max(want.cBuffers, 1L);
        want.cbBuffer = std::max<long>(want.cbBuffer, bytes);
        want.cbAlign = std::max(want.cbAlign, 1L);
        HRESULT hr = alloc->SetProperties(&want, &got);
        return FAILED(hr) ? hr : got.cbBuffer < bytes ? E_FAIL : S_OK;
    }

    HRESULT StartStreaming() override {
        const CMediaType& in = m_pInput->CurrentMediaType();
        const VIDEOINFOHEADER* vi = VideoInfo(in);
        m_inLayout = LayoutOf(vi, in.FormatLength());
        m_outLayout = LayoutOf(VideoInfo(m_pOutput->CurrentMediaType()), m_pOutput->CurrentMediaType().FormatLength());
        m_palette.assign(256, RGBQUAD{});
        if (m_inLayout == Layout::Pal8) {
            const size_t room = (in.FormatLength() - sizeof(VIDEOINFOHEADER)) / sizeof(RGBQUAD);
            size_t n = vi->bmiHeader.biClrUsed ? vi->bmiHeader.biClrUsed : 256;
            n = std::min<size_t>({n, 256, room});
            std::memcpy(m_palette.data(), reinterpret_cast<const BYTE*>(vi) + sizeof(VIDEOINFOHEADER), n * sizeof(RGBQUAD));
        }
        m_row = RowConverterFor(m_inLayout, m_outLayout);
        return S_OK;
    }

    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        const BITMAPINFOHEADER& hi = VideoInfo(m_pInput->CurrentMediaType())->bmiHeader;
        const BITMAPINFOHEADER& ho = VideoInfo(m_pOutput->CurrentMediaType())->bmiHeader;
        const long width = hi.biWidth, height = std::abs(hi.biHeight);
        const long inStride = long(DIBWIDTHBYTES(hi)), outStride = long(DIBWIDTHBYTES(ho));
        BYTE* src = nullptr;
        BYTE* dst = nullptr;
        in->GetPointer(&src);
        out->GetPointer(&dst);
        if (in->GetActualDataLength() < inStride * height || out->GetSize() < outStride * height)
            return VFW_E_BUFFER_OVERFLOW;
        const bool flip = (hi.biHeight < 0) != (ho.biHeight < 0);
        for (long y = 0; y < height; ++y)
            m_row(src + (flip ? height - 1 - y : y) * inStride, dst + y * outStride, width, m_palette.data());
        out->SetActualDataLength(outStride * height);
        return S_OK;
    }

private:
    size_t OutBytes() {
        const VIDEOINFOHEADER* vo = VideoInfo(m_pOutput->CurrentMediaType());
        return vo ? DIBWIDTHBYTES(vo->bmiHeader) * size_t(std::abs(vo->bmiHeader.biHeight)) : 0;
    }
    Layout m_inLayout = Layout::None, m_outLayout = Layout::None;
    RowConverter m_row = RowConverterFor(Layout::None, Layout::None);
    std::vector<RGBQUAD> m_palette;
};

plat::com::ClassRegistration g_colourClass(CLSID_Colour, &ColourConverter::CreateInstance);

}  // namespace
}  // namespace dshow_impl
