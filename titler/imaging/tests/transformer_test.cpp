// The image transformer: method choice, exact copies and turns, the shrinking pyramid, clipped
// destinations and the background step.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "imaging/D4MATRIX.h"
#include "imaging/FBUF.h"
#include "imaging/TRANSFORMER.h"
#include "lang/KOBJ.h"
#include "lang/KPTR.h"
#include "render/RASTER.h"

namespace {

// Warps small synthetic pictures through TRANSFORMER and compares destination pixels, states and
// pyramid levels with values worked out by hand. With a fourth constructor argument of 1 the
// constructor does all the work, so those tests read the destination straight away. With 0 the
// caller steps the job by Run until it answers 0, which lets a test look at the state, level or
// temporary buffer between steps. The picture and matrix helpers feed both kinds of test; the last
// test covers the FBUF calls that resize whole pictures.
uint32_t Opaque(int r, int g, int b) {
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// Every pixel opaque and different from its neighbours.
KPTR<FBUF> Pattern(int w, int h) {
    KPTR<FBUF> f = new FBUF(w, h);
    // Red and green climb by 20 from 10, so x and y may reach 12 (250); at 13 the value 270 no
    // longer fits a byte, and Opaque does not mask it. Starting at 10 also keeps each pixel
    // different from the cleared value 0 and from the marker colour (1, 2, 3) used below.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            f->SetPixel(x, y, Opaque(10 + 20 * x, 10 + 20 * y, (x * 7 + y * 3) & 255));
    return f;
}

// Runs the transformer to the end and answers the states it passed through.
std::set<int> RunAll(TRANSFORMER& t) {
    // Each state is noted before the step that leaves it, so the set holds the starting state but
    // not the one left after the final Run. A test that wants the end state asks State itself.
    std::set<int> states;
    do
        states.insert(t.State());
    while (t.Run());
    return states;
}

// A new D4MATRIX is the identity, so only the two diagonal terms change; even Scale(0, 0) keeps
// the other terms of the identity.
D4MATRIX Scale(double sx, double sy) {
    D4MATRIX m;
    m.m00 = sx;
    m.m11 = sy;
    return m;
}

TEST(Transformer, IdentityCopiesExactlyByEveryMethod) {
    KPTR<FBUF> src = Pattern(7, 5);
    const D4MATRIX identity;
    struct Case {
        int mode;
        int state;
    };
    // The mode is a request for a method, and the state passed through shows which one ran. Mode 0
    // gets the scaled copy here because the identity has no turn; the quarter turn below sends the
    // same mode to kDirect.
    for (const Case c : {Case{0, TRANSFORMER::kScaledCopy}, Case{1, TRANSFORMER::kDirect},
                         Case{4, TRANSFORMER::kDirect}, Case{2, TRANSFORMER::kRowPass},
                         Case{3, TRANSFORMER::kRowPass}}) {
        KPTR<FBUF> dst = new FBUF(7, 5);
        TRANSFORMER t(src, dst, &identity, 0, c.mode);
        const std::set<int> states = RunAll(t);
        EXPECT_TRUE(states.count(c.state)) << "mode " << c.mode;
        EXPECT_EQ(t.State(), TRANSFORMER::kIdle);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++)
                ASSERT_EQ(dst->GetPixel(x, y), src->GetPixel(x, y)) << "mode " << c.mode << " at " << x << "," << y;
    }
}

TEST(Transformer, QuarterTurnTakesTheTransposedOrder) {
    const int w = 6, h = 4;
    KPTR<FBUF> src = Pattern(w, h);
    // Source (x, y) lands on (h - 1 - y, x).
    D4MATRIX m;
    // Points multiply as rows: x' = m00 x + m10 y + m30 and y' = m01 x + m11 y + m31. Source (2,
    // 1) therefore lands on (-1 + 3, 2) = (2, 2). The shift is h - 1 and not h because the matrix
    // maps pixel indices, and the last row, 3, must reach column 0.
    m.m00 = 0;
    m.m01 = 1;
    m.m10 = -1;
    m.m11 = 0;
    m.m30 = h - 1;
    for (int mode : {2, 0, 1}) {
        // A quarter turn swaps the sides, so the 6 x 4 picture needs a destination 4 wide and 6
        // high.
        KPTR<FBUF> dst = new FBUF(h, w);
        TRANSFORMER t(src, dst, &m, 0, mode);
        const std::set<int> states = RunAll(t);
        // Along a source row x' = 3 - y stays constant, so an ordinary row pass would squeeze the
        // whole row into one column. Taking the transposed order keeps the picture's width through
        // the first pass.
        if (mode == 2) {
            EXPECT_TRUE(states.count(TRANSFORMER::kTransposedRowPass));
            EXPECT_TRUE(states.count(TRANSFORMER::kTransposedColumnPass));
            EXPECT_FALSE(states.count(TRANSFORMER::kRowPass));
        } else {
            EXPECT_TRUE(states.count(TRANSFORMER::kDirect)) << mode;
        }
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                ASSERT_EQ(dst->GetPixel(h - 1 - y, x), src->GetPixel(x, y)) << "mode " << mode << " at " << x << "," << y;
    }
}

TEST(Transformer, ResizerAgreesWithBilinearMappingOnTurnsAndPerspective) {
    // A linear ramp survives both methods almost unchanged, so inside the picture they agree.
    const int n = 48;
    KPTR<FBUF> src = new FBUF(n, n);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            src->SetPixel(x, y, Opaque(4 * x, 4 * y, 100));
    const double a = 10 * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    D4MATRIX turn;
    turn.m00 = c;
    turn.m01 = s;
    turn.m10 = -s;
    turn.m11 = c;
    // The shift keeps the centre fixed: (24, 24) turns to (24c - 24s, 24s + 24c), and m30 and m31
    // add what is missing to come back to (24, 24).
    turn.m30 = 24 - (24 * c - 24 * s);
    turn.m31 = 24 - (24 * s + 24 * c);
    D4MATRIX perspective;
    perspective.m00 = 1.1;
    // These two terms make the divisor w = 1 + 0.002x + 0.001y. Source (24, 24) has w = 1.072 and
    // lands near (26.4 / 1.072, 24 / 1.072) = (24.6, 22.4).
    perspective.m03 = 0.002;
    perspective.m13 = 0.001;
    for (const D4MATRIX& m : {turn, perspective}) {
        KPTR<FBUF> two = new FBUF(n, n), direct = new FBUF(n, n);
        TRANSFORMER(src, two, &m, 1, 2);
        TRANSFORMER(src, direct, &m, 1, 1);
        int compared = 0;
        // Only the middle 24 x 24 pixels are compared, away from the borders, where the two
        // methods may treat missing neighbours differently. The ramp climbs 4 levels a source
        // pixel, so a tolerance of 3 still catches a shift of one whole source pixel.
        for (int y = 12; y < 36; y++)
            for (int x = 12; x < 36; x++) {
                const RGBA p = RGBA::FromValue(two->GetPixel(x, y)), q = RGBA::FromValue(direct->GetPixel(x, y));
                ASSERT_NEAR(p.red, q.red, 3) << x << "," << y;
                ASSERT_NEAR(p.green, q.green, 3) << x << "," << y;
                ASSERT_NEAR(p.alpha, q.alpha, 2) << x << "," << y;
                compared++;
            }
        EXPECT_EQ(compared, 24 * 24);
    }
}

TEST(Transformer, QuarterSizeReadsPyramidLevelTwoWithoutBlend) {
    KPTR<FBUF> src = new FBUF(64, 2);
    src->Fill(Opaque(200, 100, 40));
    KPTR<FBUF> dst = new FBUF(16, 2);
    // Each destination pixel steps 1 / 0.25 = 4 source pixels. Every level halves the line, so
    // level 2 brings the step to exactly 1 and leaves nothing to blend.
    const D4MATRIX m = Scale(0.25, 1);
    TRANSFORMER t(src, dst, &m, 0, 2);
    ASSERT_TRUE(t.Run());  // set-up
    EXPECT_EQ(t.State(), TRANSFORMER::kRowPass);
    // The level and weight are read after this step because they belong to the row just resampled;
    // the set-up step before it handles no row.
    ASSERT_TRUE(t.Run());  // row 0
    EXPECT_EQ(t.LastLevel(), 2);
    EXPECT_EQ(t.LastWeight(), 0);
    RunAll(t);
    // A flat picture stays flat inside; only the last column fades at the edge of the line.
    for (int x = 1; x < 14; x++)
        EXPECT_EQ(dst->GetPixel(x, 0), Opaque(200, 100, 40)) << x;
}

TEST(Transformer, HalfwayShrinkBlendsTowardsTheNextLevel) {
    // Steps of 1.5 pixels sit between level 0 and level 1: blend weight one half.
    KPTR<FBUF> src = new FBUF(60, 1);
    src->Fill(Opaque(90, 90, 90));
    KPTR<FBUF> dst = new FBUF(40, 1);
    const D4MATRIX m = Scale(2.0 / 3.0, 1);
    TRANSFORMER t(src, dst, &m, 0, 2);
    t.Run();
    t.Run();
    EXPECT_EQ(t.LastLevel(), 0);
    // The weight is linear in the step: (1.5 - 1) / (2 - 1) = 0.5, which is 16384 on a scale of
    // 32768. A logarithmic weight would give log2 1.5, about 0.585.
    EXPECT_EQ(t.LastWeight(), 16384);
}

TEST(Transformer, HalveLineKeepsAFlatLineAndAveragesPairs) {
    int16_t in[11];
    for (int16_t& v : in)
        v = 100;
    int16_t out[6] = {};
    // Output i is centred on input 2i, so n outputs read 2n - 1 inputs: 11 for 6 here, 9 for 5
    // below.
    TRANSFORMER::HalveLine(in, out, 6);
    for (int16_t v : out)
        EXPECT_EQ(v, 100);
    const int16_t ramp[9] = {0, 2, 4, 6, 8, 10, 12, 14, 16};
    int16_t half[5] = {};
    TRANSFORMER::HalveLine(ramp, half, 5);
    // Kernels narrow towards the ends so that no sample outside the line is read: two taps at each
    // end, three next to it, the wide one only further in.
    EXPECT_EQ(half[0], 1);   // (0 + 2 + 1) >> 1
    EXPECT_EQ(half[1], 4);   // (2 + 8 + 6 + 2) >> 2
    EXPECT_EQ(half[2], 8);   // the wide kernel keeps a ramp
    EXPECT_EQ(half[3], 12);  // (10 + 24 + 14 + 2) >> 2
    EXPECT_EQ(half[4], 15);  // (14 + 16 + 1) >> 1
}

TEST(Transformer, ClippedResizerWarpsIntoATemporaryBuffer) {
    KPTR<FBUF> src = Pattern(8, 8);
    KPTR<FBUF> dst = new FBUF(8, 8);
    const uint32_t marker = Opaque(1, 2, 3);
    dst->Fill(marker);
    const D4MATRIX identity;
    // Right and bottom are exclusive, so this is 4 x 4 pixels.
    const RECT clip{2, 3, 6, 7};
    TRANSFORMER t(src, dst, &identity, 0, 2, &clip);
    t.Run();
    ASSERT_TRUE(t.TemporaryDestination());
    EXPECT_EQ(t.TemporaryDestination()->Width(), 4);
    EXPECT_EQ(t.TemporaryDestination()->Height(), 4);
    // The buffer's own (0, 0) stands for destination (2, 3), so the matrix is moved back by the
    // clip's corner.
    EXPECT_EQ(t.Matrix().m30, -2);
    EXPECT_EQ(t.Matrix().m31, -3);
    // Nothing reaches the destination before the end.
    while (t.State() != TRANSFORMER::kIdle)
        t.Run();
    EXPECT_EQ(dst->GetPixel(3, 4), marker);
    // Reaching kIdle does not finish a clipped job. This further Run copies the buffer into the
    // destination and lets it go, so a caller must go on until Run answers 0, not stop at the
    // state.
    EXPECT_EQ(t.Run(), 0);
    EXPECT_FALSE(t.TemporaryDestination());
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            ASSERT_EQ(dst->GetPixel(x, y), inside ? src->GetPixel(x, y) : marker) << x << "," << y;
        }
}

