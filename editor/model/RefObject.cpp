#include "model/RefObject.h"

#include <afxmt.h>

#ifndef KESTOR98_VARIANT
#include "shell/MessageLog.h"
#define REF_TRACE(...) LogMessage(__VA_ARGS__)
#else
#define REF_TRACE(...) ((void)0)
#endif

IMPLEMENT_SERIAL(RefObject, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// Addresses handed out by operator new whose constructor has not run yet. Kept per thread so that
// workers can make model objects while the user-interface thread does too.
constexpr int kFreshSlots = 10;
struct FreshStack {
    void* slots[kFreshSlots];
    int top = -1;
};
thread_local FreshStack t_fresh;

void PushFresh(void* p) {
    // Deeper nesting than the stack holds makes the object look like a non-heap one: it is then
    // never freed, which is better than a wrong delete.
    if (t_fresh.top + 1 < kFreshSlots)
        t_fresh.slots[++t_fresh.top] = p;
}

void DropFresh(void* p) {
    if (t_fresh.top >= 0 && t_fresh.slots[t_fresh.top] == p)
        t_fresh.top--;
}

typedef CList<RefPtr<RefObject>> OrphanList;

// Built on first use, so heap objects made during static initialisation find them; destroyed at
// exit, which releases the orphans still on the list.
OrphanList& Orphans() {
    static OrphanList list(10);
    return list;
}

#ifndef KESTOR98_VARIANT
CCriticalSection& OrphanLock() {
    static CCriticalSection lock;
    return lock;
}
struct OrphanGuard {
    OrphanGuard() { OrphanLock().Lock(); }
    ~OrphanGuard() { OrphanLock().Unlock(); }
    OrphanGuard(const OrphanGuard&) = delete;
    OrphanGuard& operator=(const OrphanGuard&) = delete;
};
#else
struct OrphanGuard {
    OrphanGuard() {}
    ~OrphanGuard() {}
};
#endif

}  // namespace

void* PASCAL RefObject::operator new(size_t nSize) {
    void* p = CObject::operator new(nSize);
    PushFresh(p);
    return p;
}

void PASCAL RefObject::operator delete(void* p) noexcept {
    // A new-expression that threw before the constructor ran leaves its address behind.
    DropFresh(p);
    CObject::FreeMemory(p);
}

#ifndef KESTOR98_VARIANT
void* PASCAL RefObject::operator new(size_t, void* p) {
    PushFresh(p);
    return p;
}

void PASCAL RefObject::operator delete(void* p, void*) noexcept { DropFresh(p); }
#endif

RefObject::RefObject() { Init(); }

RefObject::RefObject(const RefObject&) : CObject() {
    Init();
    REF_TRACE("RefObject copy constructor invoked\n");
}

void RefObject::Init() {
    m_nRefCount = 0;
    m_dwFlags = 0;
    if (t_fresh.top >= 0 && t_fresh.slots[t_fresh.top] == this) {
        m_dwFlags |= flagHeap;
        t_fresh.top--;
        OrphanGuard guard;
        m_nRefCount++;  // temporary
        AddOrphanNode();
        m_nRefCount--;
    } else {
        m_nRefCount = 1;  // the owner's
    }
}

RefObject::~RefObject() {
    if (m_dwFlags & flagOrphan) {
        // Only a constructor that threw after this base was built gets here with the object still
        // listed: take the node out without touching the count of an object being destroyed.
        OrphanGuard guard;
        OrphanList& list = Orphans();
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            POSITION here = pos;
            RefPtr<RefObject>& node = list.GetNext(pos);
            if (node == this) {
                node.Detach();
                list.RemoveAt(here);
                break;
            }
        }
        m_dwFlags &= ~flagOrphan;
    }
    if (!(m_dwFlags & flagHeap))
        m_nRefCount--;
    if (m_nRefCount != 0)
        REF_TRACE("RefObject: destroying object with %d references\n", m_nRefCount.load());
}

int RefObject::AddRef() {
    m_nRefCount++;
    if (m_dwFlags & flagOrphan)
        RemoveOrphan();
    return m_nRefCount;
}

int RefObject::Release() {
    int nCount = --m_nRefCount;
    if (nCount == 0)
        delete this;
    return nCount;
}

void RefObject::RemoveOrphan() {
    if (!(m_dwFlags & flagOrphan))
        return;
    OrphanGuard guard;
    m_dwFlags &= ~flagOrphan;
    m_nRefCount++;  // temporary, so that dropping the node cannot delete the object
    OrphanList& list = Orphans();
    BOOL bFound = FALSE;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        POSITION here = pos;
        if (list.GetNext(pos) == this) {
            list.RemoveAt(here);
            bFound = TRUE;
            break;
        }
    }
    if (!bFound)
        REF_TRACE("Object missing from orphan list\n");
    Release();
}

void RefObject::MakeOrphan() {
    if (m_dwFlags & flagOrphan)
        return;
    OrphanGuard guard;
    m_nRefCount++;  // temporary
    AddOrphanNode();
    m_nRefCount--;
}

void RefObject::AddOrphanNode() {
    // The node's reference is taken before the orphan bit is set, so AddRef does not try to take
    // the object off the list again.
    RefPtr<RefObject> node(this);
    Orphans().AddHead(node);
    m_dwFlags |= flagOrphan;
    node.Detach();
    m_nRefCount--;  // the local's reference; the list's stays
}

#ifndef KESTOR98_VARIANT
void PASCAL RefObject::DeleteOrphans() {
    OrphanGuard guard;
    OrphanList& list = Orphans();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        RefObject* pObject = list.GetNext(pos);
        // The trace names the pointer type in the form the log has always shown.
        REF_TRACE("Deleting orphan %s\n", "class RefObject *");
        pObject->m_dwFlags &= ~flagOrphan;
    }
    list.RemoveAll();
}
#endif

RefObject* RefObject::Clone() const { return new RefObject; }

void RefObject::Serialize(CArchive& ar) { CObject::Serialize(ar); }
