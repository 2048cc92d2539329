// The arrays without templates: run-time classes and stored forms.
#include "afxcoll.h"

IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)

namespace {

// The count and the elements' little-endian bytes as they are. The count is checked against the
// bytes that remain before the array grows.
template <class ARRAY>
void SerializeRawArray(ARRAY& array, CArchive& ar) {
    constexpr UINT kSize = sizeof(typename ARRAY::BASE_TYPE);
    if (ar.IsStoring())
        ar.WriteCount(static_cast<DWORD>(array.GetSize()));
    else
        array.SetSize(static_cast<int>(plat::mfc::ReadCheckedCount(ar, kSize)));
    plat::mfc::SerializeRaw(ar, array.GetData(), static_cast<size_t>(array.GetSize()) * kSize);
}

}  // namespace

void CByteArray::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    SerializeRawArray(*this, ar);
}

void CWordArray::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    SerializeRawArray(*this, ar);
}

void CDWordArray::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    SerializeRawArray(*this, ar);
}

void CObArray::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_nSize));
        for (int i = 0; i < m_nSize; i++)
            ar << m_pData[i];
        return;
    }
    // Each object takes its tag word at least.
    SetSize(static_cast<int>(plat::mfc::ReadCheckedCount(ar, 2)));
    for (int i = 0; i < m_nSize; i++)
        ar >> m_pData[i];
}

void CStringArray::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_nSize));
        for (int i = 0; i < m_nSize; i++)
            ar << m_pData[i];
        return;
    }
    SetSize(static_cast<int>(plat::mfc::ReadCheckedCount(ar, 1)));
    for (int i = 0; i < m_nSize; i++)
        ar >> m_pData[i];
}
