/*
 * Checks the arithmetic of operations that mix or change pixels: compositing through a key,
 * dissolving, blending, making and applying keys, grey conversion, fills and adjustments. Pictures
 * are a few pixels in size except where all byte pairs are wanted, and are filled with plain
 * values so that a result can be worked out by hand. Keys are 8-bit pictures with a grey ramp, in
 * which 0 leaves the target and 255 takes the picture. The expected numbers fix the rounding as
 * well as the idea, so a change to a formula, even by one step, shows here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/Dib.h"

namespace {

// The picture is created with new and handed over as a plain pointer; the tests put it into a
// RefPtr at once, which then holds it.
Dib* Key(int w, int h, int value) {
    Dib* key = new Dib(w, h, 8);
    key->SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    key->Set(value);
    return key;
}

TEST(DibComposite, KeyLevels) {
    // At key 128 the mix is (200 * 128 + 40 * 128) >> 8 = 120. Key 255 must give exactly 200,
    // where weighting by 255 / 256 would fall short. In the premultiplied cases the picture's 200
    // counts as no more than the key: 128 + 20 = 148 and 64 + 30 = 94.
    struct Case {
        int key;
        BOOL premultiplied;
        int expected;
    } cases[] = {{0, FALSE, 40}, {255, FALSE, 200}, {128, FALSE, (200 * 128 + 40 * 128) >> 8},
                 {128, TRUE, 128 + ((128 * 40) >> 8)}, {64, TRUE, 64 + ((192 * 40) >> 8)}};
    for (const Case& c : cases) {
        Dib dst(3, 2, 24), pic(3, 2, 24);
        dst.Set(RGB(40, 40, 40));
        pic.Set(RGB(200, 200, 200));
        RefPtr<Dib> key(Key(3, 2, c.key));
        ASSERT_TRUE(dst.Composite(pic, *key, nullptr, nullptr, c.premultiplied));
        EXPECT_EQ(dst.GetPixel(2, 1) & 0xFF, static_cast<DWORD>(c.expected)) << c.key << " " << c.premultiplied;
    }
}

TEST(DibComposite, ThirtyTwoBitKeyAndClipping) {
    Dib dst(4, 4, 24), pic(2, 2, 32);
    dst.Set(0);
    // The lowest byte of a 32-bit pixel is blue, so this is opaque blue and reaches the 24-bit
    // target as RGB(0, 0, 0xFF).
    pic.Set(0xFF0000FF);  // alpha 255, red in the third byte
    POINT origin = {0, 0};
    CRect r(3, 3, 6, 6);  // only the pixel (3, 3) remains
    // The same picture serves as colour and as key: a 32-bit key supplies its fourth byte as the
    // level.
    ASSERT_TRUE(dst.Composite(pic, pic, &r, &origin));
    EXPECT_EQ(dst.GetPixel(3, 3), RGB(0, 0, 0xFF) | 0);
    EXPECT_EQ(dst.GetPixel(2, 2), 0u);
    Dib d8(2, 2, 8);
    EXPECT_FALSE(d8.Composite(pic, pic));
}

TEST(DibComposite, KeyedOverKeyed) {
    Dib dst(2, 1, 24), pic(2, 1, 24);
    dst.Set(RGB(10, 10, 10));
    pic.Set(RGB(250, 250, 250));
    RefPtr<Dib> own(Key(2, 1, 0));
    own->SetPixel(1, 0, 128);
    RefPtr<Dib> key(Key(2, 1, 128));
    // The first argument is the target's own key, which is updated along with the colours. Over an
    // own key of 0 the picture's colour is taken undiluted, although its key is just 128. Over 128
    // the keys join as 128 + 128 - 64 = 192 and the colour is (250 * 128 + 10 * 128) >> 8 = 130.
    ASSERT_TRUE(dst.Composite(*own, pic, *key));
    EXPECT_EQ(own->GetPixel(0, 0), 128u);  // an empty own key takes the source key and pixel
    EXPECT_EQ(dst.GetPixel(0, 0), RGB(250, 250, 250));
    EXPECT_EQ(own->GetPixel(1, 0), 192u);  // two keys of 128
    EXPECT_EQ(dst.GetPixel(1, 0) & 0xFF, static_cast<DWORD>((250 * 128 + 10 * 128) >> 8));
}

TEST(DibKeys, SelfKeyAlphaAndUnshape) {
    Dib pic(3, 1, 24);
    pic.Set(RGB(255, 255, 255));
    pic.SetPixel(1, 0, RGB(1, 2, 3));
    Dib key(3, 1, 8);
    // White pixels get key 0 and the one coloured pixel gets 255; the key also comes out with a
    // grey colour table.
    ASSERT_TRUE(key.SelfKey(pic));
    EXPECT_EQ(key.GetPixel(0, 0), 0u);
    EXPECT_EQ(key.GetPixel(1, 0), 255u);
    EXPECT_EQ(key.GetPixel(2, 0), 0u);
    EXPECT_TRUE(key.IsGreyScale());

    Dib rgba(3, 1, 32);
    ASSERT_TRUE(rgba.CopyAlpha(key));
    Dib back(3, 1, 8);
    ASSERT_TRUE(back.ExtractAlpha(rgba));
    EXPECT_EQ(back.GetPixel(1, 0), 255u);
    ASSERT_TRUE(rgba.SetAlpha(77));
    EXPECT_EQ(rgba.GetPixel(2, 0) >> 24, 77u);
    // A 24-bit picture has no fourth byte to hold alpha, so both calls must fail.
    EXPECT_FALSE(pic.SetAlpha(1));
    EXPECT_FALSE(pic.CopyAlpha(key));

    Dib shaped(1, 1, 24), k(1, 1, 8);
    k.SetColorRamp(256, RGB(0, 0, 0), RGB(255, 255, 255));
    k.Set(100);
    shaped.Set(RGB(50, 100, 200));
    // Unshaping divides by the key, rounding to nearest and stopping at 255: 50 gives 12800 / 100
    // = 128, 100 gives 255, and 200 would give 510 and is capped.
    ASSERT_TRUE(shaped.Unshape(k));
    EXPECT_EQ(shaped.GetPixel(0, 0), RGB((50 * 255 + 50) / 100, 255, 255));
    Dib mul(1, 1, 24);
    mul.Set(RGB(255, 255, 100));
    // Multiplying goes the other way: at key 100 a full 255 becomes exactly 100, and 100 becomes
    // 39, which is 10000 / 255 rounded down.
    ASSERT_TRUE(mul.MultiplyByKey(k));
    EXPECT_EQ(mul.GetPixel(0, 0), RGB(100, 100, 39));
}

TEST(DibMix, DissolveFollowsItsFormula) {
    // The formula wins over the single 127 once quoted for this case: L = 127 and the shift rounds
    // towards minus infinity, so black takes 126 and white 128. Transitions rely on the formula.
    Dib black(1, 1, 8), white(1, 1, 8);
    black.Set(0);
    white.Set(255);
    // The step is (255 * 127) >> 8 = 126 going up; going down, -32385 >> 8 is -127, and 255 - 127
    // = 128.
    ASSERT_TRUE(black.Dissolve(white, 0.5));
    EXPECT_EQ(black.GetPixel(0, 0), 126u);
    white.Set(255);
    Dib zero(1, 1, 8);
    zero.Set(0);
    ASSERT_TRUE(white.Dissolve(zero, 0.5));
    EXPECT_EQ(white.GetPixel(0, 0), 128u);
    Dib d(1, 1, 8);
    d.Set(3);
    ASSERT_TRUE(d.Dissolve(zero, 0.001));  // below 1/256: nothing
    EXPECT_EQ(d.GetPixel(0, 0), 3u);
    // white holds 128 since the dissolve above, so that is the value copied. The formula alone
    // would stop short, since its largest factor is 255 / 256.
    ASSERT_TRUE(d.Dissolve(white, 1.0));  // a copy
    EXPECT_EQ(d.GetPixel(0, 0), 128u);
    Dib d24(1, 1, 24);
    EXPECT_FALSE(d24.Dissolve(d, 0.5));
}

TEST(DibMix, EveryPairOfBytesDissolvesByTheFormulaAtEveryWidth) {
    // Rows of every pair of values, at widths that end between the vector steps.
    for (int width : {256, 85, 7}) {
        for (double level : {1.0 / 256, 0.3, 0.5, 200.0 / 256}) {
            // The source is constant along a row and takes every byte value over the 256 rows. The
            // target's bytes count up along the row and wrap at 256, so at width 256 every pair
            // occurs. Widths 85 and 7 give rows of 255 and 21 bytes, which leave a remainder after
            // blocks of 8 or 16.
            Dib d(width, 256, 24), s(width, 256, 24);
            for (int y = 0; y < 256; y++)
                for (int x = 0; x < width; x++)
                    for (int k = 0; k < 3; k++) {
                        d.PixelAddress(x, y)[k] = static_cast<BYTE>(x * 3 + k);
                        s.PixelAddress(x, y)[k] = static_cast<BYTE>(y);
                    }
            ASSERT_TRUE(d.Dissolve(s, level));
            // The level is cut down to a whole number: 1/256 gives 0, so that round must leave the
            // picture unchanged, while 0.3 gives 76 and 0.5 gives 127.
            const int L = static_cast<int>(level * 255);
            for (int y = 0; y < 256; y++)
                for (int x = 0; x < width; x++)
                    for (int k = 0; k < 3; k++) {
                        const int before = static_cast<BYTE>(x * 3 + k);
                        ASSERT_EQ(d.PixelAddress(x, y)[k], static_cast<BYTE>(before + (((y - before) * L) >> 8)))
                            << width << " " << level << " at " << x << "," << y;
                    }
        }
    }
}

TEST(DibMix, BlendSkipsTheKeyColourAndAlphaZero) {
    Dib dst(2, 1, 24), pic(2, 1, 24);
    dst.Set(RGB(100, 100, 100));
    // Black pixels of a 24-bit picture are left out of the blend, so the first target pixel keeps
    // 100. The second becomes exactly 150; the dissolve formula would give 149 here.
    pic.Set(RGB(0, 0, 0));
    pic.SetPixel(1, 0, RGB(200, 200, 200));
    ASSERT_TRUE(dst.Blend(pic, 0.5));
    EXPECT_EQ(dst.GetPixel(0, 0), RGB(100, 100, 100));
    EXPECT_EQ(dst.GetPixel(1, 0), RGB(150, 150, 150));

    Dib rgba(2, 1, 32);
    // The colour is white on purpose: if alpha 0 were ignored, the first pixel would visibly
    // change.
    rgba.Set(0x00FFFFFF);                        // alpha 0
    rgba.SetPixel(1, 0, 0xFF000000 | 0x00C8C8C8);  // alpha 255
    dst.Set(RGB(100, 100, 100));
    ASSERT_TRUE(dst.Blend(rgba, 0.5));
    EXPECT_EQ(dst.GetPixel(0, 0), RGB(100, 100, 100));
    EXPECT_EQ(dst.GetPixel(1, 0), RGB(150, 150, 150));
    rgba.SetAdditive(TRUE);
    dst.Set(RGB(200, 200, 200));
    ASSERT_TRUE(dst.Blend(rgba, 0.99));
    EXPECT_EQ(dst.GetPixel(1, 0), RGB(255, 255, 255));  // the additive sum stops at white
    // The rectangle is one column wider than the target. Blend refuses it, while Composite cuts
    // such a rectangle to fit.
    CRect outside(0, 0, 3, 1);
    EXPECT_FALSE(dst.Blend(pic, 0.5, &outside));
}

TEST(DibGrey, MapToGreyScale) {
    Dib rgb(2, 1, 24);
    rgb.SetPixel(0, 0, RGB(10, 20, 31));
    // An empty picture is enough as target, since the call gives it its format. The same object is
    // reused below for a source of another size and depth.
    Dib grey;
    ASSERT_TRUE(grey.MapToGreyScale(rgb));
    EXPECT_EQ(grey.BitCount(), 8);
    EXPECT_TRUE(grey.IsGreyScale());
    EXPECT_EQ(grey.GetPixel(0, 0), 20u);  // (10 + 20 + 31 + 1) / 3

    Dib d16(1, 1, 16);
    // All fifteen colour bits are set, so each channel expands to 248 and the average is 745 / 3 =
    // 248.
    d16.SetPixel(0, 0, 0x7FFF);
    ASSERT_TRUE(grey.MapToGreyScale(d16));
    EXPECT_EQ(grey.GetPixel(0, 0), (248u * 3 + 1) / 3);

    Dib d32(1, 1, 32);
    EXPECT_FALSE(grey.MapToGreyScale(d32));
}

TEST(DibFills, SetBandsBarsAndRamps) {
    // With eight columns each bar is one pixel wide, from white in column 0 to black in column 7.
    // 0x00BFBF has red in its low byte, so column 1 is yellow.
    Dib d(8, 2, 24);
    d.FillColorBars();
    EXPECT_EQ(d.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(d.GetPixel(1, 1), 0x00BFBFu);
    EXPECT_EQ(d.GetPixel(7, 0), 0u);
    CRect inner(1, 0, 7, 2);
    // With an inner rectangle the fill goes around it: columns 0 and 7 change, and columns 1 to 6
    // keep their bars.
    d.Set(0x010203, nullptr, &inner);
    EXPECT_EQ(d.GetPixel(0, 0), 0x010203u);
    EXPECT_EQ(d.GetPixel(7, 1), 0x010203u);
    EXPECT_EQ(d.GetPixel(1, 0), 0x00BFBFu);
    d.Set(5, nullptr, nullptr);  // inner is the whole picture: nothing
    EXPECT_EQ(d.GetPixel(0, 0), 0x010203u);

    Dib ramp(4, 1, 8);
    ramp.FillGreyRamp();
    // 191 is 3 * 255 / 4 rounded down, so the last column of the ramp stays below white.
    EXPECT_EQ(ramp.GetPixel(3, 0), 191u);
    Dib odd(3, 1, 16);
    // Zeroed by hand so that the check does not depend on what a new picture holds.
    std::memset(odd.GetBits(), 0, odd.ImageSize());
    odd.Set(1);  // wrong depth: unchanged
    EXPECT_EQ(odd.GetPixel(0, 0), 0u);
}

TEST(DibAdjust, InvertBrightnessThresholdAndFields) {
    Dib d(2, 3, 8);
    d.Set(100);
    d.Invert();
    EXPECT_EQ(d.GetPixel(0, 0), 155u);
    d.ScaleBrightness(0.5);  // b = 127
    EXPECT_EQ(d.GetPixel(1, 2), (127u * 155) >> 8);

    Dib t(4, 1, 8);
    t.SetPixel(0, 0, 10);
    t.SetPixel(1, 0, 250);
    t.SetPixel(2, 0, 140);
    t.SetPixel(3, 0, 100);
    // Values between the limits do not pass through unchanged either: 100 comes out as 128 and 140
    // as 192.
    t.Threshold(0.25, 0.75);  // lo 64, hi 192
    EXPECT_EQ(t.GetPixel(0, 0), 0u);
    EXPECT_EQ(t.GetPixel(1, 0), 255u);
    EXPECT_EQ(t.GetPixel(2, 0), 192u);
    EXPECT_EQ(t.GetPixel(3, 0), 128u);

    Dib f(1, 3, 8);
    f.SetPixel(0, 0, 10);
    f.SetPixel(0, 1, 99);
    f.SetPixel(0, 2, 21);
    // Field 0 is kept and the odd rows are rebuilt from their neighbours, so the 99 in row 1 is
    // thrown away.
    f.InterpolateField(0);
    EXPECT_EQ(f.GetPixel(0, 1), 16u);  // (10 + 21 + 1) / 2
    // The order matters: this call rebuilds the even rows from row 1, which already holds the 16
    // computed above.
    f.InterpolateField(1);
    EXPECT_EQ(f.GetPixel(0, 0), 13u);  // the first row averages itself with the next: (10 + 16 + 1) / 2
}

}  // namespace
