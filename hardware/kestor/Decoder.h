// The box's video decoder (analogue video in), configured over I2C at address 0x48.
#pragma once
#include "KestorChip.h"

class Decoder : public KestorChip<Decoder, 0x02, 0x12, 0x48> {
    DECLARE_SERIAL(Decoder)

public:
    Decoder() : Decoder(0) {}
    explicit Decoder(int standard);

    void SetFormat(int format) override;
    void SetSync(int sync) override;
};
