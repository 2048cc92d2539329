// A hand from the centre sweeps once round the frame, from straight up and clockwise.
#pragma once
#include "content/Wipe.h"

class ClockWipe : public Wipe {
    DECLARE_SERIAL(ClockWipe)
public:
    ClockWipe() = default;
    ClockWipe(int nameId, double softnessStart, double softnessEnd) : Wipe(nameId, softnessStart, softnessEnd) {}

    ClockWipe* Clone() const override { return new ClockWipe(*this); }
    int CreateAlphaDib(DibSection& pattern) override;
};
