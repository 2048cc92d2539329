// RECTANGLE: a shape layer that fills its box.
#pragma once
#include "scene/SHAPE.h"

class RECTANGLE : public SHAPE {
    DECLARE_SERIAL(RECTANGLE)
    DECLARE_KCLASS(RECTANGLE)
public:
    RECTANGLE();
    RECTANGLE(FBOX* box, LOOK* look, TFORM* tform, BYTE samePriority, BYTE show, BYTE locked);
    ACTION* MakeAction() override;
    // The box's corners top-left, top-right, bottom-right, bottom-left, closed at top-left.
    POLYDATA* BuildOutline() override;
};
