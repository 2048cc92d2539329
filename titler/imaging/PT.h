// PT: a point object of three coordinates in canvas units; it follows changes of the canvas
// resolution. Curves list their points as PTs.
#pragma once
#include "lang/KOBJ.h"
#include "render/RESOLUTION_LISTENER.h"

class PT : public KOBJ, public RESOLUTION_LISTENER {
    DECLARE_SERIAL(PT)
    DECLARE_KCLASS(PT)
public:
    PT();
    PT(double x, double y, double z);
    PT(const PT& other);

    static PT* Clone(const PT* p) { return p ? static_cast<PT*>(p->Dup()) : nullptr; }

    KOBJ* Dup() const override;
    ACTION* MakeAction() override;
    void Serialize(CArchive& ar) override;
    void* GetData() override;
    void TakeContents(KOBJ* source) override;
    void OnScale(double factor) override;

    double x = 0, y = 0, z = 0;

protected:
    // Points compare by their coordinates.
    BOOL IsEqualData(const KOBJ& other) const override;
};

class TFORM;

PT* cmd_point(double x, double y, double z);
ACTION* action_point(double x, double y, double z);
// The point through the transform's matrix as a row vector (x, y, z, 1); a copy without a
// transform, null without a point.
PT* transformed_point(const PT* point, const TFORM* transform);
// Plugs point.
void register_point_commands();
