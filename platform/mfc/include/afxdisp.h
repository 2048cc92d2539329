// Automation: dispatch maps (methods and properties a command target offers through IDispatch),
// the OLE exceptions, class factories, and the application's OLE lock.
//
//     BEGIN_DISPATCH_MAP(CMyDoc, CDocument)
//         DISP_FUNCTION(CMyDoc, "Add", Add, VT_I4, VTS_I4 VTS_I4)
//         DISP_PROPERTY(CMyDoc, "Count", m_nCount, VT_I4)
//         DISP_PROPERTY_EX(CMyDoc, "Name", GetName, SetName, VT_BSTR)
//     END_DISPATCH_MAP()
//
// Names are found case-insensitively; a member without its own DISPID is numbered by its place
// (index + 1, with the depth of its map below the most derived one in the high word). Arguments
// are converted to the types the VTS_ list declares before the handler runs; the C++ types of the
// handler decide how each one is passed (integers, BOOL, float, double, LPCTSTR, BSTR, LPDISPATCH,
// LPUNKNOWN, const VARIANT&, VARIANT*, and pointers for the by-reference VTS_P... forms: LONG*
// for VTS_PI4, short* for VTS_PI2, VARIANT_BOOL* for VTS_PBOOL ...). A
// handler that raises a framework exception makes Invoke answer DISP_E_EXCEPTION with the
// exception's text.
#pragma once
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "afxcmd.h"
#include "oleauto.h"
#include "objbase.h"

// ---- parameter lists ----------------------------------------------------------------------------
#define VT_MFCBYREF 0x40
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_R8 "\x05"
#define VTS_CY "\x06"
#define VTS_DATE "\x07"
#define VTS_BSTR "\x08"  // LPCTSTR
#define VTS_WBSTR "\x0E" // BSTR (the wide string itself)
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_UI1 "\x11"
#define VTS_PI2 "\x42"
#define VTS_PI4 "\x43"
#define VTS_PR4 "\x44"
#define VTS_PR8 "\x45"
#define VTS_PCY "\x46"
#define VTS_PDATE "\x47"
#define VTS_PBSTR "\x48"
#define VTS_PDISPATCH "\x49"
#define VTS_PSCODE "\x4A"
#define VTS_PBOOL "\x4B"
#define VTS_PVARIANT "\x4C"
#define VTS_PUNKNOWN "\x4D"
#define VTS_PUI1 "\x51"
#define VTS_NONE ""

// ---- dispatch map records -----------------------------------------------------------------------
// One Invoke of a member as its handler sees it.
struct AFX_DISPCALL {
    const AFX_DISPMAP_ENTRY* pEntry;
    VARIANT* pArgs;     // the arguments in declared order, converted to the declared types
    LPCSTR* ppszArgs;   // for VTS_BSTR arguments: the text in the ANSI code page
    VARIANT* pValue;    // property put: the new value, converted to the property's type
    LPCSTR pszValue;    // ... and its ANSI text when the property is a string
    VARIANT* pResult;   // where the result goes (always there; dropped when not asked for)
};
typedef void (*AFX_PDISPCALL)(CCmdTarget* pTarget, AFX_DISPCALL& call);

enum AFX_DISPMAP_KIND : UINT {
    afxDispMethod = 0,
    afxDispProperty = 1,
    afxDispDefValue = 2,  // DISPID_VALUE stands for the member named lpszName
};

struct AFX_DISPMAP_ENTRY {
    LPCTSTR lpszName;     // NULL ends the map
    long lDispID;         // DISPID_UNKNOWN: numbered by place
    LPCSTR lpszParams;    // VTS_ codes of a method's parameters
    WORD vt;              // result type of a method, type of a property
    AFX_PDISPCALL pfnCall;  // method call, property get
    AFX_PDISPCALL pfnSet;   // property put (NULL: read-only)
    UINT nKind;
};

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                              \
    const AFX_DISPMAP* theClass::GetDispatchMap() const { return GetThisDispatchMap(); }     \
    const AFX_DISPMAP* PASCAL theClass::GetThisDispatchMap() {                               \
        using TheBaseClass = baseClass;                                                      \
        static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {
#define END_DISPATCH_MAP()                                                                    \
        {NULL, DISPID_UNKNOWN, NULL, VT_EMPTY, NULL, NULL, afxDispMethod}};                   \
        static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap,           \
                                                &_dispatchEntries[0]};                       \
        return &dispatchMap;                                                                 \
    }

#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams)             \
    DISP_FUNCTION_ID(theClass, szExternalName, DISPID_UNKNOWN, pfnMember, vtRetVal, vtsParams)
#define DISP_FUNCTION_ID(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams)  \
    {szExternalName, (long)(dispid), vtsParams, (WORD)(vtRetVal),                          \
     &afxdisp::CallMethod<&theClass::pfnMember, sizeof(vtsParams) - 1>, NULL, afxDispMethod},
