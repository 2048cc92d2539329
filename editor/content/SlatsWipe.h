// Vertical slats that change at once; with the straight flag clear each slat changes from its left
// edge to the right. (The flag reads the other way round from the blinds' invert flag.)
#pragma once
#include "content/Wipe.h"

class SlatsWipe : public Wipe {
    DECLARE_SERIAL(SlatsWipe)
public:
    SlatsWipe() = default;
    SlatsWipe(int nameId, double softnessStart, double softnessEnd, int count, int straight)
        : Wipe(nameId, softnessStart, softnessEnd), m_nCount(count), m_bStraight(straight) {}

    SlatsWipe* Clone() const override { return new SlatsWipe(*this); }
    void Serialize(CArchive& ar) override;
    int CreateAlphaDib(DibSection& pattern) override;

private:
    int m_nCount = 0;
    int m_bStraight = 0;
};
