// SHADER: how a surface is painted (a colour, a ramp, a texture ...). So far the least form that a
// document's background and the undo records need: one colour value, stored and compared.
#pragma once
#include "lang/KOBJ.h"

class SHADER : public KOBJ {
    DECLARE_SERIAL(SHADER)
    DECLARE_KCLASS(SHADER)
public:
    SHADER();
    explicit SHADER(uint32_t color);
    // The kinds construct with their own class record.
    explicit SHADER(const KCLASS_REC* record);
    void Serialize(CArchive& ar) override;
    KOBJ* Dup() const override;
    uint32_t m_color;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};
