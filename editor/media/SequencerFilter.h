// The sequencer: turns one media file into the stream of one track. It is handed the clips of
// its track that come from that file and drives the upstream source through the file clip by
// clip: each clip's part of the file is sought, its samples are let through with their times
// moved onto the movie's time line, and at the end of that part the source is sought to the
// next clip without passing the flush and the end of stream on. Audio samples also follow the
// track's volume envelope.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "media/SeekingPassThru.h"
#include "model/RefPtr.h"
#include "streams.h"

class Clip;
class ClipList;
class VolumeList;

DEFINE_GUID(IID_ISequencer, 0xC25D50C1, 0xBB10, 0x11CF, 0xBA, 0x1B, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

struct ISequencer : public IUnknown {
    STDMETHOD(SetSuggestedMediaType)(const AM_MEDIA_TYPE* type) = 0;
    STDMETHOD(SetClipList)(ClipList* list) = 0;
    STDMETHOD(InitialSeek)() = 0;
    STDMETHOD(SetVolumeList)(VolumeList* list) = 0;
};

class SequencerFilter;

class SequencerInputPin : public CTransInPlaceInputPin {
public:
    SequencerInputPin(SequencerFilter* filter, HRESULT* result);
    ~SequencerInputPin() override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    // The pin offers the filter's list, the track's type among it, whether or not the output is
    // connected: a converter put in front of it is asked for that type.
    HRESULT GetMediaType(int position, CMediaType* type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override { return CBasePin::EnumMediaTypes(types); }
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    // Applies the track's volume envelope to one audio sample, in one ramp.
    void ApplyVolume(IMediaSample* sample, LONGLONG movieStart);
    BOOL IsPastEnd() const { return m_bPastEnd.load(); }
    // The filter's name followed by "I".
    const std::string& GetLabel() const { return m_label; }

private:
    void Worker();

    std::string m_label;

    SequencerFilter* m_pSequencer;
    std::atomic<BOOL> m_bCheckingType{FALSE};
    std::atomic<BOOL> m_bAdvance{FALSE};
    std::atomic<BOOL> m_bPastEnd{FALSE};
    // The worker waits for an advance or a stop, each a flag it tests before it waits, so that a
    // wake-up that comes while it is busy is never lost.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_bStop = false;
    bool m_bWoken = false;
    std::thread m_worker;

    friend class SequencerFilter;
};

class SequencerOutputPin : public CTransInPlaceOutputPin {
public:
    SequencerOutputPin(SequencerFilter* filter, HRESULT* result);
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;
    // The filter's name followed by "O".
    const std::string& GetLabel() const { return m_label; }

private:
    SequencerFilter* m_pSequencer;
    std::string m_label;

    friend class SequencerFilter;
};

class SequencerFilter : public CTransInPlaceFilter, public ISequencer {
public:
    // Positioning kinds.
    enum { kindNone = 0, kindInternal = 1, kindExternal = 2, kindInitial = 3 };

    struct Segment {
        LONGLONG upstreamOffset = 0;  // movie time of the positioning less the upstream start
        LONGLONG length = 0;          // how much of the upstream stream belongs to the clip
        LONGLONG outputOffset = 0;    // output time at which the segment starts
        LONGLONG movieStart = 0;      // movie time of upstream stream time 0
    };

    SequencerFilter(LPUNKNOWN outer, HRESULT* result);
    ~SequencerFilter() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // ISequencer
    STDMETHODIMP SetSuggestedMediaType(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP SetClipList(ClipList* list) override;
    STDMETHODIMP InitialSeek() override;
    STDMETHODIMP SetVolumeList(VolumeList* list) override;

    CBasePin* GetPin(int n) override;
    HRESULT Transform(IMediaSample*) override { return S_OK; }
    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;

    // Positions the upstream source to the clip's part for movie time t; under the position lock.
    HRESULT PositionClip(Clip* clip, int kind, LONGLONG t);
    Clip* FindClipAt(LONGLONG t);
    Clip* NextClip();
    BOOL HasNextClip();
    HRESULT Advance();
    // A seek from outside: the clip at t, external kind, under the position lock.
    HRESULT SeekTo(LONGLONG t);
    // The pass-through, made while the input is connected; null otherwise.
    SequencerPosPassThru* GetPassThru();
    void DeletePassThru();

    static const char* KindName(int kind);
    int GetKind() const { return m_nKind.load(); }
    const char* GetName() const { return m_name; }
    Segment GetCurrentSegment();
    Clip* GetCurrentClip();
    double CurrentRate();
    const AM_MEDIA_TYPE* GetStoredType() const { return m_pStoredType; }
    ClipList* GetClipList() const { return m_clipList; }
    VolumeList* GetVolumeList() const { return m_volumeList; }

private:
    void SetKind(int kind);
    // The pending clip becomes current (when one is pending).
    void CompletePending();

    int m_nInstance;
    char m_name[24];
    CMediaType* m_pStoredType = nullptr;
    SequencerPosPassThru* m_pPassThru = nullptr;
    std::vector<std::unique_ptr<SequencerPosPassThru>> m_retiredPassThru;  // kept until the filter goes
    RefPtr<ClipList> m_clipList;
    RefPtr<Clip> m_searchCursor;
    CCritSec m_listLock;
    CCritSec m_positionLock;
    std::atomic<int> m_nKind{kindNone};
    RefPtr<Clip> m_currentClip;
    Segment m_current;
    RefPtr<Clip> m_pendingClip;
    Segment m_pending;
    RefPtr<VolumeList> m_volumeList;
    // Handed to the pass-through as its pin's offset: the movie time of an upstream position is
    // that position less this value.
    LONGLONG m_passThruOffset = 0;
    CCritSec m_segmentLock;  // the segments, read by the streaming thread

    friend class SequencerInputPin;
    friend class SequencerOutputPin;
};
