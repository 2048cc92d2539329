// The application palette: from the "PALETTE" resource, grey ramps, and the identity palette on a
// 256-colour display.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <afxwin.h>
#include <plat/Display.h>

#include "kavlo/TempRoot.h"
#include "model/Dib.h"
#include "shell/MessageLog.h"
#include "shell/ResourceLibraries.h"
#include "shell/XPalette.h"
#include "shell/ZandorApp.h"

namespace {

class PaletteTest : public ::testing::Test {
protected:
    ~PaletteTest() override {
        // A test's ResourceLibraries is a local and already gone here, so the application's
        // pointer to it is cleared before the application itself is destroyed.
        app.m_pResourceLibraries = NULL;
        // Some tests change the display mode, which is not part of the fixture and would carry
        // over into the next test.
        plat::display::ResetScreen();
    }
    std::string Log() {
        // This is the host's path of the file that MessageLog knows as C:\Message.log. If the file
        // does not exist the result is an empty string.
        std::ifstream in(root.Linux("drive_c/Message.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::vector<PALETTEENTRY> Entries(CPalette& palette) {
        // The size comes from the palette itself, so that callers can check the count before they
        // index.
        std::vector<PALETTEENTRY> out(palette.GetEntryCount());
        palette.GetPaletteEntries(0, UINT(out.size()), out.data());
        return out;
    }

    // The root is declared before the application, so it is set up first and removed last.
    kavlo::test::TempRoot root;
    ZandorApp app;
};

TEST_F(PaletteTest, FromThePaletteResource) {
    ResourceLibraries libraries;
    app.m_pResourceLibraries = &libraries;
    // the bitmap lives in the common library, which the framework's own search does not see
    XPalette palette;
    ASSERT_TRUE(palette.LoadFromResource("PALETTE"));
    Dib picture;
    ASSERT_TRUE(picture.LoadResource("PALETTE"));
    auto entries = Entries(palette);
    ASSERT_EQ(entries.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        // The two structures store their colours in different orders, so they are compared by
        // member and not as bytes.
        const RGBQUAD& c = picture.GetColors()[i];
        ASSERT_EQ(entries[i].peRed, c.rgbRed) << i;
        ASSERT_EQ(entries[i].peGreen, c.rgbGreen) << i;
        ASSERT_EQ(entries[i].peBlue, c.rgbBlue) << i;
        ASSERT_EQ(entries[i].peFlags, 0) << i;
    }
    SetAppPalette(&palette);
    EXPECT_EQ(GetAppPalette(), &palette);
    // The palette is a local; the application must not hold its address after the test.
    SetAppPalette(NULL);
}

TEST_F(PaletteTest, MissingResource) {
    ResourceLibraries libraries;
    app.m_pResourceLibraries = &libraries;
    // The log has to exist before the load fails, or there would be nothing to search.
    MessageLog log("C:\\Message.log");
    XPalette palette;
    EXPECT_FALSE(palette.LoadFromResource("NO_SUCH_BITMAP"));
    EXPECT_NE(Log().find("XPalette::LoadFromResource failed"), std::string::npos) << Log();
    EXPECT_EQ(palette.GetSafeHandle(), nullptr);
}

TEST_F(PaletteTest, GreyRamps) {
    XPalette palette;
    // A count of 0 asks for the full 256 entries.
    ASSERT_TRUE(palette.CreateGreyRamp(0));
    auto entries = Entries(palette);
    ASSERT_EQ(entries.size(), 256u);
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(entries[i].peRed, i);
        EXPECT_EQ(entries[i].peGreen, i);
        EXPECT_EQ(entries[i].peBlue, i);
        EXPECT_EQ(entries[i].peFlags, PC_NOCOLLAPSE);
    }
    // The same object is filled again. A shorter ramp is not stretched: its last entry is 15, not
    // 255.
    ASSERT_TRUE(palette.CreateGreyRamp(16));
    entries = Entries(palette);
    ASSERT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries[15].peRed, 15);
    EXPECT_FALSE(palette.CreateGreyRamp(257));
}

TEST_F(PaletteTest, SelectIntoAnswersThePreviousPalette) {
    XPalette first, second;
    ASSERT_TRUE(first.CreateGreyRamp(4));
    ASSERT_TRUE(second.CreateGreyRamp(8));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
    CPalette* original = first.SelectInto(&dc, TRUE);
    ASSERT_NE(original, nullptr);  // the default palette
    // The handles are compared because the returned object may be a temporary wrapper rather than
    // first itself.
    EXPECT_EQ(second.SelectInto(&dc, TRUE)->GetSafeHandle(), first.GetSafeHandle());
    // Puts the original back so that neither palette is still selected when the objects are
    // destroyed.
    dc.SelectPalette(original, TRUE);
}

TEST_F(PaletteTest, IdentityPaletteOnlyOnPaletteDisplays) {
    XPalette palette;
    ASSERT_TRUE(palette.CreateGreyRamp(0));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
    // true colour: nothing to do
    ASSERT_TRUE(plat::display::Configure(1024, 768, 32));
    // The 0 means that nothing was mapped, and the grey ramp must come through unchanged.
    EXPECT_EQ(palette.SetSystemPalette(&dc, FALSE), 0u);
    auto before = Entries(palette);
    EXPECT_EQ(before[100].peRed, 100);
    EXPECT_EQ(before[100].peFlags, PC_NOCOLLAPSE);

    // 256 colours with 20 static ones
    ASSERT_TRUE(plat::display::Configure(1024, 768, 8));
    ASSERT_EQ(dc.GetDeviceCaps(NUMCOLORS), 20);
    palette.SetSystemPalette(&dc, FALSE);
    auto entries = Entries(palette);
    ASSERT_EQ(entries.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        // The 20 static colours lie ten at each end, 0 to 9 and 246 to 255, which leaves 236
        // entries for the program.
        BYTE want = (i < 10 || i >= 246) ? 0 : PC_NOCOLLAPSE;
        ASSERT_EQ(entries[i].peFlags, want) << i;
    }
    // the entries are the system palette's: the grey ramp that was realised, statics at both ends
    PALETTEENTRY system[256];
    ASSERT_EQ(GetSystemPaletteEntries(dc.GetSafeHdc(), 0, 256, system), 256u);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(entries[i].peRed == system[i].peRed && entries[i].peGreen == system[i].peGreen &&
                    entries[i].peBlue == system[i].peBlue)
            << i;
    EXPECT_EQ(entries[0].peRed, 0);        // black
    EXPECT_EQ(entries[255].peRed, 255);    // white
}

TEST_F(PaletteTest, GreyScaleOverTheSystemPalette) {
    ASSERT_TRUE(plat::display::Configure(1024, 768, 8));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
    XPalette palette;
    // The 300 levels are cut to 236, so one step is 255 / 236, about 1.08. Entry 11 becomes 1, and
    // entry 245, at 235 steps, becomes 253 after the fraction is dropped.
    ASSERT_TRUE(palette.CreateGreyScalePalette(&dc, 300));  // more than the 236 free entries
    auto entries = Entries(palette);
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries[9].peFlags, 0);
    EXPECT_EQ(entries[246].peFlags, 0);
    EXPECT_EQ(entries[10].peRed, 0);
    EXPECT_EQ(entries[10].peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(entries[11].peRed, int(255.0 / 236));
    EXPECT_EQ(entries[245].peGreen, int(235 * (255.0 / 236)));
    // fewer levels than free entries: the ramp stops at white
    ASSERT_TRUE(palette.CreateGreyScalePalette(&dc, 100));
    entries = Entries(palette);
    // With 100 levels a step is 2.55. Entry 109 is 99 steps above entry 10: 252.45, cut to 252.
    // Entry 111 would pass 255 and is held there.
    EXPECT_EQ(entries[109].peRed, int(99 * 2.55));
    EXPECT_EQ(entries[111].peRed, 255);
    EXPECT_EQ(entries[245].peRed, 255);
    // no palette on a true-colour display
    ASSERT_TRUE(plat::display::Configure(1024, 768, 32));
    // The same device context is used as before; only the display's depth has changed.
    EXPECT_FALSE(palette.CreateGreyScalePalette(&dc, 100));
}

}  // namespace
