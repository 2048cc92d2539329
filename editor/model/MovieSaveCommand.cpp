/*
 * Writes the movie to m_path, keeps the result in m_bSuccess and redraws the title bar whether or
 * not the write succeeded; without a movie it does nothing.
 */
#include "model/MovieSaveCommand.h"

#include "model/Movie.h"
#include "views/MovieWnd.h"

IMPLEMENT_SERIAL(MovieSaveCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MovieSaveCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring())
        ar << m_path;
    else
        ar >> m_path;
}

void MovieSaveCommand::Do(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    SaveState();
    m_bSuccess = movie->SaveToFile(m_path);
    if (MovieWnd* wnd = GetMovieWnd())
        wnd->RedrawTitleBar();
    SerializeState(ar);
}
