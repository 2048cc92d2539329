// The other encoder kind the box was built with; creatable by name, not used by the engine.
#pragma once
#include "KestorChip.h"

class Encoder7185 : public KestorChip<Encoder7185, 0x3A, 0x7D, 0x88> {
    DECLARE_SERIAL(Encoder7185)

public:
    Encoder7185() : Encoder7185(0) {}
    explicit Encoder7185(int standard);

    void SetFormat(int format) override;
};
