// As the streak, with the sweep running back and forth: odd bands run the other way.
#pragma once
#include "content/HorizontalStreak.h"

class HorizontalSnake : public HorizontalStreak {
    DECLARE_SERIAL(HorizontalSnake)
public:
    HorizontalSnake() = default;
    HorizontalSnake(int nameId, double softnessStart, double softnessEnd, int bands, int flags)
        : HorizontalStreak(nameId, softnessStart, softnessEnd, bands, flags) {}

    HorizontalSnake* Clone() const override { return new HorizontalSnake(*this); }
    int CreateAlphaDib(DibSection& pattern) override;
};
