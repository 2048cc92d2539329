// The highlight painter's band (geometry, weights, composition, rows outside its quadrilateral,
// stepping against painting at once) and the dither table against its generator rule.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>
#include <plat/Display.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "imaging/FBUF.h"
#include "imaging/RGBA.h"
#include "lang/KPTR.h"
#include "render/DITHER_TABLE.h"
#include "render/RAMP_PAINTER.h"

namespace {

uint32_t Argb(int a, int r, int g, int b) { return RGBA{uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)}.Value(); }

struct Quad {
    POINT corners[4];
};

Quad Box(int left, int top, int right, int bottom) {
    return {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
}

const double kPi = 3.14159265358979323846;

TEST(DitherTable, FollowsItsGeneratorRule) {
    const uint16_t* begin = DITHER_TABLE::Begin();
    ASSERT_EQ(DITHER_TABLE::End() - begin, 50000);
    EXPECT_EQ(begin, DITHER_TABLE::Begin());  // built once
    EXPECT_EQ(begin[0], 1486);
    EXPECT_EQ(begin[1], 32565);
    EXPECT_EQ(begin[2], 24195);
    // Each value the sum of the three before it in 32 bits, after 5, 0, 0; 50 dropped; then the
    // arithmetic shift by 8 and the low 16 bits.
    int64_t a = 5, b = 0, c = 0;
    for (int i = 0; i < 50 + 50000; i++) {
        const int64_t sum = (a + b + c) & 0xFFFFFFFF;
        a = b;
        b = c;
        c = sum;
        if (i < 50)
            continue;
        const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(sum));
        ASSERT_EQ(begin[i - 50], static_cast<uint16_t>(value >> 8)) << i - 50;
    }
}

TEST(HighlightPainter, SetupNormalisesItsValues) {
    KPTR<FBUF> target = new FBUF(8, 8);
    Quad q = Box(0, 0, 8, 8);
    RAMP_PAINTER idle;
    EXPECT_EQ(idle.GetState(), RAMP_PAINTER::DONE);
    EXPECT_EQ(idle.Step(), 0);
    struct Case {
        double direction, thickness;
        double wantDirection;
        int wantThickness;
    } cases[] = {{-30, 0.4, 330, 2}, {720, 2.5, 0, 3}, {359.5, 10.49, 359.5, 10}, {90, 1e12, 90, 65536}};
    for (const Case& c : cases) {
        RAMP_PAINTER p(target, 1, q.corners, 4, 4, c.direction, c.thickness, Argb(128, 200, 100, 50), FALSE);
        EXPECT_DOUBLE_EQ(p.GetDirection(), c.wantDirection) << c.direction;
        EXPECT_EQ(p.GetThickness(), c.wantThickness) << c.thickness;
        EXPECT_EQ(p.GetState(), RAMP_PAINTER::STARTING);
        EXPECT_EQ(p.GetColor(), Argb(128, 100, 50, 25));  // premultiplied
    }
}

TEST(HighlightPainter, ColourTableFallsLikeAGaussian) {
    KPTR<FBUF> target = new FBUF(8, 8);
    Quad q = Box(0, 0, 8, 8);
    RAMP_PAINTER p(target, 1, q.corners, 4, 4, 0, 50, Argb(255, 255, 255, 255), FALSE);
    p.BuildColorTable();
    const std::vector<uint32_t>& table = p.GetColorTable();
    ASSERT_EQ(table.size(), 200u);
    EXPECT_EQ(table[0], Argb(255, 255, 255, 255));
    // Half at 0.385 of the thickness, under one percent at the thickness.
    EXPECT_NEAR(static_cast<int>(table[77] >> 24), 128, 3);
    EXPECT_LE(table[199] >> 24, 2u);
    for (size_t i = 1; i < table.size(); i++)
        EXPECT_LE(table[i] >> 24, table[i - 1] >> 24) << i;
}

TEST(HighlightPainter, DistanceFromTheLineInEveryDirection) {
    KPTR<FBUF> target = new FBUF(64, 64);
    Quad q = Box(0, 0, 64, 64);
    for (double direction : {0.0, 30.0, 45.0, 90.0, 135.0, 200.0, 300.0}) {
        RAMP_PAINTER p(target, 1, q.corners, 20, 30, direction, 10, Argb(255, 255, 0, 0), FALSE);
        p.Step();  // the start fixes the line
        const double r = direction * kPi / 180;
        for (int x : {0, 7, 20, 51})
            for (int row : {3, 30, 44}) {
                // y runs downwards: the direction counts anticlockwise on the screen.
                const double c = x - 20, e = 30 - row;
                const double expected = std::fabs(c * std::sin(r) - e * std::cos(r));
                EXPECT_NEAR(p.HighlightDistance(x, row), expected, 1e-6) << direction << " " << x << " " << row;
            }
    }
    // Across a vertical band, distances count times the distance factor.
    RAMP_PAINTER p(target, 0.75, q.corners, 20, 30, 90, 10, Argb(255, 255, 0, 0), FALSE);
    p.Step();
    EXPECT_DOUBLE_EQ(p.HighlightDistance(28, 0), 6);
}

