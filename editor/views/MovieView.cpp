#include "views/MovieView.h"

#include "media/Playee.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "views/MovieWnd.h"

Timecode MovieView::SelectViaKeyboard(int, int) {
    m_nSelectCalls++;
    return -1;
}

Timecode MovieView::SelectViaMouse(int, int, int) {
    m_nSelectCalls++;
    return -1;
}

Timecode MovieView::SelectViaTrackerRect(RECT, int, int) {
    m_nSelectCalls++;
    return -1;
}

void MovieView::FollowPlayer() {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    Clip* clip = movie->GetClipList()->FindClipAt(movie->GetPlayerTime(), -1, 0, 0);
    if (clip) {
        int index = 0;
        for (POSITION pos = movie->GetClipList()->GetClips().GetHeadPosition(); pos; index++)
            if (movie->GetClipList()->GetClips().GetNext(pos) == clip)
                break;
        ShowClip(index);
    }
}

void MovieView::ResetSelection() {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    clips->ClearHighlights();
    RedrawChangedClips(true);
    clips->ClearSelection();
}

MovieView* GetMovieView() {
    MovieWnd* wnd = GetMovieWnd();
    return wnd ? wnd->GetCurrentView() : NULL;
}
