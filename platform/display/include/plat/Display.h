// The virtual desktop of this process: the screen surface every window paints into, shown in a real
// window when there is a display, or kept headless; the source of real input and of screenshots.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <plat/gdi/Surface.h>
#include <windef.h>

namespace plat::display {

// The screen. Made on first use: 1024x768 at 32 bits per pixel unless configured otherwise (the
// narrow skin asks for 800x600; tests may set 8 bits per pixel or fewer). Presenting on a real
// display gives the screen that display's usable size. $KAVLO_SCREEN ("800x600" or "800x600x16")
// replaces the default and the display's size at first use; Configure replaces them all. Indexed screens start with the standard
// system colours in their table (the drawing layer's palette code manages it from then on); a
// 16-bit screen is 5-6-5, as display adapters are.
std::shared_ptr<gdi::Surface> Screen();
// Replaces the screen by a new, black one (windows repaint through the change callbacks). The same
// configuration as now keeps the screen; sizes outside 1..8192 and depths other than 1, 4, 8, 16,
// 24 and 32 are refused.
bool Configure(int width, int height, int bitsPerPixel);
int ScreenWidth();
int ScreenHeight();
int ScreenDepth();
// Forgets the screen and any Configure: the next use makes it anew from $KAVLO_SCREEN or the
// default. For tests; change callbacks are not called.
void ResetScreen();

// Called on the configuring thread after Configure replaced the screen, outside any lock.
int AddScreenChangeCallback(std::function<void()> callback);
void RemoveScreenChangeCallback(int id);

// Where input goes. The window layer installs its sink; the real window and tests feed it. The
// presenter calls it from its own thread, so a sink must be thread-safe.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void MouseMove(int x, int y) = 0;
    virtual void MouseButton(int button, bool down, int x, int y) = 0;  // 0 left, 1 right, 2 middle
    // delta in wheel units: 120 a notch, positive away from the user.
    virtual void MouseWheel(int delta, int x, int y) = 0;
    // scanCode is the keyboard's set-1 make code, plus 0x100 for the extended keys (right Ctrl and
    // Alt, the arrow and editing block, keypad Enter and divide...): lParam bits 16-24 of the key
    // messages. Shift, Ctrl and Alt come as VK_SHIFT, VK_CONTROL and VK_MENU; the scan code tells
    // left from right.
    virtual void Key(unsigned virtualKey, unsigned scanCode, bool down) = 0;
    // Every character a key press makes, in the ANSI code page: typed text, and the control
    // characters of Backspace (8), Tab (9), Enter (13), Escape (27) and Ctrl+letter (1..26), so
    // real input needs no translation of keys into characters.
    virtual void Character(unsigned ansiCode) = 0;
    // The user closed the real window.
    virtual void CloseRequested() {}
    // Files dragged onto the real window and dropped (Linux paths, in the order given) at a point
    // of the screen.
    virtual void FilesDropped(const std::vector<std::string>& linuxPaths, int x, int y) {}
    // The real window gained or lost the keyboard focus of the display.
    virtual void FocusChanged(bool hasFocus) {}
};
// Thread-safe. Once SetInputSink returns, the presenter no longer calls the sink it replaced (so it
// must not be called while holding a lock that the sink's own calls take).
void SetInputSink(InputSink* sink);
InputSink* GetInputSink();

// Shows the desktop in a real window when a display is there ($DISPLAY or $WAYLAND_DISPLAY, and
// SDL reaches it) and $KAVLO_HEADLESS is not 1; answers whether it does. Never fails hard: without a
// display everything stays headless. Tests stay headless unless they ask for this. A presenter
// thread shows the screen whenever its change count moves, at most 60 times a second, follows
// Configure, and feeds the input sink. Calling it again while presenting only changes the title.
bool StartPresenting(const std::string& title);  // title in the ANSI code page
void StopPresenting();
bool IsPresenting();
// For a program whose windows come and go over another program's (one started hidden to serve
// another): the real window is shown only while the desktop shows a window, and stays shown
// otherwise. The window layer tells whether any top-level window shows (visible, not minimised).
void SetHideWhileEmpty(bool on);
void SetDesktopShowing(bool showing);
// The program put one of its windows in front: the real window comes to the front of the display
// and takes its keyboard focus. Nothing while not presenting.
void RaisePresentedWindow();

// The pointer's shape over the real window: 0xAARRGGBB words with premultiplied colour, rows from
// the top, and the hot spot, the pixel that points.
struct PointerShape {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> argb;
    bool operator==(const PointerShape&) const = default;
};
// The shape the program shows as its pointer; null hides the pointer. Shown over the real window
// from the presenter's next turn on (it does not wait for the program's messages), and over the
// window of a later StartPresenting. Until the first call the display's own pointer shows.
void SetPointerShape(std::shared_ptr<const PointerShape> shape);

// PNG of the screen or of a part of it (screen coordinates), and of any surface: 8-bit RGB, the
// area clipped to the surface, and the same bytes for the same pixels (no time or text chunks).
// Paths are Linux paths. An empty area answers false.
bool SaveScreenshot(const std::string& linuxPath, const RECT* area = nullptr);
bool SaveSurfacePng(const gdi::Surface& surface, const std::string& linuxPath,
                    const RECT* area = nullptr);
// Any PNG as a 32-bit top-down surface (alpha, when the file has it, in the top byte); nullptr when
// the file is missing or not a PNG.
std::shared_ptr<gdi::Surface> LoadPng(const std::string& linuxPath);

}  // namespace plat::display
