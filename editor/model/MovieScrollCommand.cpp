/*
 * Archives a clip number after the base class's data and has the movie view, if there is one, show
 * that clip.
 */
#include "model/MovieScrollCommand.h"

#include "views/MovieView.h"

IMPLEMENT_SERIAL(MovieScrollCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MovieScrollCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    SerializeDword(ar, m_nClip);
}

void MovieScrollCommand::Do(CArchive& ar) {
    SaveState();
    if (MovieView* view = GetMovieView())
        view->ShowClip(m_nClip);
    SerializeState(ar);
}
