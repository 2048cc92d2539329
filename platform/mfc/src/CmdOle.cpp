// A command target's component identity: reference counts, the interface map, aggregation, and
// the IUnknown sides of its inner unknown and its dispatch interface.
#include "afxwin.h"
#include "afxdisp.h"

// The root interface map: no parts (IDispatch is answered once automation is enabled).
const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const { return GetThisInterfaceMap(); }

// The null base getter ends the map walks below, and the entry with a null pfnGetPart ends their
// entry loops, so this map adds nothing to a lookup.
const AFX_INTERFACEMAP* PASCAL CCmdTarget::GetThisInterfaceMap() {
    static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {{NULL, NULL}};
    static const AFX_INTERFACEMAP interfaceMap = {NULL, &_interfaceEntries[0]};
    return &interfaceMap;
}

namespace {

const AFX_INTERFACEMAP* BaseOf(const AFX_INTERFACEMAP* pMap) {
    return pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL;
}

}  // namespace

void CCmdTarget::EnableAutomation() { m_bAutomation = TRUE; }

void CCmdTarget::EnableAggregation() { m_bAggregation = TRUE; }

// NULL lets GetInterface go on to the maps. Any other answer wins outright, even for IID_IUnknown.
LPUNKNOWN CCmdTarget::GetInterfaceHook(const void*) { return NULL; }

BOOL CCmdTarget::OnCreateAggregates() { return TRUE; }

// Reached when InternalRelease brings the count to zero. This default needs an object made with
// new.
void CCmdTarget::OnFinalRelease() { delete this; }

// Finds an interface without adding a reference itself; InternalQueryInterface counts what it
// returns.
LPUNKNOWN CCmdTarget::GetInterface(const void* iid) {
    if (!iid)
        return NULL;
    if (LPUNKNOWN lpUnk = GetInterfaceHook(iid))
        return lpUnk;
    const IID& riid = *static_cast<const IID*>(iid);
    if (IsEqualIID(riid, IID_IUnknown)) {
        // The identity: the first part of the most derived map that has one.
        for (const AFX_INTERFACEMAP* pMap = GetInterfaceMap(); pMap; pMap = BaseOf(pMap)) {
            // Entries with a null piid stand for aggregates and cannot give this object's
            // identity. QueryAggregates asks them later.
            for (const AFX_INTERFACEMAP_ENTRY* pEntry = pMap->pEntry; pEntry->pfnGetPart; ++pEntry)
                if (pEntry->piid)
                    return pEntry->pfnGetPart(this);
        }
        // With no mapped part the identity depends on m_bAutomation. Automation must therefore be
        // enabled before the first query, or two queries for IUnknown would give different
        // pointers.
        return m_bAutomation ? static_cast<LPUNKNOWN>(&m_xDispatch)
                             : static_cast<LPUNKNOWN>(&m_xInnerUnknown);
    }
    // Derived maps come first, so a derived class's entry hides a base entry for the same
    // interface.
    for (const AFX_INTERFACEMAP* pMap = GetInterfaceMap(); pMap; pMap = BaseOf(pMap)) {
        for (const AFX_INTERFACEMAP_ENTRY* pEntry = pMap->pEntry; pEntry->pfnGetPart; ++pEntry)
            if (pEntry->piid && IsEqualIID(riid, *pEntry->piid))
                return pEntry->pfnGetPart(this);
    }
    // Tested after the maps, so a class that lists its own IDispatch part is answered with that
    // part.
    if (IsEqualIID(riid, IID_IDispatch) && m_bAutomation)
        return &m_xDispatch;
    return NULL;
}

// Asks each aggregate in map order and returns the first pointer obtained, already counted by the
// aggregate.
LPUNKNOWN CCmdTarget::QueryAggregates(const void* iid) {
    if (!iid)
        return NULL;
    const IID& riid = *static_cast<const IID*>(iid);
    for (const AFX_INTERFACEMAP* pMap = GetInterfaceMap(); pMap; pMap = BaseOf(pMap)) {
        for (const AFX_INTERFACEMAP_ENTRY* pEntry = pMap->pEntry; pEntry->pfnGetPart; ++pEntry) {
            if (pEntry->piid)
                continue;
            LPUNKNOWN lpAggregate = pEntry->pfnGetPart(this);
            LPVOID pv = NULL;
            // An aggregate whose pointer is still null is passed over, and success with a null
            // result counts as a refusal.
            if (lpAggregate && SUCCEEDED(lpAggregate->QueryInterface(riid, &pv)) && pv)
                return static_cast<LPUNKNOWN>(pv);
        }
    }
    return NULL;
}

DWORD CCmdTarget::InternalQueryInterface(const void* iid, LPVOID* ppvObj) {
    if (!ppvObj)
        return static_cast<DWORD>(E_POINTER);
    *ppvObj = NULL;
    if (!iid)
        return static_cast<DWORD>(E_INVALIDARG);
    LPUNKNOWN lpUnk;
    // The outer object needs an unknown that counts on this object. The usual identity could be a
    // part that delegates back to the outer object.
    if (m_pOuterUnknown && IsEqualIID(*static_cast<const IID*>(iid), IID_IUnknown))
        lpUnk = &m_xInnerUnknown;  // what the outer object holds
    else
        lpUnk = GetInterface(iid);
    if (lpUnk) {
        InternalAddRef();
        *ppvObj = lpUnk;
        return S_OK;
    }
    if ((lpUnk = QueryAggregates(iid)) != NULL) {
        *ppvObj = lpUnk;  // counted by the aggregate's QueryInterface
        return S_OK;
    }
    return static_cast<DWORD>(E_NOINTERFACE);
}

