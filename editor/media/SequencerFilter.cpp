/*
 * Plays the clips of one track out of one source as a continuous stream. InitialSeek, SeekTo and
 * Advance pick a clip; PositionClip prepares a pending segment for it and seeks upstream, and the
 * flush that comes back, or the return of the seek, makes that segment current. Receive moves
 * sample times by the current segment and drops what lies outside it, and EndOfStream wakes the
 * input pin's worker to go on to the next clip. m_nKind tells whether a positioning is under way
 * and of which sort. Locks nest in the order position, list, segment.
 */
#include "media/SequencerFilter.h"

#include <utility>
#include <cstdio>

#include "audio/VolumeList.h"
#include "media/FilterCatalogue.h"
#include "media/MediaTypes.h"
#include "media/VolumeRamp.h"
#include "media/WaveFormat.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "shell/MessageLog.h"

namespace {

// Only counts up, so a label is not used again after its filter has gone.
std::atomic<int> g_sequencerCount{0};

std::u16string Wide(const char* text) {
    std::u16string wide;
    for (const char* p = text; *p; p++)
        wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return wide;
}

}  // namespace

// ---- the filter ------------------------------------------------------------------------------

SequencerFilter::SequencerFilter(LPUNKNOWN outer, HRESULT* result)
    : CTransInPlaceFilter("Zandor Sequencer", outer, CLSID_Sequencer, result, false),
      m_nInstance(++g_sequencerCount) {
    std::snprintf(m_name, sizeof m_name, "Seq%d", m_nInstance);
    HRESULT hr = S_OK;
    // Both pins are made here, not on demand in GetPin. The name has to exist by now, since the
    // labels are built from it: Seq1 gives Seq1O and Seq1I.
    m_pOutput = new SequencerOutputPin(this, &hr);
    m_pInput = new SequencerInputPin(this, &hr);
    static_cast<SequencerOutputPin*>(m_pOutput)->m_label = std::string(m_name) + "O";
    static_cast<SequencerInputPin*>(m_pInput)->m_label = std::string(m_name) + "I";
    if (result && FAILED(hr))
        *result = hr;
}

SequencerFilter::~SequencerFilter() {
    // The input pin's worker goes first, so that nothing advances while the rest is let go.
    delete m_pInput;
    // The base class destructor deletes both pins too; without this the input pin would be deleted
    // twice.
    m_pInput = nullptr;
    // Only retires the pass-through; the object itself is freed with m_retiredPassThru, after this
    // body.
    DeletePassThru();
    delete m_pStoredType;
    m_volumeList = nullptr;
    m_pendingClip = nullptr;
    m_currentClip = nullptr;
    m_searchCursor = nullptr;
    m_clipList = nullptr;
}

