// The framework's collections without templates: lists, arrays and maps of object pointers, plain
// pointers, strings and integers, with the framework's growth rules, hashing and stored forms.
//
// Lists keep their nodes and maps their entries in blocks of the size given at construction (10
// unless told), reused through a free chain and given back when the collection empties. A map's
// bucket is the key's hash modulo the table size (17 unless InitHashTable chose another); walking a
// map visits the buckets in index order and each bucket newest entry first. Stored forms and the
// code that reads them depend on that order.
//
// The element hooks (ConstructElements, DestructElements, CopyElements, CompareElements,
// SerializeElements) are used by these classes and by the templates of afxtempl.h; a program
// adapts them to its own element types by overloading or specialising them.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include "afx.h"

namespace plat::mfc {

// Raw memory of the plain global allocator; running out is the framework's memory exception.
inline void* AllocBytes(size_t nBytes) {
    try {
        return ::operator new(nBytes);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}
inline void FreeBytes(void* p) { ::operator delete(p); }

}  // namespace plat::mfc

// ---- blocks of nodes ----------------------------------------------------------------------------

// One block of a collection's nodes; the blocks of a collection are chained and freed together.
struct alignas(16) CPlex {
    CPlex* pNext;

    void* data() { return this + 1; }

    // A new block of nMax elements of cbElement bytes, put at the front of the chain pHead.
    static CPlex* PASCAL Create(CPlex*& pHead, UINT nMax, UINT cbElement) {
        if (nMax == 0)
            nMax = 1;
        if (cbElement && nMax > (SIZE_MAX - sizeof(CPlex)) / cbElement)
            AfxThrowMemoryException();
        size_t nBytes = sizeof(CPlex) + static_cast<size_t>(nMax) * cbElement;
        CPlex* pBlock = ::new (plat::mfc::AllocBytes(nBytes)) CPlex;
        pBlock->pNext = pHead;
        pHead = pBlock;
        return pBlock;
    }

    // Frees this block and every block after it.
    void FreeDataChain() {
        CPlex* p = this;
        while (p) {
            CPlex* pNextBlock = p->pNext;
            plat::mfc::FreeBytes(p);
            p = pNextBlock;
        }
    }
};

// ---- element hooks ------------------------------------------------------------------------------

// New elements start zeroed, then default-constructed.
template <class TYPE>
inline void AFXAPI ConstructElements(TYPE* pElements, int nCount) {
    if (nCount <= 0)
        return;
    std::memset(static_cast<void*>(pElements), 0, static_cast<size_t>(nCount) * sizeof(TYPE));
    for (; nCount--; pElements++)
        ::new (static_cast<void*>(pElements)) TYPE;
}

template <class TYPE>
inline void AFXAPI DestructElements(TYPE* pElements, int nCount) {
    for (; nCount > 0; nCount--, pElements++)
        pElements->~TYPE();
}

template <class TYPE>
inline void AFXAPI CopyElements(TYPE* pDest, const TYPE* pSrc, int nCount) {
    for (; nCount > 0; nCount--)
        *pDest++ = *pSrc++;
}

template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2) {
    return *pElement1 == *pElement2;
}

namespace plat::mfc {

// Raw bytes in or out of an archive. Loading checks that the archive still holds them before
// reading and raises end-of-file when it does not.
inline void SerializeRaw(CArchive& ar, void* pData, size_t nBytes) {
    if (ar.IsStoring())
        ar.WriteBytes(pData, nBytes);
    else
        ar.ReadBytes(pData, nBytes);
}

// A count read from an archive, checked against what the archive still holds: each element takes
// nMinBytes at least.
inline DWORD ReadCheckedCount(CArchive& ar, UINT nMinBytes) {
    DWORD nCount = ar.ReadCount();
    ar.EnsureRemaining(static_cast<ULONGLONG>(nCount) * nMinBytes);
    if (nCount > static_cast<DWORD>(INT_MAX))
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    return nCount;
}

}  // namespace plat::mfc

// The default stored form is the elements' bytes as they are, which is what the framework does.
// Elements that cannot be copied as bytes need a SerializeElements of their own; without one,
// storing or loading them raises CNotSupportedException.
template <class TYPE>
void AFXAPI SerializeElements(CArchive& ar, TYPE* pElements, int nCount) {
    if (nCount <= 0)
        return;
    if constexpr (std::is_trivially_copyable_v<TYPE>)
        plat::mfc::SerializeRaw(ar, pElements, static_cast<size_t>(nCount) * sizeof(TYPE));
    else
        AfxThrowNotSupportedException();
}
// Strings in the archive's string form, objects as archived objects.
void AFXAPI SerializeElements(CArchive& ar, CString* pElements, int nCount);
void AFXAPI SerializeElements(CArchive& ar, CObject** pElements, int nCount);

