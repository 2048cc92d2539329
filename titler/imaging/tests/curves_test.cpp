// Cubic segments and their nearest-point search.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "imaging/BEZIER_SEGMENT.h"
#include "render/CANVAS.h"

namespace {

D3VECTOR V(double x, double y, double z = 0) {
    D3VECTOR v;
    v.Set(x, y, z);
    return v;
}

TEST(Bezier, SplitAndFlatness) {
    BEZIER_SEGMENT s(V(0, 0), V(0, 1), V(1, 1), V(1, 0));
    D3VECTOR l[4], r[4];
    s.Split(0.5, l, r);
    EXPECT_DOUBLE_EQ(l[3].x, 0.5);
    EXPECT_DOUBLE_EQ(l[3].y, 0.75);
    EXPECT_DOUBLE_EQ(r[0].y, 0.75);
    EXPECT_DOUBLE_EQ(l[1].y, 0.5);  // q0
    EXPECT_DOUBLE_EQ(r[2].x, 1.0);  // q2
    EXPECT_DOUBLE_EQ(s.Flatness(), 1.0);
    BEZIER_SEGMENT straight(V(0, 0), V(1, 1), V(2, 2), V(3, 3));
    EXPECT_DOUBLE_EQ(straight.Flatness(), 0.0);
}

TEST(Bezier, NearestPoints) {
    D3VECTOR p;
    double t = -1, d2 = -1;
    // A straight cubic answers from its chord at once.
    bezier_nearest_point(V(1, 2), V(0, 0), V(1, 0), V(2, 0), V(3, 0), p, t, d2);
    EXPECT_NEAR(t, 1.0 / 3, 1e-12);
    EXPECT_NEAR(d2, 4, 1e-12);
    // At p0: t 0, distance 0; beyond p3 along the chord: t 1 and the distance to p3.
    bezier_nearest_point(V(0, 0), V(0, 0), V(1, 0), V(2, 0), V(3, 0), p, t, d2);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(d2, 0);
    bezier_nearest_point(V(5, 0), V(0, 0), V(1, 0), V(2, 0), V(3, 0), p, t, d2);
    EXPECT_EQ(t, 1);
    EXPECT_NEAR(d2, 4, 1e-12);
    // A symmetric arch queried below its middle: both halves tie and the left one wins.
    bezier_nearest_point(V(0.5, -1), V(0, 0), V(0, 1), V(1, 1), V(1, 0), p, t, d2);
    EXPECT_LT(t, 0.5);
    // Beside the arch's top the curve point found is the top.
    bezier_nearest_point(V(0.5, 2), V(0, 0), V(0, 1), V(1, 1), V(1, 0), p, t, d2);
    EXPECT_NEAR(p.y, 0.75, 0.01);
    EXPECT_NEAR(t, 0.5, 0.05);

    D3VECTOR q;
    segment_nearest_point(2, 3, 0, 1, 1, 0, 1, 1, 0, q, t, d2);  // a = b
    EXPECT_EQ(t, 0);
    EXPECT_EQ(q.x, 1);
    EXPECT_DOUBLE_EQ(d2, 5);
    segment_nearest_point(1, 1, 0, 0, 0, 0, 2, 0, 4, q, t, d2);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(q.z, 2);  // z interpolated
    EXPECT_DOUBLE_EQ(d2, 1);
}

TEST(Bezier, HugeAndBadCurvesEndQuickly) {
    // A curve thousands of times the canvas: without pruning every leaf down to the tolerance
    // would be visited.
    const double big = 1000 * CANVAS::Current().Height();
    D3VECTOR p;
    double t, d2;
    bezier_nearest_point(V(big / 2, big * 0.75), V(0, 0), V(0, big), V(big, big), V(big, 0), p, t, d2);
    EXPECT_NEAR(t, 0.5, 1e-3);
    EXPECT_NEAR(d2, 0, 1e-3 * big);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    bezier_nearest_point(V(0, 0), V(0, 0), V(nan, 1), V(1, 1), V(1, 0), p, t, d2);
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(std::isinf(d2));
}

}  // namespace

