// The pattern wipes one by one: the shared distance and angle tables, the thumbnail frozen between
// the softness moments, the geometric kinds' own rules and the hostile values a stored movie can
// hold, repeatable randomness, and the records the kinds are stored in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "content_kit.h"
#include "content/BlindsWipe.h"
#include "content/CheckerboardWipe.h"
#include "content/CircleWipe.h"
#include "content/ClockWipe.h"
#include "content/DiagonalWipe.h"
#include "content/DiamondWipe.h"
#include "content/HorizontalSnake.h"
#include "content/MatrixWipe.h"
#include "content/RectangleWipe.h"
#include "content/SlatsWipe.h"
#include "content/SpiralWipe.h"
#include "content/VerticalSnake.h"
#include "content/Wipe.h"
#include "shell/ResourceLibraries.h"

using namespace model_kit;
using namespace content_kit;

namespace {

const int WipeKindsW = 160, WipeKindsH = 120;

RefPtr<Dib> Pattern(Wipe* wipe, int w = WipeKindsW, int h = WipeKindsH) { return wipe->GetPatternDib(w, h, 1.0); }


// Asks the tables while its pattern is made.
class ProbeWipe : public Wipe {
public:
    int CreateAlphaDib(DibSection& pattern) override {
        for (auto [dx, dy] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {-1, -1}})
            angles.push_back(Angle(dx, dy));
        centre = Distance(0, 0);
        corner = Distance(pattern.Width() / 2, pattern.Height() / 2);
        edge = Distance(pattern.Width() / 2, 0);
        pattern.Set(0);
        FreeTables();
        return 1;
    }
    std::vector<int> angles;
    int centre = -1, corner = -1, edge = -1;
};

class WipeKindsTest : public ContentTest {};

TEST_F(WipeKindsTest, TheAngleRunsClockwiseFromUpAndTheDistanceFromTheCentre) {
    RefPtr<ProbeWipe> probe(new ProbeWipe);
    Pattern(probe);
    EXPECT_EQ(probe->angles, (std::vector<int>{0, 0x4000, 0x8000, 0xC000, 0x2000, 0xA000}));
    EXPECT_EQ(probe->centre, 0);
    // Just inside the corner of the table's diagonal, and the aspect stretches the width.
    EXPECT_GT(probe->corner, 64000);
    EXPECT_LE(probe->corner, 65534);
    const int square = probe->edge;
    probe->GetPatternDib(WipeKindsW, WipeKindsH, 2.0);
    EXPECT_GT(probe->edge, square);
}

TEST_F(WipeKindsTest, TheBaseWipeHasNoPatternOfItsOwn) {
    RefPtr<Wipe> bare(new Wipe);
    RefPtr<Dib> pattern = Pattern(bare);
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->Width(), WipeKindsW);
    EXPECT_EQ(pattern->Height(), WipeKindsH);
    EXPECT_EQ(pattern->BitCount(), 8);
    const std::vector<BYTE> pixels = Pixels(*pattern);
    EXPECT_EQ(std::set<BYTE>(pixels.begin(), pixels.end()), std::set<BYTE>{0});
    EXPECT_TRUE(Traced("Wipe::CreateAlphaDib: missing pattern!\n"));
    EXPECT_FALSE(bare->GetPatternDib(0, 10, 1.0));
}

