// Selects in the current album by a click on the clip with that index, with the click's key flags.
#pragma once
#include "model/ClipListCommand.h"

class AlbumSelectViaMouseCommand : public ClipListCommand {
    DECLARE_SERIAL(AlbumSelectViaMouseCommand)
public:
    AlbumSelectViaMouseCommand(int clipIndex = 0, UINT keyFlags = 0) : m_nClipIndex(clipIndex), m_nKeyFlags(keyFlags) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50322; }
    void Do(CArchive& ar) override;

    int m_nClipIndex;
    UINT m_nKeyFlags;
};
