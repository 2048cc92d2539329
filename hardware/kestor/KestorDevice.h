// A chip of the box as a complete image of its registers: the decoder, the encoders and the mixer
// derive from it. Devices are plain values; they reach the hardware only through WriteRegister.
#pragma once
#include "afx.h"

class KestorHardware;

class KestorDevice : public CObject {
    DECLARE_SERIAL(KestorDevice)

public:
    KestorDevice() = default;
    void Serialize(CArchive& ar) override;

    virtual int IsEqual(const KestorDevice& other) const;
    virtual int IsDifferent(const KestorDevice& other) const { return !IsEqual(other); }
    virtual int GetFirstRegister() const { return 0; }
    virtual int GetLastRegister() const { return 0; }
    virtual const DWORD* GetRegisters() const { return nullptr; }
    virtual DWORD* GetRegisters() { return nullptr; }
    virtual void WriteRegister(KestorHardware* engine, int reg, int value) {}
    virtual int GetCount() const { return GetLastRegister() - GetFirstRegister() + 1; }
    virtual int GetSize() const { return GetCount() * 4; }
    virtual void SetStandard(int standard) { m_standard = standard; }
    virtual void SetMode(int mode) { m_mode = mode; }
    virtual void SetSync(int sync) { m_sync = sync; }
    virtual void SetFormat(int format) { m_format = format; }
    // For every register where a and b differ, this device takes b's value.
    virtual void CopyChanged(const KestorDevice& a, const KestorDevice& b);

    // Copies the four fields and the registers of a device of the same kind.
    void Assign(const KestorDevice& other);

    int GetStandard() const { return m_standard; }
    int GetMode() const { return m_mode; }
    int GetSync() const { return m_sync; }
    int GetFormat() const { return m_format; }
    // Register by its chip address.
    DWORD Get(int reg) const { return GetRegisters()[reg - GetFirstRegister()]; }
    void Set(int reg, DWORD value) { GetRegisters()[reg - GetFirstRegister()] = value; }

protected:
    // Moves to another standard's defaults, keeping registers the two tables agree on.
    void ChangeStandard(int standard, const KestorDevice& oldDefaults, const KestorDevice& newDefaults);

    int m_standard = 0;
    int m_mode = 0;
    int m_sync = 0;
    int m_format = 0;
};
