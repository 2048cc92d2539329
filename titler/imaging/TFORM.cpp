/*
 * Keeps eighteen placement values and the matrix composed from them in step, so the matrix can be
 * used without composing it first. The constructor and the setters change the values first and
 * then rebuild the matrix. The setters do so through Recompute, which also snaps near-identity
 * values and assigns a new serial. Copying, loading and TakeContents carry the stored matrix over
 * instead. The same values can be turned back into an xform call, whose twenty arguments keep one
 * order across cmd_xform, action_xform and the wrapper.
 */
#include "imaging/TFORM.h"

#include <cmath>
#include <cstring>

#include "app/TarsoSerializeSchema.h"
#include "app/TarsoStatus.h"
#include "lang/ACTION.h"
#include "lang/KBindings.h"
#include "lang/KFRAME.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSysvars.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"

// The class schema stays at 1. The layout of the values has its own number, written and read
// inside Serialize.
IMPLEMENT_SERIAL(TFORM, KOBJ, 1)
IMPLEMENT_KCLASS(TFORM, "xfrm")

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The value that leaves a component without effect: 1 for the three scales at indices 3 to 5, 0
// for the rest.
double Identity(int i) { return XFORM_DATA::IsScale(i) ? 1.0 : 0.0; }

}  // namespace

// ---- XFORM_DATA -------------------------------------------------------------------------------------------

D4MATRIX XFORM_DATA::GetMatrix() const {
    D4MATRIX m, f;
    if (tx != 0 || ty != 0 || tz != 0) {
        f.SetTranslation(tx, ty, tz);
        m.Multiply(f);
    }
    // The origin is the pivot: it is taken out before scale, skew and rotation and put back after
    // them, so both steps hang on this one flag. Without the second step the node would shift by
    // the origin.
    const bool origin = ox != 0 || oy != 0 || oz != 0;
    if (origin) {
        f.SetTranslation(-ox, -oy, -oz);
        m.Multiply(f);
    }
    // These tests are exact, not within epsilon. Normalize makes them work after an edit by
    // setting near-identity values to exactly 1 or 0.
    if (sx != 1 || sy != 1 || sz != 1) {
        f.SetScale(sx, sy, sz);
        m.Multiply(f);
    }
    if (kxy != 0 || kxz != 0 || kyx != 0 || kyz != 0 || kzx != 0 || kzy != 0) {
        f.SetSkew(kxy, kxz, kyx, kyz, kzx, kzy);
        m.Multiply(f);
    }
    if (rx != 0 || ry != 0 || rz != 0) {
        f.SetEuler(rz, rx, ry);
        m.Multiply(f);
    }
    if (origin) {
        f.SetTranslation(ox, oy, oz);
        m.Multiply(f);
    }
    return m;
}

BOOL XFORM_DATA::IsEqual(const XFORM_DATA& o) const {
    // An exact comparison without epsilon, unlike IsIdentity, so the smallest edit makes two
    // records differ.
    for (int i = 0; i < kCount; i++)
        if (Value(i) != o.Value(i))
            return FALSE;
    return TRUE;
}

BOOL XFORM_DATA::IsIdentity() const {
    for (int i = 0; i < kCount; i++)
        if (std::fabs(Value(i) - Identity(i)) > k_epsilon)
            return FALSE;
    return TRUE;
}

void rotate_about_axis(double* rx, double* ry, double* rz, int axis, double a) {
    // Y is the innermost of the three angles, so a turn about the object's own y axis simply adds
    // to ry. X can be added directly only while ry is zero, and z only while rx and ry both are.
    // For example, with rx 30 and ry 0, a turn of 15 about x gives rx 45.
    if (axis == 1) {
        *ry += a;
        return;
    }
    if (axis == 0 && std::fabs(*ry) <= k_epsilon) {
        *rx += a;
        return;
    }
    if (axis == 2 && std::fabs(*rx) <= k_epsilon && std::fabs(*ry) <= k_epsilon) {
        *rz += a;
        return;
    }
    // In the general case the old rotation and the extra turn are multiplied as matrices and the
    // angles read back, so all three may change. SetEuler and GetRPY take the angles in the order
    // z, x, y.
    D4MATRIX r, d, out;
    r.SetEuler(*rz, *rx, *ry);
    if (axis == 0)
        d.SetEuler(0, a, 0);
    else
        d.SetEuler(a, 0, 0);
    d.Product(out, r);
    out.GetRPY(rz, rx, ry);
}

