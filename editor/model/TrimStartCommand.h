// Moves the start of the clip that starts at the edit time; later when the amount is positive.
#pragma once
#include "model/TrimCommand.h"

class TrimStartCommand : public TrimCommand {
    DECLARE_SERIAL(TrimStartCommand)
public:
    TrimStartCommand() = default;
    TrimStartCommand(Timecode editTime, Timecode amount, int track) : TrimCommand(editTime, amount, track) {}

    UINT GetNameId() override { return 50314; }
    BOOL CanDo() override;
    void Do(CArchive& ar) override;
};
