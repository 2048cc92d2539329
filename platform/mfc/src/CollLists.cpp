// The lists without templates: run-time classes and stored forms, and the element hooks for
// strings and objects.
#include "afxcoll.h"

// Stores a list as its node count and then its elements from head to tail, and loads it by
// appending that many elements, which keeps their order. Loading does not empty the list, so
// elements already there stay in front.
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)

void AFXAPI SerializeElements(CArchive& ar, CString* pElements, int nCount) {
    // A zero or negative count touches neither the archive nor pElements.
    for (; nCount > 0; nCount--, pElements++) {
        if (ar.IsStoring())
            ar << *pElements;
        else
            ar >> *pElements;
    }
}

void AFXAPI SerializeElements(CArchive& ar, CObject** pElements, int nCount) {
    for (; nCount > 0; nCount--, pElements++) {
        if (ar.IsStoring())
            ar << *pElements;
        else
            ar >> *pElements;
    }
}

void CObList::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        for (CNode* pNode = m_pNodeHead; pNode; pNode = pNode->pNext)
            ar << pNode->data;
        return;
    }
    // Each object takes its tag word at least.
    DWORD nNewCount = plat::mfc::ReadCheckedCount(ar, 2);
    while (nNewCount--) {
        CObject* newData;
        ar >> newData;
        AddTail(newData);
    }
}

void CStringList::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_nCount));
        for (CNode* pNode = m_pNodeHead; pNode; pNode = pNode->pNext)
            ar << pNode->data;
        return;
    }
    // Even an empty string takes a length byte, so one byte is the least per element: with 10
    // bytes left, a count of 11 cannot be right.
    DWORD nNewCount = plat::mfc::ReadCheckedCount(ar, 1);
    CString newData;
    while (nNewCount--) {
        ar >> newData;
        AddTail(newData);
    }
}