// ---- TFORM ------------------------------------------------------------------------------------------------

TFORM::TFORM() : KOBJ(KCLASS_RECORD(TFORM)) {}

TFORM::TFORM(double ox, double oy, double oz, double s, double sx, double sy, double sz, double rx,
             double ry, double rz, double tx, double ty, double tz, double kxy, double kxz,
             double kyx, double kyz, double kzx, double kzy, int localFlag)
    : KOBJ(KCLASS_RECORD(TFORM)) {
    // The overall scale is folded into the three axis scales and not kept: s 2 with sx 3 is stored
    // as sx 6.
    values = XFORM_DATA{ox, oy, oz, sx * s, sy * s, sz * s, rx, ry, rz, tx, ty, tz,
                        kxy, kxz, kyx, kyz, kzx, kzy};
    // Must come before GetMatrix, because it changes only the values and the matrix would
    // otherwise still hold the depth components.
    EnforceTwoDimensional();
    matrix = values.GetMatrix();
    local = static_cast<BYTE>(localFlag);
}

// The KOBJ base is built anew instead of being copied from the source; the listener base and the
// fields are copied.
TFORM::TFORM(const TFORM& o)
    : KOBJ(KCLASS_RECORD(TFORM)), RESOLUTION_LISTENER(o), values(o.values), matrix(o.matrix),
      local(o.local), two_dimensional(o.two_dimensional) {}

KOBJ* TFORM::Dup() const { return new TFORM(*this); }

void TFORM::Serialize(CArchive& ar) {
    // Two schema numbers stand in the archive, the class's and then the record's, so both calls
    // must stay in this order for storing and loading.
    TarsoSerializeSchema(ar, this, 1);
    // The record's own schema: 2 brings the presence mask; a legacy document stores none (1).
    const int dataSchema = TarsoSerializeSchema(ar, this, 2);
    if (ar.IsStoring()) {
        // Bit i is set when value i differs from its identity, and only those values follow. With
        // sx 2 (index 3) and tx 5 (index 9) the mask is 8 + 512 = 520 and two doubles are written.
        DWORD mask = 0;
        for (int i = 0; i < XFORM_DATA::kCount; i++) {
            const double v = values.Value(i);
            if (XFORM_DATA::IsScale(i) ? !SameBits(v, 1.0) : v != 0.0)
                mask |= 1u << i;
        }
        ar << mask;
        for (int i = 0; i < XFORM_DATA::kCount; i++)
            if (mask & (1u << i))
                ar << values.Value(i);
        matrix.Serialize(ar);
        ar << local << two_dimensional;
    } else {
        // All eighteen bits are set, so a record of schema 1, which has no mask, reads every
        // value.
        DWORD mask = (1u << XFORM_DATA::kCount) - 1;
        if (dataSchema >= 2)
            ar >> mask;
        for (int i = 0; i < XFORM_DATA::kCount; i++) {
            if (mask & (1u << i))
                ar >> values.Value(i);
            else
                values.Value(i) = Identity(i);
        }
        matrix.Serialize(ar);
        ar >> local >> two_dimensional;
    }
    AdjustOnLoad(ar);
}

ACTION* TFORM::MakeAction() {
    // In spline form each axis keeps its own scale. Splines animate the arguments one by one, and
    // a scale split between s and sx would not blend evenly: halfway from s 2, sx 1 to s 1, sx 3
    // the product is 1.5 * 2 = 3, not 2.5.
    KFRAME* frame = kframe_current();
    return action_xform(*this, frame && (frame->m_flags & 8));
}

void TFORM::Apply(KOBJ* replacement) {
    // The two-dimensional rule passes on to a replacement; one that is not a TFORM is left alone.
    if (two_dimensional)
        if (auto* t = dynamic_cast<TFORM*>(replacement))
            t->EnforceTwoDimensional();
}

// The cast moves the pointer to the listener base, so whoever gets this void pointer must cast it
// back to RESOLUTION_LISTENER, not to TFORM.
void* TFORM::GetData() { return static_cast<RESOLUTION_LISTENER*>(this); }

BOOL TFORM::IsShareable(TARSO_DOC*) const { return TRUE; }

