// Palettes on an 8-bit screen: realization into the system palette, the identity palette that the
// editor builds over it, and what index a colour becomes.
#include <gtest/gtest.h>
#include <plat/gdi/Objects.h>

#include "core_fixture.h"

namespace {

std::shared_ptr<plat::gdi::Surface>& Screen8() {
    static auto s = [] {
        auto surface = std::make_shared<plat::gdi::Surface>(64, 48, 8);
        surface->ColorTable().resize(256, plat::gdi::PaletteEntry{0, 0, 0, 0});
        return surface;
    }();
    return s;
}

class GdiPalette : public ::testing::Test {
protected:
    void SetUp() override {
        plat::gdi::SetScreenProvider([] { return Screen8(); });
        screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        SetSystemPaletteUse(screen, SYSPAL_STATIC);
        DeleteDC(screen);
        plat::gdi::SetScreenProvider(nullptr);
    }
    HPALETTE MakePalette(int n, BYTE flags) {
        std::vector<uint8_t> buf(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = static_cast<WORD>(n);
        for (int i = 0; i < n; ++i)
            lp->palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE((i * 3) & 0xFF), flags};
        return CreatePalette(lp);
    }
    HDC screen = nullptr;
};

TEST_F(GdiPalette, ScreenReportsAPaletteDevice) {
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), 20);
    EXPECT_EQ(GetDeviceCaps(screen, NUMRESERVED), 20);
    PALETTEENTRY sys[256];
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 0, nullptr), 256u);
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, sys), 256u);
    EXPECT_EQ(sys[0].peRed, 0);
    EXPECT_EQ(sys[255].peRed, 255);
    EXPECT_EQ(sys[249].peRed, 255);  // the static red
    EXPECT_EQ(sys[249].peGreen, 0);
    EXPECT_EQ(GetSystemPaletteUse(screen), static_cast<UINT>(SYSPAL_STATIC));
    // A plain colour becomes the nearest static colour.
    EXPECT_EQ(SetPixel(screen, 0, 0, RGB(250, 10, 10)), RGB(255, 0, 0));
    EXPECT_EQ(Screen8()->GetRaw(0, 0), 249u);
}

// The editor's way: reset the system palette, realize, read it back, mark the free entries
// no-collapse and make the palette the system palette, then realize it as an identity palette.
TEST_F(GdiPalette, IdentityPaletteRealizesEntryForEntry) {
    HPALETTE pal = MakePalette(256, 0);
    EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_NOSTATIC), static_cast<UINT>(SYSPAL_STATIC));
    EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_STATIC), static_cast<UINT>(SYSPAL_NOSTATIC));
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    EXPECT_GT(RealizePalette(screen), 0u);
    SelectPalette(screen, old, FALSE);
    PALETTEENTRY sys[256];
    GetSystemPaletteEntries(screen, 0, 256, sys);
    for (int i = 0; i < 256; ++i)
        sys[i].peFlags = (i < 10 || i >= 246) ? 0 : PC_NOCOLLAPSE;
    EXPECT_TRUE(ResizePalette(pal, 256));
    EXPECT_EQ(SetPaletteEntries(pal, 0, 256, sys), 256u);

    SelectPalette(screen, pal, FALSE);
    RealizePalette(screen);
    PALETTEENTRY now[256];
    GetSystemPaletteEntries(screen, 0, 256, now);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(now[i].peRed, sys[i].peRed) << i;
        EXPECT_EQ(now[i].peBlue, sys[i].peBlue) << i;
    }
    // Palette indices and palette-relative colours reach the same system index.
    for (int i : {0, 9, 10, 100, 245, 246, 255}) {
        SetPixel(screen, 1, 1, PALETTEINDEX(i));
        EXPECT_EQ(Screen8()->GetRaw(1, 1), static_cast<uint32_t>(i));
    }
    SetPixel(screen, 2, 2, PALETTERGB(sys[100].peRed, sys[100].peGreen, sys[100].peBlue));
    EXPECT_EQ(Screen8()->GetRaw(2, 2), 100u);
    EXPECT_EQ(
        GetNearestColor(screen, PALETTERGB(sys[100].peRed, sys[100].peGreen, sys[100].peBlue + 1)),
        RGB(sys[100].peRed, sys[100].peGreen, sys[100].peBlue));
    // The screen's own table is the system palette.
    EXPECT_EQ(Screen8()->ColorTable()[100].red, sys[100].peRed);
    // Realizing it again changes nothing.
    EXPECT_EQ(RealizePalette(screen), 0u);
    // A blit of an 8-bit section with the palette's colours keeps the indices.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info{{sizeof(BITMAPINFOHEADER), 4, -1, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, {}};
    for (int i = 0; i < 256; ++i)
        info.c[i] = RGBQUAD{sys[i].peBlue, sys[i].peGreen, sys[i].peRed, 0};
    const uint8_t px[4] = {12, 77, 200, 245};
    SetDIBitsToDevice(screen, 0, 5, 4, 1, 0, 0, 0, 1, px, reinterpret_cast<BITMAPINFO*>(&info),
                      DIB_RGB_COLORS);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Screen8()->GetRaw(x, 5), px[x]);
    SelectPalette(screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
}

