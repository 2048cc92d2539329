/*
 * Lets a filter work on samples in the buffer they arrive in, so that one buffer can travel from
 * upstream to downstream. Each pin asks the filter about a media type and then the peer on the
 * other side, and CompleteConnect reconnects a side whose type differs. The pins also try to put
 * both connections on one allocator. While streaming, Receive hands the sample to Transform and
 * then to the output pin; it works on a copy only when the filter modifies data and the input's
 * buffers are read-only.
 */
#include "dshow/CTransInPlaceFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Enumerators.h"

using namespace dshow_impl;

// ---- input pin ---------------------------------------------------------------------------------------
CTransInPlaceInputPin::CTransInPlaceInputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr,
                                             LPCWSTR pName)
    : CTransformInputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter) {}

// With the output already connected, upstream is offered the downstream pin's allocator, so that
// both connections can end up on the same buffers. Otherwise the base class supplies one.
STDMETHODIMP CTransInPlaceInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    if (out && out->IsConnected() && out->ConnectedIMemInputPin())
        return out->ConnectedIMemInputPin()->GetAllocator(ppAllocator);
    return CTransformInputPin::GetAllocator(ppAllocator);
}

STDMETHODIMP CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    HRESULT hr = CTransformInputPin::NotifyAllocator(pAllocator, bReadOnly);
    if (FAILED(hr))
        return hr;
    // Downstream shares it when it can; otherwise Receive copies into the output's own buffers.
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    // Downstream is not told again about an allocator the output already holds. Its answer does
    // not decide the upstream connection, which has been accepted by this point.
    if (out && out->IsConnected() && out->ConnectedIMemInputPin() && out->PeekAllocator() != pAllocator)
        out->ConnectedIMemInputPin()->NotifyAllocator(pAllocator, bReadOnly);
    return S_OK;
}

// Data leaves in the type it came in, so once the output is connected its peer must accept the
// type as well. Before that the filter's own check decides alone.
HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* pmt) {
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    if (out && out->IsConnected())
        return out->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

// Upstream is shown the types of the pin downstream, since this filter converts nothing. Until the
// output is connected there is no such list to pass on.
STDMETHODIMP CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
    if (!out || !out->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return out->GetConnected()->EnumMediaTypes(ppEnum);
}

// ---- output pin --------------------------------------------------------------------------------------
CTransInPlaceOutputPin::CTransInPlaceOutputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr,
                                               LPCWSTR pName)
    : CTransformOutputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter) {}

HRESULT CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    if (!pPin || !ppAlloc)
        return E_POINTER;
    CTransInPlaceInputPin* in = m_pTIPFilter->InputPin();
    // The allocator already settled with upstream is tried first, together with its read-only
    // state. If downstream takes it, DecideBufferSize is not called and the buffers stay as they
    // were agreed. Without one, or on refusal, the base class negotiates separate buffers.
    if (IMemAllocator* shared = in ? in->PeekAllocator() : nullptr) {
        if (SUCCEEDED(pPin->NotifyAllocator(shared, in->IsReadOnly()))) {
            // The caller gets a reference of its own, besides the one the input pin relies on.
            shared->AddRef();
            *ppAlloc = shared;
            return S_OK;
        }
    }
    return CTransformOutputPin::DecideAllocator(pPin, ppAlloc);
}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* pmt) {
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    CTransInPlaceInputPin* in = m_pTIPFilter->InputPin();
    if (in && in->IsConnected())
        return in->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

STDMETHODIMP CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    CTransInPlaceInputPin* in = m_pTIPFilter->InputPin();
    if (!in || !in->IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (!ppEnum)
        return E_POINTER;
    // What comes in goes out: the input's type first, then what upstream offers.
    std::vector<CMediaType> types{in->CurrentMediaType()};
    // If upstream cannot enumerate, the list still holds the current type and the call succeeds. A
    // type that upstream also offers appears twice, as duplicates are not filtered.
    IEnumMediaTypes* up = nullptr;
    if (SUCCEEDED(in->GetConnected()->EnumMediaTypes(&up)) && up) {
        AM_MEDIA_TYPE* mt = nullptr;
        ULONG got = 0;
        while (up->Next(1, &mt, &got) == S_OK && got == 1) {
            // Next hands over ownership of mt, so it is freed as soon as the list has its own
            // CMediaType made from it.
            types.emplace_back(*mt);
            DeleteMediaType(mt);
        }
        up->Release();
    }
    *ppEnum = MakeTypeEnum(std::move(types));
    return S_OK;
}

// ---- filter ------------------------------------------------------------------------------------------
CTransInPlaceFilter::CTransInPlaceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT*, bool bModifiesData)
    : CTransformFilter(pName, pUnk, clsid), m_bModifiesData(bModifiesData) {}

