/*
 * Presents several upstream pins as one seekable source in media time. SetPins comes first and
 * fetches the seeking interface of each pin's peer; after that, position and rate calls go to the
 * peers in order, with the pin's offset added on the way up and subtracted from the answers, which
 * are merged into one range. Stored positions answer when there are no pins. The sequencer's kind
 * hands seeks to its owner filter instead and reports its own stored stop.
 */
#include "media/SeekingPassThru.h"

#include <algorithm>

#include "media/SequencerFilter.h"
#include "shell/MessageLog.h"
#include "uuids.h"
#include "vfwmsgs.h"

namespace {

// Seek absolute, forwards, backwards, get stop position, get duration.
constexpr DWORD kPassThruCapabilities = 0x37;

// A null format counts as not being media time, so callers need no test of their own.
bool IsMediaTime(const GUID* format) { return format && IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME); }

// Works out a position from its flags. With 100 stored, a value of 50 and a base of 400, absolute
// gives 50, relative 150 and incremental 450. A null value or no positioning keeps the stored 100.
LONGLONG NewValue(LONGLONG stored, LONGLONG* value, DWORD flags, LONGLONG base) {
    switch (flags & AM_SEEKING_PositioningBitsMask) {
    case AM_SEEKING_AbsolutePositioning:
        return value ? *value : stored;
    case AM_SEEKING_RelativePositioning:
        return value ? stored + *value : stored;
    case AM_SEEKING_IncrementalPositioning:
        return value ? base + *value : stored;
    default:
        return stored;
    }
}

}  // namespace

STDMETHODIMP CXMediaSeeking::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IMediaSeeking))
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

SeekingPassThru::~SeekingPassThru() { ReleasePins(); }

void SeekingPassThru::ReleasePins() {
    if (m_ppSeeking) {
        // Empty entries are expected: SetPins calls this with the array half filled when a pin
        // fails.
        for (int i = 0; i < m_nCount; i++)
            if (m_ppSeeking[i])
                m_ppSeeking[i]->Release();
        delete[] m_ppSeeking;
    }
    // Cleared so that a second call, such as the destructor's after a failed SetPins, releases
    // nothing twice.
    m_ppSeeking = nullptr;
    m_nCount = 0;
}

HRESULT SeekingPassThru::SetPins(IPin** pins, const LONGLONG* offsets, int count) {
    // The old pins, positions and rate go before the arguments are checked, so a failed call
    // leaves the object empty rather than as it was.
    ReleasePins();
    m_llCurrent = 0;
    m_llStop = 0;
    m_dRate = 1.0;
    if (!pins || count < 0)
        return E_POINTER;
    for (int i = 0; i < count; i++)
        if (!pins[i])
            return E_POINTER;
    m_ppSeeking = new (std::nothrow) IMediaSeeking*[static_cast<size_t>(count) + 1];
    if (!m_ppSeeking)
        return E_OUTOFMEMORY;
    // The array must be all null and the count set before the loop, so that ReleasePins can undo a
    // failure at any pin: it releases those already fetched and skips the rest.
    std::fill(m_ppSeeking, m_ppSeeking + count + 1, nullptr);
    m_nCount = count;
    for (int i = 0; i < count; i++) {
        IPin* peer = nullptr;
        HRESULT hr = pins[i]->ConnectedTo(&peer);
        if (SUCCEEDED(hr) && peer) {
            hr = peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_ppSeeking[i]));
            // The seeking interface holds a reference of its own, so the peer's can be dropped
            // whether or not the query succeeded.
            peer->Release();
        } else if (SUCCEEDED(hr)) {
            // Success without a peer is turned into an error, because later calls use every entry
            // without a null test.
            hr = VFW_E_NOT_CONNECTED;
        }
        if (FAILED(hr)) {
            m_ppSeeking[i] = nullptr;
            ReleasePins();
            return hr;
        }
    }
    // Only the pointer is kept: the caller's array must outlive its use here.
    m_pOffsets = offsets;
    return S_OK;
}