// ---- curves ------------------------------------------------------------------------------------------------

#include <afx.h>

#include "app/TARSO_EXCEPTION.h"
#include "imaging/CURVE.h"
#include "imaging/D4MATRIX.h"
#include "imaging/POLYDATA.h"
#include "imaging/PT.h"
#include "lang/ACTION.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KSYM.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "lang/VAR.h"
#include "render/RASTER.h"
#include "render/RESOLUTION_LISTENER.h"

namespace {

std::string Codes(const CURVE& c) {
    std::string s;
    for (const CURVE_POINT& p : c.m_points)
        s += static_cast<char>('0' + p.code);
    return s;
}

CURVE Build(std::initializer_list<std::tuple<double, double, int>> points) {
    CURVE c;
    for (auto [x, y, code] : points) {
        CURVE_POINT p;
        p.x = x;
        p.y = y;
        p.code = static_cast<uint8_t>(code);
        c.m_points.push_back(p);
    }
    return c;
}

class Curves : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CANVAS::Current();
        savedRaster_ = RASTER::Current();
        CANVAS::Current().Set(6, 4.0 / 3.0);
        RASTER::Current().SetSize(720, 486, 4.0 / 3.0);
        // Points a user has in variables: $p1 = (0, 0), $p2 = (1, 0), ... $p6.
        const double xy[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 2}, {3, 0}};
        for (int i = 0; i < 6; i++)
            SetVariable("$p" + std::to_string(i + 1), new PT(xy[i][0], xy[i][1], 0));
        set_debug_sink([this](const char* text) { traces.push_back(text); });
    }
    void TearDown() override {
        set_debug_sink(nullptr);
        CANVAS::Current() = saved_;
        RASTER::Current() = savedRaster_;
        k_unwind_frames(3);
    }
    static void SetVariable(const std::string& name, KOBJ* object) {
        eval_command_text((name + " = 0").c_str());
        auto* symbol = dynamic_cast<KSYM*>(find_symbol(name.c_str()));
        ASSERT_TRUE(symbol) << name;
        kval_set_object(object, &symbol_value(symbol)->m_value);
    }
    static KPTR<CURVE> Eval(const std::string& text) {
        KVAL result;
        kval_copy(eval_command_text(text.c_str()), &result);
        return dynamic_cast<CURVE*>(result.Object());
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
    CANVAS saved_;
    RASTER savedRaster_;
    std::vector<std::string> traces;
};

TEST_F(Curves, PointCodeSequencesThroughTheCommand) {
    struct Case {
        const char* text;
        const char* codes;
    } cases[] = {
        {"curve moveto $p1 $p2 $p3", "122"},
        {"curve $p1 $p2 $p3", "122"},
        {"curve moveto $p1 bezier $p2 $p3 $p4 $p5", "15532"},
        {"curve moveto $p1 mspline $p2 $p3", "144"},
        {"curve moveto $p1 lineto $p2 moveto $p3 $p4", "1212"},
        {"curve mo $p1 l $p2 $p3 ms $p4 b $p5 $p6 $p1", "1224553"},
        {"curve moveto $p1 lineto \"note\" $p2", "12"},  // values that are not objects are passed over
    };
    for (const Case& c : cases) {
        KPTR<CURVE> curve = Eval(c.text);
        ASSERT_TRUE(curve) << c.text;
        EXPECT_EQ(Codes(*curve), c.codes) << c.text;
    }
    KPTR<CURVE> curve = Eval("curve moveto $p1 bezier $p2 $p3 $p4 $p5");
    EXPECT_DOUBLE_EQ(curve->m_points[4].x, 2);
    EXPECT_DOUBLE_EQ(curve->m_points[4].y, 2);
    EXPECT_EQ(kframe_current(), kframe_base());
}