namespace plat::mfc {

// The framework's string hash: hash * 33 + character over the characters, which are signed bytes
// as the framework's compiler had them.
inline UINT HashString(LPCSTR key) {
    UINT nHash = 0;
    if (key)
        while (*key)
            nHash = (nHash << 5) + nHash + static_cast<UINT>(static_cast<signed char>(*key++));
    return nHash;
}
inline UINT HashString(LPCWSTR key) {
    UINT nHash = 0;
    if (key)
        while (*key)
            nHash = (nHash << 5) + nHash + static_cast<UINT>(*key++);
    return nHash;
}
// Pointers and words hash to their value without the low four bits.
inline UINT HashValue(const void* key) {
    return static_cast<UINT>(reinterpret_cast<UINT_PTR>(key) >> 4);
}
inline UINT HashValue(DWORD key) { return static_cast<UINT>(key >> 4); }

// Storage for array elements: raw, never constructed as a whole.
template <class TYPE>
TYPE* AllocElements(int nCount) {
    if (nCount <= 0)
        return nullptr;
    if (static_cast<size_t>(nCount) > SIZE_MAX / sizeof(TYPE))
        AfxThrowMemoryException();
    return static_cast<TYPE*>(AllocBytes(static_cast<size_t>(nCount) * sizeof(TYPE)));
}
inline void FreeElements(void* p) { FreeBytes(p); }

// Moves nCount constructed elements into fresh storage; the sources end destroyed.
template <class TYPE>
void RelocateElements(TYPE* pDest, TYPE* pSrc, int nCount) {
    if (nCount <= 0)
        return;
    if constexpr (std::is_trivially_copyable_v<TYPE>) {
        std::memcpy(static_cast<void*>(pDest), static_cast<const void*>(pSrc),
                    static_cast<size_t>(nCount) * sizeof(TYPE));
    } else {
        for (int i = 0; i < nCount; i++) {
            ::new (static_cast<void*>(pDest + i)) TYPE(std::move(pSrc[i]));
            pSrc[i].~TYPE();
        }
    }
}

// ---- lists --------------------------------------------------------------------------------------

// A doubly linked list whose positions are its nodes. Shared by CList and the lists without
// templates.
template <class TYPE, class ARG_TYPE>
class ListCore : public CObject {
protected:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    typedef TYPE BASE_TYPE;
    typedef ARG_TYPE BASE_ARG_TYPE;

    explicit ListCore(int nBlockSize = 10)
        : m_pNodeHead(NULL), m_pNodeTail(NULL), m_nCount(0), m_pNodeFree(NULL), m_pBlocks(NULL),
          m_nBlockSize(nBlockSize > 0 ? nBlockSize : 1) {}
    ~ListCore() { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return m_pNodeHead->data; }
    TYPE GetHead() const { return m_pNodeHead->data; }
    TYPE& GetTail() { return m_pNodeTail->data; }
    TYPE GetTail() const { return m_pNodeTail->data; }

    TYPE RemoveHead() {
        CNode* pOldNode = m_pNodeHead;
        TYPE returnValue = pOldNode->data;
        m_pNodeHead = pOldNode->pNext;
        if (m_pNodeHead)
            m_pNodeHead->pPrev = NULL;
        else
            m_pNodeTail = NULL;
        FreeNode(pOldNode);
        return returnValue;
    }
    TYPE RemoveTail() {
        CNode* pOldNode = m_pNodeTail;
        TYPE returnValue = pOldNode->data;
        m_pNodeTail = pOldNode->pPrev;
        if (m_pNodeTail)
            m_pNodeTail->pNext = NULL;
        else
            m_pNodeHead = NULL;
        FreeNode(pOldNode);
        return returnValue;
    }

    POSITION AddHead(ARG_TYPE newElement) {
        return ToPosition(LinkNew(NULL, m_pNodeHead, newElement));
    }
    POSITION AddTail(ARG_TYPE newElement) {
        return ToPosition(LinkNew(m_pNodeTail, NULL, newElement));
    }

    // Destroys the elements and frees every block. The list is empty before any element is
    // destroyed, so an element's destructor may use the list again.
    void RemoveAll() {
        CNode* pHead = m_pNodeHead;
        CPlex* pBlocks = m_pBlocks;
        m_nCount = 0;
        m_pNodeHead = m_pNodeTail = m_pNodeFree = NULL;
        m_pBlocks = NULL;
        for (CNode* pNode = pHead; pNode; pNode = pNode->pNext)
            DestructElements(&pNode->data, 1);
        if (pBlocks)
            pBlocks->FreeDataChain();
    }

    POSITION GetHeadPosition() const { return ToPosition(m_pNodeHead); }
    POSITION GetTailPosition() const { return ToPosition(m_pNodeTail); }

