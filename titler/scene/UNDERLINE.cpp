/*
 * Builds the bar drawn under a letter as a closed path at 2048 units to the em, and keeps the
 * settings that shape it. BuildPolygon turns percentages and font metrics into whole units,
 * build_bar_polygon lays down the points, and PolygonBox measures that same path, so box and
 * outline agree. Shape, spaces, height, width and offset are handled here, while shader, blur,
 * hide, priority and export belong to the DETAIL base. action_underline packs its values in the
 * parameter order of cmd_underline, and the two must change together.
 */
#include "scene/UNDERLINE.h"

#include <algorithm>

#include "imaging/POLYDATA.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "scene/DNODE.h"
#include "scene/NODE_BOUNDS.h"

SHADER* detail_named_colour(const char* name);
SHADER* detail_style_shader();

IMPLEMENT_SERIAL(UNDERLINE, DETAIL, 1)
IMPLEMENT_KCLASS(UNDERLINE, "ulin")

namespace {
SHADER* EmptyUnderlineShader() {
    SHADER* style = detail_style_shader();
    return style ? style : detail_named_colour("@white");
}
}  // namespace

// Priority 10 belongs to an object about to be loaded; the underline command gives 20 by default.
UNDERLINE::UNDERLINE() : DETAIL(KCLASS_RECORD(UNDERLINE), EmptyUnderlineShader(), 10, 2) {}

UNDERLINE::UNDERLINE(SHADER* shader, double blur, int shape, double height, double width,
                     double offset, int spaces, int hide, double priority, int exportCode)
    : DETAIL(KCLASS_RECORD(UNDERLINE), shader, priority, static_cast<BYTE>(exportCode)),
      m_shape(static_cast<BYTE>(shape)),
      m_spaces(static_cast<BYTE>(spaces)),
      m_height(height),
      m_width(width),
      m_offset(offset) {
    // Base class members cannot stand in the initializer list, so they are set here.
    m_blur = blur;
    m_hide = static_cast<BYTE>(hide);
}

KOBJ* UNDERLINE::Dup() const {
    // The null shader and the zeros last until CopyCommonTo puts the shared values in, so that
    // call must follow.
    auto* copy = new UNDERLINE(nullptr, 0, m_shape, m_height, m_width, m_offset, m_spaces, 0, 0, 0);
    CopyCommonTo(copy);
    return copy;
}

ACTION* UNDERLINE::MakeAction() { return action_underline(*this); }

void UNDERLINE::TakeFields(const DETAIL& other) {
    // The cast is unchecked: other must already be known to be an UNDERLINE.
    const auto& o = static_cast<const UNDERLINE&>(other);
    m_shape = o.m_shape;
    m_spaces = o.m_spaces;
    m_height = o.m_height;
    m_width = o.m_width;
    m_offset = o.m_offset;
}

void UNDERLINE::SerializeFields(CArchive& ar) {
    // This order is the stored format: two bytes, then three doubles, 26 bytes in all. Both
    // branches must keep it.
    if (ar.IsStoring())
        ar << m_shape << m_spaces << m_height << m_width << m_offset;
    else
        ar >> m_shape >> m_spaces >> m_height >> m_width >> m_offset;
}

BOOL UNDERLINE::EqualFields(const DETAIL& other) const {
    const auto& o = static_cast<const UNDERLINE&>(other);
    return m_shape == o.m_shape && m_spaces == o.m_spaces && m_height == o.m_height &&
           m_width == o.m_width && m_offset == o.m_offset;
}

POLYDATA* build_bar_polygon(int top, int bottom, int length, int shape, int ends) {
    auto* path = new POLYDATA;
    KOBJ::AddToReferenceList(path);
    path->AppendPoint(PT_MOVETO, 0, top);
    path->AppendPoint(PT_LINETO, length, top);
    // Any shape but 2 gets square ends.
    if (shape == 2) {
        // Both control points lie ends beyond the bar, so the curve itself bulges three quarters
        // of that.
        path->AppendPoint(PT_BEZIERTO, length + ends, top);
        path->AppendPoint(PT_BEZIERTO, length + ends, bottom);
        path->AppendPoint(PT_BEZIERTO, length, bottom);
        path->AppendPoint(PT_LINETO, 0, bottom);
        path->AppendPoint(PT_BEZIERTO, -ends, bottom);
        path->AppendPoint(PT_BEZIERTO, -ends, top);
        path->AppendPoint(PT_BEZIERTO | PT_CLOSEFIGURE, 0, top);
    } else {
        path->AppendPoint(PT_LINETO, length, bottom);
        path->AppendPoint(PT_LINETO, 0, bottom);
        path->AppendPoint(PT_LINETO | PT_CLOSEFIGURE, 0, top);
    }
    return path;
}

