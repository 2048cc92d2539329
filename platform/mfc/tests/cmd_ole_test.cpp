// A command target's component identity: its interface map answering QueryInterface, reference
// counts, and its dispatch map invoked by name and DISPID through IDispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxdisp.h"
#include "afxwin.h"
#include "plat/CodePage.h"

namespace {

// The interface id under which the editor's document offers its dispatch interface.
DEFINE_GUID(IID_ITestDocDispatch, 0xF32D15C3, 0x830F, 0x11CF, 0xA9, 0xD1, 0x44, 0x45, 0x53, 0x54,
            0x00, 0x00);
// Names the Counter part in CAutoThing's interface map; the bad-call test also passes it to Invoke
// as a wrong riid.
DEFINE_GUID(IID_ITestCounter, 0x6B0C4E21, 0x51A7, 0x4F0B, 0x9A, 0x3E, 0x10, 0x22, 0x33, 0x44, 0x55,
            0x66);

// A small custom interface with one method beyond IUnknown, so the tests can reach an interface
// map entry that is not the dispatch part.
struct ITestCounter : public IUnknown {
    STDMETHOD_(LONG, Next)() = 0;
};

// The automation object under test. Its dispatch map exposes plain methods, a by-reference method,
// a throwing method and the kinds of property, while its interface map adds a nested Counter part.
// The public fields let a test compare what went through IDispatch with what the object holds.
class CAutoThing : public CCmdTarget {
    DECLARE_DYNCREATE(CAutoThing)
public:
    CAutoThing() {
        // Without this call GetIDispatch would have no interface to return, as the test with a
        // plain CCmdTarget shows.
        EnableAutomation();
        // Counts constructed objects not yet destroyed. It is static so that a test can still read
        // it after the last Release has deleted the object.
        ++s_live;
    }
    ~CAutoThing() override { --s_live; }
    static int s_live;

    // Shared state: the Count property reads and writes it directly, and Counter's Next increments
    // it.
    long m_nCount = 0;
    double m_dScale = 1.0;
    int m_nScaleChanges = 0;
    CString m_strTitle = "first";

