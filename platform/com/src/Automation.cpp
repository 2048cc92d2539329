// Counted wide strings and variants.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "oleauto.h"

// ---- counted strings --------------------------------------------------------------------------------

namespace {

// Implements length-prefixed strings and the variant operations built on them. Every new string
// passes through one allocator, whose layout the length and free functions rely on. A conversion
// first resolves a by-reference source to a shared value, then builds an independent result, and
// only then clears the destination, so source and destination may overlap. Numeric conversions go
// through one intermediate number, which is range-checked against the target type. Variants passed
// as destinations must be initialised, since their old content is released.
constexpr UINT kMaxBstrBytes = 0x7FFFFFF0u;

// The block is the 32-bit byte length, the characters, and a null character.
BSTR AllocBytes(const void* data, UINT bytes) {
    // The cap leaves room for the prefix and terminator, so the size sum below cannot wrap even in
    // 32 bits.
    if (bytes > kMaxBstrBytes)
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    uint32_t length = bytes;
    std::memcpy(block, &length, sizeof length);
    char* text = block + sizeof(uint32_t);
    if (data)
        std::memcpy(text, data, bytes);
    else
        std::memset(text, 0, bytes);
    // The terminator lies outside the stored length; it lets the text be read as an ordinary
    // null-terminated string too.
    std::memset(text + bytes, 0, sizeof(OLECHAR));
    // Callers hold the address of the characters, four bytes into the allocation. The result must
    // therefore go back through SysFreeString and never straight to free.
    return reinterpret_cast<BSTR>(text);
}

UINT WideLength(const OLECHAR* s) {
    UINT n = 0;
    while (s[n])
        ++n;
    return n;
}

}  // namespace

STDAPI_(BSTR) SysAllocString(const OLECHAR* psz) {
    // NULL in gives NULL out, which is not a failure; SysReAllocString has to tell the two apart.
    if (!psz)
        return nullptr;
    return AllocBytes(psz, WideLength(psz) * sizeof(OLECHAR));
}

STDAPI_(BSTR) SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    // Checked before multiplying: a count of 0x80000001 would double to 2 in 32 bits and pass as a
    // tiny string.
    if (ui > kMaxBstrBytes / sizeof(OLECHAR))
        return nullptr;
    return AllocBytes(strIn, ui * static_cast<UINT>(sizeof(OLECHAR)));
}

// The length is in bytes and nothing is widened, so the block may hold binary data, an odd byte
// count or embedded nulls.
STDAPI_(BSTR) SysAllocStringByteLen(LPCSTR psz, UINT len) { return AllocBytes(psz, len); }

STDAPI_(INT) SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr)
        return FALSE;
    BSTR fresh = SysAllocString(psz);  // before freeing: psz may lie inside the old string
    // Only a NULL result for a non-NULL source is a failure, and the old string then survives. A
    // NULL source frees the old string and stores NULL.
    if (psz && !fresh)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

STDAPI_(INT) SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
    if (!pbstr)
        return FALSE;
    // Allocated before the old string is freed, so psz may point into it. Unlike SysReAllocString,
    // a NULL psz yields a zero-filled string of len characters.
    BSTR fresh = SysAllocStringLen(psz, len);
    if (!fresh)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

STDAPI_(void) SysFreeString(BSTR bstrString) {
    // Steps back over the length prefix to the address malloc returned.
    if (bstrString)
        std::free(reinterpret_cast<char*>(bstrString) - sizeof(uint32_t));
}

STDAPI_(UINT) SysStringByteLen(BSTR bstr) {
    if (!bstr)
        return 0;
    uint32_t length;
    std::memcpy(&length, reinterpret_cast<char*>(bstr) - sizeof(uint32_t), sizeof length);
    return length;
}

STDAPI_(UINT) SysStringLen(BSTR pbstr) {
    // Rounds down for an odd byte length: 5 bytes count as 2 characters.
    return SysStringByteLen(pbstr) / static_cast<UINT>(sizeof(OLECHAR));
}

// ---- variants ---------------------------------------------------------------------------------------

