// Keyframe splines through K text: each kind on numbers, points and transforms, the geometric
// parameters and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/TARSO_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "imaging/PT.h"
#include "imaging/SPLINE.h"
#include "imaging/TFORM.h"
#include "lang/ACTION.h"
#include "lang/KError.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/UNDOER.h"

namespace {

// Builds keyframe splines and compares their values at chosen parameters with numbers worked out
// by hand. Most tests send K text through Eval(), where a spline kept in $s can be evaluated again
// by a later command; Number() reduces the result to a double and Error() gives the text of a
// refusal. Orientation splines are built directly from values, since K text is not their source.
// Other tests read the knots and control points themselves, to check recreation from an action and
// smoothness.
class Splines : public ::testing::Test {
protected:
    void TearDown() override { k_unwind_frames(3); }
    static KVAL Eval(const std::string& text) {
        KVAL result;
        try {
            kval_copy(eval_command_text(text.c_str()), &result);
        } catch (TARSO_EXCEPTION* e) {
            // An unexpected error is recorded as a failure with its command text, and the caller
            // goes on with an empty result. The helper therefore suits only commands that should
            // succeed.
            ADD_FAILURE() << text << ": " << static_cast<LPCSTR>(e->m_text);
            e->Delete();
        }
        return result;
    }
    static double Number(const std::string& text) {
        KVAL v = Eval(text);
        // Anything that is not a number becomes NAN, which fails every near, greater or less
        // comparison, so a wrong result type cannot pass unnoticed.
        return v.type == KV_INT ? v.payload.i : v.type == KV_DOUBLE ? v.payload.d : NAN;
    }
    static std::string Error(const std::string& text) {
        try {
            eval_command_text(text.c_str());
        } catch (TARSO_EXCEPTION* e) {
            std::string message = static_cast<LPCSTR>(e->m_text);
            e->Delete();
            return message;
        }
        return "";
    }
};

TEST_F(Splines, NumbersOfEachKind) {
    // By default the parameter runs from 0 to 1 over the whole spline; with normalize=0 it is in
    // knot time, which starts at 0 and steps by 1. For lineto 0 10 20, 1.5 in knot time is halfway
    // from 10 to 20, so 15, but normalized it lies past the end and is held at 20. A moveto knot
    // keeps the old value until its own time. The bezier at 0.5 gives (0 + 3*0 + 3*10 + 10) / 8 =
    // 5.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"$s = spline 0 10; splineval $s 0.5", 5},
        {"$s = spline lineto 0 10 20; splineval $s 1.5 normalize=0", 15},
        {"$s = spline lineto 0 10 20; splineval $s 1.5", 20},
        {"$s = spline 0 moveto 10; splineval $s 0.9 normalize=0", 0},
        {"$s = spline 0 moveto 10; splineval $s 1 normalize=0", 10},
        {"$s = spline 0 bezier 0 10 10; splineval $s 0.5", 5},
        {"$s = spline 0 bezier 0 10 10; splineval $s 1", 10},
        {"$s = spline time=10 increment=10 lineto 1 2 7; splineval $s 0.5", 2},
        {"$s = spline 0 10 0; splineval $s 0.5", 10},
        {"$s = spline 0 10 20 30; splineval $s 2 normalize=0", 20},
        {"$s = spline tcb 0 10 20 30; splineval $s 1.5 normalize=0", 15},
        {"$s = spline 0 10; splineval $s -3", 0},
        {"$s = spline 0 10; splineval $s 7", 10},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Number(c.text), c.expected, 1e-9) << c.text;
    // A smooth section through three knots bends: a quarter of the way it is past the straight line.
    const double early = Number("$s = spline 0 10 5; splineval $s 0.25");
    // Parameter 0.25 is knot time 0.5, where a straight line from 0 to 10 would give exactly 5.
    EXPECT_GT(early, 5);
    EXPECT_LT(early, 10);
    // A tcb curve with full tension goes straight through its knots' values at the knots only.
    EXPECT_NEAR(Number("$s = spline tension=1 tcb 0 10 0 10; splineval $s 1 normalize=0"), 10, 1e-9);
}

