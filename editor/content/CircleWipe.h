// The centre changes first and a circle, stretched by the aspect factor, grows to the corners.
#pragma once
#include "content/Wipe.h"

class CircleWipe : public Wipe {
    DECLARE_SERIAL(CircleWipe)
public:
    CircleWipe() = default;
    CircleWipe(int nameId, double softnessStart, double softnessEnd) : Wipe(nameId, softnessStart, softnessEnd) {}

    CircleWipe* Clone() const override { return new CircleWipe(*this); }
    int CreateAlphaDib(DibSection& pattern) override;
};
