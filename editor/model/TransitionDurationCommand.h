// Changes the length of the transition that starts at the edit time.
#pragma once
#include "model/TrimCommand.h"

class TransitionDurationCommand : public TrimCommand {
    DECLARE_SERIAL(TransitionDurationCommand)
public:
    TransitionDurationCommand() = default;
    TransitionDurationCommand(Timecode editTime, Timecode amount, int track) : TrimCommand(editTime, amount, track) {}

    UINT GetNameId() override { return 50317; }
    void Do(CArchive& ar) override;
};
