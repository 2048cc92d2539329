// The box's video encoder (analogue video out), configured over I2C at address 0x88.
#pragma once
#include "KestorDevice.h"

class Encoder7125 : public KestorDevice {
    DECLARE_SERIAL(Encoder7125)

public:
    static constexpr int kFirst = 0x3A, kLast = 0x7D;
    static constexpr int kI2cAddress = 0x88;

    Encoder7125() : Encoder7125(0) {}
    explicit Encoder7125(int standard);
    Encoder7125(const Encoder7125& other) : KestorDevice() { Assign(other); }
    Encoder7125& operator=(const Encoder7125& other) {
        Assign(other);
        return *this;
    }

    // The NTSC instance for standard 0, the PAL instance for any other.
    static const Encoder7125& GetDefaults(int standard);

    int GetFirstRegister() const override { return kFirst; }
    int GetLastRegister() const override { return kLast; }
    const DWORD* GetRegisters() const override { return m_registers; }
    DWORD* GetRegisters() override { return m_registers; }
    void WriteRegister(KestorHardware* engine, int reg, int value) override;
    void SetStandard(int standard) override;
    void SetFormat(int format) override;
    void SetSync(int sync) override;
    void SetColorBars(int on);

private:
    DWORD m_registers[kLast - kFirst + 1] = {};
};
