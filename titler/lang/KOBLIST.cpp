/*
 * Extends the MFC object list with reference counting: a member is counted when it goes in and
 * released when it comes out, while a move within the list leaves its count alone. The counting
 * methods wrap the base list's own, which know nothing of counts, and calls written with CObList::
 * go past the counting on purpose. Changes of members or order also move m_changes on. The
 * iterator only borrows its list, so the list has to outlive it.
 */
#include "lang/KOBLIST.h"

#include <vector>

#include "app/TarsoSerializeSchema.h"

IMPLEMENT_SERIAL(KOBLIST, CObList, 1)

KOBLIST::KOBLIST() : CObList(10) {}

// The members have to be released here: the base destructor frees the nodes but leaves the counts
// of their objects untouched.
KOBLIST::~KOBLIST() { RemoveAll(); }

void KOBLIST::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(GetCount()));
        for (POSITION pos = GetHeadPosition(); pos;)
            ar.WriteObject(CObList::GetNext(pos));
        return;
    }
    DWORD count = ar.ReadCount();
    // Every object takes its tag word at least.
    ar.EnsureRemaining(static_cast<ULONGLONG>(count) * 2);
    // The loaded objects float until the list references them, also when the load stops early.
    std::vector<KOBJ*> loaded;
    try {
        while (count--) {
            CObject* object = ar.ReadObject(RUNTIME_CLASS(KOBJ));
            loaded.push_back(static_cast<KOBJ*>(object));
        }
    } catch (...) {
        // If 5 members are announced and the fourth fails to load, the three already read are
        // still added with their references before the same exception goes on.
        for (KOBJ* object : loaded)
            AddTail(object);
        throw;
    }
    for (KOBJ* object : loaded)
        AddTail(object);
}

POSITION KOBLIST::AddHead(KOBJ* object) {
    ++m_changes;
    KOBJ::IncrementCount(object);
    return CObList::AddHead(object);
}

POSITION KOBLIST::AddTail(KOBJ* object) {
    ++m_changes;
    KOBJ::IncrementCount(object);
    return CObList::AddTail(object);
}

POSITION KOBLIST::InsertAfter(POSITION position, KOBJ* object) {
    ++m_changes;
    KOBJ::IncrementCount(object);
    return CObList::InsertAfter(position, object);
}

POSITION KOBLIST::InsertBefore(POSITION position, KOBJ* object) {
    ++m_changes;
    KOBJ::IncrementCount(object);
    return CObList::InsertBefore(position, object);
}

KOBJ* KOBLIST::GetNext(POSITION& position) const {
    // A null position answers null and stays null, so a walk may call once more after its last
    // member.
    if (IsEmpty() || !position)
        return nullptr;
    return static_cast<KOBJ*>(CObList::GetNext(position));
}

KOBJ* KOBLIST::GetPrev(POSITION& position) const {
    if (IsEmpty() || !position)
        return nullptr;
    return static_cast<KOBJ*>(CObList::GetPrev(position));
}

KOBJ* KOBLIST::GetAt(POSITION position) const {
    if (IsEmpty() || !position)
        return nullptr;
    return static_cast<KOBJ*>(CObList::GetAt(position));
}

void KOBLIST::SetAt(POSITION position, KOBJ* object) {
    // The position must be that of a present member; unlike GetAt, nothing here catches a null
    // one.
    KOBJ* old = static_cast<KOBJ*>(CObList::GetAt(position));
    if (old == object)
        return;
    ++m_changes;
    // The new object is counted before the old one is released, because the old one might hold the
    // last other reference to it.
    KOBJ::IncrementCount(object);
    CObList::SetAt(position, object);
    KOBJ::DecrementCount(old);
}

KOBJ* KOBLIST::GetHead() const {
    return IsEmpty() ? nullptr : static_cast<KOBJ*>(CObList::GetHead());
}

KOBJ* KOBLIST::GetTail() const {
    return IsEmpty() ? nullptr : static_cast<KOBJ*>(CObList::GetTail());
}