CUnknown* WINAPI SequencerFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) SequencerFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP SequencerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_ISequencer))
        return GetInterface(static_cast<ISequencer*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* SequencerFilter::GetPin(int n) {
    if (n == 0)
        return m_pInput;
    if (n == 1)
        return m_pOutput;
    return nullptr;
}

const char* SequencerFilter::KindName(int kind) {
    switch (kind) {
    case kindInternal:
        return "Int";
    case kindExternal:
        return "Ext";
    case kindInitial:
        return "Init";
    default:
        return "???";
    }
}

// Keeps its own copy. While one is set the input pin accepts that type alone; null lifts the
// limit.
STDMETHODIMP SequencerFilter::SetSuggestedMediaType(const AM_MEDIA_TYPE* type) {
    delete m_pStoredType;
    m_pStoredType = type ? new CMediaType(*type) : nullptr;
    return S_OK;
}

// The current, pending and cursor clips belong to the old list and are forgotten. Until the next
// positioning Receive finds no current clip and drops its samples.
STDMETHODIMP SequencerFilter::SetClipList(ClipList* list) {
    CAutoLock lock(&m_listLock);
    m_clipList = list;
    {
        CAutoLock segment(&m_segmentLock);
        m_currentClip = nullptr;
        m_pendingClip = nullptr;
    }
    m_searchCursor = nullptr;
    if (list) {
        // The sequence ends where its last clip ends, or at 0 for an empty list. The value can be
        // stored only while the input is connected, as there is no pass-through otherwise.
        Clip* last = list->FindLast(-1, 0, 0);
        LONGLONG end = last ? last->GetStreamEnd() : 0;
        SequencerPosPassThru* passThru = GetPassThru();
        if (passThru)
            passThru->SetStopPosition(end);
    }
    return S_OK;
}

// Like an external seek, this restarts output time at 0 and lets the flush go downstream.
STDMETHODIMP SequencerFilter::InitialSeek() {
    CAutoLock lock(&m_positionLock);
    return PositionClip(FindClipAt(0), kindInitial, 0);
}

STDMETHODIMP SequencerFilter::SetVolumeList(VolumeList* list) {
    CAutoLock lock(&m_listLock);
    m_volumeList = list;
    return S_OK;
}

HRESULT SequencerFilter::CheckInputType(const CMediaType* type) {
    if (!m_pStoredType || *type == *m_pStoredType)
        return S_OK;
    return S_FALSE;
}

// Raises the request to at least one buffer that holds a whole input sample, and never lowers it:
// 2 buffers of 1024 bytes with a sample size of 4096 become 2 of 4096. The allocator is asked only
// when the count or the size had to grow.
HRESULT SequencerFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) {
    long size = static_cast<long>(m_pInput->CurrentMediaType().GetSampleSize());
    bool raise = false;
    if (properties->cBuffers < 1) {
        properties->cBuffers = 1;
        raise = true;
    }
    if (properties->cbBuffer < size) {
        properties->cbBuffer = size;
        raise = true;
    }
    if (properties->cbAlign < 1)
        properties->cbAlign = 1;
    if (!raise)
        return S_OK;
    ALLOCATOR_PROPERTIES actual = {};
    return allocator->SetProperties(properties, &actual);
}

// The place of the stored type depends on the output pin: when connected, its type is at position
// 0 and the stored one at 1; otherwise the stored one is at 0.
HRESULT SequencerFilter::GetMediaType(int position, CMediaType* type) {
    if (position < 0)
        return E_INVALIDARG;
    if (m_pOutput->IsConnected()) {
        if (position == 0) {
            *type = m_pOutput->CurrentMediaType();
            return S_OK;
        }
        position--;
    }
    if (position == 0 && m_pStoredType) {
        *type = *m_pStoredType;
        return S_OK;
    }
    return VFW_S_NO_MORE_ITEMS;
}

SequencerPosPassThru* SequencerFilter::GetPassThru() {
    if (!m_pPassThru && m_pInput && m_pInput->IsConnected()) {
        m_pPassThru = new SequencerPosPassThru(GetOwner());
        m_pPassThru->SetOwner(this);
        IPin* pins[1] = {m_pInput};
        // The pass-through keeps the address of m_passThruOffset, so CompletePending can shift its
        // times by changing the value, with no new SetPins call.
        HRESULT hr = m_pPassThru->SetPins(pins, &m_passThruOffset, 1);
        CheckHResult(hr, "SequencerFilter _seeking_pass_thru->SetPins", FALSE);
    }
    return m_pPassThru;
}

// Called when the input connects and when either pin disconnects, because the pass-through holds
// the old peer's seeking interface. The next GetPassThru makes a new one.
void SequencerFilter::DeletePassThru() {
    // Taken out first: letting the upstream pin go can end filters whose disconnection comes back here.
    if (SequencerPosPassThru* passThru = std::exchange(m_pPassThru, nullptr)) {
        m_retiredPassThru.emplace_back(passThru);
        passThru->Retire();
    }
}

// Answers 1.0 for a missing pass-through or a rate of 0 or below, so that callers can divide by
// the result.
double SequencerFilter::CurrentRate() {
    double rate = m_pPassThru ? m_pPassThru->CurrentRate() : 1.0;
    return rate > 0 ? rate : 1.0;
}

// Returns a copy, so that the streaming thread works with values that all come from the same
// positioning.
SequencerFilter::Segment SequencerFilter::GetCurrentSegment() {
    CAutoLock lock(&m_segmentLock);
    return m_current;
}

Clip* SequencerFilter::GetCurrentClip() {
    CAutoLock lock(&m_segmentLock);
    return m_currentClip;
}

