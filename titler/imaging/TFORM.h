// TFORM: the placement of a display node, kept as eighteen values (origin, scales, rotations,
// translation, skews) beside the matrix they compose, so readers get a ready matrix. Transforms
// made from values are two-dimensional: their depth components are dropped.
#pragma once
#include "imaging/D4MATRIX.h"
#include "lang/KOBJ.h"
#include "render/RESOLUTION_LISTENER.h"

class KVAL;
struct SYSVAR_DESC;

struct XFORM_DATA {
    double ox = 0, oy = 0, oz = 0;
    double sx = 1, sy = 1, sz = 1;
    double rx = 0, ry = 0, rz = 0;
    double tx = 0, ty = 0, tz = 0;
    double kxy = 0, kxz = 0, kyx = 0, kyz = 0, kzx = 0, kzy = 0;

    static constexpr int kCount = 18;
    double& Value(int i) { return (&ox)[i]; }
    double Value(int i) const { return (&ox)[i]; }
    static bool IsScale(int i) { return i >= 3 && i <= 5; }

    void SetIdentity() { *this = XFORM_DATA{}; }
    // Translation, back from the origin, scale, skew, rotation, out to the origin; factors at
    // their identity values are skipped.
    D4MATRIX GetMatrix() const;
    BOOL IsEqual(const XFORM_DATA& other) const;
    // Every value within the K epsilon of its identity value.
    BOOL IsIdentity() const;
};

// Turns the rotation (rx, ry, rz) by a degrees about one of the object's own axes (0 x, 1 y, 2 z).
void rotate_about_axis(double* rx, double* ry, double* rz, int axis, double a);

class TFORM : public KOBJ, public RESOLUTION_LISTENER {
    DECLARE_SERIAL(TFORM)
    DECLARE_KCLASS(TFORM)
public:
    TFORM();
    TFORM(double ox, double oy, double oz, double s, double sx, double sy, double sz, double rx,
          double ry, double rz, double tx, double ty, double tz, double kxy, double kxz, double kyx,
          double kyz, double kzx, double kzy, int local);
    TFORM(const TFORM& other);

    static TFORM* Clone(const TFORM* t) { return t ? static_cast<TFORM*>(t->Dup()) : nullptr; }

    KOBJ* Dup() const override;
    void Serialize(CArchive& ar) override;
    ACTION* MakeAction() override;
    void Apply(KOBJ* replacement) override;
    void* GetData() override;
    BOOL IsShareable(TARSO_DOC* document) const override;
    BOOL IsEqual(const KOBJ* other) const override;
    void TakeContents(KOBJ* source) override;
    void OnScale(double factor) override;

    // The edits; a component given as K_NOVAL_REAL stays as it is.
    void SetOrigin(double x, double y, double z, int relative);
    void SetTranslate(double x, double y, double z, int relative);
    void Skew(double kxy, double kxz, double kyx, double kyz, double kzx, double kzy, int relative);
    void Scale(double s, double sx, double sy, double sz, int relative);
    void Rotate(double rx, double ry, double rz, int relative);
    // Snaps values within epsilon of their identity, a fresh serial, the matrix again.
    void Recompute();
    void Normalize();
    // Drops the depth components, naming the last one dropped on the status line.
    void EnforceTwoDimensional();
    BOOL IsIdentity() const { return values.IsIdentity(); }

    XFORM_DATA values;
    D4MATRIX matrix;
    BYTE local = 0;
    BYTE two_dimensional = 0;
};

// The shared identity transform, made on first use.
TFORM* NewIdentityTform();

// A new identity transform with local set, into the value.
int sysvar_identity_local(KVAL* value, SYSVAR_DESC* row);

TFORM* cmd_xform(double ox, double oy, double oz, double s, double sx, double sy, double sz,
                 double rx, double ry, double rz, double tx, double ty, double tz, double kxy,
                 double kxz, double kyx, double kyz, double kzx, double kzy, int local);
ACTION* action_xform(const TFORM& t, int splineForm);

// Plugs xform and the identity variable's default.
void register_xform_commands();