    TYPE& GetNext(POSITION& rPosition) {
        CNode* pNode = ToNode(rPosition);
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    TYPE GetNext(POSITION& rPosition) const {
        CNode* pNode = ToNode(rPosition);
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    TYPE& GetPrev(POSITION& rPosition) {
        CNode* pNode = ToNode(rPosition);
        rPosition = ToPosition(pNode->pPrev);
        return pNode->data;
    }
    TYPE GetPrev(POSITION& rPosition) const {
        CNode* pNode = ToNode(rPosition);
        rPosition = ToPosition(pNode->pPrev);
        return pNode->data;
    }

    TYPE& GetAt(POSITION position) { return ToNode(position)->data; }
    TYPE GetAt(POSITION position) const { return ToNode(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { ToNode(pos)->data = newElement; }

    void RemoveAt(POSITION position) {
        CNode* pOldNode = ToNode(position);
        if (pOldNode == m_pNodeHead)
            m_pNodeHead = pOldNode->pNext;
        else
            pOldNode->pPrev->pNext = pOldNode->pNext;
        if (pOldNode == m_pNodeTail)
            m_pNodeTail = pOldNode->pPrev;
        else
            pOldNode->pNext->pPrev = pOldNode->pPrev;
        FreeNode(pOldNode);
    }

    // NULL inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        if (!position)
            return AddHead(newElement);
        CNode* pOldNode = ToNode(position);
        return ToPosition(LinkNew(pOldNode->pPrev, pOldNode, newElement));
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        if (!position)
            return AddTail(newElement);
        CNode* pOldNode = ToNode(position);
        return ToPosition(LinkNew(pOldNode, pOldNode->pNext, newElement));
    }

    // The first match after startAfter (from the head when NULL), compared by CompareElements.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const {
        CNode* pNode = startAfter ? ToNode(startAfter)->pNext : m_pNodeHead;
        for (; pNode; pNode = pNode->pNext)
            if (CompareElements(&pNode->data, &searchValue))
                return ToPosition(pNode);
        return NULL;
    }
    // The position of the element at a zero-based index, NULL when out of range.
    POSITION FindIndex(int nIndex) const {
        if (nIndex < 0 || nIndex >= m_nCount)
            return NULL;
        CNode* pNode = m_pNodeHead;
        while (nIndex--)
            pNode = pNode->pNext;
        return ToPosition(pNode);
    }

protected:
    CNode* m_pNodeHead;
    CNode* m_pNodeTail;
    int m_nCount;
    CNode* m_pNodeFree;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    static POSITION ToPosition(CNode* pNode) { return reinterpret_cast<POSITION>(pNode); }
    static CNode* ToNode(POSITION position) { return reinterpret_cast<CNode*>(position); }

    CNode* NewNode(CNode* pPrev, CNode* pNext) {
        if (!m_pNodeFree) {
            CPlex* pNewBlock = CPlex::Create(m_pBlocks, m_nBlockSize, sizeof(CNode));
            // Chained backwards so the block is used from its start.
            CNode* pNode = static_cast<CNode*>(pNewBlock->data()) + m_nBlockSize - 1;
            for (int i = m_nBlockSize - 1; i >= 0; i--, pNode--) {
                pNode->pNext = m_pNodeFree;
                m_pNodeFree = pNode;
            }
        }
        CNode* pNode = m_pNodeFree;
        m_pNodeFree = m_pNodeFree->pNext;
        pNode->pPrev = pPrev;
        pNode->pNext = pNext;
        m_nCount++;
        ConstructElements(&pNode->data, 1);
        return pNode;
    }

    // A new node holding the value, linked between two neighbours (NULL: the list's end).
    template <class VALUE>
    CNode* LinkNew(CNode* pPrev, CNode* pNext, const VALUE& value) {
        CNode* pNewNode = NewNode(pPrev, pNext);
        pNewNode->data = value;
        if (pPrev)
            pPrev->pNext = pNewNode;
        else
            m_pNodeHead = pNewNode;
        if (pNext)
            pNext->pPrev = pNewNode;
        else
            m_pNodeTail = pNewNode;
        return pNewNode;
    }

    // The node is already unlinked. The last node gone frees the blocks.
    void FreeNode(CNode* pNode) {
        m_nCount--;
        DestructElements(&pNode->data, 1);
        pNode->pNext = m_pNodeFree;
        m_pNodeFree = pNode;
        if (m_nCount == 0)
            RemoveAll();
    }

    // Adds the elements of another list (or of this one: its elements as they were) keeping their
    // order.
    void AddHeadList(const ListCore* pNewList) {
        int n = pNewList->m_nCount;
        CNode* pNode = pNewList->m_pNodeTail;
        for (; n > 0; n--, pNode = pNode->pPrev)
            AddHead(pNode->data);
    }
    void AddTailList(const ListCore* pNewList) {
        int n = pNewList->m_nCount;
        CNode* pNode = pNewList->m_pNodeHead;
        for (; n > 0; n--, pNode = pNode->pNext)
            AddTail(pNode->data);
    }
};

// ---- arrays -------------------------------------------------------------------------------------

// A growable array. Shared by CArray and the arrays without templates.
template <class TYPE, class ARG_TYPE>
class ArrayCore : public CObject {
public:
    typedef TYPE BASE_TYPE;
    typedef ARG_TYPE BASE_ARG_TYPE;

    ArrayCore() : m_pData(NULL), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
    ~ArrayCore() {
        if (m_pData) {
            DestructElements(m_pData, m_nSize);
            FreeElements(m_pData);
        }
    }

    int GetSize() const { return m_nSize; }
    int GetUpperBound() const { return m_nSize - 1; }

    // New elements are zeroed and constructed; growing past the allocation reserves nGrowBy more
    // (when 0: an eighth of the size, at least 4 and at most 1024). nGrowBy -1 keeps the step.
    void SetSize(int nNewSize, int nGrowBy = -1) {
        if (nNewSize < 0)
            AfxThrowMemoryException();
        if (nGrowBy != -1)
            m_nGrowBy = nGrowBy;
        if (nNewSize == 0) {
            if (m_pData) {
                TYPE* pOld = m_pData;
                int nOld = m_nSize;
                m_pData = NULL;
                m_nSize = m_nMaxSize = 0;
                DestructElements(pOld, nOld);
                FreeElements(pOld);
            }
        } else if (!m_pData) {
            m_pData = AllocElements<TYPE>(nNewSize);
            ConstructElements(m_pData, nNewSize);
            m_nSize = m_nMaxSize = nNewSize;
        } else if (nNewSize <= m_nMaxSize) {
            if (nNewSize > m_nSize)
                ConstructElements(&m_pData[m_nSize], nNewSize - m_nSize);
            else if (m_nSize > nNewSize)
                DestructElements(&m_pData[nNewSize], m_nSize - nNewSize);
            m_nSize = nNewSize;
        } else {
            int nStep = m_nGrowBy;
            if (nStep <= 0) {
                nStep = m_nSize / 8;
                nStep = nStep < 4 ? 4 : nStep > 1024 ? 1024 : nStep;
            }
            int nNewMax = nNewSize;
            if (m_nMaxSize <= INT_MAX - nStep && nNewSize < m_nMaxSize + nStep)
                nNewMax = m_nMaxSize + nStep;
            TYPE* pNewData = AllocElements<TYPE>(nNewMax);
            RelocateElements(pNewData, m_pData, m_nSize);
            ConstructElements(&pNewData[m_nSize], nNewSize - m_nSize);
            FreeElements(m_pData);
            m_pData = pNewData;
            m_nSize = nNewSize;
            m_nMaxSize = nNewMax;
        }
    }

    // Gives back the allocation beyond the size.
    void FreeExtra() {
        if (m_nSize == m_nMaxSize)
            return;
        TYPE* pNewData = AllocElements<TYPE>(m_nSize);
        RelocateElements(pNewData, m_pData, m_nSize);
        FreeElements(m_pData);
        m_pData = pNewData;
        m_nMaxSize = m_nSize;
    }

    void RemoveAll() { SetSize(0); }

    TYPE GetAt(int nIndex) const { return m_pData[nIndex]; }
    void SetAt(int nIndex, ARG_TYPE newElement) { m_pData[nIndex] = newElement; }
    TYPE& ElementAt(int nIndex) { return m_pData[nIndex]; }
    const TYPE* GetData() const { return m_pData; }
    TYPE* GetData() { return m_pData; }

    TYPE operator[](int nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](int nIndex) { return ElementAt(nIndex); }

    // The element may be one of this array's own: it is taken before the array moves.
    void SetAtGrow(int nIndex, ARG_TYPE newElement) {
        if (nIndex < m_nSize) {
            m_pData[nIndex] = newElement;
            return;
        }
        if constexpr (std::is_constructible_v<TYPE, ARG_TYPE>) {
            TYPE value(newElement);
            SetSize(nIndex + 1, -1);
            m_pData[nIndex] = std::move(value);
        } else {
            SetSize(nIndex + 1, -1);
            m_pData[nIndex] = newElement;
        }
    }
    int Add(ARG_TYPE newElement) {
        int nIndex = m_nSize;
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }

    // Inserts nCount copies at nIndex (past the end: the array grows to hold them there).
    void InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1) {
        if (nCount <= 0 || nIndex < 0)
            return;
        if constexpr (std::is_constructible_v<TYPE, ARG_TYPE>) {
            TYPE value(newElement);
            InsertGap(nIndex, nCount);
            for (int i = 0; i < nCount; i++)
                m_pData[nIndex + i] = value;
        } else {
            InsertGap(nIndex, nCount);
            for (int i = 0; i < nCount; i++)
                m_pData[nIndex + i] = newElement;
        }
    }

    void RemoveAt(int nIndex, int nCount = 1) {
        if (nIndex < 0 || nIndex >= m_nSize || nCount <= 0)
            return;
        if (nCount > m_nSize - nIndex)
            nCount = m_nSize - nIndex;
        std::move(m_pData + nIndex + nCount, m_pData + m_nSize, m_pData + nIndex);
        m_nSize -= nCount;
        DestructElements(&m_pData[m_nSize], nCount);
    }

protected:
    TYPE* m_pData;
    int m_nSize;
    int m_nMaxSize;
    int m_nGrowBy;

    // Room for nCount elements at nIndex; the elements from there move up. The room holds
    // constructed elements.
    void InsertGap(int nIndex, int nCount) {
        if (nIndex >= m_nSize) {
            SetSize(nIndex + nCount, -1);
            return;
        }
        int nOldSize = m_nSize;
        SetSize(m_nSize + nCount, -1);
        std::move_backward(m_pData + nIndex, m_pData + nOldSize, m_pData + m_nSize);
    }

    void CopyArray(const ArrayCore& src) {
        if (this == &src)
            return;
        SetSize(src.m_nSize);
        CopyElements(m_pData, src.m_pData, src.m_nSize);
    }
    // Appending an array to itself appends a copy of what it held.
    int AppendArray(const ArrayCore& src) {
        int nOldSize = m_nSize;
        int nAdd = src.m_nSize;
        if (nAdd > INT_MAX - nOldSize)
            AfxThrowMemoryException();
        SetSize(nOldSize + nAdd);
        CopyElements(m_pData + nOldSize, src.m_pData, nAdd);
        return nOldSize;
    }
    void InsertArrayAt(int nStartIndex, const ArrayCore* pNewArray) {
        int n = pNewArray->m_nSize;
        if (n <= 0 || nStartIndex < 0)
            return;
        if (pNewArray == this) {
            ArrayCore copy;
            copy.CopyArray(*this);
            InsertArrayAt(nStartIndex, &copy);
            return;
        }
        InsertGap(nStartIndex, n);
        CopyElements(m_pData + nStartIndex, pNewArray->m_pData, n);
    }
};

// ---- maps ---------------------------------------------------------------------------------------

// A hash map whose positions are its entries. TRAITS gives Hash(key) and Equal(storedKey, key).
// Shared by CMap and the maps without templates.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE, class TRAITS>
class MapCore : public CObject {
protected:
    struct CAssoc {
        CAssoc* pNext;
        UINT nHashValue;  // the bucket
        KEY key;
        VALUE value;
    };

public:
    typedef KEY BASE_KEY;
    typedef ARG_KEY BASE_ARG_KEY;
    typedef VALUE BASE_VALUE;
    typedef ARG_VALUE BASE_ARG_VALUE;

