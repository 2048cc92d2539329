// Horizontal bands that change at once, each from one edge to the other: with the invert flag
// set, each band from its top downwards.
#pragma once
#include "content/Wipe.h"

class BlindsWipe : public Wipe {
    DECLARE_SERIAL(BlindsWipe)
public:
    BlindsWipe() = default;
    BlindsWipe(int nameId, double softnessStart, double softnessEnd, int count, int invert)
        : Wipe(nameId, softnessStart, softnessEnd), m_nCount(count), m_bInvert(invert) {}

    BlindsWipe* Clone() const override { return new BlindsWipe(*this); }
    void Serialize(CArchive& ar) override;
    int CreateAlphaDib(DibSection& pattern) override;

private:
    int m_nCount = 0;
    int m_bInvert = 0;
};