BOOL KOBLIST::RemoveHead() {
    if (IsEmpty())
        return FALSE;
    ++m_changes;
    KOBJ::DecrementCount(static_cast<KOBJ*>(CObList::RemoveHead()));
    return TRUE;
}

BOOL KOBLIST::RemoveTail() {
    if (IsEmpty())
        return FALSE;
    ++m_changes;
    KOBJ::DecrementCount(static_cast<KOBJ*>(CObList::RemoveTail()));
    return TRUE;
}

void KOBLIST::RemoveAt(POSITION position) {
    // The object is read first, since the node goes away with the removal, and released last, when
    // the list no longer shows it.
    KOBJ* object = static_cast<KOBJ*>(CObList::GetAt(position));
    ++m_changes;
    CObList::RemoveAt(position);
    KOBJ::DecrementCount(object);
}

// Compares addresses, not contents, and walks from the head, so of duplicates the first is found.
// The position is saved before GetNext moves it on.
POSITION KOBLIST::Find(const KOBJ* object) const {
    for (POSITION pos = GetHeadPosition(); pos;) {
        POSITION here = pos;
        if (CObList::GetNext(pos) == object)
            return here;
    }
    return nullptr;
}

BOOL KOBLIST::Remove(KOBJ* object) {
    POSITION pos = Find(object);
    if (!pos)
        return FALSE;
    RemoveAt(pos);
    return TRUE;
}

void KOBLIST::RemoveAll() {
    // Emptied before anything is released: a dying member may use the list again.
    std::vector<KOBJ*> members;
    members.reserve(GetCount());
    for (POSITION pos = GetHeadPosition(); pos;)
        members.push_back(static_cast<KOBJ*>(CObList::GetNext(pos)));
    ++m_changes;
    CObList::RemoveAll();
    for (KOBJ* object : members)
        KOBJ::DecrementCount(object);
}

BOOL KOBLIST::MoveToHead(KOBJ* object) {
    POSITION pos = Find(object);
    if (!pos)
        return FALSE;
    // A member already at the head stays put and m_changes does not move. Otherwise the base
    // methods take the node out and make a new one, and the reference passes from one to the other
    // uncounted.
    if (pos != GetHeadPosition()) {
        ++m_changes;
        CObList::RemoveAt(pos);
        CObList::AddHead(object);
    }
    return TRUE;
}

// The old position is dead after a move, because its node has been freed; callers must go on with
// the returned one. A null position comes back as null.
POSITION KOBLIST::MoveToHeadAt(POSITION position) {
    if (!position || position == GetHeadPosition())
        return position;
    CObject* object = CObList::GetAt(position);
    ++m_changes;
    CObList::RemoveAt(position);
    return CObList::AddHead(object);
}

BOOL KOBLIST::MoveToTail(KOBJ* object) {
    POSITION pos = Find(object);
    if (!pos)
        return FALSE;
    if (pos != GetTailPosition()) {
        ++m_changes;
        CObList::RemoveAt(pos);
        CObList::AddTail(object);
    }
    return TRUE;
}

void KOBLIST::RemoveUnreferenced() {
    for (POSITION pos = GetHeadPosition(); pos;) {
        POSITION here = pos;
        KOBJ* object = static_cast<KOBJ*>(CObList::GetNext(pos));
        // The one reference is the list's own. An object that is in the list twice holds two and
        // therefore stays. The walk has already stepped past the node that RemoveAt frees.
        if (object->GetCount() == 1)
            RemoveAt(here);
    }
}

KOBLIST_ITERATOR::KOBLIST_ITERATOR(const KOBLIST& list)
    : m_list(&list), m_position(list.GetHeadPosition()) {}

// A null list gives a null position, so Next answers null without ever touching m_list.
KOBLIST_ITERATOR::KOBLIST_ITERATOR(const KOBLIST* list)
    : m_list(list), m_position(list ? list->GetHeadPosition() : nullptr) {}

KOBJ* KOBLIST_ITERATOR::Next() {
    if (!m_position)
        return nullptr;
    return m_list->GetNext(m_position);
}
