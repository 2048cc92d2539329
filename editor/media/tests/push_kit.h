// A source the test pushes by hand (push_source.h) and a sink that records: the sink keeps every
// sample's times and first bytes, ends of stream and flushes, and can hold the streaming thread
// after each sample.
#pragma once
#include <condition_variable>
#include <mutex>
#include <vector>

#include "media_kit.h"
#include "push_source.h"

namespace mediatest {

DEFINE_GUID(CLSID_Sink, 0x7d1c0103, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x13);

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
            std::unique_lock<std::mutex> g(m_sink->lock);
            m_sink->samples.push_back(r);
            // A gated sink keeps the streaming thread here until the test lets a sample pass.
            m_sink->admitted.wait(g, [&] { return !m_sink->gated || m_sink->passes > 0; });
            if (m_sink->gated)
                m_sink->passes--;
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
    // While gated, each sample received waits in Receive (the streaming thread with it) until Pass
    // lets one through; ungating lets every sample through.
    void Gate(bool closed) {
        {
            std::lock_guard<std::mutex> g(lock);
            gated = closed;
            passes = 0;
        }
        admitted.notify_all();
    }
    void Pass() {
        {
            std::lock_guard<std::mutex> g(lock);
            passes++;
        }
        admitted.notify_all();
    }
    void Clear() {
        std::lock_guard<std::mutex> g(lock);
        samples.clear();
        ends = flushes = 0;
    }

    std::mutex lock;
    std::condition_variable ended, admitted;
    std::vector<Received> samples;
    int ends = 0, flushes = 0;
    bool gated = false;
    int passes = 0;

private:
    CCritSec m_lock;
    In* m_pin;
};

}  // namespace mediatest
