// MA_SAFE: the marker of the safe-title area of a root.
#pragma once
#include "scene/MARKER.h"

class MA_SAFE : public MARKER {
    DECLARE_DYNAMIC(MA_SAFE)
    DECLARE_KCLASS(MA_SAFE)
public:
    explicit MA_SAFE(DNODE* node) : MARKER(KCLASS_RECORD(MA_SAFE), node) {}
};