#define DISP_PROPERTY(theClass, szExternalName, memberName, vtPropType)                     \
    DISP_PROPERTY_NOTIFY_ID(theClass, szExternalName, DISPID_UNKNOWN, memberName, nullptr,   \
                            vtPropType)
#define DISP_PROPERTY_ID(theClass, szExternalName, dispid, memberName, vtPropType)          \
    DISP_PROPERTY_NOTIFY_ID(theClass, szExternalName, dispid, memberName, nullptr, vtPropType)
#define DISP_PROPERTY_NOTIFY(theClass, szExternalName, memberName, pfnAfterSet, vtPropType) \
    DISP_PROPERTY_NOTIFY_ID(theClass, szExternalName, DISPID_UNKNOWN, memberName,           \
                            &theClass::pfnAfterSet, vtPropType)
#define DISP_PROPERTY_NOTIFY_ID(theClass, szExternalName, dispid, memberName, pfnAfterSet,  \
                                vtPropType)                                                 \
    {szExternalName, (long)(dispid), NULL, (WORD)(vtPropType),                             \
     &afxdisp::GetMember<&theClass::memberName>,                                           \
     &afxdisp::SetMember<&theClass::memberName, pfnAfterSet>, afxDispProperty},
#define DISP_PROPERTY_EX(theClass, szExternalName, pfnGet, pfnSet, vtPropType)              \
    DISP_PROPERTY_EX_ID(theClass, szExternalName, DISPID_UNKNOWN, pfnGet, pfnSet, vtPropType)
#define DISP_PROPERTY_EX_ID(theClass, szExternalName, dispid, pfnGet, pfnSet, vtPropType)   \
    {szExternalName, (long)(dispid), NULL, (WORD)(vtPropType),                             \
     &afxdisp::CallMethod<&theClass::pfnGet, 0>, &afxdisp::CallSetter<&theClass::pfnSet>,   \
     afxDispProperty},
#define DISP_DEFVALUE(theClass, szExternalName) \
    {szExternalName, DISPID_VALUE, NULL, VT_EMPTY, NULL, NULL, afxDispDefValue},

// ---- the typed calls behind the entries ---------------------------------------------------------
// A converted argument as a number, a real, and the result setters (ownership of a BSTR, interface
// or VARIANT result passes to the caller of Invoke).
LONGLONG AFXAPI AfxDispIntOf(const VARIANT& v);
double AFXAPI AfxDispRealOf(const VARIANT& v);
void AFXAPI AfxDispSetInt(VARIANT* pResult, LONGLONG value, VARTYPE vt);
void AFXAPI AfxDispSetReal(VARIANT* pResult, double value, VARTYPE vt);
void AFXAPI AfxDispSetText(VARIANT* pResult, LPCSTR psz);
void AFXAPI AfxDispSetBstr(VARIANT* pResult, BSTR bstr);
void AFXAPI AfxDispSetInterface(VARIANT* pResult, IUnknown* punk, VARTYPE vt);
void AFXAPI AfxDispSetVariant(VARIANT* pResult, const VARIANT& value);
// The target of a by-reference argument; raises COleException (DISP_E_TYPEMISMATCH) when the
// handler's pointee has another size than the declared type (long is 64 bits here: LONG is 32).
void* AFXAPI AfxDispRefOf(const VARIANT& v, size_t nPointeeSize);

namespace afxdisp {

template <class T>
struct MemberFn;
template <class C, class R, class... A>
struct MemberFn<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
    static constexpr size_t N = sizeof...(A);
};
template <class C, class R, class... A>
struct MemberFn<R (C::*)(A...) const> : MemberFn<R (C::*)(A...)> {};

template <class T>
struct MemberData;
template <class C, class T>
struct MemberData<T C::*> {
    using Class = C;
    using Type = T;
};

// A converted argument in the form the parameter type T takes it.
template <class T>
decltype(auto) Arg(VARIANT& v, LPCSTR psz) {
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_same_v<U, VARIANT>)
        return (v);
    else if constexpr (std::is_same_v<U, VARIANT*> || std::is_same_v<U, const VARIANT*>)
        return static_cast<U>((v.vt & VT_BYREF) ? v.pvarVal : &v);
    else if constexpr (std::is_same_v<U, LPCSTR> || std::is_same_v<U, LPSTR>)
        return const_cast<U>(psz);
    else if constexpr (std::is_same_v<U, BSTR> || std::is_same_v<U, LPCOLESTR>)
        return static_cast<U>(v.bstrVal);
    else if constexpr (std::is_same_v<U, LPDISPATCH>)
        return v.pdispVal;
    else if constexpr (std::is_same_v<U, LPUNKNOWN>)
        return v.punkVal;
    else if constexpr (std::is_same_v<U, bool>)
        return AfxDispIntOf(v) != 0;
    else if constexpr (std::is_integral_v<U>)
        return static_cast<U>(AfxDispIntOf(v));
    else if constexpr (std::is_floating_point_v<U>)
        return static_cast<U>(AfxDispRealOf(v));
    else if constexpr (std::is_pointer_v<U>)
        // The by-reference forms: the pointee must have the size of the declared type.
        return static_cast<U>(AfxDispRefOf(v, sizeof(std::remove_pointer_t<U>)));
    else
        static_assert(sizeof(U) == 0, "a dispatch parameter of this type is not supported");
}

