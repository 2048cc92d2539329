/*
 * Provides a script object holding a box in canvas units, conversions between canvas units and
 * raster pixels, and helpers for rectangles kept as four doubles. A script call enters through a
 * wrapper, which unpacks the KVAL arguments, runs the matching cmd_ function and writes the result
 * over the first argument. The action_ functions pair the address of such a cmd_ function with
 * ready arguments. The conversions read the current CANVAS and RASTER on every call, so their
 * results change with either.
 */
#include "imaging/FBOX.h"

#include <algorithm>

#include "app/TarsoSerializeSchema.h"
#include "imaging/D4MATRIX.h"
#include "lang/ACTION.h"
#include "lang/KBOX.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KRect.h"
#include "lang/KRegistry.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"

IMPLEMENT_SERIAL(FBOX, KOBJ, 1)
IMPLEMENT_KCLASS(FBOX, "fbox")

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

FBOX::FBOX() : KOBJ(KCLASS_RECORD(FBOX)) {}

FBOX::FBOX(double left, double top, double right, double bottom) : KOBJ(KCLASS_RECORD(FBOX)) {
    m_box.Set(left, top, right, bottom);
}

// The edges run left, top, right, bottom, whereas the fbox command takes top, bottom, left, right.
FBOX::FBOX(const double edges[4]) : KOBJ(KCLASS_RECORD(FBOX)) {
    m_box.Set(edges[0], edges[1], edges[2], edges[3]);
}

// The KOBJ base is built anew from the class record rather than copied; the listener state and the
// box come from the other object.
FBOX::FBOX(const FBOX& other) : KOBJ(KCLASS_RECORD(FBOX)), RESOLUTION_LISTENER(other), m_box(other.m_box) {}

KOBJ* FBOX::Dup() const { return new FBOX(*this); }

FBOX* FBOX::Clone(const FBOX* box) { return static_cast<FBOX*>(KOBJ::CallDup(box)); }

void FBOX::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    m_box.Serialize(ar);
    AdjustOnLoad(ar);
}

ACTION* FBOX::MakeAction() { return action_fbox(m_box.top, m_box.bottom, m_box.left, m_box.right); }

// The listener is a second base, so its address can differ from that of the FBOX. A caller must
// cast the result back to RESOLUTION_LISTENER, not to FBOX.
void* FBOX::GetData() { return static_cast<RESOLUTION_LISTENER*>(this); }

BOOL FBOX::IsShareable(TARSO_DOC*) const { return TRUE; }

// The cast is unchecked, so the source must be an FBOX. Only the box is taken; the listener state
// stays as it was.
void FBOX::TakeContents(KOBJ* source) { m_box = static_cast<FBOX*>(source)->m_box; }

void FBOX::OnScale(double factor) {
    KOBJ::AssignId(this);
    // Scales about the origin, so a factor of 0.5 turns edges at -640 and 640 into -320 and 320.
    m_box.Set(m_box.left * factor, m_box.top * factor, m_box.right * factor, m_box.bottom * factor);
}

BOOL FBOX::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const FBOX&>(other);
    // The base comparison stands first, so the other object's box is read only once that has
    // passed.
    return KOBJ::IsEqualData(other) && m_box.left == o.m_box.left && m_box.top == o.m_box.top &&
           m_box.right == o.m_box.right && m_box.bottom == o.m_box.bottom;
}

// ---- commands -------------------------------------------------------------------------------------------

FBOX* cmd_fbox(double top, double bottom, double left, double right) {
    // The number handed to the error is the argument's position: 0 for top here, 2 for left below.
    // Equal edges pass, so a box without height or width is accepted.
    if (bottom > top)
        k_param_error(ROUTINE(cmd_fbox), 0, "top must be greater than bottom");
    if (left > right)
        k_param_error(ROUTINE(cmd_fbox), 2, "right must be greater than left");
    return new FBOX(left, top, right, bottom);
}

FBOX* cmd_box2fbox(KBOX* box) {
    auto* f = new FBOX;
    if (box) {
        D4MATRIX m;
        m.SetRasterToCanvas();
        f->m_box.FromIrectMatrix(RECT{box->m_left, box->m_top, box->m_right, box->m_bottom}, m);
    }
    return f;
}

KBOX* cmd_fbox2box(FBOX* box) {
    // These zeros are what a null box turns into.
    RECT r{0, 0, 0, 0};
    if (box) {
        D4MATRIX m;
        m.SetDefault();
        rect_from_drect_xform(r, box->m_box, m);
    }
    return cmd_box(r.top, r.bottom, r.left, r.right);
}

namespace {
const CANVAS& Canvas() { return CANVAS::Current(); }
const RASTER& Raster() { return RASTER::Current(); }
}  // namespace

