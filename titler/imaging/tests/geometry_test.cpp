// Vectors, 4x4 matrices, plane points and quads.
#include <gtest/gtest.h>

#include <afx.h>
#include <cmath>
#include <string>
#include <vector>

#include "imaging/D2POINT.h"
#include "imaging/D3VECTOR.h"
#include "imaging/D4MATRIX.h"
#include "imaging/D4VECTOR.h"
#include "imaging/DQUAD.h"
#include "lang/KStrings.h"

namespace {

// Collects each debug text in traces, so a test can check both that the matrix code complained and
// that it stayed silent. The sink captures this, so TearDown must unhook it before the fixture is
// destroyed.
class Geometry : public ::testing::Test {
protected:
    void SetUp() override {
        set_debug_sink([this](const char* text) { traces.push_back(text); });
    }
    void TearDown() override { set_debug_sink(nullptr); }
    std::vector<std::string> traces;
};

// GetRPY returns one of several equivalent triples, so callers pass the triple it settles on,
// which need not be the one given to SetEuler.
void ExpectAngles(const D4MATRIX& m, double r, double p, double y) {
    double roll, pitch, yaw;
    m.GetRPY(&roll, &pitch, &yaw);
    EXPECT_NEAR(roll, r, 1e-6);
    EXPECT_NEAR(pitch, p, 1e-6);
    EXPECT_NEAR(yaw, y, 1e-6);
}

TEST_F(Geometry, EulerRoundTrips) {
    D4MATRIX m;
    m.SetEuler(0, 0, 0);
    EXPECT_TRUE(m.IsIdentity());
    m.SetEuler(30, 40, 50);
    ExpectAngles(m, 30, 40, 50);
    // A pitch of 140 comes back as its equivalent within 90 degrees: roll 30 - 180 = -150, pitch
    // 180 - 140 = 40, yaw 50 - 180 = -130.
    m.SetEuler(30, 140, 50);
    ExpectAngles(m, -150, 40, -130);
    m.SetEuler(0, 90, 0);
    EXPECT_EQ(m.m12, 1);
    ExpectAngles(m, 0, 90, 0);  // gimbal lock: yaw 0
    EXPECT_TRUE(traces.empty());
    m.SetEuler(10, 20, 30);
    // With a translation the matrix is no longer a pure rotation, which GetRPY reports exactly
    // once.
    m.Translate(1, 0, 0);
    double r, p, y;
    m.GetRPY(&r, &p, &y);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "D4MATRIX::GetRPY error\n");
}

TEST_F(Geometry, EulerIsProductOfAxisTurns) {
    D4MATRIX e, y, x, z;
    e.SetEuler(25, -35, 70);
    y.SetTransform(5, 70, 0, 0);
    x.SetTransform(4, -35, 0, 0);
    z.SetTransform(6, 25, 0, 0);
    // Turns about different axes do not commute, so the order yaw, pitch, roll is part of what
    // SetEuler promises.
    y.Multiply(x);
    y.Multiply(z);
    EXPECT_TRUE(e.IsEqualWithin(y, 1e-12));
}

TEST_F(Geometry, Inversion) {
    D4MATRIX m, inv, product;
    m.SetEuler(10, 20, 30);
    m.Translate(3, -4, 5);
    D4MATRIX s;
    s.SetScale(2, 3, 4);
    m.Multiply(s);
    // Invert works in place and returns 1 on success, 0 for a singular matrix; the copy keeps m
    // for the product.
    inv = m;
    ASSERT_EQ(inv.Invert(), 1);
    m.Product(product, inv);
    EXPECT_TRUE(product.IsIdentityWithin(1e-12));

    D4MATRIX singular;
    singular.m11 = 0;  // a zero row
    EXPECT_EQ(singular.Invert(), 0);
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.back(), "D4MATRIX::INVERT error 2: called with a singular matrix!\n");

    // Emptied so that the check below can only be met by the second inversion's own message.
    traces.clear();
    D4MATRIX tiny;
    tiny.m22 = 1e-20;  // below the K epsilon: counts as zero
    EXPECT_EQ(tiny.Invert(), 0);
    EXPECT_FALSE(traces.empty());
}

