// Columns cut into bands swept one after the other, each down its columns: with flags 3 the left
// band first, each from top to bottom.
#pragma once
#include "content/Wipe.h"

class VerticalStreak : public Wipe {
    DECLARE_SERIAL(VerticalStreak)
public:
    VerticalStreak() = default;
    VerticalStreak(int nameId, double softnessStart, double softnessEnd, int bands, int flags)
        : Wipe(nameId, softnessStart, softnessEnd), m_nBands(bands), m_nFlags(flags) {}

    VerticalStreak* Clone() const override { return new VerticalStreak(*this); }
    void Serialize(CArchive& ar) override;
    int CreateAlphaDib(DibSection& pattern) override;

    int GetBands() const { return m_nBands; }

protected:
    // The snake runs its odd bands mirrored.
    void Sweep(DibSection& pattern, bool snake);

    int m_nBands = 0;
    int m_nFlags = 0;
};
