// SDL keys as the platform's virtual keys and keyboard scan codes.
#include <SDL2/SDL_keyboard.h>

#include <plat/DisplayTesting.h>

namespace plat::display {
namespace {

// Turns an SDL key into a Windows virtual key and scan code from two sources: where the key sits
// and what its symbol says. TranslateSdlKey looks the scancode up in a constant table for the scan
// code and a fallback virtual key. Num Lock then settles the keypad's digits and point, a known
// symbol settles other keys, and the table settles the rest. Nothing is remembered between calls,
// so the caller passes the Num Lock state each time.
constexpr unsigned kExtended = 0x100;

// One row of the table, found by its SDL scancode; the other two values may repeat between rows.
struct Position {
    SDL_Scancode sdl;
    // Not enough to tell twin keys apart: both Shift keys have 0x10, and only the scan codes 0x2A
    // and 0x36 separate them.
    unsigned virtualKey;  // as a US layout labels the key
    // The low byte is the code, and kExtended is added for keys that share that byte with another
    // one: left Ctrl is 0x1D, right Ctrl 0x11D.
    unsigned scanCode;
};

// Every key with its US-layout virtual key and set-1 scan code.
constexpr Position kPositions[] = {
    {SDL_SCANCODE_A, 'A', 0x1E}, {SDL_SCANCODE_B, 'B', 0x30}, {SDL_SCANCODE_C, 'C', 0x2E},
    {SDL_SCANCODE_D, 'D', 0x20}, {SDL_SCANCODE_E, 'E', 0x12}, {SDL_SCANCODE_F, 'F', 0x21},
    {SDL_SCANCODE_G, 'G', 0x22}, {SDL_SCANCODE_H, 'H', 0x23}, {SDL_SCANCODE_I, 'I', 0x17},
    {SDL_SCANCODE_J, 'J', 0x24}, {SDL_SCANCODE_K, 'K', 0x25}, {SDL_SCANCODE_L, 'L', 0x26},
    {SDL_SCANCODE_M, 'M', 0x32}, {SDL_SCANCODE_N, 'N', 0x31}, {SDL_SCANCODE_O, 'O', 0x18},
    {SDL_SCANCODE_P, 'P', 0x19}, {SDL_SCANCODE_Q, 'Q', 0x10}, {SDL_SCANCODE_R, 'R', 0x13},
    {SDL_SCANCODE_S, 'S', 0x1F}, {SDL_SCANCODE_T, 'T', 0x14}, {SDL_SCANCODE_U, 'U', 0x16},
    {SDL_SCANCODE_V, 'V', 0x2F}, {SDL_SCANCODE_W, 'W', 0x11}, {SDL_SCANCODE_X, 'X', 0x2D},
    {SDL_SCANCODE_Y, 'Y', 0x15}, {SDL_SCANCODE_Z, 'Z', 0x2C},
    {SDL_SCANCODE_1, '1', 0x02}, {SDL_SCANCODE_2, '2', 0x03}, {SDL_SCANCODE_3, '3', 0x04},
    {SDL_SCANCODE_4, '4', 0x05}, {SDL_SCANCODE_5, '5', 0x06}, {SDL_SCANCODE_6, '6', 0x07},
    {SDL_SCANCODE_7, '7', 0x08}, {SDL_SCANCODE_8, '8', 0x09}, {SDL_SCANCODE_9, '9', 0x0A},
    {SDL_SCANCODE_0, '0', 0x0B},
    {SDL_SCANCODE_RETURN, 0x0D, 0x1C}, {SDL_SCANCODE_ESCAPE, 0x1B, 0x01},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0x0E}, {SDL_SCANCODE_TAB, 0x09, 0x0F},
    {SDL_SCANCODE_SPACE, 0x20, 0x39},
    {SDL_SCANCODE_MINUS, 0xBD, 0x0C}, {SDL_SCANCODE_EQUALS, 0xBB, 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0xDC, 0x2B},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28},
    {SDL_SCANCODE_GRAVE, 0xC0, 0x29}, {SDL_SCANCODE_COMMA, 0xBC, 0x33},
    {SDL_SCANCODE_PERIOD, 0xBE, 0x34}, {SDL_SCANCODE_SLASH, 0xBF, 0x35},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0x3A},
    {SDL_SCANCODE_F1, 0x70, 0x3B}, {SDL_SCANCODE_F2, 0x71, 0x3C}, {SDL_SCANCODE_F3, 0x72, 0x3D},
    {SDL_SCANCODE_F4, 0x73, 0x3E}, {SDL_SCANCODE_F5, 0x74, 0x3F}, {SDL_SCANCODE_F6, 0x75, 0x40},
    {SDL_SCANCODE_F7, 0x76, 0x41}, {SDL_SCANCODE_F8, 0x77, 0x42}, {SDL_SCANCODE_F9, 0x78, 0x43},
    {SDL_SCANCODE_F10, 0x79, 0x44}, {SDL_SCANCODE_F11, 0x7A, 0x57},
    {SDL_SCANCODE_F12, 0x7B, 0x58}, {SDL_SCANCODE_F13, 0x7C, 0x64},
    {SDL_SCANCODE_F14, 0x7D, 0x65}, {SDL_SCANCODE_F15, 0x7E, 0x66},
    {SDL_SCANCODE_F16, 0x7F, 0x67}, {SDL_SCANCODE_F17, 0x80, 0x68},
    {SDL_SCANCODE_F18, 0x81, 0x69}, {SDL_SCANCODE_F19, 0x82, 0x6A},
    {SDL_SCANCODE_F20, 0x83, 0x6B}, {SDL_SCANCODE_F21, 0x84, 0x6C},
    {SDL_SCANCODE_F22, 0x85, 0x6D}, {SDL_SCANCODE_F23, 0x86, 0x6E},
    {SDL_SCANCODE_F24, 0x87, 0x76},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0x37 | kExtended}, {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x46},
    {SDL_SCANCODE_PAUSE, 0x13, 0x45},
    {SDL_SCANCODE_INSERT, 0x2D, 0x52 | kExtended}, {SDL_SCANCODE_DELETE, 0x2E, 0x53 | kExtended},
    {SDL_SCANCODE_HOME, 0x24, 0x47 | kExtended}, {SDL_SCANCODE_END, 0x23, 0x4F | kExtended},
    {SDL_SCANCODE_PAGEUP, 0x21, 0x49 | kExtended},
    {SDL_SCANCODE_PAGEDOWN, 0x22, 0x51 | kExtended},
    {SDL_SCANCODE_LEFT, 0x25, 0x4B | kExtended}, {SDL_SCANCODE_RIGHT, 0x27, 0x4D | kExtended},
    {SDL_SCANCODE_UP, 0x26, 0x48 | kExtended}, {SDL_SCANCODE_DOWN, 0x28, 0x50 | kExtended},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x45 | kExtended},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0x35 | kExtended}, {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x37},
    {SDL_SCANCODE_KP_MINUS, 0x6D, 0x4A}, {SDL_SCANCODE_KP_PLUS, 0x6B, 0x4E},
    {SDL_SCANCODE_KP_ENTER, 0x0D, 0x1C | kExtended},
    {SDL_SCANCODE_KP_1, 0x61, 0x4F}, {SDL_SCANCODE_KP_2, 0x62, 0x50},
    {SDL_SCANCODE_KP_3, 0x63, 0x51}, {SDL_SCANCODE_KP_4, 0x64, 0x4B},
    {SDL_SCANCODE_KP_5, 0x65, 0x4C}, {SDL_SCANCODE_KP_6, 0x66, 0x4D},
    {SDL_SCANCODE_KP_7, 0x67, 0x47}, {SDL_SCANCODE_KP_8, 0x68, 0x48},
    {SDL_SCANCODE_KP_9, 0x69, 0x49}, {SDL_SCANCODE_KP_0, 0x60, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x53},
    {SDL_SCANCODE_APPLICATION, 0x5D, 0x5D | kExtended},
    {SDL_SCANCODE_LCTRL, 0x11, 0x1D}, {SDL_SCANCODE_RCTRL, 0x11, 0x1D | kExtended},
    {SDL_SCANCODE_LSHIFT, 0x10, 0x2A}, {SDL_SCANCODE_RSHIFT, 0x10, 0x36},
    {SDL_SCANCODE_LALT, 0x12, 0x38}, {SDL_SCANCODE_RALT, 0x12, 0x38 | kExtended},
    {SDL_SCANCODE_LGUI, 0x5B, 0x5B | kExtended}, {SDL_SCANCODE_RGUI, 0x5C, 0x5C | kExtended},
};

