/*
 * Implements the shadow detail: its copying, storing, comparing and measuring, and the command and
 * action that make it. SHADOW adds type, direction and distance to DETAIL, and the three field
 * hooks must all cover the same set. MeasureBox does the geometry, and BoundingRect feeds it from
 * the bounds record.
 */
#include "scene/SHADOW.h"

#include <cmath>

#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "scene/NODE_BOUNDS.h"

SHADER* detail_named_colour(const char* name);

IMPLEMENT_SERIAL(SHADOW, DETAIL, 1)
IMPLEMENT_KCLASS(SHADOW, "shad")

SHADOW::SHADOW() : DETAIL(KCLASS_RECORD(SHADOW), detail_named_colour("@black"), 30, 2) {}

SHADOW::SHADOW(SHADER* shader, double blur, int type, double direction, double distance, int hide,
               double priority, int importCode, int exportCode)
    : DETAIL(KCLASS_RECORD(SHADOW), shader, priority, static_cast<BYTE>(exportCode)),
      m_type(static_cast<BYTE>(type)),
      m_direction(direction),
      m_distance(distance) {
    // These belong to DETAIL and are not parameters of the constructor called above, so they are
    // set here.
    m_blur = blur;
    m_hide = static_cast<BYTE>(hide);
    m_import = static_cast<BYTE>(importCode);
}

KOBJ* SHADOW::Dup() const {
    // Only SHADOW's own fields are passed for real; the null and zeros are placeholders for the
    // common fields, which CopyCommonTo deals with.
    auto* copy = new SHADOW(nullptr, 0, m_type, m_direction, m_distance, 0, 0, 0, 0);
    CopyCommonTo(copy);
    return copy;
}

ACTION* SHADOW::MakeAction() { return action_shadow(*this); }

void SHADOW::TakeFields(const DETAIL& other) {
    // The cast is unchecked, so the caller must pass a SHADOW.
    const auto& o = static_cast<const SHADOW&>(other);
    m_type = o.m_type;
    m_direction = o.m_direction;
    m_distance = o.m_distance;
}

void SHADOW::SerializeFields(CArchive& ar) {
    // Type is stored as one byte and the others as doubles; both branches must keep this order.
    if (ar.IsStoring())
        ar << m_type << m_direction << m_distance;
    else
        ar >> m_type >> m_direction >> m_distance;
}

BOOL SHADOW::EqualFields(const DETAIL& other) const {
    const auto& o = static_cast<const SHADOW&>(other);
    // Values are compared exactly, so directions 135 and 495 differ although they point the same
    // way.
    return m_type == o.m_type && m_direction == o.m_direction && m_distance == o.m_distance;
}

void SHADOW::MeasureBox(const WRECT& importBox, BOOL allDirections, BOOL noOffset,
                        WRECT* detailBox) const {
    if (m_type != 1 && m_type != 2)
        return;
    // Distance 10 becomes 0.1 em.
    const double d = noOffset ? 0 : m_distance * 0.01;
    auto at = [&](double angleDegrees) {
        const double a = angleDegrees * 3.14159265358979323846 / 180;
        WRECT moved = importBox;
        moved.Offset(std::cos(a) * d, std::sin(a) * d);
        if (m_type == 2)
            moved.Union(importBox);
        return moved;
    };
    // Subtracting from 90 turns a clockwise-from-up direction into a counterclockwise-from-right
    // angle. Direction 135 gives -45 degrees, so at distance 10 the box moves by about (0.071,
    // -0.071), right and down.
    if (!allDirections) {
        *detailBox = at(90 - m_direction);
        return;
    }
    // Here the angles are used as they are, not as directions.
    *detailBox = WRECT{};
    // These four moves reach as far along each axis as any direction can. At distance 10, a drop
    // shadow of a box from 0 to 1 covers -0.1 to 1.1 both ways.
    for (double angle : {0.0, 90.0, 180.0, 270.0})
        detailBox->Union(at(angle));
}

void SHADOW::BoundingRect(NODE_BOUNDS& bounds) {
    MeasureBox(bounds.GetImportBox(m_import), bounds.all_directions, bounds.no_shadow_offset != nullptr,
               &bounds.detail_box);
}

SHADOW* cmd_shadow(SHADER* shader, double blur, int type, double direction, double distance,
                   int hide, double priority, int importCode, int exportCode) {
    return new SHADOW(shader, blur, type, direction, distance, hide, priority, importCode,
                      exportCode);
}

ACTION* action_shadow(const SHADOW& s) {
    // The order and count must match cmd_shadow's parameters, because the action calls that
    // routine with these values.
    KVAL args[9];
    kval_set_object(s.m_shader, &args[0]);
    kval_set_double(s.m_blur, &args[1]);
    kval_set_int(s.m_type, &args[2]);
    kval_set_double(s.m_direction, &args[3]);
    kval_set_double(s.m_distance, &args[4]);
    kval_set_int(s.m_hide, &args[5]);
    kval_set_double(s.m_priority, &args[6]);
    kval_set_int(s.m_import, &args[7]);
    kval_set_int(s.m_export, &args[8]);
    return make_action(reinterpret_cast<const void*>(&cmd_shadow), args, 9);
}