TEST_F(GdiPalette, BackgroundPalettesTakeOnlyFreeEntries) {
    HPALETTE fore = MakePalette(236, PC_NOCOLLAPSE);  // fills every free entry
    SelectPalette(screen, fore, FALSE);
    EXPECT_EQ(RealizePalette(screen), 236u);
    HDC other = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    struct {
        WORD version, count;
        PALETTEENTRY e[1];
    } lp{0x300, 1, {{1, 2, 250, 0}}};
    HPALETTE back = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    SelectPalette(other, back, TRUE);
    EXPECT_EQ(RealizePalette(other), 0u);  // mapped to the nearest existing entry
    PALETTEENTRY e;
    GetSystemPaletteEntries(screen, 10, 1, &e);
    EXPECT_EQ(e.peRed, 0);  // the foreground palette's first entry is still there
    EXPECT_EQ(e.peGreen, 255);
    // Animating a reserved entry changes the screen's colour.
    HPALETTE anim = MakePalette(1, PC_RESERVED);
    SelectPalette(screen, anim, FALSE);
    RealizePalette(screen);
    PALETTEENTRY to{9, 8, 7, PC_RESERVED};
    EXPECT_TRUE(AnimatePalette(anim, 0, 1, &to));
    GetSystemPaletteEntries(screen, 10, 1, &e);
    EXPECT_EQ(e.peRed, 9);
    EXPECT_EQ(Screen8()->ColorTable()[10].red, 9);
    SelectPalette(screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    SelectPalette(other, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(other);
    for (HPALETTE p : {fore, back, anim})
        DeleteObject(p);
}

TEST(GdiPaletteObjects, EntriesAndNearestIndex) {
    struct {
        WORD version, count;
        PALETTEENTRY e[3];
    } lp{0x300, 3, {{0, 0, 0, 0}, {200, 0, 0, 0}, {0, 0, 200, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(180, 20, 0)), 1u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 10, 255)), 2u);
    PALETTEENTRY out[5];
    EXPECT_EQ(GetPaletteEntries(pal, 1, 5, out), 2u);
    EXPECT_EQ(out[1].peBlue, 200);
    EXPECT_TRUE(ResizePalette(pal, 5));
    EXPECT_EQ(GetPaletteEntries(pal, 0, 5, out), 5u);
    EXPECT_EQ(out[4].peRed, 0);
    // On a true-colour DC palette-relative colours still resolve through the selected palette.
    gditest::Canvas cv(2, 1);
    SelectPalette(cv.dc, pal, TRUE);
    EXPECT_EQ(RealizePalette(cv.dc), 0u);
    SetPixel(cv.dc, 0, 0, PALETTEINDEX(1));
    EXPECT_EQ(cv.At(0, 0), RGB(200, 0, 0));
    SelectPalette(cv.dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
    LOGPALETTE empty{0x300, 0, {}};
    EXPECT_FALSE(CreatePalette(&empty));
}

}  // namespace
