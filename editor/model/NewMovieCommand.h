// Replaces the movie by an empty one; the checkpoint holds the whole former movie.
#pragma once
#include "model/ClipListCommand.h"

class NewMovieCommand : public ClipListCommand {
    DECLARE_SERIAL(NewMovieCommand)
public:
    NewMovieCommand() = default;

    UINT GetNameId() override { return 50326; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;
};