TEST(Transformer, DirectMethodKeepsToTheClip) {
    KPTR<FBUF> src = Pattern(8, 8);
    KPTR<FBUF> dst = new FBUF(8, 8);
    dst->Fill(Opaque(1, 2, 3));
    const D4MATRIX identity;
    const RECT clip{1, 1, 3, 3};
    TRANSFORMER t(src, dst, &identity, 1, 1, &clip);
    EXPECT_EQ(dst->GetPixel(1, 2), src->GetPixel(1, 2));
    EXPECT_EQ(dst->GetPixel(3, 2), Opaque(1, 2, 3));
    EXPECT_EQ(dst->GetPixel(0, 0), Opaque(1, 2, 3));
}

TEST(Transformer, ScaledCopyClearsWhatMapsOutsideTheSource) {
    KPTR<FBUF> src = Pattern(4, 4);
    KPTR<FBUF> dst = new FBUF(8, 8);
    // A fill other than 0 shows that pixels outside the source are really cleared, not just left
    // alone.
    dst->Fill(Opaque(1, 2, 3));
    D4MATRIX m = Scale(2, 2);  // destination rows and columns read source (Y + 0.5 - 4) / 2
    m.m30 = 2;                 // columns 0 and 1 lie left of the source
    m.m31 = 4;                 // rows 0 to 3 lie above it
    TRANSFORMER t(src, dst, &m, 1, 0);
    // The source row is the integer part: rows 2 and 3 read -0.75 and -0.25, which are row 0;
    // row 1 reads -1.25, above the picture.
    EXPECT_EQ(dst->GetPixel(2, 1), 0u);
    EXPECT_EQ(dst->GetPixel(2, 2), src->GetPixel(0, 0));
    EXPECT_EQ(dst->GetPixel(2, 3), src->GetPixel(0, 0));
    EXPECT_EQ(dst->GetPixel(2, 4), src->GetPixel(0, 0));
    // Columns do not follow the rows here: column 0 also works out at (0 + 0.5 - 2) / 2 = -0.75,
    // yet it is cleared instead of reading column 0.
    EXPECT_EQ(dst->GetPixel(0, 5), 0u);
    EXPECT_EQ(dst->GetPixel(3, 5), src->GetPixel(0, 0));
    EXPECT_EQ(dst->GetPixel(4, 5), src->GetPixel(1, 0));
    // Column (7 + 0.5 - 2) / 2 = 2.75 and row (7 + 0.5 - 4) / 2 = 1.75 cut to (2, 1).
    EXPECT_EQ(dst->GetPixel(7, 7), src->GetPixel(2, 1));
}

