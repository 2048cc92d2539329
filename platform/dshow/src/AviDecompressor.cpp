// The AVI decompressor: compressed video through the installed compressor that takes it, to the
// uncompressed formats that compressor can make at the same size.
#include <cstring>
#include <vector>

#include "VideoFormats.h"
#include "plat/Com.h"
#include "vfw.h"

namespace dshow_impl {
namespace {

// Decodes compressed video with the Video for Windows compressor that ICLocate finds for the
// input's format. Setting the input type opens the compressor, keeps the bitmap header in m_in and
// tries the uncompressed formats against it; those it accepts become m_offers, the types proposed
// downstream. Starting the stream stores the chosen output header in m_out, and each frame then
// goes through Decode with both headers. HeaderOf copies from the bitmap header to the end of the
// format block, so a colour table or masks come along; it needs a type for which VideoInfo is not
// null.
std::vector<BYTE> HeaderOf(const CMediaType& mt) {
    const VIDEOINFOHEADER* vih = VideoInfo(mt);
    const BYTE* h = reinterpret_cast<const BYTE*>(&vih->bmiHeader);
    return std::vector<BYTE>(h, static_cast<const BYTE*>(mt.Format()) + mt.FormatLength());
}

// BI_BITFIELDS is also raw pixels, only with colour masks, so it does not count as compressed.
bool Compressed(const BITMAPINFOHEADER& h) { return h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS; }

class AviDecompressor final : public CTransformFilter {
public:
    explicit AviDecompressor(LPUNKNOWN pUnk) : CTransformFilter("AVI decompressor", pUnk, CLSID_AVIDec) {}
    ~AviDecompressor() override { Close(); }
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        auto* f = new (std::nothrow) AviDecompressor(pUnk);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }

    HRESULT CheckInputType(const CMediaType* mt) override {
        const VIDEOINFOHEADER* vih = VideoInfo(*mt);
        if (!vih || !Compressed(vih->bmiHeader))
            return VFW_E_TYPE_NOT_ACCEPTED;
        auto in = HeaderOf(*mt);
        // Opened only to learn whether a compressor exists, then closed; SetMediaType opens the
        // one that is used. The header is a copy because ICLocate takes a pointer that is not
        // const.
        HIC hic = ICLocate(ICTYPE_VIDEO, vih->bmiHeader.biCompression, reinterpret_cast<BITMAPINFOHEADER*>(in.data()),
                           nullptr, ICMODE_DECOMPRESS);
        if (!hic)
            return VFW_E_TYPE_NOT_ACCEPTED;
        ICClose(hic);
        return S_OK;
    }

    HRESULT SetMediaType(PIN_DIRECTION dir, const CMediaType* mt) override {
        // The output type needs no work here: StartStreaming reads it from the pin.
        if (dir != PINDIR_INPUT)
            return S_OK;
        // The input type can be set again, so a compressor from an earlier one is closed first.
        Close();
        m_in = HeaderOf(*mt);
        // In() points into m_in, which is why the header is stored before this.
        m_hic = ICLocate(ICTYPE_VIDEO, In()->biCompression, In(), nullptr, ICMODE_DECOMPRESS);
        if (!m_hic)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // What the compressor makes of it, in the order offered.
        m_offers.clear();
        const VIDEOINFOHEADER* vih = VideoInfo(*mt);
        for (int i = 0; i < kUncompressedFormats; ++i) {
            // A negative height marks a top-down picture, so the size is taken from its magnitude.
            CMediaType out = UncompressedFormat(i, In()->biWidth, std::abs(In()->biHeight), vih->AvgTimePerFrame);
            // Query needs both m_hic and m_in, so the offers can only be built last.
            if (Query(out))
                m_offers.push_back(out);
        }
        return S_OK;
    }
    // Without the compressor, m_hic is null and CheckTransform refuses output types until an input
    // is set again.
    HRESULT BreakConnect(PIN_DIRECTION dir) override {
        if (dir == PINDIR_INPUT)
            Close();
        return S_OK;
    }

    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        const VIDEOINFOHEADER* vi = VideoInfo(*in);
        const VIDEOINFOHEADER* vo = VideoInfo(*out);
        if (!vi || !vo || Compressed(vo->bmiHeader) || !m_hic)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Heights are compared by magnitude, since the sign only tells the row order: 240 and -240
        // are the same size.
        if (vo->bmiHeader.biWidth != vi->bmiHeader.biWidth ||
            std::abs(vo->bmiHeader.biHeight) != std::abs(vi->bmiHeader.biHeight))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return Query(*out) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT GetMediaType(int i, CMediaType* mt) override {
        if (i < 0)
            return E_INVALIDARG;
        if (!m_pInput->IsConnected())
            return E_UNEXPECTED;
        if (size_t(i) >= m_offers.size())
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_offers[size_t(i)];
        return S_OK;
    }

    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
        const VIDEOINFOHEADER* vo = VideoInfo(m_pOutput->CurrentMediaType());
        if (!vo)
            return E_UNEXPECTED;
        ALLOCATOR_PROPERTIES want = *req, got{};
        want.cBuffers = std::max(want.cBuffers, 1L);
        // Room for one whole output frame, the size that Decode checks again before it writes.
        want.cbBuffer = std::max<long>(want.cbBuffer, long(vo->bmiHeader.biSizeImage));
        want.cbAlign = std::max(want.cbAlign, 1L);
        HRESULT hr = alloc->SetProperties(&want, &got);
        return FAILED(hr) ? hr : got.cbBuffer < long(vo->bmiHeader.biSizeImage) ? E_FAIL : S_OK;
    }

