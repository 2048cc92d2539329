// MA_MARKED: the marker of the frame of a selected layer that is not the current one.
#pragma once
#include "scene/MARKER.h"

class MA_MARKED : public MARKER {
    DECLARE_DYNAMIC(MA_MARKED)
    DECLARE_KCLASS(MA_MARKED)
public:
    explicit MA_MARKED(DNODE* node) : MARKER(KCLASS_RECORD(MA_MARKED), node) {}
    // Marks a layer (not a letter).
    BYTE m_layer = 0;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};
