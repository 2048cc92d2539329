// Selects in the current album by a click on the clip with that index, with the click's key flags.
#pragma once
#include "views/AlbumSelectCommand.h"

class AlbumSelectViaMouseCommand : public AlbumSelectCommand {
    DECLARE_SERIAL(AlbumSelectViaMouseCommand)
public:
    AlbumSelectViaMouseCommand(int clipIndex = 0, UINT keyFlags = 0) : m_nClipIndex(clipIndex), m_nKeyFlags(keyFlags) {}

    void Serialize(CArchive& ar) override;
    Timecode SelectIn(Album* album) override;

    int m_nClipIndex;
    UINT m_nKeyFlags;
};
