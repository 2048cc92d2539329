// The real window: a thread that owns everything SDL, shows the screen when it changed and turns
// the window's events into calls on the input sink.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <plat/CodePage.h>
#include <plat/Display.h>
#include <plat/DisplayTesting.h>
#include <plat/Trace.h>

#include "DisplayInternal.h"
#include "X11Window.h"

namespace plat::display {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

enum class State { Idle, Starting, Running, Failed };

struct Presenter {
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    State state = State::Idle;
    bool stop = false;
    std::string title;
    bool titleChanged = false;
    // What the last frame showed, for those who wait for it.
    uint64_t frames = 0;
    uint64_t shownChanges = 0;
    const gdi::Surface* shownSurface = nullptr;
    bool forceFrame = false;
    bool readbackWanted = false;
    std::shared_ptr<gdi::Surface> readback;
    // Where the window can be read back from the X server.
    bool x11 = false;
    std::string displayName;
    unsigned long xWindow = 0;
    bool focused = false;  // the window has the display's keyboard focus
    // Shown only while the desktop shows a window (when asked); a raise waiting for the thread.
    bool hideWhileEmpty = false;
    bool desktopShowing = false;
    bool raiseWanted = false;
    // The program's pointer: counted so that a window shows each shape once, a new window too.
    std::shared_ptr<const PointerShape> pointer;
    uint64_t pointerSets = 0;
    uint64_t pointerShown = 0;
};

Presenter& P() {
    static auto* presenter = new Presenter;  // the thread may outlive static destruction order
    return *presenter;
}

std::mutex& StartStopLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

bool EnvIs(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

int MouseButtonIndex(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

// Everything the presenter thread owns.
class Window {
public:
    explicit Window(Presenter& p) : p_(p) {}
    ~Window() {
        if (cursor_)
            SDL_FreeCursor(cursor_);
        if (texture_)
            SDL_DestroyTexture(texture_);
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (window_)
            SDL_DestroyWindow(window_);
    }

    // A window that starts hidden is never mapped until it shows: shown without a window manager,
    // it would take the display's keyboard from the program that has it, and leave it with nobody
    // when it hides.
    bool Open(const std::string& title, bool hidden) {
        screen_ = Screen();
        width_ = screen_->Width();
        height_ = screen_->Height();
        window_ = SDL_CreateWindow(AnsiToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width_, height_,
                                   hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
        if (!window_)
            return false;
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_)
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_ || !MakeTexture())
            return false;
        x11_ = detail::QueryX11Window(window_);
        shown_ = !hidden;
        exposed_ = !hidden;
        SDL_StartTextInput();
        return true;
    }
    const detail::X11Window& X11() const { return x11_; }

    // Hidden while there is nothing to show; raised with the keyboard focus when asked.
    void Arrange(bool shown, bool raise) {
        if (shown != shown_) {
            if (shown) {
                SDL_ShowWindow(window_);
            } else {
                // The keyboard passes on to the window now in front, as the platform's does.
                const bool hadFocus = detail::HasX11Focus(x11_);
                SDL_HideWindow(window_);
                if (hadFocus)
                    detail::PassX11Focus(x11_);
            }
            shown_ = shown;
            exposed_ = shown;
            // A window that appears comes up in front, as the program's windows do.
            raise = raise || shown;
        }
        if (raise && shown_) {
            SDL_RaiseWindow(window_);
            // The focus goes back to the pointer's window when this one goes (hidden, or the
            // program ended), never to none, where no window would hear the keyboard.
            if (x11_.valid)
                detail::TakeX11Focus(x11_);
            else
                SDL_SetWindowInputFocus(window_);
        }
    }

    // The program's pointer over the window; null hides it.
    void ShowPointer(const PointerShape* shape) {
        if (!shape || shape->width <= 0 || shape->height <= 0 ||
            shape->argb.size() < size_t(shape->width) * shape->height) {
            SDL_ShowCursor(SDL_DISABLE);
            detail::SyncX11(x11_);
            return;
        }
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(shape->argb.data()), shape->width, shape->height, 32,
            shape->width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!picture)
            return;
        SDL_Cursor* cursor =
            SDL_CreateColorCursor(picture, std::clamp(shape->hotX, 0, shape->width - 1),
                                  std::clamp(shape->hotY, 0, shape->height - 1));
        SDL_FreeSurface(picture);
        if (!cursor)
            return;
        SDL_SetCursor(cursor);
        if (cursor_)
            SDL_FreeCursor(cursor_);
        cursor_ = cursor;
        SDL_ShowCursor(SDL_ENABLE);
        detail::SyncX11(x11_);
    }

    void SetTitle(const std::string& title) {
        SDL_SetWindowTitle(window_, AnsiToUtf8(title).c_str());
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_MOUSEMOTION:
            mouseX_ = e.motion.x;
            mouseY_ = e.motion.y;
            detail::DeliverInput([&](InputSink& s) { s.MouseMove(mouseX_, mouseY_); });
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = MouseButtonIndex(e.button.button);
            mouseX_ = e.button.x;
            mouseY_ = e.button.y;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (button >= 0)
                detail::DeliverInput(
                    [&](InputSink& s) { s.MouseButton(button, down, mouseX_, mouseY_); });
            break;
        }
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (notches)
                detail::DeliverInput(
                    [&](InputSink& s) { s.MouseWheel(notches * 120, mouseX_, mouseY_); });
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            OnKey(e.key, e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT: {
            // Ctrl and Alt combinations made their characters from the key already; AltGr (right
            // Alt or Mode) types.
            if (mod_ & (KMOD_CTRL | KMOD_LALT))
                break;
            std::string ansi = Utf8ToAnsi(e.text.text);
            for (unsigned char c : ansi)
                detail::DeliverInput([&](InputSink& s) { s.Character(c); });
            break;
        }
        case SDL_DROPBEGIN:
            dropped_.clear();
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                dropped_.emplace_back(e.drop.file);  // a Linux path, as the file system spells it
                SDL_free(e.drop.file);
            }
            break;
        case SDL_DROPTEXT:
            SDL_free(e.drop.file);
            break;
        case SDL_DROPCOMPLETE:
            DeliverDrop();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                detail::DeliverInput([](InputSink& s) { s.CloseRequested(); });
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST: {
                bool focus = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                {
                    std::lock_guard guard(p_.lock);
                    p_.focused = focus;
                    p_.changed.notify_all();
                }
                detail::DeliverInput([&](InputSink& s) { s.FocusChanged(focus); });
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
                exposed_ = true;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }

    // Shows the screen when it changed (or must be shown anyway). Answers whether it presented;
    // readback receives the renderer's pixels when given.
    bool Frame(bool force, std::shared_ptr<gdi::Surface>* readback) {
        auto screen = Screen();
        if (screen != screen_) {
            screen_ = screen;
            if (screen->Width() != width_ || screen->Height() != height_) {
                width_ = screen->Width();
                height_ = screen->Height();
                SDL_SetWindowSize(window_, width_, height_);
                if (!MakeTexture())
                    return false;
            }
            force = true;
        }
        force = force || exposed_ || readback;
        exposed_ = false;
        {
            std::lock_guard guard(screen->Lock());
            uint64_t changes = screen->Changes();
            if (!force && changes == changes_)
                return false;
            // A copy under the lock, converted outside it: drawing waits only for a memcpy.
            view_ = detail::ViewOf(*screen);
            raw_.assign(view_.bits, view_.bits + size_t(view_.stride) * view_.height);
            colors_ = screen->ColorTable();
            view_.bits = raw_.data();
            view_.colors = colors_.data();
            view_.colorCount = colors_.size();
            changes_ = changes;
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
            detail::ConvertView(view_, 0, 0, width_, height_, static_cast<uint32_t*>(pixels),
                                size_t(pitch) / 4);
            SDL_UnlockTexture(texture_);
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        if (readback) {
            auto surface = std::make_shared<gdi::Surface>(width_, height_, 32, false);
            surface->redMask = 0xFF0000;
            surface->greenMask = 0x00FF00;
            surface->blueMask = 0x0000FF;
            if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, surface->Bits(),
                                     surface->Stride()) == 0)
                *readback = surface;
        }
        SDL_RenderPresent(renderer_);
        detail::SyncX11(x11_);
        return true;
    }
    uint64_t ShownChanges() const { return changes_; }
    const gdi::Surface* ShownSurface() const { return screen_.get(); }

private:
    bool MakeTexture() {
        if (texture_)
            SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, width_, height_);
        // Events arrive in screen pixels even if the window was made larger.
        SDL_RenderSetLogicalSize(renderer_, width_, height_);
        return texture_ != nullptr;
    }

    void OnKey(const SDL_KeyboardEvent& key, bool down) {
        // The modifiers as of this event: SDL's current state may already know later keys.
        const uint16_t mod = key.keysym.mod;
        mod_ = mod;
        KeyCode code = TranslateSdlKey(key.keysym.sym, key.keysym.scancode, mod & KMOD_NUM);
        if (!code.virtualKey)
            return;
        detail::DeliverInput([&](InputSink& s) { s.Key(code.virtualKey, code.scanCode, down); });
        if (!down)
            return;
        unsigned character = 0;
        const unsigned vk = code.virtualKey;
        const bool ctrl = mod & KMOD_CTRL, leftAlt = mod & KMOD_LALT;
        const bool letter = vk >= 'A' && vk <= 'Z', digit = vk >= '0' && vk <= '9';
        if (ctrl && !leftAlt && letter)
            character = vk - 'A' + 1;
        else if (leftAlt && !ctrl && (letter || digit))
            character = letter && !(mod & KMOD_SHIFT) ? vk - 'A' + 'a' : vk;
        else if (vk == 0x08 && !leftAlt)
            character = ctrl ? 0x7F : 0x08;
        else if (vk == 0x09 && !ctrl && !leftAlt)
            character = 0x09;
        else if (vk == 0x0D && !leftAlt)
            character = ctrl ? 0x0A : 0x0D;
        else if (vk == 0x1B && !leftAlt)
            character = 0x1B;
        if (character)
            detail::DeliverInput([&](InputSink& s) { s.Character(character); });
    }

    // The names of one drop, at the pointer's place on the screen when it ended.
    void DeliverDrop() {
        std::vector<std::string> files;
        files.swap(dropped_);
        if (files.empty())
            return;
        int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_, &wx, &wy);
        SDL_GetWindowSize(window_, &ww, &wh);
        int x = ww > 0 ? (gx - wx) * width_ / ww : 0;
        int y = wh > 0 ? (gy - wy) * height_ / wh : 0;
        x = std::clamp(x, 0, std::max(0, width_ - 1));
        y = std::clamp(y, 0, std::max(0, height_ - 1));
        detail::DeliverInput([&](InputSink& s) { s.FilesDropped(files, x, y); });
    }

    Presenter& p_;
    bool shown_ = true;
    std::vector<std::string> dropped_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Cursor* cursor_ = nullptr;
    detail::X11Window x11_;
    std::shared_ptr<gdi::Surface> screen_;
    int width_ = 0, height_ = 0;
    uint64_t changes_ = 0;
    bool exposed_ = true;
    int mouseX_ = 0, mouseY_ = 0;
    uint16_t mod_ = 0;  // modifiers as of the last key event, for the text it made
    std::vector<uint8_t> raw_;
    std::vector<gdi::PaletteEntry> colors_;
    detail::PixelView view_;
};

