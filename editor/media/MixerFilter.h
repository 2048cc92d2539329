// The base of the filters that merge several time-stamped inputs into one output: each input's
// streaming thread parks its sample in the pin and asks the filter to decide; the decision picks
// the input whose sample goes out next and that input's own thread delivers it. End of stream is
// merged into one, seeks go through a pass-through to every upstream filter, and every pin uses
// one media type. The base decision is the multiplexor's; the mixers override Mix and the hooks
// it calls.
//
// Lock order of the merging filters, outermost first:
//   1. the mix lock (MixLock): held by an input around each decision it asks for, by an input's
//      end of stream, by the first step of a seek and by the flushes a seek causes; the base Mix
//      takes it itself. An input that leaves with its sample undecided (the graph stopped) takes
//      it and then the filter lock, so that no decision still reads the sample it lets go;
//   2. the filter lock (pStateLock): base-class state, pin activation, and the body of every
//      mixer's own Mix (so the decision made at the end of a seek, without the mix lock, is
//      still serialised with the others);
//   3. the clip-list lock: the clip list and the cached clip (SetClipList, FindClip and the
//      keyer's lookup), always taken last and never held while taking another;
//   4. innermost, each pin's event lock, guarding its wake event and its gate.
// A thread never waits on its wake event or its gate while holding any of these locks, and the
// chosen pin's own thread delivers its sample only after every lock is released.
#pragma once
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <memory>
#include <vector>

#include "media/SeekingPassThru.h"
#include "model/RefPtr.h"
#include "streams.h"

class Clip;
class ClipList;
class MixerFilter;

DEFINE_GUID(IID_IMixer, 0x7A42A1C2, 0xED53, 0x11D0, 0xB3, 0x3D, 0x00, 0xA0, 0x24, 0x9C, 0x56, 0x44);

struct IMixer : public IUnknown {
    STDMETHOD(SetSuggestedMediaType)(const AM_MEDIA_TYPE* type) = 0;
    STDMETHOD(SetClipList)(ClipList* list) = 0;
};

enum MixerPinState {
    PinNotReady = 0,
    PinPending = 1,
    PinReady = 2,
    PinEosPending = 3,
    PinEosDeliver = 4,
    PinEnded = 5,
};
const char* MixerPinStateName(int state);

class MixerInputPin : public CBaseInputPin {
public:
    MixerInputPin(MixerFilter* filter, HRESULT* result, LPCWSTR name, int index);

    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    virtual CBaseOutputPin* GetOutputPin();

    int Index() const { return m_nIndex; }
    // The filter's name, "I" and the index ("VidMxr1I0").
    const std::string& GetLabel() const { return m_label; }
    int State() const { return m_nState.load(); }
    void SetState(int state) { m_nState = state; }
    // The wake event: its thread waits on it while the pin is pending.
    void Signal();
    void ResetWake();
    void WaitWake();
    // While stopped the pin's thread never waits on its wake event.
    void SetStopped(bool stopped);
    void CloseGate();
    void OpenGate();
    void WaitGate();

    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_stop = 0;
    IMediaSample* m_pSample = nullptr;

protected:
    // Reads an arriving sample's times into start and stop; a kind may measure the stop itself.
    virtual void ReadTimes(IMediaSample* sample);

private:
    HRESULT Process();

    MixerFilter* m_pMixer;
    int m_nIndex;
    std::string m_label;
    std::atomic<int> m_nState{PinNotReady};
    std::mutex m_eventLock;
    std::condition_variable m_eventChanged;
    bool m_bWakeSignalled = true;
    bool m_bGateClosed = false;
    bool m_bStopped = false;
    // Also cleared by a stop, on the thread that changes the filter's state.
    std::atomic<bool> m_bNewSegment{false};
    REFERENCE_TIME m_segmentStart = 0, m_segmentStop = 0;
    double m_dSegmentRate = 1.0;
};

class MixerOutputPin : public CBaseOutputPin {
public:
    MixerOutputPin(MixerFilter* filter, HRESULT* result, LPCWSTR name, int index);

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;

private:
    MixerFilter* m_pMixer;
    int m_nIndex;
};