// The constructor sets m_dwRef to 1 for the creator: one further reference makes 2, and two
// releases reach 0.
DWORD CCmdTarget::InternalAddRef() {
    return static_cast<DWORD>(__atomic_add_fetch(&m_dwRef, 1, __ATOMIC_SEQ_CST));
}

DWORD CCmdTarget::InternalRelease() {
    // The test uses the value the atomic step returned, so of several threads releasing together
    // one alone sees zero. After OnFinalRelease the object may be gone, so only the local is read.
    LONG lResult = __atomic_sub_fetch(&m_dwRef, 1, __ATOMIC_SEQ_CST);
    if (lResult == 0)
        OnFinalRelease();
    return static_cast<DWORD>(lResult);
}

// With an outer object iid is dereferenced here and must not be null; without one,
// InternalQueryInterface answers null with E_INVALIDARG.
DWORD CCmdTarget::ExternalQueryInterface(const void* iid, LPVOID* ppvObj) {
    if (m_pOuterUnknown)
        return static_cast<DWORD>(
            m_pOuterUnknown->QueryInterface(*static_cast<const IID*>(iid), ppvObj));
    return InternalQueryInterface(iid, ppvObj);
}

DWORD CCmdTarget::ExternalAddRef() {
    if (m_pOuterUnknown)
        return m_pOuterUnknown->AddRef();
    return InternalAddRef();
}

DWORD CCmdTarget::ExternalRelease() {
    if (m_pOuterUnknown)
        return m_pOuterUnknown->Release();
    return InternalRelease();
}

// The pointer comes back without a reference added here; a caller that keeps it must add one.
LPUNKNOWN CCmdTarget::GetControllingUnknown() {
    if (m_pOuterUnknown)
        return m_pOuterUnknown;
    return GetInterface(&IID_IUnknown);
}

LPDISPATCH CCmdTarget::GetIDispatch(BOOL bAddRef) {
    if (!m_bAutomation)
        return NULL;
    LPDISPATCH lpDispatch = &m_xDispatch;
    // The count goes through XDispatch to ExternalAddRef, so for an aggregated object the outer
    // object holds it.
    if (bAddRef)
        lpDispatch->AddRef();
    return lpDispatch;
}

CCmdTarget* PASCAL CCmdTarget::FromIDispatch(LPDISPATCH lpDispatch) {
    // The cast fails for null and for a dispatch interface of another class, which then gives
    // NULL.
    auto* pPart = dynamic_cast<XDispatch*>(lpDispatch);
    return pPart ? pPart->m_pThis : NULL;
}

BOOL CCmdTarget::IsInvokeAllowed(DISPID) { return TRUE; }

BOOL CCmdTarget::GetDispatchIID(IID*) { return FALSE; }

UINT CCmdTarget::GetTypeInfoCount() { return 0; }

void CCmdTarget::GetNotSupported() { AfxThrowOleDispatchException(0, AFX_IDP_GET_NOT_SUPPORTED); }

void CCmdTarget::SetNotSupported() { AfxThrowOleDispatchException(0, AFX_IDP_SET_NOT_SUPPORTED); }

// ---- the inner unknown --------------------------------------------------------------------------

ULONG CCmdTarget::XInnerUnknown::AddRef() { return m_pThis->InternalAddRef(); }

ULONG CCmdTarget::XInnerUnknown::Release() { return m_pThis->InternalRelease(); }

HRESULT CCmdTarget::XInnerUnknown::QueryInterface(REFIID iid, LPVOID* ppvObj) {
    // IUnknown is answered here because GetInterface might choose a mapped part or the dispatch
    // part. A null ppvObj falls through and gets E_POINTER.
    if (ppvObj && IsEqualIID(iid, IID_IUnknown)) {
        // The inner object's own identity, for the outer object that aggregates it.
        m_pThis->InternalAddRef();
        *ppvObj = this;
        return S_OK;
    }
    return static_cast<HRESULT>(m_pThis->InternalQueryInterface(&iid, ppvObj));
}

// ---- the dispatch interface's IUnknown ----------------------------------------------------------

ULONG CCmdTarget::XDispatch::AddRef() { return m_pThis->ExternalAddRef(); }

ULONG CCmdTarget::XDispatch::Release() { return m_pThis->ExternalRelease(); }

// Unlike the inner unknown, this part uses the External methods, so clients of an aggregated
// object see the outer object's identity.
HRESULT CCmdTarget::XDispatch::QueryInterface(REFIID iid, LPVOID* ppvObj) {
    return static_cast<HRESULT>(m_pThis->ExternalQueryInterface(&iid, ppvObj));
}
