/*
 * Implements the detail that fills the glyph or shape, with no fields beyond those of DETAIL.
 * BoundingRect asks the node for its em box and line measures and hands them to the static
 * MeasureBox. action_face packs the settings in the order in which cmd_face takes them, so the two
 * must change together.
 */
#include "scene/FACE.h"

#include <algorithm>

#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "scene/DNODE.h"
#include "scene/NODE_BOUNDS.h"

SHADER* detail_named_colour(const char* name);

IMPLEMENT_SERIAL(FACE, DETAIL, 1)
IMPLEMENT_KCLASS(FACE, "face")

FACE::FACE() : DETAIL(KCLASS_RECORD(FACE), detail_named_colour("@white"), 10, 1) {}

FACE::FACE(SHADER* shader, double blur, int hide, double priority, int exportCode)
    : DETAIL(KCLASS_RECORD(FACE), shader, priority, static_cast<BYTE>(exportCode)) {
    m_blur = blur;
    m_hide = static_cast<BYTE>(hide);
}

KOBJ* FACE::Dup() const {
    // The null and the zeros only satisfy the constructor; the settings are left to CopyCommonTo.
    auto* copy = new FACE(nullptr, 0, 0, 0, 0);
    CopyCommonTo(copy);
    return copy;
}

ACTION* FACE::MakeAction() { return action_face(m_shader, m_blur, m_hide, m_priority, m_export); }

WRECT FACE::MeasureBox(const WRECT& emBox, BOOL extendToLine, double ascent, double descent,
                       double lineHeight) {
    WRECT box = emBox;
    // An empty box, such as a blank's, stays empty instead of gaining the line's height.
    if (extendToLine && box.top != box.bottom && box.left != box.right) {
        // The box can only grow: with top 0.7, ascent 0.9 and line height 1 the top becomes 0.9,
        // while a top of 1.1 stays. The bottom goes the other way, since y points up.
        box.top = std::max(box.top, ascent * lineHeight);
        box.bottom = std::min(box.bottom, descent * lineHeight);
    }
    return box;
}

void FACE::BoundingRect(NODE_BOUNDS& bounds) {
    DNODE* node = bounds.node;
    const WRECT box = MeasureBox(node->GetEmBox(), bounds.extend_to_line, node->GetAscent(),
                                 node->GetDescent(), node->GetLineHeight());
    bounds.detail_box = bounds.face_box = bounds.exported_box = box;
}

FACE* cmd_face(SHADER* shader, double blur, int hide, double priority, int exportCode) {
    return new FACE(shader, blur, hide, priority, exportCode);
}

ACTION* action_face(SHADER* shader, double blur, int hide, double priority, int exportCode) {
    KVAL args[5];
    kval_set_object(shader, &args[0]);
    kval_set_double(blur, &args[1]);
    kval_set_int(hide, &args[2]);
    kval_set_double(priority, &args[3]);
    kval_set_int(exportCode, &args[4]);
    return make_action(reinterpret_cast<const void*>(&cmd_face), args, 5);
}
