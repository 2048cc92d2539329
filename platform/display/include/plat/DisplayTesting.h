// What tests need of the display: a private X server to present into, the real window's pixels read
// back, pixel comparisons, and the presenter's conversions as units.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <plat/Display.h>
#include <plat/gdi/Surface.h>
#include <windef.h>

namespace plat::display {

// A private X server (Xvfb) for the life of the object, so that a test can present the desktop in a
// real window. It takes a free display number, becomes this process's $DISPLAY (clearing
// $WAYLAND_DISPLAY and $KAVLO_HEADLESS, and asking SDL for X11) and puts them all back afterwards.
// Stops presenting before the server goes. Only one at a time in a process; make it on the thread
// that outlives its use (the test's own), as the server ends with the thread that started it.
//
//     if (!VirtualX::Available()) GTEST_SKIP() << "Xvfb is not installed";
//     VirtualX x;
//     ASSERT_TRUE(x.Running()) << x.Error();
//     ASSERT_TRUE(StartPresenting("test"));
//     ... draw ...
//     auto shown = CapturePresentedWindow();
//     EXPECT_EQ(DescribeDifference(*shown, *Screen()), "");
class VirtualX {
public:
    static bool Available();  // Xvfb is installed
    explicit VirtualX(int width = 1280, int height = 1024);
    ~VirtualX();
    bool Running() const { return pid_ > 0; }
    const std::string& DisplayName() const { return name_; }  // ":N"
    const std::string& Error() const { return error_; }       // why it is not running

    VirtualX(const VirtualX&) = delete;
    VirtualX& operator=(const VirtualX&) = delete;

private:
    int pid_ = -1;
    std::string name_, error_;
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// Waits until the presenter has shown the screen as it is now, then reads the real window's pixels
// back from the display server (from the renderer where the server cannot be asked): a 32-bit
// surface the size of the screen. nullptr when not presenting, on time-out or on failure. The
// time-out only ends a hang: a busy machine may take long to show a frame.
std::shared_ptr<gdi::Surface> CapturePresentedWindow(int timeoutMs = 30000);

// Input for the presented window as the display server delivers it (events sent to the window;
// X11 only, false elsewhere or when not presenting), for tests of the whole way from the real
// window to the input sink. Positions are screen pixels; buttons as InputSink's; notches positive
// away from the user; keys by X keysym name ("a", "Return", "F5", "KP_1", "Control_L").
bool SendServerMouseMove(int x, int y);
bool SendServerMouseButton(int button, bool down, int x, int y);
bool SendServerWheel(int notches, int x, int y);
bool SendServerKey(const std::string& keysym, bool down);
// The window manager's request to close the window (the user clicked its close box).
bool SendServerClose();

// Another program's presented window on this process's display server ($DISPLAY), found by the
// title it presents under (StartPresenting's), for tests that watch two programs: 0 while there is
// none. Its pixels as the server holds them: nullptr while it is not viewable.
unsigned long FindServerWindow(const std::string& title);
std::shared_ptr<gdi::Surface> CaptureServerWindow(unsigned long window);
// A key for such a window, which is given the server's focus first (keysyms as SendServerKey's).
bool SendServerKeyTo(unsigned long window, const std::string& keysym, bool down);
// A button of another program's window, pressed or released at a point of it (after a move there).
bool SendServerMouseButtonTo(unsigned long window, int button, bool down, int x, int y);
// This process's presented window on the server (0 while not presenting), the window that has the
// server's keyboard focus, and a key for that window as a user's key goes (no focus given).
unsigned long PresentedServerWindow();
unsigned long ServerFocusWindow();
bool SendServerKeyToFocus(const std::string& keysym, bool down);

// The real pointer of this process's display server moved to a point of the presented window
// (screen pixels), as a user moves the mouse: the program hears it as a move and sets its shape.
bool MoveServerPointer(int x, int y);
// Waits until the presenter has shown the shape the program set last (SetPointerShape); false when
// not presenting or on time-out (which only ends a hang).
bool WaitForPointerShown(int timeoutMs = 30000);
// The pointer the display server shows now where the pointer is, as the server holds it; null when
// not presenting on X11 or the server cannot tell.
std::shared_ptr<PointerShape> ServerPointerShape();

// Empty when both surfaces show the same colours in the same size (any depths: pixels are compared
// as RGB), otherwise a line saying how they differ: the size, or the number of differing pixels and
// the first one. area limits the comparison (coordinates of both surfaces).
std::string DescribeDifference(const gdi::Surface& actual, const gdi::Surface& expected,
                               const RECT* area = nullptr);

// The presenter's conversion: the pixels of an area of a surface of any depth as 0x00RRGGBB words
// (through the colour table up to 8 bits, the channel masks at 16 and 32 bits; 16-bit surfaces
// without masks are 5-5-5). dstPitch counts words. The area is clipped to the surface; destination
// receives what is left of it.
void ConvertToXrgb(const gdi::Surface& source, const RECT& area, uint32_t* destination,
                   size_t dstPitch);

// The presenter's keyboard table: an SDL key (keycode and scancode of the SDL event) as a Windows
// virtual key and scan code (see InputSink::Key). Letters, digits and punctuation follow the key's
// symbol (a US layout for punctuation), keys without a known symbol their position. The keypad's
// digits and point are the navigation keys when Num Lock is off. virtualKey 0: no such key.
struct KeyCode {
    unsigned virtualKey = 0;
    unsigned scanCode = 0;
};
KeyCode TranslateSdlKey(int32_t sdlKeycode, int sdlScancode, bool numLock);

}  // namespace plat::display
