// The filter without pins that keeps the CD drive in step with the preview. Only its identity and
// the clip list it is handed are here so far; driving the drive comes with the rest of the CD side.
#pragma once
#include <windows.h>

#include "model/RefPtr.h"
#include "streams.h"

class ClipList;

DEFINE_GUID(IID_ICd, 0xCBBFF0E1, 0x1D53, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

struct ICd : public IUnknown {
    STDMETHOD(SetClipList)(ClipList* list) = 0;
};

class CdFilter : public CBaseFilter, public ICd {
public:
    CdFilter(LPUNKNOWN outer, HRESULT* result);
    ~CdFilter() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetClipList(ClipList* list) override;

    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
    ClipList* GetClipList();

private:
    CCritSec m_lock;
    CCritSec m_listLock;
    RefPtr<ClipList> m_clipList;
};
