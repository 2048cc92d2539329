// Turns the current album to its previous page. The issuer checks that the page exists.
#pragma once
#include "model/ClipListCommand.h"

class AlbumPrevPageCommand : public ClipListCommand {
    DECLARE_SERIAL(AlbumPrevPageCommand)
public:
    AlbumPrevPageCommand() = default;

    UINT GetNameId() override { return 50309; }
    void Do(CArchive& ar) override;
};
