// The X11 side of the presenter, kept apart because Xlib's macros clash with the platform's names.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <plat/gdi/Surface.h>

struct SDL_Window;

namespace plat::display {
struct PointerShape;
}

namespace plat::display::detail {

struct X11Window {
    bool valid = false;
    void* connection = nullptr;  // SDL's own Display*
    unsigned long window = 0;
};
// The process's X error handler becomes one that lets an event sent to a window that has gone pass
// (Xlib's own ends the program for it) and hands every other error to the handler before it.
void KeepX11ErrorsInHand();
// The X11 connection and window behind an SDL window (valid is false on other video drivers).
X11Window QueryX11Window(SDL_Window* window);
// Waits until the server has done what the connection asked, so a later reader sees the frame.
void SyncX11(const X11Window& x11);
// Gives the window the server's keyboard focus, to go back to the pointer's window (not to none)
// when this window goes; nothing while it is not viewable.
void TakeX11Focus(const X11Window& x11);
// Whether the window has the server's keyboard focus.
bool HasX11Focus(const X11Window& x11);
// After the window that had the focus went (unmapped): without a window manager to choose, the
// focus goes to the topmost other viewable window, as the active window's place passes on; with
// none, it stays with the pointer's window.
void PassX11Focus(const X11Window& x11);
// The window's pixels as the X server holds them, read over a connection of our own; nullptr when
// the window is not viewable or the server refuses.
std::shared_ptr<gdi::Surface> CaptureX11Window(const std::string& displayName, unsigned long window);

// The top-level window whose name is the title (a program's presented window), 0 when none is.
unsigned long FindX11Window(const std::string& displayName, const std::string& title);

// Input as the server would deliver it to the window (events sent to it), for tests. type is 0
// motion, 1 press, 2 release; button is X's (1 left, 2 middle, 3 right, 4 and 5 the wheel).
bool SendX11Pointer(const std::string& displayName, unsigned long window, int type, int button,
                    int x, int y);
// Keys go to the focus window; without a window manager nobody else gives it focus.
bool FocusX11Window(const std::string& displayName, unsigned long window);
// The window that has the server's keyboard focus (0 for none, 1 for the pointer's window).
unsigned long FocusedX11Window(const std::string& displayName);
// The server's real pointer moved to a point of the window, as the mouse moves it.
bool WarpX11Pointer(const std::string& displayName, unsigned long window, int x, int y);
// The pointer's picture the server shows now (XFixes); null when the server cannot tell.
std::shared_ptr<PointerShape> X11PointerImage(const std::string& displayName);
bool SendX11Close(const std::string& displayName, unsigned long window);
bool SendX11Key(const std::string& displayName, unsigned long window, const std::string& keysym,
                bool down);

}  // namespace plat::display::detail
