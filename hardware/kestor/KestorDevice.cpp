/*
 * Stores, compares and merges the register images of the box's chips. It works through the virtual
 * register accessors, so one implementation serves each chip class, and a device whose
 * GetRegisters returns null has just its four settings handled. No function here writes to the
 * hardware.
 */
#include "KestorDevice.h"

#include <cstring>

IMPLEMENT_SERIAL(KestorDevice, CObject, 0x80000001)

void KestorDevice::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The loading branch must read in this same order. The register count is not stored, so an
        // archive has to be loaded into a device with the same register range.
        ar << static_cast<DWORD>(m_standard) << static_cast<DWORD>(m_mode) << static_cast<DWORD>(m_sync)
           << static_cast<DWORD>(m_format);
        if (const DWORD* regs = GetRegisters()) {
            for (int i = 0; i < GetCount(); ++i)
                ar << regs[i];  // little-endian 32-bit values, as the registers lie in memory
        }
    } else {
        DWORD standard = 0, mode = 0, sync = 0, format = 0;
        ar >> standard >> mode >> sync >> format;
        m_standard = static_cast<int>(standard);
        m_mode = static_cast<int>(mode);
        m_sync = static_cast<int>(sync);
        m_format = static_cast<int>(format);
        if (DWORD* regs = GetRegisters()) {
            for (int i = 0; i < GetCount(); ++i)
                ar >> regs[i];
        }
    }
}

// Compares registers only: standard, mode, sync and format do not count. Two devices without
// registers are equal, and one with registers never equals one without. The length comes from this
// device, so both must be of the same kind.
int KestorDevice::IsEqual(const KestorDevice& other) const {
    const DWORD* a = GetRegisters();
    const DWORD* b = other.GetRegisters();
    if (!a || !b)
        return a == b;
    return std::memcmp(a, b, static_cast<size_t>(GetCount()) * 4) == 0;
}

void KestorDevice::CopyChanged(const KestorDevice& a, const KestorDevice& b) {
    DWORD* regs = GetRegisters();
    const DWORD* ra = a.GetRegisters();
    const DWORD* rb = b.GetRegisters();
    if (!regs || !ra || !rb)
        return;
    // If a holds 5 and b holds 7, this register becomes 7 whatever it held. If both hold 5, a
    // custom 9 here stays 9.
    for (int i = 0; i < GetCount(); ++i)
        if (ra[i] != rb[i])
            regs[i] = rb[i];
}

void KestorDevice::Assign(const KestorDevice& other) {
    m_standard = other.m_standard;
    m_mode = other.m_mode;
    m_sync = other.m_sync;
    m_format = other.m_format;
    // Images of different size are not copied, though the four settings above have been taken over
    // by then.
    if (GetRegisters() && other.GetRegisters() && GetSize() == other.GetSize())
        std::memcpy(GetRegisters(), other.GetRegisters(), static_cast<size_t>(GetSize()));
}

void KestorDevice::ChangeStandard(int standard, const KestorDevice& oldDefaults, const KestorDevice& newDefaults) {
    // Selecting the current standard again leaves the registers untouched, including those changed
    // by hand.
    if (standard == m_standard)
        return;
    CopyChanged(oldDefaults, newDefaults);
    m_standard = standard;
}
