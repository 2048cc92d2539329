// What the box's I2C chips share: an image of registers first to last, the default instances of
// the two standards, moving between them, and single writes to the chip's I2C address.
#pragma once
#include "KestorDevice.h"

// Writes one register of the chip at the I2C address through the engine.
void SendChipRegister(KestorHardware* engine, int i2cAddress, int reg, int value);

template <class Derived, int First, int Last, int I2cAddress>
class KestorChip : public KestorDevice {
public:
    static constexpr int kFirst = First, kLast = Last;
    static constexpr int kI2cAddress = I2cAddress;

    // The NTSC instance for standard 0, the PAL instance for any other.
    static const Derived& GetDefaults(int standard) {
        static const Derived ntsc(0), pal(1);
        return standard == 0 ? ntsc : pal;
    }

    int GetFirstRegister() const override { return kFirst; }
    int GetLastRegister() const override { return kLast; }
    const DWORD* GetRegisters() const override { return m_registers; }
    DWORD* GetRegisters() override { return m_registers; }
    void WriteRegister(KestorHardware* engine, int reg, int value) override {
        SendChipRegister(engine, kI2cAddress, reg, value);
    }
    void SetStandard(int standard) override {
        ChangeStandard(standard, GetDefaults(m_standard), GetDefaults(standard));
    }

protected:
    KestorChip() = default;
    KestorChip(const KestorChip& other) : KestorDevice() { Assign(other); }
    KestorChip& operator=(const KestorChip& other) {
        Assign(other);
        return *this;
    }

private:
    DWORD m_registers[kLast - kFirst + 1] = {};
};
