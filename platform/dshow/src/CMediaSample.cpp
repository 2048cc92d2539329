/*
 * Presents one piece of an allocator's memory as a media sample with times, flags, a data length
 * and an optional media type. Samples are recycled: the last Release hands the object to
 * CMemAllocator::ReleaseBuffer, and GetBuffer calls Reset before it goes out again. Most state
 * hangs on m_dwFlags, whose bits say whether the times and the media type count, so the single
 * setters and the property block work on the same word. The media type is a private copy that the
 * sample frees.
 */
#include "dshow/CMediaSample.h"

#include <cstring>

#include "dshow/CMediaType.h"
#include "dshow/CMemAllocator.h"

CMediaSample::CMediaSample(CMemAllocator* pAllocator, BYTE* pBuffer, LONG length)
    : m_pBuffer(pBuffer), m_cbBuffer(length), m_pAllocator(pAllocator) {}

// Only the media type is freed here. The buffer is a slice of the allocator's single block, which
// FreeLocked frees after deleting the samples.
CMediaSample::~CMediaSample() { DeleteMediaType(m_pMediaType); }

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // IMediaSample2 first: every input pin asks for it on every sample.
    if (riid == IID_IMediaSample2 || riid == IID_IMediaSample || riid == IID_IUnknown) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() { return ULONG(++m_cRef); }

STDMETHODIMP_(ULONG) CMediaSample::Release() {
    // The new count is kept in a local because, after ReleaseBuffer, the sample may already be out
    // with another user or deleted; no member may be touched past that call.
    LONG n = --m_cRef;
    if (n == 0)
        m_pAllocator->ReleaseBuffer(this);  // which resets it when it goes out again
    return ULONG(n);
}

// Start and stop times keep their old values, since clearing the flags already makes them invalid.
// The reference count is not touched either; GetBuffer sets it to 1 straight afterwards.
void CMediaSample::Reset() {
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    // A fresh sample counts as full until its writer sets a shorter length.
    m_lActual = m_cbBuffer;
    m_bMediaTimeValid = false;
    m_dwStreamId = AM_STREAM_MEDIA;
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) {
    if (!pStart || !pEnd)
        return E_POINTER;
    // SetTime sets the stop bit only together with the start bit, so the stop bit is tested first.
    // A sample with start 1000 and no stop gives 1000 and 1001 with VFW_S_NO_STOP_TIME, which is
    // still a success code.
    if (!(m_dwFlags & AM_SAMPLE_STOPVALID)) {
        if (!(m_dwFlags & AM_SAMPLE_TIMEVALID))
            return VFW_E_SAMPLE_TIME_NOT_SET;
        *pStart = m_Start;
        *pEnd = m_Start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pStart = m_Start;
    *pEnd = m_End;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) {
    // Without a start there can be no stop, so both bits go, whatever pEnd holds.
    if (!pStart) {
        m_dwFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
        return S_OK;
    }
    m_Start = *pStart;
    m_dwFlags |= AM_SAMPLE_TIMEVALID;
    if (pEnd) {
        m_End = *pEnd;
        m_dwFlags |= AM_SAMPLE_STOPVALID;
    } else {
        // A stop time left by an earlier call must not be paired with the new start.
        m_dwFlags &= ~AM_SAMPLE_STOPVALID;
    }
    return S_OK;
}

// S_FALSE also passes SUCCEEDED, so callers have to compare the answer with S_OK.
static HRESULT FlagResult(DWORD flags, DWORD flag) { return (flags & flag) ? S_OK : S_FALSE; }
static void SetFlag(DWORD& flags, DWORD flag, BOOL on) { flags = on ? (flags | flag) : (flags & ~flag); }

STDMETHODIMP CMediaSample::IsSyncPoint() { return FlagResult(m_dwFlags, AM_SAMPLE_SPLICEPOINT); }
STDMETHODIMP CMediaSample::SetSyncPoint(BOOL on) { SetFlag(m_dwFlags, AM_SAMPLE_SPLICEPOINT, on); return S_OK; }
STDMETHODIMP CMediaSample::IsPreroll() { return FlagResult(m_dwFlags, AM_SAMPLE_PREROLL); }
STDMETHODIMP CMediaSample::SetPreroll(BOOL on) { SetFlag(m_dwFlags, AM_SAMPLE_PREROLL, on); return S_OK; }
STDMETHODIMP CMediaSample::IsDiscontinuity() { return FlagResult(m_dwFlags, AM_SAMPLE_DATADISCONTINUITY); }
STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL on) { SetFlag(m_dwFlags, AM_SAMPLE_DATADISCONTINUITY, on); return S_OK; }

STDMETHODIMP CMediaSample::SetActualDataLength(long length) {
    // A length equal to the buffer size is allowed, and so is zero; a refused length leaves the
    // old one in place.
    if (length < 0 || length > m_cbBuffer)
        return VFW_E_BUFFER_OVERFLOW;
    m_lActual = length;
    return S_OK;
}

