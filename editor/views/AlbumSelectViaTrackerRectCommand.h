// Selects the snapshots of the current album page under a rubber band (in the library's client
// coordinates). Over empty space in the scene album, while the movie plays from the open tape, it
// picks the scene that the movie shows.
#pragma once
#include "views/AlbumSelectCommand.h"

class AlbumSelectViaTrackerRectCommand : public AlbumSelectCommand {
    DECLARE_SERIAL(AlbumSelectViaTrackerRectCommand)
public:
    AlbumSelectViaTrackerRectCommand() : m_rect{0, 0, 0, 0}, m_nKeyFlags(0) {}
    AlbumSelectViaTrackerRectCommand(const RECT& rect, UINT keyFlags) : m_rect(rect), m_nKeyFlags(keyFlags) {}

    void Serialize(CArchive& ar) override;
    Timecode SelectIn(Album* album) override;

    RECT m_rect;
    UINT m_nKeyFlags;
};
