/*
 * Switches the library's album kind and points the player at the new album's playee. Do writes the
 * old kind ahead of the state from SerializeState, so Undo must read the kind before it calls the
 * base class.
 */
#include "views/SetAlbumTypeCommand.h"

#include "content/Library.h"
#include "media/Player.h"
#include "views/Album.h"
#include "views/MovieView.h"

IMPLEMENT_SERIAL(SetAlbumTypeCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void SetAlbumTypeCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    SerializeDword(ar, m_nType);
}

UINT SetAlbumTypeCommand::GetNameId() {
    switch (m_nType) {
    // Kinds 0 and 4 share one command name.
    case 0:
    case 4: return 50303;
    case 1: return 50304;
    case 2: return 50305;
    case 3: return 50306;
    default: return 0;
    }
}

void SetAlbumTypeCommand::Do(CArchive& ar) {
    SaveState();
    if (MovieView* view = GetMovieView())
        view->ResetSelection();
    Library* library = GetLibrary(0);
    ar << static_cast<DWORD>(library ? library->GetPageType() : 0);
    if (library)
        library->SelectAlbum(m_nType);
    // Fetched after SelectAlbum, so the player gets the playee of the album now current, if it has
    // one.
    Album* album = GetCurrentAlbum();
    if (Player* player = GetPlayer())
        if (album && album->GetPlayee())
            player->SetPlayee(album->GetPlayee());
    SerializeState(ar);
}

void SetAlbumTypeCommand::Undo(CArchive& ar) {
    DWORD old = 0;
    ar >> old;
    // The old kind first, so that the page and selection land in the album that was current.
    if (Library* library = GetLibrary(0))
        library->SelectAlbum(static_cast<int>(old));
    ClipListCommand::Undo(ar);
}