// FindClipAt walks only forward from the cursor, so the cursor is cleared here; otherwise a seek
// back would start too late in the list.
void SequencerFilter::SetKind(int kind) {
    m_nKind = kind;
    CAutoLock lock(&m_listLock);
    m_searchCursor = nullptr;
}

// Called from BeginFlush, and again from PositionClip for a source that did not flush. After a
// flush the second call finds nothing pending and does nothing.
void SequencerFilter::CompletePending() {
    CAutoLock lock(&m_segmentLock);
    if (!m_pendingClip)
        return;
    m_currentClip = m_pendingClip;
    // m_pending keeps its values: the next internal positioning continues from its outputOffset
    // and length.
    m_current = m_pending;
    // For t = 120 and an upstream start of 1020, upstreamOffset is -900 and this becomes 900, so
    // upstream position 1020 reads as movie time 120.
    m_passThruOffset = -m_current.upstreamOffset;
    m_pendingClip = nullptr;
}

// The kind is set before the source moves, so that Receive drops samples of the old place, and
// goes back to none only after success. S_FALSE means that there is no upstream to seek.
HRESULT SequencerFilter::PositionClip(Clip* clip, int kind, LONGLONG t) {
    SequencerPosPassThru* passThru = GetPassThru();
    IMediaSeeking* upstream = passThru ? passThru->FirstUpstream() : nullptr;
    if (!upstream)
        return S_FALSE;
    // SetKind clears the search cursor, which may hold this clip, so a reference is kept for the
    // whole call.
    RefPtr<Clip> held(clip);
    if (!clip) {
        {
            CAutoLock lock(&m_segmentLock);
            m_pendingClip = nullptr;
            m_currentClip = nullptr;
        }
        // With no clip the source gets a stretch of just 5 ms (50000 units of 100 ns). Receive
        // drops its samples, as there is no current clip.
        LONGLONG start = 0, stop = 50000;
        return upstream->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
    }
    SetKind(kind);
    LONGLONG upstreamStart, upstreamStop;
    {
        CAutoLock lock(&m_segmentLock);
        m_pendingClip = clip;
        // An internal positioning goes on where the last segment ended: offset 0 and length 30
        // give 30. The other kinds start again at 0.
        m_pending.outputOffset = kind == kindInternal ? m_pending.outputOffset + m_pending.length : 0;
        const LONGLONG s = clip->GetStreamStart(), l = clip->GetStreamLength();
        const LONGLONG m = clip->GetStreamSourceStart(), e = s + l;
        if (t <= e && t < s) {
            // Take a clip at 100 with length 50 and source start 1000. For t = 80, before the
            // clip, the source starts at 1000 and the output is delayed by 20, which keeps the
            // gap.
            upstreamStart = m;
            m_pending.length = l;
            m_pending.outputOffset += s - t;
            m_pending.movieStart = s;
        } else if (t <= e) {
            // Inside the clip, t = 120 starts the source at 1020 and leaves a length of 30, so it
            // stops at 1050.
            upstreamStart = m + (t - s);
            m_pending.length = e - t;
            m_pending.movieStart = t;
        } else {
            // Past the clip, start and stop both fall on the end of its source part, 1050 in the
            // example.
            upstreamStart = m + l;
            m_pending.length = 0;
            m_pending.movieStart = 0;
        }
        m_pending.upstreamOffset = t - upstreamStart;
        upstreamStop = upstreamStart + m_pending.length;
    }
    // Called without the segment lock: the source may stop its streaming thread in this call, and
    // that thread may be waiting for the lock in Receive.
    HRESULT hr = upstream->SetPositions(&upstreamStart, AM_SEEKING_AbsolutePositioning, &upstreamStop,
                                        AM_SEEKING_AbsolutePositioning);
    if (FAILED(hr)) {
        // Where the source stands is not known: the clip stays pending and the kind set, so its
        // samples are dropped until a flush ends or a later positioning succeeds.
        CheckHResult(hr, "PositionClip::SetPositions", FALSE);
        return hr;
    }
    CompletePending();
    SetKind(kindNone);
    return S_OK;
}

