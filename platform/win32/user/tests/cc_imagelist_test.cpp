/*
 * Checks image lists by drawing their images into small memory bitmaps and reading single pixels
 * back. Stripes builds source pictures whose colours tell one image from the next, the list under
 * test takes them in, and a Canvas of a contrasting colour receives the drawing, so an untouched
 * pixel can be told from a drawn one. The tests cover cutting, removal, masks, growth, icons,
 * blending and copying. Bitmaps, icons and lists are plain handles that the test bodies release
 * themselves, while Canvas cleans up after itself.
 */
#include "cc_kit.h"

namespace {

// A memory canvas to draw into and read back.
class Canvas {
public:
    Canvas(int w, int h, COLORREF fill) : dc_(CreateCompatibleDC(nullptr)) {
        HDC screen = GetDC(nullptr);
        // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap,
        // and one compatible with it would lose the colours.
        bm_ = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        // The DC's original bitmap is kept so that the destructor can put it back.
        old_ = SelectObject(dc_, bm_);
        RECT r{0, 0, w, h};
        HBRUSH b = CreateSolidBrush(fill);
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    ~Canvas() {
        // The order matters: a bitmap cannot be deleted while it is selected into a DC, so the old
        // one goes back in first.
        SelectObject(dc_, old_);
        DeleteObject(bm_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_;
    HBITMAP bm_;
    HGDIOBJ old_;
};

// A device-dependent bitmap made of vertical stripes, each `width` pixels of one colour; the
// pixel at (1, 1) of every stripe is `dot` when given.
HBITMAP Stripes(const std::vector<COLORREF>& colors, int width, int height,
                COLORREF dot = CLR_NONE) {
    HDC screen = GetDC(nullptr);
    // Three colours at width 4 give a bitmap 12 pixels wide, which a list of 4-pixel images cuts
    // into three.
    HBITMAP bm = CreateCompatibleBitmap(screen, width * static_cast<int>(colors.size()), height);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    for (size_t i = 0; i < colors.size(); ++i) {
        RECT r{static_cast<int>(i) * width, 0, static_cast<int>(i + 1) * width, height};
        HBRUSH b = CreateSolidBrush(colors[i]);
        FillRect(dc, &r, b);
        DeleteObject(b);
        if (dot != CLR_NONE)
            SetPixel(dc, static_cast<int>(i) * width + 1, 1, dot);
    }
    // Deselected before returning, because a bitmap can be selected into one DC at a time and the
    // caller will pass it on. The caller owns it and must delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

const COLORREF kCcImagelistRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
               kCcImagelistWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kKey = RGB(255, 0, 255);

class ImageListTest : public usertest::UserTest {};

TEST_F(ImageListTest, APictureIsCutIntoImagesOfTheListWidth) {
    HIMAGELIST l = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
    ASSERT_NE(l, nullptr);
    HBITMAP three = Stripes({kCcImagelistRed, kGreen, kBlue}, 4, 4);
    EXPECT_EQ(ImageList_Add(l, three, nullptr), 0);
    // Add returns the index of the first image it made. The 12-pixel picture yields three images,
    // so the first call returns 0, the second 3, and the count becomes 6.
    EXPECT_EQ(ImageList_Add(l, three, nullptr), 3);
    EXPECT_EQ(ImageList_GetImageCount(l), 6);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(l, &cx, &cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 4);

    // Removing one moves the later ones down.
    EXPECT_TRUE(ImageList_Remove(l, 1));
    EXPECT_EQ(ImageList_GetImageCount(l), 5);
    Canvas c(8, 8, kCcImagelistWhite);
    // After the removal the order is red, blue, red, green, blue, so index 1 is now blue. Drawn at
    // (2, 2), the 4 x 4 image covers pixels 2 to 5 both ways, and (6, 6) is the first one outside
    // it.
    EXPECT_TRUE(ImageList_Draw(l, 1, c.dc(), 2, 2, ILD_NORMAL));
    EXPECT_EQ(c.at(2, 2), kBlue);
    EXPECT_EQ(c.at(5, 5), kBlue);
    EXPECT_EQ(c.at(6, 6), kCcImagelistWhite);  // drawn at its own size only
    // Five images remain, with indices 0 to 4, so 5 is the first index to be refused.
    EXPECT_FALSE(ImageList_Draw(l, 5, c.dc(), 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Remove(l, 7));

    EXPECT_TRUE(ImageList_RemoveAll(l));
    EXPECT_EQ(ImageList_GetImageCount(l), 0);
    EXPECT_TRUE(ImageList_Destroy(l));
    DeleteObject(three);
    // A destroyed list is no list.
    EXPECT_EQ(ImageList_GetImageCount(l), 0);
    EXPECT_EQ(ImageList_Add(l, three, nullptr), -1);
    EXPECT_FALSE(ImageList_Destroy(l));
    EXPECT_EQ(ImageList_Create(0, 4, ILC_COLOR32, 1, 1), nullptr);
}

TEST_F(ImageListTest, MaskedImagesShowWhatIsBehindOrTheBackgroundColour) {
    HIMAGELIST l = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
    // Both stripes are the key colour with one green dot, so each of the two images is transparent
    // everywhere but at (1, 1).
    HBITMAP pic = Stripes({kKey, kKey}, 4, 4, kGreen);
    EXPECT_EQ(ImageList_AddMasked(l, pic, kKey), 0);
    EXPECT_EQ(ImageList_GetImageCount(l), 2);
    {
        Canvas c(4, 4, kCcImagelistRed);
        ImageList_Draw(l, 1, c.dc(), 0, 0, ILD_TRANSPARENT);
        EXPECT_EQ(c.at(1, 1), kGreen);
        EXPECT_EQ(c.at(0, 0), kCcImagelistRed);
        EXPECT_EQ(c.at(3, 3), kCcImagelistRed);
    }
    // With a background colour, normal drawing fills the masked pixels with it; the explicit
    // colours of DrawEx override it.
    EXPECT_EQ(ImageList_SetBkColor(l, kBlue), CLR_NONE);
    EXPECT_EQ(ImageList_GetBkColor(l), kBlue);
    {
        Canvas c(4, 4, kCcImagelistRed);
        ImageList_Draw(l, 0, c.dc(), 0, 0, ILD_NORMAL);
        EXPECT_EQ(c.at(0, 0), kBlue);
        EXPECT_EQ(c.at(1, 1), kGreen);
        // A width and height of 0 mean the whole image.
        ImageList_DrawEx(l, 0, c.dc(), 0, 0, 0, 0, kCcImagelistWhite, CLR_DEFAULT, ILD_NORMAL);
        EXPECT_EQ(c.at(0, 0), kCcImagelistWhite);
        ImageList_DrawEx(l, 0, c.dc(), 0, 0, 2, 2, CLR_NONE, CLR_DEFAULT, ILD_NORMAL);
    }
    // The mask itself: black where the image is, white where it is not.
    {
        Canvas c(4, 4, kCcImagelistRed);
        ImageList_Draw(l, 0, c.dc(), 0, 0, ILD_MASK);
        EXPECT_EQ(c.at(1, 1), kBlack);
        EXPECT_EQ(c.at(2, 2), kCcImagelistWhite);
    }
    // The image information names the strip and the image's place in it.
    IMAGEINFO info{};
    ASSERT_TRUE(ImageList_GetImageInfo(l, 1, &info));
    EXPECT_NE(info.hbmImage, nullptr);
    EXPECT_NE(info.hbmMask, nullptr);
    // The images are stacked downwards in the strip: image 1 of height 4 takes the rows from 4 up
    // to, but not including, 8.
    EXPECT_EQ(info.rcImage.top, 4);
    EXPECT_EQ(info.rcImage.bottom, 8);
    ImageList_Destroy(l);

    // A list without a mask draws everything, whatever the key colour.
    HIMAGELIST plain = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
    ImageList_AddMasked(plain, pic, kKey);
    Canvas c(4, 4, kCcImagelistRed);
    ImageList_Draw(plain, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.at(0, 0), kKey);
    ImageList_Destroy(plain);
    DeleteObject(pic);
}

TEST_F(ImageListTest, ThumbnailListsOfDeviceDependentBitmapsGrowAndReplace) {
    // As the browse dialog keeps its thumbnails: 64 x 48 pictures, placeholders replaced later.
    HIMAGELIST l = ImageList_Create(64, 48, ILC_COLORDDB, 2, 1);
    HBITMAP placeholder = Stripes({RGB(128, 128, 128)}, 64, 48);
    // The list is created with room for two images and a growth step of one, so five additions
    // make it grow repeatedly.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ImageList_Add(l, placeholder, nullptr), i);
    HBITMAP rendered = Stripes({RGB(10, 200, 30)}, 64, 48, kCcImagelistWhite);
    EXPECT_TRUE(ImageList_Replace(l, 3, rendered, nullptr));
    // Replace does not append: with five images, index 5 is out of range and fails.
    EXPECT_FALSE(ImageList_Replace(l, 5, rendered, nullptr));
    Canvas c(64, 48, kBlack);
    ImageList_Draw(l, 3, c.dc(), 0, 0, ILD_NORMAL);
    // The white dot at (1, 1) and the far corner at (63, 47) together show that the whole picture
    // was replaced, not just a part of it.
    EXPECT_EQ(c.at(1, 1), kCcImagelistWhite);
    EXPECT_EQ(c.at(63, 47), RGB(10, 200, 30));
    ImageList_Draw(l, 4, c.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.at(1, 1), RGB(128, 128, 128));
    ImageList_Destroy(l);
    DeleteObject(placeholder);
    DeleteObject(rendered);
}

TEST_F(ImageListTest, IconsGoInWithTheirMaskAndComeBackOut) {
    // A 4 x 4 icon: white, with a transparent left half.
    BYTE andBits[4 * 2] = {0xC0, 0, 0xC0, 0, 0xC0, 0, 0xC0, 0};  // 1 = transparent
    // Rows of a one-bit bitmap are padded to two bytes, hence the zero after each 0xC0. The top
    // two bits of 0xC0 are set, which marks the two left pixels as transparent.
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, andBits);
    // The transparent half is black, because the colour bits are combined with the background by
    // XOR and black leaves it unchanged.
    HBITMAP color = Stripes({kBlack, kCcImagelistWhite}, 2, 4);
    ICONINFO ii{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    HIMAGELIST l = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
    EXPECT_EQ(ImageList_AddIcon(l, icon), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(l, 0, icon), 0);
    // The list holds one image, so index 3 names nothing and the call reports -1.
    EXPECT_EQ(ImageList_ReplaceIcon(l, 3, icon), -1);
    {
        Canvas c(4, 4, kCcImagelistRed);
        ImageList_Draw(l, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
        EXPECT_EQ(c.at(0, 2), kCcImagelistRed);
        EXPECT_EQ(c.at(3, 2), kCcImagelistWhite);
    }
    // GetIcon makes a new icon that the caller must destroy, separate from the one put in.
    HICON back = ImageList_GetIcon(l, 0, ILD_NORMAL);
    ASSERT_NE(back, nullptr);
    Canvas c(4, 4, kCcImagelistRed);
    DrawIconEx(c.dc(), 0, 0, back, 4, 4, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(c.at(0, 2), kCcImagelistRed);
    EXPECT_EQ(c.at(3, 2), kCcImagelistWhite);
    DestroyIcon(back);
    DestroyIcon(icon);
    DeleteObject(mask);
    DeleteObject(color);
    ImageList_Destroy(l);
}

TEST_F(ImageListTest, SelectedImagesBlendHalfWayToTheHighlight) {
    HIMAGELIST l = ImageList_Create(2, 2, ILC_COLOR32, 1, 1);
    HBITMAP pic = Stripes({RGB(200, 0, 100)}, 2, 2);
    ImageList_Add(l, pic, nullptr);
    Canvas c(2, 2, kBlack);
    ImageList_DrawEx(l, 0, c.dc(), 0, 0, 0, 0, CLR_NONE, RGB(0, 100, 200), ILD_BLEND50);
    // Half image and half highlight: (200 + 0) / 2 = 100, (0 + 100) / 2 = 50 and (100 + 200) / 2 =
    // 150.
    EXPECT_EQ(c.at(0, 0), RGB(100, 50, 150));
    ImageList_DrawEx(l, 0, c.dc(), 0, 0, 0, 0, CLR_NONE, RGB(0, 100, 200), ILD_BLEND25);
    // Three quarters image and one quarter highlight: 150 + 0, 0 + 25 and 75 + 50. The result does
    // not depend on the first drawing still on the canvas.
    EXPECT_EQ(c.at(0, 0), RGB(150, 25, 125));
    ImageList_Destroy(l);
    DeleteObject(pic);
}

TEST_F(ImageListTest, CopiesAndDuplicatesKeepTheImages) {
    HIMAGELIST l = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
    HBITMAP pic = Stripes({kCcImagelistRed, kGreen}, 2, 2);
    ImageList_AddMasked(l, pic, CLR_NONE);
    // Swapping within one list turns red, green into green, red, which is the order the duplicate
    // must show below.
    EXPECT_TRUE(ImageList_Copy(l, 0, l, 1, ILCF_SWAP));
    HIMAGELIST d = ImageList_Duplicate(l);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(d), 2);
    Canvas c(2, 2, kBlack);
    ImageList_Draw(d, 0, c.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(c.at(0, 0), kGreen);
    ImageList_Draw(d, 1, c.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(c.at(0, 0), kCcImagelistRed);
    EXPECT_FALSE(ImageList_Copy(d, 0, l, 1, ILCF_MOVE));  // only within one list
    // The duplicate is a list of its own and needs its own destroy call.
    ImageList_Destroy(d);
    ImageList_Destroy(l);
    DeleteObject(pic);
}

}  // namespace
