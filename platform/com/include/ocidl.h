// Property bags: named values of an object, such as the friendly name of a device.
#pragma once
#include "oaidl.h"

DEFINE_GUID(IID_IPropertyBag, 0x55272A00, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8,
            0x51);

struct IPropertyBag : public IUnknown {
    // pVar->vt names the wanted type (VT_EMPTY: the stored one); a string comes as a BSTR that the
    // caller frees with VariantClear or SysFreeString.
    STDMETHOD(Read)(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) = 0;
    STDMETHOD(Write)(LPCOLESTR pszPropName, VARIANT* pVar) = 0;
};
typedef IPropertyBag* LPPROPERTYBAG;
