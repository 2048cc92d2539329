/*
 * Keeps the overlays of one view in step with its scene tree in three steps that have to run in
 * order. Rebuild unmarks the markers, walks the tree so that those still wanted become current
 * again, and gathers the pixels of drawn leftovers in m_staleRect. Draw then takes the leftovers
 * off the screen and out of the list. InvalidateMarkers draws what is new or was overwritten,
 * using m_staleRect to find the latter. The flags m_current (wanted by the last build) and m_drawn
 * (has pixels on the screen) carry the state between the steps.
 */
#include "scene/MARKER_SET.h"

#include "app/TarsoGdi.h"

#include <algorithm>

#include "app/DEBUG_OPTIONS.h"
#include "app/PREFERENCE.h"
#include "imaging/FBUF.h"
#include "lang/KRect.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/MA_BASELINE.h"
#include "scene/MA_FIELD.h"
#include "scene/MA_IBEAM.h"
#include "scene/MA_MARKED.h"
#include "scene/MA_NEWLINE.h"
#include "scene/MA_QUAD.h"
#include "scene/MA_TAB.h"
#include "scene/MA_TABLIST.h"
#include "scene/MARKER_VIEW.h"
#include "scene/MA_HANDLE.h"
#include "scene/MA_SAFE.h"

namespace {

// The marker's pixel bounds with right and bottom taking the pixel beyond.
RECT Covered(const MARKER& marker) {
    // m_bounds names its last pixels, while a RECT ends before right and bottom: bounds from 10 to
    // 20 become 10 to 21, so that pixel 20 is repainted too.
    RECT r = marker.m_bounds;
    r.right += 1;
    r.bottom += 1;
    return r;
}

// False for a class derived from MA_HANDLE, unlike the dynamic_cast in GetActiveHandle.
BOOL ExactlyHandle(const MARKER* marker) {
    return marker->GetRuntimeClass() == RUNTIME_CLASS(MA_HANDLE);
}

// A client device context of the view with GDI batching on, closed again at scope end.
class CLIENT_DC {
public:
    explicit CLIENT_DC(MARKER_VIEW* view) : m_view(view), m_dc(view->OpenClientDC()) { TarsoGdiBatchOn(); }
    ~CLIENT_DC() {
        // Batching ends while the context is still open, the reverse of the constructor's order.
        TarsoGdiBatchOff();
        m_view->CloseClientDC(m_dc);
    }
    HDC Get() const { return m_dc; }

private:
    MARKER_VIEW* m_view;
    HDC m_dc;
};

}  // namespace

MARKER_SET::MARKER_SET(MARKER_VIEW* view) : m_view(view) {}

MARKER_SET::~MARKER_SET() { DetachMarkers(); }

void MARKER_SET::Rebuild() {
    if (m_view && m_view->IsPlaying())
        return;
    ClearCurrent();
    CollectMarkers();
    // Has to follow the walk: before it no marker is current and every drawn one would count as
    // stale.
    ComputeStaleRect();
}

void MARKER_SET::CollectMarkers() {
    // Without a document nothing becomes current again, so after Rebuild the whole list is stale
    // and the next Draw empties it.
    KGEN_DOC* doc = m_view ? m_view->GetDocument() : nullptr;
    if (!doc)
        return;
    m_walkField = nullptr;
    for (KNODE* node = doc->GetRoot(); node;) {
        if (auto* dnode = dynamic_cast<DNODE*>(node)) {
            dnode->BuildMarkers(this);
            if (auto* field = dynamic_cast<FIELD*>(dnode))
                BuildFieldMarkers(field, doc);
            else if (auto* letter = dynamic_cast<LETTER*>(dnode))
                BuildLetterMarkers(letter, doc);
        }
        // Depth first, parent before children: BuildFieldMarkers must set m_walkField and
        // m_walkMarkLetters before the walk reaches the field's letters.
        if (node->GetFirstChild())
            node = node->GetFirstChild();
        else if (node->GetNext())
            node = node->GetNext();
        else
            node = node->NextOutside(FALSE);
    }
    // Cleared only after the walk, since BuildFieldMarkers reads the flag at each field that gets
    // a handle over its marked letters.
    doc->ClearLayoutPending();
}

