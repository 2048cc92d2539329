#include "model/MoveSelectedClipsCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(MoveSelectedClipsCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MoveSelectedClipsCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_time << static_cast<DWORD>(m_track);
    } else {
        DWORD track = 0;
        ar >> m_time >> track;
        m_track = static_cast<int>(track);
    }
}

void MoveSelectedClipsCommand::Do(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    ClipList* clips = movie->GetClipList();
    SaveState();
    SelectTransitionNeighbours();
    RefPtr<ClipList> selection(new ClipList);
    selection->CreateSelectedList(*clips, FALSE, TRUE);
    InsertClips(selection, m_time, m_track, TRUE);
    ShowMovieTime(m_time, TRUE, 1);
    SerializeState(ar);
}
