/*
 * Gives FolderAlbumOpenCommand the tape album's file from the settings and its way of opening one;
 * without settings the path is empty, without an album nothing opens.
 */
#include "views/TapeAlbumOpenCommand.h"

#include "capture/TapeAlbum.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

IMPLEMENT_SERIAL(TapeAlbumOpenCommand, FolderAlbumOpenCommand, VERSIONABLE_SCHEMA | 1)

CString TapeAlbumOpenCommand::GetKeptFile() {
    Settings* settings = GetSettings();
    return settings ? settings->GetCapturedVideoFile() : CString();
}

void TapeAlbumOpenCommand::OpenInAlbum(const CString& path) {
    if (TapeAlbum* album = GetTapeAlbum())
        album->OpenTape(path);
}
