// Curves to splines of transforms: lines, squares with and without averaged corners, Beziers,
// the text baseline and distance lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/TARSO_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "imaging/CURVE.h"
#include "imaging/PATH_XFORM.h"
#include "imaging/SPLINE.h"
#include "imaging/TFORM.h"
#include "lang/KError.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"

namespace {

class Paths : public ::testing::Test {
protected:
    void SetUp() override { StatusStore(""); }
    void TearDown() override { k_unwind_frames(3); }
    template <class T>
    static KPTR<T> Eval(const std::string& text) {
        KVAL result;
        try {
            kval_copy(eval_command_text(text.c_str()), &result);
        } catch (TARSO_EXCEPTION* e) {
            ADD_FAILURE() << text << ": " << static_cast<LPCSTR>(e->m_text);
            e->Delete();
        }
        return result.type == KV_OBJ ? dynamic_cast<T*>(result.Object()) : nullptr;
    }
    static const TFORM& At(const SPLINE& s, size_t k) {
        return *dynamic_cast<TFORM*>(s.knots[k].value.Object());
    }
    static constexpr const char* kSquare =
        "curve moveto (point 0 0) lineto (point 10 0) (point 10 10) (point 0 10) (point 0 0)";
};

TEST_F(Paths, BaselineOfALine) {
    struct Case {
        const char* curve;
        double rz;
    } cases[] = {{"curve moveto (point 0 0) lineto (point 100 0)", 0},
                 {"curve moveto (point 0 0) lineto (point 0 100)", 90}};
    for (const Case& c : cases) {
        KPTR<CURVE> curve = Eval<CURVE>(c.curve);
        ASSERT_TRUE(curve);
        KPTR<SPLINE> s = outline2spl_xform(curve, 0.01, 1, 1);
        ASSERT_EQ(s->Count(), 2) << c.curve;
        EXPECT_EQ(s->dynamic, 0);
        for (size_t k = 0; k < 2; k++) {
            EXPECT_NEAR(At(*s, k).values.rz, c.rz, 1e-9) << c.curve;
            EXPECT_EQ(At(*s, k).values.ox, At(*s, k).values.tx);
            EXPECT_EQ(At(*s, k).values.oy, At(*s, k).values.ty);
        }
        EXPECT_NEAR(At(*s, 1).values.ox + At(*s, 1).values.oy, 100, 1e-9);
        EXPECT_EQ(s->knots[0].kind, SPLINE_MOVETO);
    }
    // The path command along a line turns its frames about y; the rule drops that turn.
    KPTR<SPLINE> s = Eval<SPLINE>("path (curve moveto (point 0 0) lineto (point 100 0)) flatness=0.01");
    ASSERT_TRUE(s);
    EXPECT_EQ(std::string(StatusBuffer()), "Only two-dimensional XFORMs permitted -- no Y rotate!");
    EXPECT_EQ(At(*s, 0).values.ry, 0);
}

TEST_F(Paths, SquareCorners) {
    KPTR<CURVE> square = Eval<CURVE>(kSquare);
    ASSERT_TRUE(square);
    // The baseline: two knots at each corner, a quarter turn apart.
    KPTR<SPLINE> s = outline2spl_xform(square, 0.01, 1, 1);
    int pairs = 0;
    for (size_t k = 0; k + 1 < s->knots.size(); k++) {
        if (s->knots[k].time != s->knots[k + 1].time)
            continue;
        pairs++;
        double turn = std::fmod(At(*s, k + 1).values.rz - At(*s, k).values.rz + 360, 360);
        EXPECT_NEAR(turn, 90, 1e-6) << k;
    }
    EXPECT_EQ(pairs, 3);
    // Averaged corners of left turns: one knot per inner corner, stretched by 1 / cos 45.
    KPTR<SPLINE> a = Eval<SPLINE>(std::string("path (") + kSquare + ") corners=averaged flatness=0.01");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Count(), 5);
    for (size_t k = 1; k < 4; k++)
        EXPECT_NEAR(At(*a, k).values.sy, std::sqrt(2.0), 1e-9) << k;
    // Rounded right turns: the incoming frame, then a Bezier group of frames turning through the
    // quarter turn at the corner point.
    const char* clockwise = "curve moveto (point 0 0) lineto (point 0 10) (point 10 10)";
    KPTR<SPLINE> r = Eval<SPLINE>(std::string("path (") + clockwise + ") corners=rounded flatness=0.01");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Count(), 6);
    EXPECT_EQ(r->knots[2].kind, SPLINE_BEZIER);
    EXPECT_EQ(r->knots[3].kind, SPLINE_CONTROL);
    EXPECT_EQ(r->knots[4].kind, SPLINE_CONTROL);
    EXPECT_NEAR(At(*r, 2).values.sy, 1 / std::cos(std::atan(4.0 / 3 * std::tan(3.141592653589793 / 8))), 1e-9);
    EXPECT_EQ(At(*r, 4).values.sy, 1);
    for (size_t k = 1; k < 5; k++)
        EXPECT_EQ(At(*r, k).values.ox, 0);
}

// Every sub-path starts with a move, also a closed one whose start is a corner.
TEST_F(Paths, EachSubpathStartsWithAMove) {
    KPTR<CURVE> squares = Eval<CURVE>(
        "curve moveto (point 0 0) lineto (point 10 0) (point 10 10) (point 0 10) (point 0 0) "
        "moveto (point 20 0) lineto (point 30 0) (point 30 10) (point 20 10) (point 20 0)");
    ASSERT_TRUE(squares);
    KPTR<SPLINE> s = outline2spl_xform(squares, 0.01, 1, 1);
    std::vector<double> moves;
    for (size_t k = 0; k < s->knots.size(); k++)
        if (s->knots[k].kind == SPLINE_MOVETO)
            moves.push_back(At(*s, k).values.ox);
    EXPECT_EQ(moves, (std::vector<double>{0, 20}));
}