BOOL TFORM::IsEqual(const KOBJ* other) const {
    if (other == this)
        return TRUE;
    const auto* o = dynamic_cast<const TFORM*>(other);
    if (!o)
        return FALSE;
    return matrix.IsEqualWithin(o->matrix, 0.0) && values.IsEqual(o->values) && local == o->local &&
           two_dimensional == o->two_dimensional;
}

void TFORM::TakeContents(KOBJ* source) {
    // The cast is unchecked: the source must be a TFORM.
    auto* o = static_cast<TFORM*>(source);
    values = o->values;
    matrix = o->matrix;
    local = o->local;
    two_dimensional = o->two_dimensional;
}

void TFORM::OnScale(double factor) {
    // Only origin and translation are lengths and follow the factor: with factor 2, tx 100 becomes
    // 200. Scales, angles and skews stay as they are.
    KOBJ::AssignId(this);
    values.ox *= factor;
    values.oy *= factor;
    values.oz *= factor;
    values.tx *= factor;
    values.ty *= factor;
    values.tz *= factor;
    matrix = values.GetMatrix();
}

namespace {
// value + (relative ? old : 0), unless the value was left out.
void SetComponent(double& slot, double v, int relative) {
    if (v != K_NOVAL_REAL)
        slot = v + (relative ? slot : 0.0);
}
}  // namespace

void TFORM::SetOrigin(double x, double y, double z, int relative) {
    SetComponent(values.ox, x, relative);
    SetComponent(values.oy, y, relative);
    SetComponent(values.oz, z, relative);
    Recompute();
}

void TFORM::SetTranslate(double x, double y, double z, int relative) {
    SetComponent(values.tx, x, relative);
    SetComponent(values.ty, y, relative);
    SetComponent(values.tz, z, relative);
    Recompute();
}

void TFORM::Skew(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy, int relative) {
    SetComponent(values.kxy, kxy, relative);
    SetComponent(values.kxz, kxz, relative);
    SetComponent(values.kyx, kyx, relative);
    SetComponent(values.kyz, kyz, relative);
    SetComponent(values.kzx, kzx, relative);
    SetComponent(values.kzy, kzy, relative);
    Recompute();
}

void TFORM::Scale(double s, double sx, double sy, double sz, int relative) {
    // The overall scale goes first and the axis scales after it. In absolute mode s 3 with sx 5
    // gives 5, 3, 3. In relative mode they multiply, so an old sx of 2 with s 3 and sx 2 gives 12.
    double* scales[3] = {&values.sx, &values.sy, &values.sz};
    if (s != K_NOVAL_REAL)
        for (double* v : scales)
            *v = s * (relative ? *v : 1.0);
    const double given[3] = {sx, sy, sz};
    for (int i = 0; i < 3; i++)
        if (given[i] != K_NOVAL_REAL)
            *scales[i] = given[i] * (relative ? *scales[i] : 1.0);
    // A negative result becomes 0, so these edits cannot mirror a node.
    for (double* v : scales)
        if (*v < 0.0)
            *v = 0.0;
    Recompute();
}

void TFORM::Rotate(double rx, double ry, double rz, int relative) {
    if (!relative) {
        SetComponent(values.rx, rx, 0);
        SetComponent(values.ry, ry, 0);
        SetComponent(values.rz, rz, 0);
    } else {
        // Relative turns are applied y, x, z, each starting from the angles the one before it
        // left. Another order would generally give another orientation.
        if (ry != K_NOVAL_REAL)
            rotate_about_axis(&values.rx, &values.ry, &values.rz, 1, ry);
        if (rx != K_NOVAL_REAL)
            rotate_about_axis(&values.rx, &values.ry, &values.rz, 0, rx);
        if (rz != K_NOVAL_REAL)
            rotate_about_axis(&values.rx, &values.ry, &values.rz, 2, rz);
    }
    Recompute();
}

void TFORM::Recompute() {
    // Normalize must run before GetMatrix, which skips a factor only when its values are exactly
    // at identity.
    Normalize();
    KOBJ::AssignId(this);
    matrix = values.GetMatrix();
}

void TFORM::Normalize() {
    for (int i = 0; i < XFORM_DATA::kCount; i++) {
        double& v = values.Value(i);
        if (std::fabs(v - Identity(i)) <= k_epsilon)
            v = Identity(i);
    }
}

