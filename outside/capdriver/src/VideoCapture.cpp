// The driver as the media graph's video capture device: a source with a capture pin (0) and a
// preview pin (1) that carry the box's pictures in the stream format, one frame per frame time of
// the graph's clock. The capture pin (the preview pin when the capture pin is not connected) grabs
// each frame through the thunk library; a frame whose moment passed while the driver was busy is
// dropped and counted. Every frame ends with its number, dropped frames included in the count.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capdriver/CaptureDriver.h"
#include "capdriver/FrameEncoder.h"
#include "plat/Clock.h"
#include "plat/Com.h"
#include "plat/PortIo.h"
#include "streams.h"

namespace capdriver {
namespace {

const char kDriverKey[] = "System\\CurrentControlSet\\Control\\MediaResources\\MSVIDEO\\msvideo.vmra";
// The thunk library's setting indexes.
constexpr int kSettingStandard = 1, kSettingFormat = 2, kSettingPort = 3, kSettingCaptureStream = 5;
constexpr size_t kDroppedListLimit = 4096;

// The thunk library holds one box for the process: one device at a time.
std::atomic<bool> g_deviceOpen{false};

bool DriverDisabled() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0, size = sizeof value, type = 0;
    const bool present = RegQueryValueExA(key, "Disabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                         ERROR_SUCCESS;
    RegCloseKey(key);
    return present && (type != REG_DWORD || value != 0);
}

DWORD StreamFourcc(DWORD captureOutStream) {
    switch (captureOutStream) {
    case 1:
    case 2:
        return kFourccYvu9;
    case 4:
        return kFourccNbxl;
    default:
        return kFourccVmra;
    }
}

GUID FourccSubtype(DWORD fourcc) {
    return GUID{fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// Bytes of a sample: the frame and its number.
DWORD SampleBytes(DWORD fourcc) { return SampleHeader(fourcc).biSizeImage; }

CMediaType FrameType(DWORD fourcc, REFERENCE_TIME frameTime) {
    CMediaType mt(&MEDIATYPE_Video);
    const GUID subtype = FourccSubtype(fourcc);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetTemporalCompression(FALSE);
    mt.SetSampleSize(SampleBytes(fourcc));
    auto* v = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    v->rcSource = RECT{0, 0, kCaptureWidth, kCaptureHeight};
    v->rcTarget = v->rcSource;
    v->AvgTimePerFrame = frameTime;
    v->dwBitRate = DWORD(std::min<int64_t>(int64_t(SampleBytes(fourcc)) * 8 * 10000000 / frameTime, 0xFFFFFFFF));
    v->bmiHeader = SampleHeader(fourcc);
    return mt;
}

struct Frame {
    REFERENCE_TIME start = 0, stop = 0;
    std::vector<uint8_t> bytes;
};

class VideoCapture;

class DevicePin final : public CSourceStream,
                        public CPinCategory,
                        public IAMStreamConfig,
                        public IAMDroppedFrames,
                        public CBaseStreamControl {
public:
    DevicePin(HRESULT* phr, VideoCapture* device, LPCWSTR name, const GUID& category);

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
        if (riid == IID_IAMDroppedFrames && IsCapture())
            return GetInterface(static_cast<IAMDroppedFrames*>(this), ppv);
        return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
    }

    HRESULT GetMediaType(CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override;
    HRESULT FillBuffer(IMediaSample*) override { return E_UNEXPECTED; }  // the loop below delivers
    HRESULT DoBufferProcessingLoop() override;

    // IAMStreamConfig: the device's one format, shared by both pins.
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;

    // IAMDroppedFrames (capture pin only): the device's counts since the graph last started.
    STDMETHODIMP GetNumDropped(long* n) override;
    STDMETHODIMP GetNumNotDropped(long* n) override;
    STDMETHODIMP GetDroppedInfo(long size, long* numbers, long* copied) override;
    STDMETHODIMP GetAverageFrameSize(long* bytes) override;

    bool IsCapture() const { return PinCategory() == PIN_CATEGORY_CAPTURE; }
    bool Pending() { return CheckRequest(nullptr) != FALSE; }

protected:
    void OnCommandPosted() override;

private:
    // Sends a frame on in a sample of this pin. The stream control decides by `start`; fill puts
    // the frame into the sample's buffer (of `size` bytes) and gives its length and times, or -1
    // when there is no frame to send after all.
    template <class Fill>
    void DeliverFrame(REFERENCE_TIME start, Fill fill);

    VideoCapture* m_device;
    bool m_refused = false;  // downstream refused a sample this run: nothing more goes to it
};

class VideoCapture final : public CSource, public IAMVfwCaptureDialogs, public IAMVideoCompression {
public:
    DECLARE_IUNKNOWN
    VideoCapture(LPUNKNOWN outer, HRESULT* phr);
    ~VideoCapture() override;

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
        HRESULT hr = S_OK;
        auto* device = new (std::nothrow) VideoCapture(outer, &hr);
        if (!device)
            hr = E_OUTOFMEMORY;
        else if (FAILED(hr)) {
            delete device;
            device = nullptr;
        }
        if (phr)
            *phr = hr;
        return device;
    }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAMVfwCaptureDialogs)
            return GetInterface(static_cast<IAMVfwCaptureDialogs*>(this), ppv);
        if (riid == IID_IAMVideoCompression)
            return GetInterface(static_cast<IAMVideoCompression*>(this), ppv);
        return CSource::NonDelegatingQueryInterface(riid, ppv);
    }

