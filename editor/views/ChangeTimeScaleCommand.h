// Sets the time line's visible range, start and span together (a zoom). Undo brings back the
// range the time line saved before the zoom began.
#pragma once
#include "model/Command.h"

class ChangeTimeScaleCommand : public Command {
    DECLARE_SERIAL(ChangeTimeScaleCommand)
public:
    ChangeTimeScaleCommand() : m_start(0.0), m_span(0.0) {}
    ChangeTimeScaleCommand(double start, double span) : m_start(start), m_span(span) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50337; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    double m_start;
    double m_span;
};