// The band painted on a transparent target matches the table at each pixel's distance.
void ExpectBandWeights(RAMP_PAINTER& p, const std::vector<uint32_t>& table, FBUF& target, const RECT& inside) {
    for (int row = 0; row < target.Height(); row++)
        for (int x = 0; x < target.Width(); x++) {
            const POINT at{x, row};
            uint32_t expected = 0;
            if (PtInRect(&inside, at)) {
                const size_t i = static_cast<size_t>(4 * p.HighlightDistance(x, row) + 0.5);
                expected = i < table.size() ? table[i] : 0;
            }
            ASSERT_EQ(target.GetPixel(x, row), expected) << x << " " << row;
        }
}

TEST(HighlightPainter, BandGeometryAndWeights) {
    struct Case {
        double direction, factor;
    } cases[] = {{0, 1}, {30, 1}, {90, 0.75}, {150, 1}, {270, 0.5}};
    for (const Case& c : cases) {
        KPTR<FBUF> target = new FBUF(48, 40);
        target->Fill(0);
        Quad q = Box(4, 6, 40, 30);  // columns 4..40, rows 6..30
        RAMP_PAINTER p(target, c.factor, q.corners, 20, 18, c.direction, 6, Argb(255, 0, 200, 100), FALSE);
        p.Step();
        const std::vector<uint32_t> table = p.GetColorTable();
        p.RunToEnd();
        EXPECT_EQ(p.GetState(), RAMP_PAINTER::DONE);
        ExpectBandWeights(p, table, *target, RECT{4, 6, 41, 31});
    }
    // A horizontal band centred on the point's row; a pixel on the line takes the full colour.
    KPTR<FBUF> target = new FBUF(20, 20);
    target->Fill(0);
    Quad q = Box(0, 0, 19, 19);
    RAMP_PAINTER(target, 1, q.corners, 7.3, 10, 0, 4, Argb(255, 0, 0, 255), TRUE);
    EXPECT_EQ(target->GetPixel(3, 10), Argb(255, 0, 0, 255));
    EXPECT_EQ(target->GetPixel(15, 10), Argb(255, 0, 0, 255));
    EXPECT_EQ(target->GetPixel(3, 6), target->GetPixel(15, 14));
    EXPECT_EQ(target->GetPixel(3, 1), 0u);  // beyond the thickness
    // Vertical: the band is wider by the inverse of the distance factor.
    KPTR<FBUF> wide = new FBUF(40, 4), narrow = new FBUF(40, 4);
    wide->Fill(0);
    narrow->Fill(0);
    Quad strip = Box(0, 0, 39, 3);
    RAMP_PAINTER(wide, 0.5, strip.corners, 20, 2, 90, 4, Argb(255, 0, 0, 255), TRUE);
    RAMP_PAINTER(narrow, 1, strip.corners, 20, 2, 90, 4, Argb(255, 0, 0, 255), TRUE);
    EXPECT_EQ(wide->GetPixel(26, 1), narrow->GetPixel(23, 1));
    EXPECT_NE(wide->GetPixel(26, 1), 0u);
    EXPECT_EQ(wide->GetPixel(28, 1), 0u);
    EXPECT_EQ(narrow->GetPixel(24, 1), 0u);
}

TEST(HighlightPainter, RowsOutsideTheQuadrilateralAreLeftAlone) {
    KPTR<FBUF> target = new FBUF(32, 32);
    target->Fill(Argb(255, 1, 2, 3));
    // A slanted quadrilateral from row 8 to row 20.
    Quad q = {{{10, 8}, {20, 8}, {26, 20}, {4, 20}}};
    RAMP_PAINTER p(target, 1, q.corners, 16, 14, 90, 40, Argb(255, 255, 255, 255), TRUE);
    for (int row = 0; row < 32; row++)
        for (int x = 0; x < 32; x++) {
            const bool reached = row >= 8 && row <= 20 && x >= 10 - (row - 8) / 2.0 && x <= 20 + (row - 8) / 2.0;
            if (!reached)
                ASSERT_EQ(target->GetPixel(x, row), Argb(255, 1, 2, 3)) << x << " " << row;
            else
                ASSERT_NE(target->GetPixel(x, row), Argb(255, 1, 2, 3)) << x << " " << row;
        }
    // The span of a row: the smallest whole column not left of the left edge to the right edge
    // truncated.
    ASSERT_TRUE(p.LineSpan(13));
    EXPECT_EQ(p.GetSpanFirst(), 8);   // 10 - 2.5 = 7.5
    EXPECT_EQ(p.GetSpanLast(), 22);   // 20 + 2.5 = 22.5
    EXPECT_FALSE(p.LineSpan(21));
}