TEST_F(Curves, CommandErrors) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"curve moveto $p1 5", "Code must be:  moveto, lineto, bezier, mspline"},
        {"curve moveto $p1 sideways $p2", "Code must be:  moveto, lineto, bezier, mspline"},
        {"curve m $p1", "ambiguous code... use moveto, lineto, bezier, mspline"},
        {"curve lineto $p1 $p2", "curve command:  expected a 'moveto' first ... "},
        {"curve moveto (box 1 2 3 4)", "curve command:  expected a PT K-object"},
        {"curve moveto $p1 bezier $p2 $p3", "No more items in list"},
    };
    for (const Case& c : cases) {
        std::string e = Error(c.text);
        EXPECT_NE(e.find(c.message), std::string::npos) << c.text << ": " << e;
        EXPECT_NE(e.find("list"), std::string::npos) << c.text << ": " << e;
        EXPECT_EQ(kframe_current(), kframe_base()) << c.text;
    }
}

TEST_F(Curves, RecreatingActionGivesTheSameCurve) {
    KPTR<CURVE> curve = Eval("curve moveto $p1 lineto $p2 $p3 bezier $p4 $p5 $p6 mspline $p1 $p2");
    ASSERT_TRUE(curve);
    KPTR<ACTION> action = curve->MakeAction();
    // One keyword per run, then a point command per point.
    const std::string text = static_cast<LPCSTR>(action_text(action, 0));
    EXPECT_EQ(text, "curve moveto (point 0. 0.) lineto (point 1. 0.) (point 1. 1.) bezier (point 0. 1.) "
                    "(point 2. 2.) (point 3. 0.) mspline (point 0. 0.) (point 1. 0.)");
    ASSERT_EQ(action->GetCount(), 12);
    KPTR<CURVE> again = Eval(text);
    EXPECT_TRUE(again->IsEqual(curve));
    KPTR<CURVE> copy = static_cast<CURVE*>(curve->Dup());
    EXPECT_TRUE(copy->IsEqual(curve));
    copy->m_points[2].smooth = 1;
    EXPECT_FALSE(copy->IsEqual(curve));
}

