// Presentation in a real window: headless refusals, the input sink registry, and under Xvfb a real
// window that shows the screen and feeds input back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include <plat/Display.h>
#include <plat/DisplayTesting.h>

#include "foreign_window.h"

namespace {

using namespace plat::display;

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name))
            saved_ = v;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

class RecordingSink : public InputSink {
public:
    void MouseMove(int x, int y) override { Add("move " + Pos(x, y)); }
    void MouseButton(int button, bool down, int x, int y) override {
        Add("button " + std::to_string(button) + (down ? " down " : " up ") + Pos(x, y));
    }
    void MouseWheel(int delta, int x, int y) override {
        Add("wheel " + std::to_string(delta) + " " + Pos(x, y));
    }
    void Key(unsigned vk, unsigned scan, bool down) override {
        char line[40];
        std::snprintf(line, sizeof line, "key %02X %03X %s", vk, scan, down ? "down" : "up");
        Add(line);
    }
    void Character(unsigned ansi) override { Add("char " + std::to_string(ansi)); }
    void CloseRequested() override { Add("close"); }
    void FilesDropped(const std::vector<std::string>& paths, int x, int y) override {
        std::string line = "drop";
        for (const auto& path : paths)
            line += " " + path;
        Add(line);
        std::lock_guard guard(lock_);
        dropAt_ = {x, y};
    }
    std::pair<int, int> DropPoint() {
        std::lock_guard guard(lock_);
        return dropAt_;
    }

    // Waits until the entries appear in this order (others may come between them). The deadline
    // only ends a hang.
    std::string WaitFor(const std::vector<std::string>& expected) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            {
                std::lock_guard guard(lock_);
                size_t next = 0;
                for (const auto& line : log_)
                    if (next < expected.size() && line == expected[next])
                        ++next;
                if (next == expected.size())
                    return "";
                if (std::chrono::steady_clock::now() > deadline) {
                    std::string all = "missing \"" + expected[next] + "\"; got:";
                    for (const auto& line : log_)
                        all += " [" + line + "]";
                    return all;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void Add(std::string line) {
        std::lock_guard guard(lock_);
        log_.push_back(std::move(line));
    }
    std::mutex lock_;
    std::vector<std::string> log_;
    std::pair<int, int> dropAt_{-1, -1};
};

TEST(DisplayPresent, StaysHeadlessWhenToldOrWithoutADisplay) {
    {
        ScopedEnv headless("KAVLO_HEADLESS", "1");
        ScopedEnv display("DISPLAY", ":0");
        EXPECT_FALSE(StartPresenting("Headless"));
        EXPECT_FALSE(IsPresenting());
    }
    {
        ScopedEnv headless("KAVLO_HEADLESS", nullptr);
        ScopedEnv display("DISPLAY", nullptr);
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_FALSE(StartPresenting("No display"));
        EXPECT_FALSE(IsPresenting());
    }
    {
        // A display that is not there: SDL fails, and so does the start, quietly.
        ScopedEnv headless("KAVLO_HEADLESS", nullptr);
        ScopedEnv display("DISPLAY", ":4095");
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        ScopedEnv driver("SDL_VIDEODRIVER", "x11");
        EXPECT_FALSE(StartPresenting("Missing display"));
        EXPECT_FALSE(IsPresenting());
    }
    StopPresenting();  // harmless when not presenting
    EXPECT_EQ(CapturePresentedWindow(10), nullptr);
    EXPECT_FALSE(SendServerKey("a", true));
}

TEST(DisplayPresent, InputSinkRegistry) {
    RecordingSink a, b;
    SetInputSink(&a);
    EXPECT_EQ(GetInputSink(), &a);
    SetInputSink(&b);
    EXPECT_EQ(GetInputSink(), &b);
    SetInputSink(nullptr);
    EXPECT_EQ(GetInputSink(), nullptr);
}

void FillRect(plat::gdi::Surface& s, int left, int top, int right, int bottom, uint32_t value) {
    std::lock_guard guard(s.Lock());
    const int bytes = s.BitsPerPixel() / 8;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            for (int i = 0; i < bytes; ++i)
                s.Row(y)[x * bytes + i] = uint8_t(value >> (8 * i));
    s.Touch();
}

TEST(DisplayPresent, ShowsTheScreenInARealWindowUnderXvfb) {
    if (!VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ResetScreen();
    ASSERT_TRUE(Configure(1024, 768, 32));
    VirtualX x;
    ASSERT_TRUE(x.Running()) << x.Error();
    RecordingSink sink;
    SetInputSink(&sink);
    ASSERT_TRUE(StartPresenting("Display test"));
    EXPECT_TRUE(IsPresenting());

    auto screen = Screen();
    FillRect(*screen, 0, 0, 1024, 768, 0x336699);
    FillRect(*screen, 100, 50, 300, 250, 0xFF0000);
    FillRect(*screen, 1023, 767, 1024, 768, 0x00FF00);
    auto shown = CapturePresentedWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DescribeDifference(*shown, *screen), "");

    // A later change reaches the window too.
    FillRect(*screen, 500, 400, 510, 700, 0xFFFFFF);
    shown = CapturePresentedWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DescribeDifference(*shown, *screen), "");

    // The window follows a new screen, colour table and all.
    ASSERT_TRUE(Configure(800, 600, 8));
    screen = Screen();
    FillRect(*screen, 0, 0, 800, 600, 3);
    FillRect(*screen, 10, 10, 790, 20, 251);
    {
        // As drawing does: under the lock, and counted, or a frame copied just before could pass
        // for this one.
        std::lock_guard guard(screen->Lock());
        screen->ColorTable()[3] = {0x12, 0x34, 0x56, 0};
        screen->Touch();
    }
    shown = CapturePresentedWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Width(), 800);
    EXPECT_EQ(DescribeDifference(*shown, *screen), "");