TEST_F(Geometry, TransformTypesAndComparison) {
    D4MATRIX m;
    m.SetScale(2, 2, 2);
    D4MATRIX before = m;
    // Type 8 leaves the matrix as it was; tolerance 0 accepts no difference at all.
    m.SetTransform(8, 1, 1, 1);
    EXPECT_TRUE(m.IsEqualWithin(before, 0));
    D4MATRIX n = m;
    n.m31 += 1e-12;
    EXPECT_FALSE(m.IsEqualWithin(n, 0));
    EXPECT_TRUE(m.IsEqual(n));
    D3VECTOR v{1, 0, 0};
    D4MATRIX rz;
    rz.SetRotationZ(90);
    v.Transform(rz);
    EXPECT_NEAR(v.x, 0, 1e-12);
    EXPECT_NEAR(v.y, 1, 1e-12);
    // The translation is scaled by w: x = 1 + 2 * 1 = 3.
    D4VECTOR h{1, 2, 3, 2};
    D4MATRIX t;
    t.SetTranslation(1, 1, 1);
    h.Transform(t);
    EXPECT_EQ(h.x, 3);  // w takes part in the product and keeps its value
    EXPECT_EQ(h.w, 2);
}

TEST_F(Geometry, BoxMappingPutsCentresTogether) {
    WRECT box;
    box.Set(-4, 3, 4, -3);
    RECT rect = {100, 50, 900, 650};
    D4MATRIX m;
    // The 8 x 6 box fills 800 x 600, a scale of 100 with y flipped. Results count from the
    // rectangle's own corner, so its offset of 100, 50 does not appear.
    m.SetBoxMapping(box, rect);
    D2POINT centre{0, 0}, topLeft{-4, 3};
    centre.Transform(m);
    topLeft.Transform(m);
    EXPECT_DOUBLE_EQ(centre.x, 400);
    EXPECT_DOUBLE_EQ(centre.y, 300);
    EXPECT_DOUBLE_EQ(topLeft.x, 0);
    EXPECT_DOUBLE_EQ(topLeft.y, 0);
}

std::vector<unsigned char> GeometryStore(D4MATRIX& m) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        m.Serialize(ar);
        // Closing flushes the archive's buffer into the file; without it the length read below
        // could fall short.
        ar.Close();
    }
    ULONGLONG size = file.GetLength();
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(size));
    return bytes;
}

TEST_F(Geometry, ArchiveForm) {
    D4MATRIX id;
    EXPECT_EQ(GeometryStore(id).size(), 4u);
    D4MATRIX m;
    m.SetEuler(10, 20, 30);
    m.Translate(5, 0, 0);
    // Negative zero compares equal to 0, so it must be stored as a mask bit and not as an
    // eight-byte term.
    m.m33 = -0.0;
    m.m23 = -0.0;
    int general = 0;
    for (int i = 0; i < 16; i++)
        if (m.Term(i) != 0 && m.Term(i) != 1)
            general++;
    std::vector<unsigned char> bytes = GeometryStore(m);
    // Four bytes are always written, then one double for each term that is neither 0 nor 1.
    EXPECT_EQ(bytes.size(), 4u + 8u * general);
    EXPECT_TRUE(bytes[1] & 0x80);  // term 15 (-0.0) is in the zero mask
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    D4MATRIX back;
    back.Serialize(ar);
    EXPECT_TRUE(back.IsEqualWithin(m, 0));
}

TEST_F(Geometry, VectorNormalising) {
    D3VECTOR v{3, 4, 0};
    EXPECT_DOUBLE_EQ(v.Normalize(), 5);
    EXPECT_DOUBLE_EQ(v.y, 0.8);
    D3VECTOR zero;
    EXPECT_EQ(zero.Normalize(), 0);
    D4VECTOR q{0, 0, 3, 4};
    // Unlike D3VECTOR, which returns the length, this returns the reciprocal: 1 / sqrt(9 + 16) =
    // 0.2.
    EXPECT_DOUBLE_EQ(q.Normalize(), 0.2);
    D3VECTOR c;
    // Cross stores the unnormalised product (0, 0, 2) in c and returns its length.
    EXPECT_DOUBLE_EQ(c.Cross(D3VECTOR{1, 0, 0}, D3VECTOR{0, 2, 0}), 2);
    EXPECT_EQ(c.z, 2);
}

