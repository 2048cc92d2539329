// The screen's configuration: default, Configure, the environment override, change callbacks and
// the drawing layer's view of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <plat/Display.h>
#include <plat/gdi/Objects.h>

namespace {

using namespace plat::display;

// Each test starts from a screen nobody configured, with $KAVLO_SCREEN as the test sets it.
class DisplayScreen : public ::testing::Test {
protected:
    // The variable is removed before ResetScreen so that the next call to Screen() finds no
    // override and makes the default screen.
    void SetUp() override {
        // The value is copied into a string because the pointer from getenv need not survive the
        // unsetenv that follows.
        if (const char* v = std::getenv("KAVLO_SCREEN"))
            saved_ = v;
        unsetenv("KAVLO_SCREEN");
        ResetScreen();
    }
    void TearDown() override {
        if (saved_)
            setenv("KAVLO_SCREEN", saved_->c_str(), 1);
        else
            unsetenv("KAVLO_SCREEN");
        // Comes after the variable is back in place, so that a later first use reads the restored
        // value and not this test's screen.
        ResetScreen();
    }
    // Empty when the variable was not set at all, which TearDown keeps apart from a variable set
    // to an empty string.
    std::optional<std::string> saved_;
};

TEST_F(DisplayScreen, DefaultIs1024x768At32BitsAndIsTheDrawingLayersScreen) {
    auto screen = Screen();
    EXPECT_EQ(screen->Width(), 1024);
    EXPECT_EQ(screen->Height(), 768);
    EXPECT_EQ(screen->BitsPerPixel(), 32);
    EXPECT_FALSE(screen->BottomUp());
    EXPECT_EQ(Screen(), screen) << "made once";
    EXPECT_EQ(plat::gdi::ScreenSurface(), screen) << "the display registers itself as provider";
    EXPECT_EQ(ScreenWidth(), 1024);
    EXPECT_EQ(ScreenHeight(), 768);
    EXPECT_EQ(ScreenDepth(), 32);
}

TEST_F(DisplayScreen, ConfigureReplacesTheScreenAndTellsTheCallbacks) {
    auto before = Screen();
    int calls = 0;
    // Configure runs the callback before it returns. The width check also ties it to the 800x600
    // change: it would fail if the callback were still registered at the 640x480 one below.
    int id = AddScreenChangeCallback([&] {
        ++calls;
        EXPECT_EQ(Screen()->Width(), 800) << "called after the replacement";
    });
    ASSERT_TRUE(Configure(800, 600, 32));
    auto after = Screen();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->Width(), 800);
    EXPECT_EQ(after->Height(), 600);
    EXPECT_EQ(calls, 1);

    // Asking for what is already there succeeds, but makes no new screen and calls nobody.
    EXPECT_TRUE(Configure(800, 600, 32));
    EXPECT_EQ(Screen(), after) << "the same configuration keeps the screen";
    EXPECT_EQ(calls, 1);

    RemoveScreenChangeCallback(id);
    ASSERT_TRUE(Configure(640, 480, 24));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ScreenDepth(), 24);
}

TEST_F(DisplayScreen, ConfigureRefusesImpossibleScreens) {
    auto before = Screen();
    struct Case {
        int w, h, bpp;
    } cases[] = {{0, 600, 32}, {800, 0, 32}, {-1, 600, 32}, {9000, 600, 32}, {800, 600, 0},
                 {800, 600, 2}, {800, 600, 15}, {800, 600, 64}};
    // Each case spoils one value and leaves the other two acceptable, so a refusal can be traced
    // to that value. A refused call must also leave the current screen in place.
    for (auto c : cases) {
        EXPECT_FALSE(Configure(c.w, c.h, c.bpp)) << c.w << "x" << c.h << "x" << c.bpp;
        EXPECT_EQ(Screen(), before);
    }
}

TEST_F(DisplayScreen, IndexedScreensStartWithTheSystemColours) {
    ASSERT_TRUE(Configure(320, 200, 8));
    auto& table = Screen()->ColorTable();
    ASSERT_EQ(table.size(), 256u);
    // Packs an entry as 0xRRGGBB, so an entry with red 255 and nothing else reads 0xFF0000.
    auto rgb = [&](int i) {
        return (table[i].red << 16) | (table[i].green << 8) | table[i].blue;
    };
    EXPECT_EQ(rgb(0), 0x000000);
    EXPECT_EQ(rgb(7), 0xC0C0C0);
    // The 256-entry table holds system colours at both ends, with the bright ones at the top.
    EXPECT_EQ(rgb(248), 0x808080);
    EXPECT_EQ(rgb(249), 0xFF0000);
    EXPECT_EQ(rgb(252), 0x0000FF);
    EXPECT_EQ(rgb(255), 0xFFFFFF);

    ASSERT_TRUE(Configure(320, 200, 4));
    ASSERT_EQ(Screen()->ColorTable().size(), 16u);
    // The same red as entry 249 above: the top sixteen entries start at 240, and 249 - 240 = 9.
    EXPECT_EQ(Screen()->ColorTable()[9].red, 255);
    ASSERT_TRUE(Configure(320, 200, 1));
    ASSERT_EQ(Screen()->ColorTable().size(), 2u);
    EXPECT_EQ(Screen()->ColorTable()[1].blue, 255);
}

TEST_F(DisplayScreen, SixteenBitScreenIs565) {
    ASSERT_TRUE(Configure(320, 200, 16));
    auto screen = Screen();
    // Five bits of red, six of green and five of blue fill the 16 bits without overlapping.
    EXPECT_EQ(screen->redMask, 0xF800u);
    EXPECT_EQ(screen->greenMask, 0x07E0u);
    EXPECT_EQ(screen->blueMask, 0x001Fu);
}

TEST_F(DisplayScreen, EnvironmentChoosesTheFirstScreen) {
    struct Case {
        const char* value;
        int w, h, bpp;
    } cases[] = {
        {"800x600x16", 800, 600, 16},
        {"800x600", 800, 600, 32},
        {"640x480x8", 640, 480, 8},
        {"800x600x12", 1024, 768, 32},  // no such depth: the default
        {"wide", 1024, 768, 32},
        {"800x600x16x2", 1024, 768, 32},
        {"", 1024, 768, 32},
    };
    // ResetScreen is needed in each round, since the variable is read only when a screen is first
    // made. One bad part discards the whole value: 800x600x12 gives 1024x768x32, not 800x600x32.
    for (auto c : cases) {
        setenv("KAVLO_SCREEN", c.value, 1);
        ResetScreen();
        auto screen = Screen();
        EXPECT_EQ(screen->Width(), c.w) << c.value;
        EXPECT_EQ(screen->Height(), c.h) << c.value;
        EXPECT_EQ(screen->BitsPerPixel(), c.bpp) << c.value;
    }
    // Read at first use only; Configure wins afterwards.
    setenv("KAVLO_SCREEN", "800x600x16", 1);
    ResetScreen();
    EXPECT_EQ(ScreenWidth(), 800);
    setenv("KAVLO_SCREEN", "640x480x8", 1);
    // Still 800, because no ResetScreen came between the new value and this call.
    EXPECT_EQ(ScreenWidth(), 800);
    ASSERT_TRUE(Configure(1024, 768, 32));
    EXPECT_EQ(ScreenWidth(), 1024);
}

}  // namespace
