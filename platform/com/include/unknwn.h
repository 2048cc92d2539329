// The root interface and the class factory. Interfaces are C++ abstract classes; their method order
// follows the documented interfaces, though nothing here depends on the binary layout. Objects end
// through Release, never by deleting an interface pointer.
#pragma once
#include "wtypes.h"

DEFINE_OLEGUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000);
DEFINE_OLEGUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000);

struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) = 0;
    STDMETHOD_(ULONG, AddRef)() = 0;
    STDMETHOD_(ULONG, Release)() = 0;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : public IUnknown {
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    STDMETHOD(LockServer)(BOOL fLock) = 0;
};
typedef IClassFactory* LPCLASSFACTORY;
