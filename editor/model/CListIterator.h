// A two-way cursor over a framework list whose elements are RefPtr<T> or plain object pointers.
// Elements are read through the list's read-only accessors, so a RefPtr element comes as a counted
// copy that is released before the plain pointer is handed out; the list keeps the object alive.
#pragma once
#include <afx.h>
#include <afxtempl.h>

template <class LIST, class PTR>
class CListIterator {
public:
    // Stands on the first element.
    explicit CListIterator(const LIST& list)
        : m_pList(&list), m_posNext(NULL), m_posCurrent(NULL), m_nIndex(-1), m_nDirection(forward) {
        First();
    }
    virtual ~CListIterator() {}

    virtual PTR First() {
        m_nIndex = -1;
        m_nDirection = forward;
        m_posCurrent = NULL;
        m_posNext = m_pList->GetHeadPosition();
        return Next();
    }

    virtual PTR Next() {
        if (m_nDirection == backward) {
            // Turn round: the next element forward is the one after the current one.
            if (m_posCurrent) {
                m_posNext = m_posCurrent;
                m_pList->GetNext(m_posNext);
            } else {
                // Walked off the head: start again at it.
                m_posNext = m_pList->GetHeadPosition();
                m_nIndex = -1;
            }
            m_nDirection = forward;
        }
        m_posCurrent = m_posNext;
        if (!m_posCurrent)
            return NULL;
        m_nIndex++;
        return ToPointer(m_pList->GetNext(m_posNext));
    }

    virtual PTR Last() {
        m_nDirection = backward;
        m_posCurrent = NULL;
        m_posNext = m_pList->GetTailPosition();
        m_nIndex = m_pList->GetCount();
        return Prev();
    }

    virtual PTR Prev() {
        if (m_nDirection == forward) {
            if (m_posCurrent) {
                m_posNext = m_posCurrent;
                m_pList->GetPrev(m_posNext);
            } else {
                // Walked off the tail: start again at it.
                m_posNext = m_pList->GetTailPosition();
                m_nIndex = m_pList->GetCount();
            }
            m_nDirection = backward;
        }
        m_posCurrent = m_posNext;
        if (!m_posCurrent)
            return NULL;
        m_nIndex--;
        return ToPointer(m_pList->GetPrev(m_posNext));
    }

    virtual PTR Current() { return m_posCurrent ? ToPointer(m_pList->GetAt(m_posCurrent)) : NULL; }

    // From the first element on; p, or NULL when the list does not hold it (the cursor then
    // stands past the end).
    PTR Find(PTR p) {
        for (PTR q = First(); q; q = Next())
            if (q == p)
                return p;
        return NULL;
    }

    int GetIndex() const { return m_nIndex; }
    POSITION GetCurrentPosition() const { return m_posCurrent; }
    const LIST& GetList() const { return *m_pList; }

protected:
    enum { forward = 0, backward = 1 };

    template <class ELEMENT>
    static PTR ToPointer(const ELEMENT& element) {
        return static_cast<PTR>(element);
    }

    const LIST* m_pList;
    POSITION m_posNext;
    POSITION m_posCurrent;
    int m_nIndex;
    int m_nDirection;
};