void SetState(Presenter& p, State state) {
    std::lock_guard guard(p.lock);
    p.state = state;
    p.changed.notify_all();
}

// Leaves SDL's video. When nothing else of the process uses SDL, SDL itself goes too: its hints,
// its D-Bus connection and what the unloaded window-system libraries left in its keeping would
// otherwise outlive the display.
void QuitVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

void Run(Presenter& p) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The video library keeps the handler it finds and puts it back as it quits, before it closes
    // its connections (where the errors of its last wake-ups arrive): it finds ours.
    detail::KeepX11ErrorsInHand();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Trace("display: no video: %s", SDL_GetError());
        SetState(p, State::Failed);
        return;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
        Trace("display: video driver \"%s\" is no real display", driver ? driver : "");
        QuitVideo();
        SetState(p, State::Failed);
        return;
    }
    if (std::strcmp(driver, "x11") == 0)
        detail::KeepX11ErrorsInHand();
    {
        // The desktop is as large as the part of the display that windows may take.
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
            detail::AdoptDisplaySize(usable.w, usable.h);
        auto window = std::make_unique<Window>(p);
        std::string title;
        bool hidden;
        {
            std::lock_guard guard(p.lock);
            title = p.title;
            p.titleChanged = false;
            hidden = p.hideWhileEmpty && !p.desktopShowing;
        }
        if (!window->Open(title, hidden)) {
            Trace("display: cannot open the window: %s", SDL_GetError());
            window.reset();
            QuitVideo();
            SetState(p, State::Failed);
            return;
        }
        {
            std::lock_guard guard(p.lock);
            p.x11 = window->X11().valid;
            p.xWindow = window->X11().window;
            const char* display = std::getenv("DISPLAY");
            p.displayName = display ? display : "";
            p.state = State::Running;
            p.changed.notify_all();
        }

        auto nextFrame = Clock::now();
        uint64_t pointerShown = 0;
        for (;;) {
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame -
                                                                              Clock::now());
            SDL_Event e;
            bool got = wait.count() > 0 ? SDL_WaitEventTimeout(&e, int(wait.count())) != 0
                                        : SDL_PollEvent(&e) != 0;
            while (got) {
                window->Handle(e);
                got = SDL_PollEvent(&e) != 0;
            }
            bool force = false, wantReadback = false;
            {
                std::unique_lock guard(p.lock);
                if (p.stop)
                    break;
                window->Arrange(!p.hideWhileEmpty || p.desktopShowing, p.raiseWanted);
                p.raiseWanted = false;
                if (p.pointerSets != pointerShown) {
                    // The program's pointer changes at once, whatever the frame's time.
                    auto shape = p.pointer;
                    pointerShown = p.pointerSets;
                    guard.unlock();
                    window->ShowPointer(shape.get());
                    guard.lock();
                    p.pointerShown = pointerShown;
                    p.changed.notify_all();
                }
                if (Clock::now() < nextFrame && !p.forceFrame)
                    continue;
                if (p.titleChanged) {
                    window->SetTitle(p.title);
                    p.titleChanged = false;
                }
                force = p.forceFrame;
                wantReadback = p.readbackWanted;
                p.forceFrame = false;
            }
            nextFrame = Clock::now() + kFramePeriod;
            std::shared_ptr<gdi::Surface> readback;
            if (!window->Frame(force, wantReadback ? &readback : nullptr))
                continue;
            std::lock_guard guard(p.lock);
            ++p.frames;
            p.shownChanges = window->ShownChanges();
            p.shownSurface = window->ShownSurface();
            if (wantReadback) {
                p.readback = readback;
                p.readbackWanted = false;
            }
            p.changed.notify_all();
        }
    }
    QuitVideo();
    std::lock_guard guard(p.lock);
    p.state = State::Idle;
    p.shownSurface = nullptr;
    p.changed.notify_all();
}

