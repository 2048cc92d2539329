// Pages the movie view down.
#pragma once
#include "model/ClipListCommand.h"

// The page turn takes no arguments, so the command has no Serialize of its own.
class MovieNextPageCommand : public ClipListCommand {
    DECLARE_SERIAL(MovieNextPageCommand)
public:
    MovieNextPageCommand() = default;

    UINT GetNameId() override { return 50472; }
    void Do(CArchive& ar) override;
};
