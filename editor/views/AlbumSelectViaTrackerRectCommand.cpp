/*
 * Selects by rubber band and, when that leaves the scene album without a selection, falls back to
 * the scene the movie is showing. SelectIn runs the two steps in that order and returns the time
 * that the base's Do passes on. Serialize keeps the band and the key flags, so a stored command
 * can be loaded again.
 */
#include "views/AlbumSelectViaTrackerRectCommand.h"

#include "capture/TapeAlbum.h"
#include "content/Library.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "views/Album.h"
#include "views/MovieView.h"

IMPLEMENT_SERIAL(AlbumSelectViaTrackerRectCommand, AlbumSelectCommand, VERSIONABLE_SCHEMA | 1)

namespace {

// When the rubber band selected nothing in the scene album while the movie plays from the open
// tape: the scene under the movie's position.
Timecode SceneUnderMovie(Album* album, Timecode t) {
    TapeAlbum* tape = GetTapeAlbum();
    Player* player = GetPlayer();
    Movie* movie = Movie::GetCurrent();
    // The fallback needs the tape album as the current one, the movie's playee in the player and
    // no selected clip in the album.
    if (!album || album != tape || !player || !movie || !movie->GetPlayee() ||
        player->GetPlayee() != movie->GetPlayee() || album->GetClipList()->GetFirstSelected(FALSE))
        return t;
    ClipList* movieClips = movie->GetClipList();
    Timecode time = movie->GetPlayerTime();
    Clip* shown = movieClips ? movieClips->FindClipAt(time, -1, 0, 0) : NULL;
    if (!shown || strcmp(shown->GetFileName(), tape->GetTapeName()) != 0)
        return t;
    // Moves from movie time to tape time: a clip that starts at 200 with a trim start of 50 shows
    // tape frame 50 + (215 - 200) = 65 at movie time 215.
    Timecode p = shown->GetTrimStart() + (time - shown->GetStart()).GetValue();
    Clip* scene = album->GetClipList()->FindClipAt(p, -1, 0, 0);
    if (!scene)
        return t;
    scene->SetSelected(TRUE);
    album->RedrawChangedSnapshots(TRUE);
    scene->SetHighlighted(TRUE);
    return p;
}

}  // namespace

void AlbumSelectViaTrackerRectCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        LONG block[4] = {m_rect.left, m_rect.top, m_rect.right, m_rect.bottom};
        ar.Write(block, sizeof block);
        ar << static_cast<DWORD>(m_nKeyFlags);
    } else {
        LONG block[4] = {};
        // Read returns a short count without throwing, so it is checked before the rectangle is
        // taken over.
        if (ar.Read(block, sizeof block) != sizeof block)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        m_rect = {block[0], block[1], block[2], block[3]};
        DWORD flags = 0;
        ar >> flags;
        m_nKeyFlags = flags;
    }
}

Timecode AlbumSelectViaTrackerRectCommand::SelectIn(Album* album) {
    Timecode t = album->SelectViaTrackerRect(m_rect, m_nKeyFlags, FALSE);
    return SceneUnderMovie(album, t);
}
