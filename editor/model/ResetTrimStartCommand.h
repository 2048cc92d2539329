// Gives the clip that starts at the edit time back its earliest start.
#pragma once
#include "model/TrimCommand.h"

class ResetTrimStartCommand : public TrimCommand {
    DECLARE_SERIAL(ResetTrimStartCommand)
public:
    ResetTrimStartCommand() = default;
    ResetTrimStartCommand(Timecode editTime, int track) : TrimCommand(editTime, 0, track) {}

    UINT GetNameId() override { return 50437; }
    BOOL CanDo() override;
    void Do(CArchive& ar) override;

private:
    // The move back to the earliest start; FALSE when there is nothing to reset.
    BOOL Delta(Timecode& delta) const;
};
