// Removes the selected clips of the movie; a graphic's transitions on the overlay track go with it.
#pragma once
#include "model/ClipListCommand.h"

class DeleteClipsCommand : public ClipListCommand {
    DECLARE_SERIAL(DeleteClipsCommand)
public:
    DeleteClipsCommand() = default;

    UINT GetNameId() override { return 50310; }
    void Do(CArchive& ar) override;
};
