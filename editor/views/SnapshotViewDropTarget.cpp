/*
 * Follows one drag from its entry to the drop. Entering reads the offered clips into m_clips and
 * m_nKind, and the later calls reuse them without reading the data again. Each move asks the view
 * for a place and probes it with an insert command that is not executed. m_shownEffect tells
 * whether a marker is on screen, so that it is erased before the view scrolls or the drag ends.
 */
#include "views/SnapshotViewDropTarget.h"

#include "content/Library.h"
#include "model/InsertClipsCommand.h"
#include "model/Movie.h"
#include "views/SnapshotView.h"

SnapshotViewDropTarget::SnapshotViewDropTarget() : m_clips(new ClipList) {}

BOOL SnapshotViewDropTarget::LoadClips(COleDataObject* data) {
    // A fresh list keeps the clips of an earlier drag out of this offer.
    m_clips = RefPtr<ClipList>(new ClipList);
    m_nKind = ReadClipOffer(*data, m_clips);
    m_bSingleTransition = m_clips->IsSingleTransition();
    return m_bSingleTransition;
}

DROPEFFECT SnapshotViewDropTarget::GetDropEffect(COleDataObject*, DWORD keyState, int x, int y) {
    SnapshotView* view = GetSnapshotView();
    if (!view || m_nKind == 0 || m_clips->GetCount() == 0)
        return DROPEFFECT_NONE;
    Timecode time = 0;
    int track = 0;
    if (!view->FindDropPosition(m_clips, x, y, time, track))
        return DROPEFFECT_NONE;
    InsertClipsCommand probe(m_clips, time, track);
    if (!probe.CanDo())
        return DROPEFFECT_NONE;
    if (m_nKind == 1)
        return DROPEFFECT_COPY;
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT SnapshotViewDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
    // Scrolling stays off until the cursor has been inside the rows, so a drag entering across the
    // top edge does not scroll on its way in.
    m_bArmed = FALSE;
    LoadClips(data);
    return OnDragOver(window, data, keyState, point);
}

DROPEFFECT SnapshotViewDropTarget::OnDragOver(CWnd*, COleDataObject* data, DWORD keyState, CPoint point) {
    SnapshotView* view = GetSnapshotView();
    if (!view)
        return DROPEFFECT_NONE;
    DROPEFFECT effect = GetDropEffect(data, keyState, point.x, point.y);
    if (!view->IsOutsideRows(point.y)) {
        m_bArmed = TRUE;
    } else if (m_bArmed) {
        if (m_shownEffect)
            view->EraseDropMarker();
        view->AutoScroll(point.x, point.y);
        m_shownEffect = 0;
    }
    // OLE calls this repeatedly even for a resting cursor; an unchanged point leaves the marker
    // alone and avoids flicker.
    if (point.x == m_nLastX && point.y == m_nLastY)
        return effect;
    if (m_shownEffect)
        view->EraseDropMarker();
    m_shownEffect = effect;
    if (!effect)
        return DROPEFFECT_NONE;
    m_nLastX = point.x;
    m_nLastY = point.y;
    Timecode time = 0;
    int track = 0;
    view->FindDropPosition(m_clips, point.x, point.y, time, track);
    view->DrawDropMarker(time, track, m_bSingleTransition != FALSE);
    return effect;
}

void SnapshotViewDropTarget::OnDragLeave(CWnd*) {
    if (m_shownEffect)
        if (SnapshotView* view = GetSnapshotView())
            view->EraseDropMarker();
    m_shownEffect = 0;
    m_nLastX = m_nLastY = -1;
}

BOOL SnapshotViewDropTarget::OnDrop(CWnd* window, COleDataObject*, DROPEFFECT effect, CPoint point) {
    // Takes the marker away before the command changes the cells under it.
    OnDragLeave(window);
    SnapshotView* view = GetSnapshotView();
    if (!view)
        return TRUE;
    if (m_nKind == 1)
        view->DropLibraryClips(m_clips, effect, point.x, point.y);
    else if (m_nKind == 2)
        view->DropMovieClips(m_clips, effect, point.x, point.y);
    return TRUE;
}
