// IMediaPosition with its automation part, for position objects; and CPosPassThru, which answers
// seeking for a filter by asking the filter upstream of one of its input pins.
#pragma once
#include "combase.h"
#include "control.h"
#include "dshow/NoTypeInfo.h"

// Builds a position object in two layers. CMediaPosition joins CUnknown's reference counting to
// the fixed automation answers of NoTypeInfo and leaves the position calls themselves pure, so it
// serves only as a base. CPosPassThru adds IMediaSeeking and overrides both sets of calls. It
// keeps no position of its own: its one field is the pin through which the upstream peer is found.
class CMediaPosition : public CUnknown, public NoTypeInfo<IMediaPosition> {
public:
    DECLARE_IUNKNOWN
    CMediaPosition(LPCTSTR pName, LPUNKNOWN pUnk);
    CMediaPosition(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
};

class CPosPassThru : public IMediaSeeking, public CMediaPosition {
public:
    // Repeated here because IMediaSeeking brings in a second IUnknown base, which the macro in
    // CMediaPosition does not cover; without it the class would stay abstract.
    DECLARE_IUNKNOWN
    // pPin: the input pin whose upstream peer answers the calls.
    CPosPassThru(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin);
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Takes no reference and releases none, so the caller must keep the pin alive for as long as
    // calls can arrive. There is no lock here, and a null is stored like any other pointer.
    HRESULT SetPin(IPin* pPin) { m_pPin = pPin; return S_OK; }

    // IMediaSeeking, forwarded (VFW_E_NOT_CONNECTED when the pin is not connected).
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD CurrentFlags, LONGLONG* pStop, DWORD StopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;
    // IMediaPosition, forwarded likewise.
    STDMETHODIMP get_Duration(REFTIME* plength) override;
    STDMETHODIMP put_CurrentPosition(REFTIME llTime) override;
    STDMETHODIMP get_CurrentPosition(REFTIME* pllTime) override;
    STDMETHODIMP get_StopTime(REFTIME* pllTime) override;
    STDMETHODIMP put_StopTime(REFTIME llTime) override;
    STDMETHODIMP get_PrerollTime(REFTIME* pllTime) override;
    STDMETHODIMP put_PrerollTime(REFTIME llTime) override;
    STDMETHODIMP put_Rate(double dRate) override;
    STDMETHODIMP get_Rate(double* pdRate) override;
    STDMETHODIMP CanSeekForward(LONG* pCanSeekForward) override;
    STDMETHODIMP CanSeekBackward(LONG* pCanSeekBackward) override;

protected:
    HRESULT GetPeerSeeking(IMediaSeeking** ppMS);
    HRESULT GetPeer(IMediaPosition** ppMP);
    IPin* m_pPin;
};
