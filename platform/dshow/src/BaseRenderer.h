// What the video and audio renderers share: one input pin, presentation on the reference clock,
// the paused frame, end of stream reported as EC_COMPLETE when its time has come, flushing, and
// the record of every sample presented.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "dshow/CBaseInputPin.h"
#include "control.h"
#include "dshow/CMediaPosition.h"
#include "dshow/NoTypeInfo.h"
#include "plat/MediaGraph.h"

namespace dshow_impl {

class BaseRenderer;

class RendererInputPin final : public CBaseInputPin {
public:
    RendererInputPin(BaseRenderer* pRenderer, HRESULT* phr, LPCWSTR pName);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;

private:
    BaseRenderer* m_pRenderer;
};

class BaseRenderer : public CBaseFilter {
public:
    BaseRenderer(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, LPCWSTR pinName);
    ~BaseRenderer() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    // Intermediate while paused with neither a frame nor end of stream.
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;

    std::vector<plat::dshow::RenderedSample> Records();
    void ClearRecords();

protected:
    friend class RendererInputPin;
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    virtual HRESULT OnConnect(const CMediaType&) { return S_OK; }
    // Presents a sample (under the sample lock). paused: as the paused frame. The record comes
    // filled with times and clock; the renderer adds the hash of what it presented.
    virtual HRESULT Present(IMediaSample* pSample, bool paused, plat::dshow::RenderedSample& record) = 0;
    virtual void OnActive() {}
    virtual void OnInactive() {}
    virtual void OnRunning(bool) {}
    virtual void OnFlush() {}
    // Under the sample lock: everything presented has been heard or shown (a sound device plays
    // what it was given after the clock passed it).
    virtual bool Drained() { return true; }
    // Under the sample lock: milliseconds of sound given to the device and not yet heard.
    virtual uint64_t HeldMs() { return 0; }

    HRESULT Receive(IMediaSample* pSample);
    HRESULT EndOfStream();
    void BeginFlush();
    void EndFlush();
    HRESULT PresentNow(IMediaSample* pSample, bool paused);

    CCritSec m_filterLock;
    RendererInputPin* m_pInputPin = nullptr;
    IUnknown* m_pPosition = nullptr;

    // Streaming state, under m_sampleLock; whoever changes it notifies m_changed.
    std::mutex m_sampleLock;
    std::condition_variable m_changed;
    FILTER_STATE m_streamState = State_Stopped;
    bool m_flushing = false;
    bool m_ready = false;        // has a frame (or end of stream) for the paused state
    bool m_eos = false;
    bool m_eosSent = false;
    REFERENCE_TIME m_lastStop = 0;
    REFERENCE_TIME m_streamStart = 0;  // the start time, as the streaming thread sees it
    std::vector<plat::dshow::RenderedSample> m_records;
};

// The renderers that play sound: IBasicAudio's volume (hundredths of a decibel, -10000 to 0) and
// balance (-10000 to 10000), kept for the renderer to apply.
class SoundRenderer : public BaseRenderer, public NoTypeInfo<IBasicAudio> {
public:
    DECLARE_IUNKNOWN
    using BaseRenderer::BaseRenderer;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP put_Volume(long lVolume) override;
    STDMETHODIMP get_Volume(long* plVolume) override;
    STDMETHODIMP put_Balance(long lBalance) override;
    STDMETHODIMP get_Balance(long* plBalance) override;

protected:
    // After the volume or balance changed.
    virtual void OnLevel() {}
    // Hundredths of a decibel as an amplitude factor.
    static double Gain(long centiBel);

    std::atomic<long> m_volume{0};
    std::atomic<long> m_balance{0};
};

}  // namespace dshow_impl
