// Another program's window on the display server, made with Xlib over a connection of its own, for
// tests of what the presented window does to the rest of the display (kept apart: Xlib's macros
// clash with the platform's names).
#pragma once
#include <string>

namespace display_test {

class ForeignWindow {
public:
    // Mapped on $DISPLAY at the place given; Id() is 0 when the server cannot be reached.
    ForeignWindow(int x, int y, int width, int height);
    ~ForeignWindow();
    unsigned long Id() const { return window_; }
    // Gives it the server's keyboard focus and waits until the server has done so.
    bool TakeFocus();

    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

}  // namespace display_test
