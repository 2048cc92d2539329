// Opens the sound folder of a file in its album and selects the file; undo opens the folder of the
// previous "Sound file" setting again and puts the player back.
#pragma once
#include "views/AlbumOpenCommand.h"

class SoundEffectAlbumOpenCommand : public AlbumOpenCommand {
    DECLARE_SERIAL(SoundEffectAlbumOpenCommand)
public:
    explicit SoundEffectAlbumOpenCommand(const CString& fileName = CString()) : AlbumOpenCommand(fileName) {}

    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;
};