    // A start from stopped begins a new count of frames.
    STDMETHODIMP Pause() override {
        {
            CAutoLock lock(&m_cStateLock);
            if (m_State == State_Stopped)
                NewRun();
        }
        return CSource::Pause();
    }

    // IAMVfwCaptureDialogs: this driver brings no dialogs of its own.
    STDMETHODIMP HasDialog(int dialog) override { return IsDialog(dialog) ? S_FALSE : E_INVALIDARG; }
    STDMETHODIMP ShowDialog(int dialog, HWND) override { return IsDialog(dialog) ? VFW_E_NOT_FOUND : E_INVALIDARG; }
    STDMETHODIMP SendDriverMessage(int dialog, int, long, long) override {
        return IsDialog(dialog) ? VFW_E_NOT_FOUND : E_INVALIDARG;
    }

    // IAMVideoCompression: the box's stream has one fixed quality; an encoder behind the device
    // answers for its own.
    STDMETHODIMP put_Quality(double) override { return E_NOTIMPL; }
    STDMETHODIMP get_Quality(double* q) override {
        if (!q)
            return E_POINTER;
        *q = 1.0;
        return S_OK;
    }

    CMediaType Type() {
        std::lock_guard g(m_typeLock);
        return m_type;
    }
    // The stream format and the frame time of the type, without a copy of it.
    void FrameFormat(DWORD* fourcc, REFERENCE_TIME* period) {
        std::lock_guard g(m_typeLock);
        const auto* v = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.Format());
        *fourcc = v->bmiHeader.biCompression;
        *period = v->AvgTimePerFrame;
    }
    HRESULT SetType(const AM_MEDIA_TYPE* pmt);

    // The pin that grabs: the capture pin, or the preview pin while the capture pin is unconnected.
    bool IsGrabber(DevicePin* pin) { return pin == m_capture || !m_capture->IsConnected(); }
    // The grabbing pin's next frame, paced by the clock; false when a command for the pin came first
    // or the graph is not running.
    bool NextFrame(DevicePin* pin, Frame& out);
    // The grabbing pin is done with its frame: it goes to the other pin, which shows the frames in
    // order. No copy: the frame's buffer goes into the ring, and the grabbing pin gets the buffer of
    // the oldest frame kept in exchange, for its next grab.
    void Publish(Frame& frame);
    // The other pin waits for a frame after the `seen`th handed over (-1: none seen this run) and
    // gives which it is and its start time; false as above.
    bool WaitFrame(DevicePin* pin, long long seen, long long* next, REFERENCE_TIME* start);
    // A command came for a pin: the other pin, if it waits for a frame, wakes to take it.
    void WakeWaiting() {
        { std::lock_guard g(m_frameLock); }  // it waits, or looks for commands before it does
        m_frameChanged.notify_all();
    }
    // The next frame after the `seen`th copied into `buffer` (`seen` moves on to it; its times), or
    // -1 without one. A pin that fell further behind than the frames kept goes on from the oldest.
    long CopyNext(BYTE* buffer, long size, long long* seen, REFERENCE_TIME* start, REFERENCE_TIME* stop);

    // The grabbing pin has done the frame that fell due (it is taking a command or stopping).
    void Rest() { m_pacer.Rest(); }

