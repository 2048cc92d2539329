// Inserts the library clips offered on the clipboard ("ZandorLibraryClipList"). The list is read when the command runs, so a redo pastes what the clipboard then holds.
#pragma once
#include "model/InsertClipsCommand.h"

class PasteAlbumClipsCommand : public InsertClipsCommand {
    DECLARE_SERIAL(PasteAlbumClipsCommand)
public:
    PasteAlbumClipsCommand() = default;
    PasteAlbumClipsCommand(Timecode time, int track) : InsertClipsCommand(time, track) {}

    UINT GetNameId() override { return 50325; }
    void Do(CArchive& ar) override;
};