STDMETHODIMP SeekingPassThru::GetCapabilities(DWORD* capabilities) {
    if (!capabilities)
        return E_POINTER;
    DWORD result = kPassThruCapabilities;
    // Only what every upstream can do remains: 0x37 with an upstream of 0x07 leaves 0x07. One that
    // fails to answer brings the result to 0, which also ends the loop.
    for (int i = 0; i < m_nCount && result; i++) {
        DWORD upstream = 0;
        if (SUCCEEDED(m_ppSeeking[i]->GetCapabilities(&upstream)))
            result &= upstream;
        else
            result = 0;
    }
    *capabilities = result;
    return S_OK;
}

STDMETHODIMP SeekingPassThru::CheckCapabilities(DWORD* capabilities) {
    if (!capabilities)
        return E_POINTER;
    DWORD asked = *capabilities;
    if (asked == 0)
        return E_FAIL;
    DWORD result = asked & kPassThruCapabilities;
    for (int i = 0; i < m_nCount && result; i++) {
        // Each upstream narrows a copy of the mask, and the answer is read from that mask rather
        // than from the return code, as a partial match is not an error.
        DWORD upstream = result;
        m_ppSeeking[i]->CheckCapabilities(&upstream);
        result &= upstream;
    }
    *capabilities = result;
    // Asking for 0x3F leaves at most 0x37, so the answer is S_FALSE with the supported part in the
    // mask.
    return result == asked ? S_OK : S_FALSE;
}

STDMETHODIMP SeekingPassThru::IsFormatSupported(const GUID* format) { return IsMediaTime(format) ? S_OK : S_FALSE; }

STDMETHODIMP SeekingPassThru::QueryPreferredFormat(GUID* format) {
    if (!format)
        return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP SeekingPassThru::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

STDMETHODIMP SeekingPassThru::IsUsingTimeFormat(const GUID* format) { return IsMediaTime(format) ? S_OK : S_FALSE; }

STDMETHODIMP SeekingPassThru::SetTimeFormat(const GUID* format) { return IsMediaTime(format) ? S_OK : E_INVALIDARG; }

STDMETHODIMP SeekingPassThru::GetDuration(LONGLONG* duration) {
    if (!duration)
        return E_POINTER;
    LONGLONG current = 0, stop = 0;
    // The call is virtual, so the sequencer's kind measures up to its own stored stop. A current
    // of 200 and a stop of 1000 give 800.
    HRESULT hr = GetPositions(&current, &stop);
    if (FAILED(hr))
        return hr;
    *duration = stop - current;
    return S_OK;
}

STDMETHODIMP SeekingPassThru::GetStopPosition(LONGLONG* stop) {
    if (!stop)
        return E_POINTER;
    LONGLONG current = 0;
    return GetPositions(&current, stop);
}

// Agrees with the capability mask, which leaves out the bit for reading the current position.
STDMETHODIMP SeekingPassThru::GetCurrentPosition(LONGLONG*) { return E_NOTIMPL; }

STDMETHODIMP SeekingPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                const GUID* sourceFormat) {
    if (!target)
        return E_POINTER;
    // A null format stands for the one in use, which is media time; with both sides equal the
    // value passes through unchanged.
    if ((targetFormat && !IsMediaTime(targetFormat)) || (sourceFormat && !IsMediaTime(sourceFormat)))
        return E_INVALIDARG;
    *target = source;
    return S_OK;
}

