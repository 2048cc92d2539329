// Software transitions: every type at a half-way progress over tiny pictures whose pixels say which
// picture and which place they came from, on both tracks, with the pictures exchanged, missing or
// standing in as the destination; the alpha wipe's level table and its drawing at 8, 24 and 32
// bits; the dip through black and the traces of what nobody draws.
#include <gtest/gtest.h>

#include <string>

#include "../../model/tests/cliplist_kit.h"
#include "content/Transition.h"
#include "model/Clip.h"
#include "model/Dib.h"

using namespace model_kit;

namespace {

// Pixel (x, y) of picture A holds (x, y, 'a') in its first three bytes, of B (x, y, 'b').
RefPtr<Dib> Picture(int w, int h, char letter, int bits = 24) {
    RefPtr<Dib> d(new Dib(w, h, bits));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            BYTE* p = d->PixelAddress(x, y);
            p[0] = static_cast<BYTE>(x);
            p[1] = static_cast<BYTE>(y);
            p[2] = static_cast<BYTE>(letter);
        }
    return d;
}

// Row by row, each pixel as its picture's letter and its source place, "--" for black.
std::string Read(const Dib& d) {
    std::string out;
    for (int y = 0; y < d.Height(); y++)
        for (int x = 0; x < d.Width(); x++) {
            const BYTE* p = d.PixelAddress(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                out += "--";
            else
                out += std::string(1, static_cast<char>(p[2])) + std::to_string(p[0]) + std::to_string(p[1]);
        }
    return out;
}

class TransitionMixTest : public ModelTest {
protected:
    TransitionMixTest() : ModelTest(false) {}

    // The picture drawn into a fresh destination, into A itself and into B itself must agree.
    std::string Mix(int type, int w, int h, int track, double progress, DWORD flags = 0, bool withA = true,
                    bool withB = true) {
        RefPtr<Transition> transition(Transition::TransitionOfType(type, 0));
        RefPtr<Clip> clip(new Clip(RefPtr<Asset>(), 0, track));
        clip->SetFlag(flags, TRUE);
        std::string results[3];
        for (int into = 0; into < 3; into++) {
            RefPtr<Dib> a = Picture(w, h, 'a'), b = Picture(w, h, 'b'), separate(new Dib(w, h, 24));
            separate->Set(RGB(7, 7, 7));
            Dib* destination = into == 0 ? separate.Get() : into == 1 ? a.Get() : b.Get();
            if ((into == 1 && !withA) || (into == 2 && !withB)) {
                results[into] = results[0];
                continue;
            }
            transition->Mix(clip, destination, withA ? a.Get() : NULL, withB ? b.Get() : NULL, progress);
            results[into] = Read(*destination);
        }
        EXPECT_EQ(results[1], results[0]) << "drawn into picture A, type " << type;
        EXPECT_EQ(results[2], results[0]) << "drawn into picture B, type " << type;
        return results[0];
    }
};

TEST_F(TransitionMixTest, EveryMovingTypeHalfWayOnBothTracks) {
    struct Case {
        int type, w, h, track;
        const char* expected;
    } cases[] = {
        // Slides: on the main track the first picture moves out and the second stays; elsewhere
        // the first stays and the second moves in.
        {4, 4, 1, 0, "a20a30b20b30"}, {4, 4, 1, 1, "a00a10b00b10"},
        {6, 4, 1, 0, "b00b10a00a10"}, {6, 4, 1, 1, "b20b30a20a30"},
        {5, 1, 4, 0, "a02a03b02b03"}, {5, 1, 4, 1, "a00a01b00b01"},
        {7, 1, 4, 0, "b00b01a00a01"}, {7, 1, 4, 1, "b02b03a02a03"},
        // Corner slides: the second picture opens at a corner, uncovered or sliding in.
        {8, 2, 2, 0, "a00a10a01b11"}, {8, 2, 2, 1, "a00a10a01b00"},
        {9, 2, 2, 0, "a00a10b01a11"}, {9, 2, 2, 1, "a00a10b10a11"},
        {10, 2, 2, 0, "a00b10a01a11"}, {10, 2, 2, 1, "a00b01a01a11"},
        {11, 2, 2, 0, "b00a10a01a11"}, {11, 2, 2, 1, "b11a10a01a11"},
        // Pushes move both pictures, the same on every track.
        {12, 4, 1, 0, "a20a30b00b10"}, {12, 4, 1, 1, "a20a30b00b10"},
        {14, 4, 1, 0, "b20b30a00a10"}, {13, 1, 4, 0, "a02a03b00b01"}, {15, 1, 4, 1, "b02b03a00a01"},
        // Edge wipes move only the border.
        {16, 4, 1, 0, "a00a10b20b30"}, {18, 4, 1, 1, "b00b10a20a30"},
        {17, 1, 4, 0, "a00a01b02b03"}, {19, 1, 4, 0, "b00b01a02a03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mix(c.type, c.w, c.h, c.track, 0.5), c.expected) << "type " << c.type << " track " << c.track;
}

TEST_F(TransitionMixTest, TheEndsShowOnePictureWholeAndMissingPicturesAreBlack) {
    for (int type = 4; type <= 19; type++) {
        const int w = 4, h = 4;
        EXPECT_EQ(Mix(type, w, h, 1, 0.0), Read(*Picture(w, h, 'a'))) << type;
        EXPECT_EQ(Mix(type, w, h, 0, 1.0), Read(*Picture(w, h, 'b'))) << type;
    }
    EXPECT_EQ(Mix(4, 4, 1, 0, 0.5, 0, false, true), "----b20b30");
    EXPECT_EQ(Mix(12, 4, 1, 0, 0.5, 0, true, false), "a20a30----");
    EXPECT_EQ(Mix(8, 2, 2, 0, 0.5, 0, true, false), "a00a10a01--");
    EXPECT_EQ(Mix(8, 2, 2, 0, 0.5, 0, false, true), "------b11");
}

TEST_F(TransitionMixTest, PicturesInTheOtherOrderRunTheReverseTypeBackwards) {
    // A slide left at a quarter with bit 16 is the slide right at three quarters from B to A.
    std::string swapped = Mix(4, 4, 1, 0, 0.25, Clip::flag16);
    std::string reverse;
    {
        RefPtr<Transition> right(Transition::TransitionOfType(6, 0));
        RefPtr<Clip> clip(new Clip(RefPtr<Asset>(), 0, 0));
        RefPtr<Dib> a = Picture(4, 1, 'a'), b = Picture(4, 1, 'b'), d(new Dib(4, 1, 24));
        right->Mix(clip, d, b, a, 0.75);
        reverse = Read(*d);
    }
    EXPECT_EQ(swapped, reverse);
    // The progress runs backwards too: B shows whole at the end, A at the start.
    EXPECT_EQ(Mix(4, 4, 1, 0, 1.0, Clip::flag16), Read(*Picture(4, 1, 'b')));
    EXPECT_EQ(Mix(4, 4, 1, 0, 0.0, Clip::flag16), Read(*Picture(4, 1, 'a')));
}

TEST_F(TransitionMixTest, TheDipThroughBlackIsBlackHalfWayWhateverThePictures) {
    for (bool withA : {false, true})
        for (bool withB : {false, true})
            EXPECT_EQ(Mix(Transition::typeFade, 2, 1, 0, 0.5, 0, withA, withB), "----") << withA << withB;
    // Fades at an edge never show the picture on the missing side.
    EXPECT_EQ(Mix(Transition::typeFade, 2, 1, 0, 0.0, Clip::flag18), "----");
    EXPECT_EQ(Mix(Transition::typeFade, 2, 1, 0, 1.0, Clip::flag19), "----");
}

TEST_F(TransitionMixTest, TypesNobodyDrawsLeaveTheDestinationAndTraceOncePerFrame) {
    RefPtr<Clip> clip(new Clip(RefPtr<Asset>(), 0, 0));
    RefPtr<Dib> a = Picture(2, 2, 'a'), b = Picture(2, 2, 'b');
    for (int type : {0, 20, 27, 33, 40, -1}) {
        RefPtr<Transition> transition(Transition::TransitionOfType(type, 0));
        Dib d(2, 2, 24);
        d.Set(RGB(9, 8, 7));
        const std::string before = Read(d);
        const size_t traces = Traces().size();
        transition->Mix(clip, &d, a, b, 0.5);
        EXPECT_EQ(Read(d), before) << type;
        const std::string added = Traces().substr(traces);
        EXPECT_EQ(added, type == 0 ? "" : "Transition::Mix:: unknown effect\n") << type;
    }
}

// A pattern wipe whose pattern is given.
class GivenPattern : public Transition {
public:
    GivenPattern() { m_nType = typePatternWipe; }
    RefPtr<Dib> GetPicture(int width, int height, double) override {
        if (!pattern || pattern->Width() != width || pattern->Height() != height)
            return RefPtr<Dib>();
        return pattern;
    }
    RefPtr<Dib> pattern;
};

TEST_F(TransitionMixTest, TheAlphaTableRampsTenValuesWideAndRunsBackwardsWhenReversed) {
    BYTE table[256];
    RefPtr<Clip> clip(new Clip);
    Transition::MakeAlphaTable(table, 0.0, clip);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(table[i], 0) << i;
    // At the end everything has gone over but value 0.
    Transition::MakeAlphaTable(table, 1.0, clip);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 255);
    // Half way: b = 127, the ramp from 123 to 133.
    Transition::MakeAlphaTable(table, 0.5, clip);
    EXPECT_EQ(table[123], 0);
    EXPECT_EQ(table[124], 25);
    EXPECT_EQ(table[128], (255 * 128 - 255 * 123) / 10);
    EXPECT_EQ(table[132], 229);
    EXPECT_EQ(table[133], 255);
    // Reversed, or the pictures in the other order: the same levels from the other end; both
    // cancel out.
    BYTE reversed[256], both[256];
    clip->SetReversed(TRUE);
    Transition::MakeAlphaTable(reversed, 0.5, clip);
    clip->SetFlag16(TRUE);
    Transition::MakeAlphaTable(both, 0.5, clip);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(reversed[255 - i], table[i]) << i;
        EXPECT_EQ(both[i], table[i]) << i;
    }
}

TEST_F(TransitionMixTest, TheAlphaWipeMixesEveryByteThroughThePattern) {
    RefPtr<GivenPattern> wipe(new GivenPattern);
    wipe->pattern = new Dib(4, 1, 8);
    const BYTE values[4] = {0, 128, 130, 255};
    for (int x = 0; x < 4; x++)
        *wipe->pattern->PixelAddress(x, 0) = values[x];
    RefPtr<Clip> clip(new Clip(RefPtr<Asset>(wipe.Get()), 0, 0));
    for (int bits : {8, 24, 32}) {
        Dib a(4, 1, bits), b(4, 1, bits), d(4, 1, bits);
        std::memset(a.GetBits(), 100, a.ImageSize());
        std::memset(b.GetBits(), 200, b.ImageSize());
        wipe->Mix(clip, &d, &a, &b, 0.5);
        // Half way: value 0 is still A, 130 inside the soft edge, 255 already B.
        const int m = (255 * 130 - 255 * 123) / 10;
        const int expected[4] = {100, 100 + ((100 * ((255 * 128 - 255 * 123) / 10)) >> 8), 100 + ((100 * m) >> 8), 200};
        for (int x = 0; x < 4; x++)
            for (int k = 0; k < bits / 8; k++)
                EXPECT_EQ(d.GetBits()[x * bits / 8 + k], expected[x]) << bits << " bits, pixel " << x;
        // At the end value 0 still shows the first picture; missing pictures read as black.
        wipe->Mix(clip, &d, NULL, &b, 1.0);
        EXPECT_EQ(d.GetBits()[0], 0) << bits;
        EXPECT_EQ(d.GetBits()[(bits / 8) * 3], 200) << bits;
        wipe->Mix(clip, &d, &a, &b, 1.0);
        EXPECT_EQ(d.GetBits()[0], 100) << bits;
    }
    // A pattern made again (here after a request at another aspect) is followed at once.
    RefPtr<Dib> turned(new Dib(4, 1, 8));
    for (int x = 0; x < 4; x++)
        *turned->PixelAddress(x, 0) = values[3 - x];
    wipe->pattern = turned;
    wipe->GetCachedPicture(4, 1, 2.0);
    Dib a(4, 1, 24), b(4, 1, 24), d(4, 1, 24);
    a.Set(RGB(100, 100, 100));
    b.Set(RGB(200, 200, 200));
    wipe->Mix(clip, &d, &a, &b, 0.5);
    EXPECT_EQ(d.GetBits()[0], 200);
    EXPECT_EQ(d.GetBits()[9], 100);
}

TEST_F(TransitionMixTest, AnAlphaWipeWithoutAFittingPatternOrOfSixteenBitsDrawsNothing) {
    RefPtr<GivenPattern> wipe(new GivenPattern);
    RefPtr<Clip> clip(new Clip(RefPtr<Asset>(wipe.Get()), 0, 0));
    Dib a(4, 3, 24), b(4, 3, 24), d(4, 3, 24);
    d.Set(RGB(1, 2, 3));
    wipe->Mix(clip, &d, &a, &b, 0.5);
    EXPECT_EQ(Traces(), "Transition::AlphaWipe invalid alpha dib\n");
    EXPECT_EQ(d.GetPixel(0, 0), d.GetPixel(3, 2));
    // A 16-bit destination is traced once for each of its rows and left as it was.
    wipe->pattern = new Dib(4, 3, 8);
    Dib a16(4, 3, 16), b16(4, 3, 16), d16(4, 3, 16);
    std::memset(d16.GetBits(), 0x5A, d16.ImageSize());
    const size_t traces = Traces().size();
    wipe->Mix(clip, &d16, &a16, &b16, 0.5);
    EXPECT_EQ(Traces().substr(traces),
              "Transition:AlphaWipe: invalid bitcountTransition:AlphaWipe: invalid bitcountTransition:AlphaWipe: "
              "invalid bitcount");
    for (DWORD i = 0; i < d16.ImageSize(); i++)
        ASSERT_EQ(d16.GetBits()[i], 0x5A) << i;
}

}  // namespace
