// The component-object library: thread initialisation, the in-process class registry, the task
// allocator, GUIDs and their texts, memory streams and bind contexts.
//
// Threads: CoInitialize(Ex) and CoUninitialize are counted per thread, and creating objects or
// registering class objects needs an initialised thread (CO_E_NOTINITIALIZED otherwise). The class
// registry is shared by the whole process and safe to use from any thread. Apartment rules are not
// enforced: an object may be called from any thread, and nothing is marshalled; the threading model
// chosen at initialisation is only remembered, so that a conflicting second choice on the same thread
// fails with RPC_E_CHANGED_MODE as it should.
//
// Classes are found only in this process: those a module registers in code (plat/Com.h) and class
// objects registered with CoRegisterClassObject. The registry's CLSID keys are not searched for
// servers; ProgID texts are looked up in HKEY_CLASSES_ROOT.
#pragma once
#include "objidl.h"
#include "oleauto.h"

typedef enum tagCOINIT {
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_MULTITHREADED = 0x0,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

typedef enum tagREGCLS {
    REGCLS_SINGLEUSE = 0,     // found by one CoGetClassObject, then hidden
    REGCLS_MULTIPLEUSE = 1,
    REGCLS_MULTI_SEPARATE = 2,
    REGCLS_SUSPENDED = 4,     // hidden until CoResumeClassObjects
    REGCLS_SURROGATE = 8
} REGCLS;

typedef struct _COSERVERINFO {
    DWORD dwReserved1;
    LPWSTR pwszName;
    void* pAuthInfo;
    DWORD dwReserved2;
} COSERVERINFO;

// ---- initialisation ---------------------------------------------------------------------------------
// S_OK for the first call on a thread, S_FALSE for each further one; every successful call is
// balanced by one CoUninitialize. When the thread's count returns to 0, the class objects it
// registered are revoked.
STDAPI CoInitialize(LPVOID pvReserved);
STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
STDAPI_(void) CoUninitialize();

// ---- classes and objects ----------------------------------------------------------------------------
STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                        LPVOID* ppv);
STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo,
                        REFIID riid, LPVOID* ppv);
STDAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                             LPDWORD lpdwRegister);
STDAPI CoRevokeClassObject(DWORD dwRegister);
STDAPI CoResumeClassObjects();
STDAPI CoSuspendClassObjects();
// Holds (fLock) or lets go of a strong reference on behalf of outside clients; there are none
// across processes here, so this is AddRef and Release.
STDAPI CoLockObjectExternal(LPUNKNOWN pUnk, BOOL fLock, BOOL fLastUnlockReleases);
STDAPI CoDisconnectObject(LPUNKNOWN pUnk, DWORD dwReserved);
STDAPI_(void) CoFreeUnusedLibraries();

// ---- task allocator ---------------------------------------------------------------------------------
STDAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc);
STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb);
STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
STDAPI_(void) CoTaskMemFree(LPVOID pv);

// ---- GUIDs ------------------------------------------------------------------------------------------
// A random GUID of version 4 (RFC 4122 variant).
STDAPI CoCreateGuid(GUID* pguid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case: 39 characters with the null, or 0 when
// the buffer is smaller.
STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);  // text from the task allocator
STDAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
// The braced form, hex digits in either case; NULL gives CLSID_NULL. CLSIDFromString also takes a
// ProgID registered in HKEY_CLASSES_ROOT. Malformed text: CO_E_CLASSSTRING (E_INVALIDARG for IIDs).
STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
STDAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

// ---- streams and bind contexts ----------------------------------------------------------------------
// A stream over a global memory block (NULL: a new movable block of size 0). The stream's size
// starts as the block's size and grows with writes past the end; the block grows with it (its handle
// stays the same for a movable block). With fDeleteOnRelease the block is freed when the last stream
// on it (clones included) is released.
STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);
// The block under a stream made by CreateStreamOnHGlobal; its size is then the stream's size.
STDAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal);
STDAPI CreateBindCtx(DWORD reserved, LPBC* ppbc);
