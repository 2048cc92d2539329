/*
 * Checks the chroma keyer twice over: first as numbers, by letting a ChromaKeyer fill a mixer and
 * examining the resulting fields, then as a picture, by sending the same settings to a simulated
 * box and sampling the luma it puts out. The numeric tests need no box.
 */
#include <gtest/gtest.h>

#include "ChromaKeyer.h"
#include "Corvane.h"
#include "PlayFixture.h"

namespace {

// Unpack runs before the fields are read, and they are returned by value because the mixer ends
// with this call.
Corvane::Fields Keyed(ChromaKeyer& keyer) {
    Corvane mixer(0);
    keyer.SetCorvaneValues(mixer);
    mixer.Unpack();
    return mixer.m_fields;
}

TEST(ChromaKeyer, SettersKeepValuesInRange) {
    ChromaKeyer keyer;
    EXPECT_EQ(keyer.SetSensitivity(136), 0);
    // A refused value returns 0 and leaves the old one standing, here the default of 10.
    EXPECT_EQ(keyer.GetSensitivity(), 10);
    EXPECT_EQ(keyer.SetSensitivity(135), 1);
    EXPECT_EQ(keyer.SetInvertKey(3), 1);
    EXPECT_EQ(keyer.SetInvertKey(4), 0);
    EXPECT_EQ(keyer.SetMode(3), 0);
    EXPECT_EQ(keyer.SetHue(360), 0);
    EXPECT_EQ(keyer.SetHue(359), 1);
    EXPECT_EQ(keyer.SetChromaGain(101), 0);
    EXPECT_EQ(keyer.GetChromaGain(), 13);
}

TEST(ChromaKeyer, DefaultKeyerCorrectsTheColour) {
    ChromaKeyer keyer;
    const Corvane::Fields f = Keyed(keyer);
    EXPECT_EQ(f.coef[1], 1024);
    EXPECT_EQ(f.coef[7], 1024);
    EXPECT_EQ(f.coef[8], 266);
    for (int i : {0, 2, 3, 4, 5, 6, 9})
        EXPECT_EQ(f.coef[i], 0) << i;
    EXPECT_EQ(f.e0x, 1);
    EXPECT_EQ(f.keyLimit0, 0x3FF);
    EXPECT_EQ(f.keyLimit1, 0);
    // The mixer's field is 1 for the default keyer and 0 once SetMode(1) is chosen, so it does not
    // simply copy the keyer's mode.
    EXPECT_EQ(f.keyMode, 1);
    EXPECT_EQ(f.invertKey, 0);
}

TEST(ChromaKeyer, KeyModeCoefficients) {
    ChromaKeyer keyer;
    keyer.SetMode(1);
    keyer.SetKeyGain(50);
    keyer.SetSensitivity(90);
    Corvane::Fields f = Keyed(keyer);
    EXPECT_EQ(f.coef[0], 1536);
    EXPECT_EQ(f.coef[2], 0);
    EXPECT_EQ(f.coef[4], 0);
    EXPECT_EQ(f.coef[6], 1536);  // doubled once from 768
    EXPECT_EQ(f.e1x, 14);
    EXPECT_EQ(f.e2x, 0);
    EXPECT_EQ(f.keyMode, 0);
    EXPECT_EQ(f.keyLimit1, 0x3FF);

    keyer.SetSensitivity(0);
    EXPECT_EQ(Keyed(keyer).e2x, 15);

    keyer.SetKeyGain(0);
    f = Keyed(keyer);
    // Without key gain the four key coefficients vanish, including the two that were 1536 above.
    for (int i : {0, 2, 4, 6})
        EXPECT_EQ(f.coef[i], 0) << i;
}

using Keying = PlayTest;

TEST_F(Keying, TheBoxKeysAColouredPicture) {
    // Blue on the left half of the video, grey on the right.
    box->SetVideoInput([](uint64_t, int, int width, uint8_t* y, uint8_t* c) {
        for (int x = 0; x < width; ++x) {
            y[x] = kVideoLuma;
            // Even columns of the left half carry 228 and odd ones the neutral 128, so only one
            // chroma component is coloured. Luma is the same everywhere, which leaves chroma as
            // the only thing to key on.
            c[x] = x < 360 ? (x & 1 ? 128 : 228) : 128;
        }
    });
    WriteGraphic([](int, int) { return 200; });
    kestor->SetVideoMode(KR_GRAPHIC_ONLY);
    EXPECT_EQ(Luma(100, 600), 200);

    ChromaKeyer keyer;
    keyer.SetMode(1);
    keyer.SetKeyGain(50);
    keyer.SetSensitivity(90);
    EXPECT_EQ(kestor->EnableChromaKeyer(), 1);
    EXPECT_EQ(kestor->SetChromaKeyValues(keyer), 1);
    // Column 100 lies in the coloured half and shows the graphic; column 600 lies in the grey half
    // and lets the video through. Inverting the key swaps the two.
    EXPECT_EQ(Luma(100, 100), 200);
    EXPECT_EQ(Luma(100, 600), kVideoLuma);

    keyer.SetInvertKey(1);
    kestor->SetChromaKeyValues(keyer);
    EXPECT_EQ(Luma(100, 100), kVideoLuma);
    EXPECT_EQ(Luma(100, 600), 200);

    // Neutral coefficients: the graphic everywhere again, the selects untouched.
    EXPECT_EQ(kestor->DisableChromaKeyer(), 1);
    EXPECT_EQ(Luma(100, 100), 200);
    EXPECT_EQ(Luma(100, 600), 200);
    // The shift binds tighter than the mask, so this compares bits 4 to 7 of register 22.
    EXPECT_EQ(box->CurrentMixerRegister(22) >> 4 & 15, 4);
}

}  // namespace
