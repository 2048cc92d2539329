// The small imaging values: colours, the legal-colour test, video rows, world rectangles and
// bitmap views.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/FDib.h"
#include "imaging/RGBA.h"
#include "imaging/WRECT.h"
#include "render/HARDWARE.h"

namespace {

// Arguments run blue, green, red, alpha, the order of the RGBA fields, and each int is cut to its
// low byte.
RGBA Colour(int b, int g, int r, int a) {
    return RGBA{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r),
                static_cast<uint8_t>(a)};
}

// Value() packs alpha in the top byte, then red, green and blue. At alpha 128 premultiplying takes
// 200, 100, 50 to 100, 50, 25, while unpremultiplying takes 50 to 100 and 100 to 199.
TEST(Colours, PremultiplyOverAndScale) {
    struct Case {
        RGBA in;
        uint32_t premultiplied, unpremultiplied;
    } cases[] = {
        {Colour(200, 100, 50, 0), 0, 0x003264C8},  // alpha 0: premultiply clears, unpremultiply keeps
        {Colour(200, 100, 50, 255), 0xFF3264C8, 0xFF3264C8},
        {Colour(200, 100, 50, 128), 0x80193264, 0x8064C7FF},  // 200 above alpha 128 saturates
    };
    for (const Case& c : cases) {
        // Both calls change the colour in place, so each direction starts from its own copy.
        RGBA p = c.in, u = c.in;
        p.Premultiply();
        u.Unpremultiply();
        EXPECT_EQ(p.Value(), c.premultiplied);
        EXPECT_EQ(u.Value(), c.unpremultiplied);
    }
    RGBA half = Colour(64, 0, 128, 128);
    half.Over(rgba_white);
    EXPECT_EQ(half.alpha, 255);
    // The colour on top is already premultiplied, so its blue of 64 is added whole; only the white
    // below is weighted, by 255 - 128 = 127. That gives 64 + 127 = 191.
    EXPECT_EQ(half.blue, 64 + ((255 * 127 + 128) >> 8));
    RGBA clear = rgba_clear;
    clear.Over(rgba_red);
    EXPECT_EQ(clear.Value(), rgba_red.Value());
    RGBA opaque = rgba_blue;
    opaque.Over(rgba_red);
    EXPECT_EQ(opaque.Value(), rgba_blue.Value());

    RGBA s = Colour(10, 20, 30, 255);
    // Alpha scales along with the colours and rounds to nearest: 127.5 becomes 128.
    s.Scale(0.5);
    EXPECT_EQ(s.Value(), Colour(5, 10, 15, 128).Value());
    RGBA c;
    // Red sits in the low byte here and blue in the third, the reverse of Value(). SetRGB also
    // makes the colour opaque, and GetRGB leaves alpha out.
    c.SetRGB(0x00112233);
    EXPECT_EQ(c.red, 0x33);
    EXPECT_EQ(c.blue, 0x11);
    EXPECT_EQ(c.alpha, 255);
    EXPECT_EQ(c.GetRGB(), 0x00112233u);
    EXPECT_TRUE(rgba_light_grey.IsLight());
    EXPECT_FALSE(rgba_dark_grey.IsLight());
    EXPECT_EQ(rgba_yellow_75.red, 191);
    // A premultiplied component may equal alpha but not exceed it.
    EXPECT_TRUE(Colour(10, 10, 10, 10).IsValidPremultiplied());
    EXPECT_FALSE(Colour(11, 10, 10, 10).IsValidPremultiplied());
}

TEST(Colours, LegalForBroadcast) {
    // This record does not belong to the test, so the changes made through h outlast it; the
    // closing lines set standard 4 again.
    HARDWARE* h = GetHardware();
    // With no standard prepared the limit is 0: only green up to 204 passes, and making a
    // colour legal does nothing (it would never end).
    h->video_standard = 4;
    EXPECT_TRUE(Colour(255, 204, 255, 255).IsVideoLegal());
    EXPECT_FALSE(rgba_white.IsVideoLegal());
    RGBA y = rgba_yellow;
    y.MakeVideoLegal();
    EXPECT_EQ(y.Value(), rgba_yellow.Value());

    HARDWARE pal;
    pal.video_standard = 3;
    pal.pal_out_composite_gamma = 1;
    // The table is built from a local record, so h keeps its own settings while the limit becomes
    // 117, a peak level of 1.17.
    RGBA::PrepareLegalTable(&pal);
    EXPECT_EQ(RGBA::LegalLimit(), 117);
    EXPECT_NEAR(rgba_yellow.GetPeakLevel(), 1.34, 0.01);
    EXPECT_NEAR(rgba_white.GetPeakLevel(), 1.0, 1e-12);
    // y is still full yellow, at about 1.34. It must come down to 1.17 with red kept at 255 and
    // blue raised above 0, so the colour is paled and not just darkened.
    y.MakeVideoLegal();
    EXPECT_LE(y.GetPeakLevel(), 1.17);
    EXPECT_GT(y.blue, 0);
    EXPECT_EQ(y.red, 255);

    // The board in force: PAL with its 2.8 gamma.
    h->video_standard = 6;
    h->pal_out_composite_gamma = 0;
    EXPECT_TRUE(rgba_white.IsVideoLegal());
    EXPECT_FALSE(rgba_yellow.IsVideoLegal());
    h->video_standard = 4;
    h->pal_out_composite_gamma = 1;
}