TEST(Transformer, BilinearMixesWithTheRightNeighbourAndRepeatsTheLastColumn) {
    KPTR<FBUF> src = new FBUF(2, 1);
    src->SetPixel(0, 0, Opaque(0, 0, 0));
    src->SetPixel(1, 0, Opaque(200, 100, 40));
    KPTR<FBUF> dst = new FBUF(4, 1);
    // Destination x reads source x / 2: 0, 0.5, 1, 1.5.
    const D4MATRIX m = Scale(2, 1);
    TRANSFORMER t(src, dst, &m, 1, 1);
    EXPECT_EQ(dst->GetPixel(0, 0), Opaque(0, 0, 0));
    // Half of the right neighbour: (200 x 128 x 256) >> 16.
    EXPECT_EQ(dst->GetPixel(1, 0), 0xFF000000u | 100u << 16 | 50u << 8 | 20u);
    EXPECT_EQ(dst->GetPixel(2, 0), Opaque(200, 100, 40));
    // The last column's right neighbour is itself, never the memory after the row.
    EXPECT_EQ(dst->GetPixel(3, 0), Opaque(200, 100, 40));
}

TEST(Transformer, BackgroundFillsTransparentPartsOnly) {
    KPTR<FBUF> src = Pattern(2, 2);
    // The destination is twice as wide as the source, so columns 2 and 3 receive no picture and
    // are left for the background.
    KPTR<FBUF> dst = new FBUF(4, 2);
    const D4MATRIX identity;
    const RGBA black = rgba_black;
    TRANSFORMER t(src, dst, &identity, 1, 0, nullptr, &black);
    EXPECT_EQ(dst->GetPixel(1, 1), src->GetPixel(1, 1));
    EXPECT_EQ(dst->GetPixel(3, 0), rgba_black.Value());
}