int cmd_world2dot(double x) {
    const double w = Canvas().Width();
    // World x is 0 at the canvas centre, so half the width is added first. With a canvas 200 wide
    // and a raster 1000 wide, x = -50 gives 1000 * 50 / 200 = 250. Fractions are cut off, and a
    // canvas without width gives 0.
    return w != 0 ? static_cast<int>(Raster().Width() * (x + w / 2) / w) : 0;
}

int cmd_world2line(double y) {
    const double h = Canvas().Height();
    return h != 0 ? static_cast<int>(Raster().Height() * (h / 2 - y) / h) : 0;
}

double cmd_dot2world(int dot) {
    const int W = Raster().Width();
    // W / 2 is a whole-number division: in a raster 5 wide, dot 2 maps to 0, and cmd_world2dot
    // sends 0 back to dot 2.
    return W != 0 ? Canvas().Width() * (dot - W / 2) / W : 0.0;
}

double cmd_line2world(int line) {
    const int H = Raster().Height();
    return H != 0 ? Canvas().Height() * (H / 2 - line) / H : 0.0;
}

ACTION* action_fbox(double top, double bottom, double left, double right) {
    KVAL args[4];
    // The arguments must stand in the parameter order of cmd_fbox, not in the box's own left, top,
    // right, bottom.
    kval_set_double(top, &args[0]);
    kval_set_double(bottom, &args[1]);
    kval_set_double(left, &args[2]);
    kval_set_double(right, &args[3]);
    return make_action(ROUTINE(cmd_fbox), args, 4);
}

ACTION* action_box2fbox(KBOX* box) {
    KVAL arg;
    kval_set_object(box, &arg);
    return make_action(ROUTINE(cmd_box2fbox), &arg, 1);
}

ACTION* action_fbox2box(FBOX* box) {
    KVAL arg;
    kval_set_object(box, &arg);
    return make_action(ROUTINE(cmd_fbox2box), &arg, 1);
}

// ---- double rectangles, y down ------------------------------------------------------------------------

namespace {
// Phrased as a negation so that a rectangle with a NaN edge counts as empty too.
bool DEmpty(const double d[4]) { return !(d[1] < d[3] && d[0] < d[2]); }
}  // namespace

void drect_from_rect(double d[4], const RECT& r) {
    d[0] = r.left;
    d[1] = r.top;
    d[2] = r.right;
    d[3] = r.bottom;
}

// Negative amounts shrink the rectangle. Nothing stops the edges from crossing, after which it
// counts as empty.
void drect_inflate(double d[4], double dx, double dy) {
    d[0] -= dx;
    d[1] -= dy;
    d[2] += dx;
    d[3] += dy;
}

BOOL drect_union(double d[4], const double o[4]) {
    // An empty side must not stretch the result: {0, 0, 0, 0} joined with {10, 10, 20, 20} gives
    // the latter, not a box reaching back to 0.
    if (DEmpty(d)) {
        std::copy(o, o + 4, d);
    } else if (!DEmpty(o)) {
        d[0] = std::min(d[0], o[0]);
        d[1] = std::min(d[1], o[1]);
        d[2] = std::max(d[2], o[2]);
        d[3] = std::max(d[3], o[3]);
    }
    return !DEmpty(d);
}

BOOL drect_set_union(double d[4], const double a[4], const double b[4]) {
    // d must not be the array b, which this copy would overwrite before the union reads it.
    std::copy(a, a + 4, d);
    return drect_union(d, b);
}

BOOL drect_intersect(double d[4], const double o[4]) {
    d[0] = std::max(d[0], o[0]);
    d[1] = std::max(d[1], o[1]);
    d[2] = std::min(d[2], o[2]);
    d[3] = std::min(d[3], o[3]);
    // Rectangles that do not meet would leave crossed edges, so these collapse to zero size. {0,
    // 0, 10, 10} with {20, 0, 30, 10} has left 20 and right 10, and right becomes 20.
    if (d[3] < d[1])
        d[3] = d[1];
    if (d[2] < d[0])
        d[2] = d[0];
    return !DEmpty(d);
}

BOOL drect_set_intersection(double d[4], const double a[4], const double b[4]) {
    std::copy(a, a + 4, d);
    return drect_intersect(d, b);
}

BOOL drect_contains(const double d[4], double x, double y) {
    // Left and top belong to the rectangle, right and bottom do not, so a point on the edge shared
    // by two neighbours falls in just one of them.
    return d[0] <= x && x < d[2] && d[1] <= y && y < d[3];
}

// ---- bindings ----------------------------------------------------------------------------------------------

