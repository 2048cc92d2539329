// An output pin of one media type, and a source pushed by hand, for the media tests and the
// benchmarks that drive filters: the source's pin takes seeks (kept in a list, answered with a
// chosen result, flushing downstream like a real source) and delivers samples with the times the
// caller gives.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "streams.h"

namespace mediatest {

DEFINE_GUID(CLSID_Push, 0x7d1c0102, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x12);

// SetPositions stores -1 here for a null pointer, so a seek that leaves the stop alone reads as
// (start, -1).
struct Seek {
    LONGLONG start, stop;
};

// An output pin that offers one media type and takes no other.
class OneTypeOutputPin : public CBaseOutputPin {
public:
    OneTypeOutputPin(const char* name, CBaseFilter* f, CCritSec* lock, HRESULT* hr, const CMediaType& mt)
        : CBaseOutputPin(name, f, lock, hr, u"Out"), m_type(mt) {}
    // The comparison covers the whole type, format block included, so a downstream pin cannot get
    // another size or depth; S_FALSE counts as a refusal when pins connect.
    HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == m_type ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_type;
        return S_OK;
    }

    CMediaType m_type;
};

class PushFilter final : public CBaseFilter {
public:
    // The pin inherits IUnknown twice, from the base pin and from IMediaSeeking, so the three
    // IUnknown methods are overridden below to give both interfaces one identity and one reference
    // count.
    class Pin final : public OneTypeOutputPin, public IMediaSeeking {
    public:
        Pin(PushFilter* f, CCritSec* lock, HRESULT* hr, const CMediaType& mt)
            : OneTypeOutputPin("push", f, lock, hr, mt) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return CBasePin::AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return CBasePin::Release(); }
        STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
            if (riid == IID_IMediaSeeking)
                return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
            return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
        }
        HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
            ALLOCATOR_PROPERTIES want = *req, got{};
            // Raises what downstream asked for and never lowers it: a request for 1 buffer of 1000
            // bytes becomes 4 buffers of 4096, and one for 8 buffers stays at 8. A test that needs
            // larger samples must set bufferBytes before connecting, since the sizes are agreed
            // then.
            want.cBuffers = std::max(want.cBuffers, 4L);
            want.cbBuffer = std::max(want.cbBuffer, bufferBytes);
            want.cbAlign = 1;
            return alloc->SetProperties(&want, &got);
        }

        // IMediaSeeking: seeks are recorded and flushed downstream.
        STDMETHODIMP SetPositions(LONGLONG* cur, DWORD, LONGLONG* stop, DWORD) override {
            {
                // The scope ends before the flush, which runs downstream code: a seek may come
                // from another thread than the test's, and a lock held through the flush would
                // block a test polling SeekCount. It also means that a seek can be seen in the
                // list before its flush is over.
                std::lock_guard<std::mutex> g(lock);
                seeks.push_back({cur ? *cur : -1, stop ? *stop : -1});
            }
            // A refused seek stays in the list but flushes nothing downstream.
            if (FAILED(seekResult))
                return seekResult;
            if (IsConnected()) {
                DeliverBeginFlush();
                DeliverEndFlush();
            }
            return S_OK;
        }
        STDMETHODIMP GetCapabilities(DWORD* c) override {
            *c = capabilities;
            return S_OK;
        }
        STDMETHODIMP CheckCapabilities(DWORD* c) override {
            *c &= capabilities;
            return S_OK;
        }
        STDMETHODIMP IsFormatSupported(const GUID*) override { return S_OK; }
        STDMETHODIMP QueryPreferredFormat(GUID* f) override {
            *f = TIME_FORMAT_MEDIA_TIME;
            return S_OK;
        }
        STDMETHODIMP GetTimeFormat(GUID* f) override { return QueryPreferredFormat(f); }
        STDMETHODIMP IsUsingTimeFormat(const GUID*) override { return S_OK; }
        STDMETHODIMP SetTimeFormat(const GUID*) override { return S_OK; }
        // The distance between the two positions the test has set: 3 s and 8 s give 5 s. A seek
        // moves neither of them.
        STDMETHODIMP GetDuration(LONGLONG* d) override {
            *d = positionStop - positionCurrent;
            return S_OK;
        }
        STDMETHODIMP GetStopPosition(LONGLONG* s) override {
            *s = positionStop;
            return S_OK;
        }
        STDMETHODIMP GetCurrentPosition(LONGLONG* c) override {
            *c = positionCurrent;
            return S_OK;
        }
        STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
        STDMETHODIMP GetPositions(LONGLONG* c, LONGLONG* s) override {
            *c = positionCurrent;
            *s = positionStop;
            return S_OK;
        }
        STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
        STDMETHODIMP SetRate(double r) override {
            rate = r;
            return r > 0 ? S_OK : E_INVALIDARG;
        }
        STDMETHODIMP GetRate(double* r) override {
            *r = rate;
            return S_OK;
        }
        // Quality messages from downstream are counted.
        STDMETHODIMP Notify(IBaseFilter*, Quality q) override {
            qualityMessages++;
            lastLate = q.Late;
            return S_OK;
        }
        STDMETHODIMP GetPreroll(LONGLONG* p) override {
            *p = 0;
            return S_OK;
        }

        // Delivers one sample of the given times; its first byte is the mark.
        HRESULT Push(REFERENCE_TIME start, REFERENCE_TIME stop, BYTE mark = 0, long bytes = 16) {
            // Every byte takes the mark, not the first alone, so a test can check a whole sample;
            // 16-bit audio pushed with 0x40 reads as values of 0x4040.
            return PushWith(start, stop, bytes, [&](BYTE* p) { std::memset(p, mark, size_t(bytes)); });
        }
        // Delivers one sample of the given times holding the bytes, written as a source writes
        // its buffer.
        HRESULT PushBytes(REFERENCE_TIME start, REFERENCE_TIME stop, const BYTE* data, long bytes) {
            return PushWith(start, stop, bytes, [&](BYTE* p) { std::memcpy(p, data, size_t(bytes)); });
        }
        BYTE* LastBuffer = nullptr;
        std::vector<Seek> Seeks() {
            std::lock_guard<std::mutex> g(lock);
            return seeks;
        }
        size_t SeekCount() {
            std::lock_guard<std::mutex> g(lock);
            return seeks.size();
        }

        long bufferBytes = 4096;  // the least size of a buffer asked of the allocator
        std::mutex lock;
        std::vector<Seek> seeks;
        HRESULT seekResult = S_OK;
        DWORD capabilities = 0x7F;
        // Downstream filters may call Notify on a streaming thread, so these two are atomic and
        // need no lock.
        std::atomic<int> qualityMessages{0};
        std::atomic<REFERENCE_TIME> lastLate{0};
        LONGLONG positionCurrent = 0, positionStop = 0;
        double rate = 1.0;

    private:
        // Common path of Push and PushBytes. GetDeliveryBuffer fails while the filter is stopped
        // and waits while all buffers are held downstream. The byte count must fit the buffer size
        // agreed at connection, as fill writes that many bytes with no check here. Deliver's
        // result goes back to the caller, so a test sees a refusal from downstream.
        template <typename Fill>
        HRESULT PushWith(REFERENCE_TIME start, REFERENCE_TIME stop, long bytes, Fill fill) {
            IMediaSample* sample = nullptr;
            HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
            if (FAILED(hr))
                return hr;
            BYTE* p = nullptr;
            sample->GetPointer(&p);
            fill(p);
            sample->SetActualDataLength(bytes);
            sample->SetTime(&start, &stop);
            hr = Deliver(sample);
            // Gives up the reference from GetDeliveryBuffer, after a failed Deliver too; without
            // this the buffers would run out and a later push would wait for one.
            sample->Release();
            return hr;
        }
    };

    explicit PushFilter(const CMediaType& mt) : CBaseFilter("push", nullptr, &m_lock, CLSID_Push) {
        HRESULT hr = S_OK;
        // The filter owns this pin and deletes it. Out and GetPin hand it out without adding a
        // reference, so callers must not release it.
        m_pin = new Pin(this, &m_lock, &hr, mt);
    }
    ~PushFilter() override { delete m_pin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    Pin* Out() { return m_pin; }

private:
    CCritSec m_lock;
    Pin* m_pin;
};

}  // namespace mediatest
