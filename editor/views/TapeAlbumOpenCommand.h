// Opens a captured file as the tape album's tape; undo opens the tape of the "Captured video
// file" setting the album had before, then puts the player back.
#pragma once
#include "views/FolderAlbumOpenCommand.h"

class TapeAlbumOpenCommand : public FolderAlbumOpenCommand {
    DECLARE_SERIAL(TapeAlbumOpenCommand)
public:
    explicit TapeAlbumOpenCommand(const CString& fileName = CString()) : FolderAlbumOpenCommand(fileName) {}

protected:
    CString GetKeptFile() override;
    void OpenInAlbum(const CString& path) override;
};