void StopAtExit() { StopPresenting(); }

}  // namespace

bool StartPresenting(const std::string& title) {
    std::lock_guard startStop(StartStopLock());
    auto& p = P();
    {
        std::lock_guard guard(p.lock);
        if (p.state == State::Running && !p.stop) {
            p.title = title;
            p.titleChanged = true;
            return true;
        }
    }
    if (EnvIs("KAVLO_HEADLESS", "1") || (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")))
        return false;
    if (p.thread.joinable())
        p.thread.join();  // ended by a stop from its own thread
    {
        std::lock_guard guard(p.lock);
        p.state = State::Starting;
        p.stop = false;
        p.title = title;
        p.titleChanged = false;
        p.forceFrame = false;
        p.readbackWanted = false;
        p.readback.reset();
        p.shownSurface = nullptr;
        p.focused = false;
        p.pointerShown = 0;
    }
    p.thread = std::thread(Run, std::ref(p));
    State state;
    {
        std::unique_lock guard(p.lock);
        p.changed.wait(guard, [&] { return p.state != State::Starting; });
        state = p.state;
    }
    if (state != State::Running) {
        p.thread.join();
        SetState(p, State::Idle);
        return false;
    }
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(StopAtExit); });
    return true;
}

void SetHideWhileEmpty(bool on) {
    auto& p = P();
    std::lock_guard guard(p.lock);
    p.hideWhileEmpty = on;
}