namespace {

// Base types that a variant may hold by value here.
bool IsValueType(VARTYPE vt) {
    // The switch compares the full code, so one with a modifier such as VT_ARRAY | VT_I4 (0x2003)
    // matches no case and is refused.
    switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
    case VT_DATE: case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN:
    case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

// Accepts the by-value types and references to them. VT_VARIANT is valid only by reference, and a
// reference to VT_EMPTY or VT_NULL is refused because there is no value to point at.
bool IsSupported(VARTYPE vt) {
    if (vt & VT_BYREF) {
        VARTYPE base = vt & ~VT_BYREF;
        return base == VT_VARIANT || (IsValueType(base) && base != VT_EMPTY && base != VT_NULL);
    }
    return IsValueType(vt);
}

// Copies a by-value variant; strings and interfaces get their own copy or reference.
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
    VARIANT out = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        // Copies by byte length, so embedded nulls and an odd last byte survive.
        out.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal),
                                            SysStringByteLen(src->bstrVal));
        if (!out.bstrVal)
            return E_OUTOFMEMORY;
    } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
        src->punkVal->AddRef();
    }
    *dest = out;
    return S_OK;
}

// The value a by-reference variant points at, as a by-value variant that shares it (no copy).
HRESULT Dereference(const VARIANT* src, VARIANT* out) {
    if (!(src->vt & VT_BYREF)) {
        *out = *src;
        return S_OK;
    }
    if (!src->byref)
        return E_INVALIDARG;
    VARTYPE base = src->vt & ~VT_BYREF;
    VariantInit(out);
    switch (base) {
    case VT_VARIANT:
        if (src->pvarVal->vt & VT_BYREF)
            return E_INVALIDARG;  // one level only
        *out = *src->pvarVal;
        return S_OK;
    case VT_I1: out->cVal = *src->pcVal; break;
    case VT_UI1: out->bVal = *src->pbVal; break;
    case VT_I2: out->iVal = *src->piVal; break;
    case VT_UI2: out->uiVal = *src->puiVal; break;
    case VT_I4: out->lVal = *src->plVal; break;
    case VT_UI4: out->ulVal = *src->pulVal; break;
    case VT_INT: out->intVal = *src->pintVal; break;
    case VT_UINT: out->uintVal = *src->puintVal; break;
    case VT_I8: out->llVal = *src->pllVal; break;
    case VT_UI8: out->ullVal = *src->pullVal; break;
    case VT_R4: out->fltVal = *src->pfltVal; break;
    case VT_R8: out->dblVal = *src->pdblVal; break;
    case VT_BOOL: out->boolVal = *src->pboolVal; break;
    case VT_ERROR: out->scode = *src->pscode; break;
    case VT_CY: out->cyVal = *src->pcyVal; break;
    case VT_DATE: out->date = *src->pdate; break;
    case VT_BSTR: out->bstrVal = *src->pbstrVal; break;
    case VT_UNKNOWN: out->punkVal = *src->ppunkVal; break;
    case VT_DISPATCH: out->pdispVal = *src->ppdispVal; break;
    case VT_DECIMAL: out->decVal = *src->pdecVal; break;
    default: return DISP_E_BADVARTYPE;
    }
    // Set only after the switch succeeded; the stored type no longer carries VT_BYREF.
    out->vt = base;
    return S_OK;
}

// A number read from a variant, in the widest form that holds it exactly.
struct Number {
    enum Kind { kSigned, kUnsigned, kReal } kind = kSigned;
    int64_t s = 0;
    uint64_t u = 0;
    double d = 0;
};

