/*
 * Builds a bar polygon sized from a letter's cap height, descent and em width, and makes the
 * detail that carries its settings. BuildPolygon does the geometry; drawing for a node and
 * measuring the bounds both go through it, so shape and box stay in step. The other methods copy,
 * store, compare and replay the same seven fields, so a new field has to be added to each of them.
 */
#include "scene/FRAME.h"

#include <algorithm>

#include "imaging/POLYDATA.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "scene/DNODE.h"
#include "scene/NODE_BOUNDS.h"
#include "scene/UNDERLINE.h"

SHADER* detail_named_colour(const char* name);
WRECT frame_path_box(const POLYDATA& path, const D2POINT& origin);

IMPLEMENT_SERIAL(FRAME, DETAIL, 1)
IMPLEMENT_KCLASS(FRAME, "frm ")

FRAME::FRAME() : DETAIL(KCLASS_RECORD(FRAME), detail_named_colour("@blue"), 40, 1) {}

FRAME::FRAME(SHADER* shader, double blur, int shape, int descender, double height, double width,
             double hzoffset, double vtoffset, int spaces, int hide, double priority, int exportCode)
    : DETAIL(KCLASS_RECORD(FRAME), shader, priority, static_cast<BYTE>(exportCode)),
      m_shape(static_cast<BYTE>(shape)),
      m_spaces(static_cast<BYTE>(spaces)),
      m_descender(static_cast<BYTE>(descender)),
      m_height(height),
      m_width(width),
      m_hzoffset(hzoffset),
      m_vtoffset(vtoffset) {
    m_blur = blur;
    m_hide = static_cast<BYTE>(hide);
}

KOBJ* FRAME::Dup() const {
    // Only the frame's own fields pass through the constructor; the null shader and the zeros are
    // placeholders for the common values, which are left to CopyCommonTo.
    auto* copy = new FRAME(nullptr, 0, m_shape, m_descender, m_height, m_width, m_hzoffset,
                           m_vtoffset, m_spaces, 0, 0, 0);
    CopyCommonTo(copy);
    return copy;
}

ACTION* FRAME::MakeAction() { return action_frame(*this); }

void FRAME::TakeFields(const DETAIL& other) {
    // The cast is unchecked, so the caller must pass a FRAME.
    const auto& o = static_cast<const FRAME&>(other);
    m_shape = o.m_shape;
    m_spaces = o.m_spaces;
    m_descender = o.m_descender;
    m_height = o.m_height;
    m_width = o.m_width;
    m_hzoffset = o.m_hzoffset;
    m_vtoffset = o.m_vtoffset;
}

void FRAME::SerializeFields(CArchive& ar) {
    // The vertical offset goes before the horizontal one, unlike elsewhere in the class. Loading
    // must read in this same order, and changing it would misread files already stored.
    if (ar.IsStoring())
        ar << m_shape << m_spaces << m_descender << m_height << m_width << m_vtoffset << m_hzoffset;
    else
        ar >> m_shape >> m_spaces >> m_descender >> m_height >> m_width >> m_vtoffset >> m_hzoffset;
}

BOOL FRAME::EqualFields(const DETAIL& other) const {
    const auto& o = static_cast<const FRAME&>(other);
    return m_shape == o.m_shape && m_spaces == o.m_spaces && m_descender == o.m_descender &&
           m_height == o.m_height && m_width == o.m_width && m_hzoffset == o.m_hzoffset &&
           m_vtoffset == o.m_vtoffset;
}

// Metrics come in ems and the result is in units of 2048 per em, with height, width and offsets
// given in hundredths of an em. The line height is ignored, and origin may be null.
POLYDATA* FRAME::BuildPolygon(double, double capHeight, double descent, double emWidth,
                              D2POINT* origin) const {
    const double base = m_descender == 1 ? descent : 0;
    const double h = m_height * 0.01;
    // The height beyond the letter's own is split evenly above and below. With cap height 0.75,
    // descent -0.25, descender 1 and height 150, extra is 0.5, so bottom is -1024 and top 2048.
    const double extra = h - (capHeight - base);
    const int bottom = static_cast<int>((base - extra / 2) * 2048);
    const int top = static_cast<int>((capHeight + extra / 2) * 2048);
    // A margin of 4 hundredths is added to the width; a strongly negative width ends at 0 instead
    // of a negative length.
    const int length = std::max(0, static_cast<int>((emWidth + (m_width + 4) * 0.01) * 2048));
    const int hz = static_cast<int>(m_hzoffset * 20.48);
    const int vt = static_cast<int>(m_vtoffset * 20.48);
    const double aspect = CANVAS::Current().aspect;
    // Only shape 2 has ends: 0.8 of the bar height, divided by the canvas aspect; the test for 0
    // avoids a division by zero.
    const int ends = m_shape == 2 && aspect != 0 ? static_cast<int>(h * 1638.4 / aspect) : 0;
    if (origin) {
        // Half the bar's excess over the letter, which centres it: em width 0.5 and width 6 give
        // length 1228, so x is (1228 - 1024) / 2 = 102 before the offset is taken off.
        origin->x = (length - static_cast<int>(emWidth * 2048)) / 2 - hz;
        origin->y = -vt;
    }
    return build_bar_polygon(top, bottom, length, m_shape, ends);
}

WRECT FRAME::PolygonBox(double lineHeight, double capHeight, double descent, double emWidth) const {
    D2POINT origin;
    KPTR<POLYDATA> path = BuildPolygon(lineHeight, capHeight, descent, emWidth, &origin);
    return frame_path_box(*path, origin);
}

POLYDATA* FRAME::BuildPolygonForNode(DNODE* node, D2POINT* origin) const {
    return BuildPolygon(node->GetLineHeight(), node->GetCapHeight(), node->GetDescent(),
                        node->GetEmWidth(), origin);
}

void FRAME::BoundingRect(NODE_BOUNDS& bounds) {
    DNODE* node = bounds.node;
    bounds.detail_box = bounds.frame_box = PolygonBox(node->GetLineHeight(), node->GetCapHeight(),
                                                      node->GetDescent(), node->GetEmWidth());
}

FRAME* cmd_frame(SHADER* shader, double blur, int shape, int descender, double height, double width,
                 double hzoffset, double vtoffset, int spaces, int hide, double priority,
                 int exportCode) {
    return new FRAME(shader, blur, shape, descender, height, width, hzoffset, vtoffset, spaces, hide,
                     priority, exportCode);
}

ACTION* action_frame(const FRAME& f) {
    // The values must follow cmd_frame's parameters in order and type, because the action gets
    // that function only as an untyped pointer.
    KVAL args[12];
    kval_set_object(f.m_shader, &args[0]);
    kval_set_double(f.m_blur, &args[1]);
    kval_set_int(f.m_shape, &args[2]);
    kval_set_int(f.m_descender, &args[3]);
    kval_set_double(f.m_height, &args[4]);
    kval_set_double(f.m_width, &args[5]);
    kval_set_double(f.m_hzoffset, &args[6]);
    kval_set_double(f.m_vtoffset, &args[7]);
    kval_set_int(f.m_spaces, &args[8]);
    kval_set_int(f.m_hide, &args[9]);
    kval_set_double(f.m_priority, &args[10]);
    kval_set_int(f.m_export, &args[11]);
    return make_action(reinterpret_cast<const void*>(&cmd_frame), args, 12);
}
