// Cells of a board in two half phases: along the sweep each cell covers half of the time and its
// neighbours are half a cycle apart, so half of the squares change in the first half and the
// others in the second. Flags bit 1 sweeps across columns, bit 0 runs it backwards.
#pragma once
#include "content/Wipe.h"

class CheckerboardWipe : public Wipe {
    DECLARE_SERIAL(CheckerboardWipe)
public:
    CheckerboardWipe() = default;
    CheckerboardWipe(int nameId, double softnessStart, double softnessEnd, int columns, int rows, int flags)
        : Wipe(nameId, softnessStart, softnessEnd), m_nColumns(columns), m_nRows(rows), m_nFlags(flags) {}

    CheckerboardWipe* Clone() const override { return new CheckerboardWipe(*this); }
    void Serialize(CArchive& ar) override;
    int CreateAlphaDib(DibSection& pattern) override;

private:
    int m_nColumns = 0;
    int m_nRows = 0;
    int m_nFlags = 0;
};
