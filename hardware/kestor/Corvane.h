// The box's mixer: 48 registers of 10 bits and their decoded fields (levels, window edges, key
// coefficients, control bits). Every change unpacks the registers, changes fields and packs them.
#pragma once
#include "KestorDevice.h"
#include "afxgeom.h"

class Corvane : public KestorDevice {
    DECLARE_SERIAL(Corvane)

public:
    static constexpr int kRegisters = 48;

    // A copy of the shared default image.
    Corvane();
    // The defaults of SetDefaults; the argument is not used.
    explicit Corvane(int);
    Corvane(const Corvane& other);
    Corvane& operator=(const Corvane& other) {
        CopyFrom(other);
        return *this;
    }
    void CopyFrom(const Corvane& other);

    void Serialize(CArchive& ar) override;
    int GetFirstRegister() const override { return 0; }
    int GetLastRegister() const override { return kRegisters - 1; }
    const DWORD* GetRegisters() const override { return m_registers; }
    DWORD* GetRegisters() override { return m_registers; }
    void WriteRegister(KestorHardware* engine, int reg, int value) override;
    void SetStandard(int standard) override;
    void SetMode(int mode) override;
    void SetSync(int sync) override;
    void SetFormat(int format) override;

    void Pack();
    void Unpack();
    void SetDefaults();
    void SetKeyDefaults();
    CRect GetWindow() const;
    static CRect GetWindow(int standard);

    void SetGraphicLevel(int level);
    int GetGraphicLevel() const;
    void SetImageLevel(int level);
    void EnableChromaKeyer();
    void SetPosition(int x, int y, int replace);

    // The image every Corvane made without arguments copies; SetStandard moves it along.
    static Corvane& SharedDefault();

    // The decoded fields, in register order.
    struct Fields {
        int a0, a1, a2, b0, b1, c, d0, d1, e0, e1, e2;
        int keyOffset, keyGainLow, keyGainHigh;
        int windowRight, windowLeft, windowBottom, windowTop;
        int f0, f1, f2, g, h;
        int keySource, i;
        int j0, j1, j2, j3, inputSelectS, inputPresent, inputSelectT;
        int endLevel, endLevelEnable;
        int graphicLevel, constantAlpha;
        int k0, k1, invert;
        int imageLevel;
        int sourceP, sourceQ;
        int l0, sourceR, l1, l2;
        int m0, m1, n0, n1, n2;
        int o0, o1, o2, u0, u1, v0, v1;
        int coef[10];  // 12-bit two's complement
        int e2x, e1x, e0x;
        int keyLimit0, keyLimit1;
        int invertKey, keyMode;
    };
    Fields m_fields{};

private:
    struct Tag {};
    Corvane(Tag);
    void ApplyStandard(int standard);
    void KeyDefaultFields();

    DWORD m_registers[kRegisters] = {};
};
