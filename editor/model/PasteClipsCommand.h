// Inserts the movie clips offered on the clipboard ("ZandorMovieClipList"). The list is read when the command runs, so a redo pastes what the clipboard then holds.
#pragma once
#include "model/InsertClipsCommand.h"

class PasteClipsCommand : public InsertClipsCommand {
    DECLARE_SERIAL(PasteClipsCommand)
public:
    PasteClipsCommand() = default;
    PasteClipsCommand(Timecode time, int track) : InsertClipsCommand(time, track) {}

    UINT GetNameId() override { return 50324; }
    void Do(CArchive& ar) override;
};
