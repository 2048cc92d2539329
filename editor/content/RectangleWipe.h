// The box's rectangular wipes drawn in software: rings between a start rectangle (in thousandths
// of the frame) and the frame's edges, changing outwards from it (direction 0) or inwards towards
// it (direction 1). On tape the box runs its own wipe of the same code.
#pragma once
#include "content/Wipe.h"

class RectangleWipe : public Wipe {
    DECLARE_SERIAL(RectangleWipe)
public:
    RectangleWipe() = default;
    RectangleWipe(int nameId, int wipeCode, double softnessStart, double softnessEnd, const RECT& start,
                  int direction);

    RectangleWipe* Clone() const override { return new RectangleWipe(*this); }
    // The wipe's body, the start rectangle, the direction, then the wipe code.
    void Serialize(CArchive& ar) override;
    int GetWipeType() const override { return m_nWipeCode; }
    int CreateAlphaDib(DibSection& pattern) override;

    const RECT& GetStartRect() const { return m_rcStart; }
    int GetDirection() const { return m_nDirection; }

private:
    int m_nWipeCode = 0;
    RECT m_rcStart = {0, 0, 0, 0};
    int m_nDirection = 0;
};
