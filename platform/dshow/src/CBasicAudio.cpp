/*
 * Answers interface queries for IBasicAudio and IDispatch with this object itself and leaves other
 * interface ids to CUnknown.
 */
#include "dshow/CBasicAudio.h"

CBasicAudio::CBasicAudio(LPCTSTR pName, LPUNKNOWN pUnk) : CUnknown(pName, pUnk) {}

STDMETHODIMP CBasicAudio::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IBasicAudio)
        return GetInterface(static_cast<IBasicAudio*>(this), ppv);
    if (riid == IID_IDispatch)
        return GetInterface(static_cast<IDispatch*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}
