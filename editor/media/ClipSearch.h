// The clip list of a source filter with the cursor of its last search, under the list's lock.
#pragma once
#include "model/RefPtr.h"
#include "streams.h"

class Clip;
class ClipList;

class ClipSearch {
public:
    ClipSearch();
    ~ClipSearch();
    ClipSearch(const ClipSearch&) = delete;
    ClipSearch& operator=(const ClipSearch&) = delete;

    // A new list and no cursor; the caller holds Lock().
    void Reset(ClipList* list);
    // Drops the cursor, then the list.
    void Clear();
    // The end of the list's last clip, 0 without one.
    LONGLONG End() const;
    // From the cursor (or the first clip), the first clip ending after t; null past the last.
    Clip* FindAt(LONGLONG t);
    void Forget();

    ClipList* List() const { return m_list; }
    CCritSec* Lock() { return &m_lock; }

private:
    RefPtr<ClipList> m_list;
    RefPtr<Clip> m_cursor;
    CCritSec m_lock;
};
