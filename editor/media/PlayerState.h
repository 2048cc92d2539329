// What the preview player shows: its playee's id, play-selection flag, position and generation.
// Commands record it before an edit and bring it back on undo.
#pragma once
#include <afx.h>

#include "model/Timecode.h"

class PlayerState {
public:
    PlayerState() = default;

    // From the player's current playee; nothing without one.
    void Capture();
    // Suspends the player, selects the recorded playee and restores its flag, generation and
    // position; nothing when the id is 0.
    void Restore();
    // The four values as DWORDs, the position in the timecode form.
    void Serialize(CArchive& ar);
    bool operator==(const PlayerState& other) const;
    bool operator!=(const PlayerState& other) const { return !(*this == other); }

    int m_nPlayeeId = 0;
    BOOL m_bPlaySelection = FALSE;
    Timecode m_position = 0;
    int m_nGeneration = 0;
};
