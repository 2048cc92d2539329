/*
 * Opens its own X connection and returns from construction only once the server has reported the
 * window mapped. That lets TakeFocus ask for the focus straight away, as X refuses it to a window
 * that is not viewable. Without a connection display_ stays null, and both TakeFocus and the
 * destructor then do nothing.
 */
#include "foreign_window.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace display_test {

ForeignWindow::ForeignWindow(int x, int y, int width, int height) {
    const char* name = std::getenv("DISPLAY");
    Display* display = XOpenDisplay(name);
    if (!display)
        return;
    display_ = display;
    const Window root = DefaultRootWindow(display);
    window_ = XCreateSimpleWindow(display, root, x, y, unsigned(width), unsigned(height), 0, 0,
                                  WhitePixel(display, DefaultScreen(display)));
    // Must precede the mapping: a MapNotify sent before the selection would be missed, and the
    // loop below would wait for ever.
    XSelectInput(display, window_, StructureNotifyMask);
    XMapRaised(display, window_);
    // Mapped before it is used: the server says so.
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.window == window_)
            break;
    }
}

ForeignWindow::~ForeignWindow() {
    if (!display_)
        return;
    auto* display = static_cast<Display*>(display_);
    XDestroyWindow(display, window_);
    XCloseDisplay(display);
}

bool ForeignWindow::TakeFocus() {
    if (!display_)
        return false;
    auto* display = static_cast<Display*>(display_);
    XSetInputFocus(display, window_, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    Window focus = 0;
    int revert = 0;
    // Success is judged by what the server reports, not by having sent the request.
    XGetInputFocus(display, &focus, &revert);
    return focus == window_;
}

}  // namespace display_test