// Needs the list in time order; a clip's end is exclusive. With clips at 0 to 50 and 70 to 100,
// both t = 50 and t = 60 find the second, and t = 120 finds the last one. Null means no list or an
// empty one.
Clip* SequencerFilter::FindClipAt(LONGLONG t) {
    CAutoLock lock(&m_listLock);
    if (!m_clipList)
        return nullptr;
    Clip* clip = m_searchCursor ? static_cast<Clip*>(m_searchCursor) : m_clipList->FindFirst(-1, 0, 0);
    Clip* last = clip;
    while (clip && clip->GetStreamEnd() <= t) {
        last = clip;
        clip = clip->GetNextLink();
    }
    Clip* found = clip ? clip : last;
    m_searchCursor = found;
    return found;
}

// Without a current clip the first one is next; after the last clip the answer is null.
Clip* SequencerFilter::NextClip() {
    CAutoLock lock(&m_listLock);
    if (!m_clipList)
        return nullptr;
    Clip* current = GetCurrentClip();
    Clip* next = current ? current->GetNextLink() : m_clipList->FindFirst(-1, 0, 0);
    m_searchCursor = next;
    return next;
}

BOOL SequencerFilter::HasNextClip() { return NextClip() != nullptr; }

// Passes the end of the current clip, not the start of the next, so that a gap is kept: after a
// clip that ends at 150, one that starts at 170 comes out 20 later. The caller holds the position
// lock.
HRESULT SequencerFilter::Advance() {
    Clip* current = GetCurrentClip();
    LONGLONG t = current ? current->GetStreamEnd() : 0;
    return PositionClip(NextClip(), kindInternal, t);
}

HRESULT SequencerFilter::SeekTo(LONGLONG t) {
    CAutoLock lock(&m_positionLock);
    return PositionClip(FindClipAt(t), kindExternal, t);
}

// ---- the input pin ---------------------------------------------------------------------------

SequencerInputPin::SequencerInputPin(SequencerFilter* filter, HRESULT* result)
    : CTransInPlaceInputPin("Sequencer input pin", filter, result, u"Sequencer Input"), m_pSequencer(filter) {
    m_worker = std::thread([this] { Worker(); });
}

// Waits for an advance in progress, so the caller must not hold the position lock, which the
// worker may need to finish.
SequencerInputPin::~SequencerInputPin() {
    {
        std::lock_guard<std::mutex> guard(m_wakeLock);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

// Advances run on this thread because a seek may stop the source's streaming thread and wait for
// it, and EndOfStream arrives on that thread.
void SequencerInputPin::Worker() {
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(m_wakeLock);
            m_wake.wait(guard, [this] { return m_bStop || m_bWoken; });
            if (m_bStop)
                return;
            m_bWoken = false;
        }
        // The flag is read under this lock: a seek from outside that got in first has cleared it
        // through BeginFlush, and the outdated advance is skipped.
        CAutoLock lock(&m_pSequencer->m_positionLock);
        // The flush that the advance causes clears the flag.
        if (m_bAdvance)
            m_pSequencer->Advance();
    }
}

// A stored type decides alone; without one the output's peer is asked, and with neither every type
// is accepted.
HRESULT SequencerInputPin::CheckMediaType(const CMediaType* type) {
    if (const AM_MEDIA_TYPE* stored = m_pSequencer->GetStoredType())
        return *type == CMediaType(*stored) ? S_OK : S_FALSE;
    CBasePin* output = m_pSequencer->m_pOutput;
    if (output && output->IsConnected()) {
        // The peer's check can come back here through the output pin's CheckMediaType. The flag
        // breaks that circle by refusing the inner call.
        if (m_bCheckingType.exchange(TRUE))
            return S_FALSE;
        HRESULT hr = output->GetConnected()->QueryAccept(type);
        m_bCheckingType = FALSE;
        return hr == S_OK ? S_OK : S_FALSE;
    }
    return S_OK;
}

HRESULT SequencerInputPin::GetMediaType(int position, CMediaType* type) {
    return m_pSequencer->GetMediaType(position, type);
}

HRESULT SequencerInputPin::CompleteConnect(IPin* receivePin) {
    m_pSequencer->DeletePassThru();
    return CTransInPlaceInputPin::CompleteConnect(receivePin);
}

HRESULT SequencerInputPin::BreakConnect() {
    m_pSequencer->DeletePassThru();
    return CTransInPlaceInputPin::BreakConnect();
}

