/*
 * Gives scripts a point object and keeps its coordinates in step with the canvas. The point
 * command and the action that recreates a point both lead to cmd_point, so their arguments must
 * stay in the order x, y, z. Copies carry the resolution listener's state along, while taking
 * another point's contents moves the coordinates alone.
 */
#include "imaging/PT.h"

#include "app/TarsoSerializeSchema.h"
#include "imaging/TFORM.h"
#include "lang/ACTION.h"
#include "lang/KBindings.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

IMPLEMENT_SERIAL(PT, KOBJ, 1)
IMPLEMENT_KCLASS(PT, "pt ")

PT::PT() : KOBJ(KCLASS_RECORD(PT)) {}

PT::PT(double nx, double ny, double nz) : KOBJ(KCLASS_RECORD(PT)), x(nx), y(ny), z(nz) {}

PT::PT(const PT& o) : KOBJ(KCLASS_RECORD(PT)), RESOLUTION_LISTENER(o), x(o.x), y(o.y), z(o.z) {}

KOBJ* PT::Dup() const { return new PT(*this); }

ACTION* PT::MakeAction() { return action_point(x, y, z); }

void PT::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring())
        ar << x << y << z;
    else
        ar >> x >> y >> z;
    AdjustOnLoad(ar);
}

// The listener base lies at another address than the PT, so the caller must cast this pointer back
// to RESOLUTION_LISTENER, not to PT.
void* PT::GetData() { return static_cast<RESOLUTION_LISTENER*>(this); }

void PT::TakeContents(KOBJ* source) {
    auto* o = static_cast<PT*>(source);
    x = o->x;
    y = o->y;
    z = o->z;
}

void PT::OnScale(double factor) {
    KOBJ::AssignId(this);
    x *= factor;
    y *= factor;
    z *= factor;
}

BOOL PT::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const PT&>(other);
    return KOBJ::IsEqualData(other) && x == o.x && y == o.y && z == o.z;
}

PT* cmd_point(double x, double y, double z) { return new PT(x, y, z); }

ACTION* action_point(double x, double y, double z) {
    KVAL args[3];
    kval_set_double(x, &args[0]);
    kval_set_double(y, &args[1]);
    kval_set_double(z, &args[2]);
    return make_action(ROUTINE(cmd_point), args, 3);
}

// The matrix's fourth column is not used, so there is no perspective divide: (1, 2, 3) with m30 10
// on an identity gives (11, 2, 3).
PT* transformed_point(const PT* p, const TFORM* t) {
    if (!p)
        return nullptr;
    if (!t)
        return PT::Clone(p);
    const D4MATRIX& m = t->matrix;
    return new PT(p->x * m.m00 + p->y * m.m10 + p->z * m.m20 + m.m30,
                  p->x * m.m01 + p->y * m.m11 + p->z * m.m21 + m.m31,
                  p->x * m.m02 + p->y * m.m12 + p->z * m.m22 + m.m32);
}

namespace {

// The result replaces the first argument, after all three have been read.
int cmd_point_wrapper(KVAL* a, int) {
    kval_set_object(cmd_point(kval_double(&a[0]), kval_double(&a[1]), kval_double(&a[2])), &a[0]);
    return 0;
}

const K_BINDING kPointBindings[] = {{"point", cmd_point_wrapper, ROUTINE(cmd_point), nullptr},
                                    {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_point_commands() { k_plug_commands(kPointBindings); }
