/*
 * Turns mouse positions over a track into edits of its volume envelope. An edit runs in a fixed
 * order: HitTest picks the point, the mode and the time limits, BeginDrag takes a snapshot, OnDrag
 * applies the edit to a fresh copy of it, and EndDrag or CancelDrag restores it. Between edits
 * GetVolumeList serves a cached envelope, which a change of the clip list only marks as stale.
 */
#include "audio/VolumeChanger.h"

#include <cstdlib>

#include "audio/AddVolumeSettingCommand.h"
#include "audio/ChangeVolumeSettingCommand.h"
#include "audio/DeleteVolumeSettingCommand.h"

#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "views/Timeline.h"
#include "views/Track.h"

VolumeChanger::VolumeChanger() = default;

VolumeChanger::~VolumeChanger() { Detach(); }

// Only marks the cache, so several changes in a row cost one rebuild at the next GetVolumeList.
void VolumeChanger::Update(Notifier*) { m_bStale = true; }

// The notifier is going away, so Detach must not unsubscribe from it later.
void VolumeChanger::NotifierDeleted(Notifier*) { m_pNotifier = NULL; }

void VolumeChanger::AttachTrack(Track* track) {
    // Drops the earlier subscription first, so that only one is held at a time.
    Detach();
    m_pTrack = track;
    RECT rect = track ? track->GetRect() : RECT{};
    m_nHeight = rect.bottom - rect.top;
    if (ClipList* clips = Movie::GetCurrentClipList()) {
        clips->Subscribe(this);
        m_pNotifier = clips;
    }
}

void VolumeChanger::Detach() {
    if (m_pNotifier)
        m_pNotifier->Unsubscribe(this);
    m_pNotifier = NULL;
}

VolumeList* VolumeChanger::GetVolumeList() {
    if (m_envelope && !m_bStale)
        return m_envelope;
    m_bStale = false;
    RefPtr<VolumeList> list(new VolumeList(0));
    if (ClipList* clips = Movie::GetCurrentClipList())
        list->BuildFromClips(clips, m_pTrack ? m_pTrack->GetTrackNumber() : 0);
    m_envelope = list;
    return m_envelope;
}

// Clearing the stale mark makes GetVolumeList return this list instead of rebuilding. After a null
// list it builds one.
void VolumeChanger::SetVolumeList(VolumeList* list) {
    m_envelope = RefPtr<VolumeList>(list);
    m_bStale = false;
}

BOOL VolumeChanger::HitTest(Clip* clip, UINT, int x, int y) {
    Timeline* timeline = GetTimeline();
    if (!m_bEnabled || !clip || !clip->IsHighlighted() || !m_pTrack || !timeline)
        return FALSE;
    const Timecode t = timeline->XToTime(x);
    // The clip's end passes the range test, but then the track must also have a clip at that time.
    if (t < clip->GetStart() || t > clip->GetEnd() || !m_pTrack->IsInsideClip(t))
        return FALSE;
    VolumeList* envelope = GetVolumeList();
    const int line = LevelToPixel(envelope->GetLevelAt(t), m_nHeight);
    // The mouse height goes to a level and back, so that it is rounded like the line it is
    // compared with.
    const int mouse = LevelToPixel(PixelToLevel(m_nHeight - y, m_nHeight), m_nHeight);
    if (std::abs(line - mouse) > kHitTolerance)
        return FALSE;
    const int count = envelope->GetCount();
    const Timecode last = envelope->GetDuration() - 1;
    const int nearest = envelope->FindNearest(t);
    m_nPointIndex = nearest;
    m_nCursorId = 160;
    if (std::abs(timeline->TimeToX(envelope->GetAt(nearest).GetTime()) - x) > kHitTolerance) {
        // Between points: a new point strictly between its neighbours.
        m_nHitMode = 1;
        m_nPointIndex = envelope->FindIndex(t);
        // Neighbours at 10 and 50 leave 11 to 49 for the new point.
        m_leftLimit = envelope->GetAt(m_nPointIndex).GetTime() + 1;
        m_rightLimit = m_nPointIndex >= count - 1 ? last : envelope->GetAt(m_nPointIndex + 1).GetTime() - 1;
    } else {
        // The hit modes equal editAdd and editMove, and OnDrag copies them into the current edit.
        m_nHitMode = 2;
        if (nearest == 0) {
            // The first point only changes its level.
            m_leftLimit = m_rightLimit = 0;
        } else {
            m_leftLimit = envelope->GetAt(nearest - 1).GetTime() + 1;
            m_rightLimit = nearest >= count - 1 ? last : envelope->GetAt(nearest + 1).GetTime() - 1;
            m_nCursorId = 161;
        }
    }
    // Where the track has a gap the edit stays inside the clip.
    if (m_rightLimit >= clip->GetEnd() && !m_pTrack->IsInsideClip(clip->GetEnd()))
        m_rightLimit = clip->GetEnd() - 1;
    // With the previous point at 20, a clip starting at 100 and nothing at 99, the limit rises
    // from 21 to 100.
    if (m_leftLimit < clip->GetStart() && !m_pTrack->IsInsideClip(clip->GetStart() - 1))
        m_leftLimit = clip->GetStart();
    return TRUE;
}

