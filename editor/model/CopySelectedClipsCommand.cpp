#include "model/CopySelectedClipsCommand.h"

#include "media/Playee.h"
#include "model/Movie.h"

IMPLEMENT_SERIAL(CopySelectedClipsCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void CopySelectedClipsCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_time << static_cast<DWORD>(m_track);
    } else {
        DWORD track = 0;
        ar >> m_time >> track;
        m_track = static_cast<int>(track);
    }
}

void CopySelectedClipsCommand::Do(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    ClipList* clips = movie->GetClipList();
    SaveState();
    SelectTransitionNeighbours();
    RefPtr<ClipList> selection(new ClipList);
    selection->CreateSelectedList(*clips, FALSE, TRUE);
    clips->ClearSelection();
    clips->ClearHighlights();
    InsertClips(selection, m_time, m_track, FALSE);
    if (Playee* playee = movie->GetPlayee())
        playee->SetPosition(m_time);
    ShowMovieTime(m_time, TRUE, 1);
    SerializeState(ar);
}
