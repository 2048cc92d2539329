// Spiral arms round the centre. Mode 0 sweeps once along the arms, turning as many times as there
// are rings out to the corners; mode 1 lets the moment run past a whole turn, so many thin spiral
// stripes change at once.
#pragma once
#include "content/Wipe.h"

class SpiralWipe : public Wipe {
    DECLARE_SERIAL(SpiralWipe)
public:
    SpiralWipe() = default;
    SpiralWipe(int nameId, double softnessStart, double softnessEnd, int mode, int rings, int arms)
        : Wipe(nameId, softnessStart, softnessEnd), m_nMode(mode), m_nRings(rings), m_nArms(arms) {}

    SpiralWipe* Clone() const override { return new SpiralWipe(*this); }
    void Serialize(CArchive& ar) override;
    int CreateAlphaDib(DibSection& pattern) override;

    int GetRings() const { return m_nRings; }
    int GetArms() const { return m_nArms; }

private:
    int m_nMode = 0;
    int m_nRings = 0;
    int m_nArms = 0;
};
