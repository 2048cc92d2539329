// Pages the movie view up.
#pragma once
#include "model/ClipListCommand.h"

// Like its page-down counterpart, it has no fields and so needs no Serialize override.
class MoviePrevPageCommand : public ClipListCommand {
    DECLARE_SERIAL(MoviePrevPageCommand)
public:
    MoviePrevPageCommand() = default;

    UINT GetNameId() override { return 50473; }
    void Do(CArchive& ar) override;
};
