/*
 * Frames the virtual SelectIn: state saved first, derived selection made, its time passed to
 * SelectInAlbum, state written last even without an album.
 */
#include "views/AlbumSelectCommand.h"

#include "content/Library.h"
#include "views/Album.h"
#include "views/MovieView.h"

IMPLEMENT_DYNAMIC(AlbumSelectCommand, ClipListCommand)

void AlbumSelectCommand::Do(CArchive& ar) {
    SaveState();
    // Album and movie selections exclude each other.
    if (MovieView* view = GetMovieView())
        view->ResetSelection();
    if (Album* album = GetCurrentAlbum())
        SelectInAlbum(SelectIn(album));
    SerializeState(ar);
}