TEST(Colours, VideoRows) {
    // Black, white, red, blue; then an odd pixel that stays.
    const std::vector<RGBA> in = {rgba_black, rgba_white, rgba_red, rgba_red, rgba_blue};
    // Five pixels of four bytes. The 0xEE fill shows up a write to the fifth pixel, which has no
    // partner.
    std::vector<uint8_t> yuva(20, 0xEE), back(20, 0xEE);
    // In each output pixel byte 1 is luma, byte 2 chroma and byte 3 alpha; the two pixels of a
    // pair share their averaged chroma.
    bgra_row_to_yuva(reinterpret_cast<const uint8_t*>(in.data()), yuva.data(), 5);
    EXPECT_EQ(yuva[0], 0);
    EXPECT_EQ(yuva[1], 16);   // black
    EXPECT_EQ(yuva[5], 235);  // white
    EXPECT_EQ(yuva[2], 128);  // grey average: no chroma
    EXPECT_EQ(yuva[6], 128);
    EXPECT_EQ(yuva[3], 255);
    EXPECT_EQ(yuva[16], 0xEE);
    yuva_row_to_bgra(yuva.data(), back.data(), 5);
    for (int i = 8; i < 16; i++)  // the red pair comes back within a step
        EXPECT_NEAR(back[static_cast<size_t>(i)], reinterpret_cast<const uint8_t*>(in.data())[i], 2) << i;
    EXPECT_EQ(back[16], 0xEE);
    // Luma below 16 converts as 16.
    const uint8_t dark[8] = {0, 3, 128, 255, 0, 16, 128, 255};
    // Lumas 3 and 16 must both give blue 0.
    uint8_t out[8];
    yuva_row_to_bgra(dark, out, 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[4], 0);
}

TEST(WorldRects, UnionIntersectContainAndTransform) {
    WRECT a, b, d;
    // Set takes left, top, right, bottom, and y grows upward, so top is the larger number.
    a.Set(0, 10, 10, 0);
    b.Set(20, 30, 30, 20);
    EXPECT_FALSE(d.SetIntersection(a, b));
    EXPECT_TRUE(d.right == d.left || d.bottom == d.top);
    EXPECT_TRUE(d.SetUnion(a, b));
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.top, 30);
    WRECT empty;
    // An empty operand is ignored; were its zeros joined in, left would be 0 and not 20.
    EXPECT_TRUE(d.SetUnion(empty, b));
    EXPECT_EQ(d.left, 20);
    // The left and top edges belong to the rectangle, the right and bottom edges do not.
    EXPECT_TRUE(a.Contains(0, 10));
    EXPECT_FALSE(a.Contains(10, 5));
    EXPECT_FALSE(a.Contains(5, 0));
    a.Inflate(1, 2);
    EXPECT_EQ(a.top, 12);
    EXPECT_EQ(a.bottom, -2);
    D4MATRIX m;
    m.SetEuler(90, 0, 0);
    WRECT r;
    r.Set(0, 2, 4, 0);
    // A quarter turn sends (x, y) to (-y, x). Corner (0, 2) goes to (-2, 0) and (4, 0) to (0, 4),
    // and the result is the upright box around the turned corners.
    r.Transform(m);
    EXPECT_NEAR(r.left, -2, 1e-12);
    EXPECT_NEAR(r.top, 4, 1e-12);
    EXPECT_NEAR(r.right, 0, 1e-12);
    EXPECT_NEAR(r.bottom, 0, 1e-12);
    EXPECT_EQ(r.Center().y, 2);
    D4MATRIX s;
    s.SetScale(2, 4, 1);
    s.m30 = 10;
    WRECT back;
    // The matrix maps x to 2x + 10 and y to 4y, so undoing it gives left (10 - 10) / 2 = 0, right
    // (14 - 10) / 2 = 2 and top 8 / 4 = 2.
    back.FromIrectInvertMatrix(RECT{10, 8, 14, 0}, s);
    EXPECT_EQ(back.left, 0);
    EXPECT_EQ(back.top, 2);
    EXPECT_EQ(back.right, 2);
    // A zero x scale cannot be inverted, and the result falls back to a default WRECT.
    s.m00 = 0;
    back.FromIrectInvertMatrix(RECT{10, 8, 14, 0}, s);
    EXPECT_TRUE(back.IsEqual(WRECT{}));
}

TEST(BitmapViews, SizesAndPixelAddresses) {
    // The vector starts zeroed, so header fields not set below are 0.
    std::vector<uint8_t> block(40 + 12 + 4 * 3 * 2);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    h->biSize = 40;
    h->biWidth = 3;
    h->biHeight = 2;
    h->biBitCount = 16;
    FDib bottomUp(h);
    EXPECT_EQ(bottomUp.GetColorTableSize(), 12);
    // Three 16-bit pixels take 6 bytes, and rows are padded to a multiple of four.
    EXPECT_EQ(bottomUp.GetStride(), 8);
    EXPECT_EQ(bottomUp.GetTotalSize(), 40 + 12 + 16);
    // With a positive height the rows are stored bottom first, so the top row is the second one, 8
    // bytes past the pixel start at 40 + 12 = 52.
    EXPECT_EQ(bottomUp.PixelAddress(0, 0), block.data() + 52 + 8);
    EXPECT_EQ(bottomUp.PixelAddress(3, 0), nullptr);
    // A negative height means the top row comes first; pixel 1 is then just 2 bytes in.
    h->biHeight = -2;
    EXPECT_EQ(FDib(h).PixelAddress(1, 0), block.data() + 52 + 2);
    FDib none(nullptr);
    EXPECT_EQ(none.GetBits(), nullptr);
    EXPECT_EQ(none.GetTotalSize(), 0);
}

}  // namespace
