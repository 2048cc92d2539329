// As the streak, with the sweep running up and down: odd bands run the other way.
#pragma once
#include "content/VerticalStreak.h"

class VerticalSnake : public VerticalStreak {
    DECLARE_SERIAL(VerticalSnake)
public:
    VerticalSnake() = default;
    VerticalSnake(int nameId, double softnessStart, double softnessEnd, int bands, int flags)
        : VerticalStreak(nameId, softnessStart, softnessEnd, bands, flags) {}

    VerticalSnake* Clone() const override { return new VerticalSnake(*this); }
    int CreateAlphaDib(DibSection& pattern) override;
};
