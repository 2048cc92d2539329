#include "audio/CdFilter.h"

#include "media/FilterCatalogue.h"
#include "model/ClipList.h"

CdFilter::CdFilter(LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter("Zandor Cd Player", outer, &m_lock, CLSID_CdPlayer, result) {}

CdFilter::~CdFilter() { m_clipList = nullptr; }

CUnknown* WINAPI CdFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) CdFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP CdFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_ICd))
        return GetInterface(static_cast<ICd*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CdFilter::SetClipList(ClipList* list) {
    CAutoLock lock(&m_listLock);
    m_clipList = list;
    return S_OK;
}

ClipList* CdFilter::GetClipList() {
    CAutoLock lock(&m_listLock);
    return m_clipList;
}
