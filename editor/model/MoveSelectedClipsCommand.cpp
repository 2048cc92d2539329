/*
 * Moves the selection by inserting the list from BeginSelectionEdit at the stored time and track,
 * then shows that time. Without a current movie, Do changes nothing and writes nothing to the
 * archive.
 */
#include "model/MoveSelectedClipsCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(MoveSelectedClipsCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MoveSelectedClipsCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    SerializeTimeAndTrack(ar, m_time, m_track);
}

void MoveSelectedClipsCommand::Do(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    ClipList* clips = movie->GetClipList();
    RefPtr<ClipList> selection = BeginSelectionEdit(*clips);
    InsertClips(selection, m_time, m_track, TRUE);
    ShowMovieTime(m_time, TRUE, 1);
    SerializeState(ar);
}
