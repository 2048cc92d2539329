// The other encoder kind the box was built with; creatable by name, not used by the engine.
#pragma once
#include "KestorDevice.h"

class Encoder7185 : public KestorDevice {
    DECLARE_SERIAL(Encoder7185)

public:
    static constexpr int kFirst = 0x3A, kLast = 0x7D;
    static constexpr int kI2cAddress = 0x88;

    Encoder7185() : Encoder7185(0) {}
    explicit Encoder7185(int standard);
    Encoder7185(const Encoder7185& other) : KestorDevice() { Assign(other); }
    Encoder7185& operator=(const Encoder7185& other) {
        Assign(other);
        return *this;
    }

    // The NTSC instance for standard 0, the PAL instance for any other.
    static const Encoder7185& GetDefaults(int standard);

    int GetFirstRegister() const override { return kFirst; }
    int GetLastRegister() const override { return kLast; }
    const DWORD* GetRegisters() const override { return m_registers; }
    DWORD* GetRegisters() override { return m_registers; }
    void WriteRegister(KestorHardware* engine, int reg, int value) override;
    void SetStandard(int standard) override;
    void SetFormat(int format) override;

private:
    DWORD m_registers[kLast - kFirst + 1] = {};
};
