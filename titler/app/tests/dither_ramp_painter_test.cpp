// The dithered four-corner painter: corner colours held at 254, a flat fill that varies by less
// than two levels, blends along both directions, clear pixels outside its quadrilateral, and the
// same pixels whether stepped row by row or painted at once.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/DITHER_RAMP_PAINTER.h"
#include "imaging/FBUF.h"
#include "imaging/RGBA.h"
#include "lang/KPTR.h"

namespace {

uint32_t Argb(int a, int r, int g, int b) { return RGBA{uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)}.Value(); }

// The buffer's rectangle as P0 bottom-left, P1 bottom-right, P2 top-right, P3 top-left.
void Frame(const FBUF& f, POINT corners[4]) {
    corners[0] = {0, f.Height()};
    corners[1] = {f.Width(), f.Height()};
    corners[2] = {f.Width(), 0};
    corners[3] = {0, 0};
}

TEST(DitherRampPainter, CornerChannelsAreHeldAt254) {
    EXPECT_EQ(DITHER_RAMP_PAINTER::ClampColor(0xFFFFFFFFu), 0xFEFEFEFEu);
    EXPECT_EQ(DITHER_RAMP_PAINTER::ClampColor(Argb(255, 10, 254, 255)), Argb(254, 10, 254, 254));
    KPTR<FBUF> f = new FBUF(4, 4);
    POINT c[4];
    Frame(*f, c);
    DITHER_RAMP_PAINTER p;
    EXPECT_EQ(p.GetState(), DITHER_RAMP_PAINTER::DONE);
    p.Setup(f, c, 0xFFFFFFFFu, 0, 0, 0, FALSE);
    EXPECT_EQ(p.GetCornerColor(0), 0xFEFEFEFEu);
    EXPECT_EQ(p.GetState(), DITHER_RAMP_PAINTER::STARTING);
}

TEST(DitherRampPainter, AFlatFillVariesByLessThanTwoLevelsAndNeverPasses255) {
    KPTR<FBUF> f = new FBUF(97, 53);
    POINT c[4];
    Frame(*f, c);
    const uint32_t white = Argb(255, 255, 255, 255);
    const uint32_t grey = Argb(255, 100, 150, 200);
    for (uint32_t colour : {white, grey}) {
        DITHER_RAMP_PAINTER().Setup(f, c, colour, colour, colour, colour, TRUE);
        const RGBA want = RGBA::FromValue(DITHER_RAMP_PAINTER::ClampColor(colour));
        for (int y = 0; y < f->Height(); y++)
            for (int x = 0; x < f->Width(); x++) {
                const RGBA got = RGBA::FromValue(f->GetPixel(x, y));
                ASSERT_GE(got.red, want.red) << x << "," << y;
                ASSERT_LE(got.red - want.red, 1) << x << "," << y;
                ASSERT_LE(got.blue - want.blue, 1) << x << "," << y;
                ASSERT_GE(got.alpha, want.alpha);
            }
    }
}

TEST(DitherRampPainter, BlendsDownAndAcross) {
    KPTR<FBUF> f = new FBUF(200, 100);
    POINT c[4];
    Frame(*f, c);
    // Bottom black, top white on the left; bottom blue, top red on the right.
    DITHER_RAMP_PAINTER().Setup(f, c, Argb(255, 0, 0, 0), Argb(255, 0, 0, 254), Argb(255, 254, 0, 0),
                                Argb(255, 254, 254, 254), TRUE);
    auto at = [&](int x, int y) { return RGBA::FromValue(f->GetPixel(x, y)); };
    EXPECT_GE(at(0, 0).green, 250);
    EXPECT_LE(at(0, 99).green, 4);
    EXPECT_GE(at(199, 0).red, 248);
    EXPECT_GE(at(199, 99).blue, 248);
    // Halfway down the left side: mid grey.
    EXPECT_NEAR(at(0, 50).green, 127, 4);
    // Across the top row green falls from white to red.
    int previous = 256;
    for (int x = 0; x < 200; x += 20) {
        EXPECT_LE(at(x, 0).green, previous + 2) << x;
        previous = at(x, 0).green;
    }
}

TEST(DitherRampPainter, OutsideTheQuadrilateralRowsAreClear) {
    KPTR<FBUF> f = new FBUF(40, 40);
    f->Fill(Argb(255, 9, 9, 9));
    // A diamond; painted rows are cleared outside it, rows it does not reach stay.
    const POINT diamond[4] = {{20, 36}, {36, 20}, {20, 4}, {4, 20}};
    DITHER_RAMP_PAINTER().Setup(f, diamond, Argb(255, 200, 0, 0), Argb(255, 200, 0, 0), Argb(255, 200, 0, 0),
                                Argb(255, 200, 0, 0), TRUE);
    EXPECT_NEAR(static_cast<int>(f->GetPixel(20, 20) >> 16 & 0xFF), 200, 1);
    EXPECT_EQ(f->GetPixel(2, 20), 0u);
    EXPECT_EQ(f->GetPixel(38, 20), 0u);
    EXPECT_EQ(f->GetPixel(20, 1), Argb(255, 9, 9, 9));
}

TEST(DitherRampPainter, SteppingMatchesPaintingAtOnceAndAnEmptyTargetFinishes) {
    KPTR<FBUF> once = new FBUF(64, 48);
    KPTR<FBUF> stepped = new FBUF(64, 48);
    // Rows the quadrilateral does not reach are left as they were.
    once->Fill(0x11223344u);
    stepped->Fill(0x11223344u);
    const POINT q[4] = {{3, 45}, {60, 40}, {55, 2}, {8, 6}};
    const uint32_t c0 = Argb(255, 10, 200, 30), c1 = Argb(128, 0, 0, 90), c2 = Argb(255, 250, 250, 0),
                   c3 = Argb(200, 70, 10, 160);
    DITHER_RAMP_PAINTER().Setup(once, q, c0, c1, c2, c3, TRUE);
    DITHER_RAMP_PAINTER p;
    p.Setup(stepped, q, c0, c1, c2, c3, FALSE);
    int steps = 0;
    while (p.Step())
        steps++;
    EXPECT_EQ(steps, 1 + 49);  // the edges, one call per row, the row past the bottom
    EXPECT_EQ(p.GetState(), DITHER_RAMP_PAINTER::DONE);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            ASSERT_EQ(stepped->GetPixel(x, y), once->GetPixel(x, y)) << x << "," << y;

    KPTR<FBUF> flat = new FBUF(30, 0);
    POINT c[4];
    Frame(*flat, c);
    DITHER_RAMP_PAINTER empty;
    empty.Setup(flat, c, c0, c0, c0, c0, TRUE);
    EXPECT_EQ(empty.GetState(), DITHER_RAMP_PAINTER::DONE);
}

}  // namespace