TEST_F(Geometry, PointAngles) {
    D2POINT o{0, 0}, a{1, 0}, b{0, 1}, distant{5, 0};
    EXPECT_NEAR(o.AngleBetween(a, b), 90, 1e-9);
    // The angle is signed: counter-clockwise from the first point to the second is positive.
    EXPECT_NEAR(o.AngleBetween(b, a), -90, 1e-9);
    EXPECT_EQ(o.AngleBetween(a, distant), 0);
    // Collinear points whose cosine rounds past 1, and a side without length.
    D2POINT p{0.1, 0.1}, q{0.30000000000000004, 0.30000000000000004}, r{0.7, 0.7};
    EXPECT_FALSE(std::isnan(p.AngleBetween(q, r)));
    EXPECT_EQ(o.AngleBetween(o, a), 0);
}

TEST_F(Geometry, PointDistancesAndNormalise) {
    D2POINT a{0, 0}, b{2, 0};
    EXPECT_EQ((D2POINT{0, 1}).SegmentDistance2(a, b), 1);
    // Past the end of the segment the distance runs to the endpoint; to the endless line it would
    // be 0.
    EXPECT_EQ((D2POINT{3, 0}).SegmentDistance2(a, b), 1);
    EXPECT_EQ((D2POINT{3, 4}).SegmentDistance2(a, a), 25);
    D2POINT n{3, 4};
    EXPECT_EQ(n.Normalize(), 5);
    EXPECT_DOUBLE_EQ(n.x, 0.6);
    D2POINT z{0, 0};
    // A zero vector must stay zero instead of being divided by its length.
    z.Normalize();
    EXPECT_EQ(z.x, 0);
    EXPECT_EQ(z.y, 0);
}

TEST_F(Geometry, InverseTransformUndoesTransform) {
    D4MATRIX m;
    m.SetEuler(30, 0, 0);
    m.Translate(2, -1, 0);
    D2POINT p{1.5, -2.5}, image, back;
    p.Transformed(image, m);
    image.InverseTransform(back, m);
    EXPECT_NEAR(back.x, 1.5, 1e-12);
    EXPECT_NEAR(back.y, -2.5, 1e-12);
}

TEST_F(Geometry, Quads) {
    WRECT r;
    r.Set(0, 2, 4, 1);
    DQUAD q;
    q.SetFromRect(r);
    // Corners run counter-clockwise from the lower left, with y upwards.
    EXPECT_EQ(q.p0, (D2POINT{0, 1}));
    EXPECT_EQ(q.p1, (D2POINT{4, 1}));
    EXPECT_EQ(q.p2, (D2POINT{4, 2}));
    EXPECT_EQ(q.p3, (D2POINT{0, 2}));
    EXPECT_TRUE(q.IsRectangle());
    WRECT up, down;
    q.GetBounds(up);
    q.GetBoundsYDown(down);
    EXPECT_EQ(up.top, 2);
    // With y downwards the top is the smaller y, so the two bounds swap top and bottom.
    EXPECT_EQ(down.top, 1);
    EXPECT_EQ(up.left, down.left);
    DQUAD moved = q;
    moved.Translate(D2POINT{5, -3});
    EXPECT_TRUE(q.IsTranslationOf(moved));
    // Moving a single corner means no one offset fits all four.
    moved.p2.x += 2e-6;
    EXPECT_FALSE(q.IsTranslationOf(moved));
    DQUAD turned = q;
    // The turn is given as a cosine and sine pair, not an angle. The sides are then no longer
    // parallel to the axes, which IsRectangle requires.
    turned.Rotate(0.5, 0.866, D2POINT{0, 0});
    EXPECT_FALSE(turned.IsRectangle());
    EXPECT_EQ(q.OutlineDistance2(D2POINT{2, 0}), 1);
}

}  // namespace