    long Dropped() const { return m_dropped.load(); }
    long NotDropped() const { return m_notDropped.load(); }
    long AverageBytes() const {
        const long n = m_notDropped.load();
        return n ? long(m_bytes.load() / n) : 0;
    }
    long DroppedNumbers(long size, long* numbers) {
        std::lock_guard g(m_dropLock);
        const long n = std::min<long>(size, long(m_droppedNumbers.size()));
        std::copy_n(m_droppedNumbers.begin(), n, numbers);
        return n;
    }

private:
    static bool IsDialog(int d) {
        return d == VfwCaptureDialog_Source || d == VfwCaptureDialog_Format || d == VfwCaptureDialog_Display;
    }
    HRESULT OpenBox();
    void NewRun();
    bool WaitUntil(DevicePin* pin, REFERENCE_TIME due);
    void Drop(long number);
    bool Grab(long number, DWORD fourcc, REFERENCE_TIME period, Frame& out);

    CaptureDriver m_driver;
    FrameEncoder m_encoder;
    bool m_holdsDevice = false;
    bool m_boxOpen = false;
    DevicePin* m_capture = nullptr;  // owned by CSource
    DevicePin* m_preview = nullptr;

    std::mutex m_typeLock;
    CMediaType m_type;

    std::atomic<long> m_next{0};  // number of the next frame slot
    std::atomic<long> m_dropped{0}, m_notDropped{0};
    std::atomic<int64_t> m_bytes{0};
    std::mutex m_dropLock;
    std::vector<long> m_droppedNumbers;
    std::vector<uint8_t> m_picture;

    // The frames handed to the other pin: the newest kKept of them, the one handed over as the
    // nth in slot n % kKept, with the moment (real time) it was. The count goes on over runs; a
    // run's first is m_runStart.
    static constexpr long long kKept = 64;
    // The other pin, when it sleeps for a frame, is woken by one only once it has slept kWakeGap
    // of real time, or once half the ring waits for it: at real frame rates each frame wakes it at
    // once, while a capture on a virtual clock, faster than real time, hands its frames over many
    // at a time, without a wake for each (a wake costs the grabbing pin more than handing the
    // frame over). A frame handed over sooner is found when that first stretch of its sleep ends;
    // after it, the pin sleeps until a frame or a command wakes it (or kLongSleep passes).
    static constexpr std::chrono::milliseconds kWakeGap{10};
    // The other pin shows the frames in order, but passes over those handed over more than this
    // before the newest: at real frame rates a pin that fell behind shows the newest frame.
    static constexpr std::chrono::milliseconds kBehind{2 * kWakeGap};
    // The longest the other pin sleeps without looking for a command of its own.
    static constexpr std::chrono::milliseconds kLongSleep{100};
    // The frame the other pin shows after the `seen`th.
    long long NextKept(long long seen) const {
        long long next = std::max({seen + 1, m_runStart, m_handed - kKept});
        if (next + 1 < m_handed) {
            const auto newest = m_handedAt[size_t((m_handed - 1) % kKept)];
            while (next + 1 < m_handed && newest - m_handedAt[size_t(next % kKept)] > kBehind)
                ++next;
        }
        return next;
    }
    std::mutex m_frameLock;
    std::condition_variable m_frameChanged;
    std::array<Frame, kKept> m_kept;
    std::array<std::chrono::steady_clock::time_point, kKept> m_handedAt;
    long long m_handed = 0, m_runStart = 0;
    bool m_sleeping = false;  // the other pin waits for a frame
    std::chrono::steady_clock::time_point m_slept;  // since then
    long long m_unseen = 0;  // frames handed over to it since
    plat::Clock::Pacer m_pacer;  // the grabbing pin's waits on a paced clock
};

// ---- the pins ------------------------------------------------------------------------------------

DevicePin::DevicePin(HRESULT* phr, VideoCapture* device, LPCWSTR name, const GUID& category)
    : CSourceStream("Video capture pin", phr, device, name), CPinCategory(category), m_device(device) {}

HRESULT DevicePin::GetMediaType(CMediaType* pmt) {
    *pmt = m_device->Type();
    return S_OK;
}

