/*
 * Pages the movie view down between SaveState and SerializeState; without a view only those two
 * run.
 */
#include "model/MovieNextPageCommand.h"

#include "views/MovieView.h"

IMPLEMENT_SERIAL(MovieNextPageCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MovieNextPageCommand::Do(CArchive& ar) {
    SaveState();
    if (MovieView* view = GetMovieView())
        view->PageDown();
    SerializeState(ar);
}
