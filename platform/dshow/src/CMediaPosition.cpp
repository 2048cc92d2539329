/*
 * Lets a filter answer seeking calls by handing them to whatever its pin is connected to.
 * CMediaPosition supplies the interface lookup, and CPosPassThru adds IMediaSeeking and the
 * forwarding. Each forwarded call asks the pin for its peer, queries the peer for the matching
 * interface, makes the same call there and releases the interface again. Nothing found on the way
 * is kept between calls, so a reconnected pin is picked up by the next call.
 */
#include "dshow/CMediaPosition.h"

CMediaPosition::CMediaPosition(LPCTSTR pName, LPUNKNOWN pUnk) : CUnknown(pName, pUnk) {}
// The HRESULT pointer is accepted but not written, so a caller must set it beforehand if it means
// to read it.
CMediaPosition::CMediaPosition(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT*) : CUnknown(pName, pUnk) {}

STDMETHODIMP CMediaPosition::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMediaPosition)
        return GetInterface(static_cast<IMediaPosition*>(this), ppv);
    if (riid == IID_IDispatch)
        return GetInterface(static_cast<IDispatch*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// ---- CPosPassThru ------------------------------------------------------------------------------------
CPosPassThru::CPosPassThru(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin)
    : CMediaPosition(pName, pUnk), m_pPin(pPin) {
    // A null pin is reported through phr, but the object still exists; its forwarded calls then
    // fail with VFW_E_NOT_CONNECTED.
    if (!pPin && phr)
        *phr = E_POINTER;
}

STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    // IMediaPosition and IDispatch are answered by the base class.
    return CMediaPosition::NonDelegatingQueryInterface(riid, ppv);
}

// On success the caller owns one reference in *ppMS and must release it. On failure there is
// nothing to release.
HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** ppMS) {
    *ppMS = nullptr;
    IPin* peer = nullptr;
    if (!m_pPin || FAILED(m_pPin->ConnectedTo(&peer)))
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(ppMS));
    // The interface just obtained carries its own reference, so the pin's can go now, whether or
    // not the query worked.
    peer->Release();
    // Whatever error the query gave, callers see E_NOTIMPL, which keeps a peer that cannot seek
    // apart from a pin with no peer.
    return FAILED(hr) ? E_NOTIMPL : S_OK;
}

// Works as GetPeerSeeking does, but for the older IMediaPosition; a peer may offer one interface
// and not the other.
HRESULT CPosPassThru::GetPeer(IMediaPosition** ppMP) {
    *ppMP = nullptr;
    IPin* peer = nullptr;
    if (!m_pPin || FAILED(m_pPin->ConnectedTo(&peer)))
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = peer->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(ppMP));
    peer->Release();
    return FAILED(hr) ? E_NOTIMPL : S_OK;
}

// Serves as the whole body of a method: it declares ms and hr and returns on every path, so
// nothing can follow it and no parameter may use those names. The peer's result is held in hr
// across the Release and returned unchanged, success codes such as S_FALSE included.
#define SEEK_FORWARD(call)               \
    IMediaSeeking* ms = nullptr;         \
    HRESULT hr = GetPeerSeeking(&ms);    \
    if (FAILED(hr))                      \
        return hr;                       \
    hr = ms->call;                       \
    ms->Release();                       \
    return hr

STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* p) { SEEK_FORWARD(GetCapabilities(p)); }
STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* p) { SEEK_FORWARD(CheckCapabilities(p)); }
STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* p) { SEEK_FORWARD(IsFormatSupported(p)); }
STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* p) { SEEK_FORWARD(QueryPreferredFormat(p)); }
STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* p) { SEEK_FORWARD(GetTimeFormat(p)); }
STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* p) { SEEK_FORWARD(IsUsingTimeFormat(p)); }
STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* p) { SEEK_FORWARD(SetTimeFormat(p)); }
STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* p) { SEEK_FORWARD(GetDuration(p)); }
STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* p) { SEEK_FORWARD(GetStopPosition(p)); }
STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* p) { SEEK_FORWARD(GetCurrentPosition(p)); }
// Even a pure conversion goes to the peer, so it fails when the pin is unconnected.
STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* t, const GUID* tf, LONGLONG s, const GUID* sf) {
    SEEK_FORWARD(ConvertTimeFormat(t, tf, s, sf));
}
// The position pointers go through as they are, so anything the peer writes back lands in the
// caller's variables.
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* c, DWORD cf, LONGLONG* s, DWORD sf) {
    SEEK_FORWARD(SetPositions(c, cf, s, sf));
}
STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* c, LONGLONG* s) { SEEK_FORWARD(GetPositions(c, s)); }
STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* e, LONGLONG* l) { SEEK_FORWARD(GetAvailable(e, l)); }
STDMETHODIMP CPosPassThru::SetRate(double r) { SEEK_FORWARD(SetRate(r)); }
STDMETHODIMP CPosPassThru::GetRate(double* r) { SEEK_FORWARD(GetRate(r)); }
STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* p) { SEEK_FORWARD(GetPreroll(p)); }
#undef SEEK_FORWARD

// The IMediaPosition twin of SEEK_FORWARD, with the same limits on its use; here the reserved
// names are mp and hr.
#define POS_FORWARD(call)                \
    IMediaPosition* mp = nullptr;        \
    HRESULT hr = GetPeer(&mp);           \
    if (FAILED(hr))                      \
        return hr;                       \
    hr = mp->call;                       \
    mp->Release();                       \
    return hr

// Times in this group are REFTIME values in seconds. They are passed on unconverted, because the
// peer's interface uses the same unit.
STDMETHODIMP CPosPassThru::get_Duration(REFTIME* p) { POS_FORWARD(get_Duration(p)); }
STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME t) { POS_FORWARD(put_CurrentPosition(t)); }
STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* p) { POS_FORWARD(get_CurrentPosition(p)); }
STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* p) { POS_FORWARD(get_StopTime(p)); }
STDMETHODIMP CPosPassThru::put_StopTime(REFTIME t) { POS_FORWARD(put_StopTime(t)); }
STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* p) { POS_FORWARD(get_PrerollTime(p)); }
STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME t) { POS_FORWARD(put_PrerollTime(t)); }
STDMETHODIMP CPosPassThru::put_Rate(double r) { POS_FORWARD(put_Rate(r)); }
STDMETHODIMP CPosPassThru::get_Rate(double* r) { POS_FORWARD(get_Rate(r)); }
STDMETHODIMP CPosPassThru::CanSeekForward(LONG* p) { POS_FORWARD(CanSeekForward(p)); }
STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* p) { POS_FORWARD(CanSeekBackward(p)); }
#undef POS_FORWARD