class MixerPosPassThru : public SeekingPassThru {
public:
    MixerPosPassThru(LPUNKNOWN outer, MixerFilter* owner) : SeekingPassThru(outer), m_pOwner(owner) {}
    // Holds every input at its gate, flushes downstream, seeks every upstream filter and lets
    // the inputs go again.
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT ForwardPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
        return SeekingPassThru::SetPositions(current, currentFlags, stop, stopFlags);
    }
    // The start of the last seek: stream time 0 is this movie time.
    LONGLONG Base() const { return m_llCurrent; }

private:
    MixerFilter* m_pOwner;
};

class MixerFilter : public CBaseFilter, public IMixer {
public:
    MixerFilter(LPCTSTR objectName, const char* prefix, LPUNKNOWN outer, REFCLSID clsid, HRESULT* result);
    ~MixerFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetSuggestedMediaType(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP SetClipList(ClipList* list) override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    // The own filters are never registered with the system: there is no set-up data to give.
    virtual const void* GetSetupData() { return nullptr; }

    HRESULT AddOutputPin(HRESULT* result);
    HRESULT AddInputPin(HRESULT* result);
    // The output and then the given number of inputs, stopping at the first failure, which is
    // stored in result.
    void AddPins(int inputs, HRESULT* result);
    virtual HRESULT AddPin() { return E_NOTIMPL; }
    virtual void SetSeeking(BOOL on);
    virtual MixerOutputPin* CreateOutputPin(HRESULT* result, LPCWSTR name, int index);
    virtual MixerInputPin* CreateInputPin(HRESULT* result, LPCWSTR name, int index);
    // Decides which parked sample goes out next.
    virtual void Mix();
    virtual void EndOfStreamAll();
    virtual MixerInputPin* GetNextPin();
    // The earliest parked sample once every connected input has one or has ended (else null),
    // or an input whose end is pending; at equal starts the shorter one, or the longer one when
    // longerFirst, then the lower index.
    MixerInputPin* PickNextPin(bool longerFirst);
    // GetNextPin's choice when a sample is to go out; null when none is ready or when the next is
    // an end (the ends are then passed on). clearMixed forgets, once an input is chosen, that
    // the last output was mixed.
    MixerInputPin* NextPinToMix(bool clearMixed);
    virtual void AlignPins(MixerInputPin* pin);
    virtual void DropSample(MixerInputPin* pin);
    virtual void ReleaseSample(MixerInputPin* pin);

    // The clip of the list that covers the pin's parked sample (the transition lookup): the first
    // clip reaching past the sample's end less 2 ms, else one ending exactly there; null when
    // none. Remembers where it stopped, so that the next lookup starts there.
    RefPtr<Clip> FindClip(MixerInputPin* pin);
    // Movie time of a stream time: base of the last seek + time x rate.
    REFERENCE_TIME MovieTime(REFERENCE_TIME t);
    REFERENCE_TIME SeekBase();

    MixerInputPin* GetInputPin(int i) const;
    MixerOutputPin* GetOutputPin(int i) const;
    int InputCount() const { return static_cast<int>(m_inputs.size()); }
    double GetRate();
    HRESULT CreatePassThru();
    void ReleasePassThru();
    MixerPosPassThru* PassThru() const { return m_pPassThru; }
    const CMediaType* SuggestedType() const { return m_pSuggested; }
    BOOL IsSeeking() const { return m_bSeeking.load(); }
    CCritSec* MixLock() { return &m_mixLock; }
    CCritSec* pStateLock() { return &m_filterLock; }
    MixerInputPin* CurrentInput() const { return m_pCurrentInput; }
    void SetCurrentInput(MixerInputPin* pin) { m_pCurrentInput = pin; }
    const std::string& GetName() const { return m_name; }
    // The clip list last handed over (null before the first).
    ClipList* GetClipList() const { return m_clipList; }

    std::atomic<BOOL> m_bMixed{FALSE};

protected:
    CCritSec m_filterLock;
    RefPtr<ClipList> m_clipList;
    CCritSec m_listLock;
    RefPtr<Clip> m_cachedClip;
    std::string m_name;
    CCritSec m_mixLock;
    std::vector<MixerInputPin*> m_inputs;
    std::vector<MixerOutputPin*> m_outputs;
    MixerPosPassThru* m_pPassThru = nullptr;
    std::vector<std::unique_ptr<MixerPosPassThru>> m_retiredPassThru;  // kept until the filter goes
    CMediaType* m_pSuggested = nullptr;
    MixerInputPin* m_pCurrentInput = nullptr;
    std::atomic<BOOL> m_bSeeking{FALSE};
};
