// KPTR<T>: a typed, counted pointer to a K object, and the storing and loading of the object it
// holds. Besides null and addresses it may hold the placeholder 0x80000000, which is compared like
// an address but never counted.
#pragma once
#include <utility>
#include "lang/KOBJ.h"

// Stores or loads the object of a slot through the archive.
//
// Storing: the object must be of the expected class or a derived one (else TARSO_EXCEPTION
// "<expected> pointer is pointing to a <actual>", nothing written); with object sharing on, an
// equal shareable object the document already keeps is written in its place; the document keeps
// what is written; then the framework's object form (class and body, or a back reference).
// Loading: any K class is read; one not of the expected class is the archive's bad-class error
// after the trace "Got %s; expected %s\n" (the slot keeps its object); a new object goes to the
// document's kept objects; the slot takes the object with a counted assignment.
KOBJ* typed_ptr_store_or_load(KOBJ* current, CArchive& ar, CRuntimeClass* runtimeClass);

template <class T>
void typed_ptr_serialize(T** slot, CArchive& ar, CRuntimeClass* runtimeClass) {
    KOBJ* object = typed_ptr_store_or_load(*slot, ar, runtimeClass);
    if (ar.IsLoading())
        KOBJ::SetPtr(slot, static_cast<T*>(object));
}

template <class T>
class KPTR {
public:
    KPTR() noexcept : m_p(nullptr) {}
    KPTR(T* object) : m_p(nullptr) { KOBJ::SetPtr(&m_p, object); }
    KPTR(const KPTR& other) : m_p(nullptr) { KOBJ::SetPtr(&m_p, other.m_p); }
    KPTR(KPTR&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~KPTR() {
        if (m_p)
            KOBJ::UnsetPtr(&m_p);
    }

    KPTR& operator=(T* object) {
        KOBJ::SetPtr(&m_p, object);
        return *this;
    }
    KPTR& operator=(const KPTR& other) {
        KOBJ::SetPtr(&m_p, other.m_p);
        return *this;
    }
    KPTR& operator=(KPTR&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(m_p, std::exchange(other.m_p, nullptr));
            if (KOBJ::IsCounted(old))
                KOBJ::DecrementCount(old);
        }
        return *this;
    }

    operator T*() const { return m_p; }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
    bool operator==(const T* object) const { return m_p == object; }
    bool operator==(T* object) const { return m_p == object; }
    bool operator==(const KPTR& other) const { return m_p == other.m_p; }

    // The slot itself, for the slot operations of KOBJ.
    T** Slot() { return &m_p; }

    void Serialize(CArchive& ar) { typed_ptr_serialize(&m_p, ar, T::KRuntimeClass()); }

private:
    T* m_p;
};

// The K text that re-creates the object: empty for null, for an ACTION and for a class without a
// re-creating action.
CString kobj_action_text(KOBJ* object, int flags);
CString kobj_action_text_simple(KOBJ* object);

// The storage of the system variable `object`: empty at start, released at exit.
KPTR<KOBJ>& kobj_object_variable();