HRESULT DevicePin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) {
    ALLOCATOR_PROPERTIES want = *req, actual{};
    // The capture stream rides out a slow writer on a few buffers; the preview needs two.
    want.cBuffers = std::max(want.cBuffers, IsCapture() ? 8L : 2L);
    want.cbBuffer = std::max<long>(want.cbBuffer, long(m_device->Type().GetSampleSize()));
    want.cbAlign = std::max(want.cbAlign, 1L);
    HRESULT hr = alloc->SetProperties(&want, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer < long(m_device->Type().GetSampleSize()) ? E_FAIL : S_OK;
}

HRESULT DevicePin::DoBufferProcessingLoop() {
    OnThreadStartPlay();
    m_refused = false;
    ResetStreamEnd();
    const bool grabber = m_device->IsGrabber(this);
    long long seen = -1;
    Frame frame;  // the grabbing pin's frame, its buffer exchanged for a kept one at each hand-over
    for (;;) {
        Command com;
        while (!CheckRequest(&com)) {
            if (grabber) {
                if (!m_device->NextFrame(this, frame))
                    continue;
                DeliverFrame(frame.start, [&frame](BYTE* p, long size, REFERENCE_TIME* t0, REFERENCE_TIME* t1) {
                    const long length = std::min<long>(size, long(frame.bytes.size()));
                    std::memcpy(p, frame.bytes.data(), size_t(length));
                    *t0 = frame.start;
                    *t1 = frame.stop;
                    return length;
                });
                m_device->Publish(frame);
            } else {
                // The next frame goes straight from the device into the sample.
                REFERENCE_TIME start = 0;
                long long next = 0;
                if (!m_device->WaitFrame(this, seen, &next, &start))
                    continue;
                DeliverFrame(start, [this, &seen](BYTE* p, long size, REFERENCE_TIME* t0, REFERENCE_TIME* t1) {
                    return m_device->CopyNext(p, size, &seen, t0, t1);
                });
                seen = std::max(seen, next);  // a frame not sent (discarded, refused) is passed over too
            }
        }
        if (grabber)
            m_device->Rest();
        if (com == CMD_RUN || com == CMD_PAUSE)
            Reply(NOERROR);
        else if (com != CMD_STOP && com != CMD_EXIT)
            Reply(E_UNEXPECTED);
        else
            return S_OK;
    }
}

void DevicePin::OnCommandPosted() { m_device->WakeWaiting(); }

template <class Fill>
void DevicePin::DeliverFrame(REFERENCE_TIME start, Fill fill) {
    bool firstEnd = false;
    const StreamState state = CheckStreamState(start, &firstEnd);
    if (state == STREAM_ENDED) {
        if (firstEnd && !m_refused)
            DeliverEndOfStream();
        return;
    }
    if (state == STREAM_DISCARDING || m_refused)
        return;
    IMediaSample* sample = nullptr;
    if (FAILED(GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample)
        return;  // decommitted: the graph is stopping
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    REFERENCE_TIME t0 = 0, t1 = 0;
    const long length = p ? fill(p, sample->GetSize(), &t0, &t1) : -1;
    if (length < 0) {
        sample->Release();
        return;
    }
    sample->SetActualDataLength(length);
    sample->SetTime(&t0, &t1);
    sample->SetSyncPoint(TRUE);
    const HRESULT hr = Deliver(sample);
    sample->Release();
    if (hr != S_OK)
        m_refused = true;
}

STDMETHODIMP DevicePin::SetFormat(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    return m_device->SetType(pmt);
}

STDMETHODIMP DevicePin::GetFormat(AM_MEDIA_TYPE** ppmt) {
    if (!ppmt)
        return E_POINTER;
    CMediaType mt = m_device->Type();
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP DevicePin::GetNumDropped(long* n) {
    if (!n)
        return E_POINTER;
    *n = m_device->Dropped();
    return S_OK;
}

STDMETHODIMP DevicePin::GetNumNotDropped(long* n) {
    if (!n)
        return E_POINTER;
    *n = m_device->NotDropped();
    return S_OK;
}

STDMETHODIMP DevicePin::GetDroppedInfo(long size, long* numbers, long* copied) {
    if (!numbers || !copied)
        return E_POINTER;
    if (size <= 0)
        return E_INVALIDARG;
    *copied = m_device->DroppedNumbers(size, numbers);
    return S_OK;
}

STDMETHODIMP DevicePin::GetAverageFrameSize(long* bytes) {
    if (!bytes)
        return E_POINTER;
    *bytes = m_device->AverageBytes();
    return S_OK;
}

// ---- the device ----------------------------------------------------------------------------------

VideoCapture::VideoCapture(LPUNKNOWN outer, HRESULT* phr) : CSource("Video capture device", outer, CLSID_VfwCapture) {
    m_capture = new DevicePin(phr, this, u"Capture", PIN_CATEGORY_CAPTURE);
    m_preview = new DevicePin(phr, this, u"Preview", PIN_CATEGORY_PREVIEW);
    if (SUCCEEDED(*phr))
        *phr = OpenBox();
}

VideoCapture::~VideoCapture() {
    m_encoder.Close();
    if (m_boxOpen) {
        m_driver.Close();
        m_driver.Destroy();
    }
    if (m_holdsDevice)
        g_deviceOpen = false;
}

// The driver's open: refused while its system entry is disabled or another device holds the box;
// the thunk library then opens the box on the configured port (taking the editor's hand-over mark).
HRESULT VideoCapture::OpenBox() {
    if (DriverDisabled())
        return E_ACCESSDENIED;
    if (g_deviceOpen.exchange(true))
        return HRESULT_FROM_WIN32(ERROR_BUSY);
    m_holdsDevice = true;
    if (!m_driver.Load())
        return E_FAIL;
    const DWORD standard = DWORD(m_driver.ReadSetting(kSettingStandard));
    const DWORD format = DWORD(m_driver.ReadSetting(kSettingFormat));
    const DWORD port = DWORD(m_driver.ReadSetting(kSettingPort));
    const uint16_t base = port < 4 ? plat::ParallelPortAddress("LPT" + std::to_string(port + 1)) : 0;
    if (!base)
        return E_FAIL;
    if (m_driver.Create(int(standard), int(format)) != 1)
        return E_FAIL;
    if (m_driver.SetPort(base, int(port)) != 1 || m_driver.Open() != 1) {
        m_driver.Destroy();
        return E_FAIL;
    }
    m_boxOpen = true;
    if (!m_encoder.Open())
        return E_FAIL;
    const DWORD stream = DWORD(m_driver.ReadSetting(kSettingCaptureStream));
    m_type = FrameType(StreamFourcc(stream), SampleTime(standard));
    return S_OK;
}

HRESULT VideoCapture::SetType(const AM_MEDIA_TYPE* pmt) {
    if (pmt->majortype != MEDIATYPE_Video || pmt->formattype != FORMAT_VideoInfo || !pmt->pbFormat ||
        pmt->cbFormat < sizeof(VIDEOINFOHEADER))
        return VFW_E_INVALIDMEDIATYPE;
    const auto* v = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat);
    const DWORD fourcc = v->bmiHeader.biCompression;
    // From a thousandth of a second to ten seconds a frame.
    if (!FrameBytes(fourcc) || v->bmiHeader.biWidth != kCaptureWidth ||
        (v->bmiHeader.biHeight != kCaptureHeight && v->bmiHeader.biHeight != -kCaptureHeight) ||
        v->AvgTimePerFrame < 10000 || v->AvgTimePerFrame > 100000000)
        return VFW_E_INVALIDMEDIATYPE;
    CAutoLock lock(&m_cStateLock);
    if (m_capture->IsConnected() || m_preview->IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    std::lock_guard g(m_typeLock);
    m_type = FrameType(fourcc, v->AvgTimePerFrame);
    return S_OK;
}

void VideoCapture::NewRun() {
    m_next = 0;
    m_dropped = 0;
    m_notDropped = 0;
    m_bytes = 0;
    {
        std::lock_guard g(m_dropLock);
        m_droppedNumbers.clear();
    }
    std::lock_guard g(m_frameLock);
    m_runStart = m_handed;
}

bool VideoCapture::WaitUntil(DevicePin* pin, REFERENCE_TIME due) {
    for (;;) {
        if (pin->Pending() || m_State != State_Running)
            return false;
        CRefTime now;
        if (FAILED(StreamTime(now)) || now.m_time >= due)
            return true;  // without a clock the frames come as fast as the box gives them
        const REFERENCE_TIME ahead = due - now.m_time;
        if (plat::Clock::IsPaced()) {
            // The clock's driver moves time on; the frame is taken once it gets there.
            m_pacer.Await(plat::Clock::PeekMs() + uint64_t((ahead + 9999) / 10000),
                          [&] { return pin->Pending() || m_State != State_Running || !plat::Clock::IsPaced(); });
        } else if (plat::Clock::IsVirtual())
            plat::Clock::Advance(uint64_t((ahead + 9999) / 10000));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<REFERENCE_TIME>(ahead / 10000, 1, 10)));
    }
}

void VideoCapture::Drop(long number) {
    ++m_dropped;
    std::lock_guard g(m_dropLock);
    if (m_droppedNumbers.size() < kDroppedListLimit)
        m_droppedNumbers.push_back(number);
}

bool VideoCapture::Grab(long number, DWORD fourcc, REFERENCE_TIME period, Frame& out) {
    if (m_driver.Command(14, 1) != 1)  // a thumbnail of the current picture
        return false;
    if (m_driver.ReadFrame(kCaptureWidth, kCaptureHeight, 1, 0, m_picture) != 1)
        return false;
    out.bytes.reserve(SampleBytes(fourcc));  // the frame and its number in the buffer kept from the last
    if (!m_encoder.Encode(fourcc, m_picture.data(), out.bytes))
        return false;
    const uint32_t n = uint32_t(number);
    const uint8_t le[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    out.bytes.insert(out.bytes.end(), le, le + 4);
    out.start = number * period;
    out.stop = out.start + period;
    return true;
}

bool VideoCapture::NextFrame(DevicePin* pin, Frame& out) {
    if (m_State != State_Running) {
        m_pacer.Rest();
        // A live source has nothing to show before it runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    }
    DWORD fourcc = 0;
    REFERENCE_TIME period = 0;
    FrameFormat(&fourcc, &period);
    for (;;) {
        const long n = m_next.load();
        const REFERENCE_TIME due = n * period;
        if (!WaitUntil(pin, due))
            return false;
        CRefTime now;
        const bool late = SUCCEEDED(StreamTime(now)) && now.m_time >= due + period;
        ++m_next;
        if (late || !Grab(n, fourcc, period, out)) {
            Drop(n);
            continue;
        }
        ++m_notDropped;
        m_bytes += int64_t(out.bytes.size());
        return true;
    }
}

void VideoCapture::Publish(Frame& frame) {
    bool wake = false;
    {
        std::lock_guard g(m_frameLock);
        const size_t slot = size_t(m_handed % kKept);
        Frame& kept = m_kept[slot];
        kept.bytes.swap(frame.bytes);
        kept.start = frame.start;
        kept.stop = frame.stop;
        const auto now = std::chrono::steady_clock::now();
        m_handedAt[slot] = now;
        ++m_handed;
        if (m_sleeping) {
            wake = ++m_unseen >= kKept / 2 || now - m_slept >= kWakeGap;
            if (wake)
                m_sleeping = false;  // one wake is enough
        }
    }
    if (wake)
        m_frameChanged.notify_all();
}

bool VideoCapture::WaitFrame(DevicePin* pin, long long seen, long long* next, REFERENCE_TIME* start) {
    std::unique_lock lock(m_frameLock);
    bool first = true;  // the first stretch of the sleep, after which a frame wakes the pin at once
    while ((*next = NextKept(seen)) >= m_handed) {
        if (pin->Pending())
            return false;
        // The grabbing pin wakes this one, and so does a command for it.
        if (first) {
            m_sleeping = true;
            m_slept = std::chrono::steady_clock::now();
            m_unseen = 0;
            first = m_frameChanged.wait_for(lock, kWakeGap) == std::cv_status::no_timeout;
        } else {
            // Bounded all the same: a stream deleted while active posts its exit without the wake.
            m_sleeping = true;
            m_frameChanged.wait_for(lock, kLongSleep);
        }
        m_sleeping = false;
    }
    *start = m_kept[size_t(*next % kKept)].start;
    return true;
}

long VideoCapture::CopyNext(BYTE* buffer, long size, long long* seen, REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    std::lock_guard g(m_frameLock);
    const long long next = NextKept(*seen);
    if (next >= m_handed)
        return -1;
    const Frame& kept = m_kept[size_t(next % kKept)];
    const long length = std::min<long>(size, long(kept.bytes.size()));
    std::memcpy(buffer, kept.bytes.data(), size_t(length));
    *seen = next;
    *start = kept.start;
    *stop = kept.stop;
    return length;
}

plat::com::ClassRegistration g_videoCaptureClass(CLSID_VfwCapture, &VideoCapture::CreateInstance);

}  // namespace
}  // namespace capdriver