void MARKER_SET::ComputeStaleRect() {
    m_staleRect = RECT{0, 0, 0, 0};
    for (const KPTR<MARKER>& marker : m_markers)
        if (marker->m_drawn && !marker->m_current)
            rect_union(m_staleRect, Covered(*marker));
}

MARKER* MARKER_SET::Add(MARKER* marker) {
    if (!GetDebugOptions()->markers)
        return nullptr;
    if (!marker)
        return nullptr;
    // Already in the list: it keeps its pixels and is not placed again. Keep relies on this branch
    // when it passes an old marker.
    if (marker->m_owner == this) {
        marker->m_current = 1;
        return marker;
    }
    if (marker->m_reusable) {
        for (const KPTR<MARKER>& shown : m_markers) {
            // Reusable markers are inserted at the head, so the first other one ends the search.
            if (!shown->m_reusable)
                break;
            // A marker matched earlier in this build is current and is passed over, so two equal
            // markers built in one pass stay two entries.
            if (!shown->m_current && shown->IsEqual(marker)) {
                shown->m_current = 1;
                KOBJ::AssignId(shown);
                return shown;
            }
        }
    }
    marker->m_current = 1;
    // Set before Place, because MA_HANDLE::Place finds its view through m_owner.
    marker->m_owner = this;
    if (m_view)
        marker->Place(m_view->GetViewMatrix());
    if (marker->m_reusable)
        m_markers.emplace(m_markers.begin(), marker);
    else
        m_markers.emplace_back(marker);
    return marker;
}

void MARKER_SET::Draw(const RECT* clip) {
    const RECT inner = clip ? *clip : RECT{0, 0, 0, 0};
    MA_HANDLE* active = GetActiveHandle();
    const bool stale = std::any_of(m_markers.begin(), m_markers.end(),
                                   [](const KPTR<MARKER>& m) { return !m->m_current; });
    // A drawn active handle is work even when nothing is stale: it comes off here and
    // InvalidateMarkers draws it again over the new picture.
    if (!stale && !(active && active->m_drawn))
        return;
    if (!m_view) {
        // Without a view there is no screen: the stale markers only leave.
        std::erase_if(m_markers, [](const KPTR<MARKER>& m) {
            if (m->m_current)
                return false;
            m->m_owner = nullptr;
            return true;
        });
        return;
    }
    CLIENT_DC dc(m_view);
    // Handles are erased by drawing them a second time, which needs the pixels below unchanged, so
    // this comes before the repainting. EraseOn clears m_drawn, and the loop then drops this
    // handle without repainting its bounds.
    if (MA_HANDLE* old = GetStaleHandle())
        old->EraseOn(dc.Get());
    if (active && active->m_drawn)
        active->EraseOn(dc.Get());
    FBUF* fbuf = m_view->ViewFbuf();
    std::vector<KPTR<MARKER>> kept;
    kept.reserve(m_markers.size());
    for (KPTR<MARKER>& marker : m_markers) {
        if (marker->m_current) {
            kept.push_back(marker);
            continue;
        }
        if (marker->m_drawn) {
            const RECT covered = Covered(*marker);
            m_view->FlashRect(covered);
            if (fbuf)
                fbuf->DrawExcluding(dc.Get(), covered, inner);
        }
        // The back pointer is not counted and a node may still hold the marker after the list lets
        // go of it.
        marker->m_owner = nullptr;
    }
    m_markers.swap(kept);
}