void TFORM::EnforceTwoDimensional() {
    two_dimensional = 1;
    struct Depth {
        double XFORM_DATA::* value;
        const char* label;
    };
    static const Depth kDepth[] = {
        {&XFORM_DATA::oz, "Z origin"},   {&XFORM_DATA::tz, "Z translate"},
        {&XFORM_DATA::rx, "X rotate"},   {&XFORM_DATA::ry, "Y rotate"},
        {&XFORM_DATA::kxz, "Z skewing"}, {&XFORM_DATA::kyz, "Z skewing"},
        {&XFORM_DATA::kzx, "Z skewing"}, {&XFORM_DATA::kzy, "Z skewing"}};
    // Each dropped component overwrites the label, so one message names the last in table order:
    // with oz and ry both set it says Y rotate. The scale sz is not in the table and is kept.
    const char* label = nullptr;
    for (const Depth& d : kDepth) {
        double& v = values.*d.value;
        if (std::fabs(v) > k_epsilon) {
            v = 0.0;
            label = d.label;
        }
    }
    if (label)
        StatusPrintf("Only two-dimensional XFORMs permitted -- no %s!", label);
}

TFORM* NewIdentityTform() {
    // Every caller gets this same object, so an edit to it would show everywhere; edit a copy
    // instead.
    static KPTR<TFORM> identity = new TFORM(0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    return identity;
}

// ---- the command ------------------------------------------------------------------------------------------

TFORM* cmd_xform(double ox, double oy, double oz, double s, double sx, double sy, double sz,
                 double rx, double ry, double rz, double tx, double ty, double tz, double kxy,
                 double kxz, double kyx, double kyz, double kzx, double kzy, int local) {
    return new TFORM(ox, oy, oz, s, sx, sy, sz, rx, ry, rz, tx, ty, tz, kxy, kxz, kyx, kyz, kzx, kzy,
                     local);
}

ACTION* action_xform(const TFORM& t, int splineForm) {
    const XFORM_DATA& v = t.values;
    double s = 1.0, sx = v.sx, sy = v.sy, sz = v.sz;
    // Equal scales are written as the single argument s: 2, 2, 2 becomes s 2 with 1, 1, 1. The
    // constructor multiplies them back together.
    if (!splineForm && std::fabs(v.sx - v.sy) <= k_epsilon && std::fabs(v.sx - v.sz) <= k_epsilon) {
        s = v.sx;
        sx = sy = sz = 1.0;
    }
    const double reals[19] = {v.ox, v.oy, v.oz, s,    sx,    sy,    sz,    v.rx,  v.ry, v.rz,
                              v.tx, v.ty, v.tz, v.kxy, v.kxz, v.kyx, v.kyz, v.kzx, v.kzy};
    KVAL args[20];
    for (int i = 0; i < 19; i++)
        kval_set_double(reals[i], &args[i]);
    kval_set_int(t.local, &args[19]);
    return make_action(ROUTINE(cmd_xform), args, 20);
}

namespace {

int cmd_xform_wrapper(KVAL* a, int) {
    double d[19];
    for (int i = 0; i < 19; i++)
        d[i] = kval_double(&a[i]);
    // The result goes into the slot of the first argument, so all twenty arguments are read before
    // it is overwritten.
    kval_set_object(cmd_xform(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                              d[12], d[13], d[14], d[15], d[16], d[17], d[18], kval_int(&a[19])),
                    &a[0]);
    return 0;
}

int sysvar_identity_default(KVAL* value, SYSVAR_DESC*) {
    // A separate object per call, unlike NewIdentityTform, so changing one does not affect
    // another.
    kval_set_object(new TFORM(0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), value);
    return 1;
}

}  // namespace

int sysvar_identity_local(KVAL* value, SYSVAR_DESC*) {
    kval_set_object(new TFORM(0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), value);
    return 1;
}

namespace {

// The routine address in this row is the same one action_xform passes to make_action. The row of
// nulls ends the table.
const K_BINDING kXformBindings[] = {{"xform", cmd_xform_wrapper, ROUTINE(cmd_xform), nullptr},
                                    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_xform_commands() {
    k_plug_commands(kXformBindings);
    k_plug_sysvar("identity", nullptr, nullptr, sysvar_identity_default);
}
