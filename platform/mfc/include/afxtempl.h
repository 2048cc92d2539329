// The framework's collection templates: CList, CArray and CMap over any element type, and the
// typed wrappers CTypedPtrList, CTypedPtrArray and CTypedPtrMap over the pointer collections.
//
// Elements are handled through the hooks of afxcoll.h. A program adapts them to an element type
// by overloading or specialising them before the collection is used, for example
//     void AFXAPI SerializeElements(CArchive& ar, RefPtr<Clip>* pElements, int nCount);
// and, for map keys, HashKey (the default hashes strings like the string maps and anything else
// by its value without the low four bits).
#pragma once
#include "afxcoll.h"

template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key) {
    using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
    if constexpr (std::is_convertible_v<const K&, LPCSTR>)
        return plat::mfc::HashString(static_cast<LPCSTR>(key));
    else if constexpr (std::is_convertible_v<const K&, LPCWSTR>)
        return plat::mfc::HashString(static_cast<LPCWSTR>(key));
    else if constexpr (std::is_pointer_v<K>)
        return plat::mfc::HashValue(static_cast<const void*>(key));
    else
        return plat::mfc::HashValue(static_cast<DWORD>(key));
}

namespace plat::mfc {

template <class KEY, class ARG_KEY>
struct TemplateKeyTraits {
    static UINT Hash(ARG_KEY key) { return HashKey(key); }
    static bool Equal(const KEY& stored, ARG_KEY key) { return CompareElements(&stored, &key); }
};

// Elements read from an archive in steps, so a short archive fails before the whole claimed
// count is allocated.
constexpr int kLoadStepBytes = 64 * 1024;

}  // namespace plat::mfc

// ---- CList --------------------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public plat::mfc::ListCore<TYPE, ARG_TYPE> {
    typedef plat::mfc::ListCore<TYPE, ARG_TYPE> Core;

public:
    CList(int nBlockSize = 10) : Core(nBlockSize) {}
    using Core::AddHead;
    using Core::AddTail;
    void AddHead(CList* pNewList) { this->AddHeadList(pNewList); }
    void AddTail(CList* pNewList) { this->AddTailList(pNewList); }

    // The count, then each element through SerializeElements. Loading appends to the list, so the
    // elements read before a failure stay in it.
    virtual void Serialize(CArchive& ar) {
        CObject::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD>(this->m_nCount));
            for (auto* pNode = this->m_pNodeHead; pNode; pNode = pNode->pNext)
                SerializeElements(ar, &pNode->data, 1);
        } else {
            DWORD nNewCount = plat::mfc::ReadCheckedCount(ar, 1);
            TYPE newData{};
            while (nNewCount--) {
                SerializeElements(ar, &newData, 1);
                AddTail(newData);
            }
        }
    }
};

// ---- CArray -------------------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public plat::mfc::ArrayCore<TYPE, ARG_TYPE> {
    typedef plat::mfc::ArrayCore<TYPE, ARG_TYPE> Core;

public:
    CArray() {}
    int Append(const CArray& src) { return this->AppendArray(src); }
    void Copy(const CArray& src) { this->CopyArray(src); }
    using Core::InsertAt;
    void InsertAt(int nStartIndex, CArray* pNewArray) {
        this->InsertArrayAt(nStartIndex, pNewArray);
    }

    // The count, then the elements through SerializeElements. Loading reads over the elements
    // already there, as far as the stored count reaches.
    virtual void Serialize(CArchive& ar) {
        CObject::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD>(this->m_nSize));
            SerializeElements(ar, this->m_pData, this->m_nSize);
            return;
        }
        int n = static_cast<int>(plat::mfc::ReadCheckedCount(ar, 1));
        if (n < this->m_nSize)
            this->SetSize(n, -1);
        int nStep = plat::mfc::kLoadStepBytes / static_cast<int>(sizeof(TYPE));
        if (nStep < 1)
            nStep = 1;
        for (int nDone = 0; nDone < n;) {
            int nTarget = nDone + std::min(n - nDone, std::max(nStep, nDone));
            if (nTarget > this->m_nSize)
                this->SetSize(nTarget, -1);
            SerializeElements(ar, this->m_pData + nDone, nTarget - nDone);
            nDone = nTarget;
        }
    }
};