// A linear search that returns a pointer into the constant table, so the result stays valid and is
// never freed. A scancode without a row gives null.
const Position* FindPosition(int scancode) {
    for (const auto& p : kPositions)
        if (p.sdl == scancode)
            return &p;
    return nullptr;
}

// SDL numbers the keypad digits 1 to 9 and then 0, so the range from KP_1 to KP_0 holds all ten.
// Each scancode accepted here must have a row in kPositions, because TranslateSdlKey then uses the
// row without a null check.
bool IsKeypadDigitOrPoint(int scancode) {
    return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) ||
           scancode == SDL_SCANCODE_KP_PERIOD;
}

// The keypad without Num Lock: the navigation keys, on the keypad's own (non-extended) codes.
unsigned NavigationKey(int scancode) {
    // Call this only for scancodes that IsKeypadDigitOrPoint accepts: the default stands for the
    // keypad's point, so any other key would come out as Delete.
    switch (scancode) {
    case SDL_SCANCODE_KP_0: return 0x2D;  // Insert
    case SDL_SCANCODE_KP_1: return 0x23;  // End
    case SDL_SCANCODE_KP_2: return 0x28;  // Down
    case SDL_SCANCODE_KP_3: return 0x22;  // Page Down
    case SDL_SCANCODE_KP_4: return 0x25;  // Left
    case SDL_SCANCODE_KP_5: return 0x0C;  // Clear
    case SDL_SCANCODE_KP_6: return 0x27;  // Right
    case SDL_SCANCODE_KP_7: return 0x24;  // Home
    case SDL_SCANCODE_KP_8: return 0x26;  // Up
    case SDL_SCANCODE_KP_9: return 0x21;  // Page Up
    default: return 0x2E;                 // Delete
    }
}