TEST_F(Splines, PointsAndGeometricParameters) {
    // With geometric=1 the parameter is a distance along the points. The first leg is 5 long (3,
    // 4, 5 triangle) and the second 12, so 5 lands on the middle knot.
    KVAL v = Eval("$s = spline lineto (point 0 0) (point 3 4) (point 3 4 12); splineval $s 5 normalize=0 geometric=1");
    auto* p = dynamic_cast<PT*>(v.Object());
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 3, 1e-9);
    EXPECT_NEAR(p->y, 4, 1e-9);
    // The spline is still in $s from the command before. Distance 11 is 6 units into the second
    // leg, which runs only along z. The point is taken again from v, since v now holds a new
    // result.
    v = Eval("splineval $s 11 normalize=0 geometric=1");
    p = dynamic_cast<PT*>(v.Object());
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->z, 6, 1e-9);
    // Without distances the middle knot sits halfway in time.
    v = Eval("splineval $s 0.5");
    p = dynamic_cast<PT*>(v.Object());
    EXPECT_NEAR(p->x, 3, 1e-9);
    EXPECT_NEAR(p->z, 0, 1e-9);
}

TEST_F(Splines, TransformsTurnThroughOrientations) {
    StatusStore("");
    KVAL v = Eval("$s = spline lineto (xform rz=10 tx=0) (xform rz=100 tx=10); splineval $s 0.5");
    auto* t = dynamic_cast<TFORM*>(v.Object());
    ASSERT_TRUE(t);
    // Halfway from 10 to 100 degrees is 55, and tx is halfway from 0 to 10.
    EXPECT_NEAR(t->values.rz, 55, 1e-9);
    EXPECT_NEAR(t->values.tx, 5, 1e-9);
    EXPECT_TRUE(std::isfinite(t->matrix.m00));
    // The shorter way round: from 170 to -170 passes 180, not 0.
    v = Eval("$s = spline lineto (xform rz=170) (xform rz=-170); splineval $s 0.5");
    t = dynamic_cast<TFORM*>(v.Object());
    ASSERT_TRUE(t);
    // A half turn may be reported as 180 or as -180, so only its size is compared.
    EXPECT_NEAR(std::fabs(t->values.rz), 180, 1e-6);
    // mspline transforms interpolate rz as a number.
    v = Eval("$s = spline (xform rz=170) (xform rz=-170); splineval $s 0.5");
    t = dynamic_cast<TFORM*>(v.Object());
    ASSERT_TRUE(t);
    // As plain numbers, 170 and -170 average to 0, the opposite side from the lineto result above.
    EXPECT_NEAR(t->values.rz, 0, 1e-6);
    // Orientations through a tcb run stay finite and pass their knots.
    v = Eval("$s = spline tcb (xform rz=0) (xform rz=90) (xform rz=180) (xform rz=270); splineval $s 1 normalize=0");
    t = dynamic_cast<TFORM*>(v.Object());
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->values.rz, 90, 1e-6);
    // Knot time 1.5 lies between the 90 and 180 degree knots. The exact angle depends on the
    // curve, so only the range is checked.
    v = Eval("splineval $s 1.5 normalize=0");
    t = dynamic_cast<TFORM*>(v.Object());
    ASSERT_TRUE(t);
    EXPECT_TRUE(std::isfinite(t->values.rz));
    EXPECT_GT(t->values.rz, 90);
    EXPECT_LT(t->values.rz, 180);
    // Distances along the origins.
    v = Eval("$s = spline lineto (xform ox=0) (xform ox=30) (xform ox=40); splineval $s 30 normalize=0 geometric=1");
    // The origins are 30 and then 10 apart, so distance 30 is exactly the second knot.
    t = dynamic_cast<TFORM*>(v.Object());
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->values.ox, 30, 1e-9);
}