template <class R>
void SetResult(VARIANT* pResult, R&& value, VARTYPE vt) {
    using U = std::remove_cv_t<std::remove_reference_t<R>>;
    if constexpr (std::is_same_v<U, VARIANT>)
        AfxDispSetVariant(pResult, value);
    else if constexpr (std::is_same_v<U, BSTR>)
        AfxDispSetBstr(pResult, value);
    else if constexpr (std::is_same_v<U, LPCSTR> || std::is_same_v<U, LPSTR>)
        AfxDispSetText(pResult, value);
    else if constexpr (std::is_same_v<U, CString>)
        AfxDispSetText(pResult, static_cast<LPCTSTR>(value));
    else if constexpr (std::is_same_v<U, LPDISPATCH>)
        AfxDispSetInterface(pResult, value, VT_DISPATCH);
    else if constexpr (std::is_same_v<U, LPUNKNOWN>)
        AfxDispSetInterface(pResult, value, VT_UNKNOWN);
    else if constexpr (std::is_integral_v<U>)
        AfxDispSetInt(pResult, static_cast<LONGLONG>(value), vt);
    else if constexpr (std::is_floating_point_v<U>)
        AfxDispSetReal(pResult, static_cast<double>(value), vt);
    else
        static_assert(sizeof(U) == 0, "a dispatch result of this type is not supported");
}

template <auto Pmf, size_t NParams>
void CallMethod(CCmdTarget* pTarget, AFX_DISPCALL& call) {
    using F = MemberFn<decltype(Pmf)>;
    static_assert(F::N == NParams, "the VTS_ list and the handler's parameters differ in number");
    auto* pThis = static_cast<typename F::Class*>(pTarget);
    [&]<size_t... I>(std::index_sequence<I...>) {
        if constexpr (std::is_void_v<typename F::Result>)
            (pThis->*Pmf)(Arg<std::tuple_element_t<I, typename F::Args>>(call.pArgs[I],
                                                                         call.ppszArgs[I])...);
        else
            SetResult(call.pResult,
                      (pThis->*Pmf)(Arg<std::tuple_element_t<I, typename F::Args>>(
                          call.pArgs[I], call.ppszArgs[I])...),
                      call.pEntry->vt);
    }(std::make_index_sequence<F::N>{});
}

// A property setter takes the value, or nothing (SetNotSupported).
template <auto Pmf>
void CallSetter(CCmdTarget* pTarget, AFX_DISPCALL& call) {
    using F = MemberFn<decltype(Pmf)>;
    static_assert(F::N <= 1, "a property setter takes one value");
    auto* pThis = static_cast<typename F::Class*>(pTarget);
    if constexpr (F::N == 0)
        (pThis->*Pmf)();
    else
        (pThis->*Pmf)(Arg<std::tuple_element_t<0, typename F::Args>>(*call.pValue, call.pszValue));
}

template <auto Pm>
void GetMember(CCmdTarget* pTarget, AFX_DISPCALL& call) {
    using D = MemberData<decltype(Pm)>;
    auto* pThis = static_cast<typename D::Class*>(pTarget);
    SetResult(call.pResult, pThis->*Pm, call.pEntry->vt);
}

template <auto Pm, auto Notify>
void SetMember(CCmdTarget* pTarget, AFX_DISPCALL& call) {
    using D = MemberData<decltype(Pm)>;
    using T = typename D::Type;
    auto* pThis = static_cast<typename D::Class*>(pTarget);
    if constexpr (std::is_same_v<T, CString>)
        pThis->*Pm = call.pszValue;
    else
        pThis->*Pm = Arg<T>(*call.pValue, call.pszValue);
    if constexpr (!std::is_same_v<decltype(Notify), std::nullptr_t>) {
        auto* pNotify = static_cast<typename MemberFn<decltype(Notify)>::Class*>(pTarget);
        (pNotify->*Notify)();
    }
}

}  // namespace afxdisp

