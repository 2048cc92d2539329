// The screen surface of this process and its configuration.
#include <plat/Display.h>
#include <plat/Trace.h>
#include <plat/gdi/Objects.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "DisplayInternal.h"

namespace plat::display {
namespace {

struct Config {
    // These values hold when neither Configure, the environment nor a presented display has set
    // others.
    int width = 1024, height = 768, bpp = 32;
};

// The lock guards every other field. A null screen means that none has been made since the start
// or the last reset; EnsureScreen then makes it on demand. While a screen exists, its size and
// depth match config, so code that changes config must also replace the screen.
struct ScreenState {
    std::mutex lock;
    std::shared_ptr<gdi::Surface> screen;
    bool configured = false;  // Configure chose, not the default or the environment
    bool displaySized = false;  // the presented display's size replaced the default
    Config config;
    std::map<int, std::function<void()>> callbacks;
    // Ids only count up, and ResetScreen leaves the counter alone, so a stale id does not remove a
    // later registration.
    int nextCallback = 1;
};

ScreenState& State() {
    static ScreenState* state = new ScreenState;  // outlives every static that draws at exit
    return *state;
}

bool ValidConfig(int width, int height, int bpp) {
    // At the upper limit, 8192x8192 at 32 bits is 268435456 bytes of pixels, which still fits a
    // 32-bit int.
    return width >= 1 && width <= 8192 && height >= 1 && height <= 8192 &&
           (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
}

// "800x600" or "800x600x16".
Config FromEnvironment() {
    Config config;
    const char* env = std::getenv("KAVLO_SCREEN");
    if (!env || !*env)
        return config;
    int w = 0, h = 0, bpp = 32;
    char tail = 0;
    // The count tells the forms apart: 2 for "800x600", 3 for "800x600x16". In "800x600x16x" the
    // last letter lands in tail, the count is 4 and the value is refused.
    int n = std::sscanf(env, "%dx%dx%d%c", &w, &h, &bpp, &tail);
    if (n == 2)
        bpp = 32;
    if ((n == 2 || n == 3) && ValidConfig(w, h, bpp))
        return Config{w, h, bpp};
    Trace("display: ignoring KAVLO_SCREEN=\"%s\" (want WIDTHxHEIGHT or WIDTHxHEIGHTxBITS)", env);
    return config;
}

// Only depths of 1, 4 and 8 bits get a table; for the others it stays empty, as pixels there hold
// the colour itself.
void FillDefaultColors(gdi::Surface& surface) {
    auto& table = surface.ColorTable();
    table.clear();
    switch (surface.BitsPerPixel()) {
    case 1:
        table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        break;
    case 4:
        table = {{0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
                 {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
                 {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
                 {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
        break;
    case 8: {
        // The twenty static colours at both ends; between them a colour cube and a grey ramp, so
        // that a screen nobody realised a palette on still shows colours.
        table.resize(256, gdi::PaletteEntry{0, 0, 0, 0});
        const gdi::PaletteEntry low[10] = {{0, 0, 0, 0},       {128, 0, 0, 0},
                                           {0, 128, 0, 0},     {128, 128, 0, 0},
                                           {0, 0, 128, 0},     {128, 0, 128, 0},
                                           {0, 128, 128, 0},   {192, 192, 192, 0},
                                           {192, 220, 192, 0}, {166, 202, 240, 0}};
        const gdi::PaletteEntry high[10] = {{255, 251, 240, 0}, {160, 160, 164, 0},
                                            {128, 128, 128, 0}, {255, 0, 0, 0},
                                            {0, 255, 0, 0},     {255, 255, 0, 0},
                                            {0, 0, 255, 0},     {255, 0, 255, 0},
                                            {0, 255, 255, 0},   {255, 255, 255, 0}};
        for (int i = 0; i < 10; ++i) {
            table[i] = low[i];
            table[246 + i] = high[i];
        }
        // The index runs on through both loops: 216 cube entries fill 10 to 225 and 20 greys fill
        // 226 to 245, ending just below the high static colours at 246. Changing either count
        // means adjusting the other. Steps of 51 take six levels from 0 to 255, so r=5, g=0, b=0
        // lands at 10 + 180 = 190.
        int index = 10;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    table[index++] = {uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0};
        for (int i = 0; i < 20; ++i) {
            // The greys run from 8 to 236; pure black and white are already among the static
            // colours.
            uint8_t v = uint8_t(8 + i * 12);
            table[index++] = {v, v, v, 0};
        }
        break;
    }
    default:
        break;
    }
}

std::shared_ptr<gdi::Surface> MakeScreen(const Config& config) {
    auto surface = std::make_shared<gdi::Surface>(config.width, config.height, config.bpp, false);
    // 16-bit pixels are split 5-6-5, 32-bit ones have eight bits per channel with red above green
    // above blue.
    if (config.bpp == 16) {
        surface->redMask = 0xF800;
        surface->greenMask = 0x07E0;
        surface->blueMask = 0x001F;
    } else if (config.bpp == 32) {
        surface->redMask = 0xFF0000;
        surface->greenMask = 0x00FF00;
        surface->blueMask = 0x0000FF;
    }
    FillDefaultColors(*surface);
    return surface;
}

// Caller holds the state's lock.
std::shared_ptr<gdi::Surface> EnsureScreen(ScreenState& state) {
    if (!state.screen) {
        // The environment counts only while nothing else has chosen, and it is read when the
        // screen is made, so it is read again after a reset.
        if (!state.configured && !state.displaySized)
            state.config = FromEnvironment();
        state.screen = MakeScreen(state.config);
    }
    return state.screen;
}

// Caller holds the state's lock: a new screen of the configuration; the callbacks to tell, which
// are called outside the lock.
std::vector<std::function<void()>> ReplaceScreen(ScreenState& state) {
    state.screen = MakeScreen(state.config);
    // The callbacks are copied in order of registration so that they can run unlocked: the mutex
    // is not recursive, and a callback that calls Screen() would otherwise deadlock.
    std::vector<std::function<void()>> callbacks;
    for (auto& [id, callback] : state.callbacks)
        callbacks.push_back(callback);
    return callbacks;
}

// The drawing layer's screen DC and the window layer's window DCs draw into our screen.
const bool providerRegistered = [] {
    // Registering the function rather than a surface lets the drawing layer get the current screen
    // after a replacement.
    gdi::SetScreenProvider(&Screen);
    return true;
}();

}  // namespace

// The caller shares ownership, so a surface it keeps survives a replacement but is then no longer
// the screen. Fetch it again after a change callback.
std::shared_ptr<gdi::Surface> Screen() {
    auto& state = State();
    std::lock_guard guard(state.lock);
    return EnsureScreen(state);
}

bool Configure(int width, int height, int bitsPerPixel) {
    if (!ValidConfig(width, height, bitsPerPixel)) {
        Trace("display: refusing a %dx%d screen at %d bits per pixel", width, height, bitsPerPixel);
        return false;
    }
    auto& state = State();
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard guard(state.lock);
        // Set before the comparison, so that asking for the size already in use still stops
        // AdoptDisplaySize from changing it later.
        state.configured = true;
        if (state.screen && state.screen->Width() == width && state.screen->Height() == height &&
            state.screen->BitsPerPixel() == bitsPerPixel)
            return true;
        state.config = Config{width, height, bitsPerPixel};
        callbacks = ReplaceScreen(state);
    }
    for (auto& callback : callbacks)
        callback();
    return true;
}

namespace detail {

// Returns true when the screen has or will have the given size, false when Configure or the
// environment takes precedence or the size is out of range. The depth is kept.
bool AdoptDisplaySize(int width, int height) {
    auto& state = State();
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard guard(state.lock);
        if (state.configured)
            return false;
        const char* env = std::getenv("KAVLO_SCREEN");
        // Any non-empty value blocks the display's size, even one that FromEnvironment refuses.
        if (env && *env)
            return false;
        if (!ValidConfig(width, height, state.config.bpp))
            return false;
        state.config.width = width;
        state.config.height = height;
        state.displaySized = true;
        // With no screen yet, nobody needs telling; EnsureScreen will use the stored size, since
        // displaySized keeps it from reading the environment.
        if (!state.screen)
            return true;
        if (state.screen->Width() == width && state.screen->Height() == height)
            return true;
        callbacks = ReplaceScreen(state);
    }
    for (auto& callback : callbacks)
        callback();
    return true;
}

}  // namespace detail

// Each of these three may create the screen and locks separately. For a consistent width and
// height, call Screen() once and ask that surface.
int ScreenWidth() { return Screen()->Width(); }
int ScreenHeight() { return Screen()->Height(); }
int ScreenDepth() { return Screen()->BitsPerPixel(); }

// Registered callbacks stay but are not called; the next Screen() call chooses the configuration
// afresh.
void ResetScreen() {
    auto& state = State();
    std::lock_guard guard(state.lock);
    state.screen.reset();
    state.configured = false;
    state.displaySized = false;
    state.config = Config{};
}

int AddScreenChangeCallback(std::function<void()> callback) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    int id = state.nextCallback++;
    state.callbacks.emplace(id, std::move(callback));
    return id;
}

// An unknown id is ignored. A change already under way on another thread may still call the
// removed callback from its copied list.
void RemoveScreenChangeCallback(int id) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    state.callbacks.erase(id);
}

}  // namespace plat::display