TEST_F(WipeKindsTest, RectanglesGrowFromTheirStartOrCloseInOnIt) {
    RefPtr<RectangleWipe> out(new RectangleWipe(0, 14, 0, 0, RECT{500, 500, 500, 500}, 0));
    RefPtr<RectangleWipe> in(new RectangleWipe(0, 17, 0, 0, RECT{500, 500, 500, 500}, 1));
    RefPtr<Dib> a = Pattern(out), b = Pattern(in);
    EXPECT_GE(At(*a, WipeKindsW / 2, WipeKindsH / 2), 250);
    EXPECT_EQ(At(*a, 0, 0), 0);
    EXPECT_LE(At(*b, WipeKindsW / 2, WipeKindsH / 2), 5);
    EXPECT_EQ(At(*b, 0, 0), 255);
    // A start line on the bottom edge sweeps a band upwards: each row is one value, rising downwards.
    RefPtr<RectangleWipe> up(new RectangleWipe(0, 0, 0, 0, RECT{0, 1000, 1000, 1000}, 0));
    RefPtr<Dib> u = Pattern(up);
    for (int y = 1; y < WipeKindsH; y++) {
        EXPECT_EQ(At(*u, 0, y), At(*u, WipeKindsW - 1, y)) << y;
        EXPECT_GE(At(*u, 0, y), At(*u, 0, y - 1)) << y;
    }
    EXPECT_EQ(At(*u, 0, 0), 0);
    EXPECT_GE(At(*u, 0, WipeKindsH - 1), 250);
    // A stored rectangle outside the frame is held to it.
    RefPtr<RectangleWipe> wild(new RectangleWipe(0, 0, 0, 0, RECT{-500, 3000, 1000000, 1001}, 0));
    EXPECT_EQ(Pixels(*Pattern(wild)), Pixels(*u));
    // A start rectangle with an inside gives it the value of the ring next to it.
    RefPtr<RectangleWipe> area(new RectangleWipe(0, 0, 0, 0, RECT{250, 250, 750, 750}, 0));
    RefPtr<RectangleWipe> areaIn(new RectangleWipe(0, 0, 0, 0, RECT{250, 250, 750, 750}, 1));
    EXPECT_EQ(At(*Pattern(area), WipeKindsW / 2, WipeKindsH / 2), 255);
    EXPECT_EQ(At(*Pattern(areaIn), WipeKindsW / 2, WipeKindsH / 2), 0);
    // Never zero: the rings keep 1 to 255 in their order.
    for (RefPtr<RectangleWipe> w : {out, in, area, areaIn}) {
        w->SetNeverZero(1);
        std::vector<BYTE> p = Pixels(*Pattern(w));
        EXPECT_EQ(std::count(p.begin(), p.end(), 0), 0);
    }
}

TEST_F(WipeKindsTest, MatrixCellsFollowTheirLimits) {
    auto distinct = [](const Dib& p, bool acrossRows) {
        int changes = 0;
        for (int i = 1; i < (acrossRows ? p.Height() : p.Width()); i++)
            changes += acrossRows ? At(p, 0, i) != At(p, 0, i - 1) : At(p, i, 0) != At(p, i - 1, 0);
        return changes;
    };
    // One value a pixel; columns past the width count as one a pixel.
    RefPtr<MatrixWipe> fine(new MatrixWipe(0, 0, 0, 1000, 1000));
    RefPtr<Dib> f = Pattern(fine);
    EXPECT_GT(distinct(*f, false), WipeKindsW * 9 / 10);
    EXPECT_GT(distinct(*f, true), WipeKindsH * 9 / 10);
    RefPtr<MatrixWipe> wide(new MatrixWipe(0, 0, 0, 5000, 1000));
    EXPECT_EQ(Pixels(*Pattern(wide)), Pixels(*f));
    // 500 are double pixels; none, negative or half of a pixel are one cell.
    RefPtr<MatrixWipe> lines(new MatrixWipe(0, 0, 0, 1, 500));
    RefPtr<Dib> l = Pattern(lines);
    EXPECT_EQ(distinct(*l, false), 0);
    for (int y = 0; y < WipeKindsH; y += 2)
        EXPECT_EQ(At(*l, 0, y), At(*l, 0, y + 1)) << y;
    for (auto [c, r] : std::vector<std::pair<int, int>>{{0, 0}, {-7, -1}, {INT32_MIN, 1}}) {
        RefPtr<MatrixWipe> one(new MatrixWipe(0, 0, 0, c, r));
        std::vector<BYTE> p = Pixels(*Pattern(one));
        EXPECT_EQ(std::set<BYTE>(p.begin(), p.end()).size(), 1u) << c << " " << r;
    }
    RefPtr<MatrixWipe> narrow(new MatrixWipe(0, 0, 0, 500, 500));
    EXPECT_TRUE(Pattern(narrow, 1, 1));
    EXPECT_EQ(MatrixWipe::CellCount(500, 1), 1);
    EXPECT_EQ(MatrixWipe::CellCount(8, 160), 8);
    // Every value lies below 255.
    std::vector<BYTE> all = Pixels(*f);
    EXPECT_EQ(std::count(all.begin(), all.end(), 255), 0);
}

