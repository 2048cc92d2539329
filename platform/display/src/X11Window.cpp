#include "X11Window.h"

#include <plat/Display.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

namespace plat::display::detail {
namespace {

// Xlib's own handler ends the process on any error: a window that went between finding it and
// using it (a program that ends or replaces its window meanwhile) is noted as a failure of the
// connection of our own that used it instead. The handler is the process's, and others (the
// toolkit's) set theirs for a moment and put back what they found: ours stays installed, so that
// one of them putting back Xlib's own in the middle of our call cannot let it through; errors of
// other connections go on to the handler that was there before ours.
std::atomic<Display*> watched{nullptr};
std::atomic<bool> watchedFailed{false};
std::atomic<XErrorHandler> before{nullptr};

// The protocol's request number of SendEvent (its header cannot be included beside the platform's types).
constexpr unsigned char kSendEventRequest = 25;

int NoteError(Display* display, XErrorEvent* error) {
    if (display == watched.load()) {
        watchedFailed = true;
        return 0;
    }
    // An event sent to a window that has just gone (the video library wakes its event wait through
    // the window while another thread destroys it) reaches nobody and harms nothing: Xlib's own
    // handler would end the program for it.
    if (error->error_code == BadWindow && error->request_code == kSendEventRequest)
        return 0;
    const XErrorHandler next = before.load();
    return next ? next(display, error) : 0;
}

void InstallNoteError() {
    const XErrorHandler previous = XSetErrorHandler(NoteError);
    if (previous != NoteError && !before.load())
        before = previous;
}

// One connection of our own at a time is watched; it is named once open.
class ErrorsNoted {
public:
    ErrorsNoted() : guard_(Lock()) {
        watchedFailed = false;
        InstallNoteError();
    }
    ~ErrorsNoted() { watched = nullptr; }
    ErrorsNoted(const ErrorsNoted&) = delete;
    ErrorsNoted& operator=(const ErrorsNoted&) = delete;
    void Watch(Display* display) { watched = display; }
    static bool Failed() { return watchedFailed; }

    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
private:
    std::lock_guard<std::mutex> guard_;
};

// Another program's window may go at any moment (a program that ends or replaces its window): a
// window no longer there, or not viewable, is not used (an error that still comes from one that goes
// meanwhile is noted by the handler above). The server is not held for it: a test thread that is
// held up with the server held would stall every program on the display. The windows used here are
// top-level ones (no window manager reparents them under the test server).
class WindowCheck {
public:
    explicit WindowCheck(Display* display) : display_(display) {}
    WindowCheck(const WindowCheck&) = delete;
    WindowCheck& operator=(const WindowCheck&) = delete;
    // Whether the window is still one of the root's children and, when asked, viewable.
    bool Present(Window window, bool viewable = false) const {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        bool there = false;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            there = std::find(children, children + count, window) != children + count;
            if (children)
                XFree(children);
        }
        XWindowAttributes attributes;
        return there && (!viewable || (XGetWindowAttributes(display_, window, &attributes) &&
                                       attributes.map_state == IsViewable));
    }

private:
    Display* display_;
};

uint32_t Widen(unsigned long pixel, unsigned long mask) {
    if (!mask)
        return 0;
    int shift = std::countr_zero(mask), bits = std::popcount(mask);
    uint32_t v = uint32_t((pixel & mask) >> shift);
    return bits >= 8 ? v >> (bits - 8) : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}

}  // namespace

X11Window QueryX11Window(SDL_Window* window) {
    X11Window out;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        out.valid = true;
        out.connection = info.info.x11.display;
        out.window = info.info.x11.window;
    }
    return out;
}

void SyncX11(const X11Window& x11) {
    if (x11.valid && x11.connection)
        XSync(static_cast<Display*>(x11.connection), False);
}

void TakeX11Focus(const X11Window& x11) {
    if (!x11.valid || !x11.connection)
        return;
    auto* display = static_cast<Display*>(x11.connection);
    XWindowAttributes attributes;
    // Focus on a window that is not viewable is an error the connection would die of.
    if (!XGetWindowAttributes(display, x11.window, &attributes) || attributes.map_state != IsViewable)
        return;
    XSetInputFocus(display, x11.window, RevertToPointerRoot, CurrentTime);
    XFlush(display);
}

