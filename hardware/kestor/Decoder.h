// The box's video decoder (analogue video in), configured over I2C at address 0x48.
#pragma once
#include "KestorDevice.h"

class Decoder : public KestorDevice {
    DECLARE_SERIAL(Decoder)

public:
    static constexpr int kFirst = 0x02, kLast = 0x12;
    static constexpr int kI2cAddress = 0x48;

    Decoder() : Decoder(0) {}
    explicit Decoder(int standard);
    Decoder(const Decoder& other) : KestorDevice() { Assign(other); }
    Decoder& operator=(const Decoder& other) {
        Assign(other);
        return *this;
    }

    // The NTSC instance for standard 0, the PAL instance for any other.
    static const Decoder& GetDefaults(int standard);

    int GetFirstRegister() const override { return kFirst; }
    int GetLastRegister() const override { return kLast; }
    const DWORD* GetRegisters() const override { return m_registers; }
    DWORD* GetRegisters() override { return m_registers; }
    void WriteRegister(KestorHardware* engine, int reg, int value) override;
    void SetStandard(int standard) override;
    void SetFormat(int format) override;
    void SetSync(int sync) override;

private:
    DWORD m_registers[kLast - kFirst + 1] = {};
};
