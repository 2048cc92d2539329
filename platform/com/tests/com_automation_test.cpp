// Counted strings, variants and their conversions, the task allocator, and bind contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ole2.h"

namespace {

// Checks the automation and COM memory functions by calling them and comparing results, lengths
// and reference counts. Counted is a stack object that starts at 1 and never deletes itself, so a
// test can read refs after each step to see who holds a reference. Describe turns a variant into
// text, which lets the conversion table state an expected result as one string. Several tests
// reuse one variable from step to step, so the order of steps matters.
struct Counted final : public IUnknown {
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 1;
};

TEST(ComBstr, LengthsCountEveryCharacterAndByte) {
    const OLECHAR withNull[] = {u'a', 0, u'b'};
    // The explicit length keeps the null in the middle: 3 characters of 2 bytes each make 6 bytes.
    BSTR s = SysAllocStringLen(withNull, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[3], 0) << "a null follows the last character";
    SysFreeString(s);

    // An odd byte count: the length in characters rounds down, the bytes stay exact.
    s = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(s), 3u);
    EXPECT_EQ(SysStringLen(s), 1u);
    // Five bytes are compared: the three stored and a two-byte null after them, which starts at
    // the odd offset 3.
    EXPECT_EQ(std::memcmp(s, "abc\0\0", 5), 0);
    SysFreeString(s);

    s = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(s), 4u);
    SysFreeString(s);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    // Reallocating from the string's own tail.
    s = SysAllocString(u"FriendlyName");
    // Friendly is 8 characters, so s + 8 points at Name inside the block being replaced; the new
    // string must be built before the old one is freed.
    ASSERT_TRUE(SysReAllocString(&s, s + 8));
    EXPECT_EQ(std::u16string(s), u"Name");
    EXPECT_EQ(SysStringLen(s), 4u);
    ASSERT_TRUE(SysReAllocStringLen(&s, u"xyz", 2));
    EXPECT_EQ(std::u16string(s), u"xy");
    SysFreeString(s);
}

TEST(ComVariant, CopyOwnsItsStringAndReferenceAndClearGivesThemBack) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"Kavlo");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_EQ(b.vt, VT_BSTR);
    // Different pointers show a deep copy, which is why clearing a may free its string while b
    // keeps its own.
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(std::u16string(b.bstrVal), u"Kavlo");
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);

    Counted object;
    a.vt = VT_UNKNOWN;
    a.punkVal = &object;
    // The count is now 2, one for object itself and one for a; the copy makes it 3 and the two
    // clears bring it back to 1.
    object.AddRef();
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);  // b's string is freed first
    EXPECT_EQ(object.refs, 3u);
    VariantClear(&a);
    VariantClear(&b);
    EXPECT_EQ(object.refs, 1u);

    // By reference: VariantCopyInd takes the value.
    LONG value = 42;
    a.vt = VT_I4 | VT_BYREF;
    a.plVal = &value;
    ASSERT_EQ(VariantCopyInd(&b, &a), S_OK);
    EXPECT_EQ(b.vt, VT_I4);
    EXPECT_EQ(b.lVal, 42);

    // Only the tag is set and no array exists behind it, so both calls have to refuse by type
    // before touching the payload.
    a.vt = VT_ARRAY | VT_I4;
    EXPECT_EQ(VariantClear(&a), DISP_E_BADVARTYPE);
    EXPECT_EQ(a.vt, VT_ARRAY | VT_I4) << "left as it was";
    EXPECT_EQ(VariantCopy(&b, &a), DISP_E_BADVARTYPE);
}

// A variant described as "type:value", for comparing conversion results.
std::string Describe(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_I1: return "I1:" + std::to_string(v.cVal);
    case VT_UI1: return "UI1:" + std::to_string(v.bVal);
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_UI2: return "UI2:" + std::to_string(v.uiVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_UI4: return "UI4:" + std::to_string(v.ulVal);
    case VT_I8: return "I8:" + std::to_string(v.llVal);
    case VT_UI8: return "UI8:" + std::to_string(v.ullVal);
    case VT_R4: return "R4:" + std::to_string(v.fltVal);
    case VT_R8: return "R8:" + std::to_string(v.dblVal);
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    case VT_BSTR: {
        std::string text;
        // Runs to the stored length, not to a null, and narrows each character, which is exact for
        // the ASCII text used here.
        for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i)
            text.push_back(static_cast<char>(v.bstrVal[i]));
        return "BSTR:" + text;
    }
    default: return "vt " + std::to_string(v.vt);
    }
}