// The virtual key of what the key's symbol says, for letters, digits and US punctuation.
unsigned SymbolKey(int32_t keycode) {
    // SDL names a letter key by its lower-case character, while Windows uses the upper-case code:
    // 'a' (0x61) becomes 0x41.
    if (keycode >= 'a' && keycode <= 'z')
        return unsigned(keycode - 'a' + 'A');
    // Digit keys have their ASCII code as virtual key, so '5' stays 0x35.
    if (keycode >= '0' && keycode <= '9')
        return unsigned(keycode);
    // Any other symbol answers 0, which sends the caller back to the key's position. On a German
    // layout the ö key has no entry here and gets 0xBA from the semicolon's row.
    switch (keycode) {
    case ';': return 0xBA;
    case '=': return 0xBB;
    case ',': return 0xBC;
    case '-': return 0xBD;
    case '.': return 0xBE;
    case '/': return 0xBF;
    case '`': return 0xC0;
    case '[': return 0xDB;
    case '\\': return 0xDC;
    case ']': return 0xDD;
    case '\'': return 0xDE;
    default: return 0;
    }
}

}  // namespace

// The order of the steps decides the result: keypad first, then symbol, then position.
KeyCode TranslateSdlKey(int32_t sdlKeycode, int sdlScancode, bool numLock) {
    KeyCode out;
    const Position* position = FindPosition(sdlScancode);
    // The scan code follows the position even when the symbol picks the virtual key. On a French
    // layout the key in the US Q place reads 'a', which gives virtual key 'A' with scan code 0x10.
    if (position)
        out.scanCode = position->scanCode;
    // Must come before the fallback to the position, whose row holds the digit and knows nothing
    // of Num Lock.
    if (IsKeypadDigitOrPoint(sdlScancode)) {
        // Keypad 7 gives 0x67 with Num Lock and 0x24 (Home) without it. The scan code is 0x47 both
        // times, which still tells it from the separate Home key at 0x147.
        out.virtualKey = numLock ? position->virtualKey : NavigationKey(sdlScancode);
        return out;
    }
    // A key with a known symbol but no row in the table is still reported, with scan code 0.
    if (unsigned symbol = SymbolKey(sdlKeycode)) {
        out.virtualKey = symbol;
        return out;
    }
    if (position)
        out.virtualKey = position->virtualKey;
    else
        out.scanCode = 0;
    // With neither symbol nor row both fields are 0, and the presenter's OnKey drops such a key.
    return out;
}

}  // namespace plat::display
