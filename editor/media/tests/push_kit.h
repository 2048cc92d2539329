// A source the test pushes by hand and a sink that records: the source's pin takes seeks (kept
// in a list, answered with a chosen result, flushing downstream like a real source) and delivers
// samples with the times the test gives; the sink keeps every sample's times and first bytes,
// ends of stream and flushes.
#pragma once
#include <condition_variable>
#include <mutex>
#include <vector>

#include "media_kit.h"

namespace mediatest {

DEFINE_GUID(CLSID_Push, 0x7d1c0102, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x12);
DEFINE_GUID(CLSID_Sink, 0x7d1c0103, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x13);

struct Seek {
    LONGLONG start, stop;
};

class PushFilter final : public CBaseFilter {
public:
    class Pin final : public CBaseOutputPin, public IMediaSeeking {
    public:
        Pin(PushFilter* f, CCritSec* lock, HRESULT* hr, const CMediaType& mt)
            : CBaseOutputPin("push", f, lock, hr, u"Out"), m_type(mt) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return CBasePin::AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return CBasePin::Release(); }
        STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
            if (riid == IID_IMediaSeeking)
                return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
            return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
        }
        HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == m_type ? S_OK : S_FALSE; }
        HRESULT GetMediaType(int position, CMediaType* mt) override {
            if (position != 0)
                return VFW_S_NO_MORE_ITEMS;
            *mt = m_type;
            return S_OK;
        }
        HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* req) override {
            ALLOCATOR_PROPERTIES want = *req, got{};
            want.cBuffers = std::max(want.cBuffers, 4L);
            want.cbBuffer = std::max(want.cbBuffer, 4096L);
            want.cbAlign = 1;
            return alloc->SetProperties(&want, &got);
        }

        // IMediaSeeking: seeks are recorded and flushed downstream.
        STDMETHODIMP SetPositions(LONGLONG* cur, DWORD, LONGLONG* stop, DWORD) override {
            {
                std::lock_guard<std::mutex> g(lock);
                seeks.push_back({cur ? *cur : -1, stop ? *stop : -1});
            }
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
        STDMETHODIMP GetPreroll(LONGLONG* p) override {
            *p = 0;
            return S_OK;
        }

        // Delivers one sample of the given times; its first byte is the mark.
        HRESULT Push(REFERENCE_TIME start, REFERENCE_TIME stop, BYTE mark = 0, long bytes = 16) {
            IMediaSample* sample = nullptr;
            HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
            if (FAILED(hr))
                return hr;
            BYTE* p = nullptr;
            sample->GetPointer(&p);
            std::memset(p, mark, size_t(bytes));
            sample->SetActualDataLength(bytes);
            sample->SetTime(&start, &stop);
            hr = Deliver(sample);
            sample->Release();
            return hr;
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

        CMediaType m_type;
        std::mutex lock;
        std::vector<Seek> seeks;
        HRESULT seekResult = S_OK;
        DWORD capabilities = 0x7F;
        LONGLONG positionCurrent = 0, positionStop = 0;
        double rate = 1.0;
    };

    explicit PushFilter(const CMediaType& mt) : CBaseFilter("push", nullptr, &m_lock, CLSID_Push) {
        HRESULT hr = S_OK;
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

struct Received {
    REFERENCE_TIME start, stop;
    std::vector<BYTE> data;
};

class SinkFilter final : public CBaseFilter {
    class In final : public CBaseInputPin {
    public:
        In(SinkFilter* f, CCritSec* lock, HRESULT* hr) : CBaseInputPin("sink", f, lock, hr, u"In"), m_sink(f) {}
        HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
        STDMETHODIMP Receive(IMediaSample* s) override {
            HRESULT hr = CBaseInputPin::Receive(s);
            if (hr != S_OK)
                return hr;
            Received r{};
            s->GetTime(&r.start, &r.stop);
            BYTE* p = nullptr;
            s->GetPointer(&p);
            r.data.assign(p, p + s->GetActualDataLength());
            std::lock_guard<std::mutex> g(m_sink->lock);
            m_sink->samples.push_back(r);
            return S_OK;
        }
        STDMETHODIMP EndOfStream() override {
            {
                std::lock_guard<std::mutex> g(m_sink->lock);
                m_sink->ends++;
            }
            m_sink->ended.notify_all();
            return S_OK;
        }
        STDMETHODIMP BeginFlush() override {
            {
                std::lock_guard<std::mutex> g(m_sink->lock);
                m_sink->flushes++;
            }
            return CBaseInputPin::BeginFlush();
        }
        SinkFilter* m_sink;
    };

public:
    SinkFilter() : CBaseFilter("sink", nullptr, &m_lock, CLSID_Sink) {
        HRESULT hr = S_OK;
        m_pin = new In(this, &m_lock, &hr);
    }
    ~SinkFilter() override { delete m_pin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    IPin* InPin() { return m_pin; }
    std::vector<Received> Samples() {
        std::lock_guard<std::mutex> g(lock);
        return samples;
    }
    int Ends() {
        std::lock_guard<std::mutex> g(lock);
        return ends;
    }
    // Waits, with no time limit, until n ends of stream have arrived: a stream that never ends
    // is a hang for the test runner to report, never a race with the clock.
    void WaitForEnds(int n) {
        std::unique_lock<std::mutex> g(lock);
        ended.wait(g, [&] { return ends >= n; });
    }
    int Flushes() {
        std::lock_guard<std::mutex> g(lock);
        return flushes;
    }
    void Clear() {
        std::lock_guard<std::mutex> g(lock);
        samples.clear();
        ends = flushes = 0;
    }

    std::mutex lock;
    std::condition_variable ended;
    std::vector<Received> samples;
    int ends = 0, flushes = 0;

private:
    CCritSec m_lock;
    In* m_pin;
};

}  // namespace mediatest