// Text to number: optional blanks, a decimal number, optional blanks.
HRESULT ParseNumber(BSTR text, Number* out) {
    std::string ascii;
    for (UINT i = 0, n = SysStringLen(text); i < n; ++i) {
        char16_t c = text[i];
        // An embedded null is refused because the C parsing functions would stop there and accept
        // "12" from a longer string.
        if (c >= 0x80 || c == 0)
            return DISP_E_TYPEMISMATCH;
        ascii.push_back(static_cast<char>(c));
    }
    size_t first = ascii.find_first_not_of(" \t");
    size_t last = ascii.find_last_not_of(" \t");
    if (first == std::string::npos)
        return DISP_E_TYPEMISMATCH;
    ascii = ascii.substr(first, last - first + 1);
    if (ascii.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return DISP_E_TYPEMISMATCH;  // no hexadecimal, infinities or other spellings
    char* end = nullptr;
    // Plain integers avoid strtod to keep all their digits: 9007199254740993 would become
    // 9007199254740992 as a double.
    if (ascii.find_first_of(".eE") == std::string::npos) {
        errno = 0;
        // Negative text needs the signed parser; other text uses the unsigned one, which reaches
        // 18446744073709551615. Text out of range reports overflow at once and is not retried as a
        // real.
        if (ascii[0] == '-') {
            long long v = std::strtoll(ascii.c_str(), &end, 10);
            if (*end == 0) {
                if (errno == ERANGE)
                    return DISP_E_OVERFLOW;
                out->kind = Number::kSigned;
                out->s = v;
                return S_OK;
            }
        } else {
            unsigned long long v = std::strtoull(ascii.c_str(), &end, 10);
            if (*end == 0) {
                if (errno == ERANGE)
                    return DISP_E_OVERFLOW;
                out->kind = Number::kUnsigned;
                out->u = v;
                return S_OK;
            }
        }
    }
    errno = 0;
    double d = std::strtod(ascii.c_str(), &end);
    // Catches what the character filter lets through: "1-2" consists of allowed characters, but
    // parsing stops at the minus.
    if (*end != 0)
        return DISP_E_TYPEMISMATCH;
    if (errno == ERANGE && std::fabs(d) > 1)
        return DISP_E_OVERFLOW;  // an underflow gives 0 or a tiny value, which is fine
    out->kind = Number::kReal;
    out->d = d;
    return S_OK;
}

// Only text is folded to lower case, so word must be given in lower case. A null BSTR has length 0
// and matches no non-empty word.
bool EqualsIgnoringCase(BSTR text, const char* word) {
    UINT n = SysStringLen(text);
    if (n != std::strlen(word))
        return false;
    for (UINT i = 0; i < n; ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(word[i]))
            return false;
    }
    return true;
}

// Brings a by-value variant into a Number. The signed types break to the shared ending that sets
// kind; the others set it themselves and return. VT_EMPTY reads as 0, while VT_NULL, objects and
// error codes are type mismatches.
HRESULT ReadNumber(const VARIANT& v, Number* out) {
    switch (v.vt) {
    case VT_EMPTY: out->kind = Number::kSigned; out->s = 0; return S_OK;
    case VT_I1: out->s = v.cVal; break;
    case VT_I2: out->s = v.iVal; break;
    case VT_I4: out->s = v.lVal; break;
    case VT_INT: out->s = v.intVal; break;
    case VT_I8: out->s = v.llVal; break;
    // Any nonzero boolean is normalised to -1, the value of VARIANT_TRUE.
    case VT_BOOL: out->s = v.boolVal ? -1 : 0; break;
    case VT_UI1: out->kind = Number::kUnsigned; out->u = v.bVal; return S_OK;
    case VT_UI2: out->kind = Number::kUnsigned; out->u = v.uiVal; return S_OK;
    case VT_UI4: out->kind = Number::kUnsigned; out->u = v.ulVal; return S_OK;
    case VT_UINT: out->kind = Number::kUnsigned; out->u = v.uintVal; return S_OK;
    case VT_UI8: out->kind = Number::kUnsigned; out->u = v.ullVal; return S_OK;
    case VT_R4: out->kind = Number::kReal; out->d = v.fltVal; return S_OK;
    case VT_R8: out->kind = Number::kReal; out->d = v.dblVal; return S_OK;
    case VT_BSTR:
        if (!v.bstrVal)
            return DISP_E_TYPEMISMATCH;
        return ParseNumber(v.bstrVal, out);
    case VT_NULL:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_ERROR:
        return DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_BADVARTYPE;
    }
    out->kind = Number::kSigned;
    return S_OK;
}

