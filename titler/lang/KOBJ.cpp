/*
 * Gives every K object its life cycle: a thread-local announcement left by operator new tells the
 * constructor whether it builds a heap object, which starts out floating on the thread's reference
 * list, or a static one, which is entered on the global list. IncrementCount and DecrementCount
 * then move references between that list and the holders, and the last release deletes a heap
 * object. One recursive lock guards the lists, while counts are atomic and need it only for
 * floating objects. Default virtual operations, owner lookup, size accounting and a few
 * system-variable setters and getters build on this base.
 */
#include "lang/KOBJ.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/TARSO_EXCEPTION.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KNODE.h"
#include "lang/KOBLIST.h"
#include "lang/KStrings.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"
#include "lang/KPTR.h"
#include "lang/SYSVAR_DESC.h"
#include "lang/VAR.h"

IMPLEMENT_SERIAL(KOBJ, CObject, 1)
IMPLEMENT_KCLASS(KOBJ, "kobj")

namespace {

// The list mark is read without the lock by the counting fast path; it is written under the lock.
void SetRefList(KOBLIST*& mark, KOBLIST* list) {
    // The release store pairs with the acquire load in FloatsNowhere: a thread that sees the mark
    // cleared also sees what was written to the object before that.
    std::atomic_ref<KOBLIST*>(mark).store(list, std::memory_order_release);
}
// A true answer lets IncrementCount skip the lock. A false one is just a hint, since the mark may
// change before the lock is taken, so it must be tested again under the lock.
bool FloatsNowhere(KOBLIST*& mark) {
    return std::atomic_ref<KOBLIST*>(mark).load(std::memory_order_acquire) == nullptr;
}
// Relaxed order is enough because the tally guards no other data.
void CountLive(KCLASS_REC* record, int32_t change) {
    std::atomic_ref<int32_t>(record->liveCount).fetch_add(change, std::memory_order_relaxed);
}

// Made on first use and never destroyed, so that objects released during exit still find it.
std::recursive_mutex& KLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

std::atomic<uint32_t> g_serial{0};

// Announcements of the calling thread: addresses handed out by operator new whose constructor has
// not run yet. Per thread, so that two threads making objects never take each other's.
constexpr int kNewPushDepth = 100;
// A stack is needed because allocations nest: in new A(new B), A may be announced first, then B is
// announced, built and popped, and A's address is on top again when its constructor runs. A top of
// -1 means empty.
struct NewPushStack {
    void* entries[kNewPushDepth];
    int top = -1;
};
thread_local NewPushStack t_newPush;

// The calling thread's list of new objects nobody has referenced yet. The pointer is trivially
// destructible, so it stays readable after the thread's cleanup ran.
thread_local KOBLIST* t_referenceList = nullptr;

// Releases the thread's floating objects when the thread ends.
struct ReferenceListCleanup {
    // Set when the thread makes its list. Writing it also makes the thread construct this
    // variable, which is what gets the destructor run at thread end.
    bool armed = false;
    ~ReferenceListCleanup();
};
thread_local ReferenceListCleanup t_referenceListCleanup;

// Holds the static objects without counting them. Construct makes it for the first one, and the
// destructor of the last one deletes it.
KOBLIST* g_globalList = nullptr;

KOBLIST* ReferenceListCreate() {
    if (!t_referenceList) {
        t_referenceList = new KOBLIST;
        t_referenceListCleanup.armed = true;
    }
    return t_referenceList;
}

}  // namespace

void kobj_lock_enter() { KLock().lock(); }
void leave_lock() { KLock().unlock(); }
void kobj_lock_reset() {}

namespace {
// Pairs enter and leave on every way out of a block, early returns and exceptions included.
struct KLockScope {
    KLockScope() { kobj_lock_enter(); }
    ~KLockScope() { leave_lock(); }
};
}  // namespace

