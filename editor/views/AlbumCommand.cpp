/*
 * Runs the scene edits of the tape album so that they can be undone. Do writes the page and then
 * the clip list to the archive before it calls the virtual Edit, and Undo reads them back in the
 * same order. The derived commands supply the edit by forwarding to one TapeAlbum method.
 */
#include "views/AlbumCommand.h"

#include "capture/TapeAlbum.h"
#include "model/ClipList.h"

IMPLEMENT_SERIAL(AlbumCommand, Command, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(SubdivideScenesCommand, AlbumCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CombineScenesCommand, AlbumCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(SplitSceneCommand, AlbumCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(DetectScenesCommand, AlbumCommand, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(SetAlbumThumbnailCommand, AlbumCommand, VERSIONABLE_SCHEMA | 1)

void AlbumCommand::Do(CArchive& ar) {
    TapeAlbum* album = GetTapeAlbum();
    // Without a tape album nothing is recorded or edited, and Undo likewise returns before it
    // reads.
    if (!album)
        return;
    ar << static_cast<DWORD>(album->GetPage());
    album->GetClipList()->Serialize(ar);
    Edit(*album);
}

void AlbumCommand::Undo(CArchive& ar) {
    TapeAlbum* album = GetTapeAlbum();
    if (!album)
        return;
    DWORD page = 0;
    ar >> page;
    ClipList* clips = album->GetClipList();
    clips->RemoveAll();
    clips->Serialize(ar);
    clips->FixTimes(NULL, 0, 0, 0);
    album->OnRefresh();
    album->SetPage(static_cast<int>(page));
}

// One path serves both directions: when storing, the local carries the frame count out and the
// assignment puts the same value back; when loading, it brings the stored count in.
void SubdivideScenesCommand::Serialize(CArchive& ar) {
    AlbumCommand::Serialize(ar);
    int frames = m_length.GetValue();
    SerializeDword(ar, frames);
    m_length = Timecode(frames);
}

void SubdivideScenesCommand::Edit(TapeAlbum& album) { album.SubdivideScenes(m_length); }

void CombineScenesCommand::Edit(TapeAlbum& album) { album.CombineScenes(); }

void SplitSceneCommand::Edit(TapeAlbum& album) { album.SplitScene(); }

void DetectScenesCommand::Edit(TapeAlbum& album) { album.DetectScenes(); }

void SetAlbumThumbnailCommand::Edit(TapeAlbum& album) { album.SetThumbnailAtPlayer(); }
