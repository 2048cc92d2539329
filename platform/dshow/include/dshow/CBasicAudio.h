// IBasicAudio with its automation part on the reference-counting base, for objects that give some
// sound a volume and balance (the derived class keeps and applies them).
#pragma once
#include "combase.h"
#include "control.h"

class CBasicAudio : public CUnknown, public IBasicAudio {
public:
    DECLARE_IUNKNOWN
    CBasicAudio(LPCTSTR pName, LPUNKNOWN pUnk);
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // IDispatch: no type information; nothing is reached by name.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid) override;
    STDMETHODIMP Invoke(DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams,
                        VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) override;
};