namespace {

int cmd_fbox_wrapper(KVAL* a, int) {
    // All four arguments are read before the result replaces the first.
    kval_set_object(cmd_fbox(kval_double(&a[0]), kval_double(&a[1]), kval_double(&a[2]),
                             kval_double(&a[3])),
                    &a[0]);
    return 0;
}
int cmd_box2fbox_wrapper(KVAL* a, int) {
    // An object of another class casts to null, which cmd_box2fbox answers with a default box.
    kval_set_object(cmd_box2fbox(dynamic_cast<KBOX*>(k_object(&a[0]))), &a[0]);
    return 0;
}
int cmd_fbox2box_wrapper(KVAL* a, int) {
    kval_set_object(cmd_fbox2box(dynamic_cast<FBOX*>(k_object(&a[0]))), &a[0]);
    return 0;
}
int cmd_world2dot_wrapper(KVAL* a, int) {
    kval_set_int(cmd_world2dot(kval_double(&a[0])), &a[0]);
    return 0;
}
int cmd_world2line_wrapper(KVAL* a, int) {
    kval_set_int(cmd_world2line(kval_double(&a[0])), &a[0]);
    return 0;
}
int cmd_dot2world_wrapper(KVAL* a, int) {
    kval_set_double(cmd_dot2world(kval_int(&a[0])), &a[0]);
    return 0;
}
int cmd_line2world_wrapper(KVAL* a, int) {
    kval_set_double(cmd_line2world(kval_int(&a[0])), &a[0]);
    return 0;
}

// The four defaults together make a box covering the whole canvas, centred on the origin. The
// comma sets the value and then returns 1.
int default_top(KVAL* v, KPARAM*) { return kval_set_double(Canvas().Height() / 2, v), 1; }
int default_bottom(KVAL* v, KPARAM*) { return kval_set_double(-Canvas().Height() / 2, v), 1; }
int default_left(KVAL* v, KPARAM*) { return kval_set_double(-Canvas().Width() / 2, v), 1; }
int default_right(KVAL* v, KPARAM*) { return kval_set_double(Canvas().Width() / 2, v), 1; }
int check_worldline(KVAL* v, KPARAM*) {
    const double y = kval_double(v), h = Canvas().Height();
    // Both canvas edges are accepted: a height of 100 allows -50 through 50.
    return -h / 2 <= y && y <= h / 2;
}
int check_worlddot(KVAL* v, KPARAM*) {
    const double x = kval_double(v), w = Canvas().Width();
    return -w / 2 <= x && x <= w / 2;
}
int check_line(KVAL* v, KPARAM*) {
    const int l = kval_int(v);
    return 1 <= l && l <= Raster().Height();
}
int check_dot(KVAL* v, KPARAM*) {
    const int d = kval_int(v);
    return 1 <= d && d <= Raster().Width();
}

int sysvar_screenfbox_get(KVAL* value, SYSVAR_DESC*) {
    const CANVAS& c = Canvas();
    // Every read makes a new box, so altering the one returned leaves the canvas as it is.
    kval_set_object(new FBOX(c.left, c.top, c.right, c.bottom), value);
    return 1;
}

// The third column holds the same addresses that the action_ functions pass to make_action. A row
// of nulls ends the table.
const K_BINDING kFboxBindings[] = {
    {"fbox", cmd_fbox_wrapper, ROUTINE(cmd_fbox), nullptr},
    {"box2fbox", cmd_box2fbox_wrapper, ROUTINE(cmd_box2fbox), nullptr},
    {"fbox2box", cmd_fbox2box_wrapper, ROUTINE(cmd_fbox2box), nullptr},
    {"world2dot", cmd_world2dot_wrapper, ROUTINE(cmd_world2dot), nullptr},
    {"world2line", cmd_world2line_wrapper, ROUTINE(cmd_world2line), nullptr},
    {"dot2world", cmd_dot2world_wrapper, ROUTINE(cmd_dot2world), nullptr},
    {"line2world", cmd_line2world_wrapper, ROUTINE(cmd_line2world), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_fbox_commands() {
    k_plug_commands(kFboxBindings);
    // Check routines go in the third place and default routines in the fourth: fbox gets defaults
    // only, the conversions checks only.
    k_plug_param_routines("fbox", "top", nullptr, default_top);
    k_plug_param_routines("fbox", "bottom", nullptr, default_bottom);
    k_plug_param_routines("fbox", "left", nullptr, default_left);
    k_plug_param_routines("fbox", "right", nullptr, default_right);
    k_plug_param_routines("world2line", "worldline", check_worldline, nullptr);
    k_plug_param_routines("world2dot", "worlddot", check_worlddot, nullptr);
    k_plug_param_routines("line2world", "line", check_line, nullptr);
    k_plug_param_routines("dot2world", "dot", check_dot, nullptr);
    k_plug_sysvar("screenfbox", sysvar_screenfbox_get, nullptr, nullptr);
}
