// The base of the selections made in the current album: the movie's selection is dropped first
// (the two exclude each other), and the step keeps the clip lists' state for undo.
#pragma once
#include "model/ClipListCommand.h"

class Album;

class AlbumSelectCommand : public ClipListCommand {
    DECLARE_DYNAMIC(AlbumSelectCommand)
public:
    UINT GetNameId() override { return 50322; }
    void Do(CArchive& ar) override;

protected:
    AlbumSelectCommand() = default;
    // Makes the selection in the album; the time of the clip to show selected.
    virtual Timecode SelectIn(Album* album) = 0;
};
