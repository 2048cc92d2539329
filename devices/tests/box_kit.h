// Talking to the box simulator straight through its registers, for the devices' tests.
#pragma once
#include <cstdint>

#include "devices/Box.h"

namespace box_kit {

// One packet in the fast edge handshake, written straight to the registers.
inline void Packet(devices::Box& box, uint8_t c, uint8_t p1, uint8_t p2, int bytes = 4) {
    const uint8_t s0 = box.Control() & ~8;
    const uint8_t all[4] = {c, p1, p2, 0};
    box.Out(0, 0);
    box.Out(2, s0);
    for (int i = 0; i < bytes; ++i) {
        box.Out(0, all[i]);
        box.Out(2, (i & 1) ? s0 : s0 ^ 2);
    }
    box.Out(2, s0 | 8);
}

// A mixer register by packet 4: the two high bits of a 10-bit value ride in the index byte.
inline void SetMixer(devices::Box& box, int reg, int value) {
    Packet(box, 4, uint8_t((reg & 0x3F) | ((value >> 2) & 0xC0)), uint8_t(value & 0xFF));
}

}  // namespace box_kit
