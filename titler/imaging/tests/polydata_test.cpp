// Integer paths: filling, lines, closing, joining, bounds, the stored form and the dump.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/TARSO_EXCEPTION.h"
#include "imaging/D4MATRIX.h"
#include "imaging/POLYDATA.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/MEMFILE.h"

namespace {

// Builds small paths by hand and checks the points, types and counts that POLYDATA leaves after
// each operation. Most tests append or add points, run one operation, then compare integer pairs
// extracted by the helper below, which drops the types so that a failure prints plain coordinates.
// The later tests feed in a native glyph outline assembled byte by byte, and pass a path through
// an archive and the debug dump. The tests share no paths, but the dump test sets a global sink
// and must clear it again.
std::vector<std::pair<int, int>> Points(const POLYDATA& p) {
    std::vector<std::pair<int, int>> v;
    for (const POINT& q : p.points)
        v.emplace_back(static_cast<int>(q.x), static_cast<int>(q.y));
    return v;
}

// A limit of n allows at most n points between the ends, so 3 cuts 100 units into four steps of 25
// and 0 gives the end alone. With -1 the length decides: 100 / 10 gives ten points between, so
// eleven steps of 9.09, each rounded to nearest (54.5 becomes 55, 63.6 becomes 64).
TEST(Polydata, AppendLineWithAndWithoutALimit) {
    struct Case {
        int limit;
        std::vector<std::pair<int, int>> added;
    } cases[] = {
        {-1, {{9, 0}, {18, 0}, {27, 0}, {36, 0}, {45, 0}, {55, 0}, {64, 0}, {73, 0}, {82, 0}, {91, 0}, {100, 0}}},
        {3, {{25, 0}, {50, 0}, {75, 0}, {100, 0}}},
        {0, {{100, 0}}},
    };
    for (const Case& c : cases) {
        KPTR<POLYDATA> p = new POLYDATA;
        p->AppendPoint(PT_MOVETO, 0, 0);
        p->AppendLine(PT_LINETO, 100, 0, c.limit);
        std::vector<std::pair<int, int>> all = Points(*p);
        // The starting move is not part of what AppendLine adds, so it is dropped before
        // comparing; the count below includes it again.
        all.erase(all.begin());
        EXPECT_EQ(all, c.added) << c.limit;
        EXPECT_EQ(p->count, static_cast<int>(c.added.size()) + 1);
        EXPECT_EQ(p->types.back(), PT_LINETO);
    }
}

// Points far apart do not ask for a step every ten units without end.
TEST(Polydata, AppendLineAcrossTheWholeRangeIsBounded) {
    // The line is about 5.66 billion units long, so a step every ten units would need some 566
    // million points. The total stops at one million, move included, and the last point must still
    // land exactly on the requested end.
    KPTR<POLYDATA> p = new POLYDATA;
    p->AppendPoint(PT_MOVETO, -2000000000, -2000000000);
    p->AppendLine(PT_LINETO, 2000000000, 2000000000, -1);
    EXPECT_EQ(p->count, 1000000);
    EXPECT_EQ(p->points.back().x, 2000000000);
}

TEST(Polydata, CloseConcatenateAndFill) {
    KPTR<POLYDATA> a = new POLYDATA;
    a->AppendPoint(PT_MOVETO, 0, 0);
    a->AppendPoint(PT_LINETO, 5, 0);
    a->AppendPoint(PT_LINETO, 5, 5);
    a->CloseWithLine();
    EXPECT_EQ(a->count, 4);
    // The last point already equals the start, so a second close adds nothing and the count stays
    // 4.
    a->CloseWithLine();
    EXPECT_EQ(a->count, 4);

    // This path gets its room for three points up front and is filled with AddPoint, while the
    // default-constructed ones grow through AppendPoint.
    KPTR<POLYDATA> b = new POLYDATA(3);
    b->AddPoint(PT_MOVETO, 1, 1);
    b->AddPoint(PT_BEZIERTO, 2, 2);
    b->AddPoint(PT_BEZIERTO | PT_CLOSEFIGURE, 3, 3);
    // A full path refuses a fourth point and stays as it was.
    bool refused = false;
    try {
        b->AddPoint(PT_LINETO, 9, 9);
    } catch (TARSO_EXCEPTION* e) {
        // The exception arrives by pointer, so the handler has to release it. The flag is needed
        // because a call that did not throw would otherwise pass unnoticed.
        e->Delete();
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(b->count, 3);
    EXPECT_EQ(b->points[2].x, 3);

    // The four points of a come first, so index 4 is b's move and index 6 its last point, with the
    // close flag kept. Here next stays 0 despite seven points, whereas ReadNativeOutline leaves it
    // equal to count.
    KPTR<POLYDATA> joined = a->Concatenate(*b);
    EXPECT_EQ(joined->count, 7);
    EXPECT_EQ(joined->points[4].x, 1);
    EXPECT_EQ(joined->types[6], PT_BEZIERTO | PT_CLOSEFIGURE);
    EXPECT_EQ(joined->next, 0);
}

TEST(Polydata, BoundsAndGeometry) {
    KPTR<POLYDATA> empty = new POLYDATA;
    RECT r = empty->GetBounds(true);
    // The OR is zero only if all four edges are zero, so one check covers the whole rectangle.
    EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
    EXPECT_TRUE(empty->IsFlat());
    KPTR<POLYDATA> one = new POLYDATA;
    one->AppendPoint(PT_MOVETO, 4, -7);
    r = one->GetBounds(false);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.bottom, -7);
    EXPECT_TRUE(one->IsFlat());

    KPTR<POLYDATA> p = new POLYDATA;
    p->AppendPoint(PT_MOVETO, 3, -3);
    p->AppendPoint(PT_LINETO, -10, 20);
    // The flag picks which way y runs: true puts the larger y (20) in top, false the smaller (-3).
    r = p->GetBounds(true);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, -3);
    r = p->GetBounds(false);
    EXPECT_EQ(r.top, -3);
    EXPECT_FALSE(p->IsFlat());
    // Add one half, truncate toward zero: (3, -3) x 0.5 is (2, -1).
    p->Scale(0.5);
    EXPECT_EQ(Points(*p)[0], std::make_pair(2, -1));
    // Flipping turns (2, -1) into (2, 1), and the translation then gives (3, 2).
    p->FlipY();
    p->Translate(1, 1);
    EXPECT_EQ(Points(*p)[0], std::make_pair(3, 2));
    p->LinesToBeziers();
    EXPECT_EQ(p->types[1], PT_BEZIERTO);
    EXPECT_EQ(p->types[0], PT_MOVETO);
}