bool HasX11Focus(const X11Window& x11) {
    if (!x11.valid || !x11.connection)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(static_cast<Display*>(x11.connection), &focus, &revert);
    return focus == x11.window;
}

void PassX11Focus(const X11Window& x11) {
    if (!x11.valid || !x11.connection)
        return;
    auto* display = static_cast<Display*>(x11.connection);
    const Window root = DefaultRootWindow(display);
    // A window manager gives the focus on by its own rules.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != 0) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool managed = XGetWindowProperty(display, root, check, 0, 1, False, AnyPropertyType, &type,
                                                &format, &count, &after, &data) == Success &&
                             type != 0 && count > 0;
        if (data)
            XFree(data);
        if (managed)
            return;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus != x11.window && focus != 0 && focus != PointerRoot)
        return;  // someone else has it already
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window next = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        // Bottom to top: the last viewable one is in front.
        for (unsigned i = count; i-- > 0 && !next;) {
            XWindowAttributes attributes;
            if (children[i] != x11.window && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.c_class == InputOutput &&
                !attributes.override_redirect)
                next = children[i];
        }
        if (children)
            XFree(children);
    }
    XSetInputFocus(display, next ? next : PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(display);
}

void KeepX11ErrorsInHand() {
    std::lock_guard guard(ErrorsNoted::Lock());
    InstallNoteError();
}

std::shared_ptr<gdi::Surface> CaptureX11Window(const std::string& displayName, unsigned long window) {
    ErrorsNoted noted;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return nullptr;
    noted.Watch(display);
    std::shared_ptr<gdi::Surface> surface;
    XWindowAttributes attributes;
    const WindowCheck held(display);
    if (held.Present(window) && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable) {
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        XSync(display, False);
        if (image && !ErrorsNoted::Failed()) {
            surface = std::make_shared<gdi::Surface>(attributes.width, attributes.height, 32, false);
            surface->redMask = 0xFF0000;
            surface->greenMask = 0x00FF00;
            surface->blueMask = 0x0000FF;
            for (int y = 0; y < attributes.height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(surface->Row(y));
                for (int x = 0; x < attributes.width; ++x) {
                    unsigned long p = XGetPixel(image, x, y);
                    row[x] = (Widen(p, image->red_mask) << 16) |
                             (Widen(p, image->green_mask) << 8) | Widen(p, image->blue_mask);
                }
            }
        }
        if (image)
            XDestroyImage(image);
    }
    XCloseDisplay(display);
    return surface;
}

namespace {

// Modifiers and buttons held by what the tests sent, for the state field of later events.
std::mutex sentLock;
unsigned sentState = 0;

unsigned ModifierOf(KeySym sym) {
    switch (sym) {
    case XK_Shift_L:
    case XK_Shift_R: return ShiftMask;
    case XK_Control_L:
    case XK_Control_R: return ControlMask;
    case XK_Alt_L: return Mod1Mask;
    default: return 0;
    }
}

unsigned ButtonMaskOf(int button) {
    switch (button) {
    case 1: return Button1Mask;
    case 2: return Button2Mask;
    case 3: return Button3Mask;
    default: return 0;
    }
}

}  // namespace