    explicit MapCore(int nBlockSize = 10)
        : m_pHashTable(NULL), m_nHashTableSize(17), m_nCount(0), m_pFreeList(NULL),
          m_pBlocks(NULL), m_nBlockSize(nBlockSize > 0 ? nBlockSize : 1) {}
    ~MapCore() { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        UINT nHash;
        CAssoc* pAssoc = GetAssocAt(key, nHash);
        if (!pAssoc)
            return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }

    // The value of the key; a new key gets a zeroed, constructed value at the front of its bucket.
    VALUE& operator[](ARG_KEY key) {
        UINT nHash;
        CAssoc* pAssoc = GetAssocAt(key, nHash);
        if (!pAssoc) {
            if (!m_pHashTable)
                InitHashTable(m_nHashTableSize);
            pAssoc = NewAssoc();
            pAssoc->nHashValue = nHash;
            pAssoc->key = key;
            pAssoc->pNext = m_pHashTable[nHash];
            m_pHashTable[nHash] = pAssoc;
        }
        return pAssoc->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key) {
        if (!m_pHashTable)
            return FALSE;
        CAssoc** ppAssocPrev = &m_pHashTable[TRAITS::Hash(key) % m_nHashTableSize];
        for (CAssoc* pAssoc = *ppAssocPrev; pAssoc; pAssoc = pAssoc->pNext) {
            if (TRAITS::Equal(pAssoc->key, key)) {
                *ppAssocPrev = pAssoc->pNext;
                FreeAssoc(pAssoc);
                return TRUE;
            }
            ppAssocPrev = &pAssoc->pNext;
        }
        return FALSE;
    }

