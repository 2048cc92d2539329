/*
 * Keeps a source filter's list of streams and answers pin lookups from it by index, by text id or
 * by pointer. Streams enter through AddPin in their constructor and leave through RemovePin in
 * their destructor, so list order sets the pin numbers, and removing one shifts those after it.
 * AddPin, RemovePin and the lookups work under m_cStateLock.
 */
#include "dshow/CSource.h"

#include <algorithm>

#include "dshow/CSourceStream.h"
#include "objbase.h"

CSource::CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT*) : CSource(pName, lpunk, clsid) {}
CSource::CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid) : CBaseFilter(pName, lpunk, &m_cStateLock, clsid) {}

CSource::~CSource() {
    // Each stream removes itself as it goes.
    while (!m_paStreams.empty())
        delete m_paStreams.back();
}

int CSource::GetPinCount() {
    CAutoLock lock(&m_cStateLock);
    return int(m_paStreams.size());
}

CBasePin* CSource::GetPin(int n) {
    CAutoLock lock(&m_cStateLock);
    if (n < 0 || n >= int(m_paStreams.size()))
        return nullptr;
    return m_paStreams[size_t(n)];
}

HRESULT CSource::AddPin(CSourceStream* pStream) {
    CAutoLock lock(&m_cStateLock);
    m_paStreams.push_back(pStream);
    IncrementPinVersion();
    return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pStream) {
    CAutoLock lock(&m_cStateLock);
    auto it = std::find(m_paStreams.begin(), m_paStreams.end(), pStream);
    if (it == m_paStreams.end())
        return S_FALSE;
    m_paStreams.erase(it);
    IncrementPinVersion();
    return S_OK;
}

STDMETHODIMP CSource::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin)
        return E_POINTER;
    // The id is the pin's number from 1 ("1", "2" ...), as QueryId gives it.
    int n = 0;
    // "12" takes n to 1 and then 12, which asks for GetPin(11); "0" asks for GetPin(-1) and is not
    // found. The limit is tested before the multiplication, so n cannot overflow however long the
    // id is.
    for (const WCHAR* p = Id; *p; ++p) {
        if (*p < u'0' || *p > u'9' || n > 100000) {
            *ppPin = nullptr;
            return VFW_E_NOT_FOUND;
        }
        n = n * 10 + (*p - u'0');
    }
    CBasePin* pin = GetPin(n - 1);
    *ppPin = pin;
    if (!pin)
        return VFW_E_NOT_FOUND;
    pin->AddRef();
    return S_OK;
}

int CSource::FindPinNumber(IPin* iPin) {
    CAutoLock lock(&m_cStateLock);
    for (size_t i = 0; i < m_paStreams.size(); ++i)
        if (static_cast<IPin*>(m_paStreams[i]) == iPin)
            return int(i);
    return -1;
}
