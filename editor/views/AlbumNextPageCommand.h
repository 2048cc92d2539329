// Turns the current album to its next page. The issuer checks that the page exists.
#pragma once
#include "model/ClipListCommand.h"

class AlbumNextPageCommand : public ClipListCommand {
    DECLARE_SERIAL(AlbumNextPageCommand)
public:
    AlbumNextPageCommand() = default;

    UINT GetNameId() override { return 50308; }
    void Do(CArchive& ar) override;
};
