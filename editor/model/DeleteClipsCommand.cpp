/*
 * Deletes the selection, widened by its transition neighbours, and archives the state for undo.
 */
#include "model/DeleteClipsCommand.h"

#include "model/Movie.h"
#include "views/MovieView.h"

IMPLEMENT_SERIAL(DeleteClipsCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void DeleteClipsCommand::Do(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    ClipList* clips = movie->GetClipList();
    SaveState();
    SelectTransitionNeighbours();
    // Looked up after the selection is widened and before it is deleted, so the start may be that
    // of an added neighbour.
    Clip* first = clips->GetFirstSelected(FALSE);
    Timecode start = first ? first->GetStart() : Timecode(-1);
    clips->DeleteSelected(m_editUndo, m_layoutUndo);
    movie->SetModifiedFlag(TRUE);
    if (MovieView* view = GetMovieView())
        view->FollowPlayer();
    ShowMovieTime(start, FALSE, 1);
    SerializeState(ar);
}