// ---- OLE exceptions -----------------------------------------------------------------------------
class COleException : public CException {
    DECLARE_DYNAMIC(COleException)
public:
    COleException();
    SCODE m_sc;
    // The SCODE an exception stands for (E_OUTOFMEMORY, E_UNEXPECTED ...).
    static SCODE PASCAL Process(const CException* pAnyException);
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL);
};

// An automation error for the caller of Invoke: code, description, source, help.
class COleDispatchException : public CException {
    DECLARE_DYNAMIC(COleDispatchException)
public:
    COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode);
    static void PASCAL Process(EXCEPINFO* pInfo, const CException* pAnyException);
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL);

    WORD m_wCode;
    SCODE m_scError;
    DWORD m_dwHelpContext;
    CString m_strHelpFile;
    CString m_strDescription;
    CString m_strSource;
};

[[noreturn]] void AFXAPI AfxThrowOleException(SCODE sc);
[[noreturn]] void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription,
                                                      UINT nHelpID = 0);
[[noreturn]] void AFXAPI AfxThrowOleDispatchException(WORD wCode, UINT nDescriptionID,
                                                      UINT nHelpID = (UINT)-1);

// ---- class factories ----------------------------------------------------------------------------
// A class object that makes command targets of a run-time class for the component-object layer.
// Factories of a process form one list; Register puts one in the class registry
// (CoRegisterClassObject, which needs an initialised thread: AfxOleInit), several instances or one
// as bMultiInstance says.
class COleObjectFactory : public CCmdTarget {
    DECLARE_DYNAMIC(COleObjectFactory)
public:
    COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,
                      LPCTSTR lpszProgID);
    virtual ~COleObjectFactory();

    BOOL IsRegistered() const { return m_dwRegister != 0; }
    REFCLSID GetClassID() const { return m_clsid; }

    virtual BOOL Register();
    void Revoke();
    // HKCR entries of the class: its ProgID with the CLSID, and CLSID\{...} with the name, the
    // ProgID and LocalServer32 (the program's path).
    void UpdateRegistry(LPCTSTR lpszProgID = NULL);

    static BOOL PASCAL RegisterAll();
    static void PASCAL RevokeAll();
    static BOOL PASCAL UpdateRegistryAll(BOOL bRegister = TRUE);

    // A new object for CreateInstance (the run-time class's).
    virtual CCmdTarget* OnCreateObject();

    // ---- implementation -------------------------------------------------------------------------
    CLSID m_clsid;
    CRuntimeClass* m_pRuntimeClass;
    BOOL m_bMultiInstance;
    LPCTSTR m_lpszProgID;
    DWORD m_dwRegister;
    COleObjectFactory* m_pNextFactory;
    LONG m_nLockCount;  // LockServer

    class XClassFactory : public IClassFactory {
    public:
        explicit XClassFactory(COleObjectFactory* pOuter) : m_pThis(pOuter) {}
        XClassFactory(const XClassFactory&) = delete;
        XClassFactory& operator=(const XClassFactory&) = delete;
        STDMETHOD_(ULONG, AddRef)() override;
        STDMETHOD_(ULONG, Release)() override;
        STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj) override;
        STDMETHOD(CreateInstance)(LPUNKNOWN pUnkOuter, REFIID riid, LPVOID* ppvObject) override;
        STDMETHOD(LockServer)(BOOL fLock) override;
        COleObjectFactory* m_pThis;
    } m_xClassFactory{this};

    // Writes the HKCR entries of a class: the name is the ProgID's text unless lpszTypeName is set.
    static BOOL PASCAL RegisterClassEntries(REFCLSID clsid, LPCTSTR lpszProgID,
                                            LPCTSTR lpszTypeName, LPCTSTR lpszServerArgs);

    DECLARE_INTERFACE_MAP()
};

// A class creatable through the class registry: DECLARE_OLECREATE in the class,
// IMPLEMENT_OLECREATE beside its IMPLEMENT_DYNCREATE.
#undef DECLARE_OLECREATE
#define DECLARE_OLECREATE(class_name)   \
public:                                 \
    static COleObjectFactory factory;   \
    static const GUID guid;
#define IMPLEMENT_OLECREATE(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                  \
    COleObjectFactory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), FALSE,    \
                                          external_name);

// ---- the application's OLE state ----------------------------------------------------------------
// Objects handed to outside clients keep the application alive: Lock counts them; when Unlock
// brings the count to 0 and the user does not control the application, its main window closes.
void AFXAPI AfxOleLockApp();
void AFXAPI AfxOleUnlockApp();
BOOL AFXAPI AfxOleCanExitApp();
LONG AFXAPI AfxOleGetLockCount();
// Whether the user started and controls the application (FALSE for /Embedding and /Automation).
void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl);
BOOL AFXAPI AfxOleGetUserCtrl();
void AFXAPI AfxOleOnReleaseAllObjects();
