// KOBLIST: a list of K objects in which every member holds one reference of its object; and its
// iterator. The per-thread reference lists and the list of static objects are KOBLISTs too.
#pragma once
#include <afxcoll.h>
#include "lang/KOBJ.h"

class KOBLIST : public CObList {
    DECLARE_SERIAL(KOBLIST)
public:
    KOBLIST();            // node blocks of 10
    ~KOBLIST() override;  // releases every member

    // Schema 1, then the count and each member as an object; after a load every loaded member has
    // its reference, also when the load fails part way.
    void Serialize(CArchive& ar) override;

    POSITION AddHead(KOBJ* object);
    POSITION AddTail(KOBJ* object);
    POSITION InsertAfter(POSITION position, KOBJ* object);
    POSITION InsertBefore(POSITION position, KOBJ* object);
    // The member at the position, advancing it; 0 on an empty list.
    KOBJ* GetNext(POSITION& position) const;
    // The member at a position, the position advanced (as GetNext).
    KOBJ* GetNextObject(POSITION& position) const { return GetNext(position); }
    KOBJ* GetPrev(POSITION& position) const;
    KOBJ* GetAt(POSITION position) const;
    // Releases the member at the position and stores the new one with a reference.
    void SetAt(POSITION position, KOBJ* object);
    KOBJ* GetHead() const;  // null when empty
    KOBJ* GetTail() const;
    BOOL RemoveHead();      // removes and releases; FALSE when empty
    BOOL RemoveTail();
    void RemoveAt(POSITION position);
    // Removes the first occurrence and releases it; FALSE when absent.
    BOOL Remove(KOBJ* object);
    void RemoveAll();
    // Moves a member without touching its count; FALSE when absent.
    BOOL MoveToHead(KOBJ* object);
    BOOL MoveToTail(KOBJ* object);
    // Moves the member at a known position to the head without a search; answers its new position.
    POSITION MoveToHeadAt(POSITION position);
    POSITION Find(const KOBJ* object) const;
    // Removes and releases every member held by nobody but the list (count 1).
    void RemoveUnreferenced();

    // The object base's own use: adds or removes a member without counting.
    POSITION AddTailUncounted(KOBJ* object) {
        ++m_changes;
        return CObList::AddTail(object);
    }
    void RemoveAtUncounted(POSITION position) {
        ++m_changes;
        CObList::RemoveAt(position);
    }

    // Moves on with every change of members or their order made through this class, so that an
    // index kept beside the list can tell it is out of date.
    uint32_t GetChanges() const { return m_changes; }

private:
    uint32_t m_changes = 0;
};

// Walks a list from its head; the position moves on before a member is handed out, so the member
// may be removed meanwhile.
class KOBLIST_ITERATOR {
public:
    explicit KOBLIST_ITERATOR(const KOBLIST& list);
    explicit KOBLIST_ITERATOR(const KOBLIST* list);
    // The next member, or null at the end.
    KOBJ* Next();

private:
    const KOBLIST* m_list;
    POSITION m_position;
};
