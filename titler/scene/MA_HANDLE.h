// MA_HANDLE: the marker of the sizing handles of the current layer.
#pragma once
#include "scene/MARKER.h"

class MA_HANDLE : public MARKER {
    DECLARE_DYNAMIC(MA_HANDLE)
    DECLARE_KCLASS(MA_HANDLE)
public:
    explicit MA_HANDLE(DNODE* node) : MARKER(KCLASS_RECORD(MA_HANDLE), node) {}
};
