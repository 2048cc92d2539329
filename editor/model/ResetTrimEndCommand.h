// Gives the clip that starts at the edit time back its latest end.
#pragma once
#include "model/TrimCommand.h"

class ResetTrimEndCommand : public TrimCommand {
    DECLARE_SERIAL(ResetTrimEndCommand)
public:
    ResetTrimEndCommand() = default;
    ResetTrimEndCommand(Timecode editTime, int track) : TrimCommand(editTime, 0, track) {}

    UINT GetNameId() override { return 50438; }
    BOOL CanDo() override;
    void Do(CArchive& ar) override;

private:
    // The clip's end and the move to its latest end; FALSE when there is nothing to reset.
    BOOL Delta(Timecode& end, Timecode& delta) const;
};