TEST(HighlightPainter, CompositionOverWhatTheTargetHolds) {
    KPTR<FBUF> target = new FBUF(3, 1);
    target->SetPixel(0, 0, 0);
    target->SetPixel(1, 0, Argb(254, 100, 100, 100));
    target->SetPixel(2, 0, Argb(100, 50, 50, 50));
    Quad q = Box(0, 0, 2, 0);
    RAMP_PAINTER(target, 1, q.corners, 1, 0, 0, 4, Argb(128, 255, 0, 255), TRUE);
    // The colour premultiplied: 128, 127, 0, 127; a is 128.
    EXPECT_EQ(target->GetPixel(0, 0), Argb(128, 127, 0, 127));
    EXPECT_EQ(target->GetPixel(1, 0), Argb(255, 127 + (127 * 100 >> 8), 49, 127 + (127 * 100 >> 8)));
    EXPECT_EQ(target->GetPixel(2, 0) >> 24, static_cast<uint32_t>(100 + 128 - ((128 * 100 + 255) >> 8)));
}

TEST(HighlightPainter, SteppingRowByRowPaintsWhatPaintingAtOnceDoes) {
    KPTR<FBUF> stepped = new FBUF(60, 50), once = new FBUF(60, 50);
    for (FBUF* f : {stepped.Get(), once.Get()})
        for (int y = 0; y < 50; y++)
            for (int x = 0; x < 60; x++)
                f->SetPixel(x, y, Argb(255, x * 4, y * 5, 90));
    // Corners reaching below the target: the painting ends at its bottom row.
    Quad q = {{{5, -10}, {55, 2}, {50, 80}, {0, 60}}};
    RAMP_PAINTER(once, 0.75, q.corners, 30, 25, 30, 12, Argb(200, 255, 255, 200), TRUE);
    RAMP_PAINTER p(stepped, 0.75, q.corners, 30, 25, 30, 12, Argb(200, 255, 255, 200), FALSE);
    int steps = 0;
    while (p.Step()) {
        steps++;
        if (steps == 1) {
            EXPECT_EQ(p.GetState(), RAMP_PAINTER::PAINTING);
        }
    }
    // The start, the 50 rows, and the row below the bottom that ends the painting.
    EXPECT_EQ(steps, 1 + 50 + 1);
    EXPECT_EQ(p.GetState(), RAMP_PAINTER::DONE);
    EXPECT_TRUE(p.GetColorTable().empty());
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 60; x++)
            ASSERT_EQ(stepped->GetPixel(x, y), once->GetPixel(x, y)) << x << " " << y;
    // Set up again in the middle, the painting starts over.
    p.Setup(stepped, 1, q.corners, 10, 10, 0, 4, Argb(255, 0, 0, 0), FALSE);
    p.Step();
    p.Step();
    p.Setup(stepped, 1, q.corners, 10, 10, 0, 4, Argb(255, 0, 0, 0), FALSE);
    EXPECT_EQ(p.GetState(), RAMP_PAINTER::STARTING);
}

TEST(HighlightPainter, ABandOverAFourCornerFill) {
    const int w = 720, h = 576;
    KPTR<FBUF> frame = new FBUF(w, h);
    // Four corners blended across the frame: deep blue, purple, teal, dark green.
    const int corners[4][3] = {{20, 30, 140}, {120, 30, 120}, {10, 110, 110}, {20, 70, 30}};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const double u = double(x) / (w - 1), v = double(y) / (h - 1);
            int c[3];
            for (int k = 0; k < 3; k++)
                c[k] = static_cast<int>((1 - u) * (1 - v) * corners[0][k] + u * (1 - v) * corners[1][k] +
                                        (1 - u) * v * corners[2][k] + u * v * corners[3][k]);
            frame->SetPixel(x, y, Argb(255, c[0], c[1], c[2]));
        }
    std::vector<uint32_t> fill(size_t(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            fill[size_t(y) * w + x] = frame->GetPixel(x, y);
    Quad q = Box(60, 48, 660, 528);
    RAMP_PAINTER(frame, 1, q.corners, 360, 288, 30, 50, Argb(220, 255, 240, 200), TRUE);
    // On the line the highlight shows strongly; outside the box and a thickness or more off the line
    // the fill is untouched, every channel of it.
    EXPECT_GT(frame->GetPixel(360, 288) & 0xFF, 180u);
    const double r = 30 * kPi / 180;
    int untouched = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const bool inside = x >= 60 && x <= 660 && y >= 48 && y <= 528;
            const double distance = std::fabs((x - 360) * std::sin(r) - (288 - y) * std::cos(r));
            if (inside && distance < 50)
                continue;
            ASSERT_EQ(frame->GetPixel(x, y), fill[size_t(y) * w + x]) << x << " " << y;
            untouched++;
        }
    EXPECT_GT(untouched, w * h / 2);
    // Inside the band, off the line, the highlight still lightens the fill.
    EXPECT_GT(frame->GetPixel(360, 318) & 0xFF, fill[size_t(318) * w + 360] & 0xFF);
    HDC screen = ::GetDC(nullptr);
    ASSERT_TRUE(screen);
    RECT area{0, 0, w, h};
    frame->SetDIBitsToDevice(screen, &area);
    ::ReleaseDC(nullptr, screen);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_ramp_highlight_band"), &area));
}

}  // namespace
