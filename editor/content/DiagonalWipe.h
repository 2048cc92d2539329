// An edge runs diagonally from one corner to the opposite one. Corner flags 0 start at the top
// left, 1 at the top right, 2 at the bottom left, 3 at the bottom right.
#pragma once
#include "content/Wipe.h"

class DiagonalWipe : public Wipe {
    DECLARE_SERIAL(DiagonalWipe)
public:
    DiagonalWipe() = default;
    DiagonalWipe(int nameId, double softnessStart, double softnessEnd, int cornerFlags)
        : Wipe(nameId, softnessStart, softnessEnd), m_nCornerFlags(cornerFlags) {}

    DiagonalWipe* Clone() const override { return new DiagonalWipe(*this); }
    void Serialize(CArchive& ar) override;
    int CreateAlphaDib(DibSection& pattern) override;

private:
    int m_nCornerFlags = 0;
};
