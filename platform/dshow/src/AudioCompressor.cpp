// The audio compressor of the device enumerator: PCM to the PCM format set through its stream
// configuration (rate, channels, bits), by taking the nearest earlier sample; enough to write a
// smaller file until real audio codecs are available.
#include <cstring>
#include <vector>

#include "AudioFormats.h"
#include "plat/Com.h"
#include "plat/MediaGraph.h"
#include "streams.h"

namespace dshow_impl {
namespace {

// {6E3B2A10-7C41-4F0A-B5D2-3A9C51E0D703}: never registered outside this process.
DEFINE_GUID(CLSID_PcmConverter, 0x6E3B2A10, 0x7C41, 0x4F0A, 0xB5, 0xD2, 0x3A, 0x9C, 0x51, 0xE0, 0xD7, 0x03);

// Converts PCM between rates, channel counts and sample sizes in one transform filter, and lists
// it as an audio compressor device. SetFormat stores the wanted type; until then Wanted() falls
// back to the input's own format, and both the type offered downstream and the check of an output
// type go through it. While streaming, Transform turns each input buffer into output frames with
// two running frame counts, which have to be zeroed together at a start or a new segment. The
// stored format is guarded by m_csFilter.
class PcmConverter final : public CTransformFilter, public IAMStreamConfig {
public:
    DECLARE_IUNKNOWN
    explicit PcmConverter(LPUNKNOWN outer) : CTransformFilter("PCM converter", outer, CLSID_PcmConverter) {}
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
        auto* f = new (std::nothrow) PcmConverter(outer);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAMStreamConfig)
            return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    // The format made: the input's until one is set.
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override {
        if (!ppmt)
            return E_POINTER;
        *ppmt = nullptr;
        CAutoLock lock(&m_csFilter);
        // The pins are made when first asked for.
        if (!m_set && (!m_pInput || !m_pInput->IsConnected()))
            return VFW_E_NOT_CONNECTED;
        // With no format set, the test above has already shown that the input exists and is
        // connected, so its type can be read.
        CMediaType mt = m_set ? m_outType : m_pInput->CurrentMediaType();
        *ppmt = CreateMediaType(&mt);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }
    // A connected output is connected again with the new format, while the graph is stopped.
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override {
        if (!pmt)
            return E_POINTER;
        CMediaType mt(*pmt);
        // w points into mt's format block, so mt must outlive its use below.
        const WAVEFORMATEX* w = PcmFormatOf(mt);
        if (!w)
            return VFW_E_INVALIDMEDIATYPE;
        IPin* out = nullptr;
        CMediaType before;
        bool wasSet;
        {
            // The lock covers only the change of state; it is released before the graph is asked
            // to reconnect.
            CAutoLock lock(&m_csFilter);
            if (!IsStopped())
                return VFW_E_NOT_STOPPED;
            // The flag is kept beside the type, because "none set" is itself a state that a
            // refusal has to restore.
            before = m_outType;
            wasSet = m_set;
            // Rebuilt from rate, channels and bits alone; the other fields of the caller's format
            // are worked out afresh.
            m_outType = PcmType(*w);
            m_set = true;
            if (m_pOutput && m_pOutput->IsConnected())
                out = m_pOutput;
        }
        // With no connected output there is nothing to renegotiate: the next connection finds the
        // format through Wanted().
        if (!out)
            return S_OK;
        IFilterGraph2* graph = nullptr;
        HRESULT hr = m_pGraph ? m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&graph)) : E_UNEXPECTED;
        if (SUCCEEDED(hr)) {
            CMediaType now;
            {
                CAutoLock lock(&m_csFilter);
                now = m_outType;
            }
            hr = graph->ReconnectEx(out, &now);
            if (FAILED(hr)) {
                // The peer refused it: back to what was connected.
                {
                    CAutoLock lock(&m_csFilter);
                    m_outType = before;
                    m_set = wasSet;
                }
                // hr still holds the refusal, so the caller sees a failure even when the old
                // connection comes back.
                graph->Reconnect(out);
            }
            graph->Release();
        }
        return hr;
    }

    HRESULT CheckInputType(const CMediaType* mt) override { return PcmFormatOf(*mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED; }
    // The output is compared with Wanted(), not with the input. With 8000 Hz mono 8-bit set, a
    // 44100 Hz stereo input passes, but only an 8000 Hz mono 8-bit output does.
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        const WAVEFORMATEX* o = PcmFormatOf(*out);
        if (!PcmFormatOf(*in) || !o)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Held in a local because w points into its format block.
        CMediaType want = Wanted();
        const auto* w = reinterpret_cast<const WAVEFORMATEX*>(want.Format());
        return o->nChannels == w->nChannels && o->nSamplesPerSec == w->nSamplesPerSec && o->wBitsPerSample == w->wBitsPerSample
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int i, CMediaType* mt) override {
        if (i < 0)
            return E_INVALIDARG;
        // Wanted() reads the input's type when no format is set, so the input must be connected
        // first.
        if (!m_pInput->IsConnected())
            return E_UNEXPECTED;
        if (i > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = Wanted();
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
        // The largest input buffer, made bigger by the rate and sample size, and one frame over.
        ALLOCATOR_PROPERTIES inProps{};
        IMemAllocator* inAlloc = nullptr;
        // Used when the input has no allocator yet or reports no buffer size.
        long inBytes = 65536;
        if (SUCCEEDED(m_pInput->GetAllocator(&inAlloc)) && inAlloc) {
            if (SUCCEEDED(inAlloc->GetProperties(&inProps)) && inProps.cbBuffer > 0)
                inBytes = inProps.cbBuffer;
            inAlloc->Release();
        }
        const auto* i = reinterpret_cast<const WAVEFORMATEX*>(m_pInput->CurrentMediaType().Format());
        const auto* o = reinterpret_cast<const WAVEFORMATEX*>(m_pOutput->CurrentMediaType().Format());
        // For 65536 bytes of 44100 Hz stereo 16-bit going to 48000 Hz: 16384 input frames give
        // 17832, plus 2 is 17834 frames, or 71336 bytes. The division drops a fraction and the
        // running count in Transform can give a buffer one frame more, which the 2 covers. The
        // product is 64-bit because high rates overflow 32 bits.
        const long frames = long(int64_t(inBytes / i->nBlockAlign) * o->nSamplesPerSec / i->nSamplesPerSec) + 2;
        ALLOCATOR_PROPERTIES want = *req, got{};
        want.cBuffers = std::max(want.cBuffers, 2L);
        want.cbBuffer = std::max(want.cbBuffer, frames * o->nBlockAlign);
        want.cbAlign = std::max(want.cbAlign, 1L);
        HRESULT hr = alloc->SetProperties(&want, &got);
        // An allocator can succeed and still grant less than was asked, so the granted size is
        // checked as well.
        return FAILED(hr) ? hr : got.cbBuffer < frames * o->nBlockAlign ? E_FAIL : S_OK;
    }
    HRESULT StartStreaming() override {
        m_inFrames = m_outFrames = 0;
        return S_OK;
    }
    HRESULT NewSegment(REFERENCE_TIME a, REFERENCE_TIME b, double r) override {
        m_inFrames = m_outFrames = 0;
        return CTransformFilter::NewSegment(a, b, r);
    }

    // Output frame k takes input frame floor(k * in rate / out rate), counted over the stream so
    // that no buffer boundary adds or loses a frame.
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        const auto* fi = reinterpret_cast<const WAVEFORMATEX*>(m_pInput->CurrentMediaType().Format());
        const auto* fo = reinterpret_cast<const WAVEFORMATEX*>(m_pOutput->CurrentMediaType().Format());
        BYTE* src = nullptr;
        BYTE* dst = nullptr;
        in->GetPointer(&src);
        out->GetPointer(&dst);
        // Whole frames only: trailing bytes short of a frame are left out.
        const int64_t inCount = in->GetActualDataLength() / fi->nBlockAlign;
        const int64_t inEnd = m_inFrames + inCount;
        // From 44100 to 8000 Hz in buffers of 1000 frames, outEnd is 181, 362, then 544, so the
        // buffers make 181, 181 and 182 frames. The remainder carries over instead of being lost
        // at each buffer.
        const int64_t outEnd = inEnd * fo->nSamplesPerSec / fi->nSamplesPerSec;
        const int64_t outCount = outEnd - m_outFrames;
        if (outCount * fo->nBlockAlign > out->GetSize())
            return VFW_E_BUFFER_OVERFLOW;
        for (int64_t k = 0; k < outCount; ++k) {
            const int64_t at = (m_outFrames + k) * fi->nSamplesPerSec / fo->nSamplesPerSec - m_inFrames;
            // A frame can fall just before this buffer: in the second buffer of that example,
            // output frame 181 maps to input frame 997, which is -3 here, and frame 0 is used
            // since the earlier buffer is gone. An empty input makes outCount zero, so the upper
            // bound of -1 is not reached.
            const BYTE* s = src + std::clamp<int64_t>(at, 0, inCount - 1) * fi->nBlockAlign;
            int v[2];
            for (int c = 0; c < fi->nChannels; ++c)
                v[c] = fi->wBitsPerSample == 16 ? int(int16_t(s[2 * c] | (s[2 * c + 1] << 8))) : (int(s[c]) - 128) * 256;
            // Mono fills both slots, so a stereo output can read v[1].
            if (fi->nChannels == 1)
                v[1] = v[0];
            else if (fo->nChannels == 1)
                v[0] = (v[0] + v[1]) / 2;
            BYTE* d = dst + k * fo->nBlockAlign;
            for (int c = 0; c < fo->nChannels; ++c) {
                if (fo->wBitsPerSample == 16) {
                    d[2 * c] = BYTE(v[c] & 0xFF);
                    d[2 * c + 1] = BYTE((v[c] >> 8) & 0xFF);
                } else {
                    // The inverse of the widening above: 32512 gives 255 and -32768 gives 0, so
                    // 8-bit input keeps its values.
                    d[c] = BYTE((v[c] >> 8) + 128);
                }
            }
        }
        // Both counts move only after the buffer is converted; the overflow return above leaves
        // them as they were.
        m_inFrames = inEnd;
        m_outFrames = outEnd;
        out->SetActualDataLength(long(outCount * fo->nBlockAlign));
        return S_OK;
    }

private:
    // With no format set, the input must already hold a type that CheckInputType accepts, because
    // the result of PcmFormatOf is dereferenced.
    CMediaType Wanted() {
        CAutoLock lock(&m_csFilter);
        return m_set ? m_outType : PcmType(*PcmFormatOf(m_pInput->CurrentMediaType()));
    }

    CMediaType m_outType;
    bool m_set = false;
    // Frames taken and made since the last start or segment.
    int64_t m_inFrames = 0, m_outFrames = 0;
};

plat::com::ClassRegistration g_pcmConverterClass(CLSID_PcmConverter, &PcmConverter::CreateInstance);

// The initialiser runs the registration while the module's statics are set up; the bool only gives
// the call a place.
const bool g_listed = [] {
    plat::dshow::RegisterDevice({CLSID_AudioCompressorCategory, u"PCM converter", CLSID_PcmConverter});
    return true;
}();

}  // namespace
}  // namespace dshow_impl
