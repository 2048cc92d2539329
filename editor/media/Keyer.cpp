/*
 * Merges two timed streams frame by frame, with the pins' type checks fixing which format each
 * side may deliver. Mix is the centre: under the filter lock it compares the times of the two
 * parked frames, then composes, drops or delivers. Quality messages travel the other way: the
 * output pin stores them, and Mix sends the newest one upstream just before it drops or delivers a
 * frame. The clip list and the cached clip are used under a lock of their own.
 */
#include "media/Keyer.h"

#include <cstring>
#include <new>

#include "media/MediaTypes.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "shell/MessageLog.h"

// ---- pins ------------------------------------------------------------------------------------

HRESULT KeyerInputPin::CheckMediaType(const CMediaType* type) {
    if (!type || *type->FormatType() != FORMAT_VideoInfo || !GetVideoInfoHeader(type))
        return S_FALSE;
    const GUID& wanted = Index() == 1 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
    return *type->Subtype() == wanted ? S_OK : S_FALSE;
}

HRESULT KeyerInputPin::GetMediaType(int position, CMediaType* type) {
    // The overlay pin proposes no type of its own, so a connection there rests on a type from the
    // other side that passes CheckMediaType.
    if (Index() == 1)
        return VFW_S_NO_MORE_ITEMS;
    return MixerInputPin::GetMediaType(position, type);
}

KeyerOutputPin::KeyerOutputPin(KeyerFilter* filter, HRESULT* result, LPCWSTR name, int index)
    : MixerOutputPin(filter, result, name, index), m_pKeyer(filter) {}

STDMETHODIMP KeyerOutputPin::Notify(IBaseFilter*, Quality quality) {
    m_pKeyer->StoreQuality(quality);
    return S_OK;
}

// ---- the filter ------------------------------------------------------------------------------

KeyerFilter::KeyerFilter(LPUNKNOWN outer, HRESULT* result)
    : MixerFilter("Zandor Keyer", "Keyer", outer, CLSID_Keyer, result) {
    // Virtual calls made from here reach this class's pin factories; from the base constructor
    // they would still run the base's.
    AddPins(2, result);
}

CUnknown* WINAPI KeyerFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) KeyerFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP KeyerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IKeyer))
        return GetInterface(static_cast<IKeyer*>(this), ppv);
    return MixerFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP KeyerFilter::SetClipList(ClipList* list) { return MixerFilter::SetClipList(list); }

MixerOutputPin* KeyerFilter::CreateOutputPin(HRESULT* result, LPCWSTR name, int index) {
    return new (std::nothrow) KeyerOutputPin(this, result, name, index);
}

// Mix and DeliverPin cast inputs to KeyerInputPin unchecked, which holds because this factory
// makes them.
MixerInputPin* KeyerFilter::CreateInputPin(HRESULT* result, LPCWSTR name, int index) {
    return new (std::nothrow) KeyerInputPin(this, result, name, index);
}

void KeyerFilter::StoreQuality(const Quality& quality) {
    std::lock_guard<std::mutex> guard(m_qualityLock);
    m_quality = quality;
    m_bQualityPending = true;
}

// The message is copied and marked as sent under the lock but passed on after the lock is freed,
// so a Notify arriving meanwhile need not wait for the upstream call, and its newer message stays
// pending.
void KeyerFilter::ForwardQuality(MixerInputPin* pin, MixerInputPin* also) {
    Quality quality{};
    {
        std::lock_guard<std::mutex> guard(m_qualityLock);
        if (!m_bQualityPending)
            return;
        m_bQualityPending = false;
        quality = m_quality;
    }
    for (MixerInputPin* to : {pin, also})
        if (to && (to == GetInputPin(0) || to == GetInputPin(1)))
            to->PassNotify(quality);
}

RefPtr<Clip> KeyerFilter::FindOverlayClip(MixerInputPin* pin) {
    REFERENCE_TIME start = MovieTime(pin->m_start);
    // Takes 2 ms off the end (in units of 100 ns), so a clip beginning right at the frame's end
    // does not count: with a stop of 10000000, a clip starting at 9990000 is passed over.
    REFERENCE_TIME stop = MovieTime(pin->m_stop) - 20000;
    CAutoLock lock(&m_listLock);
    if (!m_clipList)
        return nullptr;
    if (!m_cachedClip)
        m_cachedClip = m_clipList->FindFirst(-1, 0, 0);
    // Stopping at the first clip that begins too late relies on the links running in order of
    // start time. Clips before the cached one are not looked at.
    for (Clip* clip = m_cachedClip; clip && clip->GetStreamStart() <= stop; clip = clip->GetNextLink()) {
        if (clip->GetStreamEnd() >= start) {
            m_cachedClip = clip;
            return RefPtr<Clip>(clip);
        }
    }
    return nullptr;
}

void KeyerFilter::DeliverPin(MixerInputPin* pin) {
    Dib* picture = static_cast<KeyerInputPin*>(pin)->Picture();
    if (picture && picture->BitCount() == 32 && pin->m_pSample) {
        // A second picture is needed because the 32-bit one lies in the sample's own buffer. At
        // 160 by 120 the data shrinks from 76800 to 57600 bytes.
        Dib plain;
        if (plain.Create(picture->Width(), picture->Height(), 24) && plain.Copy(*picture)) {
            BYTE* data = nullptr;
            const DWORD size = plain.ImageSize();
            if (SUCCEEDED(pin->m_pSample->GetPointer(&data)) && data && static_cast<long>(size) <= pin->m_pSample->GetSize()) {
                std::memcpy(data, plain.GetBits(), size);
                // The sample now holds the smaller picture, and says so.
                pin->m_pSample->SetActualDataLength(static_cast<long>(size));
            }
        }
    }
    ReleaseSample(pin);
}

void KeyerFilter::Mix() {
    if (m_bSeeking.load())
        return;
    CAutoLock lock(&m_filterLock);
    MixerInputPin* r = NextPinToMix(true);
    if (!r)
        return;
    MixerInputPin* main = GetInputPin(0);
    MixerInputPin* overlay = GetInputPin(1);
    MixerInputPin* other = r == main ? overlay : main;
    if (other && other->State() == PinPending) {
        if (other->m_start >= r->m_stop) {
            // The partner lies wholly after: inside an overlay clip the frame waits for nobody.
            if (FindOverlayClip(r)) {
                ForwardQuality(r);
                DropSample(r);
                return;
            }
        } else {
            // For a main frame from 0 to 400000 the middle is 200000: an overlay ending at 150000
            // is dropped while the main frame stays parked, one ending at 300000 is composed and
            // dropped, and one ending at 900000 is composed and kept.
            const REFERENCE_TIME middle = (main->m_start + main->m_stop) / 2;
            if (overlay->m_stop <= middle) {
                ForwardQuality(r);
                DropSample(overlay);  // stale: it ends in the first half of the main frame
                return;
            }
            ForwardQuality(main, overlay);
            const bool dropOverlay = main->m_stop >= overlay->m_stop;
            if (!dropOverlay)
                AlignPins(main);  // the rest of the overlay frame waits for the next main frame
            m_bMixed = TRUE;
            Dib* target = static_cast<KeyerInputPin*>(main)->Picture();
            Dib* layer = static_cast<KeyerInputPin*>(overlay)->Picture();
            // This must come before the overlay is dropped, since layer looks straight into that
            // sample's memory.
            if (target && layer)
                target->Composite(*layer, *layer, nullptr, nullptr, TRUE);
            if (dropOverlay)
                DropSample(overlay);
            DeliverPin(main);
            return;
        }
    }
    ForwardQuality(r);
    DeliverPin(r);
}
