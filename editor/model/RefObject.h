// The reference-counted base of every shared model object.
//
// An object knows whether it was made by its own operator new. Such a heap object starts as an
// orphan: a process-wide orphan list holds its only reference until the first RefPtr takes it, so
// an object that is made and never handed on is still freed (DeleteOrphans at exit, or when the
// list itself goes). Objects on the stack, members and statics start with one reference that
// belongs to their owner, so no RefPtr ever deletes them.
//
// The hardware library builds this same source with KESTOR98_VARIANT: no lock, no traces, no
// placement form and no DeleteOrphans (its orphans go when its orphan list is destroyed).
#pragma once
#include <afx.h>
#include <afxtempl.h>

#include <atomic>

#include "model/RefPtr.h"

class RefObject : public CObject {
    DECLARE_SERIAL(RefObject)
public:
    // Both forms note the address on the calling thread's fresh-allocation stack, which the
    // constructor reads to tell a heap object from any other.
    static void* PASCAL operator new(size_t nSize);
#ifndef KESTOR98_VARIANT
    static void* PASCAL operator new(size_t nSize, void* p);
    static void PASCAL operator delete(void* p, void* pPlace) noexcept;
#endif
    static void PASCAL operator delete(void* p) noexcept;

    RefObject();
    // A copy is a new object: fresh count and flags; nothing is taken from the source.
    RefObject(const RefObject& other);
    RefObject& operator=(const RefObject&) { return *this; }
    ~RefObject() override;

    int AddRef();
    // At 0 the object deletes itself.
    int Release();
    void RemoveOrphan();
    void MakeOrphan();
#ifndef KESTOR98_VARIANT
    // Releases every orphan left; the application calls it once at exit.
    static void PASCAL DeleteOrphans();
#endif

    virtual RefObject* Clone() const;
    void Serialize(CArchive& ar) override;

    int GetRefCount() const { return m_nRefCount; }
    BOOL IsOrphan() const { return (m_dwFlags & flagOrphan) != 0; }
    BOOL IsHeapObject() const { return (m_dwFlags & flagHeap) != 0; }

    enum { flagOrphan = 0x1, flagHeap = 0x2 };

protected:
    // Worker threads (the time line's builder among them) take and drop references to objects the
    // user interface thread holds too.
    std::atomic<int> m_nRefCount;
    DWORD m_dwFlags;

private:
    void Init();
    void AddOrphanNode();
};

// Stored lists of shared objects: the count, then each element as an archived object.
template <class T>
void AFXAPI SerializeElements(CArchive& ar, RefPtr<T>* pElements, int nCount) {
    if (ar.IsStoring()) {
        for (; nCount > 0; nCount--, pElements++)
            ar.WriteObject(static_cast<T*>(*pElements));
        return;
    }
    for (; nCount > 0; nCount--, pElements++) {
        *pElements = NULL;
        RefObject* pObject = static_cast<RefObject*>(ar.ReadObject(RUNTIME_CLASS(RefObject)));
        T* pTyped = dynamic_cast<T*>(pObject);
        if (pObject && !pTyped) {
            // Another kind of shared object where this list wants T: free it and refuse the data.
            RefPtr<RefObject> drop(pObject);
            AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        }
        *pElements = pTyped;
    }
}
