// One row of the wipe tables: the rectangle an in-wipe starts from (or an out-wipe ends in), in
// thousandths of the picture window, and whether the graphic shows outside it. The two tables are
// exported: callers list the wipes by name.
#pragma once
#include "Kestor.h"
#include "afx.h"

class KESTOR_API WipeDescriptor {
public:
    KR_WIPE_TYPE type;
    const char* name;
    int x1, y1, x2, y2;
    int invert;

    static constexpr int kRows = 22;
    static const WipeDescriptor _in_wipe_descriptor[kRows];
    static const WipeDescriptor _out_wipe_descriptor[kRows];

    // The first row of that type, or the "no wipe" row (the last).
    static const WipeDescriptor* FindInWipeDescriptor(KR_WIPE_TYPE type);
    static const WipeDescriptor* FindOutWipeDescriptor(KR_WIPE_TYPE type);
    // The type of the first row named exactly so, or KR_NO_WIPE.
    static KR_WIPE_TYPE FindInWipeType(CString name);
    static KR_WIPE_TYPE FindOutWipeType(CString name);
};
