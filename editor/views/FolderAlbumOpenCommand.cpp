/*
 * Brackets the base command with the album's file. Undo reads the archive in the order Do wrote
 * it: the previous path first, then the base's data.
 */
#include "views/FolderAlbumOpenCommand.h"

IMPLEMENT_DYNAMIC(FolderAlbumOpenCommand, AlbumOpenCommand)

void FolderAlbumOpenCommand::Do(CArchive& ar) {
    // The kept file is read before OpenInAlbum runs, as opening the new file may replace it.
    CString previous = GetKeptFile();
    ar << previous;
    AlbumOpenCommand::Do(ar);
    OpenInAlbum(m_fileName);
}

void FolderAlbumOpenCommand::Undo(CArchive& ar) {
    CString previous;
    ar >> previous;
    OpenInAlbum(previous);
    AlbumOpenCommand::Undo(ar);
}
