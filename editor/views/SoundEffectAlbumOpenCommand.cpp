/*
 * Supplies the sound-specific steps of a folder album command: the kept file comes from the
 * settings, empty without them, and opening does nothing without a sound-effect album.
 */
#include "views/SoundEffectAlbumOpenCommand.h"

#include "content/SoundEffectAlbum.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

IMPLEMENT_SERIAL(SoundEffectAlbumOpenCommand, FolderAlbumOpenCommand, VERSIONABLE_SCHEMA | 1)

CString SoundEffectAlbumOpenCommand::GetKeptFile() {
    Settings* settings = GetSettings();
    return settings ? settings->GetSoundFile() : CString();
}

void SoundEffectAlbumOpenCommand::OpenInAlbum(const CString& path) {
    if (auto* album = GetSoundEffectAlbum())
        album->OpenFolder(path, TRUE);
}