    // Destroys the entries and frees the table and the blocks; the table size stays. The map is
    // empty before any entry is destroyed.
    void RemoveAll() {
        CAssoc** pTable = m_pHashTable;
        UINT nTableSize = m_nHashTableSize;
        CPlex* pBlocks = m_pBlocks;
        m_pHashTable = NULL;
        m_nCount = 0;
        m_pFreeList = NULL;
        m_pBlocks = NULL;
        if (pTable) {
            for (UINT nHash = 0; nHash < nTableSize; nHash++) {
                for (CAssoc* pAssoc = pTable[nHash]; pAssoc; pAssoc = pAssoc->pNext) {
                    DestructElements(&pAssoc->value, 1);
                    DestructElements(&pAssoc->key, 1);
                }
            }
            FreeBytes(pTable);
        }
        if (pBlocks)
            pBlocks->FreeDataChain();
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? NULL : BEFORE_START_POSITION; }

    // Buckets in index order, each bucket newest entry first.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
        CAssoc* pAssocRet = reinterpret_cast<CAssoc*>(rNextPosition);
        if (rNextPosition == BEFORE_START_POSITION) {
            pAssocRet = NULL;
            for (UINT nBucket = 0; nBucket < m_nHashTableSize && m_pHashTable; nBucket++)
                if ((pAssocRet = m_pHashTable[nBucket]) != NULL)
                    break;
        }
        CAssoc* pAssocNext = pAssocRet->pNext;
        if (!pAssocNext) {
            for (UINT nBucket = pAssocRet->nHashValue + 1; nBucket < m_nHashTableSize; nBucket++)
                if ((pAssocNext = m_pHashTable[nBucket]) != NULL)
                    break;
        }
        rNextPosition = reinterpret_cast<POSITION>(pAssocNext);
        rKey = pAssocRet->key;
        rValue = pAssocRet->value;
    }

    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // Sets the number of buckets (best a prime a little above the expected count). Meant for an
    // empty map; entries already there are moved into the new buckets.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE) {
        if (nHashSize == 0)
            nHashSize = 1;
        if (m_nCount > 0) {
            CAssoc** pNewTable = NewTable(nHashSize);
            for (UINT nHash = 0; nHash < m_nHashTableSize; nHash++) {
                CAssoc* pAssoc = m_pHashTable[nHash];
                while (pAssoc) {
                    CAssoc* pNextAssoc = pAssoc->pNext;
                    UINT nBucket = TRAITS::Hash(pAssoc->key) % nHashSize;
                    pAssoc->nHashValue = nBucket;
                    pAssoc->pNext = pNewTable[nBucket];
                    pNewTable[nBucket] = pAssoc;
                    pAssoc = pNextAssoc;
                }
            }
            FreeBytes(m_pHashTable);
            m_pHashTable = pNewTable;
            m_nHashTableSize = nHashSize;
            return;
        }
        FreeBytes(m_pHashTable);
        m_pHashTable = NULL;
        if (bAllocNow)
            m_pHashTable = NewTable(nHashSize);
        m_nHashTableSize = nHashSize;
    }

protected:
    CAssoc** m_pHashTable;
    UINT m_nHashTableSize;
    int m_nCount;
    CAssoc* m_pFreeList;
    CPlex* m_pBlocks;
    int m_nBlockSize;

