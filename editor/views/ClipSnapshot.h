// A storyboard cell: one scene or picture of the video track with its number in the movie.
#pragma once
#include "views/Snapshot.h"

class ClipSnapshot : public Snapshot {
public:
    ClipSnapshot() = default;

    // index: the clip's place in the list; number: its place among the shown clips (shown + 1).
    void SetClip(int index, int number, ClipList* list) {
        Snapshot::SetClip(index, list);
        m_nNumber = number;
    }
    void Clear() {
        Snapshot::Clear();
        m_nNumber = -1;
    }
    // The number the cell shows: one more than the clip's place among the shown clips.
    int GetNumber() const { return m_nNumber + 1; }

private:
    int m_nNumber = -1;
};
