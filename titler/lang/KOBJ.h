// KOBJ: the base of every object of the title designer's object system (a K object).
//
// Each object has a class tag (from its K class record), a serial number, a reference count and
// flags. Objects that came from the K allocator (heap objects) are deleted when their count
// reaches 0; all others (static, member and stack objects) are never deleted by counting. A new
// heap object that nobody has referenced yet floats on its thread's reference list, which holds
// its first reference; the first IncrementCount hands that reference to its holder, and
// clear_reference_list releases the objects nobody took. Counts are atomic, so taking and
// releasing a reference of an object that floats on no list needs no lock; one recursive lock
// guards the lists.
//
// Every K class with data of its own overrides IsEqualData (equality of that data), Dup (a new
// object with the same values) and TakeContents (moving the values of another object of the same
// class into this one). Nothing compares or copies objects as raw bytes.
#pragma once
#include <afx.h>
#include <atomic>
#include <cstdint>
#include <new>
#include "lang/KClass.h"

class ACTION;
class KOBLIST;
class KVAL;
class TARSO_DOC;
class VAR;
struct SYSVAR_DESC;

// Flag bits of a K object.
#define KOBJ_SELECTED 0x01     // kept by the scene nodes
#define KOBJ_LIST_HEAD 0x02    // head of a free chain of tree nodes
#define KOBJ_LISTED 0x04       // written by the learn listing
#define KOBJ_CONSTANT 0x08     // the object of a system variable without a setter
#define KOBJ_STATIC 0x40       // not made by the K allocator
#define KOBJ_KEEP_MEMORY 0x80  // the deleting destructor runs but the memory is not freed

// A pointer value that slots may hold like an address but that is never counted.
#define KPTR_PLACEHOLDER_VALUE 0x80000000u
template <class T>
inline T* kptr_placeholder() {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(KPTR_PLACEHOLDER_VALUE));
}

class KOBJ : public CObject {
    DECLARE_SERIAL(KOBJ)
public:
    static KCLASS_REC kclassKOBJ;
    static CRuntimeClass* KRuntimeClass() { return RUNTIME_CLASS(KOBJ); }

    // The KOBJ record (dynamic creation).
    KOBJ();
    // A null record is traced and replaced by the KOBJ record.
    explicit KOBJ(const KCLASS_REC* record);
    ~KOBJ() override;

    // Every K allocation goes through here and is announced, so that the constructor knows the
    // object is a heap object.
    static void* PASCAL operator new(size_t size);
    // Memory the caller holds: the object is static (not announced).
    static void* PASCAL operator new(size_t, void* memory) noexcept { return memory; }
    static void PASCAL operator delete(void*, void*) noexcept {}
    // Frees the memory of an object whose constructor failed.
    static void PASCAL operator delete(void* memory) noexcept;
    // The deleting destructor: runs the destructor, then frees the memory unless KEEP_MEMORY.
    static void operator delete(KOBJ* object, std::destroying_delete_t) noexcept;

    // ---- virtual operations --------------------------------------------------------------------
    virtual KCLASS_REC* GetClassRecord() const;
    // The ACTION of the command that re-creates the object with its current values; null here.
    virtual ACTION* MakeAction();
    // Called just before the object's contents are replaced by an edited copy of the same class.
    virtual void Apply(KOBJ* replacement);
    // Raises "Not allowed to edit object".
    virtual void Edit();
    // A new object of the same class and values; traces "Missing %s::Dup()" and answers null here.
    virtual KOBJ* Dup() const;
    // The address of a plain data block, or null.
    virtual void* GetData();
    virtual CString GetClassName() const;
    // Whether equal copies may be stored once per document; 0 here.
    virtual BOOL IsShareable(TARSO_DOC* document) const;
    // True for the same object; false for null and for another run-time class; otherwise
    // IsEqualData. The header (serial, count, flags, owner) never takes part.
    virtual BOOL IsEqual(const KOBJ* other) const;
    virtual BOOL Equals(const KOBJ* other) const;
    // Takes over the values of another object of the same class, leaving it emptied; the header
    // (and a tree node's links) stays. Nothing here: KOBJ has no values.
    virtual void TakeContents(KOBJ* source);
    // Traces "Missing %s::Serialize()".
    void Serialize(CArchive& ar) override;

