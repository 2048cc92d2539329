/*
 * Turns an OLE drag over a track window into a snapped drop time, a drop effect and a marker, and
 * hands the clips to that track on the drop. Entering reads the offer once; the moves that follow
 * reuse the stored clips, length and offset. The candidate time and track are kept in the
 * timeline, so they must be stored there before the effect is worked out.
 */
#include "views/TrackDropTarget.h"

#include "content/Library.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/InsertClipsCommand.h"
#include "model/Movie.h"
#include "views/Timeline.h"
#include "views/Track.h"

TrackDropTarget::TrackDropTarget() : m_clips(new ClipList) {}

TrackDropTarget::~TrackDropTarget() = default;

void TrackDropTarget::ReadDragData(COleDataObject* data, CPoint) {
    m_clips->RemoveAll();
    m_nGrabOffset = 0;
    m_nWidth = 0;
    m_length = 0;
    m_nKind = ReadClipOffer(*data, m_clips);
    if (m_nKind == 0)
        return;
    Timeline* timeline = GetTimeline();
    if (m_nKind == 2 && timeline) {
        ClipList* movie = Movie::GetCurrentClipList();
        Clip* earliest = movie ? movie->FindEarliest(3) : NULL;
        Timecode start = earliest ? earliest->GetStart() : Timecode(0);
        // Pixels from the grab point to the start of the earliest clip: a start at x 100 grabbed
        // at x 130 gives -30, so a pointer at x 230 asks for the time at x 200.
        m_nGrabOffset = timeline->TimeToX(start) - timeline->GetGrabPoint().x;
    }
    m_length = m_clips->GetLength();
    if (timeline)
        m_nWidth = timeline->DurationToPixels(m_length.GetValue());
}

DROPEFFECT TrackDropTarget::GetDropEffect(CWnd* window, COleDataObject*, DWORD keyState, CPoint) {
    Track* track = dynamic_cast<Track*>(window);
    Timeline* timeline = GetTimeline();
    if (!track || !timeline || m_nKind == 0)
        return DROPEFFECT_NONE;
    // The command is only asked whether it could run and is never executed here. It takes time and
    // track from the timeline, so OnDragOver must call SetDropTime first.
    InsertClipsCommand probe(m_clips, timeline->GetDropTime(), timeline->GetDropTrack());
    BOOL can = probe.CanDo();
    if (!can)
        return DROPEFFECT_NONE;
    if (m_nKind == 1)
        return DROPEFFECT_COPY;
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT TrackDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
    ReadDragData(data, point);
    return OnDragOver(window, data, keyState, point);
}

DROPEFFECT TrackDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
    Track* track = dynamic_cast<Track*>(window);
    Timeline* timeline = GetTimeline();
    if (!track || !timeline)
        return DROPEFFECT_NONE;
    ClipList* movie = Movie::GetCurrentClipList();
    Timecode t = timeline->XToTime(point.x + m_nGrabOffset);
    // Drops never land after the movie's end.
    if (movie && t >= movie->GetLength())
        t = movie->GetLength();
    Timecode s = t;
    track->Snap(s, m_length, m_clips);
    timeline->SetDropTime(s, track->GetTrackNumber());
    DROPEFFECT effect = GetDropEffect(window, data, keyState, point);
    // A refused place gets the unsnapped time back, so the refusal marker follows the pointer
    // instead of a clip edge.
    if (effect == DROPEFFECT_NONE)
        timeline->SetDropTime(t, track->GetTrackNumber());
    if (track->IsNearEdge(point.x, point.y) && timeline->AutoScroll(point.x)) {
        // Forgetting the effect makes the next accepted move draw its marker again, even at an
        // unchanged x.
        m_lastEffect = 0;
        return DROPEFFECT_NONE;
    }
    int x = timeline->TimeToX(timeline->GetDropTime());
    // Marks are redrawn only when position or effect changed, as this runs for every move of the
    // drag.
    if (x == m_nLastX && effect == m_lastEffect)
        return effect;
    timeline->ClearMarks();
    int kind = 0;
    CString message;
    if (effect == DROPEFFECT_NONE)
        kind = 2;
    else if (track->CheckDropWarning(timeline->GetDropTime(), m_length, m_clips, &message))
        kind = 1;
    timeline->MarkRange(x, x + m_nWidth, track, kind);
    m_lastEffect = effect;
    m_nLastX = x;
    return effect;
}

void TrackDropTarget::OnDragLeave(CWnd*) {
    if (Timeline* timeline = GetTimeline())
        timeline->ClearMarks();
    m_lastEffect = 0;
    m_nLastX = -1;
}

BOOL TrackDropTarget::OnDrop(CWnd* window, COleDataObject*, DROPEFFECT effect, CPoint point) {
    // Clears the marks and the remembered position only; kind and clips survive and are used
    // below.
    OnDragLeave(window);
    if (Track* track = dynamic_cast<Track*>(window)) {
        if (m_nKind == 1)
            track->InsertDroppedClips(m_clips, effect, point);
        else if (m_nKind == 2)
            track->MoveDroppedClips(m_clips, effect, point);
    }
    return TRUE;
}
