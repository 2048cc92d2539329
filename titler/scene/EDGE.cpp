/*
 * Keeps an outline detail's own three settings, shape, type and size, on top of the shader, blur,
 * hide, priority and import and export codes held in DETAIL. Copying, saving and comparing in this
 * class deal with those three alone. action_edge records an edge as a call of cmd_edge, which
 * builds an equal one, so the argument order of the two must stay the same.
 */
#include "scene/EDGE.h"

#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "scene/NODE_BOUNDS.h"

SHADER* detail_named_colour(const char* name);

IMPLEMENT_SERIAL(EDGE, DETAIL, 1)
IMPLEMENT_KCLASS(EDGE, "edg ")

EDGE::EDGE() : DETAIL(KCLASS_RECORD(EDGE), detail_named_colour("@black"), 20, 1) {}

EDGE::EDGE(SHADER* shader, double blur, int shape, int type, double size, int hide, double priority,
           int importCode, int exportCode)
    : DETAIL(KCLASS_RECORD(EDGE), shader, priority, static_cast<BYTE>(exportCode)),
      m_shape(static_cast<BYTE>(shape)),
      m_type(static_cast<BYTE>(type)),
      m_size(size) {
    // These three are DETAIL's members and its constructor does not take them, so they are set in
    // the body.
    m_blur = blur;
    m_hide = static_cast<BYTE>(hide);
    m_import = static_cast<BYTE>(importCode);
}

KOBJ* EDGE::Dup() const {
    // Only shape, type and size are passed; the null shader and the zeros fill the places of base
    // fields, which are left to CopyCommonTo.
    auto* copy = new EDGE(nullptr, 0, m_shape, m_type, m_size, 0, 0, 0, 0);
    CopyCommonTo(copy);
    return copy;
}

ACTION* EDGE::MakeAction() { return action_edge(*this); }

void EDGE::TakeFields(const DETAIL& other) {
    // The cast is unchecked: other must be an EDGE.
    const auto& o = static_cast<const EDGE&>(other);
    m_shape = o.m_shape;
    m_type = o.m_type;
    m_size = o.m_size;
}

void EDGE::SerializeFields(CArchive& ar) {
    // Both branches must name the fields in the same order, since the archive holds no field
    // names.
    if (ar.IsStoring())
        ar << m_shape << m_type << m_size;
    else
        ar >> m_shape >> m_type >> m_size;
}

BOOL EDGE::EqualFields(const DETAIL& other) const {
    const auto& o = static_cast<const EDGE&>(other);
    return m_shape == o.m_shape && m_type == o.m_type && m_size == o.m_size;
}

void EDGE::MeasureBox(const WRECT& importBox, WRECT* detailBox) const {
    if (m_type == 1 || m_type == 2 || m_type == 4) {
        *detailBox = importBox;
        // Size is in hundredths: the default 4 grows the box by 4 * 0.01 = 0.04 in each direction.
        detailBox->Inflate(m_size * 0.01, m_size * 0.01);
    }
}

void EDGE::BoundingRect(NODE_BOUNDS& bounds) {
    MeasureBox(bounds.GetImportBox(m_import), &bounds.detail_box);
}

EDGE* cmd_edge(SHADER* shader, double blur, int shape, int type, double size, int hide,
               double priority, int importCode, int exportCode) {
    return new EDGE(shader, blur, shape, type, size, hide, priority, importCode, exportCode);
}

ACTION* action_edge(const EDGE& e) {
    KVAL args[9];
    kval_set_object(e.m_shader, &args[0]);
    kval_set_double(e.m_blur, &args[1]);
    kval_set_int(e.m_shape, &args[2]);
    kval_set_int(e.m_type, &args[3]);
    kval_set_double(e.m_size, &args[4]);
    kval_set_int(e.m_hide, &args[5]);
    kval_set_double(e.m_priority, &args[6]);
    kval_set_int(e.m_import, &args[7]);
    kval_set_int(e.m_export, &args[8]);
    return make_action(reinterpret_cast<const void*>(&cmd_edge), args, 9);
}
