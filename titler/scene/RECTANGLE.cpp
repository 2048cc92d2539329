/*
 * Supplies the rectangle layer's outline and the action that makes it again through cmd_rectangle.
 */
#include "scene/RECTANGLE.h"

#include "imaging/CURVE.h"

IMPLEMENT_SERIAL(RECTANGLE, SHAPE, 1)
IMPLEMENT_KCLASS(RECTANGLE, "rect")

RECTANGLE::RECTANGLE() : SHAPE(KCLASS_RECORD(RECTANGLE)) {}

RECTANGLE::RECTANGLE(FBOX* box, LOOK* look, TFORM* tform, BYTE samePriority, BYTE show, BYTE locked)
    : SHAPE(KCLASS_RECORD(RECTANGLE), box, look, tform, samePriority, show, locked) {}

ACTION* RECTANGLE::MakeAction() { return MakeShapeAction(reinterpret_cast<const void*>(&cmd_rectangle)); }

POLYDATA* RECTANGLE::BuildOutline() {
    // Heights are fixed at 2048 units, so a 400 by 200 box is 2 * 2048 = 4096 wide.
    const double right = GetEmWidth() * 2048;
    KPTR<CURVE> box = new CURVE(0, 2048, right, 0, 0);
    return box->ToPolydata(D4MATRIX());
}