void SetDesktopShowing(bool showing) {
    auto& p = P();
    std::lock_guard guard(p.lock);
    p.desktopShowing = showing;
}

void SetPointerShape(std::shared_ptr<const PointerShape> shape) {
    auto& p = P();
    std::lock_guard guard(p.lock);
    p.pointer = std::move(shape);
    ++p.pointerSets;
}

void RaisePresentedWindow() {
    auto& p = P();
    std::lock_guard guard(p.lock);
    if (p.state == State::Running)
        p.raiseWanted = true;
}

void StopPresenting() {
    auto& p = P();
    if (p.thread.joinable() && p.thread.get_id() == std::this_thread::get_id()) {
        // From the sink, on the presenter's own thread: it ends after this event.
        std::lock_guard guard(p.lock);
        p.stop = true;
        return;
    }
    std::lock_guard startStop(StartStopLock());
    if (!p.thread.joinable())
        return;
    {
        std::lock_guard guard(p.lock);
        p.stop = true;
    }
    p.thread.join();
}

bool IsPresenting() {
    auto& p = P();
    std::lock_guard guard(p.lock);
    return p.state == State::Running && !p.stop;
}

std::shared_ptr<gdi::Surface> CapturePresentedWindow(int timeoutMs) {
    auto& p = P();
    auto screen = Screen();
    uint64_t target;
    {
        std::lock_guard guard(screen->Lock());
        target = screen->Changes();
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock guard(p.lock);
    while (p.state == State::Running && !p.stop) {
        const uint64_t after = p.frames;
        const bool x11 = p.x11;
        p.forceFrame = true;
        p.readbackWanted = !x11;
        p.readback.reset();
        bool shown = p.changed.wait_until(guard, deadline, [&] {
            return p.state != State::Running || p.stop ||
                   (p.frames > after && p.shownSurface == screen.get() &&
                    p.shownChanges >= target && (x11 || p.readback));
        });
        if (!shown || p.state != State::Running || p.stop)
            return nullptr;
        if (!x11)
            return p.readback;
        const std::string display = p.displayName;
        const unsigned long window = p.xWindow;
        guard.unlock();
        auto captured = detail::CaptureX11Window(display, window);
        if (captured && captured->Width() == screen->Width() &&
            captured->Height() == screen->Height())
            return captured;
        // Not mapped yet, or the frame went to a window of the old size: try the next frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        guard.lock();
        if (Clock::now() >= deadline)
            return nullptr;
    }
    return nullptr;
}

namespace {

// The X11 window being presented, for the input hooks.
bool PresentedX11(std::string* display, unsigned long* window) {
    auto& p = P();
    std::lock_guard guard(p.lock);
    if (p.state != State::Running || p.stop || !p.x11)
        return false;
    *display = p.displayName;
    *window = p.xWindow;
    return true;
}

int XButtonOf(int button) {
    switch (button) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    default: return 0;
    }
}

}  // namespace

