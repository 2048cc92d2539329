#include "imaging/PT.h"

#include "app/TarsoSerializeSchema.h"

IMPLEMENT_SERIAL(PT, KOBJ, 1)
IMPLEMENT_KCLASS(PT, "pt ")

PT::PT() : KOBJ(KCLASS_RECORD(PT)) {}

PT::PT(double nx, double ny, double nz) : KOBJ(KCLASS_RECORD(PT)), x(nx), y(ny), z(nz) {}

PT::PT(const PT& o) : KOBJ(KCLASS_RECORD(PT)), RESOLUTION_LISTENER(o), x(o.x), y(o.y), z(o.z) {}

KOBJ* PT::Dup() const { return new PT(*this); }

void PT::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring())
        ar << x << y << z;
    else
        ar >> x >> y >> z;
    AdjustOnLoad(ar);
}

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
