// FBOX: a box in world (canvas) units, y up, made by the fbox command; it follows changes of the
// canvas resolution. The screen conversions between world units and output pixels live beside it.
#pragma once
#include "imaging/WRECT.h"
#include "lang/KOBJ.h"
#include "render/RESOLUTION_LISTENER.h"

class KBOX;

class FBOX : public KOBJ, public RESOLUTION_LISTENER {
    DECLARE_SERIAL(FBOX)
    DECLARE_KCLASS(FBOX)
public:
    FBOX();
    FBOX(double left, double top, double right, double bottom);
    explicit FBOX(const double edges[4]);
    FBOX(const FBOX& other);

    KOBJ* Dup() const override;
    // The box's copy; null for none.
    static FBOX* Clone(const FBOX* box);
    void Serialize(CArchive& ar) override;
    // The fbox command with top, bottom, left and right.
    ACTION* MakeAction() override;
    void* GetData() override;
    BOOL IsShareable(TARSO_DOC* document) const override;
    void TakeContents(KOBJ* source) override;
    void OnScale(double factor) override;

    WRECT m_box;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

// The commands' bodies.
FBOX* cmd_fbox(double top, double bottom, double left, double right);
FBOX* cmd_box2fbox(KBOX* box);
KBOX* cmd_fbox2box(FBOX* box);
int cmd_world2dot(double x);
int cmd_world2line(double y);
double cmd_dot2world(int dot);
double cmd_line2world(int line);
ACTION* action_fbox(double top, double bottom, double left, double right);
ACTION* action_box2fbox(KBOX* box);
ACTION* action_fbox2box(FBOX* box);

// Rectangles of doubles read with y growing downwards (left, top, right, bottom); empty unless
// top < bottom and left < right.
void drect_from_rect(double d[4], const RECT& r);
void drect_inflate(double d[4], double dx, double dy);
BOOL drect_union(double d[4], const double other[4]);
BOOL drect_set_union(double d[4], const double a[4], const double b[4]);
BOOL drect_intersect(double d[4], const double other[4]);
BOOL drect_set_intersection(double d[4], const double a[4], const double b[4]);
BOOL drect_contains(const double d[4], double x, double y);

// Plugs the commands, their parameter routines and @screenfbox.
void register_fbox_commands();