TEST_F(Curves, MsplinesExpandIntoBeziers) {
    KPTR<CURVE> curve = Eval("curve moveto $p1 mspline $p2 $p3");
    D4MATRIX identity;
    KPTR<POLYDATA> path = curve->ToPolydata(identity);
    ASSERT_EQ(path->count, 7);
    const uint8_t types[7] = {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(path->types[static_cast<size_t>(i)], types[i]) << i;
    EXPECT_EQ(Codes(*curve), "144");  // the curve itself keeps its run
    CURVE expanded(*curve);
    expanded.ExpandMsplines();
    EXPECT_EQ(Codes(expanded), "1553553");
    // The run still passes through its knots.
    EXPECT_DOUBLE_EQ(expanded.m_points[3].x, 1);
    EXPECT_DOUBLE_EQ(expanded.m_points[6].y, 1);
    // Two knots make a straight segment with controls at thirds.
    CURVE two = Build({{0, 0, 1}, {3, 3, 4}});
    two.ExpandMsplines();
    EXPECT_DOUBLE_EQ(two.m_points[1].x, 1);
    EXPECT_DOUBLE_EQ(two.m_points[2].y, 2);

    // Drawing coordinates are cut toward zero.
    CURVE c = Build({{-1.7, 2.9, 1}, {1.7, -2.9, 2}});
    KPTR<POLYDATA> p = c.ToPolydata(identity);
    EXPECT_EQ(p->points[0].x, -1);
    EXPECT_EQ(p->points[0].y, 2);
    EXPECT_EQ(p->points[1].y, -2);
    KPTR<POLYDATA> empty = CURVE().ToPolydata(identity);
    EXPECT_EQ(empty->count, 0);
}

TEST_F(Curves, RectanglesAndEllipses) {
    CURVE rect(0, 2, 4, 1, 0);
    EXPECT_EQ(Codes(rect), "12222");
    EXPECT_TRUE(rect.IsFigureClosed(0));

    CURVE e(-1, 1, 1, -1, 1);
    ASSERT_EQ(Codes(e), "1553553553553");
    const double extremes[5][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (int k = 0; k < 5; k++) {
        EXPECT_DOUBLE_EQ(e.m_points[static_cast<size_t>(3 * k)].x, extremes[k][0]) << k;
        EXPECT_DOUBLE_EQ(e.m_points[static_cast<size_t>(3 * k)].y, extremes[k][1]) << k;
    }
    // Handles 0.27615 x the box size long: 0.5523 here.
    EXPECT_NEAR(e.m_points[2].x - e.m_points[3].x, -0.5523, 1e-12);
    EXPECT_NEAR(e.m_points[1].y - e.m_points[0].y, 0.5523, 1e-12);
    EXPECT_EQ(e.m_points[3].smooth, 1);
    EXPECT_EQ(e.m_points[6].smooth, 1);
    EXPECT_EQ(e.m_points[9].smooth, 1);
    EXPECT_EQ(e.m_points[0].smooth, 0);
    EXPECT_EQ(e.m_points[12].smooth, 0);
    EXPECT_TRUE(e.IsFigureClosed(5));
    EXPECT_EQ(e.NextInFigure(11), 0);  // the first point stands for the last
    EXPECT_EQ(e.NextInFigure(12), 1);
    EXPECT_EQ(e.PrevInFigure(0), 11);

    KPTR<CURVE> copy = CURVE::Clone(&e);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsEqual(&e));
    EXPECT_EQ(CURVE::Clone(nullptr), nullptr);
}

TEST_F(Curves, SmoothnessOfJoints) {
    // Bezier end at (1, 0) with the next control opposite its incoming one.
    auto joint = [](double inX, double inY, double outX, double outY) {
        return Build({{-3, 0, 1}, {-2, 0, 5}, {1 + inX, inY, 5}, {1, 0, 3}, {1 + outX, outY, 5}, {4, 0, 5}, {5, 0, 3}});
    };
    EXPECT_EQ(joint(-1, 0, 1, 0).ComputeSmooth(3), 2);
    EXPECT_EQ(joint(-1, 0, 2, 0).ComputeSmooth(3), 1);
    EXPECT_EQ(joint(-1, 0, 0, 1).ComputeSmooth(3), 0);
    EXPECT_EQ(joint(0, 0, 1, 0).ComputeSmooth(3), 0);  // a handle of no length
    EXPECT_EQ(joint(-1, 0, 1, 0).ComputeSmooth(6), 0);  // the last point joins nothing
    CURVE c = joint(-1, 0, 1, 0);
    c.RecomputeSmooth();
    EXPECT_EQ(c.m_points[3].smooth, 2);
}

TEST_F(Curves, SplitSubdivideAndReverse) {
    CURVE c = Build({{0, 0, 1}, {0, 1, 5}, {1, 1, 5}, {1, 0, 3}});
    c.m_points[3].smooth = 1;
    c.SplitBezier(0, 0.5);
    ASSERT_EQ(Codes(c), "1553553");
    EXPECT_DOUBLE_EQ(c.m_points[3].x, 0.5);
    EXPECT_DOUBLE_EQ(c.m_points[3].y, 0.75);
    EXPECT_EQ(c.m_points[3].smooth, 0);
    EXPECT_EQ(c.m_points[6].smooth, 1);  // the old end keeps its byte

    CURVE flat = Build({{0, 0, 1}, {0, 0.001, 5}, {1, 0.001, 5}, {1, 0, 3}});
    CURVE before = flat;
    flat.Subdivide(0.5, 0);
    EXPECT_TRUE(flat.IsEqual(&before));
    flat.Subdivide(0.5, 1);
    EXPECT_TRUE(flat.IsEqual(&before));
    // A curve the size of the canvas at a small fraction: every piece ends flat or within a pixel.
    CURVE big = Build({{-3, -3, 1}, {-3, 3, 5}, {3, 3, 5}, {3, -3, 3}});
    big.Subdivide(0.5, 0.01);
    EXPECT_GT(big.Count(), 4);
    for (int s = 0; s + 3 < big.Count(); s += 3)
        EXPECT_TRUE(big.BezierFlatness(s) <= 0.01 * GetDefaultObjectSize() || big.IsTinyBezier(s)) << s;
    EXPECT_DOUBLE_EQ(big.m_points.back().x, 3);

    // A, C1, C2, E becomes E, C2, C1, A with A as the end; lines keep their order of codes.
    CURVE r = Build({{0, 0, 1}, {1, 0, 2}, {1, 1, 5}, {2, 1, 5}, {2, 0, 3}});
    r.m_points[4].smooth = 1;
    r.Reverse();
    EXPECT_EQ(Codes(r), "15532");
    EXPECT_DOUBLE_EQ(r.m_points[0].x, 2);
    EXPECT_DOUBLE_EQ(r.m_points[1].x, 2);  // old C2
    EXPECT_DOUBLE_EQ(r.m_points[3].y, 0);  // old A... is (1, 0), the Bezier's old start
    EXPECT_EQ(r.m_points[0].smooth, 0);
    CURVE one = Build({{5, 5, 1}});
    one.Reverse();
    EXPECT_EQ(Codes(one), "1");
}

TEST_F(Curves, StoredFormAndBadInput) {
    KPTR<CURVE> curve = Eval("curve moveto $p1 bezier $p2 $p3 $p4 lineto $p5");
    curve->m_points[3].smooth = 1;
    MEMFILE file;
    {
        CArchive ar(&file, CArchive::store);
        curve->Serialize(ar);
        ar.Close();
    }
    EXPECT_EQ(file.GetLength(), 2u + 4u + 5u * 26u);
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        KPTR<CURVE> back = new CURVE;
        back->Serialize(ar);
        EXPECT_TRUE(back->IsEqual(curve));
    }
    auto load = [](std::vector<BYTE> bytes, CURVE& into) -> bool {
        MEMFILE f;
        f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        f.SeekToBegin();
        CArchive ar(&f, CArchive::load);
        try {
            into.Serialize(ar);
        } catch (TARSO_EXCEPTION* e) {
            e->Delete();
            return false;
        } catch (CException* e) {
            e->Delete();
            return false;
        }
        return true;
    };
    auto header = [](int32_t count) {
        std::vector<BYTE> b = {1, 0};
        for (int i = 0; i < 4; i++)
            b.push_back(static_cast<BYTE>(count >> (8 * i)));
        return b;
    };
    auto point = [](std::vector<BYTE>& b, int code) {
        b.push_back(static_cast<BYTE>(code));
        b.push_back(0);
        b.insert(b.end(), 24, 0);
    };
    CURVE c;
    EXPECT_TRUE(load(header(0), c));
    EXPECT_EQ(c.Count(), 0);
    EXPECT_FALSE(load(header(5000001), c));
    EXPECT_FALSE(load(header(-1), c));
    // A count beyond the data: the end of the archive, nothing allocated for it up front.
    EXPECT_FALSE(load(header(4000000), c));
    // A control pair without its end would send splitting and drawing past the points.
    std::vector<BYTE> bad = header(3);
    point(bad, 1);
    point(bad, 5);
    point(bad, 5);
    EXPECT_FALSE(load(bad, c));
    EXPECT_EQ(c.Count(), 0);
}