    static CAssoc** NewTable(UINT nHashSize) {
        if (nHashSize > SIZE_MAX / sizeof(CAssoc*))
            AfxThrowMemoryException();
        CAssoc** pTable = static_cast<CAssoc**>(AllocBytes(sizeof(CAssoc*) * nHashSize));
        std::memset(static_cast<void*>(pTable), 0, sizeof(CAssoc*) * nHashSize);
        return pTable;
    }

    CAssoc* NewAssoc() {
        if (!m_pFreeList) {
            CPlex* pNewBlock = CPlex::Create(m_pBlocks, m_nBlockSize, sizeof(CAssoc));
            CAssoc* pAssoc = static_cast<CAssoc*>(pNewBlock->data()) + m_nBlockSize - 1;
            for (int i = m_nBlockSize - 1; i >= 0; i--, pAssoc--) {
                pAssoc->pNext = m_pFreeList;
                m_pFreeList = pAssoc;
            }
        }
        CAssoc* pAssoc = m_pFreeList;
        m_pFreeList = m_pFreeList->pNext;
        m_nCount++;
        ConstructElements(&pAssoc->key, 1);
        ConstructElements(&pAssoc->value, 1);
        return pAssoc;
    }

    // The entry is already unlinked. The last entry gone frees the table and the blocks.
    void FreeAssoc(CAssoc* pAssoc) {
        m_nCount--;
        DestructElements(&pAssoc->value, 1);
        DestructElements(&pAssoc->key, 1);
        pAssoc->pNext = m_pFreeList;
        m_pFreeList = pAssoc;
        if (m_nCount == 0)
            RemoveAll();
    }

    // The entry of the key, or NULL; nHash receives the key's bucket either way.
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const {
        nHash = TRAITS::Hash(key) % m_nHashTableSize;
        if (!m_pHashTable)
            return NULL;
        for (CAssoc* pAssoc = m_pHashTable[nHash]; pAssoc; pAssoc = pAssoc->pNext)
            if (TRAITS::Equal(pAssoc->key, key))
                return pAssoc;
        return NULL;
    }

    // For the stored forms: every entry in walking order.
    template <class FN>
    void ForEachAssoc(FN fn) const {
        if (!m_pHashTable)
            return;
        for (UINT nHash = 0; nHash < m_nHashTableSize; nHash++)
            for (CAssoc* pAssoc = m_pHashTable[nHash]; pAssoc; pAssoc = pAssoc->pNext)
                fn(pAssoc->key, pAssoc->value);
    }
};