TEST_F(WipeKindsTest, RandomPatternsRepeatWhateverRandHasDoneBefore) {
    RefPtr<MatrixWipe> wipe(new MatrixWipe(0, 0, 0, 16, 12));
    const std::vector<BYTE> first = Pixels(*Pattern(wipe));
    EXPECT_EQ(Pixels(*Pattern(wipe)), first);
    std::srand(12345);
    for (int i = 0; i < 1000; i++)
        std::rand();
    EXPECT_EQ(Pixels(*Pattern(wipe)), first);
    RefPtr<MatrixWipe> other(new MatrixWipe(0, 0, 0, 16, 12));
    EXPECT_EQ(Pixels(*Pattern(other)), first);
}

TEST_F(WipeKindsTest, BlindsBandsStartAtTheirTopWhenInverted) {
    RefPtr<BlindsWipe> blinds(new BlindsWipe(0, 0, 0, 4, 1));
    RefPtr<Dib> p = Pattern(blinds);
    for (int band = 0; band < 4; band++) {
        EXPECT_EQ(At(*p, 0, band * 30), 255) << band;
        EXPECT_GT(At(*p, 0, band * 30 + 1), At(*p, 0, band * 30 + 29)) << band;
    }
    // Without the invert flag each band runs the other way; slats do the same across columns
    // with their flag read the other way round.
    RefPtr<BlindsWipe> plain(new BlindsWipe(0, 0, 0, 4, 0));
    EXPECT_EQ(At(*Pattern(plain), 0, 30), 0);
    RefPtr<SlatsWipe> slats(new SlatsWipe(0, 0, 0, 4, 0));
    EXPECT_EQ(At(*Pattern(slats), 40, 0), 255);
}

TEST_F(WipeKindsTest, StoredCountsOfNoneAreHeldToOne) {
    // Bands and rings of none would divide by zero or draw nothing: they draw as one and the
    // object keeps the one. A spiral's arms of none are kept: rings without arms.
    RefPtr<HorizontalStreak> none(new HorizontalStreak(0, 0, 0, 0, 3));
    RefPtr<HorizontalStreak> one(new HorizontalStreak(0, 0, 0, 1, 3));
    EXPECT_EQ(Pixels(*Pattern(none)), Pixels(*Pattern(one)));
    EXPECT_EQ(none->GetBands(), 1);
    RefPtr<VerticalSnake> negative(new VerticalSnake(0, 0, 0, -40, 3));
    RefPtr<VerticalSnake> single(new VerticalSnake(0, 0, 0, 1, 3));
    EXPECT_EQ(Pixels(*Pattern(negative)), Pixels(*Pattern(single)));
    RefPtr<SpiralWipe> spiral(new SpiralWipe(0, 0, 0, 0, 0, 0));
    RefPtr<SpiralWipe> spiralOne(new SpiralWipe(0, 0, 0, 0, 1, 0));
    EXPECT_EQ(Pixels(*Pattern(spiral)), Pixels(*Pattern(spiralOne)));
    EXPECT_EQ(spiral->GetRings(), 1);
    EXPECT_EQ(spiral->GetArms(), 0);
    // Without arms nothing turns: the same distance either side of the centre changes together;
    // one arm sweeps round from one side to the other.
    RefPtr<SpiralWipe> armless(new SpiralWipe(0, 0, 0, 0, 3, 0)), oneArm(new SpiralWipe(0, 0, 0, 0, 3, 1));
    RefPtr<Dib> rings = Pattern(armless), arm = Pattern(oneArm);
    for (int d : {10, 35, 70}) {
        EXPECT_EQ(At(*rings, WipeKindsW / 2 - d, 20), At(*rings, WipeKindsW / 2 + d, 20)) << d;
        EXPECT_NE(At(*arm, WipeKindsW / 2 - d, 20), At(*arm, WipeKindsW / 2 + d, 20)) << d;
    }
    // Huge values draw without overflowing.
    for (int bands : {INT32_MAX, INT32_MIN, 65536 * 3}) {
        RefPtr<HorizontalSnake> snake(new HorizontalSnake(0, 0, 0, bands, 3));
        RefPtr<CheckerboardWipe> board(new CheckerboardWipe(0, 0, 0, bands, bands, 3));
        RefPtr<SpiralWipe> wild(new SpiralWipe(0, 0, 0, bands, bands, bands));
        RefPtr<BlindsWipe> blinds(new BlindsWipe(0, 0, 0, bands, 1));
        EXPECT_TRUE(Pattern(snake) && Pattern(board) && Pattern(wild) && Pattern(blinds)) << bands;
    }
}