bool SendX11Pointer(const std::string& displayName, unsigned long window, int type, int button,
                    int x, int y) {
    std::lock_guard guard(sentLock);
    ErrorsNoted noted;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    noted.Watch(display);
    const WindowCheck held(display);
    if (!held.Present(window)) {
        XCloseDisplay(display);
        return false;
    }
    XEvent event;
    std::memset(&event, 0, sizeof event);
    Window root = DefaultRootWindow(display), child = 0;
    int rootX = x, rootY = y;
    XTranslateCoordinates(display, window, root, x, y, &rootX, &rootY, &child);
    long mask;
    if (type == 0) {
        event.xmotion.type = MotionNotify;
        event.xmotion.window = window;
        event.xmotion.root = root;
        event.xmotion.time = CurrentTime;
        event.xmotion.x = x;
        event.xmotion.y = y;
        event.xmotion.x_root = rootX;
        event.xmotion.y_root = rootY;
        event.xmotion.state = sentState;
        event.xmotion.same_screen = True;
        mask = PointerMotionMask;
    } else {
        event.xbutton.type = type == 1 ? ButtonPress : ButtonRelease;
        event.xbutton.window = window;
        event.xbutton.root = root;
        event.xbutton.time = CurrentTime;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.x_root = rootX;
        event.xbutton.y_root = rootY;
        event.xbutton.state = sentState;
        event.xbutton.button = unsigned(button);
        event.xbutton.same_screen = True;
        mask = type == 1 ? ButtonPressMask : ButtonReleaseMask;
        if (type == 1)
            sentState |= ButtonMaskOf(button);
        else
            sentState &= ~ButtonMaskOf(button);
    }
    bool ok = XSendEvent(display, window, False, mask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return ok && !ErrorsNoted::Failed();
}

unsigned long FindX11Window(const std::string& displayName, const std::string& title) {
    ErrorsNoted noted;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return 0;
    noted.Watch(display);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        // A window that shows comes before one that does not (a program that ended or hid keeps
        // its window under the same title for a moment).
        bool foundViewable = false;
        for (unsigned i = 0; i < count && !foundViewable; i++) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (title == name) {
                    XWindowAttributes attributes;
                    foundViewable = XGetWindowAttributes(display, children[i], &attributes) &&
                                    attributes.map_state == IsViewable;
                    if (!found || foundViewable)
                        found = children[i];
                }
                XFree(name);
            }
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

bool WarpX11Pointer(const std::string& displayName, unsigned long window, int x, int y) {
    ErrorsNoted noted;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    noted.Watch(display);
    bool ok = false;
    {
        const WindowCheck held(display);
        if ((ok = held.Present(window)))
            XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return ok && !ErrorsNoted::Failed();
}

std::shared_ptr<PointerShape> X11PointerImage(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return nullptr;
    std::shared_ptr<PointerShape> shape;
    int eventBase = 0, errorBase = 0;
    if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            shape = std::make_shared<PointerShape>();
            shape->width = image->width;
            shape->height = image->height;
            shape->hotX = image->xhot;
            shape->hotY = image->yhot;
            shape->argb.resize(size_t(image->width) * image->height);
            for (size_t i = 0; i < shape->argb.size(); ++i)
                shape->argb[i] = uint32_t(image->pixels[i]);
            XFree(image);
        }
    }
    XCloseDisplay(display);
    return shape;
}

bool SendX11Close(const std::string& displayName, unsigned long window) {
    ErrorsNoted noted;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    noted.Watch(display);
    const WindowCheck held(display);
    if (!held.Present(window)) {
        XCloseDisplay(display);
        return false;
    }
    // What a window manager sends when the user clicks the close box.
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    bool ok = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return ok && !ErrorsNoted::Failed();
}

bool FocusX11Window(const std::string& displayName, unsigned long window) {
    // A window that is not viewable cannot take the focus.
    ErrorsNoted noted;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    noted.Watch(display);
    bool viewable = false;
    {
        const WindowCheck held(display);
        if ((viewable = held.Present(window, true)))
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return viewable && !ErrorsNoted::Failed();
}

unsigned long FocusedX11Window(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    XCloseDisplay(display);
    return focus;
}

bool SendX11Key(const std::string& displayName, unsigned long window, const std::string& keysym,
                bool down) {
    std::lock_guard guard(sentLock);
    KeySym sym = XStringToKeysym(keysym.c_str());
    if (sym == NoSymbol)
        return false;
    ErrorsNoted noted;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    noted.Watch(display);
    KeyCode code = XKeysymToKeycode(display, sym);
    bool ok = code != 0;
    const WindowCheck held(display);
    if (ok && !held.Present(window)) {
        // The key's modifier is still counted as pressed or let go, as the user's hand did.
        ok = false;
        if (down)
            sentState |= ModifierOf(sym);
        else
            sentState &= ~ModifierOf(sym);
    } else if (ok) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xkey.type = down ? KeyPress : KeyRelease;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.state = sentState;
        event.xkey.keycode = code;
        event.xkey.same_screen = True;
        ok = XSendEvent(display, window, False, down ? KeyPressMask : KeyReleaseMask, &event) != 0;
        if (down)
            sentState |= ModifierOf(sym);
        else
            sentState &= ~ModifierOf(sym);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return ok && !ErrorsNoted::Failed();
}

}  // namespace plat::display::detail