struct StringKeyTraits {
    static UINT Hash(LPCTSTR key) { return HashString(key); }
    static bool Equal(const CString& stored, LPCTSTR key) {
        return key ? stored == key : stored.IsEmpty();
    }
};
struct PtrKeyTraits {
    static UINT Hash(void* key) { return HashValue(key); }
    static bool Equal(void* stored, void* key) { return stored == key; }
};
struct WordKeyTraits {
    static UINT Hash(WORD key) { return HashValue(static_cast<DWORD>(key)); }
    static bool Equal(WORD stored, WORD key) { return stored == key; }
};

}  // namespace plat::mfc

// ---- lists --------------------------------------------------------------------------------------

class CObList : public plat::mfc::ListCore<CObject*, CObject*> {
    DECLARE_SERIAL(CObList)
public:
    CObList(int nBlockSize = 10) : ListCore(nBlockSize) {}
    using ListCore::AddHead;
    using ListCore::AddTail;
    void AddHead(CObList* pNewList) { AddHeadList(pNewList); }
    void AddTail(CObList* pNewList) { AddTailList(pNewList); }
    // The count, then each element as an archived object.
    virtual void Serialize(CArchive& ar);
};

class CPtrList : public plat::mfc::ListCore<void*, void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    CPtrList(int nBlockSize = 10) : ListCore(nBlockSize) {}
    using ListCore::AddHead;
    using ListCore::AddTail;
    void AddHead(CPtrList* pNewList) { AddHeadList(pNewList); }
    void AddTail(CPtrList* pNewList) { AddTailList(pNewList); }
};

class CStringList : public plat::mfc::ListCore<CString, LPCTSTR> {
    DECLARE_SERIAL(CStringList)
public:
    CStringList(int nBlockSize = 10) : ListCore(nBlockSize) {}
    using ListCore::AddHead;
    using ListCore::AddTail;
    using ListCore::InsertBefore;
    using ListCore::InsertAfter;
    using ListCore::SetAt;
    POSITION AddHead(const CString& newElement) {
        return ToPosition(LinkNew(NULL, m_pNodeHead, newElement));
    }
    POSITION AddTail(const CString& newElement) {
        return ToPosition(LinkNew(m_pNodeTail, NULL, newElement));
    }
    POSITION InsertBefore(POSITION position, const CString& newElement) {
        if (!position)
            return AddHead(newElement);
        return ToPosition(LinkNew(ToNode(position)->pPrev, ToNode(position), newElement));
    }
    POSITION InsertAfter(POSITION position, const CString& newElement) {
        if (!position)
            return AddTail(newElement);
        return ToPosition(LinkNew(ToNode(position), ToNode(position)->pNext, newElement));
    }
    void SetAt(POSITION pos, const CString& newElement) { GetAt(pos) = newElement; }
    void AddHead(CStringList* pNewList) { AddHeadList(pNewList); }
    void AddTail(CStringList* pNewList) { AddTailList(pNewList); }
    // The count, then each string.
    virtual void Serialize(CArchive& ar);
};

// ---- arrays -------------------------------------------------------------------------------------

#define AFX_DECLARE_ARRAY_COPY(class_name)                                                   \
    int Append(const class_name& src) { return AppendArray(src); }                          \
    void Copy(const class_name& src) { CopyArray(src); }                                    \
    using ArrayCore::InsertAt;                                                               \
    void InsertAt(int nStartIndex, class_name* pNewArray) { InsertArrayAt(nStartIndex, pNewArray); }

class CByteArray : public plat::mfc::ArrayCore<BYTE, BYTE> {
    DECLARE_SERIAL(CByteArray)
public:
    CByteArray() {}
    AFX_DECLARE_ARRAY_COPY(CByteArray)
    // The count, then the bytes.
    virtual void Serialize(CArchive& ar);
};

class CWordArray : public plat::mfc::ArrayCore<WORD, WORD> {
    DECLARE_SERIAL(CWordArray)
public:
    CWordArray() {}
    AFX_DECLARE_ARRAY_COPY(CWordArray)
    // The count, then the words, little-endian.
    virtual void Serialize(CArchive& ar);
};

class CDWordArray : public plat::mfc::ArrayCore<DWORD, DWORD> {
    DECLARE_SERIAL(CDWordArray)
public:
    CDWordArray() {}
    AFX_DECLARE_ARRAY_COPY(CDWordArray)
    // The count, then the double words, little-endian.
    virtual void Serialize(CArchive& ar);
};

// Not serializable: the framework never stored UINTs, whose size changed between platforms.
class CUIntArray : public plat::mfc::ArrayCore<UINT, UINT> {
    DECLARE_DYNAMIC(CUIntArray)
public:
    CUIntArray() {}
    AFX_DECLARE_ARRAY_COPY(CUIntArray)
};