// ---- CMap ---------------------------------------------------------------------------------------

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap
    : public plat::mfc::MapCore<KEY, ARG_KEY, VALUE, ARG_VALUE,
                                plat::mfc::TemplateKeyTraits<KEY, ARG_KEY>> {
    typedef plat::mfc::MapCore<KEY, ARG_KEY, VALUE, ARG_VALUE,
                               plat::mfc::TemplateKeyTraits<KEY, ARG_KEY>>
        Core;

public:
    CMap(int nBlockSize = 10) : Core(nBlockSize) {}

    // The count, then each key and value through SerializeElements, in walking order. Loading
    // sets each pair read, so the pairs read before a failure stay in the map.
    virtual void Serialize(CArchive& ar) {
        CObject::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD>(this->m_nCount));
            this->ForEachAssoc([&](const KEY& key, const VALUE& value) {
                SerializeElements(ar, const_cast<KEY*>(&key), 1);
                SerializeElements(ar, const_cast<VALUE*>(&value), 1);
            });
        } else {
            DWORD nNewCount = plat::mfc::ReadCheckedCount(ar, 2);
            KEY newKey{};
            VALUE newValue{};
            while (nNewCount--) {
                SerializeElements(ar, &newKey, 1);
                SerializeElements(ar, &newValue, 1);
                this->SetAt(newKey, newValue);
            }
        }
    }
};

// ---- typed pointer lists ------------------------------------------------------------------------

template <class BASE_CLASS, class TYPE>
class _CTypedPtrList : public BASE_CLASS {
public:
    _CTypedPtrList(int nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    TYPE& GetNext(POSITION& rPosition) {
        return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition));
    }
    TYPE GetNext(POSITION& rPosition) const {
        return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition));
    }
    TYPE& GetPrev(POSITION& rPosition) {
        return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition));
    }
    TYPE GetPrev(POSITION& rPosition) const {
        return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition));
    }
    TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public _CTypedPtrList<BASE_CLASS, TYPE> {
public:
    CTypedPtrList(int nBlockSize = 10) : _CTypedPtrList<BASE_CLASS, TYPE>(nBlockSize) {}

    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
};

// Over an object list any object may be added, as the base allows.
template <class TYPE>
class CTypedPtrList<CObList, TYPE> : public _CTypedPtrList<CObList, TYPE> {
public:
    CTypedPtrList(int nBlockSize = 10) : _CTypedPtrList<CObList, TYPE>(nBlockSize) {}

    POSITION AddHead(CObject* newElement) { return CObList::AddHead(newElement); }
    POSITION AddTail(CObject* newElement) { return CObList::AddTail(newElement); }
    void AddHead(CTypedPtrList* pNewList) { CObList::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { CObList::AddTail(pNewList); }
};

// ---- typed pointer arrays -----------------------------------------------------------------------

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(int nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    TYPE& ElementAt(int nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
    void SetAt(int nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }

    void SetAtGrow(int nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    int Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    int Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
    void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }

    void InsertAt(int nIndex, TYPE newElement, int nCount = 1) {
        BASE_CLASS::InsertAt(nIndex, newElement, nCount);
    }
    void InsertAt(int nStartIndex, CTypedPtrArray* pNewArray) {
        BASE_CLASS::InsertAt(nStartIndex, pNewArray);
    }

    TYPE operator[](int nIndex) const { return static_cast<TYPE>(BASE_CLASS::operator[](nIndex)); }
    TYPE& operator[](int nIndex) {
        return reinterpret_cast<TYPE&>(BASE_CLASS::operator[](nIndex));
    }
};

// ---- typed pointer maps -------------------------------------------------------------------------

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
public:
    CTypedPtrMap(int nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    BOOL Lookup(typename BASE_CLASS::BASE_ARG_KEY key, VALUE& rValue) const {
        return BASE_CLASS::Lookup(key, reinterpret_cast<typename BASE_CLASS::BASE_VALUE&>(rValue));
    }
    VALUE& operator[](typename BASE_CLASS::BASE_ARG_KEY key) {
        return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key));
    }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const {
        BASE_CLASS::GetNextAssoc(rPosition, reinterpret_cast<typename BASE_CLASS::BASE_KEY&>(rKey),
                                 reinterpret_cast<typename BASE_CLASS::BASE_VALUE&>(rValue));
    }
};
