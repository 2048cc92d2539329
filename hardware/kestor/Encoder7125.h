// The box's video encoder (analogue video out), configured over I2C at address 0x88.
#pragma once
#include "KestorChip.h"

class Encoder7125 : public KestorChip<Encoder7125, 0x3A, 0x7D, 0x88> {
    DECLARE_SERIAL(Encoder7125)

public:
    Encoder7125() : Encoder7125(0) {}
    explicit Encoder7125(int standard);

    void SetFormat(int format) override;
    void SetSync(int sync) override;
    void SetColorBars(int on);
};
