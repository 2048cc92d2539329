// IKsPropertySet of a pin that tells one property: its category (AMPROPSETID_Pin,
// AMPROPERTY_PIN_CATEGORY), read only. The pin supplies IUnknown.
#pragma once
#include "dshow.h"

// Answers category queries from a single GUID fixed at construction; Get checks the property
// first, then the caller's buffer, and copies the GUID out last.
class CPinCategory : public IKsPropertySet {
public:
    explicit CPinCategory(const GUID& category) : m_pinCategory(category) {}

    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override {
        if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY)
            return E_NOTIMPL;
        // A buffer larger than a GUID is accepted, and just the GUID's 16 bytes are written. On
        // failure the returned length is left untouched.
        if (!data || size < sizeof(GUID))
            return E_UNEXPECTED;
        *static_cast<GUID*>(data) = m_pinCategory;
        if (returned)
            *returned = sizeof(GUID);
        return S_OK;
    }
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
        if (set != AMPROPSETID_Pin || id != AMPROPERTY_PIN_CATEGORY)
            return E_NOTIMPL;
        if (support)
            *support = 1;  // read only
        return S_OK;
    }

    const GUID& PinCategory() const { return m_pinCategory; }

private:
    // Const, so queries can read it without a lock.
    const GUID m_pinCategory;
};