// The number as an integer in [lo, hi]; fractions round half to even.
HRESULT ToSigned(const Number& n, int64_t lo, int64_t hi, int64_t* out) {
    switch (n.kind) {
    case Number::kSigned:
        if (n.s < lo || n.s > hi)
            return DISP_E_OVERFLOW;
        *out = n.s;
        return S_OK;
    case Number::kUnsigned:
        // lo needs no test, since an unsigned value is at least 0 and callers pass a negative lo.
        if (n.u > static_cast<uint64_t>(hi))
            return DISP_E_OVERFLOW;
        *out = static_cast<int64_t>(n.u);
        return S_OK;
    case Number::kReal: {
        // Rounds in the current floating-point mode, by default half to even: 2.5 gives 2 and 3.5
        // gives 4. The range test follows, so 127.5 becomes 128 and overflows VT_I1.
        double r = std::nearbyint(n.d);
        // The negated comparisons also reject NaN, which fails every ordered comparison. INT64_MAX
        // becomes 2^63 as a double, so the last test is needed to stop 2^63 itself, whose cast
        // would be undefined.
        if (!(r >= static_cast<double>(lo)) || !(r <= static_cast<double>(hi)) ||
            r >= 9223372036854775808.0)
            return DISP_E_OVERFLOW;
        *out = static_cast<int64_t>(r);
        return S_OK;
    }
    }
    return DISP_E_TYPEMISMATCH;
}

// Counterpart of ToSigned with a lower bound of 0. A fraction is rounded before the sign test, so
// -0.4 becomes negative zero and is accepted as 0.
HRESULT ToUnsigned(const Number& n, uint64_t hi, uint64_t* out) {
    switch (n.kind) {
    case Number::kSigned:
        if (n.s < 0 || static_cast<uint64_t>(n.s) > hi)
            return DISP_E_OVERFLOW;
        *out = static_cast<uint64_t>(n.s);
        return S_OK;
    case Number::kUnsigned:
        if (n.u > hi)
            return DISP_E_OVERFLOW;
        *out = n.u;
        return S_OK;
    case Number::kReal: {
        double r = std::nearbyint(n.d);
        // UINT64_MAX rounds up to 2^64 as a double; the last test excludes that value.
        if (!(r >= 0) || !(r <= static_cast<double>(hi)) || r >= 18446744073709551616.0)
            return DISP_E_OVERFLOW;
        *out = static_cast<uint64_t>(r);
        return S_OK;
    }
    }
    return DISP_E_TYPEMISMATCH;
}

double ToDouble(const Number& n) {
    switch (n.kind) {
    case Number::kSigned: return static_cast<double>(n.s);
    case Number::kUnsigned: return static_cast<double>(n.u);
    case Number::kReal: return n.d;
    }
    return 0;
}

BSTR AsciiBstr(const std::string& text) {
    // Widens character by character, which is right only for ASCII; the callers pass digits, signs
    // and the boolean words.
    std::u16string wide(text.begin(), text.end());
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Produces a new string that the caller owns. Convert has already dealt with a VT_BSTR source, so
// the default branch meets integers or types that ReadNumber refuses, and no real number reaches
// its two formats.
HRESULT ToText(const VARIANT& v, USHORT flags, BSTR* out) {
    char buffer[64];
    switch (v.vt) {
    case VT_EMPTY:
        *out = SysAllocStringLen(nullptr, 0);
        return *out ? S_OK : E_OUTOFMEMORY;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL)
            *out = AsciiBstr(v.boolVal ? "True" : "False");
        else
            *out = AsciiBstr(v.boolVal ? "-1" : "0");
        return *out ? S_OK : E_OUTOFMEMORY;
    case VT_R4:
        // Seven significant digits hide the noise of widening: 0.1f prints as 0.1. Larger values
        // use an exponent, so 12345678 gives 1.234568E+07.
        std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(v.fltVal));
        break;
    case VT_R8:
        std::snprintf(buffer, sizeof buffer, "%.15G", v.dblVal);
        break;
    default: {
        Number n;
        HRESULT hr = ReadNumber(v, &n);
        if (FAILED(hr))
            return hr;
        if (n.kind == Number::kUnsigned)
            std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(n.u));
        else
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(n.s));
    }
    }
    *out = AsciiBstr(buffer);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The default value of an automation object (its DISPID_VALUE property).