TEST_F(Curves, FollowTheResolution) {
    KPTR<CURVE> curve = Eval("curve moveto $p2 lineto $p3");
    const uint32_t serial = curve->GetSerial();
    ASSERT_EQ(SetResolution(12), 1);
    EXPECT_DOUBLE_EQ(curve->m_points[1].x, 2);
    EXPECT_DOUBLE_EQ(curve->m_points[1].y, 2);
    EXPECT_NE(curve->GetSerial(), serial);
}

// ---- point editing ---------------------------------------------------------------------------------------

TEST_F(Curves, DeletingPoints) {
    // Deleting a control point leaves the segment's end as an mspline point.
    CURVE c = Build({{0, 0, 1}, {1, 1, 5}, {2, 1, 5}, {3, 0, 3}});
    EXPECT_EQ(c.DeletePoint(1), 1);
    EXPECT_EQ(Codes(c), "14");
    // Deleting a Bezier end takes its controls along; deleting the moveto before a Bezier makes
    // the Bezier's end the moveto.
    CURVE d = Build({{0, 0, 1}, {1, 1, 5}, {2, 1, 5}, {3, 0, 3}, {4, 0, 2}});
    EXPECT_EQ(d.DeletePoint(3), 1);
    EXPECT_EQ(Codes(d), "12");
    CURVE f = Build({{0, 0, 1}, {1, 1, 5}, {2, 1, 5}, {3, 0, 3}, {4, 0, 2}});
    EXPECT_EQ(f.DeletePoint(0), 0);
    EXPECT_EQ(Codes(f), "12");
    EXPECT_DOUBLE_EQ(f.m_points[0].x, 3);
    traces.clear();
    EXPECT_EQ(f.DeletePoint(9), 1);
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces[0], "deleting point off of curve\n");
    EXPECT_EQ(CURVE().DeletePoint(0), 0);
}

