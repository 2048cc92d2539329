// ELLIPSE: a shape layer that is the ellipse inscribed in its box.
#pragma once
#include "scene/SHAPE.h"

class ELLIPSE : public SHAPE {
    DECLARE_SERIAL(ELLIPSE)
    DECLARE_KCLASS(ELLIPSE)
public:
    ELLIPSE();
    ELLIPSE(FBOX* box, LOOK* look, TFORM* tform, BYTE samePriority, BYTE show, BYTE locked);
    ACTION* MakeAction() override;
    // Four Bezier arcs through the midpoints of the box's sides, from the left one round.
    POLYDATA* BuildOutline() override;
    // Inside the ellipse (by the sum of the distances to its foci); the distance is to the centre.
    int HitDistance(const D2POINT& point, double* distance) override;
};