TEST_F(Splines, Errors) {
    // An empty message marks a command that must succeed. Four bezier values include the starting
    // knot: after "0 bezier" exactly three must follow, so both two and four are refused.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"spline 0 time 3 1 time 2 5", "Time values must not decrease"},
        {"spline increment -1 0 1", "Increment must not be negative"},
        {"spline tension 2 0 1", "Tension must be in range -1.0 to 1.0"},
        {"spline continuity -2 0 1", "Continuity must be in range -1.0 to 1.0"},
        {"spline bias 1.5 0 1", "Bias must be in range -1.0 to 1.0"},
        {"spline 0 \"x\"", "Spline value required"},
        {"spline 0 (point 1 2)", "Numeric spline value required"},
        {"spline (point 1 2) 0", "Object of type PT required"},
        {"spline 0 bezier 1 2", "Bezier curves must have four values"},
        {"spline 0 bezier 1 2 3 4", "Bezier curves must have four values"},
        {"$s = spline 0 1; splineval $s 0.5 geometric=1", "Scaling based on distance applies to PT or TFORM splines"},
        {"$s = spline (xform rz=1) (xform rz=2); splineval $s 0.5", ""},
    };
    for (const Case& c : cases) {
        const std::string e = Error(c.text);
        // Searching for an empty string always succeeds, so the case that expects no error needs
        // its own comparison.
        if (*c.message)
            EXPECT_NE(e.find(c.message), std::string::npos) << c.text << " -> " << e;
        else
            EXPECT_EQ(e, "") << c.text;
    }
}

TEST_F(Splines, RecreatedActionGivesTheSameKnots) {
    // The texts change kind, time and tension partway through, because the recreated text has to
    // carry such changes at the right knot and not just once at the start.
    for (const char* text : {"spline 0 5 lineto 7 time 9 3 tension 0.5 tcb 1 2 3",
                             "spline 0 bezier 1 2 3 moveto 4", "spline time=2 increment=2 (point 1 2) (point 3 4)",
                             "spline 0 moveto 10 20", "spline lineto 0 10 mspline 20 30"}) {
        KVAL v = Eval(text);
        KPTR<SPLINE> s = dynamic_cast<SPLINE*>(v.Object());
        ASSERT_TRUE(s) << text;
        KPTR<ACTION> action = s->MakeAction();
        const std::string again = static_cast<LPCSTR>(action_text(action, 0));
        KVAL w = Eval(again);
        KPTR<SPLINE> t = dynamic_cast<SPLINE*>(w.Object());
        ASSERT_TRUE(t) << again;
        // The counts must agree before the loop, which uses the first spline's index on both knot
        // lists.
        ASSERT_EQ(t->Count(), s->Count()) << again;
        for (size_t k = 0; k < s->knots.size(); k++) {
            EXPECT_EQ(t->knots[k].kind, s->knots[k].kind) << again << " knot " << k;
            EXPECT_EQ(t->knots[k].time, s->knots[k].time) << again << " knot " << k;
            EXPECT_EQ(t->knots[k].tension, s->knots[k].tension) << again << " knot " << k;
            EXPECT_TRUE(kval_equal(&t->knots[k].value, &s->knots[k].value)) << again << " knot " << k;
        }
    }
}

// A smooth section has continuous first and second derivatives at its inner knots, also when the
// knots are unevenly spaced in time.
TEST_F(Splines, SmoothSectionIsContinuousAtItsKnots) {
    // The knots 0, 10, 5 and 8 stand at times 0, 1, 3 and 4, so the middle interval is twice as
    // long as its neighbours.
    KPTR<SPLINE> s = dynamic_cast<SPLINE*>(Eval("spline 0 10 time 3 5 8").Object());
    ASSERT_TRUE(s);
    // Two control points are stored for each of the four knots. Those at 2k and 2k + 1 shape the
    // segment that leaves knot k.
    ASSERT_EQ(s->controls.size(), 8u);
    // Reads the integer payload directly, which holds only while the knots in the text above are
    // whole numbers.
    auto v = [&](int k) { return s->knots[static_cast<size_t>(k)].value.payload.i; };
    auto t = [&](int k) { return s->knots[static_cast<size_t>(k)].param; };
    auto c1 = [&](int k) { return s->controls[2 * static_cast<size_t>(k)]; };
    auto c2 = [&](int k) { return s->controls[2 * static_cast<size_t>(k) + 1]; };
    // Only the two inner knots have a segment on both sides to compare.
    for (int k = 1; k <= 2; k++) {
        const double a = t(k) - t(k - 1), b = t(k + 1) - t(k);
        // The end slope of a cubic Bezier is three times the step from its last control point,
        // divided by the segment's time length. At knot 1 the lengths are 1 and 2, so equal
        // control steps would not give equal slopes.
        EXPECT_NEAR(3 * (v(k) - c2(k - 1)) / a, 3 * (c1(k) - v(k)) / b, 1e-3) << "slope at knot " << k;
        // The second derivative is six times the second difference of the points, divided by the
        // squared length. Its tolerance is wider than that of the slope.
        EXPECT_NEAR(6 * (v(k) - 2 * c2(k - 1) + c1(k - 1)) / (a * a), 6 * (c2(k) - 2 * c1(k) + v(k)) / (b * b), 0.05)
            << "bend at knot " << k;
    }
    // The knot between a rise and a fall is not flat.
    EXPECT_GT(std::fabs(c1(1) - v(1)), 0.1);
}

