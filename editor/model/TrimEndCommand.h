// Moves the end of the clip that ends at the edit time; later when the amount is positive.
#pragma once
#include "model/TrimCommand.h"

class TrimEndCommand : public TrimCommand {
    DECLARE_SERIAL(TrimEndCommand)
public:
    TrimEndCommand() = default;
    TrimEndCommand(Timecode editTime, Timecode amount, int track) : TrimCommand(editTime, amount, track) {}

    UINT GetNameId() override { return 50315; }
    BOOL CanDo() override;
    void Do(CArchive& ar) override;
};