// The object base's list work, in one place so that the lists see one lock.
class KOBJ_LISTS {
public:
    // Releases every member of a reference list, clearing each one's mark first.
    static void Clear(KOBLIST* list) {
        // The members are copied out under the lock and released after it is dropped, because a
        // release can run destructors that change the lists themselves. With the marks already
        // cleared, those destructors do not try to unlink from a list that no longer has the
        // object.
        std::vector<KOBJ*> members;
        {
            KLockScope lock;
            POSITION pos = list->GetHeadPosition();
            while (pos) {
                KOBJ* object = static_cast<KOBJ*>(list->CObList::GetNext(pos));
                SetRefList(object->m_refList, nullptr);
                object->m_refPos = nullptr;
                members.push_back(object);
            }
            list->CObList::RemoveAll();
        }
        for (KOBJ* object : members)
            KOBJ::DecrementCount(object);
    }
    // Takes the object off the list it floats on without counting.
    static void Unlink(KOBJ* object) {
        // The caller must hold the lock and have checked that m_refList is not null. The count
        // stays as it is, so the list's reference now belongs to the caller, who either keeps it
        // or releases it.
        object->m_refList->RemoveAtUncounted(object->m_refPos);
        SetRefList(object->m_refList, nullptr);
        object->m_refPos = nullptr;
    }
};

namespace {
ReferenceListCleanup::~ReferenceListCleanup() {
    if (!armed || !t_referenceList)
        return;
    KOBLIST* list = t_referenceList;
    KOBJ_LISTS::Clear(list);
    // Cleared before the list is deleted, so that kobj_reference_list never answers a dangling
    // address.
    t_referenceList = nullptr;
    delete list;
}
}  // namespace

KOBLIST* kobj_reference_list() { return t_referenceList; }
KOBLIST* kobj_global_list() { return g_globalList; }

// ---- allocation ------------------------------------------------------------------------------------

void* PASCAL KOBJ::operator new(size_t size) {
    // If the announcement throws, no constructor or delete expression will ever run for this
    // block, so it has to be freed here.
    void* memory = CObject::operator new(size);
    try {
        NewPush(memory);
    } catch (...) {
        CObject::FreeMemory(memory);
        throw;
    }
    return memory;
}

void PASCAL KOBJ::operator delete(void* memory) noexcept { CObject::FreeMemory(memory); }

void KOBJ::operator delete(KOBJ* object, std::destroying_delete_t) noexcept {
    // The flag is read first because the object's fields are gone once the destructor has run. The
    // destructor call is virtual, so derived parts are destroyed too.
    bool keep = (object->m_flags & KOBJ_KEEP_MEMORY) != 0;
    object->~KOBJ();
    if (!keep)
        CObject::FreeMemory(object);
}

// The stack is the calling thread's own: no lock.
void KOBJ::NewPush(void* address) {
    NewPushStack& stack = t_newPush;
    // Entries 0 to 99 are usable: the 100th pending announcement is stored, and the 101st empties
    // the stack and raises the fatal error.
    if (++stack.top > kNewPushDepth - 1) {
        stack.top = -1;
        k_fatal("KOBJ::NewPush stack limit");
    }
    stack.entries[stack.top] = address;
}

// ---- construction ------------------------------------------------------------------------------------

KOBJ::KOBJ() { Construct(KCLASS_RECORD(KOBJ)); }

KOBJ::KOBJ(const KCLASS_REC* record) { Construct(record); }

// Heap or static is decided by comparing this with the newest announced address, so the KOBJ part
// must lie at the very start of the allocated block. A KOBJ member inside a heap object has a
// different address from the block and therefore becomes static.
void KOBJ::Construct(const KCLASS_REC* record) {
    KLockScope lock;
    if (!record) {
        debug_printf("KOBJ::KOBJ() null constructor!\n");
        record = KCLASS_RECORD(KOBJ);
    }
    m_tag = record->tag;
    m_serial = g_serial.fetch_add(1, std::memory_order_relaxed);
    m_count = 0;
    m_flags = 0;
    SetRefList(m_refList, nullptr);
    m_refPos = nullptr;
    m_owner = 0;
    NewPushStack& stack = t_newPush;
    if (stack.top >= 0 && stack.entries[stack.top] == static_cast<void*>(this)) {
        stack.top--;
        // Only heap objects enter the live tally; DecrementCount takes them out again when their
        // count reaches 0.
        CountLive(const_cast<KCLASS_REC*>(record), 1);
        KOBLIST* list = ReferenceListCreate();
        // This one reference belongs to the reference list. The mark is set last, when count and
        // position are already valid.
        m_count = 1;
        m_refPos = list->AddTailUncounted(this);
        SetRefList(m_refList, list);
    } else {
        // A static object keeps a base count of 1 for its whole life, and its mark stays null, so
        // counting it normally takes the path without the lock.
        m_flags |= KOBJ_STATIC;
        if (!g_globalList)
            g_globalList = new KOBLIST;
        m_count = 1;
        g_globalList->AddTailUncounted(this);
    }
}

