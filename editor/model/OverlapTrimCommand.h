// Moves the cut between two neighbouring clips of the track.
#pragma once
#include "model/TrimCommand.h"

class OverlapTrimCommand : public TrimCommand {
    DECLARE_SERIAL(OverlapTrimCommand)
public:
    OverlapTrimCommand() = default;
    OverlapTrimCommand(Timecode editTime, Timecode amount, int track) : TrimCommand(editTime, amount, track) {}

    UINT GetNameId() override { return 50316; }
    void Do(CArchive& ar) override;
};