VARIANT I4(LONG x) { VARIANT v; VariantInit(&v); v.vt = VT_I4; v.lVal = x; return v; }
VARIANT R8(double x) { VARIANT v; VariantInit(&v); v.vt = VT_R8; v.dblVal = x; return v; }
VARIANT Bool(bool x) { VARIANT v; VariantInit(&v); v.vt = VT_BOOL; v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return v; }
VARIANT Ui8(ULONGLONG x) { VARIANT v; VariantInit(&v); v.vt = VT_UI8; v.ullVal = x; return v; }
// The string belongs to the returned variant, so whoever receives it must call VariantClear.
VARIANT Text(const char16_t* s) { VARIANT v; VariantInit(&v); v.vt = VT_BSTR; v.bstrVal = SysAllocString(s); return v; }
VARIANT Of(VARTYPE vt) { VARIANT v; VariantInit(&v); v.vt = vt; return v; }

struct Conversion {
    const char* name;
    // A function rather than a ready variant, so each string is allocated in the loop and cleared
    // there, and the table owns none.
    std::function<VARIANT()> source;
    VARTYPE target;
    USHORT flags;
    HRESULT result;
    const char* value;  // Describe() of the result when it succeeds
};

// Each row is converted once into a fresh variant. Halves go to the even neighbour, so 2.5 gives
// 2, 3.5 gives 4 and -2.5 gives -2. A value out of range overflows, such as 300 into a byte that
// ends at 255, while text that is no number is a type mismatch. The rows with
// 18446744073709551615, which is 2^64 - 1, need exact 64-bit handling, as a double cannot hold
// that value.
TEST(ComVariant, ChangeTypeConvertsRoundsAndRefuses) {
    const Conversion cases[] = {
        {"fraction rounds half to even, down", [] { return R8(2.5); }, VT_I4, 0, S_OK, "I4:2"},
        {"fraction rounds half to even, up", [] { return R8(3.5); }, VT_I4, 0, S_OK, "I4:4"},
        {"negative half", [] { return R8(-2.5); }, VT_I2, 0, S_OK, "I2:-2"},
        {"too large for a byte", [] { return I4(300); }, VT_UI1, 0, DISP_E_OVERFLOW, nullptr},
        {"negative into unsigned", [] { return I4(-1); }, VT_UI4, 0, DISP_E_OVERFLOW, nullptr},
        {"double beyond float", [] { return R8(1e300); }, VT_R4, 0, DISP_E_OVERFLOW, nullptr},
        {"text with blanks", [] { return Text(u" 42 "); }, VT_I4, 0, S_OK, "I4:42"},
        {"text with exponent", [] { return Text(u"1e3"); }, VT_I2, 0, S_OK, "I2:1000"},
        {"text not a number", [] { return Text(u"4x"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {"hexadecimal text", [] { return Text(u"0x10"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {"empty text", [] { return Text(u""); }, VT_R8, 0, DISP_E_TYPEMISMATCH, nullptr},
        {"huge text", [] { return Text(u"99999999999999999999"); }, VT_I8, 0, DISP_E_OVERFLOW, nullptr},
        {"largest unsigned as text", [] { return Ui8(18446744073709551615ull); }, VT_BSTR, 0, S_OK,
         "BSTR:18446744073709551615"},
        {"text to unsigned 64", [] { return Text(u"18446744073709551615"); }, VT_UI8, 0, S_OK,
         "UI8:18446744073709551615"},
        {"true is minus one", [] { return Bool(true); }, VT_I4, 0, S_OK, "I4:-1"},
        {"non-zero is true", [] { return I4(5); }, VT_BOOL, 0, S_OK, "BOOL:-1"},
        {"word true", [] { return Text(u"TRUE"); }, VT_BOOL, 0, S_OK, "BOOL:-1"},
        {"word false", [] { return Text(u"false"); }, VT_BOOL, 0, S_OK, "BOOL:0"},
        {"boolean as number text", [] { return Bool(true); }, VT_BSTR, 0, S_OK, "BSTR:-1"},
        {"boolean as word", [] { return Bool(true); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, "BSTR:True"},
        {"double as text", [] { return R8(1.5); }, VT_BSTR, 0, S_OK, "BSTR:1.5"},
        {"negative as text", [] { return I4(-7); }, VT_BSTR, 0, S_OK, "BSTR:-7"},
        {"empty is zero", [] { return Of(VT_EMPTY); }, VT_I4, 0, S_OK, "I4:0"},
        {"empty is empty text", [] { return Of(VT_EMPTY); }, VT_BSTR, 0, S_OK, "BSTR:"},
        {"null is no number", [] { return Of(VT_NULL); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
        {"anything to empty", [] { return I4(9); }, VT_EMPTY, 0, S_OK, "EMPTY"},
        {"dates are not handled", [] { return Of(VT_DATE); }, VT_I4, 0, DISP_E_BADVARTYPE, nullptr},
        {"no arrays", [] { return I4(1); }, VT_ARRAY | VT_I4, 0, DISP_E_BADVARTYPE, nullptr},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT source = c.source();
        VARIANT result;
        // The destination has to start as VT_EMPTY for the failure check below to mean anything.
        VariantInit(&result);
        EXPECT_EQ(VariantChangeType(&result, &source, c.flags, c.target), c.result);
        // A null value marks a row that must fail.
        if (c.value)
            EXPECT_EQ(Describe(result), c.value);
        else
            EXPECT_EQ(result.vt, VT_EMPTY) << "a failure leaves the destination";
        VariantClear(&result);
        VariantClear(&source);
    }
}

TEST(ComVariant, ChangeTypeInPlaceAndByReference) {
    VARIANT v = Text(u"17");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);  // the text is freed, the number stays
    EXPECT_EQ(Describe(v), "I4:17");

    double d = 0.25;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_R8 | VT_BYREF;
    ref.pdblVal = &d;
    ASSERT_EQ(VariantChangeType(&v, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Describe(v), "BSTR:0.25");
    VariantClear(&v);

    // Interfaces convert by asking the object.
    Counted object;
    VARIANT unk;
    VariantInit(&unk);
    unk.vt = VT_UNKNOWN;
    unk.punkVal = &object;
    // Counted answers only to IID_IUnknown, so the request for a dispatch interface fails and
    // becomes a type mismatch.
    EXPECT_EQ(VariantChangeType(&v, &unk, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&v, &unk, 0, VT_I4), DISP_E_TYPEMISMATCH);
    // The failed conversions left no reference behind. unk borrowed the object without an AddRef,
    // so it is not cleared; that would take the count to 0.
    EXPECT_EQ(object.refs, 1u);
}

TEST(ComTaskMemory, BlocksKeepTheirContentsAndSize) {
    auto* p = static_cast<char*>(CoTaskMemAlloc(10));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789", 10);
    // Growing from 10 to 100000 bytes may move the block, so p is replaced and the old address is
    // not used again.
    p = static_cast<char*>(CoTaskMemRealloc(p, 100000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);

    IMalloc* malloc = nullptr;
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
    EXPECT_EQ(malloc->GetSize(p), 100000u);
    EXPECT_EQ(malloc->Realloc(p, 0), nullptr) << "a size of 0 frees";
    // A block of 0 bytes is still a real one with its own address, and it needs freeing.
    void* empty = malloc->Alloc(0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(malloc->GetSize(empty), 0u);
    malloc->Free(empty);
    CoTaskMemFree(nullptr);
    malloc->Release();

    // A non-null start value proves that the failing call writes null to the out parameter.
    IMalloc* shared = reinterpret_cast<IMalloc*>(1);
    EXPECT_EQ(CoGetMalloc(MEMCTX_SHARED, &shared), E_INVALIDARG);
    EXPECT_EQ(shared, nullptr);
}

TEST(ComBindCtx, HoldsBoundObjectsAndNamedParameters) {
    IBindCtx* bc = nullptr;
    ASSERT_EQ(CreateBindCtx(0, &bc), S_OK);

    Counted first, second;
    ASSERT_EQ(bc->RegisterObjectBound(&first), S_OK);
    EXPECT_EQ(first.refs, 2u);
    EXPECT_EQ(bc->RevokeObjectBound(&second), MK_E_NOTBOUND);
    EXPECT_EQ(bc->ReleaseBoundObjects(), S_OK);
    EXPECT_EQ(first.refs, 1u);

    OLECHAR key[] = u"Source";
    ASSERT_EQ(bc->RegisterObjectParam(key, &first), S_OK);
    // first goes from 2 back to 1 while second rises to 2, as the key now holds second.
    ASSERT_EQ(bc->RegisterObjectParam(key, &second), S_OK);  // replaces
    EXPECT_EQ(first.refs, 1u);
    IUnknown* found = nullptr;
    ASSERT_EQ(bc->GetObjectParam(key, &found), S_OK);
    EXPECT_EQ(found, &second);
    found->Release();
    OLECHAR other[] = u"Other";
    // found still points at second here, so the null check afterwards shows that a failed lookup
    // resets it.
    EXPECT_EQ(bc->GetObjectParam(other, &found), E_FAIL);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(bc->RevokeObjectParam(other), S_FALSE);

    BIND_OPTS options{sizeof(BIND_OPTS), BIND_MAYBOTHERUSER, STGM_READ, 500};
    ASSERT_EQ(bc->SetBindOptions(&options), S_OK);
    BIND_OPTS back{sizeof(BIND_OPTS), 0, 0, 0};
    ASSERT_EQ(bc->GetBindOptions(&back), S_OK);
    EXPECT_EQ(back.grfFlags, static_cast<DWORD>(BIND_MAYBOTHERUSER));
    EXPECT_EQ(back.dwTickCountDeadline, 500u);

    ASSERT_EQ(bc->RegisterObjectBound(&first), S_OK);
    // At this point the context holds first as a bound object and second under the key; both
    // counts fall from 2 to 1.
    bc->Release();  // the last release lets go of everything still held
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 1u);
}

}  // namespace