// The caller receives its own copy and must free it with DeleteMediaType. With no type change
// pending the answer is null and S_FALSE.
STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (!ppMediaType)
        return E_POINTER;
    if (!(m_dwFlags & AM_SAMPLE_TYPECHANGED) || !m_pMediaType) {
        *ppMediaType = nullptr;
        return S_FALSE;
    }
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
    if (!pMediaType) {
        DeleteMediaType(m_pMediaType);
        m_pMediaType = nullptr;
        m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
        return S_OK;
    }
    // Copied before the old one goes: the caller may hand back the sample's own type.
    AM_MEDIA_TYPE* copy = CreateMediaType(pMediaType);
    // Nothing has changed yet at this point, so running out of memory leaves the earlier type and
    // its flag as they were.
    if (!copy)
        return E_OUTOFMEMORY;
    DeleteMediaType(m_pMediaType);
    m_pMediaType = copy;
    m_dwFlags |= AM_SAMPLE_TYPECHANGED;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) {
    if (!pStart || !pEnd)
        return E_POINTER;
    if (!m_bMediaTimeValid)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *pStart = m_MediaStart;
    *pEnd = m_MediaStart + m_MediaEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pStart, LONGLONG* pEnd) {
    if (!pStart) {
        m_bMediaTimeValid = false;
        return S_OK;
    }
    if (!pEnd)
        return E_POINTER;
    if (*pEnd < *pStart)
        return VFW_E_START_TIME_AFTER_END;
    // m_MediaEnd holds a length, not an end: 100 to 130 is stored as 100 and 30, and GetMediaTime
    // adds them to return 100 and 130.
    m_MediaStart = *pStart;
    m_MediaEnd = LONG(*pEnd - *pStart);
    m_bMediaTimeValid = true;
    return S_OK;
}

void CMediaSample::ReadProperties(AM_SAMPLE2_PROPERTIES* p) const {
    p->cbData = sizeof *p;
    p->dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    p->dwSampleFlags = m_dwFlags;
    p->lActual = m_lActual;
    p->tStart = m_Start;
    p->tStop = m_End;
    p->dwStreamId = m_dwStreamId;
    // This is the sample's own pointer, not a copy. The reader must not free it, and it is valid
    // only until the type is replaced or the sample is reset.
    p->pMediaType = (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : nullptr;
    p->pbBuffer = m_pBuffer;
    p->cbBuffer = m_cbBuffer;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (cbProperties == 0)
        return S_OK;
    if (!pbProperties)
        return E_POINTER;
    // The full block is built locally and then cut to the caller's size, so a caller with a
    // shorter structure gets just its leading fields, and cbData tells how many bytes were
    // written.
    AM_SAMPLE2_PROPERTIES p{};
    ReadProperties(&p);
    p.cbData = DWORD(std::min<size_t>(cbProperties, sizeof p));
    std::memcpy(pbProperties, &p, p.cbData);
    return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
    if (cbProperties == 0)
        return S_OK;
    if (!pbProperties)
        return E_POINTER;
    AM_SAMPLE2_PROPERTIES p{};
    std::memcpy(&p, pbProperties, std::min<size_t>(cbProperties, sizeof p));
    // A field counts only if the caller's block reaches its end. lActual starts at byte 12 and
    // takes 4, so it is used from cbProperties 16 upwards; at 15 the sample keeps its old length.
    auto has = [&](size_t end) { return cbProperties >= end; };
    // Checked before anything is stored, so a bad length leaves the sample unchanged.
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, lActual) + sizeof(LONG)) && (p.lActual < 0 || p.lActual > m_cbBuffer))
        return E_INVALIDARG;
    // SetMediaType is the last step that can fail, so it comes before the plain fields; an error
    // here leaves them all as they were.
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType) + sizeof(void*)) && (p.dwSampleFlags & AM_SAMPLE_TYPECHANGED)) {
        HRESULT hr = SetMediaType(p.pMediaType);
        if (FAILED(hr))
            return hr;
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwTypeSpecificFlags) + sizeof(DWORD)))
        m_dwTypeSpecificFlags = p.dwTypeSpecificFlags;
    // The type-changed bit is taken from the sample, not the caller, so that it stays in step with
    // m_pMediaType as SetMediaType left it.
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags) + sizeof(DWORD)))
        m_dwFlags = (p.dwSampleFlags & ~AM_SAMPLE_TYPECHANGED) | (m_dwFlags & AM_SAMPLE_TYPECHANGED);
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, lActual) + sizeof(LONG)))
        m_lActual = p.lActual;
    // tStart lies before tStop, so reaching the end of tStop covers both.
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, tStop) + sizeof(REFERENCE_TIME))) {
        m_Start = p.tStart;
        m_End = p.tStop;
    }
    // The buffer pointer and buffer size in the block are ignored; a sample cannot be moved to
    // other memory this way.
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId) + sizeof(DWORD)))
        m_dwStreamId = p.dwStreamId;
    return S_OK;
}
