// The three album selection commands share their steps: record the state, clear the movie's
// selection, let the album select, point the player at the album, store the state.
#include "capture/TapeAlbum.h"
#include "content/Library.h"
#include "media/Playee.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "views/Album.h"
#include "views/AlbumSelectViaKeyboardCommand.h"
#include "views/AlbumSelectViaMouseCommand.h"
#include "views/AlbumSelectViaTrackerRectCommand.h"
#include "views/MovieView.h"

IMPLEMENT_SERIAL(AlbumSelectViaKeyboardCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(AlbumSelectViaMouseCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(AlbumSelectViaTrackerRectCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

namespace {

// Exchanges two ints as DWORDs, a before b in both directions. A negative value survives the trip:
// -1 is stored as 0xFFFFFFFF and cast back to -1.
void SerializeDwords(CArchive& ar, int& a, int& b) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(a) << static_cast<DWORD>(b);
    } else {
        DWORD x = 0, y = 0;
        ar >> x >> y;
        a = static_cast<int>(x);
        b = static_cast<int>(y);
    }
}

// SaveState has to run before the reset, while the movie's selection is still in place.
void BeginAlbumSelection(ClipListCommand& command) {
    command.SaveState();
    // Album and movie selections exclude each other.
    if (MovieView* view = GetMovieView())
        view->ResetSelection();
}

// When the rubber band selected nothing in the scene album while the movie plays from the open
// tape: the scene under the movie's position.
Timecode SceneUnderMovie(Album* album, Timecode t) {
    // Each check that fails hands back t unchanged, so the caller keeps the result of the rubber
    // band.
    TapeAlbum* tape = GetTapeAlbum();
    Player* player = GetPlayer();
    Movie* movie = Movie::GetCurrent();
    if (!album || album != tape || !player || !movie || !movie->GetPlayee() ||
        player->GetPlayee() != movie->GetPlayee() || album->GetClipList()->GetFirstSelected(FALSE))
        return t;
    ClipList* movieClips = movie->GetClipList();
    Timecode time = movie->GetPlayerTime();
    // The movie clip under the play position tells which file is on screen; its name must match
    // the open tape's name exactly, as strcmp respects case.
    Clip* shown = movieClips ? movieClips->FindClipAt(time, -1, 0, 0) : NULL;
    if (!shown || strcmp(shown->GetFileName(), tape->GetTapeName()) != 0)
        return t;
    // Converts movie time to tape time: with the clip starting at 100, trimmed by 40 and the movie
    // at 130, p is 40 + (130 - 100) = 70.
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

// The type goes before the extend flag, after the base's own data; a change of order would misread
// stored commands.
void AlbumSelectViaKeyboardCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    SerializeDwords(ar, m_nType, m_bExtend);
}

void AlbumSelectViaKeyboardCommand::Do(CArchive& ar) {
    BeginAlbumSelection(*this);
    if (Album* album = GetCurrentAlbum())
        SelectInAlbum(album->SelectViaKeyboard(m_nType, m_bExtend));
    // Runs without an album too, so the archive gets its state either way.
    SerializeState(ar);
}

void AlbumSelectViaMouseCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    // The helper takes int references, so the unsigned flags pass through a local; when storing,
    // the assignment below gives them back unchanged.
    int flags = static_cast<int>(m_nKeyFlags);
    SerializeDwords(ar, m_nClipIndex, flags);
    m_nKeyFlags = static_cast<UINT>(flags);
}

void AlbumSelectViaMouseCommand::Do(CArchive& ar) {
    BeginAlbumSelection(*this);
    if (Album* album = GetCurrentAlbum())
        SelectInAlbum(album->SelectViaMouse(m_nClipIndex, m_nKeyFlags, FALSE));
    SerializeState(ar);
}

void AlbumSelectViaTrackerRectCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        // The rectangle is stored as four raw LONGs in the order left, top, right, bottom, and the
        // loading branch rebuilds it by the same positions.
        LONG block[4] = {m_rect.left, m_rect.top, m_rect.right, m_rect.bottom};
        ar.Write(block, sizeof block);
        ar << static_cast<DWORD>(m_nKeyFlags);
    } else {
        LONG block[4] = {};
        // CArchive::Read reports a short read by its count instead of throwing as the >> operator
        // does, so the end of the data is turned into an exception here, before m_rect is touched.
        if (ar.Read(block, sizeof block) != sizeof block)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        m_rect = {block[0], block[1], block[2], block[3]};
        DWORD flags = 0;
        ar >> flags;
        m_nKeyFlags = flags;
    }
}

void AlbumSelectViaTrackerRectCommand::Do(CArchive& ar) {
    BeginAlbumSelection(*this);
    if (Album* album = GetCurrentAlbum()) {
        // The band selects first, because SceneUnderMovie steps in just when the album's list then
        // has no selected clip.
        Timecode t = album->SelectViaTrackerRect(m_rect, m_nKeyFlags, FALSE);
        SelectInAlbum(SceneUnderMovie(album, t));
    }
    SerializeState(ar);
}
