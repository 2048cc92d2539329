// Puts the selected clips on the clipboard and removes them from the movie.
#pragma once
#include "model/ClipListCommand.h"

class CutClipsCommand : public ClipListCommand {
    DECLARE_SERIAL(CutClipsCommand)
public:
    CutClipsCommand() = default;

    UINT GetNameId() override { return 50318; }
    void Do(CArchive& ar) override;
};