// Through smooth knots the path's direction comes from the spline's controls, not from the
// neighbouring points: a smooth bend has no corner.
TEST_F(Paths, SmoothKnotsTakeTheirDirectionFromTheControls) {
    std::vector<KVAL> values(3);
    std::vector<const KVAL*> items;
    const double points[3][2] = {{0, 0}, {100, 0}, {100, 100}};
    for (int i = 0; i < 3; i++) {
        kval_set_object(Eval<KOBJ>("point " + std::to_string(points[i][0]) + " " + std::to_string(points[i][1])),
                        &values[static_cast<size_t>(i)]);
        items.push_back(&values[static_cast<size_t>(i)]);
    }
    KPTR<SPLINE> pts = spline_from_values(items, 0, 1, 0, 0, 0, 1);
    D3VECTOR none, forward, up;
    forward.Set(1, 0, 0);
    up.Set(0, 1, 0);
    none.Set(0, 0, 0);
    KPTR<SPLINE> s = path_to_xform(pts, none, forward, up, PATH_DISCONTINUOUS, 1, 0);
    ASSERT_EQ(s->Count(), 3);
    EXPECT_GT(At(*s, 1).values.rz, 5);
    EXPECT_LT(At(*s, 1).values.rz, 85);
}

TEST_F(Paths, ACallWithTheCurveAloneTakesTheTablesDefaults) {
    const std::string bezier = "(curve moveto (point 0 0) bezier (point 0 1) (point 1 1) (point 1 0))";
    KPTR<SPLINE> plain = Eval<SPLINE>("path " + bezier);
    KPTR<SPLINE> spelt = Eval<SPLINE>("path " + bezier +
                                      " corners=discontinuous real_beztang=1 scale_bez=0 flatness=0.01");
    KPTR<SPLINE> coarse = Eval<SPLINE>("path " + bezier + " flatness=100");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(spelt);
    ASSERT_TRUE(coarse);
    // A hundredth subdivides the curve; a flatness of 100 leaves its four knots.
    EXPECT_GT(plain->Count(), coarse->Count());
    ASSERT_EQ(plain->Count(), spelt->Count());
    for (size_t k = 0; k < plain->knots.size(); k++) {
        EXPECT_EQ(plain->knots[k].kind, spelt->knots[k].kind) << k;
        EXPECT_EQ(At(*plain, k).values.rz, At(*spelt, k).values.rz) << k;
        EXPECT_EQ(At(*plain, k).values.tx, At(*spelt, k).values.tx) << k;
        EXPECT_EQ(At(*plain, k).values.sy, At(*spelt, k).values.sy) << k;
    }
}

TEST_F(Paths, BeziersAndDistances) {
    KPTR<SPLINE> s = Eval<SPLINE>(
        "path (curve moveto (point 0 0) bezier (point 0 1) (point 1 1) (point 1 0)) flatness=100");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Count(), 4);
    EXPECT_EQ(s->knots[1].kind, SPLINE_BEZIER);
    for (const KNOT& k : s->knots) {
        auto* t = dynamic_cast<TFORM*>(k.value.Object());
        ASSERT_TRUE(t);
        EXPECT_TRUE(std::isfinite(t->values.rz));
    }
    // A group whose points coincide still converts (on the baseline, so that no later message
    // replaces the one it shows).
    KPTR<CURVE> dot = Eval<CURVE>("curve moveto (point 1 1) bezier (point 1 1) (point 1 1) (point 1 1)");
    StatusStore("");
    KPTR<SPLINE> null = outline2spl_xform(dot, 100, 1, 1);
    ASSERT_EQ(null->Count(), 4);
    EXPECT_NE(std::string(StatusBuffer()).find("get_path_tang: Bezier curve is null"), std::string::npos);

    // Distances along a baseline of two segments reach each knot.
    KPTR<CURVE> bend = Eval<CURVE>("curve moveto (point 0 0) lineto (point 30 0) (point 30 40)");
    KPTR<SPLINE> b = outline2spl_xform(bend, 0.01, 1, 1);
    spl_euclid_xform(b);
    const std::vector<double> table = spline_param_pairs(b);
    struct Case {
        double distance, x, y;
    } cases[] = {{0, 0, 0}, {15, 15, 0}, {30, 30, 0}, {50, 30, 20}, {70, 30, 40}, {500, 30, 40}};
    for (const Case& c : cases) {
        KPTR<TFORM> t = geo2para(b, c.distance, table);
        EXPECT_NEAR(t->values.ox, c.x, 1e-9) << c.distance;
        EXPECT_NEAR(t->values.oy, c.y, 1e-9) << c.distance;
        EXPECT_EQ(t->values.sx, 1);
    }
    spl_euclid_xform(b);  // evaluation set the parameters back to the times
    EXPECT_EQ(spline_subpath_ends(b), std::vector<double>{70});
    KPTR<CURVE> two = Eval<CURVE>("curve moveto (point 0 0) lineto (point 5 0) moveto (point 0 9) lineto (point 0 12)");
    KPTR<SPLINE> t2 = outline2spl_xform(two, 0.01, 1, 1);
    spl_euclid_xform(t2);
    EXPECT_EQ(spline_subpath_ends(t2), (std::vector<double>{5, 8}));
    bool refused = false;
    try {
        geo2para(b, 1, {});
    } catch (TARSO_EXCEPTION* e) {
        refused = std::string(static_cast<LPCSTR>(e->m_text)).find("less than 2 entries") != std::string::npos;
        e->Delete();
    }
    EXPECT_TRUE(refused);
}

}  // namespace