bool SendServerMouseMove(int x, int y) {
    std::string display;
    unsigned long window;
    return PresentedX11(&display, &window) &&
           detail::SendX11Pointer(display, window, 0, 0, x, y);
}

bool SendServerMouseButton(int button, bool down, int x, int y) {
    std::string display;
    unsigned long window;
    int xButton = XButtonOf(button);
    // A real pointer is where it clicks: SDL takes the position of buttons from the last motion.
    return xButton && PresentedX11(&display, &window) &&
           detail::SendX11Pointer(display, window, 0, 0, x, y) &&
           detail::SendX11Pointer(display, window, down ? 1 : 2, xButton, x, y);
}

bool SendServerWheel(int notches, int x, int y) {
    std::string display;
    unsigned long window;
    if (!PresentedX11(&display, &window))
        return false;
    const int xButton = notches > 0 ? 4 : 5;
    if (!detail::SendX11Pointer(display, window, 0, 0, x, y))
        return false;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        if (!detail::SendX11Pointer(display, window, 1, xButton, x, y) ||
            !detail::SendX11Pointer(display, window, 2, xButton, x, y))
            return false;
    }
    return true;
}

bool MoveServerPointer(int x, int y) {
    std::string display;
    unsigned long window;
    return PresentedX11(&display, &window) && detail::WarpX11Pointer(display, window, x, y);
}