// Static objects have their list entries undone here, since counting never deletes them. A heap
// object that arrives through DecrementCount is normally off its list already and has nothing left
// to unlink.
KOBJ::~KOBJ() {
    if (m_flags & KOBJ_STATIC) {
        bool lastGone = false;
        {
            KLockScope lock;
            if (m_count != 1)
                debug_printf("KOBJ destructor: non-allocated %s with %ld references\n",
                             static_cast<LPCSTR>(kclass_name(m_tag)), static_cast<long>(m_count.load()));
            m_count++;  // guard: nothing below may free the object
            // AddToReferenceList accepts static objects too, so one may still float here. Its list
            // reference is taken off the count directly instead of through DecrementCount.
            if (m_refList) {
                if (m_refList == t_referenceList) {
                    KOBJ_LISTS::Unlink(this);
                    m_count--;
                } else {
                    debug_printf("Object missing from KOreference_list\n");
                    KOBJ_LISTS::Unlink(this);
                    m_count--;
                }
            }
            if (!g_globalList) {
                debug_printf("KOBJ destructor: KOglobal_list missing\n");
            } else {
                POSITION pos = g_globalList->CObList::Find(this);
                if (pos)
                    g_globalList->RemoveAtUncounted(pos);
                // Decided under the lock, but acted on after it is dropped, because the clean-up
                // below releases other objects.
                lastGone = g_globalList->IsEmpty();
            }
            m_count = 0;
        }
        // With the last static object go the global list, this thread's floating objects and the
        // value pool. Both list pointers end up null, so an object made later starts a fresh list
        // in Construct.
        if (lastGone) {
            KOBLIST* list = g_globalList;
            g_globalList = nullptr;
            delete list;
            if (KOBLIST* refs = t_referenceList) {
                KOBJ_LISTS::Clear(refs);
                t_referenceList = nullptr;
                delete refs;
            }
            kval_pool_free();
        }
    } else if (m_refList) {
        // Deleted without counting (a failed load): the list must not keep the address.
        KLockScope lock;
        KOBJ_LISTS::Unlink(this);
    }
    m_tag = 0;
}

// The size comes from the MFC run-time class, so a class without its own run-time declaration
// reports the size of its nearest base that has one.
int KOBJ::GetObjectSize() const { return GetRuntimeClass()->m_nObjectSize; }

// ---- references -------------------------------------------------------------------------------------

