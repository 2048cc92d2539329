/*
 * Supplies the picture side of the folder-opening command: the file name held in the settings,
 * empty without settings, and the opening in the graphic album, skipped when there is none.
 */
#include "views/GraphicAlbumOpenCommand.h"

#include "content/GraphicAlbum.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

IMPLEMENT_SERIAL(GraphicAlbumOpenCommand, FolderAlbumOpenCommand, VERSIONABLE_SCHEMA | 1)

CString GraphicAlbumOpenCommand::GetKeptFile() {
    Settings* settings = GetSettings();
    return settings ? settings->GetGraphicFile() : CString();
}

void GraphicAlbumOpenCommand::OpenInAlbum(const CString& path) {
    if (auto* album = GetGraphicAlbum())
        album->OpenFolder(path, TRUE);
}
