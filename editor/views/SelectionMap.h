// Turns a key, a click or a list of clips under a rubber band into a new selection of a clip list.
// Works on screen positions: list order, or the time order of the text list (tracks 0, 1, 3, 4
// merged by start). Everything it returns is a clip index; it never changes the clips.
#pragma once
#include <afx.h>
#include <afxcoll.h>

#include <memory>

class Clip;
class ClipIterator;
class ClipList;

// Walks the clips of tracks 0, 1, 3 and 4 by movie start; on equal starts the lower track first.
class TrackMergeIterator {
public:
    explicit TrackMergeIterator(ClipList& list);
    ~TrackMergeIterator();

    Clip* First();
    Clip* Next();
    // The list index of the clip Next or First returned last; -1 when none.
    int GetIndex() const { return m_nIndex; }

private:
    std::unique_ptr<ClipIterator> m_iter[4];
    Clip* m_current[4] = {};
    int m_nIndex = -1;
};

class SelectionMap {
public:
    // anchor: a clip index, -1 for none.
    SelectionMap(ClipList* list, int anchor, bool timeOrdered);

    void Build();
    int FirstSelected() const;
    int LastSelected() const;
    int ScreenIndexToClipIndex(int position) const;
    int ClipIndexToScreenIndex(int index) const;

    // kind: 0 first, 1 last, 2 row back, 3 row forward, 4 step back, 5 step forward, 6 all.
    void SelectViaKeyboard(int step, int rowStep, int kind, bool extend, CDWordArray& result, int& focus,
                           int& anchor);
    // keyFlags: 4 shift, 8 control.
    void SelectViaMouseClick(bool preview, int clipIndex, int keyFlags, CDWordArray& result, int& focus,
                             int& anchor);
    void SelectViaIndexList(CDWordArray& indices, int keyFlags, CDWordArray& result, int& focus, int& anchor);

    void AddRange(CDWordArray& result, int first, int last) const;
    static void Unique(CDWordArray& result);

private:
    ClipList* m_pList;
    int m_bTimeOrdered;
    int m_nAnchor;
    CDWordArray m_selected;
    CDWordArray m_clipIndex;
};

void RemoveIndex(CDWordArray& result, int index);
// Ascending order of two clip indices, for the platform's quick sort.
int CompareIndices(const void* a, const void* b);
