// Opens the sound folder of a file in its album and selects the file; undo opens the folder of the
// previous "Sound file" setting again and puts the player back.
#pragma once
#include "views/FolderAlbumOpenCommand.h"

class SoundEffectAlbumOpenCommand : public FolderAlbumOpenCommand {
    DECLARE_SERIAL(SoundEffectAlbumOpenCommand)
public:
    explicit SoundEffectAlbumOpenCommand(const CString& fileName = CString()) : FolderAlbumOpenCommand(fileName) {}

protected:
    CString GetKeptFile() override;
    void OpenInAlbum(const CString& path) override;
};