    long Add(long a, long b) { return a + b; }
    // Formats in the ANSI code page, then widens, so "clip" and 3 give "clip-3". The returned BSTR
    // is newly allocated and belongs to the caller.
    BSTR Describe(LPCTSTR lpszPrefix, short n) {
        CString text;
        text.Format("%s-%d", lpszPrefix, n);
        std::u16string wide = plat::AnsiToWide(static_cast<LPCTSTR>(text));
        return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    // The bound is exclusive: 10 is not big, 11 is. The C++ TRUE returned here must arrive as
    // VARIANT_TRUE, which is -1 and not 1.
    BOOL IsBig(long n) { return n > 10; }
    // Takes LONG, the 32-bit type that VT_I4 stands for, so the pointer matches the VTS_PI4 entry
    // in the dispatch map.
    void Bump(LONG* pCount) { *pCount += 1; }
    void Wrong(long* pCount) { *pCount += 1; }  // 64 bits where 32 are declared
    // Leaves by exception; Invoke has to turn it into DISP_E_EXCEPTION and carry the code 1001 and
    // the text in EXCEPINFO.
    void Fail() { AfxThrowOleDispatchException(1001, "broken on purpose"); }
    // Serves both Title and Fixed. It allocates a new BSTR for the caller to free, so m_strTitle
    // stays independent of what the caller does with it.
    BSTR GetTitle() {
        return SysAllocString(plat::AnsiToWide(static_cast<LPCTSTR>(m_strTitle)).c_str());
    }
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
    // Named in the Scale entry as its notification; the counter shows how often a put triggered
    // it.
    void OnScaleChanged() { ++m_nScaleChanges; }

    // Declares a nested class XCounter and embeds an instance of it in the object. The macro
    // declares the three IUnknown methods too, which is why they are defined below along with
    // Next.
    BEGIN_INTERFACE_PART(Counter, ITestCounter)
        STDMETHOD_(LONG, Next)() override;
    END_INTERFACE_PART(Counter)

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};
int CAutoThing::s_live = 0;

IMPLEMENT_DYNCREATE(CAutoThing, CCmdTarget)

BEGIN_DISPATCH_MAP(CAutoThing, CCmdTarget)
    DISP_FUNCTION(CAutoThing, "Add", Add, VT_I4, VTS_I4 VTS_I4)
    DISP_FUNCTION(CAutoThing, "Describe", Describe, VT_BSTR, VTS_BSTR VTS_I2)
    DISP_FUNCTION(CAutoThing, "IsBig", IsBig, VT_BOOL, VTS_I4)
    DISP_FUNCTION(CAutoThing, "Bump", Bump, VT_EMPTY, VTS_PI4)
    DISP_FUNCTION(CAutoThing, "Wrong", Wrong, VT_EMPTY, VTS_PI4)
    DISP_FUNCTION_ID(CAutoThing, "Fail", 77, Fail, VT_EMPTY, VTS_NONE)
    DISP_PROPERTY(CAutoThing, "Count", m_nCount, VT_I4)
    DISP_PROPERTY_NOTIFY(CAutoThing, "Scale", m_dScale, OnScaleChanged, VT_R8)
    DISP_PROPERTY_EX(CAutoThing, "Title", GetTitle, SetTitle, VT_BSTR)
    DISP_PROPERTY_EX(CAutoThing, "Fixed", GetTitle, SetNotSupported, VT_BSTR)
    DISP_DEFVALUE(CAutoThing, "Count")
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CAutoThing, CCmdTarget)
    INTERFACE_PART(CAutoThing, IID_ITestDocDispatch, Dispatch)
    INTERFACE_PART(CAutoThing, IID_ITestCounter, Counter)
END_INTERFACE_MAP()

ULONG CAutoThing::XCounter::AddRef() {
    // Recovers the enclosing CAutoThing from the address of the embedded part by subtracting its
    // offset, so the part needs no back pointer. pThis exists only after this line.
    METHOD_PROLOGUE(CAutoThing, Counter)
    return pThis->ExternalAddRef();
}
// Counts on the enclosing object, not on the part, so releasing the last interface pointer deletes
// the whole object.
ULONG CAutoThing::XCounter::Release() {
    METHOD_PROLOGUE(CAutoThing, Counter)
    return pThis->ExternalRelease();
}
// Forwarding to the enclosing object is what makes IUnknown the same pointer whether it is asked
// for here or through IDispatch.
HRESULT CAutoThing::XCounter::QueryInterface(REFIID iid, LPVOID* ppvObj) {
    METHOD_PROLOGUE(CAutoThing, Counter)
    return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}
// Increments before returning, so a new object answers 1, then 2.
LONG CAutoThing::XCounter::Next() {
    METHOD_PROLOGUE(CAutoThing, Counter)
    return ++pThis->m_nCount;
}

// A derived class adds members; the base class's stay reachable.
class CAutoMore : public CAutoThing {
public:
    long Triple(long n) { return 3 * n; }
    DECLARE_DISPATCH_MAP()
};

// Naming CAutoThing as the base links the two maps, so a name or DISPID that is not found here is
// looked up there.
BEGIN_DISPATCH_MAP(CAutoMore, CAutoThing)
    DISP_FUNCTION(CAutoMore, "Triple", Triple, VT_I4, VTS_I4)
END_DISPATCH_MAP()

// ---- helpers ------------------------------------------------------------------------------------

VARIANT I4(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// The VARIANT owns a newly allocated BSTR. Passed to Call, it is freed there; used elsewhere, it
// needs VariantClear.
VARIANT CmdOleText(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(plat::AnsiToWide(text).c_str());
    return v;
}

// A null BSTR is by convention an empty string, so it is mapped to one before the view is built.
std::string Ansi(BSTR bstr) { return plat::WideToAnsi(bstr ? std::u16string_view(bstr) : u""); }

DISPID IdOf(IDispatch* pDisp, const char16_t* name) {
    // Preset so that a name that is not found yields DISPID_UNKNOWN; the HRESULT is not passed on.
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    pDisp->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    return id;
}

// Invokes with the arguments in call order (they are passed last first).
HRESULT Call(IDispatch* pDisp, DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* pResult,
             EXCEPINFO* pInfo = nullptr, UINT* pArgErr = nullptr) {
    // IDispatch wants rgvarg last argument first: {2, 40} is passed as {40, 2}. This copies the
    // VARIANT structures but not the strings they point to.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // By the IDispatch convention the new value of a property put is a named argument with the id
    // DISPID_PROPERTYPUT. putId is declared outside this block because params keeps its address
    // until Invoke returns.
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    HRESULT hr = pDisp->Invoke(id, IID_NULL, 0, flags, &params, pResult, pInfo, pArgErr);
    // Call takes over its arguments. The two vectors share their BSTRs, so one of them is cleared,
    // and not before Invoke has finished with them. Clearing a VT_BYREF argument leaves the
    // caller's variable alone.
    for (VARIANT& v : args)
        VariantClear(&v);
    return hr;
}

// ---- interface map ------------------------------------------------------------------------------

TEST(CmdInterfaceMap, AnswersItsEntriesWithOneIdentity) {
    // Created on the heap because the final Release deletes it; the new object starts with one
    // reference, the creator's.
    CAutoThing* pThing = new CAutoThing;
    // FALSE asks for no extra reference, so pDisp borrows the creator's, which the last Release of
    // this test gives up.
    LPDISPATCH pDisp = pThing->GetIDispatch(FALSE);
    ASSERT_NE(pDisp, nullptr);
    EXPECT_EQ(CCmdTarget::FromIDispatch(pDisp), pThing);

    void* pv = nullptr;
    ASSERT_EQ(pDisp->QueryInterface(IID_ITestDocDispatch, &pv), S_OK);
    EXPECT_EQ(pv, static_cast<void*>(pDisp));  // the dispatch part under the map's id
    static_cast<IUnknown*>(pv)->Release();

    ITestCounter* pCounter = nullptr;
    ASSERT_EQ(pDisp->QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&pCounter)), S_OK);
    EXPECT_EQ(pCounter->Next(), 1);
    EXPECT_EQ(pCounter->Next(), 2);

