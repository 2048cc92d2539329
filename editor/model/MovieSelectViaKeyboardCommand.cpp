/*
 * Clears the album's selection if it has highlighted clips, passes the key and flags to the movie
 * view and shows the time the view returns.
 */
#include "model/MovieSelectViaKeyboardCommand.h"

#include "content/Library.h"
#include "views/Album.h"
#include "views/MovieView.h"

IMPLEMENT_SERIAL(MovieSelectViaKeyboardCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MovieSelectViaKeyboardCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        // Key first, then flags, both as DWORD; loading must keep this order.
        ar << static_cast<DWORD>(m_nKey) << static_cast<DWORD>(m_nFlags);
    } else {
        DWORD key = 0, flags = 0;
        ar >> key >> flags;
        m_nKey = static_cast<int>(key);
        m_nFlags = static_cast<int>(flags);
    }
}

void MovieSelectViaKeyboardCommand::Do(CArchive& ar) {
    SaveState();
    Album* album = GetCurrentAlbum();
    if (album && album->GetClipList()->HasHighlighted())
        album->ClearSelection();
    MovieView* view = GetMovieView();
    // Without a movie view the time passed on is -1.
    Timecode time = view ? view->SelectViaKeyboard(m_nKey, m_nFlags) : Timecode(-1);
    ShowMovieTime(time, TRUE, 0);
    SerializeState(ar);
}