bool WaitForPointerShown(int timeoutMs) {
    auto& p = P();
    std::unique_lock guard(p.lock);
    return p.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        return p.state != State::Running || p.stop || p.pointerShown == p.pointerSets;
    }) && p.state == State::Running && !p.stop;
}

std::shared_ptr<PointerShape> ServerPointerShape() {
    std::string display;
    unsigned long window;
    return PresentedX11(&display, &window) ? detail::X11PointerImage(display) : nullptr;
}

bool SendServerClose() {
    std::string display;
    unsigned long window;
    return PresentedX11(&display, &window) && detail::SendX11Close(display, window);
}

namespace {
std::string ServerName() {
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}
}  // namespace

unsigned long FindServerWindow(const std::string& title) {
    const std::string display = ServerName();
    return display.empty() ? 0 : detail::FindX11Window(display, title);
}

std::shared_ptr<gdi::Surface> CaptureServerWindow(unsigned long window) {
    const std::string display = ServerName();
    return display.empty() || !window ? nullptr : detail::CaptureX11Window(display, window);
}

bool SendServerKeyTo(unsigned long window, const std::string& keysym, bool down) {
    const std::string display = ServerName();
    return !display.empty() && window && detail::FocusX11Window(display, window) &&
           detail::SendX11Key(display, window, keysym, down);
}

bool SendServerMouseButtonTo(unsigned long window, int button, bool down, int x, int y) {
    const std::string display = ServerName();
    const int xButton = XButtonOf(button);
    return xButton && !display.empty() && window && detail::SendX11Pointer(display, window, 0, 0, x, y) &&
           detail::SendX11Pointer(display, window, down ? 1 : 2, xButton, x, y);
}

unsigned long PresentedServerWindow() {
    std::string display;
    unsigned long window = 0;
    return PresentedX11(&display, &window) ? window : 0;
}

unsigned long ServerFocusWindow() {
    const std::string display = ServerName();
    return display.empty() ? 0 : detail::FocusedX11Window(display);
}

bool SendServerKeyToFocus(const std::string& keysym, bool down) {
    const std::string display = ServerName();
    const unsigned long window = display.empty() ? 0 : detail::FocusedX11Window(display);
    return window > 1 && detail::SendX11Key(display, window, keysym, down);
}

bool SendServerKey(const std::string& keysym, bool down) {
    std::string display;
    unsigned long window;
    if (!PresentedX11(&display, &window))
        return false;
    auto& p = P();
    std::unique_lock guard(p.lock);
    if (!p.focused) {
        // SDL takes the focus a moment after the server gives it, and then forgets the keys held
        // so far: keys must wait for it (the bound only ends a hang; a busy machine is slow).
        guard.unlock();
        detail::FocusX11Window(display, window);
        guard.lock();
        if (!p.changed.wait_for(guard, std::chrono::seconds(30), [&] { return p.focused; }))
            return false;
    }
    guard.unlock();
    return detail::SendX11Key(display, window, keysym, down);
}

}  // namespace plat::display
