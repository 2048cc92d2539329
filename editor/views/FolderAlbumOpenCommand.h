// The base of the commands that open a file in an album (a captured tape, or the folder of a sound
// or picture file); undo opens what the setting the album kept before named, then puts the player
// back.
#pragma once
#include "views/AlbumOpenCommand.h"

class FolderAlbumOpenCommand : public AlbumOpenCommand {
    DECLARE_DYNAMIC(FolderAlbumOpenCommand)
public:
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

protected:
    explicit FolderAlbumOpenCommand(const CString& fileName) : AlbumOpenCommand(fileName) {}
    // The file the album's setting holds now.
    virtual CString GetKeptFile() = 0;
    // Opens the folder of the path in the album and selects the file; nothing without an album.
    virtual void OpenInAlbum(const CString& path) = 0;
};
