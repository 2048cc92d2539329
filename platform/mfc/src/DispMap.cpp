// Dispatch maps: member lookup by name and DISPID, IDispatch::Invoke over the map's typed calls,
// and the OLE exceptions.
#include <cstring>
#include <string>
#include <vector>

#include "afxwin.h"
#include "afxdisp.h"
#include "plat/CodePage.h"

// A call from outside starts with GetIDsOfNames, which turns a name into a number, and Invoke
// turns that number back into a map entry by the same numbering rule, so MemberIDFromName and
// GetDispEntry must change together. Invoke converts the caller's variants into its own copies,
// packs them into an AFX_DISPCALL and calls the entry's function, which reads arguments and stores
// its result through the AfxDisp helpers. An MFC exception thrown by that function is turned into
// an EXCEPINFO and DISP_E_EXCEPTION. Maps are chained from derived to base, and the walks start at
// the derived end, so a derived member hides a base member of the same name.
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

// The root dispatch map: no members.
const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const { return GetThisDispatchMap(); }

const AFX_DISPMAP* PASCAL CCmdTarget::GetThisDispatchMap() {
    // The entry with a NULL name is the end mark that the loops over lpEntries stop at; a table
    // without it would be read past its end.
    static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {
        {NULL, DISPID_UNKNOWN, NULL, VT_EMPTY, NULL, NULL, afxDispMethod}};
    // The NULL base function makes BaseOf return NULL, which ends each walk up the chain.
    static const AFX_DISPMAP dispatchMap = {NULL, &_dispatchEntries[0]};
    return &dispatchMap;
}

