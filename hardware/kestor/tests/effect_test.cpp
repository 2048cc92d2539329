/*
 * Checks transition effects at three levels: the descriptor tables, the mixer image computed for
 * one step, and whole compiled lists played field by field on a simulated box. A step runs from 0
 * to 1000 between a start state and a full state, and both the shell tests and the playing tests
 * rest on that scale. Playing tests load an effect first, then run its in-part and out-part, and
 * compare the field index, mixer registers and output luma at chosen fields. The field numbers
 * follow from the list layout: initial pair, in-fields, full pair, out-fields, final pair.
 */
#include <gtest/gtest.h>

#include "EffectState.h"
#include "FadeDescriptor.h"
#include "KestorEffect.h"
#include "KestorEffectEngine.h"
#include "PlayFixture.h"
#include "SlideDescriptor.h"
#include "WipeDescriptor.h"

namespace {

constexpr int kGraphicLuma = 200;

TEST(EffectTables, LookupsByTypeAndName) {
    const WipeDescriptor* down = WipeDescriptor::FindInWipeDescriptor(KR_WIPE_DOWN);
    EXPECT_EQ(down, &WipeDescriptor::_in_wipe_descriptor[0]);
    EXPECT_EQ(down->y2, 0);
    EXPECT_EQ(WipeDescriptor::FindOutWipeDescriptor(KR_WIPE_DOWN), &WipeDescriptor::_out_wipe_descriptor[1]);
    // An unknown type yields the "none" row rather than null, so the result can be dereferenced
    // directly.
    EXPECT_EQ(WipeDescriptor::FindInWipeDescriptor(static_cast<KR_WIPE_TYPE>(99))->type, KR_NO_WIPE);
    EXPECT_EQ(WipeDescriptor::_in_wipe_descriptor[20].type, KR_WIPE_GAMMA);
    EXPECT_EQ(WipeDescriptor::_out_wipe_descriptor[18].invert, 1);
    // Names compare exactly.
    EXPECT_EQ(WipeDescriptor::FindInWipeType("Down"), KR_NO_WIPE);
    EXPECT_EQ(WipeDescriptor::FindInWipeType("down"), KR_WIPE_DOWN);
    EXPECT_EQ(WipeDescriptor::FindOutWipeType("bottom right sides"), KR_WIPE_BOTTOM_RIGHT_SIDES);

    // An out-slide "down" ends where the "up" row starts.
    const SlideDescriptor* out = SlideDescriptor::FindOutSlideDescriptor(KR_SLIDE_DOWN);
    EXPECT_STREQ(out->name, "up");
    EXPECT_EQ(out->dy, -1000);
    EXPECT_EQ(SlideDescriptor::FindInSlideDescriptor(static_cast<KR_SLIDE_TYPE>(42))->type, KR_NO_SLIDE);
    // Fading the graphic out ends where fading it in starts, so the out lookup answers with the
    // graphic-in row.
    EXPECT_EQ(FadeDescriptor::FindOutFadeDescriptor(KR_FADE_GRAPHIC_OUT)->type, KR_FADE_GRAPHIC_IN);
    EXPECT_EQ(FadeDescriptor::FindInFadeDescriptor(static_cast<KR_FADE_TYPE>(9))->type, KR_NO_FADE);
}

// The states and mixer images need an engine, not a box.
class EffectShells : public ::testing::Test {
protected:
    EffectShells() : engine(0, 0), effects(&engine) {}

    // Runs one step through the whole path: Init gives the state at the effect's far end, Reset
    // the full picture, Interpolate the state between them, and BuildShell its mixer image. Unpack
    // must come last, because the tests read the decoded m_fields.
    Corvane::Fields Shell(KR_WIPE_TYPE wipe, KR_FADE_TYPE fade, int step, int direction = 0) {
        EffectState start, full, state;
        start.Init(&engine, direction, 15, wipe, KR_NO_SLIDE, fade, 0);
        full.Reset(&engine);
        state = start;
        state.Interpolate(start, full, step);
        Corvane shell;
        effects.BuildShell(shell, state);
        shell.Unpack();
        return shell.m_fields;
    }