    // Input the display server delivers to the window comes to the sink in screen pixels.
    ASSERT_TRUE(SendServerMouseMove(120, 60));
    ASSERT_TRUE(SendServerMouseButton(0, true, 120, 60));
    ASSERT_TRUE(SendServerMouseButton(0, false, 121, 61));
    ASSERT_TRUE(SendServerMouseButton(1, true, 5, 6));
    ASSERT_TRUE(SendServerMouseButton(1, false, 5, 6));
    ASSERT_TRUE(SendServerWheel(-1, 5, 6));
    EXPECT_EQ(sink.WaitFor({"move 120,60", "button 0 down 120,60", "button 0 up 121,61",
                            "button 1 down 5,6", "button 1 up 5,6", "wheel -120 5,6"}),
              "");

    for (const char* key : {"a", "Return"}) {
        ASSERT_TRUE(SendServerKey(key, true));
        ASSERT_TRUE(SendServerKey(key, false));
    }
    ASSERT_TRUE(SendServerKey("Control_R", true));
    ASSERT_TRUE(SendServerKey("c", true));
    ASSERT_TRUE(SendServerKey("c", false));
    ASSERT_TRUE(SendServerKey("Control_R", false));
    ASSERT_TRUE(SendServerKey("Up", true));
    ASSERT_TRUE(SendServerKey("Up", false));
    EXPECT_EQ(sink.WaitFor({"key 41 01E down", "char 97", "key 41 01E up", "key 0D 01C down",
                            "char 13", "key 0D 01C up", "key 11 11D down", "key 43 02E down",
                            "char 3", "key 43 02E up", "key 11 11D up", "key 26 148 down",
                            "key 26 148 up"}),
              "");

    ASSERT_TRUE(SendServerClose());
    EXPECT_EQ(sink.WaitFor({"close"}), "");
    EXPECT_TRUE(IsPresenting()) << "closing is the program's decision";