// Orientation values come from the code that builds splines, not from K text.
TEST_F(Splines, OrientationsAndTheirErrors) {
    // A turn about z as a quaternion in the order x, y, z, w. It uses half the angle, hence pi /
    // 360 and not pi / 180: 90 degrees gives z and w both about 0.7071.
    auto about = [](double degrees) {
        const double h = degrees * 3.141592653589793 / 360;
        return QUAT{0, 0, std::sin(h), std::cos(h)};
    };
    auto build = [&](const char* kind, std::vector<double> angles) {
        // The list gets its full size at once because items keeps pointers into it; growing it
        // later could move the values and leave those pointers dangling. The extra place at the
        // front is for the word that names the kind.
        std::vector<KVAL> values(angles.size() + 1);
        std::vector<const KVAL*> items;
        kval_set_string(kind, &values[0]);
        items.push_back(&values[0]);
        for (size_t i = 0; i < angles.size(); i++) {
            kval_set_object(new KQUAT(about(angles[i])), &values[i + 1]);
            items.push_back(&values[i + 1]);
        }
        KPTR<SPLINE> s = spline_from_values(items, 0, 1, 0, 0, 0, 1);
        return s;
    };
    auto error = [](SPLINE* s, double t) {
        try {
            cmd_splineval(s, t, 1, 1, 0);
        } catch (TARSO_EXCEPTION* e) {
            std::string message = static_cast<LPCSTR>(e->m_text);
            e->Delete();
            return message;
        }
        return std::string();
    };
    KPTR<SPLINE> line = build("lineto", {0, 90});
    KVAL* v = cmd_splineval(line, 0.5, 1, 1, 0);
    auto* q = dynamic_cast<KQUAT*>(v->Object());
    ASSERT_TRUE(q);
    // The middle of a quarter turn is 45 degrees, so z is sin(22.5 degrees), about 0.383.
    EXPECT_NEAR(q->q.z, about(45).z, 1e-9);
    KPTR<SPLINE> bezier = build("bezier", {0, 30, 60, 90});
    v = cmd_splineval(bezier, 1, 1, 1, 0);
    EXPECT_NEAR(dynamic_cast<KQUAT*>(v->Object())->q.z, about(90).z, 1e-9);
    // Uneven last steps, 90 and then 20 degrees, go through the tcb code. Only a finite result is
    // required here, not a certain angle.
    KPTR<SPLINE> tcb = build("tcb", {0, 90, 180, 200});
    v = cmd_splineval(tcb, 0.5, 1, 1, 0);
    q = dynamic_cast<KQUAT*>(v->Object());
    EXPECT_TRUE(std::isfinite(q->q.w) && std::isfinite(q->q.z));
    // The spline is built before error() enters its try block, so the refusal must come from
    // evaluating it and not from building it.
    EXPECT_NE(error(build("mspline", {0, 90, 180}), 0.25).find("MSPLINE not implemented for quaternions"),
              std::string::npos);
    KPTR<SPLINE> numbers = dynamic_cast<SPLINE*>(Eval("spline 1 2").Object());
    // The flag stays false when nothing is thrown or the message differs, so the check after the
    // block catches both.
    bool refused = false;
    try {
        spl_euclid_xform(numbers);
    } catch (TARSO_EXCEPTION* e) {
        refused = std::string(static_cast<LPCSTR>(e->m_text)).find("spl_euclid_xform: spline requires XFORMs") !=
                  std::string::npos;
        e->Delete();
    }
    EXPECT_TRUE(refused);
}

TEST_F(Splines, CommandIsAnUndoStep) {
    UNDOER* undoer = get_undoer();
    ASSERT_EQ(undoer->Enable(), 0);
    // Goes through execute_command_text(), not Eval(), because that is the call expected to open a
    // step named after the command.
    execute_command_text("spline 0 1");
    EXPECT_EQ(std::string(undoer->GetLastName()), "spline");
    undoer->Disable();
}

}  // namespace
