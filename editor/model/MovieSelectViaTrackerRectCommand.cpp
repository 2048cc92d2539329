/*
 * Carries out a stored rubber-band selection as a command. Do saves the state, clears the album's
 * highlight, hands rectangle and flags to the movie view, shows the time it returns and writes the
 * state last.
 */
#include "model/MovieSelectViaTrackerRectCommand.h"

#include "content/Library.h"
#include "views/Album.h"
#include "views/MovieView.h"

IMPLEMENT_SERIAL(MovieSelectViaTrackerRectCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MovieSelectViaTrackerRectCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar.Write(&m_rect, sizeof m_rect);
        ar << static_cast<DWORD>(m_nFlags);
    } else {
        // CArchive::Read reports a short read by its count, unlike the extraction operators, so
        // the exception is thrown here.
        if (ar.Read(&m_rect, sizeof m_rect) != sizeof m_rect)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        DWORD flags = 0;
        ar >> flags;
        m_nFlags = static_cast<int>(flags);
    }
}

void MovieSelectViaTrackerRectCommand::Do(CArchive& ar) {
    SaveState();
    Album* album = GetCurrentAlbum();
    if (album && album->GetClipList()->HasHighlighted())
        album->ClearSelection();
    MovieView* view = GetMovieView();
    Timecode time = view ? view->SelectViaTrackerRect(m_rect, m_nFlags, 0) : Timecode(-1);
    ShowMovieTime(time, TRUE, 0);
    SerializeState(ar);
}