TEST_F(Curves, InsertingAndRetyping) {
    CURVE c = Build({{0, 0, 1}});
    D3VECTOR p = V(3, 3);
    c.InsertPoint(p, CURVE_BEZIER, 1, 0);
    ASSERT_EQ(Codes(c), "1553");
    EXPECT_DOUBLE_EQ(c.m_points[1].x, 1);
    EXPECT_DOUBLE_EQ(c.m_points[1].y, 1);
    EXPECT_DOUBLE_EQ(c.m_points[2].x, 2);
    EXPECT_DOUBLE_EQ(c.m_points[2].y, 2);

    // A lineto retyped as a Bezier gets handles at thirds; back again it loses them.
    CURVE r = Build({{0, 0, 1}, {3, 0, 2}, {3, 3, 2}});
    EXPECT_EQ(r.SetCode(1, CURVE_BEZIER), 3);
    EXPECT_EQ(Codes(r), "15532");
    EXPECT_DOUBLE_EQ(r.m_points[1].x, 1);
    EXPECT_EQ(r.SetCode(3, CURVE_LINETO), 1);
    EXPECT_EQ(Codes(r), "122");
    EXPECT_EQ(r.SetCode(0, CURVE_LINETO), 0);
    EXPECT_EQ(r.SetCode(1, CURVE_LINETO), 1);
    // A smooth joint where the retyped segment starts turns the new first handle onto its line.
    CURVE j = Build({{0, 0, 1}, {2, 0, 2}, {4, 2, 2}, {6, 2, 2}});
    j.m_points[1].smooth = CURVE_SMOOTH;
    EXPECT_EQ(j.SetCode(2, CURVE_BEZIER), 4);
    EXPECT_EQ(j.m_points[1].smooth, CURVE_SMOOTH);
    EXPECT_NEAR(j.m_points[2].y, 0, 1e-12);
    EXPECT_NEAR(j.m_points[2].x, 2 + std::sqrt(8.0) / 3, 1e-12);

    EXPECT_EQ(CURVE().AppendToFigure(p, CURVE_BEZIER, 0), 0);
    CURVE a = Build({{0, 0, 1}, {1, 0, 2}, {5, 5, 1}});
    EXPECT_EQ(a.AppendToFigure(p, CURVE_LINETO, 0), 2);
    EXPECT_EQ(Codes(a), "1221");
}

