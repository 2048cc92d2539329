/*
 * Carries out a stored click on the movie view as a command. Do saves the state, clears the
 * album's highlight, lets the view make the selection, shows the resulting time and then writes
 * the state to the archive.
 */
#include "model/MovieSelectViaMouseCommand.h"

#include "content/Library.h"
#include "views/Album.h"
#include "views/MovieView.h"

IMPLEMENT_SERIAL(MovieSelectViaMouseCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MovieSelectViaMouseCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nFirst) << static_cast<DWORD>(m_nSecond) << m_time;
    } else {
        DWORD first = 0, second = 0;
        // Same order and DWORD width as the storing branch; a change to one needs the other.
        ar >> first >> second >> m_time;
        m_nFirst = static_cast<int>(first);
        m_nSecond = static_cast<int>(second);
    }
}

void MovieSelectViaMouseCommand::Do(CArchive& ar) {
    SaveState();
    Album* album = GetCurrentAlbum();
    if (album && album->GetClipList()->HasHighlighted())
        album->ClearSelection();
    MovieView* view = GetMovieView();
    Timecode time = view ? view->SelectViaMouse(m_nFirst, m_nSecond, 0) : Timecode(-1);
    time = ChooseShowTime(time, m_time);
    ShowMovieTime(time, TRUE, 0);
    SerializeState(ar);
}