void KOBJ::IncrementCount(KOBJ* object) {
    // A new object floats with count 1. The first call just unlinks it and the count stays 1, now
    // owned by the caller; a second call finds no mark and raises it to 2 without the lock.
    if (!IsCounted(object))
        return;
    if (FloatsNowhere(object->m_refList)) {
        object->m_count.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    KLockScope lock;
    if (object->m_refList) {
        if (object->m_refList == t_referenceList) {
            KOBJ_LISTS::Unlink(object);
            return;
        }
        // Made on another thread: that thread's list keeps its reference until it is cleared.
        debug_printf("Object missing from KOreference_list\n");
        // The other list still has the entry although the mark is gone. The count goes from 1 to 2
        // below, and clearing that list later brings it back to 1.
        SetRefList(object->m_refList, nullptr);
        object->m_refPos = nullptr;
    }
    object->m_count++;
}

void KOBJ::DecrementCount(KOBJ* object) {
    if (!IsCounted(object))
        return;
    // Decisions use the value this very subtraction produced, not a fresh read, so just one thread
    // can see 0 and delete. The acquire-release order makes the other holders' earlier writes
    // visible to that thread.
    int32_t count = object->m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count < 0) {
        // Puts the count back to what it was before the error is raised.
        object->m_count.fetch_add(1, std::memory_order_relaxed);
        k_fatal("DecrementCount: trying to decrement a reference count of 0");
    }
    // Done before the delete because GetClassRecord is virtual: inside ~KOBJ it would answer the
    // KOBJ record instead of the object's own class.
    if (count == 0 && !(object->m_flags & KOBJ_STATIC))
        CountLive(object->GetClassRecord(), -1);
    if (count > 1)
        return;
    if (count == 0) {
        if (!(object->m_flags & KOBJ_STATIC))
            delete object;
        return;
    }
    // Count 1: the head of a free chain goes with its chain.
    if (object->m_flags & KOBJ_LIST_HEAD) {
        KNODE* node = dynamic_cast<KNODE*>(object);
        if (node && node->GetNext()) {
            // The flag is cleared first so that later releases of the same node, including the one
            // by hold, do not enter this branch again. hold keeps the node alive while its
            // siblings are detached.
            object->m_flags &= ~KOBJ_LIST_HEAD;
            KPTR<KNODE> hold(node);
            knode_detach_siblings(node->GetNext());
        }
    }
}

// Lets a holder give up an object without destroying it at once: a held object goes from count 1
// to 2 here, back to 1 when the holder lets go, and is deleted when the list is cleared. A second
// call while it floats on this list adds nothing.
void KOBJ::AddToReferenceList(KOBJ* object) {
    if (!IsCounted(object))
        return;
    KLockScope lock;
    KOBLIST* list = ReferenceListCreate();
    if (object->m_refList == list)
        return;
    if (object->m_refList) {
        debug_printf("Object missing from KOreference_list\n");
        SetRefList(object->m_refList, nullptr);
        object->m_refPos = nullptr;
    }
    object->m_count++;
    object->m_refPos = list->AddTailUncounted(object);
    SetRefList(object->m_refList, list);
}

// Unlike IncrementCount, which keeps the reference it gets from Unlink, this drops it and may
// delete the object. That happens after the lock scope ends, since destructors may run.
void KOBJ::RemoveFromReferenceList(KOBJ* object) {
    if (!IsCounted(object))
        return;
    {
        KLockScope lock;
        if (!object->m_refList || object->m_refList != t_referenceList) {
            debug_printf("Object missing from KOreference_list\n");
            return;
        }
        KOBJ_LISTS::Unlink(object);
    }
    DecrementCount(object);
}

// The emptied list stays in place for the thread's next new objects. Objects that have further
// references survive with one fewer.
void clear_reference_list() {
    if (KOBLIST* list = t_referenceList)
        KOBJ_LISTS::Clear(list);
}

void KOBJ::UnsetNullSlot() { k_fatal("KOBJ::UnsetPtr(): trying to unset NULL pointer address"); }

// Called by MakeUnique before it looks at the count again: if the frame's result was the second
// holder, the count falls from 2 to 1 and no copy is made.
void KOBJ::ReleaseFromFrameResult(KOBJ* object) { kframe_clear_result(object); }

// ---- small operations -------------------------------------------------------------------------------

uint32_t next_kobj_id() { return g_serial.fetch_add(1, std::memory_order_relaxed); }

// fetch_add answers the old value: with the counter at 100, a count of 5 answers 100, reserves 100
// to 104 and leaves the counter at 105.
uint32_t next_kobj_ids(uint32_t count) { return g_serial.fetch_add(count, std::memory_order_relaxed); }

void KOBJ::AssignId(KOBJ* object) {
    if (object)
        object->m_serial = next_kobj_id();
}

void KOBJ::AssignId(KOBJ* object, uint32_t serial) {
    if (object)
        object->m_serial = serial;
}

KOBJ* KOBJ::CallDup(const KOBJ* object) { return object ? object->Dup() : nullptr; }

