/*
 * Turns keyboard, mouse and index-list input into sorted clip indices without duplicates, plus a
 * focus and an anchor. Build records which clips are selected and, for each screen position, the
 * clip index. Ranges and steps are worked out in positions and translated to indices on the way
 * out. The record is not refreshed by the Select methods, so a map fits one state of the list.
 */
#include "views/SelectionMap.h"

#include <algorithm>
#include <cstdlib>

#include "model/ClipIterator.h"
#include "model/ClipList.h"
#include "shell/MessageLog.h"

namespace {

const int kShift = 4;
const int kControl = 8;
// Starts beyond this are never reached by the time-ordered walk.
const Timecode kLastStart = 0xFFFFFF;
const int kTracks[4] = {0, 1, 3, 4};

// Sorting comes first because Unique compares neighbours only: 5, 2, 5 becomes 2, 5, 5 and then 2,
// 5.
void SortUnique(CDWordArray& result) {
    std::qsort(result.GetData(), static_cast<size_t>(result.GetSize()), sizeof(DWORD), CompareIndices);
    SelectionMap::Unique(result);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

int CompareIndices(const void* a, const void* b) {
    return static_cast<int>(*static_cast<const DWORD*>(a)) - static_cast<int>(*static_cast<const DWORD*>(b));
}

TrackMergeIterator::TrackMergeIterator(ClipList& list) {
    for (int i = 0; i < 4; i++)
        m_iter[i] = std::make_unique<ClipIterator>(list, kTracks[i]);
}

TrackMergeIterator::~TrackMergeIterator() = default;

Clip* TrackMergeIterator::First() {
    for (int i = 0; i < 4; i++)
        m_current[i] = m_iter[i]->First();
    return Next();
}

Clip* TrackMergeIterator::Next() {
    int winner = -1;
    Timecode best = kLastStart;
    for (int i = 0; i < 4; i++) {
        Clip* clip = m_current[i];
        if (!clip)
            continue;
        Timecode start = clip->GetStart();
        // The first candidate may equal the limit, but later ones must be strictly earlier, so a
        // tie stays with the lower track: heads at 100, 50 and 50 give the second one.
        if (winner < 0 ? start <= best : start < best) {
            winner = i;
            best = start;
        }
    }
    if (winner < 0) {
        m_nIndex = -1;
        return NULL;
    }
    Clip* clip = m_current[winner];
    // The index is read before the iterator moves on; afterwards it would belong to the following
    // clip.
    m_nIndex = m_iter[winner]->GetIndex();
    m_current[winner] = m_iter[winner]->Next();
    return clip;
}

SelectionMap::SelectionMap(ClipList* list, int anchor, bool timeOrdered)
    : m_pList(list), m_bTimeOrdered(timeOrdered ? 1 : 0), m_nAnchor(anchor) {
    Build();
}

void SelectionMap::Build() {
    int n = m_pList->GetCount();
    m_selected.SetSize(n);
    m_clipIndex.SetSize(n);
    for (int i = 0; i < n; i++)
        m_selected[i] = m_clipIndex[i] = 0;
    int i = 0;
    if (m_bTimeOrdered) {
        TrackMergeIterator it(*m_pList);
        for (Clip* clip = it.First(); clip && i < n; clip = it.Next(), i++) {
            m_selected[i] = clip->GetFlags() & 1;
            m_clipIndex[i] = it.GetIndex();
        }
    } else {
        ClipIterator it(*m_pList, -1);
        for (Clip* clip = it.First(); clip && i < n; clip = it.Next(), i++) {
            m_selected[i] = clip->GetFlags() & 1;
            m_clipIndex[i] = it.GetIndex();
        }
    }
    // The anchor comes in as a clip index and is a screen position from here on; -1, no anchor, is
    // kept.
    if (m_nAnchor >= 0 && m_bTimeOrdered)
        m_nAnchor = ClipIndexToScreenIndex(m_nAnchor);
}

int SelectionMap::FirstSelected() const {
    for (int i = 0; i < m_selected.GetSize(); i++)
        if (m_selected[i])
            return i;
    return m_nAnchor;
}

int SelectionMap::LastSelected() const {
    for (int i = static_cast<int>(m_selected.GetSize()) - 1; i >= 0; i--)
        if (m_selected[i])
            return i;
    return m_nAnchor;
}

int SelectionMap::ScreenIndexToClipIndex(int position) const {
    if (position < 0)
        return -1;
    if (m_bTimeOrdered)
        return position < m_clipIndex.GetSize() ? static_cast<int>(m_clipIndex[position]) : -1;
    return position;
}

int SelectionMap::ClipIndexToScreenIndex(int index) const {
    if (index < 0 || !m_bTimeOrdered)
        return index;
    for (int i = 0; i < m_clipIndex.GetSize(); i++)
        if (static_cast<int>(m_clipIndex[i]) == index)
            return i;
    // An index absent from the table yields position 0 rather than -1.
    LogMessage("SelectionMap::ClipIndexToScreenIndex: unexpected state\n");
    return 0;
}

// Adds to what result already holds: 7 plus the list-order range 2 to 3 gives 2, 3, 7.
void SelectionMap::AddRange(CDWordArray& result, int first, int last) const {
    for (int p = first; p <= last; p++) {
        // No position before the first: a range from "no anchor" starts at the first clip.
        int index = ScreenIndexToClipIndex(p);
        if (index >= 0)
            result.Add(index);
    }
    SortUnique(result);
}

// Compacts in place: out never passes i, so no entry is overwritten before it is read.
void SelectionMap::Unique(CDWordArray& result) {
    int out = 0;
    for (int i = 0; i < result.GetSize(); i++)
        if (out == 0 || result[out - 1] != result[i])
            result[out++] = result[i];
    result.SetSize(out);
}

void RemoveIndex(CDWordArray& result, int index) {
    for (int i = 0; i < result.GetSize(); i++)
        if (static_cast<int>(result[i]) == index) {
            result.RemoveAt(i);
            return;
        }
}

// Computes in screen positions from the anchor d and the signed step m. Without extend one clip is
// chosen and becomes the anchor. With extend d stays put and the range runs from it to a moving
// edge f, so a step can grow or shrink it. Kind 6 takes the whole list either way.
void SelectionMap::SelectViaKeyboard(int step, int rowStep, int kind, bool extend, CDWordArray& result,
                                     int& focus, int& anchor) {
    int n = m_pList->GetCount();
    int d = m_nAnchor;
    int m = 0;
    switch (kind) {
    case 2: m = -rowStep; break;
    case 3: m = rowStep; break;
    case 4: m = -step; break;
    case 5: m = step; break;
    }
    result.RemoveAll();
    if (!extend && kind != 6) {
        int p;
        if (kind == 0)
            p = 0;
        else if (kind == 1)
            p = n - 1;
        else {
            p = d + m;
            bool anySelected = false;
            for (int i = 0; i < m_selected.GetSize(); i++)
                anySelected = anySelected || m_selected[i];
            // A plain step leaves a selection from the edge it moves towards: with 3 to 5 selected
            // and a step of 1, back gives 2 and forward gives 6.
            if (anySelected)
                p = m + (m <= 0 ? FirstSelected() : LastSelected());
        }
        // An empty list gives -1, so nothing is added.
        p = n > 0 ? Clamp(p, 0, n - 1) : -1;
        if (p >= 0)
            result.Add(ScreenIndexToClipIndex(p));
        SortUnique(result);
        m_nAnchor = p;
        focus = ScreenIndexToClipIndex(p);
        anchor = ScreenIndexToClipIndex(m_nAnchor);
        return;
    }
    int first, last, f;
    if (kind == 0) {
        first = 0, last = d, f = 0;
    } else if (kind == 1) {
        first = d, last = n - 1, f = n - 1;
    } else if (kind == 6) {
        first = 0, last = n - 1, f = -1;
    } else if (m <= 0) {
        int g = FirstSelected();
        // If the selection reaches back past the anchor, its front edge moves further: anchor 5
        // with 3 to 5 selected gives 2 to 5. Otherwise the far edge comes in, and 5 to 7 becomes 5
        // to 6.
        if (g < d) {
            first = g + m, last = d, f = g + m;
        } else {
            int l = LastSelected();
            first = d, last = l + m, f = l + m;
        }
    } else {
        int g = LastSelected();
        // Mirrors the backward case: with anchor 5, 3 to 5 shrinks to 4 to 5, while 5 to 7 grows
        // to 5 to 8.
        if (d >= g) {
            int h = FirstSelected();
            first = h + m, last = d, f = h + m;
        } else {
            first = d, last = g + m, f = g + m;
        }
    }
    if (kind != 6)
        f = Clamp(f, 0, n - 1);
    // The moving edge can cross the anchor: from 5 alone, a step forward gives 6 to 5, swapped to
    // 5 to 6.
    if (first > last)
        std::swap(first, last);
    first = Clamp(first, 0, n - 1);
    last = Clamp(last, 0, n - 1);
    if (n > 0)
        AddRange(result, first, last);
    focus = f >= 0 ? ScreenIndexToClipIndex(f) : -1;
    anchor = ScreenIndexToClipIndex(d);
}

// Shift takes the range between anchor and clip and leaves the anchor alone; other clicks make the
// clip the anchor unless Control deselects it. In preview, a plain click on a selected clip keeps
// the whole selection.
void SelectionMap::SelectViaMouseClick(bool preview, int clipIndex, int keyFlags, CDWordArray& result,
                                       int& focus, int& anchor) {
    Clip* clip = m_pList->GetAt(clipIndex);
    if (!clip) {
        LogMessage("SelectionMap::SelectViaMouseClick: missing clip!\n");
        return;
    }
    int b = ClipIndexToScreenIndex(clipIndex);
    int a = m_nAnchor;
    bool control = (keyFlags & kControl) != 0;
    result.RemoveAll();
    if (control || (preview && clip->IsSelected()))
        m_pList->GetSelectedIndexArray(result);
    if (keyFlags & kShift) {
        AddRange(result, std::min(a, b), std::max(a, b));
    } else {
        if (control && clip->IsSelected() && !preview) {
            RemoveIndex(result, clipIndex);
            // -1 skips the adding below and reports no focus; the anchor keeps its place.
            b = -1;
        }
        if (b >= 0) {
            result.Add(ScreenIndexToClipIndex(b));
            SortUnique(result);
            a = m_nAnchor = b;
        }
    }
    focus = ScreenIndexToClipIndex(b);
    anchor = ScreenIndexToClipIndex(a);
}

// Control toggles each listed clip and takes precedence over Shift, which adds the list to the
// selection; with neither, the list replaces it.
void SelectionMap::SelectViaIndexList(CDWordArray& indices, int keyFlags, CDWordArray& result, int& focus,
                                      int& anchor) {
    result.RemoveAll();
    if (keyFlags & kControl) {
        m_pList->GetSelectedIndexArray(result);
        for (int i = 0; i < indices.GetSize(); i++) {
            Clip* clip = m_pList->GetAt(static_cast<int>(indices[i]));
            if (!clip) {
                LogMessage("SelectionMap::SelectViaIndexList: missing clip!\n");
                return;
            }
            if (clip->IsSelected())
                RemoveIndex(result, static_cast<int>(indices[i]));
            else
                result.Add(indices[i]);
        }
    } else {
        if (keyFlags & kShift)
            m_pList->GetSelectedIndexArray(result);
        result.Append(indices);
    }
    if (result.GetSize() == 0) {
        focus = -1;
        anchor = ScreenIndexToClipIndex(m_nAnchor);
        return;
    }
    SortUnique(result);
    // With Shift the caller's focus and anchor are left unchanged.
    if (!(keyFlags & kShift) && indices.GetSize() > 0)
        focus = anchor = static_cast<int>(indices[0]);
}