    // Declared before effects, whose constructor takes its address; members are built in
    // declaration order.
    KestorHardware engine;
    KestorEffectEngine effects;
};

TEST_F(EffectShells, WipeDownHalfWayWithItsSoftEdge) {
    EffectState start, full, half;
    start.Init(&engine, 0, 15, KR_WIPE_DOWN, KR_NO_SLIDE, KR_NO_FADE, 0);
    full.Reset(&engine);
    half.Interpolate(start, full, 500);
    EXPECT_EQ(half.m_left, 135);
    EXPECT_EQ(half.m_top, 20);
    EXPECT_EQ(half.m_right, 853);
    EXPECT_EQ(half.m_bottom, 259);
    EXPECT_EQ(half.m_softness, 10);
    const Corvane::Fields f = Shell(KR_WIPE_DOWN, KR_NO_FADE, 500);
    // A softness of 10 pushes the left, top and right edges out by 9 (135 - 9 = 126, 20 - 9 = 11,
    // 853 + 9 = 862). The bottom edge stays at 259.
    EXPECT_EQ(f.windowLeft, 126);
    EXPECT_EQ(f.windowTop, 11);
    EXPECT_EQ(f.windowRight, 862);
    EXPECT_EQ(f.windowBottom, 259);
    EXPECT_EQ(f.keySource, 2);
    // The gain falls as the edge gets softer: 0xFF00 / 10 = 6528, stored as high byte 25 and low
    // byte 128.
    EXPECT_EQ(f.keyGainHigh << 8 | f.keyGainLow, 0xFF00 / 10);
    // At its start the window is empty and the graphic is off.
    EXPECT_EQ(Shell(KR_WIPE_DOWN, KR_NO_FADE, 0).graphicLevel, 0);
}

TEST_F(EffectShells, FadesAndAlphaWipes) {
    struct Case {
        KR_WIPE_TYPE wipe;
        KR_FADE_TYPE fade;
        int step, graphic, image, keySource, keyOffset, gainHigh, invert;
    };
    // Levels run to 128, so step 250 of a graphic fade gives 128 * 250 / 1000 = 32. An alpha wipe
    // at 500 has the key offset 511 - 500 * 255 / 1000 = 384. Beta counts from the other end and
    // inverts: at 250 it uses 750, giving 511 - 191 = 320. At steps 0 and 1000 the alpha wipe goes
    // back to key source 2 with offset 0.
    const Case cases[] = {
        {KR_NO_WIPE, KR_FADE_GRAPHIC_IN, 250, 32, 128, 2, 0, 0xFF00 / 10 >> 8, 0},
        {KR_NO_WIPE, KR_FADE_VIDEO_IN, 500, 0, 64, 2, 0, 0xFF00 / 10 >> 8, 0},
        {KR_WIPE_ALPHA, KR_NO_FADE, 500, 128, 128, 0, 511 - 127, 32, 0},
        {KR_WIPE_BETA, KR_NO_FADE, 250, 128, 128, 0, 511 - 750 * 255 / 1000, 32, 1},
        {KR_WIPE_ALPHA, KR_NO_FADE, 1000, 128, 128, 2, 0, 255, 0},
        {KR_WIPE_ALPHA, KR_NO_FADE, 0, 0, 128, 2, 0, 255, 0},
        {KR_WIPE_GAMMA, KR_NO_FADE, 500, 128, 128, 0, (1 - 127) & 0x1FF, 31, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wipe " << c.wipe << " fade " << c.fade << " step " << c.step);
        const Corvane::Fields f = Shell(c.wipe, c.fade, c.step);
        EXPECT_EQ(f.graphicLevel, c.graphic);
        EXPECT_EQ(f.imageLevel, c.image);
        EXPECT_EQ(f.keySource, c.keySource);
        // The offset is a nine-bit field, so gamma's negative value wraps: 1 - 127 = -126 is held
        // as 386.
        EXPECT_EQ(f.keyOffset, c.keyOffset);
        EXPECT_EQ(f.keyGainHigh, c.gainHigh);
        EXPECT_EQ(f.invert, c.invert);
    }
}

TEST_F(EffectShells, SlidesStartOffFrame) {
    EffectState in, out;
    in.Init(&engine, 0, 10, KR_NO_WIPE, KR_SLIDE_RIGHT, KR_NO_FADE, 0);
    // A positive offset starts the display further into the picture, which shifts the graphic left
    // or up. 720 therefore hides it one frame width to the left, ready to move right.
    EXPECT_EQ(in.m_offsetX, 720);
    out.Init(&engine, 1, 10, KR_NO_WIPE, KR_SLIDE_DOWN, KR_NO_FADE, 1);
    // The table's -1000 is in thousandths of the frame: -1000 * 480 / 1000 = -480, one frame
    // height down.
    EXPECT_EQ(out.m_offsetY, -480);
    EXPECT_EQ(out.m_endLevel, 1000);
}

using Effects = PlayTest;

TEST_F(Effects, FieldCountsOfTheCompiledList) {
    KestorEffect effect(*kestor);
    struct Case {
        int in, out, fields;
    };
    // A transition of n frames takes 2n - 1 fields, and one of zero frames takes a single field.
    // For 0 and 15 that is 2 + 1 + 2 + 29 + 2 = 36, where the 3 in the table is the single field
    // plus the full pair.
    for (const Case& c : {Case{0, 15, 2 + 3 + 29 + 2}, Case{15, 0, 2 + 29 + 2 + 3}, Case{30, 30, 2 + 59 + 2 + 59 + 2}}) {
        effect.SetInEffect(c.in, KR_WIPE_DOWN, KR_NO_SLIDE, KR_NO_FADE, 0);
        effect.SetOutEffect(c.out, KR_WIPE_UP, KR_NO_SLIDE, KR_NO_FADE, 0);
        ASSERT_EQ(effect.Load(), 1);
        EXPECT_EQ(Hw().m_fieldList.GetFieldCount(), c.fields) << c.in << " " << c.out;
        EXPECT_EQ(Hw().GetErrorCode(), KR_ERR_NONE);
    }
    // The final pair goes back to the start in the in-effect's mode.
    const FieldListBuilder& list = Hw().m_fieldList;
    // A link holds the word index of the field to go to, and 0 is where the first field starts.
    EXPECT_EQ(list.GetWords()[list.GetWordCount() - 1], 0u);
}

TEST_F(Effects, AListTooLongIsRefusedAndTheOldOneStays) {
    KestorEffect effect(*kestor);
    // These lengths would need 2 + 399 + 2 + 399 + 2 = 804 fields.
    effect.SetInEffect(200, KR_WIPE_DOWN, KR_NO_SLIDE, KR_NO_FADE, 0);
    effect.SetOutEffect(200, KR_WIPE_UP, KR_NO_SLIDE, KR_NO_FADE, 0);
    EXPECT_EQ(effect.Load(), 0);
    EXPECT_EQ(Hw().GetErrorCode(), KR_ERR_EFFECT_TOO_LONG);
    EXPECT_EQ(Hw().m_fieldList.GetFieldCount(), 2);
}

TEST_F(Effects, WipePlayedFieldByField) {
    WriteGraphic([](int, int) { return kGraphicLuma; });
    kestor->SetVideoMode(KR_GRAPHIC_ONLY);
    KestorEffect effect(*kestor);
    effect.SetInEffect(15, KR_WIPE_DOWN, KR_NO_SLIDE, KR_NO_FADE, 0);
    effect.SetOutEffect(15, KR_WIPE_UP, KR_NO_SLIDE, KR_NO_FADE, 0);
    ASSERT_EQ(effect.Load(), 1);

    // Loaded: the init pair loops and shows the video only.
    for (int n = 0; n < 6; ++n) {
        // 17 ms is just over one NTSC field, so the six advances go round the pair several times.
        plat::Clock::Advance(17);
        EXPECT_LE(FieldIndex(), 1);
    }
    EXPECT_EQ(Luma(100, 360), kVideoLuma);

    effect.RunInEffect();
    // In-field k of 30 sits at index k + 1 and shows step 1000 * k / 30, so indexes 2, 16 and 30
    // show steps 33, 500 and 966.
    PlayTo(2);  // in-field 1, step 33: softness 6
    EXPECT_EQ(box->CurrentMixerRegister(7), (0xFF00 / 6) >> 8);
    PlayTo(16);  // in-field 15, step 500: the top half is in, with a soft edge of ten lines
    EXPECT_EQ(Luma(100, 360), kGraphicLuma);
    EXPECT_EQ(Luma(300, 360), kVideoLuma);
    // The soft edge runs on below the window (bottom 259), the graphic fading out over ten lines.
    EXPECT_EQ(Luma(258 - 20, 360), kGraphicLuma);
    const int d = (20 + 243) - 259 + 1;  // lines below the window's bottom edge
    EXPECT_EQ(Luma(243, 360), 16 + ((kGraphicLuma - 16) * (10 - d) + (kVideoLuma - 16) * d + 5) / 10);
    // Here d would be 10, which leaves the graphic no weight.
    EXPECT_EQ(Luma(259 + 9 - 20, 360), kVideoLuma);

    // The full pair holds, with the softness of the last in-field (step 966: 6).
    PlayTo(31);
    for (int n = 0; n < 10; ++n) {
        plat::Clock::Advance(17);
        EXPECT_GE(FieldIndex(), 31);
        EXPECT_LE(FieldIndex(), 32);
    }
    EXPECT_EQ(Luma(470, 10), kGraphicLuma);
    EXPECT_EQ(box->CurrentMixerRegister(7), (0xFF00 / 6) >> 8);

    effect.RunOutEffect();
    PlayTo(33 + 14);  // out-field 15, step 500: the graphic has gone up to the middle
    EXPECT_EQ(Luma(100, 360), kGraphicLuma);
    EXPECT_EQ(Luma(300, 360), kVideoLuma);
    PlayTo(33 + 29);  // the final pair: video only, held
    plat::Clock::Advance(200);
    EXPECT_GE(FieldIndex(), 33 + 29);
    EXPECT_EQ(Luma(100, 360), kVideoLuma);

    // The in-effect starts over from the init pair.
    effect.RunInEffect();
    PlayTo(16);
    EXPECT_EQ(Luma(100, 360), kGraphicLuma);
}

TEST_F(Effects, FullFieldsKeepTheResetSoftnessWithoutAnInTransition) {
    KestorEffect effect(*kestor);
    effect.SetInEffect(0, KR_WIPE_DOWN, KR_NO_SLIDE, KR_NO_FADE, 0);
    effect.SetOutEffect(10, KR_WIPE_UP, KR_NO_SLIDE, KR_NO_FADE, 0);
    ASSERT_EQ(effect.Load(), 1);
    effect.RunInEffect();
    PlayTo(3);
    // 0xFF is the high byte of 0xFF00 / 1, that is, a softness of 1.
    EXPECT_EQ(box->CurrentMixerRegister(7), 0xFF);
    plat::Clock::Advance(100);
    EXPECT_GE(FieldIndex(), 3);  // the full fields 3 and 4 loop
}

TEST_F(Effects, FadeAndSlidePlayed) {
    // Luma depends on the column, so a sideways shift shows up as a different value.
    WriteGraphic([](int x, int) { return 20 + x % 200; });
    kestor->SetVideoMode(KR_GRAPHIC_ONLY);
    KestorEffect effect(*kestor);
    effect.SetInEffect(10, KR_NO_WIPE, KR_NO_SLIDE, KR_FADE_GRAPHIC_IN, 0);
    effect.SetOutEffect(10, KR_NO_WIPE, KR_SLIDE_RIGHT, KR_NO_FADE, 0);
    ASSERT_EQ(effect.Load(), 1);
    effect.RunInEffect();
    PlayTo(2 + 4);  // in-field 5 of 20, step 250: a quarter of the graphic
    const int g = 20 + 100 % 200;
    // A graphic level of 32 out of 128 leaves 96 for the video, and the 64 rounds. With g = 120
    // the graphic adds (120 - 16) * 32 / 128 = 26.
    EXPECT_EQ(Luma(101, 100), 16 + ((g - 16) * 32 + (kVideoLuma - 16) * 96 + 64) / 128);

    PlayTo(2 + 19 + 1);
    effect.RunOutEffect();
    // Out-field 10 of 20, step 500: the graphic has moved half a frame to the right; the left half
    // is video.
    PlayTo(2 + 19 + 2 + 9);
    EXPECT_EQ(Luma(101, 600), 20 + (600 - 360) % 200);
    EXPECT_EQ(Luma(100, 600), 20 + (600 - 360) % 200);
    EXPECT_EQ(Luma(100, 100), kVideoLuma);
}

TEST_F(Effects, AlphaWipeSweepsThroughThePattern) {
    WriteGraphic([](int, int) { return kGraphicLuma; });
    // The mask rises from 0 at the left to 255 at the right: column 600 holds 212 and column 100
    // holds 35, on either side of the midpoint reached at step 500.
    WriteAlphaMask([](int x, int) { return x * 255 / 719; });
    kestor->SetVideoMode(KR_GRAPHIC_ONLY);
    KestorEffect effect(*kestor);
    effect.SetInEffect(15, KR_WIPE_ALPHA, KR_NO_SLIDE, KR_NO_FADE, 0);
    effect.SetOutEffect(15, KR_WIPE_ALPHA, KR_NO_SLIDE, KR_NO_FADE, 0);
    ASSERT_EQ(effect.Load(), 1);
    effect.RunInEffect();
    PlayTo(16);  // step 500: the pattern's brighter half (its early switching moments) shows the graphic
    EXPECT_EQ(Luma(100, 600), kGraphicLuma);
    EXPECT_EQ(Luma(100, 100), kVideoLuma);
    PlayTo(31);
    EXPECT_EQ(Luma(100, 100), kGraphicLuma);
}

TEST_F(Effects, ShowStepBypassesTheList) {
    KestorEffect effect(*kestor);
    effect.SetInEffect(15, KR_WIPE_DOWN, KR_NO_SLIDE, KR_NO_FADE, 0);
    EXPECT_EQ(effect.ShowInStep(500), 1);
    EXPECT_EQ(box->CurrentMixerRegister(10), 259);
    EXPECT_EQ(box->CurrentMixerRegister(11), 11);
    EXPECT_TRUE(Hw().m_fieldList.IsStill(0, 0, 0, 0));
    effect.SetOutEffect(15, KR_NO_WIPE, KR_SLIDE_RIGHT, KR_NO_FADE, 0);
    EXPECT_EQ(effect.ShowOutStep(500), 1);
    // A negative offset moves the graphic right, here by half of 720 columns.
    EXPECT_TRUE(Hw().m_fieldList.IsStill(0, 0, -360, 0));
}

}  // namespace