// The classes must match exactly, a derived class does not pass for its base, and two null objects
// answer false, unlike in kobj_equal.
BOOL KOBJ::IsOfClass(const KOBJ* a, const KOBJ* b) {
    return a && b && a->GetRuntimeClass() == b->GetRuntimeClass();
}

void KOBJ::ReportBadInput(const KOBJ* object) {
    CString text("Error in input file: bad ");
    if (object)
        text += object->GetClassName();
    THROW(new TARSO_EXCEPTION(text, 0));
}

// ---- virtual operations -----------------------------------------------------------------------------

ACTION* KOBJ::MakeAction() { return nullptr; }

void KOBJ::Apply(KOBJ*) {}

void KOBJ::Edit() { k_param_error(nullptr, 0, "Not allowed to edit object"); }

// Callers must expect null: MakeUnique then leaves the shared object in its slot.
KOBJ* KOBJ::Dup() const {
    debug_printf("Missing %s::Dup()\n", static_cast<LPCSTR>(GetClassName()));
    return nullptr;
}

void* KOBJ::GetData() { return nullptr; }

CString KOBJ::GetClassName() const { return kclass_record_name(GetClassRecord()); }

BOOL KOBJ::IsShareable(TARSO_DOC*) const { return FALSE; }

// The class check comes before IsEqualData, so an override may cast its argument to its own class
// without testing it.
BOOL KOBJ::IsEqual(const KOBJ* other) const {
    if (other == this)
        return TRUE;
    if (!other || other->GetRuntimeClass() != GetRuntimeClass())
        return FALSE;
    return IsEqualData(*other);
}

BOOL KOBJ::Equals(const KOBJ* other) const { return IsEqual(other); }

// The end of the chain of base calls: with no values to compare, the base must answer TRUE or no
// derived object could equal another.
BOOL KOBJ::IsEqualData(const KOBJ&) const { return TRUE; }

void KOBJ::TakeContents(KOBJ*) {}

void KOBJ::Serialize(CArchive&) {
    debug_printf("Missing %s::Serialize()\n", static_cast<LPCSTR>(GetClassName()));
}

// ---- owners --------------------------------------------------------------------------------------------

VAR* kobj_owner_var(const KOBJ* object) {
    // Bit 0 tells the two kinds of owner apart: it is clear in the aligned address of a VAR and
    // set in a system-variable reference.
    if (!object || !object->GetOwner() || (object->GetOwner() & 1))
        return nullptr;
    return reinterpret_cast<VAR*>(object->GetOwner());
}

SYSVAR_DESC* kobj_owner_sysvar(const KOBJ* object) {
    if (!object || !(object->GetOwner() & 1))
        return nullptr;
    return sysvar_from_ref(static_cast<uint32_t>(object->GetOwner()));
}

KOBJ* kobj_dup_free(const KOBJ* object, BOOL keep) {
    KOBJ* copy = KOBJ::CallDup(object);
    if (!keep) {
        // The cast of a null copy gives null, so a class without Dup falls through and null is
        // returned.
        if (KNODE* node = dynamic_cast<KNODE*>(copy)) {
            if (node->GetParent()) {
                // hold keeps the node alive if Detach drops the parent's reference. The node must
                // be on the reference list before hold ends, or that release could delete the copy
                // about to be returned.
                KPTR<KNODE> hold(node);
                node->Detach();
                KOBJ::AddToReferenceList(node);
            }
        }
    }
    return copy;
}

CString kobj_var_name(const KOBJ* object, BOOL flag) {
    if (!object)
        return CString();
    if (VAR* var = kobj_owner_var(object)) {
        CString name = var->GetName();
        if (!name.IsEmpty())
            return name;
    }
    if (flag) {
        if (SYSVAR_DESC* row = kobj_owner_sysvar(object)) {
            if (row->storage && !(row->flags & SYSVAR_GETTER)) {
                int index = row->currentIndex;
                // An index of 0xFFFF counts as no subscript and selects slot 0. Otherwise the slot
                // is relative to the lowest index: with lowest 1 and current 3, slots[2] is read
                // and the name ends in [3].
                bool indexed = (row->flags & SYSVAR_INDEXED) && index != 0xFFFF;
                auto* slots = static_cast<KPTR<KOBJ>*>(row->storage);
                KOBJ* held = slots[indexed ? index - row->lowestIndex : 0];
                // The owner field alone does not prove that the variable still holds the object,
                // so the name is given only when the slot agrees.
                if (held == object) {
                    CString name;
                    if (indexed)
                        name.Format("@%s[%d]", row->name, index);
                    else
                        name.Format("@%s", row->name);
                    return name;
                }
            }
        }
    }
    return CString();
}

