// Moves the start of the time line's visible range and keeps its span (slider, step buttons and
// the ruler's auto-scroll). A run of scrolls is one undo step back to where the first began.
#pragma once
#include "model/Command.h"

class ScrollTimelineCommand : public Command {
    DECLARE_SERIAL(ScrollTimelineCommand)
public:
    ScrollTimelineCommand() : m_start(0.0) {}
    explicit ScrollTimelineCommand(double start) : m_start(start) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50338; }
    BOOL CanMerge() override { return TRUE; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    double m_start;
};
