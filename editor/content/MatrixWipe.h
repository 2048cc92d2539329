// A grid of cells that change in random order, the same order every time. 1000 columns or rows
// mean one pixel a cell, 500 two pixels.
#pragma once
#include "content/Wipe.h"

class MatrixWipe : public Wipe {
    DECLARE_SERIAL(MatrixWipe)
public:
    MatrixWipe() = default;
    MatrixWipe(int nameId, double softnessStart, double softnessEnd, int columns, int rows)
        : Wipe(nameId, softnessStart, softnessEnd), m_nColumns(columns), m_nRows(rows) {}

    MatrixWipe* Clone() const override { return new MatrixWipe(*this); }
    void Serialize(CArchive& ar) override;
    int CreateAlphaDib(DibSection& pattern) override;

    // The cells along a side of that many pixels for a stored count.
    static int CellCount(int stored, int pixels);

private:
    int m_nColumns = 0;
    int m_nRows = 0;
};