    // IUnknown is the same object whichever interface is asked.
    IUnknown* pUnk1 = nullptr;
    IUnknown* pUnk2 = nullptr;
    pCounter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk1));
    pDisp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnk2));
    EXPECT_NE(pUnk1, nullptr);
    EXPECT_EQ(pUnk1, pUnk2);
    EXPECT_EQ(pUnk1, pThing->GetControllingUnknown());
    pUnk1->Release();
    pUnk2->Release();

    // Starts as a non-null value so that the check below proves a failed query clears the pointer.
    pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(pDisp->QueryInterface(IID_IClassFactory, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);

    // The creator's reference and the counter's: the last release deletes the object.
    EXPECT_EQ(pThing->m_dwRef, 2);
    pCounter->Release();
    EXPECT_EQ(CAutoThing::s_live, 1);
    pDisp->Release();
    EXPECT_EQ(CAutoThing::s_live, 0);
}

TEST(CmdInterfaceMap, WithoutAutomationThereIsNoDispatch) {
    CCmdTarget target;
    EXPECT_EQ(target.GetIDispatch(FALSE), nullptr);
    void* pv = nullptr;
    EXPECT_EQ(target.InternalQueryInterface(&IID_IDispatch, &pv),
              static_cast<DWORD>(E_NOINTERFACE));
    // The successful query adds a reference, taking the count from 1 to 2.
    EXPECT_EQ(target.InternalQueryInterface(&IID_IUnknown, &pv), static_cast<DWORD>(S_OK));
    EXPECT_EQ(target.m_dwRef, 2);
    // Brings the count back to 1. It must not reach 0, since that would delete an object living on
    // the stack.
    target.InternalRelease();
}

