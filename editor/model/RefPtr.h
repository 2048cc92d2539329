// A counted pointer to a shared model object: it takes a reference while it holds the object and
// drops it when it lets go. T is a RefObject kind (anything with AddRef and Release).
#pragma once
#include <cstddef>

template <class T>
class RefPtr {
public:
    RefPtr() : m_p(NULL) {}
    RefPtr(std::nullptr_t) : m_p(NULL) {}
    RefPtr(T* p) : m_p(p) {
        if (m_p)
            m_p->AddRef();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.m_p) {}
    template <class U>
    RefPtr(const RefPtr<U>& other) : RefPtr(static_cast<U*>(other)) {}
    ~RefPtr() {
        if (m_p)
            m_p->Release();
    }

    // The new object is referenced before the old one is released, so assigning an object to
    // itself keeps it alive.
    RefPtr& operator=(T* p) {
        if (p)
            p->AddRef();
        T* pOld = m_p;
        m_p = p;
        if (pOld)
            pOld->Release();
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) { return *this = other.m_p; }
    template <class U>
    RefPtr& operator=(const RefPtr<U>& other) {
        return *this = static_cast<U*>(other);
    }

    operator T*() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    T* Get() const { return m_p; }
    // Lets go of the object without releasing it.
    T* Detach() {
        T* p = m_p;
        m_p = NULL;
        return p;
    }

    bool operator==(const T* p) const { return m_p == p; }
    bool operator!=(const T* p) const { return m_p != p; }
    bool operator==(T* p) const { return m_p == p; }
    bool operator!=(T* p) const { return m_p != p; }
    bool operator==(const RefPtr& other) const { return m_p == other.m_p; }
    bool operator!=(const RefPtr& other) const { return m_p != other.m_p; }

private:
    T* m_p;
};
