// Opens the picture folder of a file in its album and selects the file; undo opens the folder of the
// previous "Graphic file" setting again and puts the player back.
#pragma once
#include "views/AlbumOpenCommand.h"

class GraphicAlbumOpenCommand : public AlbumOpenCommand {
    DECLARE_SERIAL(GraphicAlbumOpenCommand)
public:
    explicit GraphicAlbumOpenCommand(const CString& fileName = CString()) : AlbumOpenCommand(fileName) {}

    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;
};
