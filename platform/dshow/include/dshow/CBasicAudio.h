// IBasicAudio with its automation part on the reference-counting base, for objects that give some
// sound a volume and balance (the derived class keeps and applies them).
#pragma once
#include "combase.h"
#include "control.h"
#include "dshow/NoTypeInfo.h"

class CBasicAudio : public CUnknown, public NoTypeInfo<IBasicAudio> {
public:
    DECLARE_IUNKNOWN
    CBasicAudio(LPCTSTR pName, LPUNKNOWN pUnk);
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
};
