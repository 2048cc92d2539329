/*
 * Carries what the undoable envelope edits of a track have in common. Doing an edit ends in Apply,
 * which spreads the track envelope over the clips, repaints the row, informs the player or the
 * clips and saves the state; undoing ends in UndoTail, which spreads the restored envelope and
 * lets the base class undo the rest. Both work on the current movie and its clip list and pass
 * over whatever is absent.
 */
#include "audio/VolumeCommand.h"

#include "audio/VolumeList.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "model/RefPtr.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/Track.h"

IMPLEMENT_SERIAL(VolumeCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void VolumeCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    m_setting.Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_nTrack) << static_cast<LONG>(m_nIndex);
    } else {
        LONG track = 0, index = 0;
        ar >> track >> index;
        m_nTrack = track;
        m_nIndex = index;
    }
}

VolumeList* VolumeCommand::GetTrackVolumeList() const {
    Movie* movie = Movie::GetCurrent();
    return movie ? movie->GetTrackVolumeList(m_nTrack) : NULL;
}

void VolumeCommand::Apply(CArchive& ar) {
    RefPtr<VolumeList> envelope(GetTrackVolumeList());
    ClipList* clips = Movie::GetCurrentClipList();
    if (envelope)
        envelope->DistributeToClips(clips, m_nTrack);
    Timeline* timeline = GetTimeline();
    // Track 0 is drawn on row 2 of the timeline, as in the volume panel.
    if (Track* track = timeline ? timeline->GetTrack(m_nTrack == 0 ? 2 : m_nTrack) : NULL) {
        track->Update(clips);
        track->Invalidate(TRUE);
    }
    Player* player = GetPlayer();
    if (player && player->IsPlaying() && player->GetPlayerWnd())
        player->GetPlayerWnd()->SetVolumeList(envelope, m_nTrack);
    else if (clips)
        clips->Notify();
    if (Movie* movie = Movie::GetCurrent())
        movie->SetModifiedFlag(TRUE);
    SerializeState(ar);
}

// The undo data is read in the order it was written. DoOnWholeEnvelope stores the envelope before
// Apply appends the state, so LoadEnvelope has to run before this method hands the archive to the
// base. With NULL the clips keep their envelopes up to the base's undo.
void VolumeCommand::UndoTail(CArchive& ar, VolumeList* restored) {
    ClipList* clips = Movie::GetCurrentClipList();
    if (restored)
        restored->DistributeToClips(clips, m_nTrack);
    if (clips)
        clips->Notify();
    ClipListCommand::Undo(ar);
}

void VolumeCommand::Undo(CArchive& ar) { UndoTail(ar, NULL); }

void VolumeCommand::Redo(CArchive& ar) {
    Do(ar);
    if (Toolbox* toolbox = GetToolbox(0))
        toolbox->RefreshCurrentTool();
}

// Only edits of the same track fold into one step. A merged step keeps the newest command with the
// oldest undo data: across tracks its undo would spread one track's stored envelope over the other
// track and leave the first track's edit in place, losing both envelopes.
BOOL VolumeCommand::CanMergeWith(Command* older) {
    auto* other = dynamic_cast<VolumeCommand*>(older);
    return other && other->m_nTrack == m_nTrack;
}

void VolumeCommand::StoreEnvelope(CArchive& ar, VolumeList* envelope) { ar.WriteObject(envelope); }

RefPtr<VolumeList> VolumeCommand::LoadEnvelope(CArchive& ar) {
    return RefPtr<VolumeList>(static_cast<VolumeList*>(ar.ReadObject(RUNTIME_CLASS(VolumeList))));
}
