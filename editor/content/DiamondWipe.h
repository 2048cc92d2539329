// A diamond grows from the centre, its height scaled to the frame's proportions.
#pragma once
#include "content/Wipe.h"

class DiamondWipe : public Wipe {
    DECLARE_SERIAL(DiamondWipe)
public:
    DiamondWipe() = default;
    DiamondWipe(int nameId, double softnessStart, double softnessEnd) : Wipe(nameId, softnessStart, softnessEnd) {}

    DiamondWipe* Clone() const override { return new DiamondWipe(*this); }
    int CreateAlphaDib(DibSection& pattern) override;
};
