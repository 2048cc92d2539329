// The video compressors of the device enumerator: every installed compressor (the codec, the
// platform's own) behind a filter that drives it, listed under the description it gives, and a
// plain one of our own that halves RGB24 to RGB555. All take quality and output format settings.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "Catalogue.h"
#include "VideoFormats.h"
#include "plat/Com.h"
#include "plat/MediaGraph.h"
#include "vfw.h"

namespace dshow_impl {
namespace {

// {6E3B2A10-7C41-4F0A-B5D2-3A9C51E0D701} and {...02}: never registered outside this process. An
// installed compressor's filter class is {6E3B2A10-7C41-4F0A-B5D2-hhhhhhhhD703}, its code in h.
DEFINE_GUID(CLSID_CodecCompressor, 0x6E3B2A10, 0x7C41, 0x4F0A, 0xB5, 0xD2, 0x3A, 0x9C, 0x51, 0xE0, 0xD7, 0x01);
DEFINE_GUID(CLSID_Rgb555Compressor, 0x6E3B2A10, 0x7C41, 0x4F0A, 0xB5, 0xD2, 0x3A, 0x9C, 0x51, 0xE0, 0xD7, 0x02);

bool IsRgb24(const CMediaType& mt) {
    const VIDEOINFOHEADER* v = VideoInfo(mt);
    return v && v->bmiHeader.biCompression == BI_RGB && v->bmiHeader.biBitCount == 24 && v->bmiHeader.biWidth > 0 &&
           v->bmiHeader.biHeight != 0;
}

// RGB24 in, one compressed format out; quality from 0 to 1 (negative: the compressor's default) and
// the output format readable and settable to the one format it makes.
class VideoCompressor : public CTransformFilter, public IAMVideoCompression, public IAMStreamConfig {
public:
    DECLARE_IUNKNOWN
    VideoCompressor(LPCTSTR name, LPUNKNOWN outer, REFCLSID clsid) : CTransformFilter(name, outer, clsid) {}
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAMVideoCompression)
            return GetInterface(static_cast<IAMVideoCompression*>(this), ppv);
        if (riid == IID_IAMStreamConfig)
            return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP put_Quality(double q) override {
        if (q > 1)
            return E_INVALIDARG;
        CAutoLock lock(&m_csFilter);
        m_quality = q < 0 ? -1 : q;
        return S_OK;
    }
    STDMETHODIMP get_Quality(double* q) override {
        if (!q)
            return E_POINTER;
        CAutoLock lock(&m_csFilter);
        *q = m_quality;
        return S_OK;
    }

    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override {
        if (!ppmt)
            return E_POINTER;
        *ppmt = nullptr;
        CAutoLock lock(&m_csFilter);
        if (!m_pInput || !m_pInput->IsConnected())
            return VFW_E_NOT_CONNECTED;
        *ppmt = CreateMediaType(&m_outType);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }
    // Only the format it makes of the connected input: the rate is the frames' own.
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override {
        if (!pmt)
            return E_POINTER;
        CAutoLock lock(&m_csFilter);
        if (!m_pInput || !m_pInput->IsConnected())
            return VFW_E_NOT_CONNECTED;
        if (m_pOutput->IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        CMediaType mt(*pmt);
        if (CheckTransform(&m_pInput->CurrentMediaType(), &mt) != S_OK ||
            VideoInfo(mt)->AvgTimePerFrame != VideoInfo(m_outType)->AvgTimePerFrame)
            return VFW_E_INVALIDMEDIATYPE;
        return S_OK;
    }

    HRESULT CheckInputType(const CMediaType* mt) override {
        if (!IsRgb24(*mt))
            return VFW_E_TYPE_NOT_ACCEPTED;
        CMediaType out;
        return MakeOutput(*mt, &out) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT SetMediaType(PIN_DIRECTION dir, const CMediaType* mt) override {
        if (dir == PINDIR_INPUT && !m_pOutput->IsConnected())
            return MakeOutput(*mt, &m_outType) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        const VIDEOINFOHEADER* vo = VideoInfo(*out);
        const VIDEOINFOHEADER* want = VideoInfo(m_outType);
        if (!IsRgb24(*in) || !vo || !want || *out->Subtype() != *m_outType.Subtype())
            return VFW_E_TYPE_NOT_ACCEPTED;
        const auto& a = vo->bmiHeader;
        const auto& b = want->bmiHeader;
        return a.biCompression == b.biCompression && a.biBitCount == b.biBitCount && a.biWidth == b.biWidth &&
                       a.biHeight == b.biHeight
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int i, CMediaType* mt) override {
        if (i < 0)
            return E_INVALIDARG;
        if (!m_pInput->IsConnected())
            return E_UNEXPECTED;
        if (i > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_outType;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
        const long need = long(MaxFrameBytes());
        ALLOCATOR_PROPERTIES want = *req, got{};
        want.cBuffers = std::max(want.cBuffers, 1L);
        want.cbBuffer = std::max<long>(want.cbBuffer, need);
        want.cbAlign = std::max(want.cbAlign, 1L);
        HRESULT hr = alloc->SetProperties(&want, &got);
        return FAILED(hr) ? hr : got.cbBuffer < need ? E_FAIL : S_OK;
    }

protected:
    // The output type made of an RGB24 input, frame time kept; false when the input cannot be made.
    virtual bool MakeOutput(const CMediaType& in, CMediaType* out) = 0;
    virtual DWORD MaxFrameBytes() { return VideoInfo(m_pOutput->CurrentMediaType())->bmiHeader.biSizeImage; }
    double Quality() {
        CAutoLock lock(&m_csFilter);
        return m_quality;
    }

    CMediaType m_outType;

private:
    double m_quality = -1;
};

CLSID ClassOfCode(DWORD handler) {
    CLSID clsid = CLSID_CodecCompressor;
    for (int i = 0; i < 4; ++i)
        clsid.Data4[2 + i] = BYTE(handler >> (8 * i));
    clsid.Data4[7] = 0x03;
    return clsid;
}

// An installed compressor found by its four-character code.
class CodecCompressor final : public VideoCompressor {
public:
    CodecCompressor(LPUNKNOWN outer, DWORD handler)
        : VideoCompressor("Codec compressor", outer, ClassOfCode(handler)), m_code(handler) {}
    ~CodecCompressor() override { Close(); }

    HRESULT StartStreaming() override {
        Close();
        m_in = VideoInfo(m_pInput->CurrentMediaType())->bmiHeader;
        m_out = VideoInfo(m_pOutput->CurrentMediaType())->bmiHeader;
        m_hic = ICOpen(ICTYPE_VIDEO, m_code, ICMODE_COMPRESS);
        if (!m_hic)
            return E_FAIL;
        if (ICCompressBegin(m_hic, &m_in, &m_out) != ICERR_OK) {
            Close();
            return E_FAIL;
        }
        m_frame = 0;
        return S_OK;
    }
    HRESULT StopStreaming() override {
        if (m_hic)
            ICCompressEnd(m_hic);
        Close();
        return S_OK;
    }
    // Every frame is a key frame, so nothing is kept between frames.
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        BYTE* src = nullptr;
        BYTE* dst = nullptr;
        in->GetPointer(&src);
        out->GetPointer(&dst);
        if (in->GetActualDataLength() < long(m_in.biSizeImage))
            return VFW_E_SAMPLE_REJECTED;
        const double q = Quality();
        // The codec's scale runs to 10000; all ones asks for its default.
        const DWORD quality = q < 0 ? DWORD(-1) : DWORD(q * 10000 + 0.5);
        BITMAPINFOHEADER outHeader = m_out;
        DWORD flags = 0, ckid = 0;
        if (ICCompress(m_hic, ICCOMPRESS_KEYFRAME, &outHeader, dst, &m_in, src, &ckid, &flags, m_frame++, 0, quality,
                       nullptr, nullptr) != ICERR_OK)
            return E_FAIL;
        if (long(outHeader.biSizeImage) > out->GetSize())
            return VFW_E_BUFFER_OVERFLOW;
        out->SetActualDataLength(long(outHeader.biSizeImage));
        out->SetSyncPoint(TRUE);
        return S_OK;
    }

private:
    bool MakeOutput(const CMediaType& in, CMediaType* out) override {
        const VIDEOINFOHEADER* vi = VideoInfo(in);
        HIC hic = ICOpen(ICTYPE_VIDEO, m_code, ICMODE_COMPRESS);
        if (!hic)
            return false;
        BITMAPINFOHEADER src = vi->bmiHeader;
        std::vector<BYTE> fmt;
        const LRESULT size = ICCompressGetFormatSize(hic, &src);
        bool ok = size >= LRESULT(sizeof(BITMAPINFOHEADER));
        if (ok) {
            fmt.resize(size_t(size));
            ok = ICCompressGetFormat(hic, &src, fmt.data()) == ICERR_OK && ICCompressQuery(hic, &src, fmt.data()) == ICERR_OK;
        }
        // Frames of another size than the pictures are no compression of them (a compressor of one
        // size answers with its own whatever it is given): the input is refused.
        if (ok) {
            const auto* made = reinterpret_cast<const BITMAPINFOHEADER*>(fmt.data());
            ok = made->biWidth == src.biWidth && std::abs(made->biHeight) == std::abs(src.biHeight);
        }
        if (ok)
            m_maxBytes = DWORD(ICCompressGetSize(hic, &src, fmt.data()));
        ICClose(hic);
        if (!ok)
            return false;
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(fmt.data());
        out->InitMediaType();
        out->SetType(&MEDIATYPE_Video);
        const GUID sub = GetBitmapSubtype(header);
        out->SetSubtype(&sub);
        out->SetFormatType(&FORMAT_VideoInfo);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(out->AllocFormatBuffer(ULONG(sizeof(VIDEOINFOHEADER) - sizeof(BITMAPINFOHEADER) + fmt.size())));
        if (!vih)
            return false;
        std::memset(vih, 0, sizeof(VIDEOINFOHEADER));
        std::memcpy(&vih->bmiHeader, fmt.data(), fmt.size());
        vih->AvgTimePerFrame = vi->AvgTimePerFrame;
        out->SetTemporalCompression(FALSE);
        out->SetVariableSize();
        return true;
    }
    DWORD MaxFrameBytes() override {
        return std::max(m_maxBytes, VideoInfo(m_pOutput->CurrentMediaType())->bmiHeader.biSizeImage);
    }
    void Close() {
        if (m_hic)
            ICClose(m_hic);
        m_hic = nullptr;
    }

    const DWORD m_code;
    HIC m_hic = nullptr;
    BITMAPINFOHEADER m_in{}, m_out{};
    DWORD m_maxBytes = 0;
    LONG m_frame = 0;
};

// Each pixel to five bits a channel: half the bytes, and every player reads it.
class Rgb555Compressor final : public VideoCompressor {
public:
    explicit Rgb555Compressor(LPUNKNOWN outer) : VideoCompressor("RGB555 compressor", outer, CLSID_Rgb555Compressor) {}
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
        auto* f = new (std::nothrow) Rgb555Compressor(outer);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        const auto& src = VideoInfo(m_pInput->CurrentMediaType())->bmiHeader;
        const auto& dst = VideoInfo(m_pOutput->CurrentMediaType())->bmiHeader;
        const LONG w = src.biWidth, h = std::abs(src.biHeight);
        const LONG inStride = (w * 3 + 3) & ~3, outStride = (w * 2 + 3) & ~3;
        if (in->GetActualDataLength() < inStride * h || out->GetSize() < long(dst.biSizeImage))
            return VFW_E_SAMPLE_REJECTED;
        BYTE* s = nullptr;
        BYTE* d = nullptr;
        in->GetPointer(&s);
        out->GetPointer(&d);
        for (LONG y = 0; y < h; ++y) {
            const BYTE* p = s + y * inStride;
            BYTE* q = d + y * outStride;
            for (LONG x = 0; x < w; ++x, p += 3) {
                const uint16_t v = uint16_t(((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3));
                std::memcpy(q + x * 2, &v, 2);
            }
        }
        out->SetActualDataLength(long(dst.biSizeImage));
        out->SetSyncPoint(TRUE);
        return S_OK;
    }

private:
    bool MakeOutput(const CMediaType& in, CMediaType* out) override {
        const VIDEOINFOHEADER* vi = VideoInfo(in);
        *out = UncompressedType(vi->bmiHeader.biWidth, std::abs(vi->bmiHeader.biHeight), 16, false, vi->AvgTimePerFrame);
        return true;
    }
};

plat::com::ClassRegistration g_rgb555CompressorClass(CLSID_Rgb555Compressor, &Rgb555Compressor::CreateInstance);

// The filter class of an installed compressor, made the first time it is listed.
void AddClassOfCode(DWORD handler) {
    static std::mutex lock;
    std::lock_guard guard(lock);
    const CLSID clsid = ClassOfCode(handler);
    if (plat::com::IsClassAdded(clsid))
        return;
    plat::com::AddClass(clsid, [handler](LPUNKNOWN outer, REFIID riid, void** ppv) -> HRESULT {
        if (outer && riid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        auto* f = new (std::nothrow) CodecCompressor(outer, handler);
        if (!f)
            return E_OUTOFMEMORY;
        f->NonDelegatingAddRef();
        const HRESULT hr = f->NonDelegatingQueryInterface(riid, ppv);
        f->NonDelegatingRelease();
        return hr;
    });
}

const bool g_listed = [] {
    plat::dshow::RegisterDevice({CLSID_VideoCompressorCategory, u"RGB555 compressor", CLSID_Rgb555Compressor});
    return true;
}();

}  // namespace

// In the order of the compressor list, before the registered ones: an empty name prefix takes the
// first (the codec, registered on the machine). A compressor's friendly name is the description
// its information record gives (what the compressor lists of programs show), not its short name;
// one that does not open to compress, or names itself with nothing, is no choice. Each is listed
// once, by its type and code.
std::vector<plat::dshow::Device> InstalledVideoCompressors() {
    std::vector<plat::dshow::Device> out;
    std::set<std::u16string> names;
    std::set<DWORD> codes;  // lower case: codes compare without regard to case
    for (DWORD i = 0;; ++i) {
        ICINFO info{};
        info.dwSize = sizeof info;
        if (!ICInfo(ICTYPE_VIDEO, i, &info))
            break;
        const DWORD handler = info.fccHandler;
        DWORD folded = handler;
        for (int k = 0; k < 4; ++k)
            if (BYTE c = BYTE(handler >> (8 * k)); c >= 'A' && c <= 'Z')
                folded += DWORD('a' - 'A') << (8 * k);
        if (!codes.insert(folded).second)
            continue;
        HIC hic = ICOpen(ICTYPE_VIDEO, handler, ICMODE_COMPRESS);
        if (!hic)
            continue;
        ICINFO own{};
        own.dwSize = sizeof own;
        ICGetInfo(hic, &own, sizeof own);
        ICClose(hic);
        std::u16string name;
        for (size_t k = 0; k < 128 && own.szDescription[k]; ++k)
            name += char16_t(own.szDescription[k]);
        if (name.empty())
            continue;
        // Two of one description are told apart by their codes, as the editor's list has them.
        if (!names.insert(name).second) {
            name += u" (";
            for (int k = 0; k < 4; ++k)
                name += char16_t(BYTE(handler >> (8 * k)));
            name += u")";
            if (!names.insert(name).second)
                continue;
        }
        AddClassOfCode(handler);
        out.push_back({CLSID_VideoCompressorCategory, name, ClassOfCode(handler), {}});
    }
    return out;
}

}  // namespace dshow_impl
