/*
 * Cuts the selection: clipboard first, then deletion, then the view moves to where the cut began.
 */
#include "model/CutClipsCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(CutClipsCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void CutClipsCommand::Do(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    ClipList* clips = movie->GetClipList();
    RefPtr<ClipList> cut = BeginSelectionEdit(*clips);
    cut->SetClipboard(Movie::GetClipboardFormat());
    Clip* first = clips->GetFirstSelected(FALSE);
    // Read before DeleteSelected removes the clip; -1 stands for no selected clip.
    Timecode start = first ? first->GetStart() : Timecode(-1);
    clips->DeleteSelected(m_editUndo, m_layoutUndo);
    movie->SetModifiedFlag(TRUE);
    ShowMovieTime(start, FALSE, 1);
    SerializeState(ar);
}
