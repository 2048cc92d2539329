// The audio input device: the sound card's wave input as a capture filter, listed in the audio input
// category under the wave input's name. Its one pin is a capture pin that gives PCM in the format
// set through its stream configuration (the formats wave in records; others are refused). Wave in
// records from the moment the graph runs; each buffer is stamped with the stream time of its first
// sample, and stream control cuts the stream at its start and stop to the sample.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "AudioFormats.h"
#include "Catalogue.h"
#include "dshow/CBaseStreamControl.h"
#include "mmsystem.h"
#include "plat/Clock.h"
#include "plat/CodePage.h"
#include "plat/Com.h"
#include "streams.h"

namespace dshow_impl {
namespace {

constexpr int kWaveBuffers = 8;
constexpr uint32_t kBufferMs = 50;

class AudioCapture;

class CaptureStream final : public CSourceStream, public CPinCategory, public IAMStreamConfig, public CBaseStreamControl {
public:
    CaptureStream(HRESULT* phr, AudioCapture* filter);
    ~CaptureStream() override { CloseDevice(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return CSourceStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CSourceStream::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IKsPropertySet)
            return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
        if (riid == IID_IAMStreamConfig)
            return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        if (riid == IID_IAMStreamControl)
            return GetInterface(static_cast<IAMStreamControl*>(this), ppv);
        return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT GetMediaType(CMediaType* pmt) override {
        std::lock_guard g(m_formatLock);
        *pmt = PcmType(m_format);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
        ALLOCATOR_PROPERTIES want = *req, actual{};
        want.cBuffers = std::max(want.cBuffers, 4L);
        want.cbBuffer = std::max<long>(want.cbBuffer, long(BufferBytes()));
        want.cbAlign = std::max(want.cbAlign, 1L);
        HRESULT hr = alloc->SetProperties(&want, &actual);
        return FAILED(hr) ? hr : actual.cbBuffer < long(BufferBytes()) ? E_FAIL : S_OK;
    }
    HRESULT FillBuffer(IMediaSample*) override { return E_UNEXPECTED; }  // the loop below fills
    HRESULT OnThreadCreate() override { return OpenDevice(); }
    HRESULT OnThreadDestroy() override {
        CloseDevice();
        return S_OK;
    }
    HRESULT DoBufferProcessingLoop() override;

    // IAMStreamConfig: a PCM format wave in records, before the pin connects.
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override {
        if (!pmt)
            return E_POINTER;
        const CMediaType mt(*pmt);
        const WAVEFORMATEX* w = PcmFormatOf(mt);
        if (!w)
            return VFW_E_INVALIDMEDIATYPE;
        const CMediaType wanted = PcmType(*w);
        if (IsConnected())
            return wanted == m_mt ? S_OK : VFW_E_ALREADY_CONNECTED;
        WAVEFORMATEX query = *reinterpret_cast<const WAVEFORMATEX*>(wanted.Format());
        if (waveInOpen(nullptr, WAVE_MAPPER, &query, 0, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR)
            return VFW_E_INVALIDMEDIATYPE;
        std::lock_guard g(m_formatLock);
        m_format = query;
        return S_OK;
    }
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override {
        if (!ppmt)
            return E_POINTER;
        CMediaType mt;
        GetMediaType(&mt);
        *ppmt = CreateMediaType(&mt);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }

    // The graph runs: recording starts now; its samples are stamped against the start time.
    void Start(REFERENCE_TIME tStart);
    // The graph pauses or stops: recording stops, what was recorded is delivered.
    void Halt();

private:
    uint32_t BufferBytes() const {
        const uint32_t frames = std::max<uint32_t>(m_format.nSamplesPerSec * kBufferMs / 1000, 1);
        return frames * m_format.nBlockAlign;
    }
    HRESULT OpenDevice();
    void CloseDevice();
    static void CALLBACK Done(HWAVEIN, UINT msg, DWORD_PTR self, DWORD_PTR header, DWORD_PTR);
    // Delivers one recorded buffer, cut to the stream's start and stop; false once the stream ended.
    bool DeliverRecorded(WAVEHDR* h);

    std::mutex m_formatLock;
    WAVEFORMATEX m_format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

    std::mutex m_lock;
    std::condition_variable m_changed;
    HWAVEIN m_device = nullptr;
    WAVEFORMATEX m_open{};  // the format the device was opened with
    std::vector<std::vector<BYTE>> m_data;
    std::vector<WAVEHDR> m_headers;
    std::deque<WAVEHDR*> m_recorded;  // handed back by wave in, to deliver
    bool m_recording = false;
    REFERENCE_TIME m_startRef = 0;    // reference time of the first sample of this run
    REFERENCE_TIME m_tStart = 0;      // the graph's start time
    uint64_t m_samples = 0;           // samples recorded in this run
    bool m_ended = false;             // end of stream delivered (stream control's stop)
};

class AudioCapture final : public CSource {
public:
    explicit AudioCapture(LPUNKNOWN pUnk) : CSource("Audio capture", pUnk, CLSID_AudioRecord) {
        HRESULT hr = S_OK;
        m_stream = new CaptureStream(&hr, this);
    }
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
        if (waveInGetNumDevs() == 0) {
            if (phr)
                *phr = VFW_E_NO_AUDIO_HARDWARE;
            return nullptr;
        }
        auto* f = new (std::nothrow) AudioCapture(pUnk);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }
    STDMETHODIMP Run(REFERENCE_TIME tStart) override {
        CAutoLock lock(pStateLock());
        HRESULT hr = CSource::Run(tStart);
        if (SUCCEEDED(hr))
            m_stream->Start(tStart);
        return hr;
    }
    STDMETHODIMP Pause() override {
        CAutoLock lock(pStateLock());
        if (m_State == State_Running)
            m_stream->Halt();
        return CSource::Pause();
    }
    STDMETHODIMP Stop() override {
        CAutoLock lock(pStateLock());
        m_stream->Halt();
        return CSource::Stop();
    }

private:
    CaptureStream* m_stream;
};

CaptureStream::CaptureStream(HRESULT* phr, AudioCapture* filter)
    : CSourceStream("Audio capture pin", phr, filter, u"Capture"), CPinCategory(PIN_CATEGORY_CAPTURE) {}

void CALLBACK CaptureStream::Done(HWAVEIN, UINT msg, DWORD_PTR self, DWORD_PTR header, DWORD_PTR) {
    if (msg != WIM_DATA)
        return;
    auto* s = reinterpret_cast<CaptureStream*>(self);
    std::lock_guard g(s->m_lock);
    s->m_recorded.push_back(reinterpret_cast<WAVEHDR*>(header));
    s->m_changed.notify_all();
}

HRESULT CaptureStream::OpenDevice() {
    std::lock_guard f(m_formatLock);
    std::lock_guard g(m_lock);
    if (m_device)
        return S_OK;
    m_open = m_format;
    if (waveInOpen(&m_device, WAVE_MAPPER, &m_open, DWORD_PTR(&Done), DWORD_PTR(this), CALLBACK_FUNCTION) !=
        MMSYSERR_NOERROR) {
        m_device = nullptr;
        return VFW_E_NO_AUDIO_HARDWARE;
    }
    m_data.assign(kWaveBuffers, std::vector<BYTE>(BufferBytes()));
    m_headers.assign(kWaveBuffers, WAVEHDR{});
    for (int i = 0; i < kWaveBuffers; ++i) {
        m_headers[i].lpData = reinterpret_cast<LPSTR>(m_data[i].data());
        m_headers[i].dwBufferLength = DWORD(m_data[i].size());
        waveInPrepareHeader(m_device, &m_headers[i], sizeof(WAVEHDR));
        waveInAddBuffer(m_device, &m_headers[i], sizeof(WAVEHDR));
    }
    m_recorded.clear();
    return S_OK;
}

void CaptureStream::CloseDevice() {
    HWAVEIN device;
    {
        std::lock_guard g(m_lock);
        device = m_device;
        m_device = nullptr;
        m_recording = false;
    }
    if (!device)
        return;
    waveInReset(device);
    for (WAVEHDR& h : m_headers)
        waveInUnprepareHeader(device, &h, sizeof(WAVEHDR));
    waveInClose(device);
    std::lock_guard g(m_lock);
    m_recorded.clear();
    m_headers.clear();
    m_data.clear();
}

void CaptureStream::Start(REFERENCE_TIME tStart) {
    std::lock_guard g(m_lock);
    if (!m_device || m_recording)
        return;
    m_tStart = tStart;
    m_startRef = REFERENCE_TIME(plat::Clock::PeekMs()) * 10000;
    m_samples = 0;
    m_ended = false;
    ResetStreamEnd();
    m_recording = true;
    waveInStart(m_device);
}

void CaptureStream::Halt() {
    HWAVEIN device;
    {
        std::lock_guard g(m_lock);
        if (!m_recording)
            return;
        m_recording = false;
        device = m_device;
    }
    waveInStop(device);  // the buffer being filled comes back with what it holds
}

bool CaptureStream::DeliverRecorded(WAVEHDR* h) {
    const uint32_t align = m_open.nBlockAlign, rate = m_open.nSamplesPerSec;
    const uint64_t n = h->dwBytesRecorded / align;
    const uint64_t first = m_samples;
    m_samples += n;
    auto timeOf = [&](uint64_t k) { return m_startRef - m_tStart + REFERENCE_TIME((first + k) * 10000000 / rate); };
    if (m_ended || n == 0)
        return !m_ended;
    AM_STREAM_INFO info{};
    GetInfo(&info);
    const REFERENCE_TIME from = (info.dwFlags & AM_STREAM_INFO_START_DEFINED) ? info.tStart : INT64_MIN;
    const REFERENCE_TIME to = (info.dwFlags & AM_STREAM_INFO_STOP_DEFINED) ? info.tStop : INT64_MAX;
    // The samples from the start time up to the stop time.
    uint64_t k0 = 0, k1 = n;
    while (k0 < n && timeOf(k0) < from)
        ++k0;
    while (k1 > k0 && timeOf(k1 - 1) >= to)
        --k1;
    bool firstEnd = false;
    const StreamState state = CheckStreamState(k0 < k1 ? timeOf(k0) : timeOf(n - 1), &firstEnd);
    if (state == STREAM_FLOWING && k0 < k1) {
        IMediaSample* sample = nullptr;
        if (SUCCEEDED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) {
            BYTE* p = nullptr;
            sample->GetPointer(&p);
            const long bytes = long(std::min<uint64_t>((k1 - k0) * align, uint64_t(sample->GetSize())));
            std::memcpy(p, h->lpData + k0 * align, size_t(bytes));
            sample->SetActualDataLength(bytes);
            REFERENCE_TIME t0 = timeOf(k0), t1 = timeOf(k0 + uint64_t(bytes) / align);
            sample->SetTime(&t0, &t1);
            sample->SetSyncPoint(TRUE);
            Deliver(sample);
            sample->Release();
        }
        // Cut short by the stop time: the stream ends here, not a buffer later.
        if (k1 < n && to != INT64_MAX)
            CheckStreamState(to, &firstEnd);
    }
    if (firstEnd) {
        m_ended = true;
        DeliverEndOfStream();
    }
    return !m_ended;
}

HRESULT CaptureStream::DoBufferProcessingLoop() {
    for (;;) {
        Command com;
        // Recorded buffers go downstream as they come back; a command ends the wait.
        while (!CheckRequest(&com)) {
            WAVEHDR* h = nullptr;
            {
                std::unique_lock g(m_lock);
                if (m_recorded.empty())
                    m_changed.wait_for(g, std::chrono::milliseconds(5));
                if (m_recorded.empty())
                    continue;
                h = m_recorded.front();
                m_recorded.pop_front();
            }
            DeliverRecorded(h);
            std::lock_guard g(m_lock);
            if (m_device) {
                h->dwBytesRecorded = 0;
                waveInAddBuffer(m_device, h, sizeof(WAVEHDR));
            }
        }
        if (com == CMD_RUN || com == CMD_PAUSE)
            Reply(NOERROR);
        else if (com != CMD_STOP && com != CMD_EXIT)
            Reply(E_UNEXPECTED);
        else
            return S_OK;
    }
}

plat::com::ClassRegistration g_audioCaptureClass(CLSID_AudioRecord, &AudioCapture::CreateInstance);

}  // namespace

// The card's wave input devices, by the names they give.
std::vector<plat::dshow::Device> AudioInputDevices() {
    std::vector<plat::dshow::Device> out;
    const UINT count = waveInGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        WAVEINCAPSA caps{};
        if (waveInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.szPname[0])
            out.push_back({CLSID_AudioInputDeviceCategory, plat::AnsiToWide(caps.szPname), CLSID_AudioRecord, {}});
    }
    return out;
}

}  // namespace dshow_impl
