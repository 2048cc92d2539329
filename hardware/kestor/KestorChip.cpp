/*
 * Keeps the engine's full definition out of the chip template's header.
 */
#include "KestorChip.h"

#include "KestorHardware.h"

void SendChipRegister(KestorHardware* engine, int i2cAddress, int reg, int value) {
    engine->SendI2C(i2cAddress, reg, value);
}
