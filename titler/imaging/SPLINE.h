// SPLINE: keyframe animation. Knots hold a time, a value (a number, an orientation or an object
// that re-creates itself by a command) and an interpolation kind; the spline gives the value at any
// time. Object values are animated through the arguments of their re-creating commands.
#pragma once
#include <vector>

#include "imaging/QUAT.h"
#include "lang/ACTION.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"

enum {
    SPLINE_MOVETO = 1,
    SPLINE_LINETO = 2,
    SPLINE_BEZIER = 3,
    SPLINE_MSPLINE = 4,
    SPLINE_CONTROL = 7,
    SPLINE_TCB = 11,
};

struct KNOT {
    BYTE kind = SPLINE_MSPLINE;
    BYTE closed = 0;
    KPTR<ACTION> action;
    double time = 0;
    double param = 0;
    double tension = 0;
    double continuity = 0;
    double bias = 0;
    KVAL value;
};

class SPLINE : public KNODE {
    DECLARE_SERIAL(SPLINE)
    DECLARE_KCLASS(SPLINE)
public:
    SPLINE();
    ~SPLINE() override;

    int Count() const { return static_cast<int>(knots.size()); }
    // The spline command that re-creates the knots, writing keywords only where a knot's kind,
    // time, tension, continuity or bias differs from the running ones.
    ACTION* MakeAction() override;
    // edit: the knots of the spline that was made, prepared again here.
    void TakeContents(KOBJ* source) override;
    // Control values, templates and sub-splines from the knots (after they are all in).
    void Prepare();
    // Drops what Prepare built.
    void Release();

    BYTE dynamic = 1;
    KNOT current;
    std::vector<KNOT> knots;

    // Number and orientation splines: the two inner controls of the segment from each knot.
    std::vector<double> controls;
    std::vector<QUAT> qcontrols;
    // Object splines: the template call and, per argument, the sub-spline where it varies.
    KPTR<ACTION> template_action;
    std::vector<KPTR<SPLINE>> subsplines;
    // Transform splines: the argument that carries the orientation (rx), else -1.
    int rotationArgument = -1;
};

// The value at the current knot's time into the current value.
void spline_evaluate(SPLINE* spline);
// A spline with the same knots (kinds, times, parameters, tension, continuity, bias) and no
// values.
SPLINE* spline_clone_knots(const SPLINE* spline);
// A control value of the segment from a knot (which 1 its first control, 2 its second): for a
// spline of numbers or orientations the control itself, for a spline of objects the object the
// template call makes from its sub-splines' controls. Without controls, the knot's own value.
KVAL spline_control_value(SPLINE* spline, int knot, int which);
// Distances along the origins of a spline of transforms as its parameters.
void spl_euclid_xform(SPLINE* spline);
void spl_euclid_pt(SPLINE* spline);

SPLINE* cmd_spline(int listCount, double time, double increment, double tension, double continuity,
                   double bias, int dynamic);
// The knots from a list of values and kind keywords, as the spline command reads them.
SPLINE* spline_from_values(const std::vector<const KVAL*>& items, double time, double increment,
                           double tension, double continuity, double bias, int dynamic);
KVAL* cmd_splineval(SPLINE* spline, double time, int normalize, int attach, int geometric);

// Plugs spline and splineval.
void register_spline_commands();