TEST_F(Curves, SmoothJointsKeepTheirHandlesAligned) {
    // A lineto joint followed by a control point.
    CURVE c = Build({{0, 0, 1}, {2, 0, 2}, {3, 1, 5}, {4, 1, 5}, {5, 0, 3}});
    ASSERT_TRUE(c.IsJoint(1));
    c.SetSmooth(1, CURVE_SYMMETRIC);  // only a Bezier end may be symmetric
    EXPECT_EQ(c.m_points[1].smooth, 0);
    c.SetSmooth(1, CURVE_SMOOTH);
    EXPECT_EQ(c.m_points[1].smooth, 1);
    // The control after it moved onto the line through (0, 0) and (2, 0), at its old distance.
    EXPECT_NEAR(c.m_points[2].y, 0, 1e-12);
    EXPECT_NEAR(c.m_points[2].x, 2 + std::sqrt(2.0), 1e-12);

    // Moving a smooth Bezier end carries its handles.
    CURVE b = Build({{0, 0, 1}, {0, 1, 5}, {1, 2, 5}, {2, 2, 3}, {3, 2, 5}, {4, 1, 5}, {4, 0, 3}});
    b.SetSmooth(3, CURVE_SYMMETRIC);
    ASSERT_EQ(b.m_points[3].smooth, 2);
    b.MovePoint(3, 0, 1, 0);
    EXPECT_DOUBLE_EQ(b.m_points[2].y, 3);
    EXPECT_DOUBLE_EQ(b.m_points[3].y, 3);
    EXPECT_DOUBLE_EQ(b.m_points[4].y, 3);
    // Moving one handle mirrors the other.
    b.MovePoint(4, 0, 1, 0);
    EXPECT_DOUBLE_EQ(b.m_points[2].x, 1);
    EXPECT_DOUBLE_EQ(b.m_points[2].y, 2);
    // A closed figure stays closed when its first point moves.
    CURVE square(0, 0, 1, 1, 0);
    square.MovePoint(0, 5, 5, 0);
    EXPECT_TRUE(square.IsFigureClosed(0));
    EXPECT_DOUBLE_EQ(square.m_points[4].x, 5);
    // A handle moved onto its joint gives no direction: the other handle stays.
    CURVE z = Build({{0, 0, 1}, {0, 1, 5}, {1, 2, 5}, {2, 2, 3}, {3, 2, 5}, {4, 1, 5}, {4, 0, 3}});
    z.SetSmooth(3, CURVE_SMOOTH);
    z.MovePoint(4, -1, 0, 0);
    EXPECT_DOUBLE_EQ(z.m_points[2].x, 1);
    EXPECT_DOUBLE_EQ(z.m_points[2].y, 2);
}

TEST_F(Curves, NearestPointAndInsertingThere) {
    CURVE c = Build({{0, 0, 1}, {2, 0, 2}, {2, 1, 5}, {3, 2, 5}, {4, 2, 3}});
    CURVE_NEAREST n = c.FindNearest(V(1, 0.5));
    EXPECT_EQ(n.start, 0);
    EXPECT_DOUBLE_EQ(n.t, 0.5);
    EXPECT_EQ(c.InsertPointNear(V(1, 0.5)), 1);
    EXPECT_EQ(Codes(c), "122553");
    EXPECT_DOUBLE_EQ(c.m_points[1].x, 1);
    // On the Bezier: split there, the new end smooth.
    const int at = c.InsertPointNear(V(3, 1.2));
    EXPECT_EQ(at, 5);
    EXPECT_EQ(Codes(c), "122553553");
    EXPECT_EQ(c.m_points[5].smooth, 1);
    EXPECT_LT(CURVE().InsertPointNear(V(0, 0)), 0);
    EXPECT_EQ(c.NearestPointIndex(0.9, 0.1, 0), 1);
    EXPECT_EQ(c.NearestPointIndex(0.9, 0.1, 0.01), -1);
}

}  // namespace

namespace {

// Seen from the centre of a huge arc every half is about as near as the best so far; the search
// still ends, with a point on the arc.
TEST(Bezier, EquidistantQueryOnAHugeArcEnds) {
    const double r = 1e12;
    D3VECTOR p;
    double t, d2;
    bezier_nearest_point(V(0, 0), V(r, 0), V(r, 0.5523 * r), V(0.5523 * r, r), V(0, r), p, t, d2);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), r, 1e-3 * r);
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 1);
}

}  // namespace

namespace {

// Points compare by value; a change of resolution scales them and gives them a new serial.
TEST(Points, EqualityAndScale) {
    KPTR<PT> a = new PT(3, 4, 0), b = new PT(3, 4, 0), c = new PT(3, 5, 0);
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_FALSE(a->IsEqual(c));
    const uint32_t serial = a->GetSerial();
    a->OnScale(2);
    EXPECT_DOUBLE_EQ(a->x, 6);
    EXPECT_DOUBLE_EQ(a->y, 8);
    EXPECT_NE(a->GetSerial(), serial);
}

}  // namespace