// Replaces the base version so that the in-place kinds of pin are made. Both are created together
// on the first call, which is why testing m_pInput is enough.
CBasePin* CTransInPlaceFilter::GetPin(int n) {
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new CTransInPlaceInputPin("TransInPlace input pin", this, &hr, u"Input");
        m_pOutput = new CTransInPlaceOutputPin("TransInPlace output pin", this, &hr, u"Output");
    }
    if (n == 0)
        return m_pInput;
    if (n == 1)
        return m_pOutput;
    return nullptr;
}

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    ALLOCATOR_PROPERTIES request{}, actual{};
    IMemAllocator* in = InputPin()->PeekAllocator();
    if (in && SUCCEEDED(in->GetProperties(&request)) && request.cBuffers > 0) {
        // Same buffers as upstream's, so that a copy always fits.
    } else {
        // With no usable upstream allocator, one buffer of the input type's sample size is
        // requested. A size of 0 is raised to 1, since a buffer needs some length.
        request.cBuffers = 1;
        request.cbBuffer = long(std::max<ULONG>(m_pInput->CurrentMediaType().GetSampleSize(), 1));
        request.cbAlign = 1;
    }
    // The larger wish wins for each value: 4 buffers of 1000 bytes upstream against 2 of 4096 in
    // pProp gives 4 of 4096.
    request.cBuffers = std::max(request.cBuffers, pProp->cBuffers);
    request.cbBuffer = std::max(request.cbBuffer, pProp->cbBuffer);
    request.cbAlign = std::max<long>(std::max(request.cbAlign, pProp->cbAlign), 1);
    return pAlloc->SetProperties(&request, &actual);
}

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION dir, IPin*) {
    // A type agreed on one side must hold on the other: reconnect that side when it differs.
    if (dir == PINDIR_OUTPUT && m_pInput->IsConnected() && m_pInput->CurrentMediaType() != m_pOutput->CurrentMediaType())
        return ReconnectPin(m_pInput, &m_pOutput->CurrentMediaType());
    if (dir == PINDIR_INPUT && m_pOutput->IsConnected() && m_pInput->CurrentMediaType() != m_pOutput->CurrentMediaType())
        return ReconnectPin(m_pOutput, &m_pInput->CurrentMediaType());
    return S_OK;
}

// Returns a sample that the caller must release, or null when the output has no buffer to give.
// Times and flags come from the input pin's properties of the current sample, media times from the
// sample itself.
IMediaSample* CTransInPlaceFilter::Copy(IMediaSample* pSource) {
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    IMediaSample* dest = nullptr;
    if (FAILED(m_pOutput->GetDeliveryBuffer(&dest, nullptr, nullptr, 0)))
        return nullptr;
    BYTE *src = nullptr, *dst = nullptr;
    pSource->GetPointer(&src);
    dest->GetPointer(&dst);
    // Bounds the memcpy by the destination: 5000 bytes of data and a 4096-byte buffer give n =
    // 4096, which also becomes the copy's data length.
    long n = std::min(pSource->GetActualDataLength(), dest->GetSize());
    std::memcpy(dst, src, size_t(n));
    dest->SetActualDataLength(n);
    if (props->dwSampleFlags & AM_SAMPLE_TIMEVALID)
        dest->SetTime(&props->tStart, (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &props->tStop : nullptr);
    dest->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
    dest->SetDiscontinuity((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0);
    dest->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) != 0);
    LONGLONG ms = 0, me = 0;
    if (pSource->GetMediaTime(&ms, &me) == S_OK)
        dest->SetMediaTime(&ms, &me);
    return dest;
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* pSample) {
    IMediaSample* sample = pSample;
    bool copied = false;
    if (m_bModifiesData && InputPin()->IsReadOnly()) {
        sample = Copy(pSample);
        if (!sample)
            return E_UNEXPECTED;
        copied = true;
    }
    HRESULT hr = Transform(sample);
    if (SUCCEEDED(hr)) {
        if (hr == NOERROR)
            hr = m_pOutput->Deliver(sample);
        else
            hr = NOERROR;  // S_FALSE: dropped
    }
    // Only the copy is released here; pSample still belongs to the caller.
    if (copied)
        sample->Release();
    return hr;
}
