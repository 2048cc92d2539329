#include "views/GraphicAlbumOpenCommand.h"

#include "content/GraphicAlbum.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

IMPLEMENT_SERIAL(GraphicAlbumOpenCommand, AlbumOpenCommand, VERSIONABLE_SCHEMA | 1)

void GraphicAlbumOpenCommand::Do(CArchive& ar) {
    Settings* settings = GetSettings();
    CString previous = settings ? settings->GetGraphicFile() : CString();
    ar << previous;
    AlbumOpenCommand::Do(ar);
    if (auto* album = GetGraphicAlbum())
        album->OpenFolder(m_fileName, TRUE);
}

void GraphicAlbumOpenCommand::Undo(CArchive& ar) {
    CString previous;
    ar >> previous;
    if (auto* album = GetGraphicAlbum())
        album->OpenFolder(previous, TRUE);
    AlbumOpenCommand::Undo(ar);
}
