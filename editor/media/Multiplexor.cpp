/*
 * Builds the multiplexor as a COM object on MixerFilter and exposes IMultiplexor, through which a
 * client adds input pins one at a time.
 */
#include "media/Multiplexor.h"

#include "media/FilterCatalogue.h"

MultiplexorFilter::MultiplexorFilter(LPUNKNOWN outer, HRESULT* result)
    : MixerFilter("Zandor Multiplexor", "Mplex", outer, CLSID_Multiplexor, result) {
    AddPins(0, result);
}

CUnknown* WINAPI MultiplexorFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) MultiplexorFilter(outer, result);
    // Nothing was constructed that could have reported the failure, so it is set here; a caller
    // that passes no result sees only the null.
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP MultiplexorFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IMultiplexor))
        return GetInterface(static_cast<IMultiplexor*>(this), ppv);
    return MixerFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP MultiplexorFilter::AddPin() {
    HRESULT hr = S_OK;
    AddInputPin(&hr);
    return hr;
}
