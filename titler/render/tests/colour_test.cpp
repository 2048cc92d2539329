// Colours as the user makes them in K text (rgb, hsv, yuv, component, the named colours), their
// stored form and equality, the texts that re-create them, and the fixed-point colour helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/PREFERENCE.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "eval_kit.h"
#include "imaging/FBUF.h"
#include "lang/KPlayer.h"
#include "lang/KPTR.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/MEMFILE.h"
#include "render/HSVA.h"
#include "render/KCOLOR.h"
#include "scene/FACE.h"

namespace {

// Makes colours by evaluating K text and checks the KCOLOR that results: its packed value, its
// form number, its three values and opacity, its archive bytes and the text that makes it again.
// ColourReal takes a command's number and Colour its object, while ColourArgb builds the packed
// values to compare with. Translucent results depend on the shaped-video preference, which these
// tests expect to be on, so the test that turns it off puts it back. The later tests go below the
// commands, to HSVA with its scales of 0 to 1024, the lookup tables and the alpha taken from
// another FBUF.
double ColourReal(const char* text) {
    KVAL result;
    kval_copy(eval_command_text(text), &result);
    return kval_double(&result);
}

// Null stands both for text that made nothing and for an object of another class, since the cast
// fails quietly in either case. Callers that go on to use the colour should assert it first.
KPTR<KCOLOR> Colour(const char* text) {
    KPTR<KOBJ> object = Eval(text);
    return KPTR<KCOLOR>(dynamic_cast<KCOLOR*>(object.Get()));
}

// RGBA lists its members as blue, green, red, alpha, so the arguments are turned round here. In
// the packed value alpha is the top byte, which is why the tests read it with a shift by 24.
uint32_t ColourArgb(int a, int r, int g, int b) { return RGBA{uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)}.Value(); }

