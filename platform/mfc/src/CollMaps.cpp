// The maps without templates: run-time classes and stored forms (the count, then the pairs in
// walking order; loading sets each pair read).
#include "afxcoll.h"

IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)

void CMapWordToOb::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        ForEachAssoc([&](WORD key, CObject* value) { ar << key << value; });
        return;
    }
    // A word and an object tag at least.
    DWORD nNewCount = plat::mfc::ReadCheckedCount(ar, 4);
    while (nNewCount--) {
        WORD wKey;
        CObject* pValue;
        ar >> wKey >> pValue;
        SetAt(wKey, pValue);
    }
}

void CMapStringToOb::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        ForEachAssoc([&](const CString& key, CObject* value) { ar << key << value; });
        return;
    }
    // A string length and an object tag at least.
    DWORD nNewCount = plat::mfc::ReadCheckedCount(ar, 3);
    CString newKey;
    while (nNewCount--) {
        CObject* pValue;
        ar >> newKey >> pValue;
        SetAt(newKey, pValue);
    }
}

void CMapStringToString::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        ForEachAssoc([&](const CString& key, const CString& value) { ar << key << value; });
        return;
    }
    DWORD nNewCount = plat::mfc::ReadCheckedCount(ar, 2);
    CString newKey, newValue;
    while (nNewCount--) {
        ar >> newKey >> newValue;
        SetAt(newKey, newValue);
    }
}
