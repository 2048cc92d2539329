// Splits the clip that starts at the edit time; the amount is the split point's offset.
#pragma once
#include "model/TrimCommand.h"

class SplitClipCommand : public TrimCommand {
    DECLARE_SERIAL(SplitClipCommand)
public:
    SplitClipCommand() = default;
    SplitClipCommand(Timecode editTime, Timecode amount, int track) : TrimCommand(editTime, amount, track) {}

    UINT GetNameId() override { return 50439; }
    BOOL CanDo() override;
    void Do(CArchive& ar) override;

private:
    BOOL SplitTime(Timecode& at) const;
};
