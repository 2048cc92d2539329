// SDL keys as virtual keys and scan codes.
#include <gtest/gtest.h>

#include <SDL2/SDL_keyboard.h>

#include <plat/DisplayTesting.h>

namespace {

using plat::display::TranslateSdlKey;

// Runs a table of key presses through TranslateSdlKey and checks the virtual key and scan code
// that come back. A row gives the inputs (SDL keycode, SDL scancode, num lock state) and the two
// numbers expected for them. One test walks the whole table, so covering another key takes a new
// row and no new code. Rows share no state and can stand in any order.
struct KeyCase {
    // Streamed into both expectations. All rows fail at the same two source lines, so this label
    // is what tells them apart.
    const char* what;
    // The symbol under the user's layout. Letters follow it: SDLK_a gives 'A' even when it sits at
    // SDL_SCANCODE_Q.
    SDL_Keycode keycode;
    // The physical position, which decides the scan code: SDLK_a gives 0x1E at SDL_SCANCODE_A but
    // 0x10 at SDL_SCANCODE_Q. Punctuation takes its virtual key from here too, so 0xDF at
    // SDL_SCANCODE_MINUS gives 0xBD, just like the plain minus row.
    SDL_Scancode scancode;
    // Matters for the keypad digits and point, where it changes the virtual key but not the scan
    // code: keypad 7 is 0x67 with it and 0x24 without, at 0x47 both times.
    bool numLock;
    // Does not tell left from right: both shifts are 0x10, both ctrls 0x11 and both alts 0x12. The
    // scan code keeps the sides apart.
    unsigned virtualKey;
    // The flag is added to the low byte, so right ctrl is 0x100 + 0x1D = 0x11D. It separates keys
    // that share a low byte: Home is 0x147, while keypad 7 without num lock is also virtual key
    // 0x24 but stays 0x47.
    unsigned scanCode;  // 0x100: extended
};

// Fields are filled by position, and the last two are both unsigned, so swapping them in a new row
// still compiles. A key with no translation is expected to give 0 for both, as the last row shows.
const KeyCase kCases[] = {
    {"letter", SDLK_a, SDL_SCANCODE_A, false, 'A', 0x1E},
    {"letter z", SDLK_z, SDL_SCANCODE_Z, false, 'Z', 0x2C},
    {"letter by symbol on another layout (AZERTY A)", SDLK_a, SDL_SCANCODE_Q, false, 'A', 0x10},
    {"digit", SDLK_0, SDL_SCANCODE_0, false, '0', 0x0B},
    {"digit 1", SDLK_1, SDL_SCANCODE_1, false, '1', 0x02},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, false, 0x70, 0x3B},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, false, 0x79, 0x44},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, false, 0x7A, 0x57},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, false, 0x7B, 0x58},
    {"F13", SDLK_F13, SDL_SCANCODE_F13, false, 0x7C, 0x64},
    {"F24", SDLK_F24, SDL_SCANCODE_F24, false, 0x87, 0x76},
    {"left", SDLK_LEFT, SDL_SCANCODE_LEFT, false, 0x25, 0x14B},
    {"up", SDLK_UP, SDL_SCANCODE_UP, false, 0x26, 0x148},
    {"right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, false, 0x27, 0x14D},
    {"down", SDLK_DOWN, SDL_SCANCODE_DOWN, false, 0x28, 0x150},
    {"home", SDLK_HOME, SDL_SCANCODE_HOME, false, 0x24, 0x147},
    {"end", SDLK_END, SDL_SCANCODE_END, false, 0x23, 0x14F},
    {"page up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, false, 0x21, 0x149},
    {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, false, 0x22, 0x151},
    {"insert", SDLK_INSERT, SDL_SCANCODE_INSERT, false, 0x2D, 0x152},
    {"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, false, 0x2E, 0x153},
    {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false, 0x08, 0x0E},
    {"tab", SDLK_TAB, SDL_SCANCODE_TAB, false, 0x09, 0x0F},
    {"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, false, 0x0D, 0x1C},
    {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, 0x1B, 0x01},
    {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, false, 0x20, 0x39},
    {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, 0x10, 0x2A},
    {"right shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false, 0x10, 0x36},
    {"left ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL, false, 0x11, 0x1D},
    {"right ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, false, 0x11, 0x11D},
    {"left alt", SDLK_LALT, SDL_SCANCODE_LALT, false, 0x12, 0x38},
    {"right alt", SDLK_RALT, SDL_SCANCODE_RALT, false, 0x12, 0x138},
    {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, false, 0xBA, 0x27},
    {"equals", SDLK_EQUALS, SDL_SCANCODE_EQUALS, false, 0xBB, 0x0D},
    {"comma", SDLK_COMMA, SDL_SCANCODE_COMMA, false, 0xBC, 0x33},
    {"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, false, 0xBD, 0x0C},
    {"period", SDLK_PERIOD, SDL_SCANCODE_PERIOD, false, 0xBE, 0x34},
    {"slash", SDLK_SLASH, SDL_SCANCODE_SLASH, false, 0xBF, 0x35},
    {"backquote", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, false, 0xC0, 0x29},
    {"left bracket", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, false, 0xDB, 0x1A},
    {"backslash", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, false, 0xDC, 0x2B},
    {"right bracket", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, false, 0xDD, 0x1B},
    {"quote", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, false, 0xDE, 0x28},
    {"punctuation of another layout goes by position", 0xDF /* sharp s */, SDL_SCANCODE_MINUS,
     false, 0xBD, 0x0C},
    {"keypad 0 with num lock", SDLK_KP_0, SDL_SCANCODE_KP_0, true, 0x60, 0x52},
    {"keypad 7 with num lock", SDLK_KP_7, SDL_SCANCODE_KP_7, true, 0x67, 0x47},
    {"keypad 9 with num lock", SDLK_KP_9, SDL_SCANCODE_KP_9, true, 0x69, 0x49},
    {"keypad point with num lock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, 0x6E, 0x53},
    {"keypad 7 without num lock is Home, not extended", SDLK_KP_7, SDL_SCANCODE_KP_7, false, 0x24,
     0x47},
    {"keypad 5 without num lock is Clear", SDLK_KP_5, SDL_SCANCODE_KP_5, false, 0x0C, 0x4C},
    {"keypad 0 without num lock is Insert", SDLK_KP_0, SDL_SCANCODE_KP_0, false, 0x2D, 0x52},
    {"keypad point without num lock is Delete", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false,
     0x2E, 0x53},
    {"keypad divide", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, false, 0x6F, 0x135},
    {"keypad multiply", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, true, 0x6A, 0x37},
    {"keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, true, 0x6D, 0x4A},
    {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, false, 0x6B, 0x4E},
    {"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, true, 0x0D, 0x11C},
    {"num lock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, true, 0x90, 0x145},
    {"caps lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, false, 0x14, 0x3A},
    {"pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, false, 0x13, 0x45},
    {"print screen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, false, 0x2C, 0x137},
    {"application", SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, false, 0x5D, 0x15D},
    {"unknown key", SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, false, 0, 0},
};

TEST(DisplayKeys, SdlKeysBecomeVirtualKeysAndScanCodes) {
    for (const auto& c : kCases) {
        // Num lock is passed in as an argument, so the keypad rows do not depend on the state of
        // the real keyboard.
        auto code = TranslateSdlKey(c.keycode, c.scancode, c.numLock);
        // EXPECT rather than ASSERT, so one wrong key does not hide the rows after it.
        EXPECT_EQ(code.virtualKey, c.virtualKey) << c.what;
        EXPECT_EQ(code.scanCode, c.scanCode) << c.what;
    }
}

}  // namespace
