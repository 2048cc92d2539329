// The shared parameters and closing steps of the trim kinds: the time that names the clip or the
// cut (with the track), the amount the edge or cut moves, and the track.
#pragma once
#include "model/ClipListCommand.h"

class TrimCommand : public ClipListCommand {
    DECLARE_SERIAL(TrimCommand)
public:
    TrimCommand() : m_editTime(0), m_amount(0), m_track(-1) {}
    TrimCommand(Timecode editTime, Timecode amount, int track)
        : m_editTime(editTime), m_amount(amount), m_track(track) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50313; }

    // The first clip of the track, not a transition, that starts at the edit time.
    Clip* FindClip() const;
    // Puts the player on the trimmed clip, refreshes and archives the saved state.
    void Finish(CArchive& ar, BOOL atEnd);

    Timecode m_editTime;
    Timecode m_amount;
    int m_track;
};