int VolumeChanger::DistanceToEnvelope(int x, int y) {
    Timeline* timeline = GetTimeline();
    if (!timeline)
        return 0;
    const int line = LevelToPixel(GetVolumeList()->GetLevelAt(timeline->XToTime(x)), m_nHeight);
    return std::abs(line - (m_nHeight - y));
}

// Needs a successful HitTest before it. The edit stays editNone until the first OnDrag, so a press
// and release without a move runs no command.
void VolumeChanger::BeginDrag(Clip* clip, UINT, int, int) {
    m_dragClip = RefPtr<Clip>(clip);
    m_snapshot = RefPtr<VolumeList>(GetVolumeList()->Clone());
}

BOOL VolumeChanger::OnDrag(UINT, int x, int y) {
    Timeline* timeline = GetTimeline();
    if (!IsDragging() || !timeline)
        return FALSE;
    // Every move starts again from the envelope as it was at the press.
    RefPtr<VolumeList> live(m_snapshot->Clone());
    m_envelope = live;
    m_bStale = false;
    Timecode t = timeline->XToTime(x);
    if (t > m_rightLimit)
        t = m_rightLimit;
    if (t < m_leftLimit)
        t = m_leftLimit;
    const int above = m_nHeight - y;
    m_draggedPoint = VolumeSetting(PixelToLevel(above, m_nHeight), t);
    m_nCurrentEdit = m_nHitMode;
    // In a track 40 pixels high, y of -9 gives 49 and y of 49 gives -9, both past the margin. A
    // new point is then dropped rather than deleted.
    if (above < -kDeleteMargin || above > m_nHeight + kDeleteMargin)
        m_nCurrentEdit = m_nHitMode == 2 ? editDelete : editNone;
    switch (m_nCurrentEdit) {
    case editAdd:
        live->AddVolumeSetting(m_draggedPoint);
        break;
    case editMove:
        // Deleted first, because adding the new point could shift the old one to another index.
        live->DeleteVolumeSetting(m_nPointIndex);
        live->AddVolumeSetting(m_draggedPoint);
        break;
    case editDelete:
        live->DeleteVolumeSetting(m_nPointIndex);
        break;
    default:
        break;
    }
    live->DistributeToClips(Movie::GetCurrentClipList(), TrackNumber());
    if (m_pTrack)
        m_pTrack->Invalidate(TRUE);
    return TRUE;
}

int VolumeChanger::RollBack() {
    // Saved before the reset below, as EndDrag needs it to choose the command.
    const int edit = m_nCurrentEdit;
    if (IsDragging()) {
        m_envelope = m_snapshot;
        m_bStale = false;
        if (m_snapshot)
            m_snapshot->DistributeToClips(Movie::GetCurrentClipList(), TrackNumber());
        m_dragClip = RefPtr<Clip>();
        m_snapshot = RefPtr<VolumeList>();
        m_nCurrentEdit = editNone;
    }
    return edit;
}

void VolumeChanger::EndDrag() {
    // The live changes go, and the same edit comes back as one undoable step.
    const int edit = RollBack();
    const int track = TrackNumber();
    switch (edit) {
    case editAdd:
        AddVolumeSettingCommand(track, m_draggedPoint).Execute(TRUE);
        break;
    case editMove:
        // The index counts points of the envelope at the press, which RollBack has just restored.
        ChangeVolumeSettingCommand(track, m_nPointIndex, m_draggedPoint).Execute(TRUE);
        break;
    case editDelete:
        DeleteVolumeSettingCommand(track, m_nPointIndex).Execute(TRUE);
        break;
    default:
        break;
    }
}

void VolumeChanger::CancelDrag() {
    RollBack();
    m_nCurrentEdit = editNone;
}

int VolumeChanger::TrackNumber() const { return m_pTrack ? m_pTrack->GetTrackNumber() : 0; }