void MARKER_SET::InvalidateMarkers(const RECT* rect) {
    RECT r{0, 0, 0, 0};
    if (rect) {
        r = *rect;
        InflateRect(&r, 4, 4);
    }
    bool changed = false;
    MARKER* safe = nullptr;
    for (const KPTR<MARKER>& marker : m_markers) {
        // A marker on the screen is left alone when it meets neither the erased pixels nor the
        // repainted rectangle grown by 4 pixels. One not yet drawn always goes on.
        if (marker->m_drawn && !marker->HitTest(m_staleRect) && !marker->HitTest(r))
            continue;
        marker->m_drawn = 0;
        changed = true;
        if (!safe && marker->GetRuntimeClass() == RUNTIME_CLASS(MA_SAFE))
            safe = marker;
    }
    if (!changed || !m_view)
        return;
    CLIENT_DC dc(m_view);
    const RECT visible = m_view->GetVisibleRect();
    if (safe) {
        safe->m_drawn = 1;
        safe->Draw(dc.Get(), visible);
    }
    for (const KPTR<MARKER>& marker : m_markers) {
        if (marker == safe || ExactlyHandle(marker))
            continue;
        RECT meet;
        // Out of view nothing is drawn and m_drawn is not set, so a marker cleared above is tried
        // again by a later call.
        if (!IntersectRect(&meet, &marker->m_bounds, &visible))
            continue;
        // When the MA_SAFE marker was redrawn, markers that kept their pixels are drawn again as
        // well, so that they stay on top of it.
        if (!safe && marker->m_drawn)
            continue;
        marker->m_drawn = 1;
        marker->Draw(dc.Get(), visible);
    }
    // Last, because the handle combines with the pixels it finds and can be taken off only while
    // these stay the same. It keeps its own m_drawn.
    if (MA_HANDLE* handle = GetActiveHandle())
        handle->Draw(dc.Get(), visible);
}

MA_HANDLE* MARKER_SET::GetActiveHandle() const {
    if (!GetDebugOptions()->markers)
        return nullptr;
    for (const KPTR<MARKER>& marker : m_markers)
        if (marker->m_current)
            if (auto* handle = dynamic_cast<MA_HANDLE*>(marker.Get()))
                return handle;
    return nullptr;
}

// Does not ask the debug option, so a handle still on the screen can be erased after markers are
// switched off.
MA_HANDLE* MARKER_SET::GetStaleHandle() const {
    for (const KPTR<MARKER>& marker : m_markers)
        if (!marker->m_current && ExactlyHandle(marker))
            return static_cast<MA_HANDLE*>(marker.Get());
    return nullptr;
}

void MARKER_SET::DetachMarkers() {
    // Markers held elsewhere outlive the set and must not point back to it.
    for (const KPTR<MARKER>& marker : m_markers)
        marker->m_owner = nullptr;
    m_markers.clear();
}

void MARKER_SET::Remove(MARKER* marker) {
    if (!marker)
        return;
    // Done before the erase, which may drop the last reference. The marker's pixels stay on the
    // screen.
    marker->m_owner = nullptr;
    std::erase_if(m_markers, [marker](const KPTR<MARKER>& m) { return m == marker; });
}

void MARKER_SET::ClearCurrent() {
    for (const KPTR<MARKER>& marker : m_markers)
        marker->m_current = 0;
}

BOOL MARKER_SET::Contains(const MARKER* marker) const {
    for (const KPTR<MARKER>& shown : m_markers)
        if (shown == marker)
            return TRUE;
    return FALSE;
}

MARKER* MARKER_SET::Keep(MARKER* built) {
    // Holds the new marker so that it is released when an old one is kept in its place.
    KPTR<MARKER> fresh(built);
    if (!fresh)
        return nullptr;
    // A marker that is not reused by equality in Add stays on the screen when the last build made
    // an equal one for the same node.
    if (!fresh->m_reusable)
        for (const KPTR<MARKER>& old : m_markers)
            if (!old->m_current && old->GetNode() == fresh->GetNode() && old->IsEqual(fresh))
                return Add(old);
    return Add(fresh);
}

