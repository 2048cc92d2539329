// MARKER_SET: the markers shown over one graphic view. It is rebuilt from the scene tree whenever
// the view prepares an update: a marker equal to one already shown keeps the one on the screen,
// markers no longer built are erased by repainting their pixels from the view's frame buffer, and
// new or overwritten ones are drawn over the rendered picture. Reusable markers stand at the head
// of the list, the others at its tail.
#pragma once
#include <vector>

#include "lang/KPTR.h"
#include "scene/MARKER.h"

class FIELD;
class KGEN_DOC;
class LETTER;
class MA_HANDLE;
class MARKER_VIEW;

class MARKER_SET {
public:
    explicit MARKER_SET(MARKER_VIEW* view = nullptr);
    ~MARKER_SET();
    MARKER_SET(const MARKER_SET&) = delete;
    MARKER_SET& operator=(const MARKER_SET&) = delete;

    // Rebuilds the markers of the view's document; nothing while the sequence player plays.
    void Rebuild();
    // The nodes' entry: the marker that stays in the set (an equal reusable one already shown, or
    // this one, placed); null when markers are switched off or for null.
    MARKER* Add(MARKER* marker);
    // Erases the markers the last rebuild left out (except inside clip, which the caller repaints)
    // and takes them out.
    void Draw(const RECT* clip);
    // Draws again every marker the repaint of rect overwrote, and every marker not yet drawn.
    void InvalidateMarkers(const RECT* rect);
    // The first current handle, or null.
    MA_HANDLE* GetActiveHandle() const;
    // The first handle (exact class) that is not current, or null.
    MA_HANDLE* GetStaleHandle() const;
    void DetachMarkers();
    void Remove(MARKER* marker);
    void ClearCurrent();
    void CollectMarkers();
    void ComputeStaleRect();

    BOOL Contains(const MARKER* marker) const;
    int Count() const { return static_cast<int>(m_markers.size()); }
    void RemoveAll() { DetachMarkers(); }
    const std::vector<KPTR<MARKER>>& GetMarkers() const { return m_markers; }
    const RECT& GetStaleRect() const { return m_staleRect; }
    MARKER_VIEW* GetView() const { return m_view; }

private:
    // The markers of a text field (its frame, baseline, tab stops, text cursor and the handle over
    // its marked letters) and of a letter (newline and tab symbols, hatching when marked), by the
    // preferences that show them.
    void BuildFieldMarkers(FIELD* field, KGEN_DOC* doc);
    void BuildLetterMarkers(LETTER* letter, KGEN_DOC* doc);
    // 0 when the marked letters of the field are a small single block, which the handle alone
    // shows; else 1 (each marked letter is hatched).
    int MarkLetters(FIELD* field, KGEN_DOC* doc);
    // Add, but a marker equal to one the last build made for the same node is kept instead.
    MARKER* Keep(MARKER* built);

    std::vector<KPTR<MARKER>> m_markers;
    MARKER_VIEW* m_view;
    RECT m_staleRect{0, 0, 0, 0};
    // During the tree walk: the field whose letters come next, and whether they mark themselves.
    FIELD* m_walkField = nullptr;
    int m_walkMarkLetters = 1;
};
