/*
 * Duplicates the selection at a stored time and track, then moves the player and the shown time
 * there.
 */
#include "model/CopySelectedClipsCommand.h"

#include "media/Playee.h"
#include "model/Movie.h"

IMPLEMENT_SERIAL(CopySelectedClipsCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void CopySelectedClipsCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    SerializeTimeAndTrack(ar, m_time, m_track);
}

void CopySelectedClipsCommand::Do(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    ClipList* clips = movie->GetClipList();
    // Taken before ClearSelection, which would leave nothing to copy; the list returned here is
    // what InsertClips receives.
    RefPtr<ClipList> selection = BeginSelectionEdit(*clips);
    clips->ClearSelection();
    clips->ClearHighlights();
    InsertClips(selection, m_time, m_track, FALSE);
    if (Playee* playee = movie->GetPlayee())
        playee->SetPosition(m_time);
    ShowMovieTime(m_time, TRUE, 1);
    SerializeState(ar);
}