// Scaled and transformed points round by adding one half and truncating, negatives included; a
// value beyond the integers (a hostile stored path scaled up) saturates, and one that is not a
// number becomes 0.
TEST(Polydata, ScaledAndTransformedPointsRoundAndSaturate) {
    // Converting a double outside the int range, or a NaN, is undefined in C++, so the limits have
    // to be applied before the cast. In range, -23 x 0.1 + 0.5 is -1.8 and truncates to -1, while
    // -27 x 0.1 + 0.5 is -2.2 and gives -2.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        int x;
        double f;
        int scaled;
    } cases[] = {
        {5, 0.5, 3},
        {-5, 0.5, -2},
        {-23, 0.1, -1},
        {-27, 0.1, -2},
        {INT32_MAX, 1, INT32_MAX},
        {INT32_MIN, 1, INT32_MIN + 1},  // -2147483647.5 truncated toward zero
        {2000000000, 1.5, INT32_MAX},
        {-2000000000, 1.5, INT32_MIN},
        {7, inf, INT32_MAX},
        {-7, inf, INT32_MIN},
        {7, nan, 0},
    };
    for (const Case& c : cases) {
        // The same input goes through ScaleXY and through a matrix, because both routes must round
        // and saturate alike.
        KPTR<POLYDATA> scaled = new POLYDATA, moved = new POLYDATA;
        scaled->AppendPoint(PT_MOVETO, c.x, 1);
        moved->AppendPoint(PT_MOVETO, c.x, 1);
        scaled->ScaleXY(c.f, 1);
        D4MATRIX m;
        m.SetScale(c.f, 1, 1);
        moved->Transform(m);
        EXPECT_EQ(scaled->points[0].x, c.scaled) << c.x << " x " << c.f;
        EXPECT_EQ(moved->points[0].x, c.scaled) << c.x << " x " << c.f;
        EXPECT_EQ(moved->points[0].y, 1);
    }
}

TEST(Polydata, QuadraticSegmentsAndFixedValues) {
    auto fx = [](double x, double y) { return POINTFX{DoubleToFixed(x), DoubleToFixed(y)}; };
    // A quarter fits exactly in the 16 fraction bits of FIXED, so the round trip can be compared
    // without a tolerance, and the negative value checks the sign handling.
    EXPECT_DOUBLE_EQ(FixedToDouble(DoubleToFixed(-2.25)), -2.25);
    KPTR<POLYDATA> p = new POLYDATA(3);
    // Start (0, 0), control (30, 60), end (60, 0).
    p->AddSplineOnly(fx(0, 0), fx(30, 60), fx(60, 0));
    EXPECT_EQ(Points(*p), (std::vector<std::pair<int, int>>{{20, 40}, {40, 40}, {60, 0}}));
}