// ---- dispatch map -------------------------------------------------------------------------------

class CmdDispatchTest : public ::testing::Test {
protected:
    // Borrowed without a reference, so no test releases disp. The object is a member of the
    // fixture, and each test gets a fresh fixture with its counts and title at their initial
    // values.
    void SetUp() override { disp = thing.GetIDispatch(FALSE); }
    CAutoMore thing;
    IDispatch* disp = nullptr;
};

TEST_F(CmdDispatchTest, MethodsAreFoundByNameInAnyCaseAndCalled) {
    DISPID add = IdOf(disp, u"aDD");
    ASSERT_NE(add, DISPID_UNKNOWN);
    VARIANT result;
    ASSERT_EQ(Call(disp, add, DISPATCH_METHOD, {I4(2), I4(40)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);

    // Arguments are converted to the declared types.
    ASSERT_EQ(Call(disp, add, DISPATCH_METHOD, {CmdOleText("7"), I4(1)}, &result), S_OK);
    // The text "7" became the number 7, and 7 + 1 is 8.
    EXPECT_EQ(result.lVal, 8);

    // The 3 is passed as VT_I4 but declared VTS_I2, so this call also narrows an integer.
    ASSERT_EQ(Call(disp, IdOf(disp, u"Describe"), DISPATCH_METHOD, {CmdOleText("clip"), I4(3)}, &result),
              S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(Ansi(result.bstrVal), "clip-3");
    VariantClear(&result);

    ASSERT_EQ(Call(disp, IdOf(disp, u"IsBig"), DISPATCH_METHOD, {I4(11)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);

    // The derived class's own member and its base class's.
    ASSERT_EQ(Call(disp, IdOf(disp, u"Triple"), DISPATCH_METHOD, {I4(5)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 15);
    // Triple and Add are both the first entry of their own map, yet their ids must differ for the
    // base class's members to stay reachable.
    EXPECT_NE(IdOf(disp, u"Triple"), add);
    // The id comes from DISP_FUNCTION_ID and not from the entry's position, and it holds through
    // the derived class.
    EXPECT_EQ(IdOf(disp, u"Fail"), 77);
}

TEST_F(CmdDispatchTest, ByReferenceArgumentsReachTheCallersVariable) {
    LONG count = 41;
    VARIANT ref;
    VariantInit(&ref);
    // VT_BYREF makes the VARIANT carry the address of count, so Bump changes 41 to 42 in place.
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &count;
    VARIANT result;
    ASSERT_EQ(Call(disp, IdOf(disp, u"Bump"), DISPATCH_METHOD, {ref}, &result), S_OK);
    EXPECT_EQ(count, 42);
    // A handler whose pointer does not fit the declared type is refused, not run.
    EXPECT_EQ(Call(disp, IdOf(disp, u"Wrong"), DISPATCH_METHOD, {ref}, &result), DISP_E_EXCEPTION);
    EXPECT_EQ(count, 42);
    // A value where a reference is declared does not fit.
    UINT argErr = 99;
    EXPECT_EQ(Call(disp, IdOf(disp, u"Bump"), DISPATCH_METHOD, {I4(1)}, &result, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    // argErr began at 99, so 0 shows that Invoke wrote the index of the offending argument.
    EXPECT_EQ(argErr, 0u);
}

TEST_F(CmdDispatchTest, PropertiesReadWriteAndNotify) {
    DISPID count = IdOf(disp, u"Count");
    VARIANT result;
    ASSERT_EQ(Call(disp, count, DISPATCH_PROPERTYPUT, {I4(9)}, nullptr), S_OK);
    EXPECT_EQ(thing.m_nCount, 9);
    ASSERT_EQ(Call(disp, count, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, 9);
    // The default member is Count.
    ASSERT_EQ(Call(disp, DISPID_VALUE, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    // DISPID_VALUE reaches Count through the DISP_DEFVALUE entry and reads the same 9.
    EXPECT_EQ(result.lVal, 9);

    VARIANT scale;
    VariantInit(&scale);
    scale.vt = VT_R8;
    scale.dblVal = 2.5;
    ASSERT_EQ(Call(disp, IdOf(disp, u"Scale"), DISPATCH_PROPERTYPUT, {scale}, nullptr), S_OK);
    EXPECT_DOUBLE_EQ(thing.m_dScale, 2.5);
    EXPECT_EQ(thing.m_nScaleChanges, 1);

    DISPID title = IdOf(disp, u"Title");
    ASSERT_EQ(Call(disp, title, DISPATCH_PROPERTYPUT, {CmdOleText("Summer")}, nullptr), S_OK);
    EXPECT_EQ(thing.m_strTitle, "Summer");
    ASSERT_EQ(Call(disp, title, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(Ansi(result.bstrVal), "Summer");
    VariantClear(&result);

    // SetNotSupported refuses the write by throwing. Fixed reads through GetTitle, so the title
    // checked next must still be "Summer".
    EXPECT_EQ(Call(disp, IdOf(disp, u"Fixed"), DISPATCH_PROPERTYPUT, {CmdOleText("x")}, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(thing.m_strTitle, "Summer");
}

TEST_F(CmdDispatchTest, BadCallsAnswerTheirErrors) {
    VARIANT result;
    DISPID add = IdOf(disp, u"Add");
    // Add declares two arguments, and a missing one is an error, not filled with a default.
    EXPECT_EQ(Call(disp, add, DISPATCH_METHOD, {I4(1)}, &result), DISP_E_BADPARAMCOUNT);
    UINT argErr = 99;
    EXPECT_EQ(Call(disp, add, DISPATCH_METHOD, {I4(1), CmdOleText("many")}, &result, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);  // rgvarg index of the second argument
    // Add exists, but as a method; the id alone is not enough, the kind of access must match too.
    EXPECT_EQ(Call(disp, add, DISPATCH_PROPERTYPUT, {I4(1)}, nullptr), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(disp, 0x7FFF0001, DISPATCH_METHOD, {}, &result), DISP_E_MEMBERNOTFOUND);

    // Starts at 0 so that DISPID_UNKNOWN afterwards shows the failed lookup wrote it.
    DISPID id = 0;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(u"Nothing")};
    EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // The riid argument of Invoke is reserved and must be IID_NULL. The argument list is wrong for
    // Add as well, so the result shows which check answers first.
    EXPECT_EQ(disp->Invoke(add, IID_ITestCounter, 0, DISPATCH_METHOD, &none, &result, nullptr,
                           nullptr),
              DISP_E_UNKNOWNINTERFACE);
    UINT count = 9;
    EXPECT_EQ(disp->GetTypeInfoCount(&count), S_OK);
    // Zero means that the object offers no type information; callers have to work by name and
    // DISPID.
    EXPECT_EQ(count, 0u);
}

TEST_F(CmdDispatchTest, AHandlersExceptionReachesTheCaller) {
    // Zeroed so that string fields the callee leaves unset are null, which SysFreeString accepts.
    EXCEPINFO info = {};
    VARIANT result;
    EXPECT_EQ(Call(disp, 77, DISPATCH_METHOD, {}, &result, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 1001);
    EXPECT_EQ(Ansi(info.bstrDescription), "broken on purpose");
    // The caller owns the strings returned in EXCEPINFO and frees all three.
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
}

}  // namespace
