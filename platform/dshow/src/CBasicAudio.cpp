#include "dshow/CBasicAudio.h"

CBasicAudio::CBasicAudio(LPCTSTR pName, LPUNKNOWN pUnk) : CUnknown(pName, pUnk) {}

STDMETHODIMP CBasicAudio::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IBasicAudio)
        return GetInterface(static_cast<IBasicAudio*>(this), ppv);
    if (riid == IID_IDispatch)
        return GetInterface(static_cast<IDispatch*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBasicAudio::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}
STDMETHODIMP CBasicAudio::GetTypeInfo(UINT, LCID, ITypeInfo** pptinfo) {
    if (pptinfo)
        *pptinfo = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CBasicAudio::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
STDMETHODIMP CBasicAudio::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}
