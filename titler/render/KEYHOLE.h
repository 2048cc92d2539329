// KEYHOLE: the shader kind that cuts a hole through the title to what lies behind it; it has no
// code of its own and paints nothing here.
#pragma once
#include "render/SHADER.h"

class KEYHOLE : public SHADER {
    DECLARE_SERIAL(KEYHOLE)
    DECLARE_KCLASS(KEYHOLE)
public:
    KEYHOLE();
    KOBJ* Dup() const override { return new KEYHOLE(*this); }
};
