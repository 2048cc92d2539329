// Rows cut into bands swept one after the other, each along its rows: with flags 3 the top band
// first, each from left to right, like lines of text.
#pragma once
#include "content/Wipe.h"

class HorizontalStreak : public Wipe {
    DECLARE_SERIAL(HorizontalStreak)
public:
    HorizontalStreak() = default;
    HorizontalStreak(int nameId, double softnessStart, double softnessEnd, int bands, int flags)
        : Wipe(nameId, softnessStart, softnessEnd), m_nBands(bands), m_nFlags(flags) {}

    HorizontalStreak* Clone() const override { return new HorizontalStreak(*this); }
    void Serialize(CArchive& ar) override;
    int CreateAlphaDib(DibSection& pattern) override;

    int GetBands() const { return m_nBands; }

protected:
    // The snake runs its odd bands mirrored.
    void Sweep(DibSection& pattern, bool snake);

    int m_nBands = 0;
    int m_nFlags = 0;
};