TEST_F(WipeKindsTest, WithTheNeverZeroFlagNoPixelKeepsTheFirstPicture) {
    std::vector<RefPtr<Wipe>> kinds = {
        new CircleWipe(0, 0, 0),        new DiamondWipe(0, 0, 0),          new DiagonalWipe(0, 0, 0, 3),
        new BlindsWipe(0, 0, 0, 4, 0),  new SlatsWipe(0, 0, 0, 4, 1),      new HorizontalStreak(0, 0, 0, 3, 0),
        new VerticalStreak(0, 0, 0, 3, 0), new HorizontalSnake(0, 0, 0, 5, 3), new VerticalSnake(0, 0, 0, 5, 3),
        new CheckerboardWipe(0, 0, 0, 8, 6, 1), new ClockWipe(0, 0, 0),
        // The stripes of mode 1 wrap round through every byte.
        new SpiralWipe(0, 0, 0, 1, 4, 2), new SpiralWipe(0, 0, 0, 0, 6, 9),
    };
    for (RefPtr<Wipe>& wipe : kinds) {
        wipe->SetNeverZero(1);
        std::vector<BYTE> p = Pixels(*Pattern(wipe));
        EXPECT_EQ(std::count(p.begin(), p.end(), 0), 0) << wipe->GetRuntimeClass()->m_lpszClassName;
    }
}