    HRESULT StartStreaming() override {
        // Out() points into m_out, so the header is copied before decompression begins, and it
        // serves for the whole run.
        m_out = HeaderOf(m_pOutput->CurrentMediaType());
        return ICDecompressBegin(m_hic, In(), Out()) == ICERR_OK ? S_OK : E_FAIL;
    }
    HRESULT StopStreaming() override {
        if (m_hic)
            ICDecompressEnd(m_hic);
        return S_OK;
    }

    // Frames before the start only bring the decoder to it: decoded, never delivered.
    HRESULT Receive(IMediaSample* sample) override {
        // IsPreroll answers S_OK for yes and S_FALSE for no, so it is compared and not tested with
        // SUCCEEDED.
        if (sample->IsPreroll() != S_OK)
            return CTransformFilter::Receive(sample);
        IMediaSample* out = nullptr;
        // The decoder needs somewhere to write even for a frame that is not shown; the sample is
        // released without being delivered.
        HRESULT hr = InitializeOutputSample(sample, &out);
        if (FAILED(hr))
            return hr;
        hr = Decode(sample, out, ICDECOMPRESS_PREROLL);
        out->Release();
        return FAILED(hr) ? hr : S_OK;
    }

    HRESULT Transform(IMediaSample* in, IMediaSample* out) override { return Decode(in, out, 0); }

private:
    HRESULT Decode(IMediaSample* in, IMediaSample* out, DWORD flags) {
        BYTE* src = nullptr;
        BYTE* dst = nullptr;
        in->GetPointer(&src);
        out->GetPointer(&dst);
        const long size = in->GetActualDataLength();
        if (out->GetSize() < long(Out()->biSizeImage))
            return VFW_E_BUFFER_OVERFLOW;
        // Tells the decoder that the frame depends on those before it.
        if (in->IsSyncPoint() != S_OK)
            flags |= ICDECOMPRESS_NOTKEYFRAME;
        // An empty sample is a frame with no data of its own.
        if (size == 0)
            flags |= ICDECOMPRESS_NULLFRAME;
        // The compressor reads the length of the compressed frame from the header, so it is set
        // before each call.
        In()->biSizeImage = DWORD(size);
        const DWORD r = ICDecompress(m_hic, flags, In(), src, Out(), dst);
        // Errors are negative codes; positive results such as ICERR_DONTDRAW are not failures.
        if (LONG(r) < 0)
            return E_FAIL;
        out->SetActualDataLength(long(Out()->biSizeImage));
        // A decoded frame is a complete picture, whatever kind the compressed one was.
        out->SetSyncPoint(TRUE);
        return S_OK;
    }
    bool Query(const CMediaType& out) {
        auto o = HeaderOf(out);
        return m_hic && ICDecompressQuery(m_hic, In(), o.data()) == ICERR_OK;
    }
    // The pointer holds only until m_in is assigned again.
    BITMAPINFOHEADER* In() { return reinterpret_cast<BITMAPINFOHEADER*>(m_in.data()); }
    BITMAPINFOHEADER* Out() { return reinterpret_cast<BITMAPINFOHEADER*>(m_out.data()); }
    void Close() {
        if (m_hic)
            ICClose(m_hic);
        // Cleared so that a second Close, as from the destructor after BreakConnect, does nothing.
        m_hic = nullptr;
    }

    HIC m_hic = nullptr;
    std::vector<BYTE> m_in, m_out;  // the bitmap headers (with colour table or masks)
    // Output types that m_hic accepted for the header in m_in.
    std::vector<CMediaType> m_offers;
};

plat::com::ClassRegistration g_aviDecompressorClass(CLSID_AVIDec, &AviDecompressor::CreateInstance);

}  // namespace
}  // namespace dshow_impl