void MARKER_SET::BuildFieldMarkers(FIELD* field, KGEN_DOC* doc) {
    PREFERENCE* preference = GetPreference();
    const BOOL current = doc->GetCurrentField(FALSE) == field;
    // The handle over the marked letters of the current field (a selected field has its own).
    if (!field->IsSelected() && GetCurrentLayer(doc) == field && doc->m_selectedCount > 0 &&
        field->GetFirstSelectedLetter()) {
        // While a layout is pending the handle is always a new one, even when an equal one is
        // shown.
        if (doc->IsLayoutPending())
            Add(KPTR<MARKER>(new MA_HANDLE(field)));
        else
            Keep(new MA_HANDLE(field));
    }
    m_walkField = field;
    m_walkMarkLetters = MarkLetters(field, doc);
    if (preference->m_fieldBox) {
        Keep(new MA_FIELD(field));
        if (field->GetBaseline())
            Keep(new MA_BASELINE(field));
    }
    if (preference->m_tabStops && field->GetTabCount() > 0)
        Keep(new MA_TABLIST(field));
    LETTER* cursor = field->GetCursor();
    if (preference->m_textCursor && cursor && current) {
        // Marked letters force the I-beam even when the preference asks for the box around the
        // cursor letter.
        if (preference->m_ibeam || doc->m_selectedCount > 0)
            Keep(new MA_IBEAM(cursor));
        else
            Keep(new MA_QUAD(cursor));
    }
}

int MARKER_SET::MarkLetters(FIELD* field, KGEN_DOC* doc) {
    // A small single block of marked letters in the current field is shown by the handle alone;
    // anything else marks each letter.
    if (doc->m_selectedCount <= 0 || field->IsSelected() || doc->GetCurrentField(FALSE) != field)
        return 1;
    WRECT bounds;
    if (field->GetSelectionBounds(&bounds) != 0)
        return 1;
    D4MATRIX world;
    field->GetWorldMatrix(world);
    // The block is measured in world units, so the scale and rotation of the field count.
    bounds.Transform(world);
    const CANVAS& canvas = CANVAS::Current();
    // A tenth of the canvas height limits both directions: with top 240 and bottom -240 the block
    // may be 48 wide and 48 high.
    const double limit = 0.1 * (canvas.top - canvas.bottom);
    if (bounds.right - bounds.left > limit || bounds.top - bounds.bottom > limit)
        return 1;
    // One block: the marked letters follow one another (a block across row ends is one run of
    // letters).
    int runs = 0;
    // Counts the changes from unmarked to marked: off, on, on, off, on gives two runs, so the
    // result is 1 and each letter is hatched.
    BOOL inRun = FALSE;
    for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next()) {
        if (l->IsSelected() && !inRun)
            runs++;
        inRun = l->IsSelected();
    }
    return runs == 1 ? 0 : 1;
}

void MARKER_SET::BuildLetterMarkers(LETTER* letter, KGEN_DOC* doc) {
    FIELD* field = letter->GetField();
    if (!field)
        return;
    const BOOL marked = letter->IsSelected() && (field != m_walkField || m_walkMarkLetters);
    // An unmarked letter goes on only as a break in the current field, where its symbol shows
    // without marking.
    if (!marked && (!letter->Is(LF_BREAK) || doc->GetCurrentField(FALSE) != field))
        return;
    // Only letters on the canvas are marked; a row's end only while its place is on it.
    const WRECT canvas = doc->GetCanvasBox();
    const WRECT& screen = letter->GetScreenRect();
    // An empty rectangle has no area to intersect, so such a letter is not turned away by the
    // overlap test.
    const BOOL emptyScreen = screen.left == screen.right || screen.top == screen.bottom;
    WRECT meet;
    if (!emptyScreen && !meet.SetIntersection(screen, canvas))
        return;
    if (letter->Is(LF_RUN_END) && !(canvas.left <= letter->m_x && letter->m_x <= canvas.right &&
                                    canvas.bottom <= letter->m_y && letter->m_y <= canvas.top))
        return;
    PREFERENCE* preference = GetPreference();
    // A marked newline or tab gets its own symbol or, with that preference off, nothing; it never
    // reaches the hatching in the default case.
    switch (letter->GetCode()) {
    case 10:
        if (preference->m_hardReturn)
            Keep(new MA_NEWLINE(letter));
        break;
    case 1: case 2: case 3: case 5: case 9: case 11:
        if (preference->m_tabStops)
            Keep(new MA_TAB(letter));
        break;
    default:
        if (marked)
            Keep(new MA_MARKED(letter));
        break;
    }
}