STDMETHODIMP SequencerInputPin::Receive(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    REFERENCE_TIME start = 0, stop = 0;
    sample->GetTime(&start, &stop);
    SequencerFilter::Segment segment = m_pSequencer->GetCurrentSegment();
    double rate = m_pSequencer->CurrentRate();
    // At rate 2, an output offset of 4 s and a length of 3 s become 2 s and 1.5 s. A sample from
    // 1.4 s to 1.5 s then goes out at 3.4 s to 3.5 s and is the last of its segment.
    LONGLONG offset = static_cast<LONGLONG>(segment.outputOffset / rate);
    LONGLONG length = static_cast<LONGLONG>(segment.length / rate);
    // During a positioning, samples are dropped with S_OK, so that the source does not take it as
    // an order to stop.
    if (m_pSequencer->GetKind() != SequencerFilter::kindNone)
        return S_OK;
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    if (!m_pSequencer->GetCurrentClip())
        return S_OK;
    if (start < 0)
        start = 0;
    // Drops empty samples, those that end within the first millisecond (10000 units of 100 ns) and
    // those that follow the one that reached the segment's end.
    if (start >= stop || stop < 0 || stop <= 10000 || m_bPastEnd.load())
        return S_OK;
    // This sample is still delivered whole; the flag shuts out later ones until a flush or the end
    // of the stream clears it.
    if (stop >= length)
        m_bPastEnd = TRUE;
    // Has to come before SetTime: ApplyVolume reads the sample's times and needs them counted from
    // the start of the segment.
    ApplyVolume(sample, segment.movieStart);
    REFERENCE_TIME newStart = start + offset, newStop = stop + offset;
    sample->SetTime(&newStart, &newStop);
    hr = m_pSequencer->m_pOutput->Deliver(sample);
    return FAILED(hr) ? hr : S_OK;
}

// The new segment becomes current before the source sends from the new place. CBaseInputPin's
// version is called because the transform pin's would also flush downstream.
STDMETHODIMP SequencerInputPin::BeginFlush() {
    m_pSequencer->CompletePending();
    HRESULT hr = CBaseInputPin::BeginFlush();
    m_bAdvance = FALSE;
    m_bPastEnd = FALSE;
    if (FAILED(hr))
        return hr;
    // Between clips downstream is not flushed, so what it already has plays on across the join.
    if (m_pSequencer->GetKind() == SequencerFilter::kindInternal)
        return hr;
    hr = m_pSequencer->m_pOutput->DeliverBeginFlush();
    CheckHResult(hr, "SeqInput::DeliverBeginFlush", FALSE);
    return hr;
}

STDMETHODIMP SequencerInputPin::EndFlush() {
    HRESULT hr = CBaseInputPin::EndFlush();
    if (CheckHResult(hr, "SeqInput::EndFlush", FALSE))
        return hr;
    if (m_pSequencer->GetKind() != SequencerFilter::kindInternal) {
        hr = m_pSequencer->m_pOutput->DeliverEndFlush();
        CheckHResult(hr, "SeqInput::DeliverEndFlush", FALSE);
    }
    // Comes last, so that samples are let through only after downstream has ended its flush.
    m_pSequencer->SetKind(SequencerFilter::kindNone);
    return hr;
}

// An end that arrives during a positioning is swallowed; otherwise it goes downstream only when no
// clip follows.
STDMETHODIMP SequencerInputPin::EndOfStream() {
    m_bPastEnd = FALSE;
    if (m_pSequencer->GetKind() != SequencerFilter::kindNone)
        return S_OK;
    if (m_pSequencer->HasNextClip()) {
        // Set before the wake-up, because the worker tests it once it is awake.
        m_bAdvance = TRUE;
        {
            std::lock_guard<std::mutex> guard(m_wakeLock);
            m_bWoken = true;
        }
        m_wake.notify_all();
        return S_OK;
    }
    return m_pSequencer->m_pOutput->DeliverEndOfStream();
}