namespace {

const AFX_DISPMAP* BaseOf(const AFX_DISPMAP* pMap) {
    return pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL;
}

// The returned BSTR belongs to the caller, who frees it or hands it on in a VARIANT or EXCEPINFO.
// NULL text gives an empty BSTR, not a NULL one.
BSTR AllocBstr(LPCSTR psz) {
    std::u16string wide = plat::AnsiToWide(psz ? psz : "");
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Takes the length from the BSTR itself, since a BSTR may hold embedded zeros; a NULL BSTR counts
// as an empty string.
std::string BstrToAnsi(BSTR bstr) {
    return plat::WideToAnsi(std::u16string_view(bstr ? bstr : u"", bstr ? SysStringLen(bstr) : 0));
}

// Converts one argument to the declared type. By-reference declarations take only a variant of
// exactly that reference type (VTS_PVARIANT takes any); values are converted from whatever the
// caller passed (a reference to a variant is followed first).
HRESULT CoerceArg(VARIANT* pDest, VARIANT* pSrc, BYTE vtsCode) {
    // Set to VT_EMPTY first, so that a failure found before any conversion leaves something that
    // can still be passed to VariantClear.
    VariantInit(pDest);
    if (vtsCode & VT_MFCBYREF) {
        VARTYPE vtBase = static_cast<VARTYPE>(vtsCode & ~VT_MFCBYREF);
        if (vtBase == VT_VARIANT) {
            // Hand on the caller's variant itself.
            pDest->vt = VT_BYREF | VT_VARIANT;
            pDest->pvarVal = (pSrc->vt == (VT_BYREF | VT_VARIANT)) ? pSrc->pvarVal : pSrc;
            return S_OK;
        }
        // No conversion is possible here, because the handler writes through the pointer and the
        // caller's storage must have the declared type. For a declared VT_I4 reference, a plain
        // VT_I4 or a VT_BYREF | VT_I2 is refused.
        if (pSrc->vt != (VT_BYREF | vtBase))
            return DISP_E_TYPEMISMATCH;
        *pDest = *pSrc;  // the pointer only; nothing to free
        return S_OK;
    }
    // Code 0x0E has no conversion of its own and is handled as VT_BSTR.
    VARTYPE vt = vtsCode == 0x0E ? static_cast<VARTYPE>(VT_BSTR) : static_cast<VARTYPE>(vtsCode);
    if (vt == VT_VARIANT)
        return VariantCopyInd(pDest, pSrc);
    // A copy that this function owns, with any reference already followed; from here each path
    // must either hand it on or clear it.
    VARIANT src;
    VariantInit(&src);
    HRESULT hr = VariantCopyInd(&src, pSrc);
    if (FAILED(hr))
        return hr;
    // Ownership of any string or interface in src moves to pDest with this plain copy, so src must
    // not be cleared on this path.
    if (src.vt == vt) {
        *pDest = src;
        return S_OK;
    }
    // The number is taken as a count of days: a VT_I4 of 2 becomes the VT_R8 2.0 and is then
    // relabelled VT_DATE. Other source types go through the general conversion below.
    if (vt == VT_DATE &&
        (src.vt == VT_R8 || src.vt == VT_R4 || src.vt == VT_I4 || src.vt == VT_I2)) {
        // Dates are days as a double here; the conversion layer does not take dates.
        VARIANT r8;
        VariantInit(&r8);
        hr = VariantChangeType(&r8, &src, 0, VT_R8);
        VariantClear(&src);
        if (FAILED(hr))
            return hr;
        pDest->vt = VT_DATE;
        pDest->date = r8.dblVal;
        return S_OK;
    }
    hr = VariantChangeType(pDest, &src, 0, vt);
    VariantClear(&src);
    return hr;
}

// Fills a caller's exception record from a framework exception.
void FillExcepInfo(EXCEPINFO* pInfo, CException* e) {
    if (!pInfo)
        return;
    // Process fills in just the fields it has values for, so the rest must already be zero;
    // otherwise the caller could try to free a stray bstrHelpFile pointer.
    std::memset(pInfo, 0, sizeof(EXCEPINFO));
    COleDispatchException::Process(pInfo, e);
}

}  // namespace

// ---- lookups ------------------------------------------------------------------------------------

LONG PASCAL CCmdTarget::MemberIDFromName(const AFX_DISPMAP* pDispMap, LPCTSTR lpszName) {
    if (!lpszName)
        return DISPID_UNKNOWN;
    CString name(lpszName);
    WORD nLevel = 0;
    for (const AFX_DISPMAP* pMap = pDispMap; pMap; pMap = BaseOf(pMap), ++nLevel) {
        WORD nIndex = 0;
        for (const AFX_DISPMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->lpszName;
             ++pEntry, ++nIndex) {
            // A default-value entry names another member and is not one itself. It still uses up a
            // position, because the loop advances nIndex past it, and GetDispEntry counts it too.
            if (pEntry->nKind == afxDispDefValue || name.CompareNoCase(pEntry->lpszName) != 0)
                continue;
            if (pEntry->lDispID != DISPID_UNKNOWN)
                return pEntry->lDispID;
            // The position, counted from 1, goes in the low word and the number of steps towards
            // the base in the high word. The second entry of the most derived map gets 0x00000002,
            // the first entry of its base map 0x00010001. Inserting or reordering entries
            // therefore changes these numbers.
            return static_cast<LONG>(MAKELONG(nIndex + 1, nLevel));
        }
    }
    return DISPID_UNKNOWN;
}

const AFX_DISPMAP_ENTRY* PASCAL CCmdTarget::GetDispEntry(const AFX_DISPMAP* pDispMap, LONG memid) {
    // Without a default-value entry the search goes on below, where a member whose own DISPID is 0
    // can still match.
    if (memid == DISPID_VALUE) {
        // The default member, named by a DISP_DEFVALUE entry.
        for (const AFX_DISPMAP* pMap = pDispMap; pMap; pMap = BaseOf(pMap))
            for (const AFX_DISPMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->lpszName; ++pEntry)
                if (pEntry->nKind == afxDispDefValue) {
                    // The name is looked up from the most derived map again, so a default named in
                    // a base map resolves to a derived member that has the same name.
                    LONG target = MemberIDFromName(pDispMap, pEntry->lpszName);
                    // Refusing DISPID_VALUE as a target keeps the recursion to a single step;
                    // calling again with it would never end.
                    return target == DISPID_VALUE || target == DISPID_UNKNOWN
                               ? NULL
                               : GetDispEntry(pDispMap, target);
                }
    }
    // Members with their own DISPID.
    for (const AFX_DISPMAP* pMap = pDispMap; pMap; pMap = BaseOf(pMap))
        for (const AFX_DISPMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->lpszName; ++pEntry)
            if (pEntry->nKind != afxDispDefValue && pEntry->lDispID != DISPID_UNKNOWN &&
                pEntry->lDispID == memid)
                return pEntry;
    // Members numbered by place.
    UINT nIndex = LOWORD(static_cast<DWORD>(memid));
    UINT nLevel = HIWORD(static_cast<DWORD>(memid));
    // Positions start at 1, so a zero low word, as in DISPID_VALUE, can't be a position.
    if (nIndex == 0)
        return NULL;
    // Undoes the numbering of MemberIDFromName: 0x00010002 goes one map towards the base and takes
    // its second entry. DISPID_UNKNOWN, with 0xFFFF in both words, normally runs off the end of
    // the chain and gives NULL.
    const AFX_DISPMAP* pMap = pDispMap;
    for (UINT i = 0; pMap && i < nLevel; ++i)
        pMap = BaseOf(pMap);
    if (!pMap)
        return NULL;
    // Checks each entry up to the wanted one, because the table's length is known just by its end
    // mark and the index comes from the caller.
    for (UINT i = 1; i <= nIndex; ++i)
        if (!pMap->lpEntries[i - 1].lpszName)
            return NULL;
    const AFX_DISPMAP_ENTRY* pEntry = &pMap->lpEntries[nIndex - 1];
    // A member with its own DISPID answers to that number alone, not to its position as well.
    if (pEntry->lDispID != DISPID_UNKNOWN || pEntry->nKind == afxDispDefValue)
        return NULL;
    return pEntry;
}

const AFX_DISPMAP_ENTRY* CCmdTarget::GetDispEntry(LONG memid) {
    return GetDispEntry(GetDispatchMap(), memid);
}

// ---- IDispatch ----------------------------------------------------------------------------------

HRESULT CCmdTarget::XDispatch::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = m_pThis->GetTypeInfoCount();
    return S_OK;
}

