// Opens the picture folder of a file in its album and selects the file; undo opens the folder of the
// previous "Graphic file" setting again and puts the player back.
#pragma once
#include "views/FolderAlbumOpenCommand.h"

class GraphicAlbumOpenCommand : public FolderAlbumOpenCommand {
    DECLARE_SERIAL(GraphicAlbumOpenCommand)
public:
    explicit GraphicAlbumOpenCommand(const CString& fileName = CString()) : FolderAlbumOpenCommand(fileName) {}

protected:
    CString GetKeptFile() override;
    void OpenInAlbum(const CString& path) override;
};
