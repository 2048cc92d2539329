#include "X11Window.h"

#include <plat/Display.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

namespace plat::display::detail {
namespace {

std::atomic<bool> captureFailed{false};
int NoteError(Display*, XErrorEvent*) {
    captureFailed = true;
    return 0;
}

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

std::shared_ptr<gdi::Surface> CaptureX11Window(const std::string& displayName, unsigned long window) {
    // The error handler is the process's; one capture at a time.
    static std::mutex serial;
    std::lock_guard guard(serial);
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return nullptr;
    captureFailed = false;
    auto previous = XSetErrorHandler(NoteError);
    std::shared_ptr<gdi::Surface> surface;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        XSync(display, False);
        if (image && !captureFailed) {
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
    XSync(display, False);
    XSetErrorHandler(previous);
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
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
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
    return ok;
}

unsigned long FindX11Window(const std::string& displayName, const std::string& title) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; i++) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (title == name)
                    found = children[i];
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
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    XWarpPointer(display, None, window, 0, 0, 0, 0, x, y);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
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
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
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
    return ok;
}

bool FocusX11Window(const std::string& displayName, unsigned long window) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    // A window that is not (or, a moment later, no longer) viewable cannot take the focus: the
    // error is noted, not one the test's connection dies of.
    auto previous = XSetErrorHandler(NoteError);
    XWindowAttributes attributes;
    const bool viewable = XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    if (viewable)
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return viewable;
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
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    KeyCode code = XKeysymToKeycode(display, sym);
    bool ok = code != 0;
    if (ok) {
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
    return ok;
}

}  // namespace plat::display::detail