HRESULT CCmdTarget::XDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** pptinfo) {
    if (!pptinfo)
        return E_POINTER;
    *pptinfo = NULL;
    return DISP_E_BADINDEX;  // no type information here
}

HRESULT CCmdTarget::XDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                             DISPID* rgdispid) {
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (cNames == 0 || !rgszNames || !rgdispid)
        return E_INVALIDARG;
    std::string name = plat::WideToAnsi(rgszNames[0] ? std::u16string_view(rgszNames[0]) : u"");
    rgdispid[0] = MemberIDFromName(m_pThis->GetDispatchMap(), name.c_str());
    // Parameters are not named here.
    for (UINT i = 1; i < cNames; ++i)
        rgdispid[i] = DISPID_UNKNOWN;
    // With more than one name the result is DISP_E_UNKNOWNNAME even if the member was found; its
    // DISPID is still in rgdispid[0] for a caller that looks there.
    return rgdispid[0] == DISPID_UNKNOWN || cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT CCmdTarget::XDispatch::Invoke(DISPID dispidMember, REFIID riid, LCID, WORD wFlags,
                                      DISPPARAMS* pdispparams, VARIANT* pvarResult,
                                      EXCEPINFO* pexcepinfo, UINT* puArgErr) {
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    // The arrays may be NULL when their counts are 0, as in a call without arguments.
    if (!pdispparams || (pdispparams->cArgs && !pdispparams->rgvarg) ||
        (pdispparams->cNamedArgs && !pdispparams->rgdispidNamedArgs))
        return E_INVALIDARG;
    // Initialised without being cleared, as it is an output whose old content may be garbage. It
    // stays VT_EMPTY on each failure after this point.
    if (pvarResult)
        VariantInit(pvarResult);
    if (!m_pThis->IsInvokeAllowed(dispidMember))
        return E_UNEXPECTED;
    const AFX_DISPMAP_ENTRY* pEntry = m_pThis->GetDispEntry(dispidMember);
    if (!pEntry || !pEntry->pfnCall)
        return DISP_E_MEMBERNOTFOUND;

    const UINT cArgs = pdispparams->cArgs;
    // For a property a put flag wins over a get flag passed along with it.
    const BOOL bPut = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    AFX_PDISPCALL pfn = NULL;
    std::vector<VARIANT> args;
    std::vector<std::string> texts;
    std::vector<LPCSTR> textPtrs;
    VARIANT value;
    VariantInit(&value);
    std::string valueText;

    // Used after the call has run; the earlier returns clean up whatever they have converted
    // themselves.
    auto clearAll = [&]() {
        for (VARIANT& v : args)
            VariantClear(&v);
        VariantClear(&value);
    };

    if (pEntry->nKind == afxDispProperty && bPut) {
        // One value, positional or named DISPID_PROPERTYPUT.
        if (!pEntry->pfnSet)
            return DISP_E_MEMBERNOTFOUND;
        if (cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        if (pdispparams->cNamedArgs > 1 ||
            (pdispparams->cNamedArgs == 1 &&
             pdispparams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
            return DISP_E_PARAMNOTFOUND;
        // A single argument sits at rgvarg[0] whether it is positional or named, so both forms are
        // read alike.
        HRESULT hr = CoerceArg(&value, &pdispparams->rgvarg[0], static_cast<BYTE>(pEntry->vt));
        if (FAILED(hr)) {
            if (puArgErr)
                *puArgErr = 0;
            return DISP_E_TYPEMISMATCH;
        }
        if (value.vt == VT_BSTR)
            valueText = BstrToAnsi(value.bstrVal);
        pfn = pEntry->pfnSet;
    } else if (pEntry->nKind == afxDispProperty) {
        // DISPATCH_METHOD is accepted as well, since some callers can't tell a property read from
        // a call without arguments and pass both flags. Methods accept DISPATCH_PROPERTYGET in the
        // same way.
        if (!(wFlags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)))
            return DISP_E_MEMBERNOTFOUND;
        if (cArgs != 0)
            return DISP_E_BADPARAMCOUNT;
        pfn = pEntry->pfnCall;
    } else {
        if (!(wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;
        if (pdispparams->cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;
        // Each character of lpszParams is the type code of one parameter, so the string length is
        // the parameter count; "\x03\x08" declares a VT_I4 and then a VT_BSTR. The count must
        // match exactly, so an omitted argument is refused.
        const char* params = pEntry->lpszParams ? pEntry->lpszParams : "";
        const UINT nParams = static_cast<UINT>(std::strlen(params));
        if (cArgs != nParams)
            return DISP_E_BADPARAMCOUNT;
        args.resize(nParams);
        // Sized once before the loop, because textPtrs points into these strings and a later
        // resize could move their characters.
        texts.resize(nParams);
        textPtrs.assign(nParams, NULL);
        // For a call f(a, b, c) rgvarg holds c, b, a, so i = 0 reads rgvarg[2]. The index reported
        // through puArgErr is the one in rgvarg, not the parameter's place in the declaration.
        for (UINT i = 0; i < nParams; ++i) {
            // rgvarg holds the arguments last first.
            UINT nArg = cArgs - 1 - i;
            HRESULT hr = CoerceArg(&args[i], &pdispparams->rgvarg[nArg],
                                   static_cast<BYTE>(params[i]));
            if (FAILED(hr)) {
                // args[i] holds nothing after a failed conversion, so just the arguments before it
                // need freeing.
                for (UINT j = 0; j < i; ++j)
                    VariantClear(&args[j]);
                if (puArgErr)
                    *puArgErr = nArg;
                return DISP_E_TYPEMISMATCH;
            }
            // A parameter declared as 0x0E gets no ANSI text: its textPtrs entry stays NULL and
            // its value is found in args as a BSTR.
            if (static_cast<BYTE>(params[i]) == VT_BSTR) {
                texts[i] = BstrToAnsi(args[i].bstrVal);
                textPtrs[i] = texts[i].c_str();
            }
        }
        pfn = pEntry->pfnCall;
    }

    VARIANT result;
    VariantInit(&result);
    // The record borrows pointers to locals of this function, so they are good until pfn returns
    // and must not be kept.
    AFX_DISPCALL call = {pEntry, args.data(), textPtrs.data(), &value, valueText.c_str(), &result};
    // Saved and put back because the handler may lead to another Invoke on the same object, which
    // sets the flag for its own call.
    BOOL bResultExpected = m_pThis->m_bResultExpected;
    m_pThis->m_bResultExpected = pvarResult != NULL;
    HRESULT hr = S_OK;
    try {
        pfn(m_pThis, call);
    } catch (CException* e) {
        // The details must be copied out before Delete, which may free the exception.
        FillExcepInfo(pexcepinfo, e);
        e->Delete();
        hr = DISP_E_EXCEPTION;
    }
    m_pThis->m_bResultExpected = bResultExpected;
    clearAll();
    // Plain assignment hands any string or interface in result to the caller, so it is not cleared
    // then. With a failure or no receiver it is cleared here, or its content would leak.
    if (SUCCEEDED(hr) && pvarResult)
        *pvarResult = result;
    else
        VariantClear(&result);
    return hr;
}

// ---- result setters -----------------------------------------------------------------------------

LONGLONG AFXAPI AfxDispIntOf(const VARIANT& v) {
    // Reals lose their fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. A type not listed
    // gives 0 and no error.
    switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_UI1: return v.bVal;
    case VT_I1: return v.cVal;
    case VT_UI2: return v.uiVal;
    case VT_UI4: return v.ulVal;
    case VT_I8: return v.llVal;
    case VT_UI8: return static_cast<LONGLONG>(v.ullVal);
    case VT_INT: return v.intVal;
    case VT_UINT: return v.uintVal;
    case VT_BOOL: return v.boolVal ? TRUE : FALSE;  // VARIANT_TRUE is -1; the handler gets TRUE
    case VT_ERROR: return v.scode;
    case VT_R4: return static_cast<LONGLONG>(v.fltVal);
    // date and dblVal are both doubles in the same union, so one read serves both types.
    case VT_R8:
    case VT_DATE: return static_cast<LONGLONG>(v.dblVal);
    default: return 0;
    }
}

double AFXAPI AfxDispRealOf(const VARIANT& v) {
    switch (v.vt) {
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    case VT_DATE: return v.date;
    // Whole numbers and VT_BOOL go through the integer reading, so a true boolean gives 1.0. Above
    // 2^53 a 64-bit integer may be rounded.
    default: return static_cast<double>(AfxDispIntOf(v));
    }
}

void AFXAPI AfxDispSetInt(VARIANT* pResult, LONGLONG value, VARTYPE vt) {
    // Frees whatever an earlier setter left in the result; the setters below do the same, so the
    // last one called wins.
    VariantClear(pResult);
    switch (vt) {
    // The narrow types keep just their low bits: 70000 stored as VT_I2 becomes 4464.
    case VT_I2: pResult->iVal = static_cast<SHORT>(value); break;
    case VT_UI1: pResult->bVal = static_cast<BYTE>(value); break;
    case VT_BOOL: pResult->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_ERROR: pResult->scode = static_cast<SCODE>(value); break;
    case VT_R4: pResult->fltVal = static_cast<FLOAT>(value); break;
    case VT_R8:
    case VT_DATE: pResult->dblVal = static_cast<DOUBLE>(value); break;
    default:
        // vt itself is changed, so that the tag written below matches the member that was filled.
        // A type not listed comes back as VT_I4 with the low 32 bits of the value.
        vt = VT_I4;
        pResult->lVal = static_cast<LONG>(value);
        break;
    }
    pResult->vt = vt;
}

void AFXAPI AfxDispSetReal(VARIANT* pResult, double value, VARTYPE vt) {
    VariantClear(pResult);
    if (vt == VT_R4) {
        pResult->fltVal = static_cast<FLOAT>(value);
    } else if (vt == VT_DATE) {
        pResult->date = value;
    } else {
        // Types other than VT_R4 and VT_DATE are returned as VT_R8.
        vt = VT_R8;
        pResult->dblVal = value;
    }
    pResult->vt = vt;
}

void AFXAPI AfxDispSetText(VARIANT* pResult, LPCSTR psz) {
    AfxDispSetBstr(pResult, AllocBstr(psz));
}

// Takes over the BSTR without copying it, so the caller must not free it afterwards; clearing the
// result does that.
void AFXAPI AfxDispSetBstr(VARIANT* pResult, BSTR bstr) {
    VariantClear(pResult);
    pResult->vt = VT_BSTR;
    pResult->bstrVal = bstr;
}

// No AddRef is made here. punkVal shares its place in the union with pdispVal, so the one store
// also serves VT_DISPATCH.
void AFXAPI AfxDispSetInterface(VARIANT* pResult, IUnknown* punk, VARTYPE vt) {
    VariantClear(pResult);
    pResult->vt = vt;
    pResult->punkVal = punk;  // the handler's reference passes on
}

void AFXAPI AfxDispSetVariant(VARIANT* pResult, const VARIANT& value) {
    VariantClear(pResult);
    *pResult = value;  // the handler's variant passes on as it is
}

void* AFXAPI AfxDispRefOf(const VARIANT& v, size_t nPointeeSize) {
    size_t nSize = 0;
    // Just the reference bit is masked off, so an array type matches no case and keeps size 0.
    switch (v.vt & ~VT_BYREF) {
    case VT_UI1:
    case VT_I1: nSize = 1; break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: nSize = 2; break;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_INT:
    case VT_UINT: nSize = 4; break;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8: nSize = 8; break;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: nSize = sizeof(void*); break;
    case VT_VARIANT: nSize = sizeof(VARIANT); break;
    default: break;
    }
    // Compares sizes, not types: a 4-byte target accepts a reference to VT_I4 or VT_R4 but refuses
    // VT_I2. It guards against writing past the caller's storage; the exact type match is made in
    // CoerceArg. Thrown during Invoke's call, the error reaches the caller as DISP_E_EXCEPTION
    // with this code in scode.
    if (!(v.vt & VT_BYREF) || nSize != nPointeeSize)
        AfxThrowOleException(DISP_E_TYPEMISMATCH);
    return v.byref;
}

// ---- OLE exceptions -----------------------------------------------------------------------------

COleException::COleException() : CException(TRUE), m_sc(S_OK) {}

SCODE PASCAL COleException::Process(const CException* pAnyException) {
    if (!pAnyException)
        return E_UNEXPECTED;
    auto* e = const_cast<CException*>(pAnyException);
    // COleDispatchException derives from CException, not from this class, so it isn't matched here
    // and ends as E_UNEXPECTED.
    if (e->IsKindOf(RUNTIME_CLASS(COleException)))
        return static_cast<COleException*>(e)->m_sc;
    if (e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        return E_OUTOFMEMORY;
    if (e->IsKindOf(RUNTIME_CLASS(CNotSupportedException)))
        return E_NOTIMPL;
    return E_UNEXPECTED;
}

BOOL COleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
    // Set before the buffer check, so the help context is delivered even when the method returns
    // FALSE.
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    CString text;
    text.Format("OLE error %08X.", static_cast<unsigned>(m_sc));
    // Cuts the text to fit and ends it with a zero within nMaxError characters.
    // DISP_E_TYPEMISMATCH reads "OLE error 80020005."
    lstrcpynA(lpszError, text, static_cast<int>(nMaxError));
    return TRUE;
}

COleDispatchException::COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode)
    : CException(TRUE),
      m_wCode(wCode),
      m_scError(wCode ? 0 : DISP_E_EXCEPTION),
      m_dwHelpContext(nHelpID),
      m_strDescription(lpszDescription ? lpszDescription : "") {}

BOOL COleDispatchException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
    if (pnHelpContext)
        *pnHelpContext = m_dwHelpContext;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    lstrcpynA(lpszError, m_strDescription, static_cast<int>(nMaxError));
    return TRUE;
}

// Expects a record that is already zeroed, as FillExcepInfo provides. The BSTRs stored in it
// belong to whoever receives the record.
void PASCAL COleDispatchException::Process(EXCEPINFO* pInfo, const CException* pAnyException) {
    if (!pInfo || !pAnyException)
        return;
    auto* e = const_cast<CException*>(pAnyException);
    CString source = AfxGetAppName() ? AfxGetAppName() : "";
    CString description;
    if (e->IsKindOf(RUNTIME_CLASS(COleDispatchException))) {
        auto* pDisp = static_cast<COleDispatchException*>(e);
        pInfo->wCode = pDisp->m_wCode;
        // In an EXCEPINFO either wCode or scode carries the error, so a nonzero wCode forces scode
        // to 0.
        pInfo->scode = pDisp->m_wCode ? 0 : pDisp->m_scError;
        pInfo->dwHelpContext = pDisp->m_dwHelpContext;
        description = pDisp->m_strDescription;
        if (!pDisp->m_strSource.IsEmpty())
            source = pDisp->m_strSource;
        if (!pDisp->m_strHelpFile.IsEmpty())
            pInfo->bstrHelpFile = AllocBstr(pDisp->m_strHelpFile);
    } else {
        pInfo->scode = COleException::Process(e);
        char buf[512];
        // When the exception has no message the description stays empty; one longer than the
        // buffer is cut.
        if (e->GetErrorMessage(buf, sizeof buf, NULL))
            description = buf;
    }
    pInfo->bstrSource = AllocBstr(source);
    pInfo->bstrDescription = AllocBstr(description);
}

void AFXAPI AfxThrowOleException(SCODE sc) {
    // Made on the heap, because the exception travels as a pointer and the handler that catches it
    // ends it with Delete, as Invoke does.
    auto* e = new COleException;
    e->m_sc = sc;
    THROW(e);
}

void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription, UINT nHelpID) {
    THROW(new COleDispatchException(lpszDescription, nHelpID, wCode));
}

void AFXAPI AfxThrowOleDispatchException(WORD wCode, UINT nDescriptionID, UINT nHelpID) {
    CString description;
    AfxLoadFrameworkString(description, nDescriptionID);
    // A help ID of -1 means that the description's string ID also serves as the help context.
    if (nHelpID == (UINT)-1)
        nHelpID = nDescriptionID;
    THROW(new COleDispatchException(description, nHelpID, wCode));
}