    StopPresenting();
    EXPECT_FALSE(IsPresenting());
    EXPECT_EQ(CapturePresentedWindow(10), nullptr);
    SetInputSink(nullptr);
    ResetScreen();
}

// A drop of files on the real window (the events SDL makes of the display's drag and drop) reaches
// the sink as one drop of every file, at a point of the screen.
TEST(DisplayPresent, FilesDroppedOnTheWindowReachTheSinkAsOneDrop) {
    if (!VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ResetScreen();
    ASSERT_TRUE(Configure(640, 480, 32));
    VirtualX x;
    ASSERT_TRUE(x.Running()) << x.Error();
    RecordingSink sink;
    SetInputSink(&sink);
    ASSERT_TRUE(StartPresenting("Drop test"));
    ASSERT_NE(CapturePresentedWindow(), nullptr);
    auto push = [](Uint32 type, const char* file) {
        SDL_Event e{};
        e.type = type;
        e.drop.file = file ? SDL_strdup(file) : nullptr;
        e.drop.windowID = 0;
        return SDL_PushEvent(&e) == 1;
    };
    ASSERT_TRUE(push(SDL_DROPBEGIN, nullptr));
    ASSERT_TRUE(push(SDL_DROPFILE, "/tmp/one title.ttl"));
    ASSERT_TRUE(push(SDL_DROPFILE, "/tmp/two.ttl"));
    ASSERT_TRUE(push(SDL_DROPCOMPLETE, nullptr));
    EXPECT_EQ(sink.WaitFor({"drop /tmp/one title.ttl /tmp/two.ttl"}), "");
    const auto [dx, dy] = sink.DropPoint();
    EXPECT_GE(dx, 0);
    EXPECT_LT(dx, 640);
    EXPECT_GE(dy, 0);
    EXPECT_LT(dy, 480);
    StopPresenting();
    SetInputSink(nullptr);
    ResetScreen();
}

// A program that serves another hides its real window while its desktop shows no window, shows
// it in front when one shows again, and a raise takes the display's keyboard focus. When the
// window goes, hidden or closed, the focus goes back to the pointer's window, never to none, where
// no program would hear the keyboard.
// Another program's window that is gone by the time input is sent to it (the program ended or
// replaced it after it was found): the send fails, and the test goes on instead of the process
// ending on the server's error.
TEST(DisplayPresent, InputForAWindowThatIsGoneFailsWithoutEndingTheProcess) {
    if (!VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    VirtualX x;
    ASSERT_TRUE(x.Running()) << x.Error();
    unsigned long gone = 0;
    {
        display_test::ForeignWindow other(10, 10, 100, 80);
        ASSERT_NE(other.Id(), 0u);
        gone = other.Id();
        EXPECT_TRUE(SendServerMouseButtonTo(gone, 0, true, 5, 5));
        EXPECT_TRUE(SendServerMouseButtonTo(gone, 0, false, 5, 5));
    }
    EXPECT_FALSE(SendServerMouseButtonTo(gone, 0, true, 5, 5));
    EXPECT_FALSE(SendServerMouseButtonTo(gone, 0, false, 5, 5));
    EXPECT_FALSE(SendServerKeyTo(gone, "a", true));
    EXPECT_EQ(CaptureServerWindow(gone), nullptr);
    // A window still there takes input again after the failures.
    display_test::ForeignWindow there(10, 10, 100, 80);
    EXPECT_TRUE(SendServerMouseButtonTo(there.Id(), 0, true, 5, 5));
    EXPECT_TRUE(SendServerMouseButtonTo(there.Id(), 0, false, 5, 5));
}

TEST(DisplayPresent, AWindowThatHidesWhileTheDesktopIsEmptyAndTakesTheFocusWhenRaised) {
    if (!VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ResetScreen();
    ASSERT_TRUE(Configure(640, 480, 32));
    VirtualX x;
    ASSERT_TRUE(x.Running()) << x.Error();
    ASSERT_TRUE(StartPresenting("Hiding test"));
    const unsigned long window = PresentedServerWindow();
    ASSERT_NE(window, 0u);
    auto waitFor = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    auto viewable = [&] { return CaptureServerWindow(window) != nullptr; };
    // Not asked: it stays whatever the desktop shows.
    SetDesktopShowing(false);
    ASSERT_NE(CapturePresentedWindow(), nullptr);
    EXPECT_TRUE(viewable());
    SetHideWhileEmpty(true);
    EXPECT_TRUE(waitFor([&] { return !viewable(); }));
    SetDesktopShowing(true);
    EXPECT_TRUE(waitFor(viewable));
    EXPECT_TRUE(waitFor([&] { return ServerFocusWindow() == window; }));
    // Focus elsewhere (the pointer's window), then the program raises its window again.
    constexpr unsigned long kPointerRoot = 1;
    SetDesktopShowing(false);
    EXPECT_TRUE(waitFor([&] { return !viewable(); }));
    EXPECT_EQ(ServerFocusWindow(), kPointerRoot);
    RaisePresentedWindow();  // nothing to raise while hidden
    SetDesktopShowing(true);
    EXPECT_TRUE(waitFor([&] { return viewable() && ServerFocusWindow() == window; }));
    SetHideWhileEmpty(false);
    StopPresenting();
    EXPECT_EQ(ServerFocusWindow(), kPointerRoot);
    ResetScreen();
}

// A program started hidden to serve another (the title designer the editor starts in the
// background) leaves the keyboard with the program that has it: before, its window was mapped
// for a moment, took the focus and left it with nobody when it hid. When it shows it takes the
// keys, and when it hides again they go back to the window in front, not to wherever the pointer
// happens to be.
TEST(DisplayPresent, AProgramStartedHiddenLeavesTheKeyboardWhereItIsAndGivesItBackWhenItHides) {
    if (!VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ResetScreen();
    ASSERT_TRUE(Configure(640, 480, 32));
    VirtualX x;
    ASSERT_TRUE(x.Running()) << x.Error();
    // The other program's window, away from the pointer (the middle of the server's screen).
    display_test::ForeignWindow other(0, 0, 200, 150);
    ASSERT_NE(other.Id(), 0u);
    ASSERT_TRUE(other.TakeFocus());
    auto waitFor = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    };
    SetHideWhileEmpty(true);
    SetDesktopShowing(false);
    ASSERT_TRUE(StartPresenting("Serving"));
    const unsigned long window = PresentedServerWindow();
    ASSERT_NE(window, 0u);
    // A turn of the presenter, which would have hidden a window it had shown by now; a raise of
    // the hidden window does nothing either.
    RaisePresentedWindow();
    SetPointerShape(nullptr);
    EXPECT_TRUE(WaitForPointerShown());
    EXPECT_EQ(CaptureServerWindow(window), nullptr) << "the hidden program's window shows";
    EXPECT_EQ(ServerFocusWindow(), other.Id());
    // Shown, it takes the keys; hidden, it gives them back to the other program.
    SetDesktopShowing(true);
    EXPECT_TRUE(waitFor([&] { return ServerFocusWindow() == window; }));
    SetDesktopShowing(false);
    EXPECT_TRUE(waitFor([&] { return ServerFocusWindow() == other.Id(); }))
        << "focus " << ServerFocusWindow();
    StopPresenting();
    SetHideWhileEmpty(false);
    EXPECT_EQ(ServerFocusWindow(), other.Id());
    ResetScreen();
}

// The pointer over the real window is the shape the program set, hot spot and all, whether the
// shape comes before the window or while it shows; a program that hides it shows none.
TEST(DisplayPresent, ThePointerShowsTheProgramsShapeWithItsHotSpot) {
    if (!VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    ResetScreen();
    ASSERT_TRUE(Configure(640, 480, 32));
    VirtualX x;
    ASSERT_TRUE(x.Running()) << x.Error();
    // A frame of 12 by 16: black rim, white inside, a half-covered red corner, clear elsewhere.
    auto shape = [](int hotX, int hotY, uint32_t inside) {
        auto s = std::make_shared<PointerShape>();
        s->width = 12;
        s->height = 16;
        s->hotX = hotX;
        s->hotY = hotY;
        s->argb.assign(12 * 16, 0);
        for (int y = 2; y < 14; y++)
            for (int xx = 1; xx < 11; xx++)
                s->argb[y * 12 + xx] = (y == 2 || y == 13 || xx == 1 || xx == 10) ? 0xFF000000u : inside;
        s->argb[0] = 0x80800000u;  // red at half cover, premultiplied
        return s;
    };
    auto first = shape(3, 7, 0xFFFFFFFFu), second = shape(0, 15, 0xFF00FF00u);
    SetPointerShape(first);
    ASSERT_TRUE(StartPresenting("Pointer test"));
    ASSERT_TRUE(MoveServerPointer(200, 150));
    ASSERT_TRUE(WaitForPointerShown());
    auto shown = ServerPointerShape();
    ASSERT_NE(shown, nullptr) << "the server cannot tell its pointer";
    EXPECT_EQ(*shown, *first);
    SetPointerShape(second);
    ASSERT_TRUE(WaitForPointerShown());
    shown = ServerPointerShape();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*shown, *second);
    SetPointerShape(nullptr);
    ASSERT_TRUE(WaitForPointerShown());
    shown = ServerPointerShape();
    ASSERT_NE(shown, nullptr);
    for (uint32_t pixel : shown->argb)
        EXPECT_EQ(pixel >> 24, 0u) << "a hidden pointer shows nothing";
    StopPresenting();
    ResetScreen();
}

TEST(DisplayPresent, TheDesktopTakesTheDisplaysSizeUnlessChosen) {
    if (!VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    VirtualX x(800, 600);
    ASSERT_TRUE(x.Running()) << x.Error();
    {
        // Nothing chose a size: the desktop is the display's, and shown whole.
        ScopedEnv screen("KAVLO_SCREEN", nullptr);
        ResetScreen();
        ASSERT_TRUE(StartPresenting("Display size"));
        EXPECT_EQ(ScreenWidth(), 800);
        EXPECT_EQ(ScreenHeight(), 600);
        auto shown = CapturePresentedWindow();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Width(), 800);
        EXPECT_EQ(shown->Height(), 600);
        StopPresenting();
    }
    {
        // A screen already in use is replaced, and the callbacks hear of it.
        ScopedEnv screen("KAVLO_SCREEN", nullptr);
        ResetScreen();
        ASSERT_EQ(ScreenWidth(), 1024);
        int told = 0;
        int id = AddScreenChangeCallback([&] { ++told; });
        ASSERT_TRUE(StartPresenting("Display size"));
        RemoveScreenChangeCallback(id);
        EXPECT_EQ(ScreenWidth(), 800);
        EXPECT_EQ(told, 1);
        StopPresenting();
    }
    {
        // $KAVLO_SCREEN overrides the display.
        ScopedEnv screen("KAVLO_SCREEN", "640x480");
        ResetScreen();
        ASSERT_TRUE(StartPresenting("Display size"));
        EXPECT_EQ(ScreenWidth(), 640);
        EXPECT_EQ(ScreenHeight(), 480);
        StopPresenting();
    }
    {
        // So does a test's Configure.
        ScopedEnv screen("KAVLO_SCREEN", nullptr);
        ResetScreen();
        ASSERT_TRUE(Configure(1024, 768, 16));
        ASSERT_TRUE(StartPresenting("Display size"));
        EXPECT_EQ(ScreenWidth(), 1024);
        EXPECT_EQ(ScreenDepth(), 16);
        StopPresenting();
    }
    ResetScreen();
}

}  // namespace