// The ramp runs from the level at the sample's start to the level at the next envelope point or at
// the sample's end, whichever comes first.
void SequencerInputPin::ApplyVolume(IMediaSample* sample, LONGLONG movieStart) {
    RefPtr<VolumeList> volume;
    {
        // The reference taken here keeps the list alive if SetVolumeList replaces it meanwhile.
        CAutoLock lock(&m_pSequencer->m_listLock);
        volume = m_pSequencer->m_volumeList;
    }
    const WAVEFORMATEX* format = GetWaveFormatEx(&CurrentMediaType());
    if (!volume || !format)
        return;
    BYTE* data = nullptr;
    if (CheckHResult(sample->GetPointer(&data), "SeqInputPin GetPointer", FALSE))
        return;
    const BYTE* end = data + sample->GetActualDataLength();
    REFERENCE_TIME start = 0, stop = 0;
    sample->GetTime(&start, &stop);
    if (start < 0)
        start = 0;
    LONGLONG movieFrom = movieStart + start, movieTo = movieStart + stop;
    Timecode fs, fe;
    fs.FromReferenceTime(movieFrom);
    fe.FromReferenceTime(movieTo);
    // A very short sample can fall on a single timecode, which leaves no span for a ramp.
    if (fe <= fs)
        return;
    int l0 = volume->GetLevelAt(fs);
    int i = std::max(volume->FindIndex(fs + 1) + 1, 0);
    Timecode fn = i < volume->GetCount() ? std::min(volume->GetAt(i).GetTime(), fe) : fe;
    int l1 = volume->GetLevelAt(fn);
    WaveFormat wave;
    wave.SetPcm(static_cast<int>(format->nSamplesPerSec), format->wBitsPerSample, format->nChannels);
    // Conversion to a timecode and back may land before the sample's start; the maximum keeps the
    // ramp's length from going below zero.
    LONGLONG rampEnd = std::max<LONGLONG>(fn.ToReferenceTime(0), movieFrom);
    long k;
    if (fn == fe)
        k = static_cast<long>(wave.TimeToSamples(movieTo - movieFrom)) + 1;
    else
        k = static_cast<long>(wave.TimeToSamples(rampEnd - movieFrom));
    RampGain<12>(*format, data, end, 0, k, l0, l1);
}

// ---- the output pin --------------------------------------------------------------------------

SequencerOutputPin::SequencerOutputPin(SequencerFilter* filter, HRESULT* result)
    : CTransInPlaceOutputPin("Sequencer output pin", filter, result, u"Sequencer Output"), m_pSequencer(filter) {}

// IMediaPosition is refused while there is a pass-through. Other requests go straight to
// CBaseOutputPin, because the transform pin would make a seeking object of its own.
STDMETHODIMP SequencerOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IMediaSeeking) || IsEqualGUID(riid, IID_IMediaPosition)) {
        SequencerPosPassThru* passThru = m_pSequencer->GetPassThru();
        if (passThru) {
            if (IsEqualGUID(riid, IID_IMediaSeeking))
                return GetInterface(static_cast<IMediaSeeking*>(passThru), ppv);
            if (ppv)
                *ppv = nullptr;
            return E_NOINTERFACE;
        }
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Samples pass through in place, so a connected input pin decides for both sides.
HRESULT SequencerOutputPin::CheckMediaType(const CMediaType* type) {
    CBasePin* input = m_pSequencer->m_pInput;
    if (input && input->IsConnected())
        return input->CheckMediaType(type);
    return S_OK;
}

HRESULT SequencerOutputPin::GetMediaType(int position, CMediaType* type) {
    CBasePin* input = m_pSequencer->m_pInput;
    if (position == 0 && input && input->IsConnected()) {
        *type = input->CurrentMediaType();
        return S_OK;
    }
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT SequencerOutputPin::CompleteConnect(IPin* receivePin) { return CTransInPlaceOutputPin::CompleteConnect(receivePin); }

HRESULT SequencerOutputPin::BreakConnect() {
    m_pSequencer->DeletePassThru();
    return CTransInPlaceOutputPin::BreakConnect();
}

// Undoes the shift made in Receive: with an offset of 2 s, a report for output time 3.4 s goes
// upstream as 1.4 s.
STDMETHODIMP SequencerOutputPin::Notify(IBaseFilter* sender, Quality quality) {
    if (!sender)
        return E_POINTER;
    SequencerFilter::Segment segment = m_pSequencer->GetCurrentSegment();
    quality.TimeStamp -= static_cast<REFERENCE_TIME>(segment.outputOffset / m_pSequencer->CurrentRate());
    return static_cast<CBaseInputPin*>(m_pSequencer->m_pInput)->PassNotify(quality);
}
