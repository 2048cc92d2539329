#include "views/SoundEffectAlbumOpenCommand.h"

#include "content/SoundEffectAlbum.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

IMPLEMENT_SERIAL(SoundEffectAlbumOpenCommand, AlbumOpenCommand, VERSIONABLE_SCHEMA | 1)

void SoundEffectAlbumOpenCommand::Do(CArchive& ar) {
    Settings* settings = GetSettings();
    CString previous = settings ? settings->GetSoundFile() : CString();
    ar << previous;
    AlbumOpenCommand::Do(ar);
    if (auto* album = GetSoundEffectAlbum())
        album->OpenFolder(m_fileName, TRUE);
}

void SoundEffectAlbumOpenCommand::Undo(CArchive& ar) {
    CString previous;
    ar >> previous;
    if (auto* album = GetSoundEffectAlbum())
        album->OpenFolder(previous, TRUE);
    AlbumOpenCommand::Undo(ar);
}