HRESULT ValueProperty(IDispatch* object, VARIANT* out) {
    if (!object)
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(out);
    HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out,
                                nullptr, nullptr);
    if (FAILED(hr)) {
        VariantClear(out);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// Builds a new value in out, which may be raw memory and is not released first. Success gives the
// caller an owned result independent of src; failure leaves out empty. Expects a by-value source
// and a target already checked by VariantChangeType.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
    VariantInit(out);
    if (src.vt == vt)
        return CopyValue(out, &src);
    if (vt == VT_EMPTY)
        return S_OK;
    // An object converts through its default value unless the flag forbids it. VT_UNKNOWN is
    // exempt, since that asks for another interface of the object itself.
    if (src.vt == VT_DISPATCH && vt != VT_UNKNOWN && !(flags & VARIANT_NOVALUEPROP)) {
        VARIANT value;
        HRESULT hr = ValueProperty(src.pdispVal, &value);
        if (FAILED(hr))
            return hr;
        if (value.vt == VT_DISPATCH) {
            VariantClear(&value);
            return DISP_E_TYPEMISMATCH;  // a value that is an object again: no further level
        }
        // Recurses once at most, as an object value was refused above. The result has its own
        // copies, so clearing the fetched value afterwards does not affect it.
        hr = Convert(value, flags, vt, out);
        VariantClear(&value);
        return hr;
    }
    HRESULT hr = S_OK;
    switch (vt) {
    case VT_NULL:
        return DISP_E_TYPEMISMATCH;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        if ((src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH))
            return DISP_E_TYPEMISMATCH;
        // A null interface converts to a null one of the other type, as there is nothing to query.
        if (!src.punkVal) {
            out->vt = vt;
            out->punkVal = nullptr;
            return S_OK;
        }
        void* object = nullptr;
        // The reference added by QueryInterface passes to out, so no further AddRef follows.
        hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                                         &object);
        if (FAILED(hr))
            return DISP_E_TYPEMISMATCH;
        out->vt = vt;
        out->punkVal = static_cast<IUnknown*>(object);
        return S_OK;
    }
    case VT_BSTR:
        hr = ToText(src, flags, &out->bstrVal);
        break;
    case VT_BOOL:
        // The words are tried first, in any case. Other text must be a number: "0" gives false,
        // "2" true, and "yes" is a type mismatch.
        if (src.vt == VT_BSTR && src.bstrVal && (EqualsIgnoringCase(src.bstrVal, "true") ||
                                                 EqualsIgnoringCase(src.bstrVal, "false"))) {
            out->boolVal = EqualsIgnoringCase(src.bstrVal, "true") ? VARIANT_TRUE : VARIANT_FALSE;
        } else {
            Number n;
            hr = ReadNumber(src, &n);
            // Compared as a real and not rounded, so 0.3 is true although it would convert to
            // integer 0.
            if (SUCCEEDED(hr))
                out->boolVal = ToDouble(n) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        }
        break;
    case VT_R4:
    case VT_R8: {
        Number n;
        hr = ReadNumber(src, &n);
        if (FAILED(hr))
            break;
        double d = ToDouble(n);
        if (vt == VT_R8) {
            out->dblVal = d;
        } else if (std::fabs(d) > std::numeric_limits<float>::max()) {
            hr = DISP_E_OVERFLOW;
        } else {
            out->fltVal = static_cast<float>(d);
        }
        break;
    }
    case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_I8: {
        Number n;
        hr = ReadNumber(src, &n);
        if (FAILED(hr))
            break;
        int64_t value = 0;
        switch (vt) {
        // After an overflow value is still 0, so the cast is harmless; the common ending discards
        // what was stored.
        case VT_I1: hr = ToSigned(n, INT8_MIN, INT8_MAX, &value); out->cVal = CHAR(value); break;
        case VT_I2: hr = ToSigned(n, INT16_MIN, INT16_MAX, &value); out->iVal = SHORT(value); break;
        case VT_I4: hr = ToSigned(n, INT32_MIN, INT32_MAX, &value); out->lVal = LONG(value); break;
        case VT_INT: hr = ToSigned(n, INT32_MIN, INT32_MAX, &value); out->intVal = INT(value); break;
        default: hr = ToSigned(n, INT64_MIN, INT64_MAX, &value); out->llVal = value; break;
        }
        break;
    }
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UINT: case VT_UI8: {
        Number n;
        hr = ReadNumber(src, &n);
        if (FAILED(hr))
            break;
        uint64_t value = 0;
        switch (vt) {
        case VT_UI1: hr = ToUnsigned(n, UINT8_MAX, &value); out->bVal = BYTE(value); break;
        case VT_UI2: hr = ToUnsigned(n, UINT16_MAX, &value); out->uiVal = USHORT(value); break;
        case VT_UI4: hr = ToUnsigned(n, UINT32_MAX, &value); out->ulVal = ULONG(value); break;
        case VT_UINT: hr = ToUnsigned(n, UINT32_MAX, &value); out->uintVal = UINT(value); break;
        default: hr = ToUnsigned(n, UINT64_MAX, &value); out->ullVal = value; break;
        }
        break;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) {
        // Erases a partly written value so that a failed conversion leaves out empty.
        VariantInit(out);
        return hr;
    }
    // The type is set last; until here out still says VT_EMPTY.
    out->vt = vt;
    return S_OK;
}

}  // namespace