namespace {
// The bounds of a path moved back by its origin, in em units, control points included.
WRECT PathBox(const POLYDATA& path, const D2POINT& origin) {
    WRECT box;
    for (int i = 0; i < path.count; i++) {
        // The cast to float drops the value to single precision, so compare boxes with a
        // tolerance.
        const double x = static_cast<float>((path.points[i].x - origin.x) / 2048.0);
        const double y = static_cast<float>((path.points[i].y - origin.y) / 2048.0);
        if (i == 0) {
            box.Set(x, y, x, y);
            continue;
        }
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        // y grows upward, so top is the largest y.
        box.top = std::max(box.top, y);
        box.bottom = std::min(box.bottom, y);
    }
    return box;
}
}  // namespace

POLYDATA* UNDERLINE::BuildPolygon(double underlineSize, double underlinePosition, double emWidth,
                                  D2POINT* origin) const {
    const int t = static_cast<int>(m_height * 0.01 * underlineSize * 2048);
    // Four per cent of the em is added to the width: at width 0 and em 1 the length is 2129. A
    // strongly negative width stops at 0 instead of turning the bar inside out.
    const int length = std::max(0, static_cast<int>((emWidth + (m_width + 4) * 0.01) * 2048));
    const int centre = static_cast<int>((m_offset * 0.01 + underlinePosition) * 2048);
    // Integer halving drops an odd unit: a thickness of 103 draws 102.
    const int half = t / 2;
    const double aspect = CANVAS::Current().aspect;
    // Dividing by the aspect narrows the ends on wider canvases; an aspect of 0 leaves them flat.
    const int ends = m_shape == 2 && aspect != 0 ? static_cast<int>(t * 0.8 / aspect) : 0;
    if (origin) {
        // Half the overhang, 40.5 for length 2129 and em 1; subtracting it centres the bar.
        origin->x = (length - emWidth * 2048) * 0.5;
        origin->y = 0;
    }
    return build_bar_polygon(centre + half, centre - half, length, m_shape, ends);
}

WRECT UNDERLINE::PolygonBox(double underlineSize, double underlinePosition, double emWidth) const {
    D2POINT origin;
    KPTR<POLYDATA> path = BuildPolygon(underlineSize, underlinePosition, emWidth, &origin);
    return PathBox(*path, origin);
}

POLYDATA* UNDERLINE::BuildPolygonForNode(DNODE* node, D2POINT* origin) const {
    return BuildPolygon(node->GetUnderlineSize(), node->GetUnderlinePosition(), node->GetEmWidth(),
                        origin);
}

void UNDERLINE::BoundingRect(NODE_BOUNDS& bounds) {
    DNODE* node = bounds.node;
    bounds.detail_box = bounds.underline_box =
        PolygonBox(node->GetUnderlineSize(), node->GetUnderlinePosition(), node->GetEmWidth());
}

WRECT frame_path_box(const POLYDATA& path, const D2POINT& origin) { return PathBox(path, origin); }

UNDERLINE* cmd_underline(SHADER* shader, double blur, int shape, double height, double width,
                         double offset, int spaces, int hide, double priority, int exportCode) {
    return new UNDERLINE(shader, blur, shape, height, width, offset, spaces, hide, priority,
                         exportCode);
}

ACTION* action_underline(const UNDERLINE& u) {
    KVAL args[10];
    kval_set_object(u.m_shader, &args[0]);
    kval_set_double(u.m_blur, &args[1]);
    kval_set_int(u.m_shape, &args[2]);
    kval_set_double(u.m_height, &args[3]);
    kval_set_double(u.m_width, &args[4]);
    kval_set_double(u.m_offset, &args[5]);
    kval_set_int(u.m_spaces, &args[6]);
    kval_set_int(u.m_hide, &args[7]);
    kval_set_double(u.m_priority, &args[8]);
    kval_set_int(u.m_export, &args[9]);
    return make_action(reinterpret_cast<const void*>(&cmd_underline), args, 10);
}
