/*
 * Turns the page forward between SaveState and SerializeState, after dropping the movie's
 * selection; without a current album the state is still written.
 */
#include "views/AlbumNextPageCommand.h"

#include "content/Library.h"
#include "views/Album.h"
#include "views/MovieView.h"

IMPLEMENT_SERIAL(AlbumNextPageCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void AlbumNextPageCommand::Do(CArchive& ar) {
    SaveState();
    if (MovieView* view = GetMovieView())
        view->ResetSelection();
    if (Album* album = GetCurrentAlbum())
        album->SetPage(album->GetPage() + 1);
    SerializeState(ar);
}