// Native outline records: lines as they are, quadratic records as cubic Beziers, each contour
// closed by a line to its start; a record cut short ends the reading.
TEST(Polydata, NativeOutlines) {
    std::vector<uint8_t> block;
    auto put = [&block](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        block.insert(block.end(), b, b + n);
    };
    auto fx = [](int x, int y) { return POINTFX{DoubleToFixed(x), DoubleToFixed(y)}; };
    // Writes the layout of a Win32 TTPOLYCURVE: type word, point count word, then the points.
    auto record = [&](WORD type, std::vector<POINTFX> pts) {
        const WORD n = static_cast<WORD>(pts.size());
        put(&type, 2);
        put(&n, 2);
        put(pts.data(), pts.size() * sizeof(POINTFX));
    };
    // The size field starts as 0 and is overwritten at the front of the block once all records are
    // in, since it counts the header and the records together.
    TTPOLYGONHEADER h{0, TT_POLYGON_TYPE, fx(0, 0)};
    put(&h, sizeof h);
    record(TT_PRIM_LINE, {fx(60, 0)});
    record(TT_PRIM_QSPLINE, {fx(60, 60), fx(0, 60)});
    // Three control points and an end make three quadratics. The joins between them are not stored
    // but lie midway between neighbouring controls, here (-45, 45) and (-60, 15), which gives the
    // nine Bezier points.
    record(TT_PRIM_QSPLINE, {fx(-30, 60), fx(-60, 30), fx(-60, 0), fx(0, 0)});
    const DWORD cb = static_cast<DWORD>(block.size());
    std::memcpy(block.data(), &cb, 4);
    KPTR<POLYDATA> p = new POLYDATA;
    p->ReadNativeOutline(block.data(), block.size());
    // Move, one line, three and nine Bezier points, the closing line.
    ASSERT_EQ(p->count, 1 + 1 + 3 + 9 + 1);
    EXPECT_EQ(p->next, p->count);
    EXPECT_EQ(p->types[0], PT_MOVETO);
    EXPECT_EQ(p->types[2], PT_BEZIERTO);
    EXPECT_EQ(Points(*p)[2], std::make_pair(60, 40));  // 1/3 (60, 0) + 2/3 (60, 60)
    EXPECT_EQ(Points(*p)[4], std::make_pair(0, 60));
    EXPECT_EQ(p->types.back(), PT_LINETO);
    EXPECT_EQ(Points(*p).back(), std::make_pair(0, 0));

    KPTR<POLYDATA> cut = new POLYDATA;
    // Three missing bytes drop the whole contour, including the records that are still complete.
    cut->ReadNativeOutline(block.data(), block.size() - 3);
    EXPECT_EQ(cut->count, 0);

    // A second contour is read whole; a third whose quadratic record has no end point ends the
    // reading before it.
    auto contour = [&](std::vector<std::pair<WORD, std::vector<POINTFX>>> records) {
        // An offset is kept rather than a pointer, because appending can reallocate the block
        // before the size is written back.
        const size_t at = block.size();
        put(&h, sizeof h);
        for (auto& [type, pts] : records)
            record(type, pts);
        const DWORD size = static_cast<DWORD>(block.size() - at);
        std::memcpy(block.data() + at, &size, 4);
    };
    contour({{TT_PRIM_LINE, {fx(10, 0), fx(10, 10)}}});
    contour({{TT_PRIM_LINE, {fx(20, 0)}}, {TT_PRIM_QSPLINE, {fx(20, 20)}}});
    KPTR<POLYDATA> two = new POLYDATA;
    two->ReadNativeOutline(block.data(), block.size());
    // The second contour adds a move, two lines and a closing line. The third leaves nothing
    // behind, not even its valid line to (20, 0). Index 15 is the second move, so 16 is its first
    // line point.
    ASSERT_EQ(two->count, 15 + 4);
    EXPECT_EQ(two->next, two->count);
    EXPECT_EQ(Points(*two)[16], std::make_pair(10, 0));
}

TEST(Polydata, StoredFormAndDump) {
    KPTR<POLYDATA> p = new POLYDATA;
    p->AppendPoint(PT_MOVETO, 1, -2);
    p->AppendPoint(PT_LINETO | PT_CLOSEFIGURE, 300, 4);
    MEMFILE file;
    {
        CArchive ar(&file, CArchive::store);
        p->Serialize(ar);
        // Closing flushes the archive's buffer; before that the file length would not yet show
        // everything written.
        ar.Close();
    }
    EXPECT_EQ(file.GetLength(), 2u + 4u + 2u * 8u + 2u);
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        KPTR<POLYDATA> back = new POLYDATA;
        back->Serialize(ar);
        EXPECT_TRUE(back->IsEqual(p));
    }
    std::string text;
    set_debug_sink([&text](const char* t) { text += t; });
    p->Dump();
    // The sink holds a reference to the local string, so it must be removed before the string goes
    // out of scope.
    set_debug_sink(nullptr);
    EXPECT_NE(text.find(" *  DUMP OF POLYDATA  *\n"), std::string::npos);
    EXPECT_NE(text.find("# of points: 2\n\n"), std::string::npos);
    EXPECT_NE(text.find("  1: Moveto       1,    -2   \n"), std::string::npos);
    // Points are numbered from 1, and a line point has no type name, only the close flag after its
    // coordinates.
    EXPECT_NE(text.find("  2:      300,     4   Close Figure\n"), std::string::npos);
    EXPECT_NE(text.find(" *  END OF POLYDATA DUMP *\n"), std::string::npos);
}

}  // namespace
