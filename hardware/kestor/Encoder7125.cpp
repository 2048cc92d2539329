/*
 * Holds the register image of the video encoder and adjusts it for standard, format, sync and
 * colour bars. A sparse table supplies the defaults of both standards. SetFormat and SetSync share
 * register 0x6B and mask separate bits, so neither undoes the other.
 */
#include "Encoder7125.h"

#include "KestorHardware.h"

IMPLEMENT_SERIAL(Encoder7125, KestorDevice, 0x80000001)

namespace {

struct Default {
    int reg;
    DWORD ntsc, pal;
};
// Every register not listed is 0 in both standards. 0x63..0x66 hold the colour subcarrier increment.
constexpr Default kDefaults[] = {
    {0x3A, 0x2B, 0x2B}, {0x5B, 0x7D, 0x7D}, {0x5C, 0xAF, 0xAF}, {0x5D, 0x3C, 0x3C}, {0x5E, 0x7A, 0x7A},
    {0x5F, 0x3F, 0x3F}, {0x61, 0x15, 0x06}, {0x62, 0xCB, 0xCB}, {0x63, 0x1F, 0xCB}, {0x64, 0x7C, 0x8A},
    {0x65, 0xF0, 0x09}, {0x66, 0x21, 0x2A}, {0x6B, 0xA0, 0xA0}, {0x6C, 0x9B, 0xAB}, {0x6D, 0xC0, 0xC0},
    {0x6E, 0x80, 0x80}, {0x6F, 0x19, 0x19}, {0x7A, 0x0C, 0x70}, {0x7B, 0x0D, 0x0D}, {0x7C, 0x22, 0x12},
};

}  // namespace

Encoder7125::Encoder7125(int standard) {
    for (const Default& d : kDefaults)
        Set(d.reg, standard == 0 ? d.ntsc : d.pal);
    m_standard = standard;
}

// Both images are built once, on the first call; any standard but 0 gets the PAL one.
const Encoder7125& Encoder7125::GetDefaults(int standard) {
    static const Encoder7125 ntsc(0), pal(1);
    return standard == 0 ? ntsc : pal;
}

void Encoder7125::WriteRegister(KestorHardware* engine, int reg, int value) {
    engine->SendI2C(kI2cAddress, reg, value);
}

// The old defaults are looked up through m_standard before the change is made, so both sets reach
// ChangeStandard.
void Encoder7125::SetStandard(int standard) { ChangeStandard(standard, GetDefaults(m_standard), GetDefaults(standard)); }

void Encoder7125::SetFormat(int format) {
    m_format = format;
    if (format == 0 || format == 1) {
        Set(0x62, 0xCB);
        // Only PAL uses this bit: its default 0xA0 becomes 0xB0 with format 2.
        if (m_standard == 1)
            Set(0x6B, Get(0x6B) & ~0x10u);
    } else if (format == 2) {
        Set(0x62, 0x4B);
        if (m_standard == 1)
            Set(0x6B, Get(0x6B) | 0x10u);
    }
}

void Encoder7125::SetSync(int sync) {
    m_sync = sync;
    if (sync == 2) {
        Set(0x6B, Get(0x6B) & ~0x20u);
        Set(0x6C, 0x94);
        Set(0x6D, 0xDC);
    } else {
        // Leaving sync 2 restores the table's values for the current standard.
        Set(0x6B, Get(0x6B) | 0x20u);
        Set(0x6D, 0xC0);
        Set(0x6C, m_standard == 0 ? 0x9B : 0xAB);
    }
}

void Encoder7125::SetColorBars(int on) { Set(0x3A, on ? 0xAB : 0x2B); }
