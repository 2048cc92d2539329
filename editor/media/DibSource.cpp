/*
 * Plays the still pictures of a track's clips as a video stream. FillBuffer finds the clip at the
 * current position, stamps one sample duration and copies the clip's picture into the buffer. A
 * default picture, made on first use, fixes the media type and buffer size and stands in for clips
 * without one. Size, duration and clip list are set on the filter before the stream uses them.
 */
#include "media/DibSource.h"

#include <atomic>
#include <cstdio>

#include "content/GraphicAsset.h"
#include "media/FilterCatalogue.h"
#include "media/MediaTypes.h"
#include "model/Clip.h"
#include "model/ClipList.h"

namespace {
std::atomic<int> g_dibSourceCount{0};
}

// ---- the filter ------------------------------------------------------------------------------

DibSource::DibSource(LPUNKNOWN outer, HRESULT* result)
    : CSource("Zandor Dib Source", outer, CLSID_DibSource, result), m_nInstance(++g_dibSourceCount) {
    HRESULT hr = S_OK;
    m_pStream = new DibStream(&hr, this);
    if (result && FAILED(hr))
        *result = hr;
}

DibSource::~DibSource() {
    m_clips.Clear();
}

CUnknown* WINAPI DibSource::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* source = new (std::nothrow) DibSource(outer, result);
    if (!source && result)
        *result = E_OUTOFMEMORY;
    return source;
}

STDMETHODIMP DibSource::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IDibSource))
        return GetInterface(static_cast<IDibSource*>(this), ppv);
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

// The default picture is kept once made, so a new size reaches the media type and buffer size only
// after Inactive has let that picture go.
STDMETHODIMP DibSource::SetSize(int width, int height, int bits) {
    m_nWidth = width;
    m_nHeight = height;
    m_nBits = bits;
    return S_OK;
}

STDMETHODIMP DibSource::SetSampleDuration(LONGLONG duration) {
    m_llSampleDuration = duration;
    return S_OK;
}

STDMETHODIMP DibSource::SetClipList(ClipList* list) {
    CAutoLock lock(m_clips.Lock());
    m_clips.Reset(list);
    if (list)
        m_pStream->Position()->SetStopPosition(m_clips.End());
    return S_OK;
}

Clip* DibSource::FindClipAt(LONGLONG t) { return m_clips.FindAt(t); }

void DibSource::ForgetCursor() { m_clips.Forget(); }

// ---- the stream ------------------------------------------------------------------------------

DibStream::DibStream(HRESULT* result, DibSource* source)
    : SeekableSourceStream("Dib stream", result, source, u"Dib Stream 0", "DibStream", source->Instance()),
      m_pSource(source) {}

DibStream::~DibStream() { m_defaultPicture = nullptr; }

// Takes the first clip's picture in the output size, or else a picture filled with 0. The result
// is not null, which GetMediaType and DecideBufferSize depend on.
Dib* DibStream::GetDefaultPicture() {
    if (!m_defaultPicture) {
        ClipList* list = m_pSource->GetClipList();
        Clip* first = list ? list->FindFirst(-1, 0, 0) : nullptr;
        GraphicAsset* asset = first ? first->GetGraphicAsset() : nullptr;
        if (asset)
            m_defaultPicture = asset->GetThumbnail(m_pSource->Width(), m_pSource->Height(), m_pSource->Bits());
        if (!m_defaultPicture) {
            m_defaultPicture = new Dib(m_pSource->Width(), m_pSource->Height(), m_pSource->Bits());
            m_defaultPicture->Set(0);
        }
    }
    return m_defaultPicture;
}

HRESULT DibStream::GetMediaType(CMediaType* type) {
    SetVideoMediaType(type, GetDefaultPicture());
    return S_OK;
}

HRESULT DibStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) {
    CAutoLock lock(m_pSource->pStateLock());
    ALLOCATOR_PROPERTIES want = {}, actual = {};
    want.cBuffers = 1;
    // The buffer holds exactly one picture of the default size. FillBuffer compares its picture
    // with the size granted before it copies.
    want.cbBuffer = static_cast<long>(GetDefaultPicture()->ImageSize());
    want.cbAlign = 1;
    return allocator->SetProperties(&want, &actual);
}

HRESULT DibStream::Inactive() {
    // The worker may be filling a buffer with the default picture: it is stopped first.
    const HRESULT hr = CSourceStream::Inactive();
    // The next use makes the picture anew, from the size and clips set by then.
    m_defaultPicture = nullptr;
    return hr;
}

HRESULT DibStream::DeliverEndFlush() {
    m_pSource->ForgetCursor();
    return CSourceStream::DeliverEndFlush();
}

STDMETHODIMP DibStream::Notify(IBaseFilter*, Quality quality) {
    LONGLONG unit = m_pSource->SampleDuration();
    LONGLONG late = static_cast<LONGLONG>(quality.Late * m_pPosition->Rate());
    // A late renderer makes the stream skip whole sample durations, which keeps the picture
    // rhythm: with a unit of 400000 and a lateness of 1000000, the position moves on by 800000.
    // Lateness of one unit or less skips nothing.
    if (unit > 0 && late > unit)
        m_pPosition->m_llCurrent += late / unit * unit;
    return S_OK;
}

HRESULT DibStream::FillBuffer(IMediaSample* sample) {
    // Keeps the clip list from being replaced while its clip and picture are in use.
    CAutoLock lock(m_pSource->ListLock());
    LONGLONG t = m_pPosition->m_llCurrent;
    Clip* clip = m_pSource->FindClipAt(t);
    if (!clip)
        return S_FALSE;
    const LONGLONG s = clip->GetStreamStart(), e = clip->GetStreamEnd();
    // Gaps get no picture of their own: the next sample simply starts with the next clip.
    if (t < s)
        t = s;
    // The last sample of a clip is cut at its end. With 100 ms per sample, one starting at 960 ms
    // in a clip ending at 1000 ms lasts 40 ms.
    LONGLONG u = std::min(t + m_pSource->SampleDuration(), e);
    m_pPosition->m_llCurrent = u;
    REFERENCE_TIME start = m_pPosition->ToStreamTime(t), stop = m_pPosition->ToStreamTime(u);
    sample->SetTime(&start, &stop);

    RefPtr<Dib> picture;
    if (GraphicAsset* asset = clip->GetGraphicAsset())
        picture = asset->GetThumbnail(m_pSource->Width(), m_pSource->Height(), m_pSource->Bits());
    if (!picture)
        picture = GetDefaultPicture();
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    long size = static_cast<long>(picture->ImageSize());
    if (size > sample->GetSize())
        return E_FAIL;
    // The target Dib is laid over the sample's own memory, so the copy writes straight into the
    // buffer. The size check has to come before it.
    Dib target(picture->GetInfo(), buffer);
    target.Copy(*picture);
    sample->SetActualDataLength(size);
    sample->SetSyncPoint(TRUE);
    return S_OK;
}