// ---- accounting -----------------------------------------------------------------------------------

KOBJ_ACCOUNTS::KOBJ_ACCOUNTS(int m)
    : mode(m), objectsMade(0), objectsDeleted(0), bytesMade(0), bytesDeleted(0), bytesCurrent(0),
      bytesPeak(0) {}

// The peak follows the current total upwards only: making 40 and 24 bytes and then deleting the 40
// leaves 24 current and a peak of 64.
void KOBJ_ACCOUNTS::Made(const KOBJ* object) {
    int size = object->GetObjectSize();
    objectsMade++;
    bytesMade += size;
    bytesCurrent += size;
    if (bytesCurrent > bytesPeak)
        bytesPeak = bytesCurrent;
    if (mode == 1)
        debug_printf("new %s, size: %d, allocated %d, total %d\n",
                     static_cast<LPCSTR>(object->GetClassName()), size, static_cast<int>(bytesMade),
                     static_cast<int>(bytesCurrent));
}

// Must be called while the object is still whole, because size and class name come from virtual
// calls.
void KOBJ_ACCOUNTS::Deleted(const KOBJ* object) {
    int size = object->GetObjectSize();
    objectsDeleted++;
    bytesDeleted += size;
    bytesCurrent -= size;
    if (mode == 1)
        debug_printf("delete %s, size: %d, deleted %d, total %d\n",
                     static_cast<LPCSTR>(object->GetClassName()), size,
                     static_cast<int>(bytesDeleted), static_cast<int>(bytesCurrent));
}

// ---- system-variable routines ---------------------------------------------------------------------

KPTR<KOBJ>& kobj_object_variable() {
    // Constructed on the first call, so it is ready even when used during the start-up of other
    // static objects.
    static KPTR<KOBJ> storage;
    return storage;
}

int sysvar_object_set(KVAL* value, SYSVAR_DESC* row) {
    KOBJ* object = k_object(value);
    // Refused before anything is changed, so the old value and its owner stay. A null object
    // passes, and a class tag of 0 accepts every class.
    if (object && row->classTag && object->GetTag() != row->classTag)
        return 0;
    auto* slot = static_cast<KPTR<KOBJ>*>(row->storage);
    uintptr_t reference = sysvar_ref(row);
    // The owner is cleared before the assignment, which may delete the previous object. An owner
    // that is not this variable is left alone.
    if (KOBJ* previous = *slot) {
        if (previous->GetOwner() == reference)
            previous->SetOwner(0);
    }
    *slot = object;
    // The first owner wins: an object already named by a VAR keeps that owner. Storing the same
    // object again works too, as its owner was cleared above and is set anew here.
    if (object && !(row->flags & SYSVAR_NO_OWNER) && !object->GetOwner())
        object->SetOwner(reference);
    return 1;
}

int sysvar_colorspace_set(KVAL* value, SYSVAR_DESC* row) {
    if (!(row->flags & SYSVAR_GETTER) && row->storage)
        *static_cast<int32_t*>(row->storage) = kval_int(value);
    return 1;
}

int sysvar_noval_get(KVAL* value, SYSVAR_DESC*) {
    kval_clear(value);
    return 1;
}

int sysvar_null_get(KVAL* value, SYSVAR_DESC*) {
    kval_set_object(nullptr, value);
    return 1;
}

// A row without storage accepts the value and drops it, still answering 1.
int sysvar_double_set(KVAL* value, SYSVAR_DESC* row) {
    if (row->storage)
        *static_cast<double*>(row->storage) = kval_double(value);
    return 1;
}