TEST(Transformer, DegenerateInputsEndAtOnce) {
    KPTR<FBUF> src = Pattern(4, 4);
    KPTR<FBUF> dst = new FBUF(4, 4);
    // A zero scale has no inverse, so no destination pixel can be traced back to a source
    // position.
    const D4MATRIX zero = Scale(0, 0);
    for (int mode : {0, 1, 2}) {
        TRANSFORMER t(src, dst, &zero, 1, mode);
        EXPECT_EQ(t.State(), TRANSFORMER::kIdle);
    }
    const RECT outside{10, 10, 20, 20};
    const D4MATRIX identity;
    TRANSFORMER t(src, dst, &identity, 0, 2, &outside);
    // A clip wholly outside the destination still takes one step before Run answers 0.
    EXPECT_EQ(t.Run(), 1);
    EXPECT_EQ(t.Run(), 0);
}

}  // namespace

TEST(Transformer, StretchFromFillsTheWholeBufferAndConvertResolutionScalesByTheRaster) {
    // Nearest filter: each source pixel fills a 2 x 2 block.
    KPTR<FBUF> small(new FBUF(2, 2)), large(new FBUF(4, 4));
    const uint32_t colours[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    for (int i = 0; i < 4; i++)
        small->SetPixel(i % 2, i / 2, colours[i]);
    large->StretchFrom(small, 0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(large->GetPixel(x, y), colours[(y / 2) * 2 + x / 2]) << x << "," << y;
    // Nothing for a missing source.
    large->StretchFrom(nullptr, 0);
    EXPECT_EQ(large->GetPixel(0, 0), colours[0]);

    // A picture made for a raster twice its size shrinks to half the target; an empty raster
    // stands for the picture's own size.
    KPTR<FBUF> picture(new FBUF(8, 8));
    picture->Fill(0xFF808080);
    RASTER raster;
    raster.SetSize(16, 16, 1.0);
    // The picture covers 8 of the raster's 16 pixels, so it fills half of the 8 x 8 target,
    // columns and rows 0 to 3. The result still has the target's full size, with 0 in the rest.
    FBUF* half = picture->ConvertResolution(RECT{0, 0, 8, 8}, raster, FALSE, "");
    ASSERT_TRUE(half);
    EXPECT_EQ(half->Width(), 8);
    EXPECT_EQ(half->GetPixel(1, 1), 0xFF808080u);
    EXPECT_EQ(half->GetPixel(6, 6), 0u) << "beyond the scaled picture";
    FBUF* same = picture->ConvertResolution(RECT{0, 0, 16, 16}, RASTER(), FALSE, "");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->GetPixel(15, 15), 0xFF808080u);
    // A target without width gives a null result, so callers must test the pointer.
    EXPECT_FALSE(picture->ConvertResolution(RECT{0, 0, 0, 8}, raster, FALSE, ""));
    // half and same are plain pointers that no KPTR here holds, so the list is cleared only after
    // their last use.
    clear_reference_list();
}
