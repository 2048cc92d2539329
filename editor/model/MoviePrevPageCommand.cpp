/*
 * Pages the movie view up between SaveState and SerializeState; without a view only those two run.
 */
#include "model/MoviePrevPageCommand.h"

#include "views/MovieView.h"

IMPLEMENT_SERIAL(MoviePrevPageCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MoviePrevPageCommand::Do(CArchive& ar) {
    SaveState();
    if (MovieView* view = GetMovieView())
        view->PageUp();
    SerializeState(ar);
}
