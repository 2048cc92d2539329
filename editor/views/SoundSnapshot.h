// The cell of the sound-effect album: the asset's own picture with the clip's title under it, on
// the album's background; a rubber band selects it as soon as it reaches 5 pixels inside.
#pragma once
#include "views/AlbumSnapshot.h"

class SoundSnapshot : public AlbumSnapshot {
    DECLARE_DYNAMIC(SoundSnapshot)
public:
    SoundSnapshot() = default;

    // Whether the screen rectangle meets the cell's window rectangle shrunk by 5 pixels.
    BOOL IsCentreInRect(const RECT& rect) override;
    // The title's rectangle in the cell: from the layout's offset to the cell's right and bottom.
    CRect GetTextRect();

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
