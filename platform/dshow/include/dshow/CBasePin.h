// The base of every pin: connection with type negotiation, the connected type, segment values and
// quality forwarding. A pin lives and dies with its filter: AddRef and Release go to the filter.
#pragma once
#include "combase.h"
#include "dshow/CBaseFilter.h"
#include "dshow/CMediaType.h"

// IPin and IQualityControl each bring their own IUnknown methods; the single QueryInterface,
// AddRef and Release declared below override both sets, so either pointer behaves alike.
class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
             LPCWSTR pName, PIN_DIRECTION dir);
    ~CBasePin() override;

    // Asks the pin itself, although the counting goes to the filter; forwarding this as well would
    // answer with the filter's interfaces instead of the pin's.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return NonDelegatingQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPin
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    // Lets go of this side only. The peer holds its own reference and has to be disconnected
    // separately.
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    // Fills the caller's structure, whose format block the caller then frees; CurrentMediaType
    // below gives access without a copy.
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    // Accepts the call and does nothing with it. A pin that must pass on the end of the stream
    // overrides this, and CBaseOutputPin overrides it to refuse.
    STDMETHODIMP EndOfStream() override { return S_OK; }
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    // IQualityControl: by default a message goes to the sink set by SetSink.
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    // What a derived pin decides.
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    virtual HRESULT CheckConnect(IPin* pPin);
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    // The preferred types, from position 0; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
    virtual LONG GetMediaTypeVersion() { return m_TypeVersion; }
    // For a derived pin to call when the list its GetMediaType gives has changed, so that holders
    // of an older version number can tell.
    void IncrementTypeVersion() { ++m_TypeVersion; }
    // These three do nothing by default; CBaseOutputPin uses the first two to commit and decommit
    // its allocator.
    virtual HRESULT Active() { return NOERROR; }
    virtual HRESULT Inactive() { return NOERROR; }
    virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

    BOOL IsConnected() const { return m_Connected != nullptr; }
    // No reference is added, so the pointer is good only while the connection lasts; a caller that
    // keeps it longer must add its own.
    IPin* GetConnected() const { return m_Connected; }
    // Reads the filter's atomic state without taking a lock, so the answer may be out of date by
    // the time it is used.
    BOOL IsStopped() const { return m_pFilter->IsStopped(); }
    // A reference to the pin's own member, not a snapshot: copy it if the type must outlast a
    // change of connection.
    const CMediaType& CurrentMediaType() const { return m_mt; }
    REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
    REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
    double CurrentRate() const { return m_dRate; }
    LPWSTR Name() const { return m_pName; }
    BOOL CanReconnectWhenActive() const { return m_bCanReconnectWhenActive; }
    void SetReconnectWhenActive(bool bCanReconnect) { m_bCanReconnectWhenActive = bCanReconnect; }

protected:
    HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
    HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    void ClearConnection();

    WCHAR* m_pName;
    IPin* m_Connected = nullptr;  // counted
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;
    std::atomic<bool> m_bRunTimeError{false};
    bool m_bCanReconnectWhenActive = false;
    bool m_bTryMyTypesFirst = false;
    CBaseFilter* m_pFilter;
    IQualityControl* m_pQSink = nullptr;  // not counted
    LONG m_TypeVersion = 1;
    CMediaType m_mt;
    CRefTime m_tStart;
    // The largest 64-bit time, in effect no stop: in units of 100 nanoseconds it is some 29,000
    // years.
    CRefTime m_tStop{REFERENCE_TIME(0x7FFFFFFFFFFFFFFFLL)};
    // Normal speed; 2.0 would be twice as fast.
    double m_dRate = 1.0;
};