STDMETHODIMP SeekingPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    LONGLONG newCurrent = m_llCurrent;
    // An increment is measured from the start position, so it has no meaning for the start itself:
    // the stored one is kept and the request logged.
    if ((currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_IncrementalPositioning)
        LogMessage("ASourcePosition:AM_SEEKING_IncrementalPosition requested on start time\n");
    else
        newCurrent = NewValue(m_llCurrent, current, currentFlags, m_llCurrent);
    // The new start is the base, so it must be worked out first: a start of 400 with a stop
    // increment of 50 stores 450.
    LONGLONG newStop = NewValue(m_llStop, stop, stopFlags, newCurrent);
    m_llCurrent = newCurrent;
    m_llStop = newStop;
    HRESULT hr = S_OK;
    for (int i = 0; i < m_nCount; i++) {
        // Fresh locals for each pin keep the caller's values unchanged and the offsets from adding
        // up: an absolute start of 100 with an offset of 1000 goes up as 1100. The first failure
        // ends the loop, leaving later pins unasked while the stored positions are already the new
        // ones.
        LONGLONG c = (current ? *current : 0) + Offset(i);
        LONGLONG s = (stop ? *stop : 0) + Offset(i);
        hr = m_ppSeeking[i]->SetPositions(&c, currentFlags, &s, stopFlags);
        if (FAILED(hr))
            break;
    }
    return hr;
}

STDMETHODIMP SeekingPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) {
    if (!current || !stop)
        return E_POINTER;
    // Without an upstream pin the stored positions are the answer.
    if (m_nCount == 0) {
        *current = m_llCurrent;
        *stop = m_llStop;
        return S_OK;
    }
    LONGLONG c = 0, s = 0;
    // The first pin must answer, as it seeds the range; later pins that fail are merely left out.
    HRESULT hr = m_ppSeeking[0]->GetPositions(&c, &s);
    if (FAILED(hr))
        return hr;
    LONGLONG lowest = c - Offset(0), highest = s - Offset(0);
    for (int i = 1; i < m_nCount; i++) {
        if (FAILED(m_ppSeeking[i]->GetPositions(&c, &s)))
            continue;
        // With offsets 0 and 500, answers of 100 to 900 and 700 to 1500 become 100 to 900 and 200
        // to 1000, merged into 100 to 1000.
        lowest = std::min(lowest, c - Offset(i));
        highest = std::max(highest, s - Offset(i));
    }
    *current = lowest;
    *stop = highest;
    return S_OK;
}

STDMETHODIMP SeekingPassThru::GetAvailable(LONGLONG*, LONGLONG*) { return E_NOTIMPL; }

STDMETHODIMP SeekingPassThru::SetRate(double rate) {
    // Stored before the pins are asked, so GetRate reports the requested rate even when a pin
    // refuses it.
    m_dRate = rate;
    HRESULT hr = S_OK;
    for (int i = 0; i < m_nCount; i++) {
        hr = m_ppSeeking[i]->SetRate(rate);
        if (FAILED(hr))
            break;
    }
    return hr;
}

STDMETHODIMP SeekingPassThru::GetRate(double* rate) {
    if (!rate)
        return E_POINTER;
    *rate = m_dRate;
    return S_OK;
}

STDMETHODIMP SeekingPassThru::GetPreroll(LONGLONG*) { return E_NOTIMPL; }

// ---- the sequencer's kind --------------------------------------------------------------------

STDMETHODIMP SequencerPosPassThru::GetStopPosition(LONGLONG* stop) {
    // Answers from the stored stop without asking the upstream pins.
    if (!stop)
        return E_POINTER;
    *stop = m_llStop;
    return S_OK;
}

STDMETHODIMP SequencerPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                                DWORD stopFlags) {
    // Without an upstream or an owner there is nothing to seek through, and the base class handles
    // the request.
    if (!FirstUpstream() || !m_pOwner)
        return SeekingPassThru::SetPositions(current, currentFlags, stop, stopFlags);
    LONGLONG time = current ? *current : 0;
    // The owner receives the start time alone, 0 when the caller gives none.
    return m_pOwner->SeekTo(time);
}

STDMETHODIMP SequencerPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) {
    // The base call also rejects null pointers and finds the lowest start; the stop it merged is
    // then replaced by the stored one.
    HRESULT hr = SeekingPassThru::GetPositions(current, stop);
    if (FAILED(hr))
        return hr;
    return GetStopPosition(stop);
}