class CPtrArray : public plat::mfc::ArrayCore<void*, void*> {
    DECLARE_DYNAMIC(CPtrArray)
public:
    CPtrArray() {}
    AFX_DECLARE_ARRAY_COPY(CPtrArray)
};

class CObArray : public plat::mfc::ArrayCore<CObject*, CObject*> {
    DECLARE_SERIAL(CObArray)
public:
    CObArray() {}
    AFX_DECLARE_ARRAY_COPY(CObArray)
    // The count, then each element as an archived object.
    virtual void Serialize(CArchive& ar);
};

class CStringArray : public plat::mfc::ArrayCore<CString, LPCTSTR> {
    DECLARE_SERIAL(CStringArray)
public:
    CStringArray() {}
    AFX_DECLARE_ARRAY_COPY(CStringArray)
    using ArrayCore::SetAt;
    using ArrayCore::SetAtGrow;
    using ArrayCore::Add;
    void SetAt(int nIndex, const CString& newElement) { m_pData[nIndex] = newElement; }
    void SetAtGrow(int nIndex, const CString& newElement) {
        CString value(newElement);
        if (nIndex >= m_nSize)
            SetSize(nIndex + 1, -1);
        m_pData[nIndex] = value;
    }
    int Add(const CString& newElement) {
        int nIndex = m_nSize;
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }
    void InsertAt(int nIndex, const CString& newElement, int nCount = 1) {
        if (nCount <= 0 || nIndex < 0)
            return;
        CString value(newElement);
        InsertGap(nIndex, nCount);
        for (int i = 0; i < nCount; i++)
            m_pData[nIndex + i] = value;
    }
    // The count, then each string.
    virtual void Serialize(CArchive& ar);
};

#undef AFX_DECLARE_ARRAY_COPY

// ---- maps ---------------------------------------------------------------------------------------

class CMapWordToPtr
    : public plat::mfc::MapCore<WORD, WORD, void*, void*, plat::mfc::WordKeyTraits> {
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    CMapWordToPtr(int nBlockSize = 10) : MapCore(nBlockSize) {}
    UINT HashKey(WORD key) const { return plat::mfc::WordKeyTraits::Hash(key); }
};

class CMapPtrToWord
    : public plat::mfc::MapCore<void*, void*, WORD, WORD, plat::mfc::PtrKeyTraits> {
    DECLARE_DYNAMIC(CMapPtrToWord)
public:
    CMapPtrToWord(int nBlockSize = 10) : MapCore(nBlockSize) {}
    UINT HashKey(void* key) const { return plat::mfc::PtrKeyTraits::Hash(key); }
};

class CMapPtrToPtr
    : public plat::mfc::MapCore<void*, void*, void*, void*, plat::mfc::PtrKeyTraits> {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    CMapPtrToPtr(int nBlockSize = 10) : MapCore(nBlockSize) {}
    UINT HashKey(void* key) const { return plat::mfc::PtrKeyTraits::Hash(key); }
};

class CMapWordToOb
    : public plat::mfc::MapCore<WORD, WORD, CObject*, CObject*, plat::mfc::WordKeyTraits> {
    DECLARE_SERIAL(CMapWordToOb)
public:
    CMapWordToOb(int nBlockSize = 10) : MapCore(nBlockSize) {}
    UINT HashKey(WORD key) const { return plat::mfc::WordKeyTraits::Hash(key); }
    // The count, then each key as a word and its value as an archived object, in walking order.
    virtual void Serialize(CArchive& ar);
};

class CMapStringToPtr
    : public plat::mfc::MapCore<CString, LPCTSTR, void*, void*, plat::mfc::StringKeyTraits> {
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    CMapStringToPtr(int nBlockSize = 10) : MapCore(nBlockSize) {}
    UINT HashKey(LPCTSTR key) const { return plat::mfc::StringKeyTraits::Hash(key); }
};

class CMapStringToOb
    : public plat::mfc::MapCore<CString, LPCTSTR, CObject*, CObject*, plat::mfc::StringKeyTraits> {
    DECLARE_SERIAL(CMapStringToOb)
public:
    CMapStringToOb(int nBlockSize = 10) : MapCore(nBlockSize) {}
    UINT HashKey(LPCTSTR key) const { return plat::mfc::StringKeyTraits::Hash(key); }
    // The count, then each key as a string and its value as an archived object, in walking order.
    virtual void Serialize(CArchive& ar);
};

class CMapStringToString
    : public plat::mfc::MapCore<CString, LPCTSTR, CString, LPCTSTR, plat::mfc::StringKeyTraits> {
    DECLARE_SERIAL(CMapStringToString)
public:
    CMapStringToString(int nBlockSize = 10) : MapCore(nBlockSize) {}
    UINT HashKey(LPCTSTR key) const { return plat::mfc::StringKeyTraits::Hash(key); }
    // The count, then each key and value as strings, in walking order.
    virtual void Serialize(CArchive& ar);
};
