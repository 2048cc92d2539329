// Graphic assets: pictures padded to 4:3 in their top-left colour and scaled, the opacity of
// titles and of plain pictures, the thumbnail made once per size and depth, the red fill for what
// cannot be read, and the names of the kinds with and without the titler.
#include "titler_kit.h"
#include "content/GraphicAsset.h"
#include "shell/StringUtil.h"

using namespace titler_kit;

namespace {

// A picture of the size in the colour with a block of another colour in its middle third.
void SavePicture(const char* path, int width, int height, COLORREF ground, COLORREF block) {
    Dib picture(width, height, 24);
    picture.Set(ground);
    // Integer thirds, with right and bottom exclusive: 160 by 120 gives a block from (53, 40) up
    // to but not including (106, 80). The sharp-corner checks at (53, 40) and (52, 39) below
    // depend on this rounding.
    CRect middle(width / 3, height / 3, width * 2 / 3, height * 2 / 3);
    picture.Set(block, &middle);
    ASSERT_TRUE(picture.Save(path));
}

TEST(GraphicAssetPad, PadsToTheAspectInTheTopLeftColourAroundTheMiddle) {
    // The padded side is cut to a whole pixel: 400 * 4 / 3 = 533.3 gives 533, and 200 * 4 / 3 =
    // 266.7 gives 266. Too wide a picture grows in height instead: 640 * 3 / 4 = 480.
    struct Case {
        int width, height, paddedWidth, paddedHeight;
    } cases[] = {{400, 400, 533, 400}, {640, 240, 640, 480}, {160, 120, 160, 120}, {30, 200, 266, 200}};
    for (const Case& c : cases) {
        RefPtr<Dib> picture(new Dib(c.width, c.height, 24));
        picture->Set(RGB(0, 0, 200));
        // One odd pixel in the corner of a blue picture: a border in this colour can have come
        // from nowhere but that pixel.
        picture->SetPixel(0, 0, RGB(9, 8, 7));
        RefPtr<Dib> padded = GraphicAsset::PadToAspect(picture, 4, 3);
        ASSERT_TRUE(padded);
        EXPECT_EQ(padded->Width(), c.paddedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(padded->Height(), c.paddedHeight);
        // A picture already at 4:3 comes back as the same object, not a copy, so drawing into the
        // result would change the source too.
        if (c.paddedWidth == c.width && c.paddedHeight == c.height) {
            EXPECT_EQ(padded.Get(), picture.Get()) << "the picture itself";
            continue;
        }
        // The border is the top-left colour; the picture sits in the middle.
        EXPECT_EQ(padded->GetPixel(0, 0), RGB(9, 8, 7));
        // The far corner shows that the padding is split over both sides rather than added at one
        // end.
        EXPECT_EQ(padded->GetPixel(c.paddedWidth - 1, c.paddedHeight - 1), RGB(9, 8, 7));
        EXPECT_EQ(padded->GetPixel(c.paddedWidth / 2, c.paddedHeight / 2), RGB(0, 0, 200));
    }
}

class GraphicAssetTest : public TitlerTest {};

TEST_F(GraphicAssetTest, AnotherShapeIsPaddedThenScaledAndTheSameSizeIsTakenAsItIs) {
    SavePicture("C:\\square.bmp", 400, 400, RGB(250, 250, 0), RGB(0, 0, 250));
    RefPtr<GraphicAsset> square(GraphicAsset::GraphicAssetNamed("C:\\square.bmp"));
    // With a depth of 0 the 24-bit source stays at 24 bits.
    RefPtr<Dib> picture = square->GetDib(160, 120, 0, 1.0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->BitCount(), 24);
    EXPECT_EQ(picture->Width(), 160);
    EXPECT_EQ(picture->Height(), 120);
    // 533 by 400 scaled by 0.3: the picture 120 wide in the middle, the yellow ground at both sides.
    EXPECT_EQ(picture->GetPixel(2, 60), RGB(250, 250, 0));
    // The block spans columns 133 to 266 of the square, so about 199 to 332 after padding and 60
    // to 100 after scaling; column 80 lies well inside.
    EXPECT_EQ(picture->GetPixel(80, 60), RGB(0, 0, 250));
    EXPECT_EQ(picture->GetPixel(157, 60), RGB(250, 250, 0));

    SavePicture("C:\\same.bmp", 160, 120, RGB(1, 2, 3), RGB(4, 5, 6));
    RefPtr<GraphicAsset> same(GraphicAsset::GraphicAssetNamed("C:\\same.bmp"));
    RefPtr<Dib> exact = same->GetPicture(160, 120, 1.0);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->GetPixel(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(exact->GetPixel(80, 60), RGB(4, 5, 6));
    EXPECT_EQ(exact->GetPixel(53, 40), RGB(4, 5, 6)) << "not scaled: the block's corner is sharp";
    EXPECT_EQ(exact->GetPixel(52, 39), RGB(1, 2, 3));
}

TEST_F(GraphicAssetTest, APlainPictureIsKeyedByItsOwnColoursATitleHasTheLibrarysOpacity) {
    SavePicture("C:\\keyed.bmp", 64, 48, RGB(0, 0, 0), RGB(255, 0, 0));
    RefPtr<GraphicAsset> plain(GraphicAsset::GraphicAssetNamed("C:\\keyed.bmp"));
    // At 32 bits the fourth byte of a pixel is its opacity. The black ground must come out as 0
    // and the red block, columns 21 to 41 and rows 16 to 31, as 255.
    RefPtr<Dib> keyed = plain->GetDib(64, 48, 32, 1.0);
    ASSERT_TRUE(keyed);
    ASSERT_EQ(keyed->BitCount(), 32);
    EXPECT_EQ(keyed->PixelAddress(1, 1)[3], 0);
    EXPECT_EQ(keyed->PixelAddress(32, 24)[3], 255);

    const std::string record = StandInTitle("TV");
    // The record has to be in the library before SaveToFile, because the asset below knows the
    // title just by the path of the saved file.
    ASSERT_TRUE(titler->GetLibrary()->SetPrivateData(record.data(), static_cast<int>(record.size())));
    ASSERT_TRUE(titler->SaveToFile("C:\\tv.vtl"));
    RefPtr<GraphicAsset> title(GraphicAsset::GraphicAssetNamed("C:\\tv.vtl"));
    RefPtr<Dib> colour = title->GetDib(320, 240, 32, 1.0);
    ASSERT_TRUE(colour);
    Dib alpha;
    // The library's own 8-bit opacity is the reference: one byte per pixel here against the fourth
    // byte of each pixel in the asset's picture.
    ASSERT_TRUE(titler->RenderAlphaToDib(alpha, "C:\\tv.vtl", 320, 240));
    // Counting first and checking once keeps a mismatch from printing up to 76,800 failures, one
    // for each pixel of 320 by 240.
    int opaque = 0, differ = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const BYTE a = colour->PixelAddress(x, y)[3];
            opaque += a == 255;
            differ += a != alpha.PixelAddress(x, y)[0];
        }
    // Without this a blank title would pass, since two empty opacities agree everywhere.
    EXPECT_GT(opaque, 50);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(title->GetAlpha(320, 240, 1.0)->PixelAddress(0, 0)[0], 0);
}

TEST_F(GraphicAssetTest, TheThumbnailIsMadeOncePerSizeAndDepth) {
    SavePicture("C:\\thumb.bmp", 80, 60, RGB(10, 20, 30), RGB(40, 50, 60));
    RefPtr<GraphicAsset> asset(GraphicAsset::GraphicAssetNamed("C:\\thumb.bmp"));
    RefPtr<Dib> first = asset->GetThumbnail(40, 30, 24);
    ASSERT_TRUE(first);
    // Equal pointers, not equal pixels, prove that the second request was answered from the kept
    // thumbnail.
    EXPECT_EQ(asset->GetThumbnail(40, 30, 24).Get(), first.Get());
    RefPtr<Dib> deeper = asset->GetThumbnail(40, 30, 32);
    ASSERT_TRUE(deeper);
    // The test still holds a reference to the first thumbnail, so a new picture cannot reuse its
    // address and the comparison is reliable.
    EXPECT_NE(deeper.Get(), first.Get());
    EXPECT_EQ(deeper->BitCount(), 32);
    EXPECT_EQ(asset->GetThumbnail(40, 30, 32).Get(), deeper.Get());
}

TEST_F(GraphicAssetTest, WhatCannotBeReadIsRedAndTraced) {
    // Naming a file that does not exist still gives an asset; the failure shows when a picture is
    // asked for.
    RefPtr<GraphicAsset> missing(GraphicAsset::GraphicAssetNamed("C:\\gone.jpg"));
    RefPtr<Dib> picture = missing->GetPicture(32, 24, 1.0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetPixel(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(picture->GetPixel(31, 23), RGB(255, 0, 0));
    EXPECT_TRUE(Traced("GraphicAsset::GetDib: can't load C:\\gone.jpg"));
    Dib picon(16, 12, 24);
    // The picon call reports success although the file is missing, because the red fill counts as
    // a picture. Callers cannot detect a bad file from the result.
    EXPECT_TRUE(missing->CreatePicon(picon, NULL, 0));
    EXPECT_EQ(picon.GetPixel(8, 6), RGB(255, 0, 0));
    // A title the library cannot take is red as well.
    WriteBytes("C:\\broken.vtl", TitleFileBytes("x", "not the library's", NULL));
    RefPtr<GraphicAsset> broken(GraphicAsset::GraphicAssetNamed("C:\\broken.vtl"));
    EXPECT_EQ(broken->GetPicture(32, 24, 1.0)->GetPixel(0, 0), RGB(255, 0, 0));
    // A width of zero yields no picture at all, not a red one: the red fill stands for unreadable
    // content, not for an impossible size.
    EXPECT_FALSE(missing->GetPicture(0, 24, 1.0));
}

TEST_F(GraphicAssetTest, WithoutATitlerNoFileIsATitle) {
    const std::string record = StandInTitle("Named");
    titler->GetLibrary()->SetPrivateData(record.data(), static_cast<int>(record.size()));
    ASSERT_TRUE(titler->SaveToFile("C:\\named.vtl"));
    RefPtr<GraphicAsset> asset(GraphicAsset::GraphicAssetNamed("C:\\named.vtl"));
    RefPtr<Clip> overlay = model_kit::MakeClip(asset, 1, 0, 10);
    EXPECT_EQ(asset->GetTypeName(overlay), LoadResString(50741));
    // The same asset and clip are asked again after the view loses its titler, so the changed name
    // shows that the kind is worked out at each call and not fixed when the asset is made.
    delete view->m_pTitler;
    view->m_pTitler = NULL;
    EXPECT_EQ(asset->GetTypeName(overlay), LoadResString(50462));
    // With no clip to describe, a different string is returned from the one for the overlay clip.
    EXPECT_EQ(asset->GetTypeName(NULL), LoadResString(50461));
    EXPECT_FALSE(GraphicAsset::IsGraphicFile(".vtl"));
    // The extension is matched without regard to case, and ordinary pictures do not depend on the
    // titler.
    EXPECT_TRUE(GraphicAsset::IsGraphicFile(".JPG"));
}

}  // namespace