    // ---- header ----------------------------------------------------------------------------------
    uint32_t GetTag() const { return m_tag; }
    uint32_t GetSerial() const { return m_serial; }
    int32_t GetCount() const { return m_count.load(std::memory_order_relaxed); }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t bits) { m_flags |= bits; }
    void ClearFlags(uint32_t bits) { m_flags &= ~bits; }
    BOOL IsStatic() const { return (m_flags & KOBJ_STATIC) != 0; }
    BOOL IsOnReferenceList() const { return m_refList != nullptr; }
    // The VAR that names the object, or a system-variable reference (bit 0 set); 0 for none.
    uintptr_t GetOwner() const { return m_owner; }
    void SetOwner(uintptr_t owner) { m_owner = owner; }
    // The object size of the class's run-time record.
    int GetObjectSize() const;

    // ---- references ------------------------------------------------------------------------------
    static void NewPush(void* address);
    // One more reference; an object floating on the calling thread's reference list is taken off
    // it instead (the list's reference passes to the caller).
    static void IncrementCount(KOBJ* object);
    // One reference fewer (null ignored); count 0 deletes a heap object. A count already 0 is the
    // internal error "DecrementCount: trying to decrement a reference count of 0".
    static void DecrementCount(KOBJ* object);
    // Puts the object, with one reference, on the calling thread's reference list unless it is
    // there already.
    static void AddToReferenceList(KOBJ* object);
    // Takes it off again, releasing that reference.
    static void RemoveFromReferenceList(KOBJ* object);

    // ---- slots -------------------------------------------------------------------------------------
    // Counts the new object first (not null or the placeholder), then releases the old one, then
    // stores the new one; nothing when the slot already holds it.
    template <class T>
    static void SetPtr(T** slot, T* object) {
        if (*slot == object)
            return;
        if (IsCounted(object))
            IncrementCount(object);
        UnsetPtr(slot);
        *slot = object;
    }
    // Clears the slot, then releases what it held. A null slot address is the internal error
    // "KOBJ::UnsetPtr(): trying to unset NULL pointer address".
    template <class T>
    static int UnsetPtr(T** slot) {
        if (!slot)
            UnsetNullSlot();
        T* old = *slot;
        if (old) {
            *slot = nullptr;
            if (IsCounted(old))
                DecrementCount(old);
        }
        return 0;
    }
    // Copy on write: an object held more than once is replaced by its Dup. The current frame's
    // result lets go of it first. When the class cannot duplicate, the shared object stays.
    template <class T>
    static void MakeUnique(T** slot) {
        T* object = *slot;
        if (!IsCounted(object) || object->GetCount() <= 1)
            return;
        ReleaseFromFrameResult(object);
        if (object->GetCount() < 2)
            return;
        KOBJ* copy = object->Dup();
        if (!copy)
            return;
        SetPtr(slot, static_cast<T*>(copy));
    }
    template <class T>
    static bool IsCounted(const T* object) {
        return object && object != kptr_placeholder<T>();
    }

    // ---- small operations ----------------------------------------------------------------------
    static void AssignId(KOBJ* object);
    // Gives the object a serial taken from the counter before (next_kobj_ids).
    static void AssignId(KOBJ* object, uint32_t serial);
    static KOBJ* CallDup(const KOBJ* object);
    static BOOL IsOfClass(const KOBJ* a, const KOBJ* b);
    // Throws TARSO_EXCEPTION (code 0) "Error in input file: bad " and the class name.
    [[noreturn]] static void ReportBadInput(const KOBJ* object);

protected:
    // Equality of the values a class adds to its base; each class with values chains to its base.
    virtual BOOL IsEqualData(const KOBJ& other) const;

private:
    friend class KOBJ_LISTS;
    [[noreturn]] static void UnsetNullSlot();
    static void ReleaseFromFrameResult(KOBJ* object);
    void Construct(const KCLASS_REC* record);

    uint32_t m_tag;
    uint32_t m_serial;
    std::atomic<int32_t> m_count;
    uint32_t m_flags;
    KOBLIST* m_refList;  // the reference list the object floats on, or null
    POSITION m_refPos;
    uintptr_t m_owner;
};

inline void DecrementCount(KOBJ* object) { KOBJ::DecrementCount(object); }

// Equality of two objects either of which may be missing: two missing ones are equal.
inline BOOL kobj_equal(const KOBJ* a, const KOBJ* b) { return a ? a->IsEqual(b) : b == nullptr; }

// The serial counter: answers it and advances it.
uint32_t next_kobj_id();
// Advances the counter by count at once, answering the first of the serials taken.
uint32_t next_kobj_ids(uint32_t count);

// Releases every object on the calling thread's reference list and empties it.
void clear_reference_list();
// The calling thread's reference list (null before its first use) and the list of static objects
// (null while there is none).
KOBLIST* kobj_reference_list();
KOBLIST* kobj_global_list();

// The K-object lock (recursive).
void kobj_lock_enter();
void leave_lock();
// Start-up: nothing to reset (the lock is made on first use and never destroyed).
void kobj_lock_reset();

// The VAR named by the owner field, or null (also when the owner is a system variable).
VAR* kobj_owner_var(const KOBJ* object);
// The system-variable row of the owner when the owner is one, else null.
SYSVAR_DESC* kobj_owner_sysvar(const KOBJ* object);
// The object's Dup (null for null); unless keep is set, a duplicated tree node with a parent is
// detached from it.
KOBJ* kobj_dup_free(const KOBJ* object, BOOL keep);
// The name of the variable that names the object: the owning VAR's name; when that is empty, the
// flag is set and the owner is a system variable whose current value is this object, "@" and the
// variable's name with its subscript; else empty.
CString kobj_var_name(const KOBJ* object, BOOL flag);

// Allocation accounting: counts made and deleted objects by their class's object size. Mode 1
// also traces each change. The allocator does not notify it.
struct KOBJ_ACCOUNTS {
    explicit KOBJ_ACCOUNTS(int mode);
    void Made(const KOBJ* object);
    void Deleted(const KOBJ* object);

    int mode;
    int objectsMade;
    int objectsDeleted;
    long long bytesMade;
    long long bytesDeleted;
    long long bytesCurrent;
    long long bytesPeak;
};

// System-variable routines kept with the object base.
// @object: stores the value's object (null allowed) in the row's typed pointer and makes the
// variable its owner; refuses an object whose tag differs from the row's class tag.
int sysvar_object_set(KVAL* value, SYSVAR_DESC* row);
// @colorspace: stores the integer unless the row reads through its getter; accepts either way.
int sysvar_colorspace_set(KVAL* value, SYSVAR_DESC* row);
// @noval: the empty value. @null: the null object.
int sysvar_noval_get(KVAL* value, SYSVAR_DESC* row);
int sysvar_null_get(KVAL* value, SYSVAR_DESC* row);
// Stores the double of the value into a DOUBLE variable's storage.
int sysvar_double_set(KVAL* value, SYSVAR_DESC* row);