// Overwrites without releasing, so it suits raw memory or a variant that owns nothing. Use
// VariantClear for one that holds a string or reference.
STDAPI_(void) VariantInit(VARIANTARG* pvarg) {
    if (!pvarg)
        return;
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

STDAPI VariantClear(VARIANTARG* pvarg) {
    if (!pvarg)
        return E_INVALIDARG;
    if (!IsSupported(pvarg->vt))
        return DISP_E_BADVARTYPE;
    // Exact type comparisons leave a by-reference variant's target alone: VT_BYREF | VT_BSTR drops
    // the pointer but does not free the string.
    if (pvarg->vt == VT_BSTR)
        SysFreeString(pvarg->bstrVal);
    else if ((pvarg->vt == VT_UNKNOWN || pvarg->vt == VT_DISPATCH) && pvarg->punkVal)
        pvarg->punkVal->Release();
    VariantInit(pvarg);
    return S_OK;
}

STDAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    // Without this test a self-copy would clear its own source before reading it.
    if (pvargDest == pvargSrc)
        return S_OK;
    // Tested before the destination is cleared, so an unsupported source leaves the destination
    // intact.
    if (!IsSupported(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr))
        return hr;
    return CopyValue(pvargDest, pvargSrc);
}

// Unlike VariantCopy, follows a reference and stores the value itself, so the result no longer
// depends on the lifetime of the source's target.
STDAPI VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (!pvarDest || !pvargSrc)
        return E_INVALIDARG;
    if (!IsSupported(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    VARIANT value;
    HRESULT hr = Dereference(pvargSrc, &value);
    if (FAILED(hr))
        return hr;
    VARIANT copy;
    hr = CopyValue(&copy, &value);  // before clearing: the source may be the destination
    if (FAILED(hr))
        return hr;
    hr = VariantClear(pvarDest);
    if (FAILED(hr)) {
        // The destination could not be cleared and keeps its content, so the finished copy is
        // released here to avoid a leak.
        VariantClear(&copy);
        return hr;
    }
    *pvarDest = copy;
    return S_OK;
}

// Checks both types, resolves a reference, converts into a local result and replaces the
// destination last. An error on the way leaves the destination unchanged, and an in-place
// conversion with the same variant as source and destination works.
STDAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                         VARTYPE vt) {
    if (!pvargDest || !pvarSrc)
        return E_INVALIDARG;
    if ((vt & (VT_BYREF | VT_ARRAY | VT_VECTOR)) || !IsValueType(vt) || !IsSupported(pvarSrc->vt))
        return DISP_E_BADVARTYPE;
    VARIANT value;
    HRESULT hr = Dereference(pvarSrc, &value);
    if (FAILED(hr))
        return hr;
    // These types are copied only to their own type. The test precedes Convert, so an object asked
    // for VT_DATE is refused without fetching its default value.
    if (value.vt == VT_CY || value.vt == VT_DATE || value.vt == VT_DECIMAL || vt == VT_CY ||
        vt == VT_DATE || vt == VT_DECIMAL || vt == VT_ERROR) {
        if (value.vt != vt)
            return DISP_E_BADVARTYPE;
    }
    VARIANT result;
    hr = Convert(value, wFlags, vt, &result);  // before clearing: the source may be the destination
    if (FAILED(hr))
        return hr;
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *pvargDest = result;
    return S_OK;
}

STDAPI VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                           USHORT wFlags, VARTYPE vt) {
    // lcid has no influence: the result is the same for every locale.
    return VariantChangeType(pvargDest, pvarSrc, wFlags, vt);
}