TEST_F(WipeKindsTest, TheThumbnailIsThePatternFrozenBetweenTheSoftnessMoments) {
    // Softness 0.5 to 0.5: values up to 128 still show the first picture, above it the second.
    RefPtr<ClockWipe> clock(new ClockWipe(0, 0.5, 0.5));
    RefPtr<Dib> pattern = Pattern(clock, 64, 48);
    Dib picon(64, 48, 8);
    ASSERT_TRUE(clock->CreatePicon(picon, NULL, 0));
    ASSERT_EQ(picon.BitCount(), 8);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            ASSERT_EQ(At(picon, x, y), At(*pattern, x, y) <= 128 ? 0 : 15) << x << " " << y;
    // Black to the skin's colour in 16 steps: green when the box can make it, blue when not.
    EXPECT_EQ(picon.GetColors()[15].rgbGreen, 249);
    settings->SetMakeTapeConstraints(TRUE);
    Dib blue(64, 48, 8);
    clock->CreatePicon(blue, NULL, 0);
    EXPECT_EQ(blue.GetColors()[15].rgbGreen, 204);
    EXPECT_EQ(blue.GetColors()[0].rgbBlue, 0);
    // A reversed clip shows the negative of the levels.
    RefPtr<Clip> clip = MakeClip(clock, 0, 0, 10);
    clip->SetReversed(TRUE);
    Dib reversed(64, 48, 8);
    clock->CreatePicon(reversed, clip, 0);
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 5)
            EXPECT_EQ(At(reversed, x, y), 15 - At(picon, x, y));
    // A ramp between the moments, and a true-colour picon keeps its format.
    RefPtr<CircleWipe> soft(new CircleWipe(0, 0.25, 0.75));
    Dib ramp(64, 48, 8);
    soft->CreatePicon(ramp, NULL, 0);
    std::vector<BYTE> levels = Pixels(ramp);
    EXPECT_GT(std::set<BYTE>(levels.begin(), levels.end()).size(), 10u);
    Dib colour(64, 48, 24);
    ASSERT_TRUE(soft->CreatePicon(colour, NULL, 0));
    EXPECT_EQ(colour.BitCount(), 24);
    // A stored window outside 0 to 1, or no number at all, is held to it.
    for (double wild : {3.4e250, -1e300, std::nan("")}) {
        RefPtr<ClockWipe> odd(new ClockWipe(0, wild, 0.5));
        Dib held(64, 48, 8);
        ASSERT_TRUE(odd->CreatePicon(held, NULL, 0)) << wild;
    }
    // A name whose bitmap exists shows that bitmap, whatever the pattern.
    RefPtr<ClockWipe> named(new ClockWipe(6300, 0.5, 0.5));
    Dib bitmap(64, 48, 8);
    ASSERT_TRUE(named->CreatePicon(bitmap, NULL, 0));
    EXPECT_EQ(bitmap.Width(), 80);
    EXPECT_EQ(bitmap.BitCount(), 24);
}

TEST_F(WipeKindsTest, CopiesMakeTheirOwnPatterns) {
    RefPtr<SpiralWipe> spiral(new SpiralWipe(6, 0.1, 0.9, 1, 4, 15));
    spiral->SetNeverZero(1);
    RefPtr<Dib> original = spiral->GetCachedPicture(WipeKindsW, WipeKindsH, 1.0);
    RefPtr<Wipe> copy(spiral->Clone());
    RefPtr<Dib> copied = copy->GetCachedPicture(WipeKindsW, WipeKindsH, 1.0);
    EXPECT_NE(copied.Get(), original.Get());
    EXPECT_EQ(Pixels(*copied), Pixels(*original));
    EXPECT_EQ(copy->GetNameId(), 6);
    EXPECT_EQ(copy->GetSoftnessStart(), 0.1);
    EXPECT_EQ(copy->GetSoftnessEnd(), 0.9);
    EXPECT_EQ(copy->GetNeverZero(), 1);
}

TEST_F(WipeKindsTest, RecordsHoldTheWipeBodyThenTheKindsFields) {
    RefPtr<RectangleWipe> box(new RectangleWipe(6324, 14, 0.375, 0.625, RECT{1, 2, 3, 4}, 1));
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { box->Serialize(ar); });
    // Asset body, type, name, two doubles, the never-zero flag, then the rectangle, the direction
    // and the wipe code last.
    const size_t kinds = bytes.size() - 6 * 4;
    auto word = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
    EXPECT_EQ(word(kinds - 4), 0);
    EXPECT_EQ(word(kinds - 4 - 8 - 8 - 4), 6324);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(word(kinds + 4 * i), (std::vector<int>{1, 2, 3, 4, 1, 14})[i]) << i;
    RefPtr<RectangleWipe> back(new RectangleWipe);
    Load(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    EXPECT_EQ(back->GetWipeType(), 14);
    EXPECT_EQ(back->GetDirection(), 1);
    EXPECT_EQ(back->GetStartRect().bottom, 4);
    EXPECT_EQ(back->GetSoftnessEnd(), 0.625);
    EXPECT_EQ(back->GetTransitionType(), Transition::typePatternWipe);
}

}  // namespace