TEST(Colours, CommandsWithAndWithoutClip) {
    struct Case {
        const char* text;
        const char* error;  // empty: made
        // Zero leaves the packed value unchecked, for rows where only the form matters.
        uint32_t packed;
        // The forms are 1 for rgb, 2 for hsv, 3 for hsl, 4 for yuv and 5 for ntsc. Rows that
        // expect an error do not use it.
        int form;
    } cases[] = {
        {"rgb 100 0 0", "", ColourArgb(255, 255, 0, 0), 1},
        {"rgb 100 0 0 50", "", ColourArgb(128, 127, 0, 0), 1},
        {"rgb 120 0 0", "[rgb:red]  must be between 0 and 100", 0, 0},
        {"rgb 120 0 0 -clip", "", ColourArgb(255, 255, 0, 0), 1},
        {"rgb 0 -1 0 -clip", "", ColourArgb(255, 0, 0, 0), 1},
        {"rgb 0 0 0 opacity=101", "[rgb:opacity]  must be between 0 and 100", 0, 0},
        {"hsv 400 50 50", "[hsv:hue]  must be between 0 and 360", 0, 0},
        {"hsv 10 101 50", "[hsv:saturation]  must be between 0 and 100", 0, 0},
        {"hsv 120 100 100", "", ColourArgb(255, 0, 255, 0), 2},
        {"hsv 400 100 100 -clip", "", ColourArgb(255, 255, 0, 0), 2},
        {"hsv 0 0 50 space=hsl", "", 0, 3},
        // The video spaces keep their own forms, the three numbers read as Y, U and V.
        {"hsv 120 100 100 space=yuv", "", 0, 4},
        {"hsv 120 100 100 space=ntsc", "", 0, 5},
        // A value left out is the no-value number: over the top of every range.
        {"rgb 50", "[rgb:green]  must be between 0 and 100", 0, 0},
        {"rgb 50 -clip", "", 0, 1},
        {"hsv 10 -clip", "", 0, 2},
        {"yuv 100", "[yuv:u]  must be between -112 and +112", 0, 0},
        {"yuv 100 -clip", "", 0, 4},
        {"yuv 10 0 0", "[yuv:y]  Y must be in the range 16-235", 0, 0},
        {"yuv 16 113 0", "[yuv:u]  must be between -112 and +112", 0, 0},
        {"yuv 16 0 -113", "[yuv:v]  must be between -112 and +112", 0, 0},
        {"yuv 16 0 0", "", ColourArgb(255, 0, 0, 0), 4},
        {"yuv 235 0 0", "", ColourArgb(255, 255, 255, 255), 4},
        {"yuv 10 0 0 -clip", "", ColourArgb(255, 0, 0, 0), 4},
        {"yuv 128 0 0 opacity=150", "[yuv:opacity]  must be between 0 and 100", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
        // A refused command has no colour to look at, so these rows end with the comparison of the
        // error text.
        if (*c.error)
            continue;
        KPTR<KCOLOR> made = Colour(c.text);
        ASSERT_TRUE(made) << c.text;
        EXPECT_EQ(made->m_form, c.form) << c.text;
        if (c.packed) {
            EXPECT_EQ(made->GetPacked(), c.packed) << c.text;
        }
    }
    // The clipped values are the range's ends.
    EXPECT_DOUBLE_EQ(Colour("hsv 400 50 50 -clip")->m_first, 1.0);
    EXPECT_DOUBLE_EQ(Colour("hsv 10 -clip")->m_third, 1.0);
    EXPECT_DOUBLE_EQ(Colour("rgb 50 -clip")->m_second, 1.0);
    // The rgb and hsv numbers are kept as fractions of their range, so 50 percent is 0.5 and a hue
    // held at 360 is 1.0. The yuv forms keep the numbers in their own units, and so 112 and 120
    // come back unchanged.
    EXPECT_DOUBLE_EQ(Colour("rgb 50 -clip")->m_first, 0.5);
    EXPECT_DOUBLE_EQ(Colour("yuv 100 -clip")->m_third, 112);
    EXPECT_DOUBLE_EQ(Colour("hsv 120 50 25 space=yuv")->m_first, 120);
    EXPECT_DOUBLE_EQ(Colour("yuv 10 200 -200 -clip")->m_second, 112);
    // The hsl form goes through YCbCr: a grey of value 50 is a mid grey.
    EXPECT_NEAR(Colour("hsv 0 0 50 space=hsl")->GetRgba().red, 128, 3);
}

TEST(Colours, AColourOutsideTheRgbGamutIsMadeAndReported) {
    // The status text is shared and stays until replaced, so it is emptied first; a message left
    // by an earlier test could otherwise be taken for this one.
    StatusStore("");
    // Each number is at the end of its own range, so -clip has nothing to cut. Only together do
    // they leave RGB: Y 235 is already full white, and the chroma pushes red above it.
    KPTR<KCOLOR> outside = Colour("yuv 235 112 112 -clip");
    ASSERT_TRUE(outside);
    CString expected;
    load_string(expected, 2321);
    // The message is loaded by its number so that the test does not depend on its wording. It must
    // not be empty, or the comparison below would pass with no report made.
    EXPECT_FALSE(expected.IsEmpty());
    EXPECT_EQ(std::string(StatusBuffer()), std::string(expected));
    StatusStore("");
    // A grey lies inside the gamut, so making it must leave the emptied status alone.
    Colour("yuv 128 0 0");
    EXPECT_EQ(std::string(StatusBuffer()), "");
}

TEST(Colours, NamedColours) {
    struct Case {
        const char* name;
        // The six hues reach only 191, about three quarters of 255, so @red is a darker colour
        // than rgb 100 0 0.
        uint32_t packed;
    } cases[] = {
        {"black", ColourArgb(255, 0, 0, 0)},        {"light_grey", ColourArgb(255, 192, 192, 192)},
        {"grey", ColourArgb(255, 128, 128, 128)},   {"dark_grey", ColourArgb(255, 64, 64, 64)},
        {"clear", ColourArgb(0, 0, 0, 0)},          {"white", ColourArgb(255, 255, 255, 255)},
        {"red", ColourArgb(255, 191, 0, 0)},        {"green", ColourArgb(255, 0, 191, 0)},
        {"blue", ColourArgb(255, 0, 0, 191)},       {"yellow", ColourArgb(255, 191, 191, 0)},
        {"cyan", ColourArgb(255, 0, 191, 191)},     {"magenta", ColourArgb(255, 191, 0, 191)},
    };
    for (const Case& c : cases) {
        KPTR<KCOLOR> colour = Colour(("@" + std::string(c.name)).c_str());
        ASSERT_TRUE(colour) << c.name;
        EXPECT_EQ(colour->GetPacked(), c.packed) << c.name;
        EXPECT_EQ(colour->m_form, 1) << c.name;
    }
    // The packed zero could also come from a premultiplied black, so the stored opacity is checked
    // as well.
    EXPECT_EQ(Colour("@clear")->m_opacity, 0);
}

TEST(Colours, ComponentsBySpace) {
    struct Case {
        const char* text;
        double value;
        // Zero asks for the exact number. The 2 degrees for the hsl hue allow for the whole-number
        // steps of U and V, from which the angle is taken.
        double tolerance;
    } cases[] = {
        {"component (rgb 50 25 0) red space=original", 50, 1e-9},
        {"component (rgb 50 25 0) green", 25, 1e-9},
        // From the packed colour 127, 63, 0: hue 84 of 1024.
        {"component (rgb 50 25 0) hue", 84 * 360.0 / 1024, 1e-9},
        // Through YCbCr the hue is the angle from +U towards +V: U -36, V 33.
        {"component (rgb 50 25 0) hue space=hsl", 137, 2},
        {"component (rgb 50 25 0) saturation", 100, 1e-9},
        {"component (hsv 200 40 60) hue", 200, 1e-9},
        {"component (hsv 200 40 60) saturation", 40, 1e-9},
        {"component (hsv 200 40 60) value", 60, 1e-9},
        {"component (hsv 120 100 100) green", 100, 1e-9},
        {"component (yuv 100 10 -20) u", 10, 1e-9},
        {"component (yuv 100 10 -20) v", -20, 1e-9},
        {"component @white y", 235, 0},
        {"component @white u", 0, 0},
        {"component (rgb 0 0 0 opacity=30) alpha", 30, 1e-9},
        {"component (hsv 10 20 30 opacity=75) alpha", 75, 1e-9},
    };
    // The plain hue row pins the path through the 8-bit colour: 84 * 360 / 1024 is 29.53 degrees,
    // while the unrounded 50, 25, 0 would give 30 and miss the narrow tolerance.
    for (const Case& c : cases)
        EXPECT_NEAR(ColourReal(c.text), c.value, c.tolerance) << c.text;
    // The number 3 is no colour, so there is no component to take from it.
    EXPECT_NE(ErrorOf("component 3 red"), "");
}

std::vector<BYTE> Stored(KCOLOR& colour) {
    MEMFILE file;
    {
        // The archive buffers what it is given and flushes when it is destroyed. The inner block
        // ends it before the length is taken; otherwise bytes could be missing.
        CArchive ar(&file, CArchive::store);
        colour.Serialize(ar);
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

KPTR<KCOLOR> Loaded(const std::vector<BYTE>& bytes) {
    MEMFILE file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the file position at the end, so without this the archive would find nothing
    // to read.
    file.SeekToBegin();
    KPTR<KCOLOR> colour = new KCOLOR;
    CArchive ar(&file, CArchive::load);
    colour->Serialize(ar);
    return colour;
}

TEST(Colours, StoredFormAndEqualityIgnoringThePackedValue) {
    KPTR<KCOLOR> colour = Colour("hsv 200 40 60 opacity=80");
    std::vector<BYTE> bytes = Stored(*colour);
    // Schema word, packed colour, three values, opacity, form.
    ASSERT_EQ(bytes.size(), 2u + 4 + 8 * 4 + 1);
    // This is the low byte of the schema word, as Windows stores words with the low byte first.
    // The last byte is the form, 2 for hsv.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes.back(), 2);
    // Offset 2 is the first byte behind the schema word. Flipping all its bits makes the packed
    // colour differ whatever it was before.
    bytes[2] ^= 0xFF;  // another packed colour in the file
    KPTR<KCOLOR> loaded = Loaded(bytes);
    EXPECT_NE(loaded->GetPacked(), colour->GetPacked());  // taken as read
    EXPECT_TRUE(loaded->IsEqual(colour));
    EXPECT_TRUE(colour->IsEqual(loaded));
    EXPECT_FALSE(colour->IsEqual(Colour("hsv 200 40 61 opacity=80")));
    // The same three numbers in another form are another colour, so equality has to compare the
    // form too.
    EXPECT_FALSE(colour->IsEqual(Colour("hsv 200 40 60 opacity=80 space=hsl")));
    KPTR<KOBJ> copy = colour->Dup();
    EXPECT_TRUE(colour->IsEqual(copy));
    EXPECT_EQ(static_cast<KCOLOR*>(copy.Get())->GetGroup(), 21);
}

TEST(Colours, StoredValuesOutOfEveryRangeStillConvert) {
    // A damaged file: values far outside their ranges, and not numbers at all.
    for (double v : {1e300, -1e300, std::nan("")}) {
        // Form 9 is none of the five that the commands make, so the conversions also have to cope
        // with an unknown form byte.
        for (BYTE form : {1, 2, 3, 4, 5, 9}) {
            KPTR<KCOLOR> colour = new KCOLOR;
            colour->m_form = form;
            colour->m_first = colour->m_second = colour->m_third = colour->m_opacity = v;
            const uint32_t packed = colour->ToRgba();
            // The alpha comes out as full for each of the three values, the large negative one and
            // the NaN included.
            EXPECT_EQ(packed >> 24, 255u) << form;
            // These results are not compared. What counts is that each call returns, since turning
            // such doubles into integers without a range check is undefined in C++. The loop also
            // relies on the component numbers being consecutive from KC_Y to KC_ALPHA.
            for (int component = KC_Y; component <= KC_ALPHA; component++)
                colour->GetComponent(component, 0);
            HSVA hsva;
            hsva.FromColor(*colour);
            hsva.ToRgba();
            colour->Set(form, v, v, v, v);
        }
    }
}

TEST(Colours, TextsThatRecreateThem) {
    struct Case {
        const char* made;
        int flags;
        // Numbers are rounded to two decimals and lose their trailing zeros but keep the point:
        // 12.345 becomes 12.35 and 50 becomes "50.". The opacity is printed when it is not full,
        // so 40 and 0 appear while 100 is left out.
        const char* text;
    } cases[] = {
        {"rgb 12.345 50 0", 0, "rgb 12.35 50. 0."},
        {"rgb 100 0 0 opacity=40", 0, "rgb 100. 0. 0. 40."},
        {"rgb 100 0 0 opacity=0", 0, "rgb 100. 0. 0. 0."},
        {"hsv 120 50 25", 0, "hsv 120. 50. 25."},
        {"hsv 120 50 25 space=hsl", 0, "hsv 120. 50. 25. space=hsl"},
        {"yuv 100 10 -20", 0, "yuv 100. 10. -20."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(kobj_action_text(Colour(c.made), c.flags)), c.text) << c.made;
    // Inside the texts for the recorder and the channel, colours are clipped; the recorder's text
    // gives any colour as rgb.
    KPTR<KOBJ> face = Eval("face (hsv 120 100 100)");
    ASSERT_TRUE(face);
    const std::string plain = static_cast<LPCSTR>(kobj_action_text(face, 0));
    // Bit 0x40 asks for the channel's text and 0x08 for the recorder's. The colour sits inside a
    // face here because the tested change applies to colours within another object's text.
    const std::string channel = static_cast<LPCSTR>(kobj_action_text(face, 0x40));
    const std::string recorder = static_cast<LPCSTR>(kobj_action_text(face, 0x08));
    EXPECT_NE(plain.find("(hsv 120. 100. 100.)"), std::string::npos) << plain;
    EXPECT_NE(channel.find("(hsv 120. 100. 100. -clip)"), std::string::npos) << channel;
    EXPECT_NE(recorder.find("(rgb 0. 100. 0. -clip)"), std::string::npos) << recorder;
    // The recorder's rgb is the packed colour's channels as they are: premultiplied under shaped
    // video, so a half-transparent green echoes its halved channel.
    ASSERT_TRUE(GetPreference()->m_shapedVideo);
    KPTR<KOBJ> halfFace = Eval("face (hsv 120 100 100 opacity=50)");
    ASSERT_TRUE(halfFace);
    KPTR<KCOLOR> half = Colour("hsv 120 100 100 opacity=50");
    const double green = half->GetRgba().green * 100.0 / 255;
    // Proves that the channel really is halved before it serves as the expected number: 127 of 255
    // is 49.8 percent, where an unweighted green would give 100.
    EXPECT_LT(green, 51);
    const std::string echo = static_cast<LPCSTR>(kobj_action_text(halfFace, 0x08));
    const size_t at = echo.find("(rgb ");
    ASSERT_NE(at, std::string::npos) << echo;
    // The values start at -1 so that a number which was not read cannot pass for the expected 0.
    double r = -1, g = -1, b = -1, opacity = -1;
    // Four numbers must be read, so a text without the opacity stops the test here.
    ASSERT_EQ(std::sscanf(echo.c_str() + at, "(rgb %lf %lf %lf %lf", &r, &g, &b, &opacity), 4) << echo;
    EXPECT_EQ(r, 0);
    EXPECT_NEAR(g, green, 0.01) << echo;
    EXPECT_EQ(b, 0);
    EXPECT_NEAR(opacity, 50, 0.01) << echo;
    // Each text makes an equal colour again.
    for (const Case& c : cases) {
        KPTR<KCOLOR> made = Colour(c.made);
        KPTR<KCOLOR> again = Colour(kobj_action_text(made, 0));
        ASSERT_TRUE(again) << c.made;
        // The packed values are compared, not the stored numbers, which the text has rounded. Red
        // 12.345 returns as 12.35, but as channels these are 31.48 and 31.49 of 255, the same
        // 8-bit step.
        EXPECT_EQ(again->GetPacked(), made->GetPacked()) << c.made;
    }
}

TEST(Colours, ShapedVideoPremultipliesTranslucentColours) {
    PREFERENCE* preference = GetPreference();
    // Half opacity is 127.5 of 255, kept as alpha 128, and each white channel is halved to 127.
    // With the preference off the alpha is the same but the channels stay at 255.
    EXPECT_EQ(Colour("rgb 100 100 100 opacity=50")->GetPacked(), ColourArgb(128, 127, 127, 127));
    preference->m_shapedVideo = 0;
    EXPECT_EQ(Colour("rgb 100 100 100 opacity=50")->GetPacked(), ColourArgb(128, 255, 255, 255));
    // The preference is shared by the whole process, and the test of the re-created texts asserts
    // that it is on.
    preference->m_shapedVideo = 1;
    EXPECT_EQ(preference->GetWindowColor(), ColourArgb(255, 64, 64, 64));
}

TEST(ColourHelpers, HsvaFromAndToPackedColours) {
    HSVA green;
    green.FromRgba(ColourArgb(255, 0, 255, 0));
    // Green lies a third of the way round the hue circle, and 1024 / 3 is 341. Hue, saturation and
    // value run to 1024 here, while the alpha keeps its 8-bit value of 255.
    EXPECT_EQ(green, (HSVA{341, 1024, 1024, 255}));
    // Black keeps hue and saturation, a grey keeps the hue.
    HSVA kept{100, 500, 700, 9};
    kept.FromRgba(ColourArgb(200, 0, 0, 0));
    EXPECT_EQ(kept, (HSVA{100, 500, 0, 200}));
    kept.FromRgba(ColourArgb(255, 128, 128, 128));
    // The value is 128 * 1024 / 255, which is 514. The hue 100 is still the one set at the start,
    // having passed through both conversions.
    EXPECT_EQ(kept, (HSVA{100, 0, 514, 255}));
    // A grey keeps the record's alpha; a colour is opaque.
    EXPECT_EQ((HSVA{0, 0, 1024, 77}).ToRgba(), ColourArgb(77, 255, 255, 255));
    EXPECT_EQ((HSVA{682, 1024, 1024, 77}).ToRgba() >> 24, 255u);
    // Round trips stay within the 8-bit steps of the tables.
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 85) {
                // The steps 51, 17 and 85 all divide 255, so the loops reach both ends of each
                // channel, and 384 colours in all make the round trip.
                HSVA h;
                h.FromRgba(ColourArgb(255, r, g, b));
                const RGBA back = RGBA::FromValue(h.ToRgba());
                // The 6 is a limit on the three channel errors added together, not on each of
                // them.
                EXPECT_LE(std::abs(back.red - r) + std::abs(back.green - g) + std::abs(back.blue - b), 6)
                    << r << " " << g << " " << b;
            }
    HSVA capped;
    // Set caps all four members at 1024, the alpha included, and leaves the 5, which is in range,
    // as it is.
    capped.Set(2000, 1025, 5, 3000);
    EXPECT_EQ(capped, (HSVA{1024, 1024, 5, 1024}));
    EXPECT_DOUBLE_EQ(green.GetHueDegrees(), 341 * 360.0 / 1024);
    EXPECT_DOUBLE_EQ(green.GetAlphaPercent(), 100);
}

TEST(ColourHelpers, TablesEndsAndTheChromaEdge) {
    using namespace colour_tables;
    EXPECT_EQ(From1024(0), 0);
    EXPECT_EQ(From1024(1024), 255);
    EXPECT_EQ(To1024(255), 1024);
    EXPECT_EQ(LumaFrom8(0), 16);
    EXPECT_EQ(LumaFrom8(255), 235);
    EXPECT_EQ(ChromaFrom8(0), -112);
    EXPECT_EQ(ChromaFrom8(128), 0);
    EXPECT_EQ(ChromaFrom8(255), 112);
    EXPECT_EQ(EightFromLuma(15), 0);
    EXPECT_EQ(EightFromLuma(16), 0);
    // Luma 16 to 235 is stretched over 0 to 255: 218 of 219 steps make 253.8, rounded to 254. The
    // 15 below the range is held at 0.
    EXPECT_EQ(EightFromLuma(234), 254);
    EXPECT_EQ(EightFromLuma(235), 255);
    // Just below the chroma range the result is the signed byte's lowest value, -128, although
    // -112 itself gives -126. At the top, 112 and 113 both give 127.
    EXPECT_EQ(EightFromChroma(-113), -128);
    EXPECT_EQ(EightFromChroma(-112), -126);
    EXPECT_EQ(EightFromChroma(0), 0);
    EXPECT_EQ(EightFromChroma(112), 127);
    EXPECT_EQ(EightFromChroma(113), 127);
    // Angles are in whole degrees and the results are scaled so that 1024 stands for 1.
    EXPECT_EQ(Cosine(0), 1024);
    EXPECT_EQ(Cosine(90), 0);
    EXPECT_EQ(Sine(90), 1024);
    EXPECT_EQ(Sine(360), 0);
    EXPECT_EQ(Cosine(180), -1024);
    // Full saturation along the U axis reaches one past the chroma table: it is held at its end.
    const uint32_t edge = HsvToYuv(HSVA{0, 1024, 1024, 255});
    EXPECT_EQ(static_cast<int8_t>(edge >> 16), 112);
    EXPECT_EQ(static_cast<int8_t>(edge >> 24), 0);
    EXPECT_EQ(static_cast<int>((edge >> 8) & 0xFF), 235);
    EXPECT_EQ(edge & 0xFF, 255u);
    // Through YCbCr and back, hue and value survive within a few steps.
    for (int hue : {0, 170, 341, 512, 682, 853}) {
        HSVA h{hue, 900, 800, 255}, back;
        YuvToHsv(HsvToYuv(h), back);
        // Hue is a circle, so a hue of 0 may come back close to 1024. The remainder makes such a
        // gap small again: 1023 counts as 2.
        EXPECT_LE(std::abs(back.hue - hue) % 1021, 12) << hue;
        EXPECT_NEAR(back.value, 800, 8) << hue;
        EXPECT_NEAR(back.saturation, 900, 16) << hue;
    }
    HSVA grey;
    RgbToHsvThroughYuv(ColourArgb(255, 128, 128, 128), grey);
    EXPECT_EQ(grey.saturation, 0);
    EXPECT_EQ(grey.hue, 0);
}

TEST(ColourHelpers, AlphaFromTheValueOfAnotherBuffer) {
    KPTR<FBUF> picture = new FBUF(3, 1), key = new FBUF(3, 1), small = new FBUF(2, 1);
    for (int x = 0; x < 3; x++)
        picture->SetPixel(x, 0, ColourArgb(255, 200, 100, 50));
    // The key pixels are all opaque, so the new alpha can only come from their brightness.
    key->SetPixel(0, 0, ColourArgb(255, 255, 255, 255));
    key->SetPixel(1, 0, ColourArgb(255, 0, 0, 0));
    key->SetPixel(2, 0, ColourArgb(255, 128, 128, 128));
    picture->SetAlphaFromValue(key);
    // White: Y 235, value 1020 of 1024, alpha 254; black: 0.
    EXPECT_EQ(picture->GetPixel(0, 0), ColourArgb(254, 198, 99, 49));
    // With no alpha the weighted channels vanish too, so the whole pixel is zero and not just its
    // top byte.
    EXPECT_EQ(picture->GetPixel(1, 0), 0u);
    EXPECT_NEAR(picture->GetPixel(2, 0) >> 24, 127, 2);
    // Buffers of another size are left alone.
    const uint32_t before = picture->GetPixel(0, 0);
    picture->SetAlphaFromValue(small);
    EXPECT_EQ(picture->GetPixel(0, 0), before);
}

}  // namespace
